// Primary weapons: rapid shot (type 1), twin bolt (type 2), held beam (type 3).
#pragma once

#include <cstdint>

#include "k3/combat/wpn.h"

inline constexpr int kPriRingSlots = 10;     // projectiles per launcher ring
inline constexpr int kPriRapidLaunchers = 3;
inline constexpr int kPriBoltLaunchers = 2;
inline constexpr int kPriBeamEmitters = 2;
inline constexpr int kPriBeamStations = 15;
inline constexpr int32_t kPriBeamSegments = 14;
inline constexpr int32_t kPriRapidCooldown = 7;
inline constexpr int32_t kPriBoltCooldown = 10;
inline constexpr int32_t kPriBeamHitPause = 10;

// Type 1.
struct PriShot {
    int32_t active;
    float speed;
    float pos[3];
    float dir[3];
    int32_t impact;  // hit a racer; drawn once more where it hit
};

struct PriShotLauncher {
    float offset[3];
    PriShot shots[kPriRingSlots];
};

struct PriRapidShot {
    WeaponObject head;
    int32_t firing;
    int32_t cooldown;       // steps to the next volley
    int32_t launcherCount;  // by the owner's mech
    PriShotLauncher launchers[kPriRapidLaunchers];
};

// Type 2.
struct PriBolt {
    int32_t active;
    float speed;
    float pos[3];
    float dir[3];
    float up[3];  // the owner's up vector at launch
};

struct PriBoltLauncher {
    float offset[3];
    PriBolt bolts[kPriRingSlots];
};

struct PriTwinBolt {
    WeaponObject head;
    int32_t firing;
    int32_t cooldown;
    int32_t launcherCount;  // always 2
    PriBoltLauncher launchers[kPriBoltLaunchers];
};

// Type 3.
struct PriBeamEmitter {
    float offset[3];
    float cross[kPriBeamStations][4][3];  // corners of the beam at each station
    float dirs[kPriBeamStations][3];      // entry k: the owner's forward k steps ago
    int32_t length;                       // segments in use
    int32_t hitPause;                     // steps to the next hit test
};

struct PriBeam {
    WeaponObject head;
    int32_t firing;
    int32_t counter;  // steps since the fire
    float width;      // half-width of the beam's cross
    PriBeamEmitter emitters[kPriBeamEmitters];
};

// Each create allocates the type's record for the owner racer; null when memory runs out.
WeaponObject* PriCreateRapidShot(int32_t racer);
void PriFireRapidShot(WeaponObject* object);
void PriReleaseRapidShot(WeaponObject* object);
void PriUpdateRapidShot(WeaponObject* object);
void PriDrawRapidShot(WeaponObject* object);
void PriHookRapidShot(WeaponObject* object);

WeaponObject* PriCreateTwinBolt(int32_t racer);
void PriFireTwinBolt(WeaponObject* object);
void PriReleaseTwinBolt(WeaponObject* object);
void PriUpdateTwinBolt(WeaponObject* object);
void PriDrawTwinBolt(WeaponObject* object);
void PriHookTwinBolt(WeaponObject* object);

WeaponObject* PriCreateBeam(int32_t racer);
void PriFireBeam(WeaponObject* object);
void PriReleaseBeam(WeaponObject* object);
void PriUpdateBeam(WeaponObject* object);
void PriDrawBeam(WeaponObject* object);

// The typed record behind an object; null for null or another type.
PriRapidShot* PriGetRapidShot(WeaponObject* object);
PriTwinBolt* PriGetTwinBolt(WeaponObject* object);
PriBeam* PriGetBeam(WeaponObject* object);
