/*
 * Loads, draws and frees the model of the running course, made of numbered parts with up to two
 * objects each and a surrounding dome, and keeps the state of the course's targets. CourseLoad
 * turns a course id into a table index and a mirror flag; updating, drawing and culling all read
 * these, so it has to run first. For each viewer CourseDraw takes the parts its zone may see,
 * drops those wholly behind the camera, then draws the rest and the dome under different lights.
 * Lap and parameter questions go by the race's course id instead of the loaded index.
 */
#include "k3/race/course.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <initializer_list>

#include "gwlib/src/mth.h"
#include "gwlib/src/obj.h"
#include "k3/combat/trail.h"
#include "k3/combat/weather.h"
#include "k3/combat/wpn.h"
#include "k3/race/race.h"
#include "k3/race/rcam.h"
#include "k3/race/rcr.h"
#include "k3/shell/gameinfo.h"
#include "k3/shell/pf_data.h"
#include "k3/shell/pf_obj.h"
#include "k3/shell/pf_view.h"

namespace {

constexpr int32_t kCourseRows = 27;
constexpr int kDomes = 5;
// Each part can bring two texture sets, one for object a and one for object b.
constexpr int kMaxPackTextures = 2 * kCourseParts;
constexpr int kCornerRows = 5;  // course indices with a corner table

// Part masks: bit i is part i (byte i / 8, bit i mod 8 of the game's 8-byte masks).
constexpr uint64_t Parts(std::initializer_list<int> parts) {
    // Parts({0, 1, 5}) gives 1 + 2 + 32 = 35. The one is widened before the shift because part
    // numbers may go beyond a 32-bit int.
    uint64_t mask = 0;
    for (int p : parts) mask |= uint64_t(1) << p;
    return mask;
}

// Record flags are mask values.
constexpr uint32_t kFlagHasB = 1;     // flags B: each part has an object B
// The track flags tell ReadObject how many chunks to take. The pack is read straight through, so a
// flag that disagrees with it would shift every later read.
constexpr uint32_t kFlagTracksA = 2;  // the pack holds the object's track table A
constexpr uint32_t kFlagTracksB = 4;  // and its track table B

// An all-zero record has no part bits and empty zone masks: no part chunks are read for it and no
// part is drawn, which leaves the dome.
struct CourseRecord {
    uint64_t partMask;
    uint32_t flagsA;
    uint32_t flagsB;
    int32_t kindA;
    int32_t kindB;
    // Indexed by the viewer's zone. In row 0 a viewer in zone 0 may see parts 0, 1 and 5, the
    // zone's own part and its neighbours round the loop.
    uint64_t zoneMask[kCourseParts];  // parts a viewer in each zone may see
    int32_t paramA;
    int32_t paramB;
    int32_t laps;
    int32_t paramD;
    int32_t lastWord;
};

constexpr uint64_t P0to5 = Parts({0, 1, 2, 3, 4, 5});
constexpr uint64_t P0to6 = Parts({0, 1, 2, 3, 4, 5, 6});
constexpr uint64_t P0to7 = Parts({0, 1, 2, 3, 4, 5, 6, 7});
constexpr uint64_t P0to8 = Parts({0, 1, 2, 3, 4, 5, 6, 7, 8});

constexpr CourseRecord kCourseRecord[kCourseRows] = {
    {P0to5, 1, 1, 1, 0, {Parts({0, 1, 5}), Parts({0, 1, 2}), Parts({1, 2, 3}), Parts({2, 3, 4}), Parts({0, 3, 4, 5}), Parts({0, 4, 5})}, 3667, 76, 3, 0, 7},
    {P0to6, 1, 1, 1, 1, {Parts({0, 1, 2, 6}), Parts({0, 1, 2}), Parts({0, 1, 2, 3}), Parts({2, 3, 4}), Parts({3, 4, 5}), Parts({4, 5, 6}), Parts({0, 5, 6})}, 6720, 90, 3, 0, 8},
    {P0to7, 1, 1, 1, 1, {Parts({0, 1, 6, 7}), Parts({0, 1, 2, 7}), Parts({1, 2, 3, 7}), Parts({2, 3, 4, 7}), Parts({3, 4, 5, 7}), Parts({4, 5, 6, 7}), Parts({0, 5, 6, 7})}, 6720, 90, 3, 0, 9},
    {P0to8, 1, 1, 1, 1, {Parts({0, 1, 2, 6, 7, 8}), Parts({0, 1, 2, 3, 7, 8}), Parts({0, 1, 2, 3}), Parts({1, 2, 3, 4}), Parts({3, 4, 5}), Parts({4, 5, 6, 7}), Parts({5, 6, 7}), Parts({0, 1, 6, 7})}, 3667, 76, 3, 0, 6},
    {P0to5, 1, 0, 1, 0, {Parts({0, 1, 5}), Parts({0, 1, 2}), Parts({1, 2, 3}), Parts({2, 3, 4}), Parts({3, 4, 5}), Parts({0, 4, 5})}, 6720, 90, 3, 0, 1},
    {Parts({0}), 1, 0, 1, 0, {Parts({0})}, 0, 0, 0, 0, 1},
    {Parts({0}), 1, 0, 1, 0, {Parts({0})}, 0, 0, 0, 0, 1},
    {Parts({0}), 1, 0, 1, 0, {Parts({0})}, 0, 0, 0, 0, 0},
    {},  // 8
    {},  // 9
    {},  // 10
    {},  // 11
    {},  // 12
    {},  // 13
    {},  // 14
    {},  // 15
    {},  // 16
    {},  // 17
    {},  // 18
    {},  // 19
    {},  // 20
    {},  // 21
    {},  // 22
    {},  // 23
    {},  // 24
    {},  // 25
    {},  // 26
};

// Model pack of each course index; index 26 has none.
constexpr const char* kCourseModelTable[kCourseRows] = {
    "K2_C1",     // 0
    "K2_C2",     // 1
    "K2_C3",     // 2
    "C1_S_Kzz",  // 3
    "K2_C4",     // 4
    "K2D_COL1",  // 5
    "C1_M_Kzz",  // 6
    "K2D_COL2",  // 7
    "C4SS",      // 8
    "C4M",       // 9
    "C4L",       // 10
    "C5SS",      // 11
    "C5S",       // 12
    "C5M",       // 13
    "C5SS",      // 14
    "C5S",       // 15
    "C5M",       // 16
    "C7S",       // 17
    "C7M",       // 18
    "C7L",       // 19
    "C8S",       // 20
    "C8M",       // 21
    "C8L",       // 22
    "C1S",       // 23
    "C1M",       // 24
    "C1L",       // 25
    nullptr,     // 26
};

constexpr const char* kDomeModelTable[kDomes] = {
    "k2_Doom01m",  // 0
    "k2_Doom02m",  // 1
    "k2_Doom03m",  // 2
    "K2D_DOOM1",   // 3
    "K2D_DOOM2",   // 4
};

// Model scale by index; the second value holds in game mode 4, whose courses
// 10 and 12 (indices 5 and 7) are drawn fifteen times larger.
struct CourseScaleRow {
    float scale;
    float mode4;
};
// Indexed by model index, not course id. Loading and the culling test both take their factor from
// here, which keeps models and quads the same size.
constexpr CourseScaleRow kCourseScale[kCourseRows] = {
    {1.0f, 1.0f},    // 0
    {1.0f, 1.0f},    // 1
    {1.0f, 1.0f},    // 2
    {1.0f, 1.0f},    // 3
    {1.0f, 1.0f},    // 4
    {1.0f, 15.0f},   // 5
    {1.0f, 1.0f},    // 6
    {1.0f, 15.0f},   // 7
    {1.0f, 1.0f},    // 8
    {1.0f, 1.0f},    // 9
    {1.0f, 1.0f},    // 10
    {1.0f, 1.0f},    // 11
    {1.0f, 1.0f},    // 12
    {1.0f, 1.0f},    // 13
    {1.0f, 1.0f},    // 14
    {1.0f, 1.0f},    // 15
    {1.0f, 1.0f},    // 16
    {1.0f, 1.0f},    // 17
    {1.5f, 1.5f},    // 18
    {1.5f, 1.5f},    // 19
    {1.0f, 1.0f},    // 20
    {1.0f, 1.0f},    // 21
    {1.25f, 1.25f},  // 22
    {0.75f, 0.75f},  // 23
    {1.0f, 1.0f},    // 24
    {1.0f, 1.0f},    // 25
    {1.0f, 1.0f},    // 26
};

struct CoursePart {
    DisplayObject a;
    DisplayObject b;
};

struct CourseTarget {
    // Drops to 0 at the third hit and returns to 1 on a reset.
    uint8_t standing;
    int32_t hits;
    int32_t spare[2];
    ModelObject* model;
};

// Plan-view bounds of one part: four (x, -z) pairs in model units.
struct CourseCorners {
    // False when no vertex was found; such a part is never culled as being behind the view.
    bool valid;
    float xz[4][2];
};

CoursePart g_parts[kCourseParts];
DisplayObject g_dome;
// -1 after a load with an id out of range; Record then yields the empty record.
int32_t g_courseIndex = 0;
int32_t g_mirrored = 0;
int32_t g_courseClass = 0;  // kept, not read
int32_t g_domeIndex = 1;
// Holds the result of the latest CourseDraw, so with several viewers it describes the one drawn
// last.
int32_t g_visible[kCourseParts];
int32_t g_frame = 0;  // counts 0..15, not read
CourseTarget g_targets[kCourseTargets];
// One buffer shared by all targets: each position read overwrites the one before.
float g_targetPos[3];
CourseCorners g_corners[kCourseParts];
bool g_hasCorners = false;

// Falls back to an empty record, so callers can test its masks without checking the index first.
const CourseRecord& Record() {
    static constexpr CourseRecord kNone{};
    if (g_courseIndex < 0 || g_courseIndex >= kCourseRows) return kNone;
    return kCourseRecord[g_courseIndex];
}

// The range is checked before the shift, as shifting by a negative count or by 64 and more is
// undefined.
bool HasBit(uint64_t mask, int i) { return i >= 0 && i < kCourseParts && ((mask >> i) & 1) != 0; }

// A mirrored course (ids 5 to 9) reads the record of its base course, whatever
// id is asked; the race's course id is the loaded one.
const CourseRecord& CourseRecordRow(int32_t courseId) {
    const int32_t loaded = RaceGetCourseId();
    if (loaded >= 5 && loaded <= 9) return kCourseRecord[loaded % 5];
    return kCourseRecord[std::clamp(courseId, 0, kCourseRows - 1)];
}

int32_t GameMode() { return GameInfoGet(0, 0, 0); }

// Expects the model index, so a mirrored course gets the dome of its base course.
int32_t DomeIndexOf(int32_t courseIndex) {
    switch (courseIndex) {
        case 2:
        case 3: return 0;
        case 4: return 2;
        case 5:
        case 6: return 3;
        case 7: return 4;
        default: return 1;
    }
}

// The node's pose about its pivot, under its parents' (the model's placement
// left out: corners are in model units).
bool NodeMatrix(float out[16], const ModelNode* node) {
    const ModelNode* chain[64];
    int n = 0;
    for (const ModelNode* p = node; p; p = p->parent) {
        // A node nested deeper than 64 levels is refused, and BoundModel then leaves its vertices
        // out.
        if (n == 64) return false;
        chain[n++] = p;
    }
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // The chain was gathered from the node upwards, so it is walked backwards to apply the root
    // first and the node last.
    for (int i = n - 1; i >= 0; --i) {
        float local[16], next[16];
        MthBuildTransformMatrix(local, &chain[i]->pose);
        // Subtracting the rotated pivot from the translation makes the node turn about its pivot:
        // a vertex lying on the pivot lands exactly at the pose's translation. Without this it
        // would swing round the model's origin.
        const float* v = chain[i]->pivot;
        for (int r = 0; r < 3; ++r)
            local[12 + r] -= local[r] * v[0] + local[4 + r] * v[1] + local[8 + r] * v[2];
        MthMultiplyMatrix(next, m, local);
        std::copy(next, next + 16, m);
    }
    std::copy(m, m + 16, out);
    return true;
}

// Plan-view bounding quad of a model's static vertices.
CourseCorners BoundModel(const ModelObject* model) {
    CourseCorners c{};
    if (!model) return c;
    float x0 = 0, x1 = 0, z0 = 0, z1 = 0;
    bool any = false;
    for (const ModelNode* node = model->root; node; node = node->next) {
        // Morph nodes are skipped, so the quad covers unmorphed shapes alone.
        if (node->id & kObjMorphBit) continue;
        float m[16];
        if (!NodeMatrix(m, node)) continue;
        for (const ModelSurface* s = node->pSurface; s; s = s->next) {
            for (const ModelVertexBlock* b = s->pVtx; b; b = b->next) {
                // Floats per vertex: 6 for normal and position, otherwise 8. The position comes
                // last, so stride - 3 finds it at offset 3 or 5.
                const uint32_t stride = b->format == GL_N3F_V3F ? 6 : 8;
                for (uint32_t i = 0; i < b->count; ++i) {
                    float p[3];
                    MthTransformPoint(p, m, b->data + size_t(i) * stride + stride - 3);
                    // The first vertex seeds the bounds; starting from zero would stretch every
                    // quad to the origin.
                    if (!any) x0 = x1 = p[0], z0 = z1 = p[2];
                    x0 = std::min(x0, p[0]), x1 = std::max(x1, p[0]);
                    z0 = std::min(z0, p[2]), z1 = std::max(z1, p[2]);
                    any = true;
                }
            }
        }
    }
    if (!any) return c;
    c.valid = true;
    // z is negated to match the culling test, which negates the z of eye and direction too.
    const float quad[4][2] = {{x0, -z0}, {x0, -z1}, {x1, -z1}, {x1, -z0}};
    std::copy(&quad[0][0], &quad[0][0] + 8, &c.xz[0][0]);
    return c;
}

// One display object's chunks: texture-set place, model, then its tracks.
void ReadObject(FILE* pack, DisplayObject* object, uint32_t flags, float sx, float s,
                TextureSet** list, int* count) {
    // Texture-set places hold a chunk the reader skips.
    object->textureSet = static_cast<TextureSet*>(PfReadModelChunk(pack, 0));
    // Sets are gathered in reading order and get their textures in one call after the pack is
    // closed.
    if (object->textureSet && *count < kMaxPackTextures) list[(*count)++] = object->textureSet;
    object->model = static_cast<ModelObject*>(PfReadModelChunk(pack, PF_CHUNK_MODEL));
    if (object->model) {
        PfPrepareModel(object->model, -16, 0);
        PfSetObjectScale(object->model, sx, s, s);
    }
    // Tracks follow the model in the pack, so they must be read after it even when the model is
    // missing.
    if (flags & kFlagTracksA)
        object->tracksA = static_cast<TrackTable*>(PfReadModelChunk(pack, PF_CHUNK_TRACKS));
    if (flags & kFlagTracksB)
        object->tracksB = static_cast<TrackTable*>(PfReadModelChunk(pack, PF_CHUNK_TRACKS));
}

void LoadDome() {
    // Needs the index and mirror flag already set and the model directory current, which is why
    // CourseLoad calls this last.
    g_domeIndex = DomeIndexOf(g_courseIndex);
    FILE* pack = PfOpenModelFile(kDomeModelTable[g_domeIndex]);
    if (!pack) return;
    g_dome = DisplayObject{};
    g_dome.kind = 4;
    g_dome.textureSet = static_cast<TextureSet*>(PfReadModelChunk(pack, 0));
    g_dome.model = static_cast<ModelObject*>(PfReadModelChunk(pack, PF_CHUNK_MODEL));
    if (g_dome.model) {
        PfPrepareModel(g_dome.model, -16, 0);
        // Domes 3 and 4 belong to model indices 5 to 7 and get 15 in any game mode, unlike the
        // course parts.
        const float s = g_domeIndex == 3 || g_domeIndex == 4 ? 15.0f : 1.15f;
        PfSetObjectScale(g_dome.model, g_mirrored ? -s : s, s, s);
    }
    PfCloseModelFile(pack);
}

// Turns a direction into eye space by the kept view matrix.
void TurnByView(float d[3]) {
    float m[16];
    PfGetViewMatrix(m);
    MthNormalize3(d);
    // Uses the rotation part of the column-major matrix. The translation is left out, because a
    // direction must not move with the camera.
    float t[3] = {m[0] * d[0] + m[4] * d[1] + m[8] * d[2], m[1] * d[0] + m[5] * d[1] + m[9] * d[2],
                  m[2] * d[0] + m[6] * d[1] + m[10] * d[2]};
    MthNormalize3(t);
    std::copy(t, t + 3, d);
}

constexpr float kWhite[3] = {1.0f, 1.0f, 1.0f};

// The target's root position into the module vector; left as it was without a model.
void ReadTargetPos(const CourseTarget& t) {
    if (!t.model) return;
    ModelNode* root = PfFindModelNode(t.model, "");
    PfGetObjectWorldPos(root, &g_targetPos[0], &g_targetPos[1], &g_targetPos[2]);
}

}  // namespace

