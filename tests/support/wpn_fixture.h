// Stuns set up through the real hit reaction, for suites around the weapons.
#pragma once

#include "k3/combat/wpn.h"

// Clears every hit state and hit spark, then stuns racer n (of the race) for
// the frames (0..45): a head-on hit without push or slow-down, and one
// count-down step for an odd count.
inline void WpnTestStun(int racer, int frames) {
    WpnClearStuns();
    WpnResetHitState();
    if (frames <= 0) return;
    const float at[3] = {0.0f, 0.0f, 0.0f};
    WpnApplyHit(racer, 1, at, at, 0, float((frames + 1) / 2), 1.0f);
    if (frames % 2) WpnUpdateHitTimers();
}
