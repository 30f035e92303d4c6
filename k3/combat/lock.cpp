// Placeholder: lock-on is not built yet. No racer has a target and there is
// no charge unless a test presets them; a special weapon cannot fire.
#include "k3/combat/lock.h"

#include "k3/shell/placeholder.h"

void LockInit(RaceContext*) { PlaceholderNote("LockInit"); }
void LockExit() { PlaceholderNote("LockExit"); }
void LockUpdate() { PlaceholderNote("LockUpdate"); }
void LockDraw(int viewer) { PlaceholderNote("LockDraw", viewer); }
bool LockHasTarget(int racer) {
    PlaceholderNote("LockHasTarget", racer);
    return PlaceholderLockTarget(racer);
}
int32_t LockGetTargetCode(int racer) {
    PlaceholderNote("LockGetTargetCode", racer);
    return -1;
}
void LockResetCharge(int racer) { PlaceholderNote("LockResetCharge", racer); }
int32_t LockUseCharge(int racer, int32_t n) {
    PlaceholderNote("LockUseCharge", racer);
    PlaceholderAddChargeUsed(racer, n);
    return 0;
}
float LockGetChargeRatio(int racer) {
    PlaceholderNote("LockGetChargeRatio", racer);
    return PlaceholderChargeRatio(racer);
}
void LockCutCharge(int racer) { PlaceholderNote("LockCutCharge", racer); }
bool LockCanFire() {
    PlaceholderNote("LockCanFire");
    return false;
}
