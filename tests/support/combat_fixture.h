// Combat races in a test: racers with the special weapons of their mechs,
// the weapon slots and the lock-on records, on the motion suites' courses.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "k3/combat/fx.h"
#include "k3/combat/lock.h"
#include "k3/combat/wpn.h"
#include "k3/race/mdl.h"
#include "k3/shell/menu.h"
#include "tests/support/lock_fixture.h"
#include "tests/support/mot_fixture.h"
#include "tests/support/wpn_fixture.h"

// A closed block of four walls round x0..x1, z0..z1, from height y0 to y1.
inline void CombatAddWallBlock(std::vector<ToolClTriangle>* t, float x0, float z0, float x1, float z1,
                               float y0, float y1) {
    ToolClAddWall(t, x0, z0, x0, z1, y0, y1, kClWall);
    ToolClAddWall(t, x0, z1, x1, z1, y0, y1, kClWall);
    ToolClAddWall(t, x1, z1, x1, z0, y0, y1, kClWall);
    ToolClAddWall(t, x1, z0, x0, z0, y0, y1, kClWall);
}

// The charge gauge of the racer's own lock row at full minus frames.
inline void ChargeShortOfFull(int racer, int32_t frames) {
    LockRecord* r = LockGetRecord(racer);
    r->charge = r->fullFrames - frames;
}

// Racer i drives mechs[i], at (1000 i, 0, 0) facing +x at speed 30; race
// timer 5, nobody stunned, no lock targets or charge yet; slots and lock rows
// set up from the entries.
inline RaceContext* CombatRace(std::initializer_list<int> mechs, int mode = 3) {
    const int count = int(mechs.size());
    MotTestContext(count, 0, 0, 0, mode);
    RaceContext* c = RaceGetContext();
    c->combat = 1;
    c->raceTimer = 5;
    int i = 0;
    for (int mech : mechs) {
        RacerState* r = MotTestRacer(i, mech, 1000.0f * float(i), 0, 0, 1, 0);
        r->speed = 30.0f;
        c->entry[i].primaryWeapon = 0;
        c->entry[i].specialWeapon = MenuSpecialIds[mech];  // as the selection sets it
        ++i;
    }
    MdlReset();
    FxExit();
    LockInit(c);
    FxInit(c);
    WpnTestStun(0, 0);
    return c;
}

class CombatTest : public MotCourseTest {
protected:
    void TearDown() override {
        FxExit();
        MdlReset();
        MotCourseTest::TearDown();
    }
    static RaceContext* Race(std::initializer_list<int> mechs, int mode = 3) {
        return CombatRace(mechs, mode);
    }
};
