// Read-only views of the special weapons of types 7 to 11, for tests and tools.
#pragma once

#include <cstddef>
#include <cstdint>

struct WeaponObject;

inline constexpr int kSpcBeamStations = 30;
inline constexpr int kSpcClusterFragments = 5;

// A projectile of type 7 (index 0..2) or type 8 (0..1); fields a type lacks read 0.
struct SpcShotView {
    int32_t active, delay, target, frame, trailSections;
    float budget, speed, topSpeed, accel;
    float pos[3], dir[3], up[3], offset[3];
};

struct SpcClusterView {
    int32_t target, inFlight, frame, trailSections;
    float pos[3], dir[3];
    float arcHeight, speed, topSpeed, accel, budget;
    int32_t fragActive[kSpcClusterFragments];
    float fragPos[kSpcClusterFragments][3];
    int32_t fragAge[kSpcClusterFragments];
};

struct SpcBeamView {
    int32_t target, on, hitPause, length, frame;
    float offset[3];
    float section[kSpcBeamStations][4][3];
    float dir[kSpcBeamStations][3];
};

// False (nothing written) for a null object, another type or an index outside it.
bool SpcShotsGetShot(const WeaponObject* object, int index, SpcShotView* out);
float SpcShotsGetSpinAngle(const WeaponObject* object);  // 0 for other types
bool SpcShotsGetCluster(const WeaponObject* object, SpcClusterView* out);
bool SpcShotsGetBeam(const WeaponObject* object, SpcBeamView* out);
// Bytes of the type's whole record (every field is simulation state); 0 for other types.
size_t SpcShotsGetRecordSize(const WeaponObject* object);