void CourseLoad(int32_t courseId, int32_t courseClass) {
    CourseFree();
    // Ids 0 to 4 map to themselves, 5 to 9 to their base course, later ones five lower: 7 becomes
    // index 2 mirrored, 12 becomes index 7.
    g_courseIndex = courseId < 5 ? courseId : courseId < 10 ? courseId % 5 : courseId - 5;
    g_mirrored = courseId >= 5 && courseId <= 9 ? 1 : 0;
    g_courseClass = courseClass;
    g_hasCorners = false;
    for (CourseCorners& c : g_corners) c = CourseCorners{};
    if (courseId < 0 || courseId >= kCourseRows) {
        // No course of that id: nothing to open, nothing to see.
        g_courseIndex = -1;
        return;
    }
    // Depends on the game mode at this moment. The culling test asks for the scale again, so a
    // mode change after loading could put quads and models at different sizes.
    const float s = CourseGetScale(g_courseIndex);
    // A negative x scale mirrors the model, which also reverses the winding of its triangles;
    // CourseDraw swaps the cull face for that.
    const float sx = g_mirrored ? -s : s;
    const CourseRecord& rec = Record();
    PfSetDataDir(PF_DIR_MOD);
    const char* name = kCourseModelTable[g_courseIndex];
    FILE* pack = name ? PfOpenModelFile(name) : nullptr;
    // Without a pack the parts stay as CourseFree left them, and neither quads nor dome are made.
    if (!pack) return;
    TextureSet* list[kMaxPackTextures];
    int count = 0;
    for (int i = 0; i < kCourseParts; ++i) {
        CoursePart& part = g_parts[i];
        // Every slot is reset, also those the mask leaves out, so drawing and freeing never meet
        // values from an earlier course.
        part.a = DisplayObject{};
        part.b = DisplayObject{};
        part.a.kind = rec.kindA;
        part.b.kind = rec.kindB;
        if (!HasBit(rec.partMask, i)) continue;
        ReadObject(pack, &part.a, rec.flagsA, sx, s, list, &count);
        if (rec.flagsB & kFlagHasB) ReadObject(pack, &part.b, rec.flagsB, sx, s, list, &count);
    }
    PfCloseModelFile(pack);
    if (count > 0) {
        // Textures are in another directory; the model directory is restored because LoadDome
        // still has to open its pack.
        PfSetDataDir(PF_DIR_TEX);
        PfLoadPackTextures(name, list, count);
        PfSetDataDir(PF_DIR_MOD);
    }
    // Plan-view quads for the culling, from each part's own vertices.
    if (g_courseIndex < kCornerRows) {
        g_hasCorners = true;
        // Object a alone is measured, and b is shown or culled with it.
        for (int i = 0; i < kCourseParts; ++i) g_corners[i] = BoundModel(g_parts[i].a.model);
    }
    LoadDome();
}

