/*
 * Holds a primary and a special weapon object for each racer slot and passes race events on to
 * them. FxInit fills the slots from the race entries; FxFire and FxRelease then act on one racer's
 * objects, while FxUpdate and FxDraw run over all slots first and the weapon pools after them. The
 * request counters record only calls that got past the checks on owner, racer and race timer.
 * FxExit empties the slots and zeroes the counters.
 */
#include "k3/combat/fx.h"

#include <algorithm>

#include "k3/combat/lock.h"
#include "k3/combat/wpn.h"
#include "k3/race/mdl.h"
#include "k3/race/race.h"

namespace {

RaceContext* g_context = nullptr;
int32_t g_slotCount = kWpnRacers;
WeaponObject* g_primary[kWpnRacers] = {};
WeaponObject* g_special[kWpnRacers] = {};

int32_t g_requests[kWpnRacers][3] = {};
int32_t g_updates = 0;
int32_t g_draws = 0;

RaceContext* Ctx() { return g_context ? g_context : RaceGetContext(); }
bool HasSlots(int32_t racer) { return racer >= 0 && racer < g_slotCount; }

// In racer order: the primary, then the special object.
void EachWeapon(void (*op)(WeaponObject*)) {
    // A slot can hold null, so op has to accept a null pointer.
    for (int i = 0; i < g_slotCount; ++i) {
        op(g_primary[i]);
        op(g_special[i]);
    }
}

void FreeSlot(WeaponObject** slot) {
    WpnFree(*slot);
    *slot = nullptr;
}

}  // namespace

void FxInit(RaceContext* context) {
    g_context = context;
    WpnLoadAssets();
    g_slotCount = std::clamp(Ctx()->racerCount, 0, kWpnRacers);
    for (int i = 0; i < g_slotCount; ++i) {
        const RaceEntry& e = Ctx()->entry[i];
        // A filled slot keeps its object, so a second FxInit without FxExit between does not pick
        // up a changed weapon in the entry.
        if (!g_primary[i]) g_primary[i] = WpnCreate(0, e.primaryWeapon, i);
        if (!g_special[i]) g_special[i] = WpnCreate(1, e.specialWeapon, i);
    }
    // Slots past the count are owned too: freed, not just forgotten.
    for (int i = g_slotCount; i < kWpnRacers; ++i) {
        FreeSlot(&g_primary[i]);
        FreeSlot(&g_special[i]);
    }
}

void FxExit() {
    for (int i = 0; i < kWpnRacers; ++i) {
        FreeSlot(&g_primary[i]);
        FreeSlot(&g_special[i]);
    }
    WpnFreeAssets();
    WpnClearStuns();
    for (auto& r : g_requests) std::fill(r, r + 3, 0);
    g_updates = g_draws = 0;
}

void FxFire(int32_t ownerKind, int32_t racer, int32_t special) {
    // The timer is negative before the start; a shot asked for then is dropped and not counted.
    if (Ctx()->raceTimer < 0 || ownerKind != 0 || !HasSlots(racer)) return;
    g_requests[racer][special == 0 ? 0 : 1] += 1;
    if (special == 0) {
        WpnFire(g_primary[racer]);
        return;
    }
    WeaponObject* o = g_special[racer];
    // Without a special object a full charge still asks for the action clip, and the charge is not
    // reset here.
    if (!o) {
        if (LockGetChargeRatio(racer) >= 1.0f) MdlRequestClip(racer, kMdlActionClip);
        return;
    }
    if (LockGetChargeRatio(racer) >= 1.0f && WpnIsReady(o)) {
        WpnFire(o);
        // Also when the type refused inside: the charge goes all the same.
        if (MdlGetMechId(racer) == 8)
            MdlRequestClip(racer, kMdlActionClip);
        else
            LockResetCharge(racer);
    }
}

void FxRelease(int32_t ownerKind, int32_t racer) {
    // Unlike FxFire this does not look at the race timer, so a release before the start is passed
    // on and counted.
    if (ownerKind != 0 || !HasSlots(racer)) return;
    g_requests[racer][2] += 1;
    WpnRelease(g_primary[racer]);
}

void FxUpdate() {
    g_updates += 1;
    EachWeapon(WpnUpdate);
    WpnUpdatePools();
    WpnUpdateHitTimers();
}

void FxDraw() {
    g_draws += 1;
    EachWeapon(WpnDraw);
    WpnDrawPools();
}

bool FxIsSpecialReady(int32_t racer) {
    return HasSlots(racer) && g_special[racer] && WpnIsReady(g_special[racer]);
}

WeaponObject* FxGetWeapon(int32_t kind, int32_t racer) {
    if (racer < 0 || racer >= kWpnRacers) return nullptr;
    if (kind == 0) return g_primary[racer];
    if (kind == 1) return g_special[racer];
    return nullptr;
}

int32_t FxTestObjectHit(int32_t, const float*, float) { return 0; }
int32_t FxStubA() { return 0; }
int32_t FxStubB() { return 0; }

int32_t FxGetSlotCount() { return g_slotCount; }
int32_t FxGetRequestCount(int32_t racer, int32_t kind) {
    if (racer < 0 || racer >= kWpnRacers || kind < 0 || kind > 2) return 0;
    return g_requests[racer][kind];
}
int32_t FxGetUpdateCount() { return g_updates; }
int32_t FxGetDrawCount() { return g_draws; }
