// Mech showcase viewer: one mech's land models and motions on a turntable.
// The game only frees it (on every MenuExit); the rest is carried unused.
#pragma once

#include <cstdint>

struct ModelObject;
struct TrackTable;
struct TextureSet;

inline constexpr int kShowMechs = 12;
inline constexpr int kShowMotions = 7;
inline constexpr float kShowModelScale = 0.08f;

struct ShowRecord {
    int32_t word[2];
    TextureSet* textureSet[3];
    ModelObject* model[4];
    TrackTable* motion[kShowMotions];
    ModelObject* extra[2];  // never loaded; freed when set
};

struct ShowMotion {
    int32_t current;
    int32_t requested;  // -1 none
    float blend;        // 0..1 towards the requested motion
    float frame;
};

// Light direction offsets by mech, added to the viewer's base light.
inline constexpr float kShowLightOffsets[kShowMechs][3] = {
    {0.0f, 0.0f, 0.0f},
    {0.1f, 0.0f, -0.1f},
    {-0.1f, 0.1f, 0.0f},
    {0.0f, 0.1f, 0.1f},
    {0.2f, 0.0f, 0.0f},
    {-0.2f, 0.0f, 0.1f},
    {-0.2f, 0.0f, -0.1f},
    {0.0f, -0.1f, 0.2f},
    {0.1f, 0.1f, 0.1f},
    {-0.1f, -0.1f, 0.0f},
    {0.1f, 0.0f, 0.2f},
    {0.0f, 0.1f, -0.2f},
};

void ShowFreeAll();
// Loads the mech's land pack; false when the mech or its pack is not there.
bool ShowLoadMech(int32_t mech);
void ShowSetMotion(int32_t motion);
void ShowStepMotion();
void ShowDrawMech(int32_t mech);
void ShowSetLightAndTurn(int32_t mech);
void ShowResetMotion();

// Read-only views for tests.
const ShowRecord* ShowGetRecord(int32_t mech);
const ShowMotion* ShowGetMotion();
float ShowGetAngle();
