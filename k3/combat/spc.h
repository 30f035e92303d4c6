// Special weapons, types 4 to 11, and the shared wall-plane crossing.
#pragma once

#include <cstdint>
#include <cstdlib>

#include "k3/combat/wpn.h"

inline constexpr int kSpcMissiles = 6;
inline constexpr int kSpcRibbonSections = 35;
inline constexpr int kSpcRockets = 12;
inline constexpr int kSpcRocketTrail = 5;
inline constexpr int kSpcShotBodies = 5;  // the shot, then its four blades
inline constexpr int kSpcShotTrail = 20;
inline constexpr int32_t kSpcShotFormSteps = 25;
inline constexpr float kSpcTravelBudget = 10000.0f;

// The record behind a header of the given type; null for anything else.
template <class T>
T* SpcAs(WeaponObject* o, int32_t type) {
    return o && o->type == type ? reinterpret_cast<T*>(o) : nullptr;
}
template <class T>
const T* SpcAs(const WeaponObject* o, int32_t type) {
    return o && o->type == type ? reinterpret_cast<const T*>(o) : nullptr;
}

// A zero-filled record (fields are read before a fire writes them) with its
// header; null for a racer outside the tables or when memory runs out.
template <class T>
T* SpcAllocRecord(int32_t type, int32_t racer) {
    if (racer < 0 || racer >= kWpnRacers) return nullptr;
    T* w = static_cast<T*>(std::calloc(1, sizeof(T)));
    if (w) w->head = WeaponObject{type, racer};
    return w;
}

// One step of a projectile's acceleration while below its top speed.
inline void SpcAccelerate(float* speed, float top, float accel) {
    if (*speed < top) *speed = *speed + accel;
}

// One ribbon or trail section: a horizontal pair of points, then a vertical pair.
using SpcSection = float[4][3];

// Type 4, the missile volley.
struct SpcMissile {
    float offset[3];  // launch point in the owner's frame
    int32_t active;
    int32_t target;   // racer homed on, -1 none
    int32_t ribbonSections;
    float budget;     // travel left
    float speed;
    float topSpeed;
    float accel;
    float pos[3];
    float dir[3];
    float launchHeading[3];
    SpcSection ribbon[kSpcRibbonSections];  // newest first
    int32_t frameCounter;  // steps since the fire: the launch schedule
    int32_t hit;           // struck a racer, not yet drawn once more
};
struct SpcMissileVolley {
    WeaponObject head;
    SpcMissile missiles[kSpcMissiles];
    int32_t count;
    int32_t ribbonLength;
    int32_t fired;  // the update runs only after the first fire
};

// Type 5, the rocket swarm.
struct SpcRocket {
    float offset[3];
    int32_t active;
    int32_t target;
    float budget;
    float speed;
    float topSpeed;
    float accel;
    float pos[3];
    float dir[3];
    int32_t trailSections;
    SpcSection trail[kSpcRocketTrail];  // drawn only; jittered by the shared generator
    int32_t frameCounter;
    int32_t hit;
};
struct SpcRocketSwarm {
    WeaponObject head;
    SpcRocket rockets[kSpcRockets];
    int32_t count;
    int32_t fired;
};

// Type 6, the ground shot: formed at the mech, then riding above the ground.
struct SpcShotBody {
    float pos[3];
    SpcSection trail[kSpcShotTrail];
};
struct SpcGroundShot {
    WeaponObject head;
    int32_t inFlight;
    int32_t target;
    float offset[3];  // where it forms; y is its riding height
    float budget;
    float speed;
    float topSpeed;
    float accel;
    float dir[3];
    int32_t frameCounter;
    int32_t trailSections;
    SpcShotBody bodies[kSpcShotBodies];
    int32_t hit;
};

// The point where the line through a and b crosses the plane of a wall hit
// (hit point x, y, z, then the plane normal); the hit point itself when the
// segment runs parallel to the plane.
void SpcIntersectSegmentPlane(float out[3], const float a[3], const float b[3], const float wallHit[6]);

// May a special object of types 4 to 11 fire now (nothing of it still in flight).
bool SpcIsReady(const WeaponObject* object);
// The same for types 7 to 11, whose records live with their code (spc_shots.cpp).
bool SpcIsReadyShots(const WeaponObject* object);

// Each create allocates the type's record for the owner racer; null when memory runs out.
WeaponObject* SpcCreateMissileVolley(int32_t racer);  // type 4
void SpcFireMissileVolley(WeaponObject* object);
void SpcUpdateMissileVolley(WeaponObject* object);
void SpcDrawMissileVolley(WeaponObject* object);

WeaponObject* SpcCreateRocketSwarm(int32_t racer);  // type 5
void SpcFireRocketSwarm(WeaponObject* object);
void SpcUpdateRocketSwarm(WeaponObject* object);
void SpcDrawRocketSwarm(WeaponObject* object);

WeaponObject* SpcCreateGroundShot(int32_t racer);  // type 6
void SpcFireGroundShot(WeaponObject* object);
void SpcUpdateGroundShot(WeaponObject* object);
void SpcDrawGroundShot(WeaponObject* object);

WeaponObject* SpcCreateSpinShots(int32_t racer);  // type 7
void SpcFireSpinShots(WeaponObject* object);
void SpcUpdateSpinShots(WeaponObject* object);
void SpcDrawSpinShots(WeaponObject* object);

WeaponObject* SpcCreateFanShots(int32_t racer);  // type 8
void SpcFireFanShots(WeaponObject* object);
void SpcUpdateFanShots(WeaponObject* object);
void SpcDrawFanShots(WeaponObject* object);

WeaponObject* SpcCreateClusterShot(int32_t racer);  // type 9
void SpcFireClusterShot(WeaponObject* object);
void SpcUpdateClusterShot(WeaponObject* object);
void SpcDrawClusterShot(WeaponObject* object);

WeaponObject* SpcCreateBendBeamA(int32_t racer);  // type 10, with the sweep
void SpcFireBendBeamA(WeaponObject* object);
void SpcUpdateBendBeamA(WeaponObject* object);
void SpcDrawBendBeamA(WeaponObject* object);

WeaponObject* SpcCreateBendBeamB(int32_t racer);  // type 11, without the sweep
void SpcFireBendBeamB(WeaponObject* object);
void SpcUpdateBendBeamB(WeaponObject* object);
void SpcDrawBendBeamB(WeaponObject* object);