// Also runs before the first load, when all objects are still zero. Index, mirror flag and quads
// are kept, so only a new load changes them.
void CourseFree() {
    for (CoursePart& p : g_parts) {
        PfFreeDisplayObject(&p.a);
        PfFreeDisplayObject(&p.b);
    }
    PfFreeDisplayObject(&g_dome);
}

void CourseUpdate() {
    g_frame = (g_frame + 1) & 15;
    const CourseRecord& rec = Record();
    const int32_t k = rec.kindB;
    // Of the b kinds, these four run on a clock; all others return before any time is advanced.
    if (k != 2 && k != 5 && k != 8 && k != 11) return;
    for (int i = 0; i < kCourseParts; ++i) {
        DisplayObject& b = g_parts[i].b;
        if (!HasBit(rec.partMask, i) || !b.tracksA) continue;
        b.time += 1.0f;
        // With 30 keys the time goes 28, 29, 0: it stays below the key count.
        if (b.time >= float(b.tracksA->keyCount)) b.time = 0.0f;
    }
}

int32_t CourseDraw(int viewer) {
    const int32_t zone = RcrGetArea(viewer);
    const CourseRecord& rec = Record();
    // Area ids come from the collision file; one past the zone rows sees nothing.
    const uint64_t mask = zone >= 0 && zone < kCourseParts ? rec.zoneMask[zone] : 0;
    for (int i = 0; i < kCourseParts; ++i) {
        g_visible[i] = HasBit(mask, i) ? 1 : 0;
        // The zone mask comes first, so the corner test runs only for parts that could be drawn.
        if (g_visible[i] && CourseIsPartBehindView(i, viewer) == 1) g_visible[i] = 0;
    }
    // Culling ends off; only the cull-face mode stays, front on a mirrored course.
    glCullFace(g_mirrored ? GL_BACK : GL_FRONT);
    glEnable(GL_CULL_FACE);
    glCullFace(g_mirrored ? GL_FRONT : GL_BACK);
    glDisable(GL_CULL_FACE);
    PfBeginPartDraw();
    for (int i = 0; i < kCourseParts; ++i) {
        if (!g_visible[i]) continue;
        const bool trail = WeatherGetPartFlag() != 0;
        if (trail) TrailBeginCoursePart();
        CourseBeginPartLight(0);
        PfDrawDisplayObject(&g_parts[i].a);
        // Ended before b is drawn, so the trail state covers object a alone.
        if (trail) TrailEndCoursePart();
        CourseBeginPartLight(0);
        PfDrawDisplayObject(&g_parts[i].b);
    }
    PfEndPartDraw();
    // Switches to the sky light before the dome, which would otherwise be lit like the parts.
    CourseEndPartLight();
    const bool trail = WeatherGetDomeFlag() != 0;
    if (trail) TrailBeginCoursePart();
    PfDrawDisplayObject(&g_dome);
    if (trail) TrailEndCoursePart();
    // Puts the cull face back to GL_BACK, so later drawing does not inherit the mirrored setting.
    if (g_mirrored) {
        glCullFace(GL_FRONT);
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
        glDisable(GL_CULL_FACE);
    }
    // The zone is returned as read, even when it lies outside the mask rows.
    return zone;
}

