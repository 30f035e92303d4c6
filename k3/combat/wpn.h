// Weapon objects, hit reactions and the effect pools.
#pragma once

#include <cstdint>

// Always false: firing is never locked.
bool WpnIsFireLocked();
int32_t WpnGetStunTimer(int32_t racer);
void WpnApplyHit(int32_t target, int32_t hitFlag, const float from[3], const float at[3],
                 int32_t effectCode, float damage, float speedFactor);
// The motion physics' entry for a ram: passes everything to WpnApplyHit.
void WpnHitRacer(int32_t target, int32_t hitFlag, const float from[3], const float at[3],
                 int32_t effectCode, float damage, float speedFactor);
void WpnResetHitState();
// Around the views pass only, so the wobble never reaches the simulation.
void WpnApplyStunPose(int32_t racer);
void WpnRestoreStunPose(int32_t racer);
// Starts the spark of course target slot 0..10 at the point.
void WpnSpawnObjectSparks(int32_t slot, const float point[3]);
