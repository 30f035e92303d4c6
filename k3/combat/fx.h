// Weapon slots: each racer's primary and special weapon object.
#pragma once

#include <cstdint>

struct RaceContext;
struct WeaponObject;

void FxInit(RaceContext* context);
void FxExit();
// Only owner kind 0 (a racer) is acted on; special 0 the primary, else the
// special weapon.
void FxFire(int32_t ownerKind, int32_t racer, int32_t special);
void FxRelease(int32_t ownerKind, int32_t racer);
void FxUpdate();
void FxDraw();
bool FxIsSpecialReady(int32_t racer);
// Kind 0 the primary, 1 the special object; null for any other kind.
WeaponObject* FxGetWeapon(int32_t kind, int32_t racer);
// No course object is ever hit.
int32_t FxTestObjectHit(int32_t slot, const float point[3], float radius);
int32_t FxStubA();
int32_t FxStubB();

// State for tests: racers with slots; requests acted on since FxExit (kind 0
// primary fires, 1 special fires, 2 releases) and FxUpdate / FxDraw calls.
int32_t FxGetSlotCount();
int32_t FxGetRequestCount(int32_t racer, int32_t kind);
int32_t FxGetUpdateCount();
int32_t FxGetDrawCount();
