// Mech models and animation clips: loading each racer's mech, its clip state
// (seven body clips with cross-fades and the special-action clip), placing
// and drawing it, and the blade trails of the two blade mechs.
#pragma once

#include <cstdint>
#include <initializer_list>

struct RaceContext;
struct ModelObject;
struct TrackTable;
struct TextureSet;
struct TrailSample;

inline constexpr int kMdlMechs = 12;
inline constexpr int kMdlClasses = 3;  // land, sea, sky
inline constexpr int kMdlClips = 7;
inline constexpr int kMdlLevels = 4;   // full model and three lower levels of detail
inline constexpr int kMdlActionClip = 3;
inline constexpr float kMdlModelScale = 0.8f;

// Pack names by mech id and course class; null: no pack.
inline constexpr const char* MechModelTable[kMdlMechs][kMdlClasses] = {
    {"edge_halcat", "asika_s", "sparrow_s"},
    {"thunder_vell", "katuo_s", "macaw_s"},
    {"orobull", "turtle_s", "swallow_s"},
    {"tusk_prowler_s", "kajiki_s", "crow_s"},
    {"vexibreaker", "dolphin_s", "owl_s"},
    {"long_marksman_lissa", "shark_s", "kiji_s"},
    {"long_marksman_velia", "manta_s", "hawk_s"},
    {"murk_vixen", "shachi_s", "condor_s"},
    {"halcat_zero", "whale_s", "swan_s"},
    {"vexisaurer", nullptr, nullptr},
    {"signal_jackal", nullptr, nullptr},
    {"tusk_prowler", nullptr, nullptr},
};

// Side half width and forward offset of the land rows.
struct MdlSideRow {
    float halfWidth;
    float forward;
};
inline constexpr MdlSideRow MdlSideTable[kMdlMechs] = {
    {10, 5},
    {10, 7},
    {10, 6},
    {9, 8},
    {10, 5},
    {10, -0.16f},
    {12, 0.05f},
    {12, 2.5f},
    {15, 2},
    {0, 0},
    {0, 0},
    {0, 0},
};

// Channel of each node id in the layered draw: 1 the special-action clip, 0
// the body clip. Ids at or past the length take channel 0.
inline constexpr int kMdlMapCapacity = 42;
struct MdlChannelMap {
    uint32_t length;
    int32_t channel[kMdlMapCapacity];
};
constexpr MdlChannelMap MdlMakeChannelMap(uint32_t length, std::initializer_list<int> onAction) {
    MdlChannelMap m{length, {}};
    for (int id : onAction) m.channel[id] = 1;
    return m;
}
constexpr MdlChannelMap MdlMakeChannelMapAll(uint32_t length) {
    MdlChannelMap m{length, {}};
    for (uint32_t id = 0; id < length; ++id) m.channel[id] = 1;
    return m;
}
inline constexpr MdlChannelMap MdlChannelMapTable[kMdlMechs] = {
    MdlMakeChannelMap(30, {3, 4, 5, 6, 8, 9, 10, 11, 21, 23, 25, 27, 29}),
    MdlMakeChannelMap(14, {12, 13}),
    MdlMakeChannelMap(24, {1, 2, 3, 4, 23}),
    MdlMakeChannelMap(24, {22, 23}),
    MdlMakeChannelMap(19, {4, 5, 6, 7, 10, 13, 15, 16, 17, 18}),
    MdlMakeChannelMap(42, {9, 10, 36, 37, 40, 41}),
    MdlMakeChannelMap(7, {5, 6}),
    MdlMakeChannelMap(32, {30, 31}),
    MdlMakeChannelMapAll(27),
    MdlMakeChannelMap(29, {6, 9, 12, 14, 15, 16, 17, 27, 28}),
    MdlMakeChannelMap(8, {7}),
    MdlMakeChannelMap(19, {17, 18}),
};

// Blade trail points of the blade mechs, in the blade node's own space: two
// points per blade node, mech 0 on nodes 9 and 11, mech 8 on node 8.
struct MdlBladeRow {
    int32_t mech;
    uint32_t node;
    float point[2][3];
};
inline constexpr MdlBladeRow MdlBladeTable[3] = {
    {0, 9, {{-0.4331f, 0.26995f, -0.10075f}, {0.14267f, 0.29775f, -0.10075f}}},
    {0, 11, {{-0.4331f, 0.26995f, 0.10075f}, {0.14267f, 0.29775f, 0.10075f}}},
    {8, 8, {{0.3f, -0.7f, -0.2f}, {0.5f, -0.5f, 0.1f}}},
};

// One per course class and mech id.
struct MdlModelRecord {
    float sideHalfWidth;
    float sideForward;
    TextureSet* textureSet[3];
    ModelObject* model[kMdlLevels];
    TrackTable* clip[kMdlClips];
    ModelObject* extra[2];  // never loaded; freed when set
};

// Reads a mech pack in its chunk order: texture sets (their places stay empty),
// four detail levels at the given scale, seven clips. False when it does not open.
bool MdlReadMechPack(const char* name, float scale, TextureSet* textureSet[3],
                     ModelObject* model[kMdlLevels], TrackTable* clip[kMdlClips]);
// Frees what such a read holds, and the extras when set; every field null after.
void MdlFreeMechPack(TextureSet* textureSet[3], ModelObject* model[kMdlLevels],
                     TrackTable* clip[kMdlClips], ModelObject* extra[2]);

// One per racer.
struct MdlAnim {
    int32_t spare0;
    float frame;          // time in the current clip
    float spare[3];       // spare[2] holds the racer index
    int32_t clip;         // current clip
    int32_t pending;      // -1 none
    uint8_t action;       // the special action runs
    float blend;          // cross-fade progress 0..1
    float actionFrame;    // time in the special-action clip
};

// Clips: 0 running, 1 after a reset, 2 standing, 3 special action, 4 braking,
// 5 take-off, 6 stunned.
void MdlLoad(RaceContext* context);
void MdlFree();
// Resets every racer's animation.
void MdlReset();
void MdlResetRacer(int racer);
void MdlRequestClip(int racer, int32_t clip);
// Once per frame per racer: simulation, it reads nothing of the drawing.
void MdlUpdate(int racer);
void MdlDraw(int racer, int viewer);
void MdlSetPose(int racer, int level);
void MdlSetLight(int racer);
// True while the special action runs.
bool MdlIsCrashing(int racer);
float MdlGetFrame(int racer);
int32_t MdlGetMechId(int racer);
// The root node's current scale of the racer's full model.
void MdlGetMountPoint(int racer, float out[3]);
int32_t MdlGetClip(int racer);
float* MdlGetSidePoints(int racer, float left[3], float right[3]);
// The blade points of a blade mech's drawn nodes on screen; false for other
// mechs or when a blade node is missing or was not drawn in this pass.
bool MdlBuildTrailSample(int racer, int viewer, TrailSample* out);
// Empty hook after each racer drawn.
void MdlDrawRacerHook();
void MdlSetPoseSkipped();
void MdlUnusedStub();

// State for tests and tools: a racer's animation record (null outside 0..9)
// and the record of a course class and mech (null outside the table).
MdlAnim* MdlGetAnim(int racer);
const MdlModelRecord* MdlGetRecord(int courseClass, int mech);