int32_t CourseIsPartVisible(int32_t part) {
    if (part < 0 || part >= kCourseParts) return 0;
    return g_visible[part];
}

int32_t CourseIsPartBehindView(int32_t part, int viewer) {
    if (!g_hasCorners || part < 0 || part >= kCourseParts || !g_corners[part].valid) return 0;
    float eye[3] = {0, 0, 0}, dir[3] = {0, 0, 0};
    RcamGetEyeAndDir(viewer, eye, dir);
    const float e[2] = {eye[0], -eye[2]};
    float d[2] = {dir[0], -dir[2]};
    // Looking straight down there is no plan direction: nothing lies behind.
    if (MthNormalize2(d) == 0.0f) return 0;
    const float s = CourseGetScale(g_courseIndex);
    // One corner ahead is enough to keep the part. Looking along z -1 from the origin, d is (0,
    // 1): a corner at z -50 is stored as 50 and gives a positive product, one at z 50 a negative
    // one.
    for (const float* c : g_corners[part].xz) {
        // The quads are in unmirrored model units, so they need the same x flip and scale as the
        // drawn model before the eye is subtracted.
        float p[2] = {(g_mirrored ? -c[0] : c[0]) * s - e[0], c[1] * s - e[1]};
        MthNormalize2(p);
        if (MthDot2(p, d) > 0.0f) return 0;
    }
    return 1;
}

