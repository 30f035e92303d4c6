// Lock-on targeting and the special-weapon charge.
#pragma once

#include <cstdint>

struct RaceContext;

inline constexpr int kLockRecords = 10;  // one per racer of the largest race
inline constexpr int32_t kLockFramesToLock = 30;

struct LockRecord {
    float range;
    float coneCos;
    int32_t fullFrames;   // charge at which the gauge is full
    int32_t targetKind;   // -1 none, 0 a racer
    int32_t targetIndex;
    int32_t lockFrames;   // steps the current target has been held
    int32_t charge;
};

// Range, cone and full charge by special weapon id; racer 0 gets coneFirst.
struct LockParamRow {
    int32_t specialId;
    float range;
    float coneFirst;
    float coneOther;
    int32_t fullFrames;
    int32_t fullFramesMode4;  // before the mode-4 halving
};
inline constexpr LockParamRow LockParamTable[6] = {
    {0, 2000.0f, 0.96593f, 0.96593f, 210, 210},
    {1, 1333.3334f, 0.96593f, 0.96593f, 210, 210},
    {2, 3000.0f, 0.96593f, 0.96593f, 300, 300},
    {100, 2000.0f, 0.98481f, 0.9962f, 300, 300},
    {101, 2000.0f, 0.96593f, 0.96593f, 300, 300},
    {999, 1000.0f, 0.98481f, 0.9962f, 300, 210},
};

void LockInit(RaceContext* context);
void LockExit();
// Once per race step, after the weapons.
void LockUpdate();
// The markers of one viewport.
void LockDraw(int viewer);
bool LockHasTarget(int racer);
// -1 without a target (or before the lock holds in game mode 3).
int32_t LockGetTargetCode(int racer);
// The aim point of the racer with that code; nothing written for a code that
// names no racer.
void LockGetTargetPos(int32_t code, float out[3]);
void LockResetCharge(int racer);
// Returns the new charge, never below 0.
int32_t LockUseCharge(int racer, int32_t n);
// 1.0 or more when full; 0 for a racer without a charge row.
float LockGetChargeRatio(int racer);
// A hit quarters the charge, at most once per race-timer value for everyone.
void LockCutCharge(int racer);
bool LockCanFire();

// What a computer racer's lock-on update asks of its weapons: the primary
// while it is 1 to 24 road nodes behind racer 0, the special when full and
// locked; 0 lets the trigger go. Only near racer 0 in area and standings.
inline constexpr int32_t kLockFirePrimary = 1, kLockFireSpecial = 2;
int32_t LockGetComputerFire(int racer);

// A countdown timer the game does not use: state 0 idle, 1 running, 2 in its
// last 300 frames, 3 run out; the count starts at 900.
void LockTimerReset();
void LockTimerStart();
int32_t LockTimerTick();
int32_t LockTimerGetCount();

// For tests: the racer's record, null outside 0..9.
LockRecord* LockGetRecord(int racer);
