// Which special fire requests are acted on: the charge, the race timer, a
// decided race, a stun and a volley in flight, for the mechs with and
// without a special object.
#include <gtest/gtest.h>

#include "k3/combat/fx.h"
#include "k3/combat/lock.h"
#include "k3/combat/wpn.h"
#include "k3/race/mdl.h"
#include "tests/support/combat_fixture.h"

namespace {

class FireTest : public CombatTest {};

constexpr int kKept = -1;  // the charge stays as it was

struct FireRow {
    const char* what;
    int mech;
    int32_t shortBy;  // frames the charge lacks
    int32_t timer;
    int decided, stunned, inFlight;
    int launched, clip;
    int32_t chargeAfter;  // kKept or the value
};

// A launch of this fire: the lead of a salvo leaves at age 0; a type with a
// ready test is not ready while its shots fly.
bool Launched(WeaponObject* special, bool inFlightBefore) {
    if (!special || special->type == 16) return false;
    if (special->type == 15) {
        const SalvoMissile& lead = reinterpret_cast<SalvoWeapon*>(special)->missile[0];
        return lead.active && lead.age == 0 && !inFlightBefore;
    }
    for (int step = 0; step < 30; ++step) {
        if (!WpnIsReady(special)) return true;
        FxUpdate();
    }
    return false;
}

void RunRow(const FireRow& row) {
    SCOPED_TRACE(row.what);
    RaceContext* c = RaceGetContext();
    WeaponObject* special = FxGetWeapon(1, 0);
    if (row.inFlight) {
        // One salvo out and flying for three steps; the clip is over.
        ChargeShortOfFull(0, 0);
        FxFire(0, 0, 1);
        for (int i = 0; i < 3; ++i) FxUpdate();
        MdlReset();
    }
    ChargeShortOfFull(0, row.shortBy);
    const int32_t before = LockGetRecord(0)->charge;
    c->raceTimer = row.timer;
    c->decided = uint8_t(row.decided);
    if (row.stunned) WpnTestStun(0, 10);
    FxFire(0, 0, 1);
    EXPECT_EQ(MdlIsCrashing(0), row.clip == 1) << "clip 3";
    EXPECT_EQ(LockGetRecord(0)->charge, row.chargeAfter == kKept ? before : row.chargeAfter);
    c->decided = 0;
    EXPECT_EQ(Launched(special, row.inFlight), row.launched == 1);
}

TEST_F(FireTest, SpecialFireAcceptance) {
    const FireRow rows[] = {
        {"salvo at full charge", 2, 0, 5, 0, 0, 0, 1, 1, 0},
        {"salvo one frame short", 2, 1, 5, 0, 0, 0, 0, 0, kKept},
        {"salvo at race timer -1", 2, 0, -1, 0, 0, 0, 0, 0, kKept},
        {"salvo at race timer 0", 2, 0, 0, 0, 0, 0, 1, 1, 0},
        {"salvo once decided: the charge goes all the same", 2, 0, 5, 1, 0, 0, 0, 0, 0},
        {"salvo while stunned: refused inside", 2, 0, 5, 0, 1, 0, 0, 1, 0},
        {"salvo while the last one flies", 2, 0, 5, 0, 0, 1, 0, 1, 0},
        {"mech 0 at full charge: the blade action only", 0, 0, 5, 0, 0, 0, 0, 1, kKept},
        {"mech 0 one frame short", 0, 1, 5, 0, 0, 0, 0, 0, kKept},
        {"mech 0 at race timer -1", 0, 0, -1, 0, 0, 0, 0, 0, kKept},
        {"mech 0 once decided", 0, 0, 5, 1, 0, 0, 0, 1, kKept},
        {"mech 0 while stunned", 0, 0, 5, 0, 1, 0, 0, 1, kKept},
        {"mech 8 at full charge: the action, the ribbon runs itself", 8, 0, 5, 0, 0, 0, 0, 1, kKept},
        {"mech 8 one frame short", 8, 1, 5, 0, 0, 0, 0, 0, kKept},
        {"mech 8 at race timer 0", 8, 0, 0, 0, 0, 0, 0, 1, kKept},
        {"mech 8 once decided", 8, 0, 5, 1, 0, 0, 0, 1, kKept},
        {"mech 8 while stunned", 8, 0, 5, 0, 1, 0, 0, 1, kKept},
        // The volley and the ground shot.
        {"mech 1 at full charge", 1, 0, 5, 0, 0, 0, 1, 1, 0},
        {"mech 1 one frame short", 1, 1, 5, 0, 0, 0, 0, 0, kKept},
        {"mech 1 once decided", 1, 0, 5, 1, 0, 0, 0, 0, 0},
        {"mech 4 at full charge", 4, 0, 5, 0, 0, 0, 1, 1, 0},
        {"mech 4 at race timer -1", 4, 0, -1, 0, 0, 0, 0, 0, kKept},
        {"mech 4 once decided", 4, 0, 5, 1, 0, 0, 0, 0, 0},
    };
    for (const FireRow& row : rows) {
        Race({row.mech, 3});
        // Every mech but mech 0 carries a special object.
        ASSERT_EQ(FxGetWeapon(1, 0) != nullptr, MenuSpecialIds[row.mech] != 100) << row.what;
        RunRow(row);
    }
}

TEST_F(FireTest, FireOutsideTheSlotsOrForAnotherOwnerDoesNothing) {
    Race({2, 3});
    ChargeShortOfFull(0, 0);
    ChargeShortOfFull(1, 0);
    FxFire(1, 0, 1);
    FxFire(0, 5, 1);
    FxFire(0, -1, 1);
    EXPECT_FALSE(MdlIsCrashing(0));
    EXPECT_EQ(LockGetRecord(0)->charge, LockGetRecord(0)->fullFrames);
    EXPECT_EQ(reinterpret_cast<SalvoWeapon*>(FxGetWeapon(1, 0))->missile[0].active, 0);
}

}  // namespace
