// Placeholder: weapons and hit reactions are not built yet. Nobody is stunned
// unless a test presets it.
#include "k3/combat/wpn.h"

#include "k3/shell/placeholder.h"

bool WpnIsFireLocked() {
    PlaceholderNote("WpnIsFireLocked");
    return false;
}
int32_t WpnGetStunTimer(int32_t racer) {
    PlaceholderNote("WpnGetStunTimer", racer);
    return PlaceholderStunTimer(racer);
}
void WpnApplyHit(int32_t target, int32_t, const float*, const float*, int32_t, float, float) {
    PlaceholderNote("WpnApplyHit", target);
}
void WpnHitRacer(int32_t target, int32_t hitFlag, const float from[3], const float at[3],
                 int32_t effectCode, float damage, float speedFactor) {
    PlaceholderNote("WpnHitRacer", target);
    WpnApplyHit(target, hitFlag, from, at, effectCode, damage, speedFactor);
}
void WpnResetHitState() { PlaceholderNote("WpnResetHitState"); }
void WpnApplyStunPose(int32_t racer) { PlaceholderNote("WpnApplyStunPose", racer); }
void WpnRestoreStunPose(int32_t racer) { PlaceholderNote("WpnRestoreStunPose", racer); }
void WpnSpawnObjectSparks(int32_t slot, const float*) { PlaceholderNote("WpnSpawnObjectSparks", slot); }
