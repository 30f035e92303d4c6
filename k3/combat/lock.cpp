// Placeholder: lock-on is not built yet. No racer has a target unless a test
// presets it, there is no charge, and a special weapon cannot fire.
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
int32_t LockUseCharge(int racer, int32_t) {
    PlaceholderNote("LockUseCharge", racer);
    return 0;
}
float LockGetChargeRatio(int racer) {
    PlaceholderNote("LockGetChargeRatio", racer);
    return 0.0f;
}
void LockCutCharge(int racer) { PlaceholderNote("LockCutCharge", racer); }
bool LockCanFire() {
    PlaceholderNote("LockCanFire");
    return false;
}
