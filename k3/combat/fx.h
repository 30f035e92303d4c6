// Weapon slots: each racer's primary and special weapon object.
#pragma once

#include <cstdint>

struct RaceContext;

void FxInit(RaceContext* context);
void FxExit();
// Only owner kind 0 (a racer) is acted on; special 0 the primary, else the
// special weapon.
void FxFire(int32_t ownerKind, int32_t racer, int32_t special);
void FxRelease(int32_t ownerKind, int32_t racer);
void FxUpdate();
void FxDraw();
