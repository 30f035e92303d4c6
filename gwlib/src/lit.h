// The light table: 16 slots driving GL_LIGHT0 + slot, and keyframed light tracks.
#pragma once

#include <cstdint>
#include <cstdio>

inline constexpr int kLitSlots = 16;

enum : uint32_t { kLitFree = 0, kLitEnabled = 1, kLitAllocated = 2 };
enum : uint8_t { kLitDirectional = 0, kLitPoint = 1, kLitSpot = 2 };

struct Light {
    uint8_t type;
    float ambient[4];
    float diffuse[4];
    float specular[4];
    float position[4];  // w set by the type
    float spotDirection[3];
    float spotExponent;
    float spotCutoff;  // degrees
    float constantAttenuation;
    float linearAttenuation;
    float quadraticAttenuation;
    float translate[3];
    float rotate[3];  // degrees about x, y, z
};

// One key of a light track, 92 bytes as stored.
struct LightTrackKey {
    uint32_t header;
    float position[3];
    uint32_t unused;
    float spotDirection[3];
    float ambient[4];
    float diffuse[4];
    float specular[4];
    float spotCutoff;
    float spotExponent;
    float linearAttenuation;
};
static_assert(sizeof(LightTrackKey) == 92);

inline constexpr uint32_t kLitTrackAmbient = 3;  // track type of the global ambient colour

struct LightTrack {
    int32_t slot;  // the id from the file until a light is created for the track
    uint32_t keyCount;
    uint32_t type;  // 0..2 a light of that type, 3 the global ambient
    LightTrackKey* keys;
    uint32_t trackCount;
};

void LitInit();
int LitCreate(uint8_t type);
void LitDestroy(int slot);
void LitEnable(int slot);
void LitDisable(int slot);
void LitApply(int slot);
void LitSetType(int slot, uint8_t type);
void LitSetAmbient(int slot, float r, float g, float b);
void LitSetDiffuse(int slot, float r, float g, float b);
void LitSetSpecular(int slot, float r, float g, float b);
void LitSetPosition(int slot, float x, float y, float z);
void LitSetSpotDirection(int slot, float x, float y, float z);
void LitSetSpotExponent(int slot, float value);
void LitSetSpotCutoff(int slot, float value);
void LitSetAttenuation(int slot, float constant, float linear, float quadratic);
void LitSetTranslate(int slot, float x, float y, float z);
void LitSetRotate(int slot, float x, float y, float z);
void LitAddAmbient(int slot, float x, float y, float z);
void LitAddDiffuse(int slot, float x, float y, float z);
void LitAddSpecular(int slot, float x, float y, float z);
void LitAddPosition(int slot, float x, float y, float z);
void LitAddSpotDirection(int slot, float x, float y, float z);
void LitAddTranslate(int slot, float x, float y, float z);
void LitAddRotate(int slot, float x, float y, float z);
// Whole-record copies; a slot outside the usable range is ignored.
void LitSetLight(int slot, const Light* light);
void LitGetLight(int slot, Light* out);
int LitAllocSlot();
Light* LitGetSlot(int slot);
void LitSetSlotState(int slot, uint32_t state);
int LitGetSlotState(int slot);
int LitGetUsableCount();

void LitCreateHandle(LightTrack* track);
void LitDestroyHandle(LightTrack* track);
void LitEnableHandle(LightTrack* track);
void LitDisableHandle(LightTrack* track);
void LitApplyTrack(const LightTrack* track, float t);

// Light track file: u32 track count, then per track u32 id, u32 key count,
// u32 type and the keys. Null for a file that is missing, short or bad.
LightTrack* LitReadTracks(FILE* f);
LightTrack* LitLoadTrackFile(const char* path);
// Frees an array from LitReadTracks (its count is in the first record).
void LitFreeTracks(LightTrack* tracks);
