// Lock-on state set by a test: a target or none, and a charge gauge.
#pragma once

#include "k3/combat/lock.h"

// A gauge larger than any test spends, so a ratio above 0 stays above 0.
inline constexpr int32_t kLockTestGauge = 10000;

// The racer locks on the next racer (racer 0 for the last one of ten), or holds no target.
inline void LockTestSetTarget(int racer, bool target) {
    LockRecord* r = LockGetRecord(racer);
    r->targetKind = target ? 0 : -1;
    r->targetIndex = target ? (racer + 1) % kLockRecords : -1;
    r->lockFrames = target ? kLockFramesToLock : 0;
}

// The charge at ratio x the test gauge.
inline void LockTestSetCharge(int racer, float ratio) {
    LockRecord* r = LockGetRecord(racer);
    r->fullFrames = kLockTestGauge;
    r->charge = int32_t(ratio * float(kLockTestGauge));
}

// Every record without a target or charge.
inline void LockTestClear() {
    for (int i = 0; i < kLockRecords; ++i) {
        LockTestSetTarget(i, false);
        LockTestSetCharge(i, 0.0f);
    }
}