float CourseGetScale(int32_t index) {
    if (index < 0 || index >= kCourseRows) return 1.0f;
    const CourseScaleRow& row = kCourseScale[index];
    return GameMode() == 4 ? row.mode4 : row.scale;
}

int32_t CourseGetLapCount(int32_t courseId) {
    const int32_t mode = GameMode();
    // These two modes run two laps whatever the course record says.
    if (mode == 8 || mode == 2) return 2;
    return CourseRecordRow(courseId).laps;
}

int32_t CourseGetParamA(int32_t courseId) { return CourseRecordRow(courseId).paramA; }
int32_t CourseGetParamB(int32_t courseId) { return CourseRecordRow(courseId).paramB; }
int32_t CourseGetParamD(int32_t courseId) { return CourseRecordRow(courseId).paramD; }

int CourseIsTargetAlive(int target) {
    // Targets are numbered from 1 and stored from 0, so target 1 is g_targets[0] and 0 counts as
    // not alive.
    if (target < 1 || target > kCourseTargets) return 0;
    return g_targets[target - 1].standing;
}

const float* CourseGetTargetPos(int target) {
    if (target < 1 || target > kCourseTargets) return nullptr;
    ReadTargetPos(g_targets[target - 1]);
    // The pointer leads to the shared buffer: copy the values before asking for another target. A
    // number out of range gives null instead.
    return g_targetPos;
}

