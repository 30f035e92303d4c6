// Weapon objects, the shared effect assets, hit reactions and stun, and the
// effect pools (bursts, hit sparks, object sparks).
#pragma once

#include <cstdint>

struct ModelObject;
struct SpriteShape;
struct TextureSet;

inline constexpr int kWpnRacers = 10;        // one row per racer of the largest race
inline constexpr int kWpnBursts = 50;
inline constexpr int kWpnHitSparks = 16;     // per racer
inline constexpr int kWpnObjectSparks = 11;  // one per course target
inline constexpr int kWpnEffectPairs = 5;
inline constexpr int32_t kWpnHitCountLimit = 50;
inline constexpr int32_t kWpnStunCap = 45;
inline constexpr int32_t kWpnBurstLife = 32;

// Every weapon record starts with this header; operations switch on the type.
struct WeaponObject {
    int32_t type;
    int32_t racer;
};

struct HitState {
    int32_t stunTimer;
    int32_t stunDuration;
    int32_t hitCount;        // type-1 shot hits towards the big knock
    int32_t recentHits;      // primary-shot hits of the current streak
    int32_t recentHitTimer;
    float savedHeight;       // stun pose scratch
    float savedUp[3];
    float tiltedUp[3];       // kept from frame to frame: the wobble lags
};

struct HitSpark {
    int32_t noDamage;
    int32_t active;
    int32_t age;
    float pos[3];
    float subOffset[4][3];  // drawn only
    float subAngle[4];      // drawn only
    float hitDir[3];
    int32_t slowed;
};

struct Burst {
    int32_t active;
    int32_t life;
    float pos[3];
};

struct EffectPair {
    TextureSet* textureSet;
    ModelObject* model;
};

// Objects and assets.
void WpnLoadAssets();
void WpnFreeAssets();
void WpnResetHitState();
// Stun and streak counters of every row to 0, so no stun outlives its race.
void WpnClearStuns();
// Slot kind 0 primary, 1 special; null for ids without a type (or not built).
WeaponObject* WpnCreate(int32_t slotKind, int32_t weaponId, int32_t racer);
bool WpnIsReady(const WeaponObject* object);
void WpnFire(WeaponObject* object);
void WpnRelease(WeaponObject* object);
void WpnUpdate(WeaponObject* object);
void WpnDraw(WeaponObject* object);
void WpnFree(WeaponObject* object);
void WpnDispatchHook(WeaponObject* object);
void WpnUpdatePools();
void WpnDrawPools();
// Always false: firing is never locked.
bool WpnIsFireLocked();
void WpnUpdateHitTimers();

// Hit state; 0 for a racer outside the race.
int32_t WpnGetStunTimer(int32_t racer);
int32_t WpnGetStunDuration(int32_t racer);
int32_t WpnGetHitCount(int32_t racer);
int32_t WpnGetHitCountLimit();
// Around the views pass only, so the wobble never reaches the simulation.
void WpnApplyStunPose(int32_t racer);
void WpnRestoreStunPose(int32_t racer);

// Hit reaction. A hit needs a free hit spark of the target; damage not above
// 0 is a light flash only. The effect code is the weapon's, unused here.
void WpnApplyHit(int32_t target, int32_t hitFlag, const float from[3], const float at[3],
                 int32_t effectCode, float damage, float speedFactor);
// The motion physics' entry for a ram: passes everything to WpnApplyHit.
void WpnHitRacer(int32_t target, int32_t hitFlag, const float from[3], const float at[3],
                 int32_t effectCode, float damage, float speedFactor);

// Pools.
void WpnInitBursts();
// wallHit: the wall test's hit point then plane normal. The flag has no effect.
void WpnSpawnBurst(const float segStart[3], const float segEnd[3], const float wallHit[6],
                   int32_t flag);
void WpnUpdateBursts();
void WpnDrawBursts();
void WpnInitHitSparks();
void WpnUpdateHitSparks();
void WpnDrawHitSparks();
void WpnInitObjectSparks();
// Starts the spark of course target slot 0..10 at the point.
void WpnSpawnObjectSparks(int32_t slot, const float point[3]);
void WpnUpdateObjectSparks();
void WpnDrawObjectSparks();
int32_t WpnHasHitSpark(int32_t racer);

