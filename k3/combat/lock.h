// Lock-on targeting and the special-weapon charge.
#pragma once

#include <cstdint>

struct RaceContext;

void LockInit(RaceContext* context);
void LockExit();
void LockUpdate();
// The markers of one viewport.
void LockDraw(int viewer);
bool LockHasTarget(int racer);
// -1 without a target (or before the lock holds in game mode 3).
int32_t LockGetTargetCode(int racer);
void LockResetCharge(int racer);
// Returns the new charge, never below 0.
int32_t LockUseCharge(int racer, int32_t n);
float LockGetChargeRatio(int racer);
void LockCutCharge(int racer);
bool LockCanFire();