void CourseResetTargets() {
    static const float kClear[4] = {0, 0, 0, 0};
    for (CourseTarget& t : g_targets) {
        t.standing = 1;
        t.hits = 0;
        t.spare[0] = t.spare[1] = 0;
        // The model stays attached; its colour is cleared along with the counters.
        if (t.model && t.model->root) ObjSetColor(PfFindModelNode(t.model, ""), kClear);
    }
}

void CourseHitTarget(int target, int hits) {
    if (target < 1 || target > kCourseTargets) return;
    CourseTarget& t = g_targets[target - 1];
    ReadTargetPos(t);
    // Stops a fallen target from throwing sparks again; its position has been refreshed by then
    // all the same.
    if (!t.standing) return;
    t.hits += hits;
    // Hits add up over calls, so 2 and then 1 fell the target. The sparks get the number counted
    // from 0.
    if (t.hits >= 3) {
        t.standing = 0;
        WpnSpawnObjectSparks(target - 1, g_targetPos);
    }
}

// Goes by the race's course id; the hit and alive functions do not check the course themselves.
int CourseGetTargetCount() { return RaceGetCourseId() == 1 ? kCourseTargets : 0; }

void CourseUnusedStubA() {}
void CourseUnusedStubB() {}
void CourseUnusedStubC() {}