// Geometry the weapon types share; local offsets have forward along -z.
void WpnRotateByHeading(float out[3], const float offset[3], const float dir[3]);
void WpnGetSideVectors(float out[3], const float dir[3], const float up[3]);
void WpnGetMuzzle(float outPoint[3], float outDir[3], const float offset[3], int32_t racer);
void WpnGetRacerFrame(int32_t racer, float outPoint[3], float outForward[3], float outUp[3]);
int32_t WpnTestRacerSphere(int32_t racer, const float point[3], float radius);
// The first racer of the race other than the owner, in index order, whose
// sphere test the point passes; -1 for none.
int32_t WpnFindStruckRacer(int32_t owner, const float point[3], float radius);
// The racers next to the shooter's rank (mask bits 1, 4, 8, 16); the racer
// hit or -1.
int32_t WpnTestNeighbourHit(int32_t shooterRank, const float previousPoint[3],
                            const float point[3], float radius, int32_t mask, int32_t* outHit);

// Frame n of a sheet of the "Effect2" set as a camera-facing, blended
// billboard at pos, in grey (r = g = b) with the alpha.
void WpnDrawEffectSprite(const float pos[3], float scaleX, float scaleY, float angle,
                         const SpriteShape* sheet, int frame, float grey = 1.0f, float alpha = 1.0f);

// Both bands between two trail sections {horizontal pair, vertical pair}:
// quads (a0, a1, b1, b0) and (a2, a3, b3, b2), colour colA at a and colB at
// b; uv may be null.
void WpnDrawSectionBands(const float a[4][3], const float b[4][3], const float colA[4],
                         const float colB[4], const float* uv);

// Weapon sounds, by code; variant changes nothing.
void WpnPlaySe(int32_t racer, int32_t code, int32_t variant);
void WpnStopSe(int32_t racer, int32_t code);
int32_t WpnIsSeAudible(int32_t racer);
// WpnPlaySe (variant 0) when WpnIsSeAudible says so, as every weapon sound is made.
void WpnPlaySeAudible(int32_t racer, int32_t code);
void WpnHookNotify(int32_t racer, int32_t value);

// Not used by the game.
int32_t WpnStubZero();
void WpnStubA();
void WpnStubB();
void WpnSeStubA();
void WpnSeStubB();

// The hit state the primary shots add to; null outside the table.
HitState* WpnGetHitRow(int32_t racer);

// State for tests and tools: null outside the tables.
const HitState* WpnGetHitState(int32_t racer);
const HitSpark* WpnGetHitSpark(int32_t racer, int32_t slot);
const Burst* WpnGetBurst(int32_t slot);
const HitSpark* WpnGetObjectSpark(int32_t slot);
TextureSet* WpnGetEffectSet();
const EffectPair* WpnGetEffectPair(int32_t pair);

// Launch and blade helpers of the special types 4 to 6 (their records are in spc.h).
void WpnLaunchRocket(WeaponObject* rocketWeapon, int32_t n);
void WpnLaunchMissile(WeaponObject* missileWeapon, int32_t n);
void WpnGetBladePoints(WeaponObject* bladeWeapon);

// Type 15, the salvo: a lead (missile 0) that splits into six homing children.
inline constexpr int kWpnSalvoMissiles = 7;
inline constexpr int kWpnSalvoTrail = 40;
struct SalvoMissile {
    float launchOffset[3];  // local, forward along -z
    int32_t active;
    int32_t targetCode;  // -1 none
    int32_t trailCount;
    int32_t age;
    float budget;  // travel left to a child
    float speed;
    float maxSpeed;
    float accel;
    float pos[3];
    float dir[3];
    float launchHeading[3];  // pulls the flight while there is no target
    float trail[kWpnSalvoTrail][4][3];  // newest first
    int32_t hitMark;  // shown once more where it hit
};
struct SalvoWeapon {
    WeaponObject header;
    SalvoMissile missile[kWpnSalvoMissiles];
};

// Type 16, the ribbon: two bands beside the owner while it targets racer 1.
inline constexpr int kWpnRibbonSamples = 15;
struct RibbonWeapon {
    WeaponObject header;
    int32_t running;
    int32_t sampleCount;
    float anchor[3];
    float sample[kWpnRibbonSamples][4][3];  // newest first
};

WeaponObject* WpnCreateSalvo(int32_t racer);
void WpnFireSalvo(WeaponObject* object);
void WpnUpdateSalvo(WeaponObject* object);
void WpnDrawSalvo(WeaponObject* object);
WeaponObject* WpnCreateRibbon(int32_t racer);
void WpnUpdateRibbon(WeaponObject* object);
void WpnStartRibbon(WeaponObject* object);
void WpnStopRibbon(WeaponObject* object);
void WpnDrawRibbon(WeaponObject* object);