void CourseInitLight() { PfInitLight(); }

void CourseSetLight(int mode, int racer) {
    float dir[3];
    switch (mode) {
        case COURSE_LIGHT_SKY:
            MthSet3(dir, 0.0f, -1.0f, 0.0f);
            // The direction is turned by the view matrix of this moment, so the light has to be
            // set again once the camera moves.
            TurnByView(dir);
            PfSetLight(racer, dir, kWhite, 1.0f, 0.0f);
            break;
        case COURSE_LIGHT_PARTS:
            MthSet3(dir, 0.2f, -1.0f, 0.2f);
            TurnByView(dir);
            PfSetLight(racer, dir, kWhite, 0.3f, 0.8f);
            break;
        case COURSE_LIGHT_RACER: {
            float eye[3];
            // This direction is passed on without TurnByView, unlike in the other two modes; eye
            // is filled but not needed.
            PfGetCameraRay(eye, dir);
            MthNormalize3(dir);
            PfSetLight(racer, dir, kWhite, 0.3f, 0.8f);
            break;
        }
        // An unknown mode leaves the current light in place.
        default: break;
    }
}

void CourseBeginPartLight(int) { CourseSetLight(COURSE_LIGHT_PARTS, 0); }
void CourseEndPartLight() { CourseSetLight(COURSE_LIGHT_SKY, 0); }

void CourseSetFixedLight() {
    float dir[3] = {0.0f, 1.0f, 1.0f};
    // Also normalises, so (0, 1, 1) enters the view turn as about (0, 0.71, 0.71).
    TurnByView(dir);
    PfSetLight(0, dir, kWhite, 0.3f, 0.9f);
}

// Part -1 stands for the dome. The pointer leads into module storage, whose contents change with
// the next load or free.
const DisplayObject* CourseGetDisplayObject(int part, int which) {
    if (part == -1) return &g_dome;
    if (part < 0 || part >= kCourseParts) return nullptr;
    return which == 0 ? &g_parts[part].a : &g_parts[part].b;
}

// Gives the quad in raw model units, without mirroring or scale; on false corners is left
// untouched.
bool CourseGetPartCorners(int part, float corners[8]) {
    if (!g_hasCorners || part < 0 || part >= kCourseParts || !g_corners[part].valid) return false;
    std::copy(&g_corners[part].xz[0][0], &g_corners[part].xz[0][0] + 8, corners);
    return true;
}
