// Lock-on and the charge gauge on writer-made flat courses: targets by range,
// cone, walls and the road, the lock-on and warning sounds, the charge and
// its cuts, and what the computer racers fire.
#include "k3/combat/lock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "gwlib/src/mth.h"
#include "k3/race/mdl.h"
#include "k3/shell/sound.h"
#include "tests/support/combat_fixture.h"
#include "tests/support/mot_fixture.h"

namespace {

using Ids = std::vector<int>;

// Sets up small races in a fixed order: Race builds the context and all racers, Put moves some of
// them, Start runs LockInit and empties the sound log, and Step runs updates. Special ids are to
// be set between Race and Start, since LockInit picks the range, cone and full count from them.
class LockTest : public MotCourseTest {
protected:
    void TearDown() override {
        MdlReset();
        MotCourseTest::TearDown();
    }
    // A race of count racers, the first humans, every racer with special id 0
    // (range 2000, a 15-degree cone, 210 frames), all in area 0.
    RaceContext* Race(int count, int humans, int mode = 3, int courseId = 0) {
        MotTestContext(count, courseId, 0, 0, mode);
        RaceContext* c = RaceGetContext();
        c->humanCount = humans;
        c->raceTimer = 0;
        for (int i = 0; i < count; ++i) {
            c->entry[i].specialWeapon = 0;
            // Racers begin 100000 and more out, 1000 apart, away from the few that a test moves
            // near the origin. Those from index humans up are flagged as computers.
            MotTestRacer(i, 1, 0.0f, 0.0f, 100000.0f + 1000.0f * float(i), 1, 0, i >= humans);
        }
        MdlReset();
        return c;
    }
    // Racer n at (x, 0, z) heading along (dx, dy, dz).
    static RacerState* Put(int n, float x, float z, float dx = 1, float dy = 0, float dz = 0) {
        // Only pos and heading change, not the body points. The heading is not normalised, so
        // callers pass unit vectors for the cone test.
        RacerState* r = RcrGetState(n);
        r->pos[0] = x;
        r->pos[1] = 0.0f;
        r->pos[2] = z;
        r->heading[0] = dx;
        r->heading[1] = dy;
        r->heading[2] = dz;
        return r;
    }
    static void Start() {
        LockInit(RaceGetContext());
        SysClearSeRequestLog();
    }
    static void Step(int steps = 1) {
        for (int i = 0; i < steps; ++i) {
            LockUpdate();
            // The timer goes up after the update, so the first step after Race runs at 0. Charge
            // cuts and the check for the race start depend on this value.
            RaceGetContext()->raceTimer += 1;
        }
    }
    static int Target(int racer) {
        const LockRecord* r = LockGetRecord(racer);
        return r->targetKind == -1 ? -1 : r->targetIndex;
    }
    // Ids of the sound requests with this command (1 start, 2 stop) since
    // the log was last read.
    static Ids Sent(int command) {
        Ids out;
        for (const SeRequest& r : SysGetSeRequestLog())
            if (r.command == command) out.push_back(r.id);
        return out;
    }
    static Ids Read(int command) {
        Ids out = Sent(command);
        // Clears requests of every command, not just the one asked for, so a test that needs both
        // starts and stops calls Sent for the first and Read for the second.
        SysClearSeRequestLog();
        return out;
    }
    // A closed wall block over x0..x1, z0..z1, 100 high, on a floor.
    static std::vector<ToolClTriangle> Block(float x0, float z0, float x1, float z1) {
        std::vector<ToolClTriangle> t;
        ToolClAddFloor(&t, -3000, -3000, 3000, 3000, 0, 0, kClRoad);
        CombatAddWallBlock(&t, x0, z0, x1, z1, 0, 100);
        return t;
    }
};

TEST_F(LockTest, RowsBySpecialIdThenModeFour) {
    // The cones are cosines: 0.96593 is 15 degrees, 0.98481 is 10 and 0.9962 is 5. For ids 100 and
    // 999 in mode 3, racer 0, the human, gets 10 degrees and the computers 5. Mode 4 doubles the
    // ranges, but the full counts do not follow one factor: 210 goes to 105 and 300 to 150, yet
    // 300 goes to 105 for id 999. Id 7 has no row and gets range 0, cone 1 and full count 0.
    struct Case {
        int specialId, mode, racer;
        float range, cone;
        int32_t full;
    } cases[] = {
        {0, 3, 0, 2000.0f, 0.96593f, 210},     {1, 3, 1, 1333.3334f, 0.96593f, 210},
        {2, 3, 0, 3000.0f, 0.96593f, 300},     {100, 3, 0, 2000.0f, 0.98481f, 300},
        {100, 3, 1, 2000.0f, 0.9962f, 300},    {101, 3, 1, 2000.0f, 0.96593f, 300},
        {999, 3, 0, 1000.0f, 0.98481f, 300},   {999, 3, 9, 1000.0f, 0.9962f, 300},
        {0, 4, 0, 4000.0f, 0.96593f, 105},     {999, 4, 0, 2000.0f, 0.98481f, 105},
        {2, 4, 9, 6000.0f, 0.96593f, 150},     {7, 3, 0, 0.0f, 1.0f, 0},
        {7, 4, 9, 0.0f, 1.0f, 0},
    };
    for (const Case& c : cases) {
        // Ten racers: every one gets its row.
        RaceContext* x = Race(10, 1, c.mode);
        x->entry[c.racer].specialWeapon = c.specialId;
        Start();
        const LockRecord* r = LockGetRecord(c.racer);
        EXPECT_EQ(r->range, c.range) << c.specialId << " mode " << c.mode;
        EXPECT_EQ(r->coneCos, c.cone) << c.specialId << " racer " << c.racer;
        EXPECT_EQ(r->fullFrames, c.full) << c.specialId << " mode " << c.mode;
        EXPECT_EQ(r->targetKind, -1);
        EXPECT_EQ(r->targetIndex, -1);
        EXPECT_EQ(r->lockFrames, 0);
        EXPECT_EQ(r->charge, 0);
    }
    // Rows past the racer count hold no target and no charge.
    Race(2, 1);
    // A stale target goes into row 5, past the two racers, to show that LockInit clears the rows a
    // race does not use.
    LockGetRecord(5)->targetKind = 0;
    Start();
    EXPECT_FALSE(LockHasTarget(5));
    EXPECT_EQ(LockGetRecord(5)->fullFrames, 0);
    EXPECT_EQ(LockGetRecord(10), nullptr);
    EXPECT_EQ(LockGetRecord(-1), nullptr);
}

TEST_F(LockTest, AcquiredAndReleasedByRange) {
    // The limit itself still locks: 2000 is in and 2001 is out. Mode 4 doubles it to 4000.
    struct Case {
        int mode;
        float at;
        bool locks;
    } cases[] = {{3, 2000.0f, true}, {3, 2001.0f, false}, {4, 3999.0f, true}, {4, 4001.0f, false}};
    for (const Case& c : cases) {
        Race(2, 1, c.mode);
        Put(0, 0, 0);
        Put(1, c.at, 0);
        Start();
        Step();
        EXPECT_EQ(Target(0), c.locks ? 1 : -1) << c.at;
        EXPECT_EQ(Read(1), c.locks ? Ids{10} : Ids{}) << c.at << ": the lock-on loop";
        Step(2);
        // Three steps give 2, since the step that finds the target sets the count to 0.
        EXPECT_EQ(LockGetRecord(0)->lockFrames, c.locks ? 2 : 0) << c.at;
        EXPECT_TRUE(Read(1).empty()) << c.at << ": started once";
    }
    // Leaving the range drops the lock and stops the loop.
    Race(2, 1);
    Put(0, 0, 0);
    Put(1, 1500, 0);
    Start();
    Step(5);
    Read(2);
    Put(1, 2500, 0);
    Step();
    EXPECT_FALSE(LockHasTarget(0));
    // 10 is the lock-on loop of racer 0. 15 is the warning, stopped because no computer holds a
    // lock on a human.
    EXPECT_EQ(Read(2), (Ids{10, 15}));
}

TEST_F(LockTest, ConeAndThePitchedHuman) {
    // A pitch of 20 degrees gives a cosine of 0.940 against a target straight ahead, below the
    // cone's 0.966. The computer fails on it, while the human still locks, so a human's pitch must
    // stay out of the angle.
    const float up = float(std::sin(20.0 * kMthPi / 180.0));
    const float level = float(std::cos(20.0 * kMthPi / 180.0));
    // At 1000 ahead, 14 degrees is 249 aside and 16 degrees is 287; the 15-degree edge lies
    // between them at 268.
    const float in = float(std::tan(14.0 * kMthPi / 180.0)) * 1000.0f;
    const float out = float(std::tan(16.0 * kMthPi / 180.0)) * 1000.0f;
    struct Case {
        const char* what;
        bool computer;
        float hx, hy, side;
        bool locks;
    } cases[] = {
        {"human, 14 degrees aside", false, 1, 0, in, true},
        {"human, 16 degrees aside", false, 1, 0, out, false},
        {"human pitched 20 up", false, level, up, 0, true},
        {"computer, 14 degrees aside", true, 1, 0, in, true},
        {"computer pitched 20 up", true, level, up, 0, false},
    };
    for (const Case& c : cases) {
        // The looker is racer 1 for the computer, racer 0 for the human.
        const int looker = c.computer ? 1 : 0, other = 1 - looker;
        Race(2, c.computer ? 1 : 2);
        Put(looker, 0, 0, c.hx, c.hy, 0);
        Put(other, 1000, c.side);  // looking away
        Start();
        Step();
        EXPECT_EQ(Target(looker), c.locks ? other : -1) << c.what;
        EXPECT_EQ(Target(other), -1) << c.what;
    }
}

TEST_F(LockTest, WallClearsTheTargetAndTheLockRestarts) {
    // From the origin to (600, 120) the line passes x 250 to 350 at z 50 to 70, clear of the
    // block's edge at 30, and is 11.3 degrees off the heading. To (600, 0) it runs through the
    // block.
    LoadMesh(Block(250, -30, 350, 30));
    for (int computer = 0; computer < 2; ++computer) {
        // Racer 1 looks at racer 0 when it is the computer.
        const int looker = computer, other = 1 - computer;
        Race(2, computer ? 1 : 2);
        Put(looker, 0, 0);
        Put(other, 600, 120);  // looking away
        Start();
        Step(4);
        ASSERT_EQ(Target(looker), other) << computer;
        EXPECT_EQ(LockGetRecord(looker)->lockFrames, 3);
        Read(1);
        // Behind the block, then out again.
        Put(other, 600, 0, 1, 0, 0);
        Step();
        EXPECT_EQ(Target(looker), -1) << computer << ": hidden";
        // The looker's stop, the other human's (no candidate) and the warning's.
        if (!computer) { EXPECT_EQ(Sent(2), (Ids{10, 10, 15})) << "the lock-on loop stops"; }
        Read(2);
        Put(other, 600, 120, 1, 0, 0);
        Step();
        EXPECT_EQ(Target(looker), other) << computer;
        EXPECT_EQ(LockGetRecord(looker)->lockFrames, 0) << computer << ": starts again";
        // A human's new lock starts its own loop, 10; a computer's lock on a human starts the
        // warning, 15.
        EXPECT_EQ(Read(1), computer ? Ids{15} : Ids{10}) << computer;
    }
}

TEST_F(LockTest, RoadBlocksOnlyOnCourseTen) {
    // A road hill 100 high between the two: walls see through it.
    std::vector<ToolClTriangle> t;
    // The road climbs from x 100 to 200 and falls again to 300, so its top stands between the
    // racers at 0 and 400.
    ToolClAddFloor(&t, -3000, -500, 100, 500, 0, 0, kClRoad);
    ToolClAddFloor(&t, 100, -500, 200, 500, 0, 100, kClRoad);
    ToolClAddFloor(&t, 200, -500, 300, 500, 100, 0, kClRoad);
    ToolClAddFloor(&t, 300, -500, 3000, 500, 0, 0, kClRoad);
    for (int course : {0, 10}) {
        if (course == 10) {
            WriteMesh("K2D_COL1_R.dat", t);
            LoadMesh(t, 10, "K2D_COL1_W.dat");
        } else {
            LoadMesh(t, 0);
        }
        for (int humans : {1, 2}) {
            Race(2, humans, 3, course);
            Put(0, 0, 0);
            Put(1, 400, 0, -1, 0, 0);
            Start();
            Step();
            EXPECT_EQ(Target(0), course == 10 ? -1 : 1) << "course " << course;
            // A computer racer tests the walls only.
            EXPECT_EQ(Target(1), humans == 2 && course == 10 ? -1 : 0)
                << "course " << course << ", humans " << humans;
        }
    }
}

TEST_F(LockTest, NearestWinsAndEqualDistancesGiveTheHigherIndex) {
    // (500, 50) and (500, -50) are both 502.5 away. Swapping the sides keeps racer 2 as the
    // target, so the index decides and not the side; an equal distance has to win over the lower
    // index. In the last two cases 400 beats 502.5 and 500 beats 600.
    struct Case {
        float z1, x1, z2, x2;
        int target;
    } cases[] = {
        {50, 500, -50, 500, 2},
        {-50, 500, 50, 500, 2},
        {0, 400, 50, 500, 1},
        {0, 600, 0, 500, 2},
    };
    for (const Case& c : cases) {
        Race(3, 3);
        Put(0, 0, 0);
        Put(1, c.x1, c.z1, 0, 0, 1);
        Put(2, c.x2, c.z2, 0, 0, 1);
        Start();
        Step();
        EXPECT_EQ(Target(0), c.target) << c.x1 << " " << c.z1;
    }
}

TEST_F(LockTest, TargetCodeAfterThirtyFramesInModeThreeAtOnceInModeFour) {
    for (int mode : {3, 4}) {
        Race(2, 1, mode);
        Put(0, 0, 0);
        Put(1, 500, 0, 1, 0, 0);
        Start();
        EXPECT_EQ(LockGetTargetCode(0), -1);
        for (int step = 1; step <= 32; ++step) {
            Step();
            // Lock frames count from 0 at the first step of the lock.
            const bool held = mode == 4 || step > kLockFramesToLock;
            // Step n leaves n - 1 lock frames, so in mode 3 the code first appears when the count
            // reaches kLockFramesToLock. LockHasTarget is true from step 1 in both modes.
            EXPECT_EQ(LockGetTargetCode(0), held ? 1 : -1) << "mode " << mode << ", step " << step;
            EXPECT_TRUE(LockHasTarget(0));
        }
        float p[3] = {-7, -7, -7};
        LockGetTargetPos(LockGetTargetCode(0), p);
        MotExpectVec(p, RcrGetState(1)->body[0].start[0], RcrGetState(1)->body[0].start[1],
                     RcrGetState(1)->body[0].start[2], 0, "the aim point");
    }
    // Codes that name no racer of the race leave the point alone.
    for (int code : {-1, 2, 10, 99}) {
        float p[3] = {-7, -7, -7};
        LockGetTargetPos(code, p);
        MotExpectVec(p, -7, -7, -7, 0, "unwritten");
        EXPECT_EQ(LockGetTargetCode(code), -1);
        EXPECT_FALSE(LockHasTarget(code));
    }
}

TEST_F(LockTest, ChargeFillsOnePerStepOutsideTheAttackClip) {
    RaceContext* x = Race(3, 1);
    x->entry[2].specialWeapon = 7;  // no row: no gauge
    Start();
    MdlGetAnim(1)->action = 1;
    Step(10);
    EXPECT_EQ(LockGetRecord(0)->charge, 10);
    EXPECT_EQ(LockGetRecord(1)->charge, 0) << "in its attack clip";
    EXPECT_EQ(LockGetChargeRatio(2), 0.0f) << "no 0/0 without a row";
    MdlGetAnim(1)->action = 0;
    // Racer 0 would reach 310 but stops at its full count of 210; racer 1, out of its clip now,
    // fills up as well.
    Step(300);
    EXPECT_EQ(LockGetRecord(0)->charge, 210) << "up to the full count";
    EXPECT_EQ(LockGetChargeRatio(0), 1.0f);
    // Takes 200 of the 210 and returns what is left. The second call asks for more than the 10
    // there are and leaves 0, not a negative charge.
    EXPECT_EQ(LockUseCharge(0, 200), 10);
    EXPECT_EQ(LockUseCharge(0, 200), 0);
    EXPECT_EQ(LockGetChargeRatio(1), 1.0f);
    LockResetCharge(1);
    EXPECT_EQ(LockGetRecord(1)->charge, 0);
    // Outside the table of racers: nothing, and no answer.
    EXPECT_EQ(LockUseCharge(10, 5), 0);
    EXPECT_EQ(LockGetChargeRatio(-1), 0.0f);
    LockResetCharge(-1);
    EXPECT_TRUE(LockCanFire());
}

TEST_F(LockTest, ChargeCutsOncePerTimerValue) {
    RaceContext* x = Race(3, 1);
    Start();
    x->raceTimer = 40;
    LockGetRecord(0)->charge = 300;
    LockGetRecord(1)->charge = 300;
    // One timer value is shared by all racers, so a cut of racer 0 also blocks racer 1 until the
    // timer moves. A cut keeps a quarter, rounded down: 300 gives 75 and 75 gives 18.
    LockCutCharge(0);
    LockCutCharge(1);  // same step: refused
    EXPECT_EQ(LockGetRecord(0)->charge, 75);
    EXPECT_EQ(LockGetRecord(1)->charge, 300);
    LockCutCharge(0);
    EXPECT_EQ(LockGetRecord(0)->charge, 75);
    x->raceTimer = 41;
    LockCutCharge(0);
    EXPECT_EQ(LockGetRecord(0)->charge, 18);
    // A racer outside the race neither cuts nor uses up the step.
    x->raceTimer = 42;
    LockCutCharge(3);
    LockCutCharge(-1);
    LockCutCharge(1);
    EXPECT_EQ(LockGetRecord(1)->charge, 75);
    // The next race starts from no cut: a cut at the same timer value counts.
    Start();
    x->raceTimer = 42;
    LockGetRecord(2)->charge = 100;
    LockCutCharge(2);
    EXPECT_EQ(LockGetRecord(2)->charge, 25);
    // Timer 0 of a new race matches the reset value.
    Start();
    x->raceTimer = 0;
    LockGetRecord(2)->charge = 100;
    LockCutCharge(2);
    EXPECT_EQ(LockGetRecord(2)->charge, 100);
}

TEST_F(LockTest, ComputersNextToRacerZeroLockAndWarn) {
    // Racer 0 third; computers in a ring around it, all looking at it.
    struct Case {
        const char* what;
        int humans;
        // Indexed by racer. The computers in second place and directly next to racer 0's place
        // lock, so with racer 0 fifth it is racer 4 (fourth) and also racer 2 (second), three
        // places ahead. With two humans racer 1 is a human and the check loop skips it.
        int ranks[5];
        std::vector<int> lockers;
    } cases[] = {
        {"next to racer 0 and second", 1, {3, 1, 2, 4, 5}, {2, 3}},
        {"racer 0 leads", 1, {1, 2, 3, 4, 5}, {1}},
        {"racer 0 last", 1, {5, 1, 2, 3, 4}, {2, 4}},
        {"two humans", 2, {3, 1, 2, 4, 5}, {2, 3}},
    };
    const float at[5][2] = {{0, 0}, {500, 0}, {-500, 0}, {0, 500}, {0, -500}};
    for (const Case& c : cases) {
        RaceContext* x = Race(5, c.humans);
        for (int i = 0; i < 5; ++i) {
            x->entry[i].rank = c.ranks[i];
            // Zero for racer 0 itself, which therefore gets a fixed heading; the others divide by
            // it to get a unit vector towards the middle.
            const float len = std::hypot(at[i][0], at[i][1]);
            if (i == 0)
                Put(0, 0, 0, 1, 0, 0);
            else
                Put(i, at[i][0], at[i][1], -at[i][0] / len, 0, -at[i][1] / len);
        }
        Start();
        Step();
        for (int i = c.humans; i < 5; ++i) {
            const bool locks =
                std::find(c.lockers.begin(), c.lockers.end(), i) != c.lockers.end();
            EXPECT_EQ(Target(i), locks ? 0 : -1) << c.what << ": racer " << i;
            if (!locks) { EXPECT_EQ(LockGetRecord(i)->targetIndex, -1) << c.what; }
        }
        // One start of the warning per new lock on a human; no stop while
        // one is held.
        Ids starts = Sent(1), stops = Read(2);
        EXPECT_EQ(std::count(starts.begin(), starts.end(), 15), int(c.lockers.size())) << c.what;
        EXPECT_EQ(std::count(stops.begin(), stops.end(), 15), 0) << c.what;
        Step();
        starts = Sent(1);
        stops = Read(2);
        EXPECT_EQ(std::count(starts.begin(), starts.end(), 15), 0) << c.what << ": held";
        EXPECT_EQ(std::count(stops.begin(), stops.end(), 15), 0) << c.what << ": held";
        // Everybody turns away: the warning stops.
        for (int i = 1; i < 5; ++i) {
            // Straight up is at right angles to every level direction, so no computer keeps racer
            // 0 in its cone.
            float* h = RcrGetState(i)->heading;
            h[0] = 0;
            h[1] = 1;
            h[2] = 0;
        }
        Step();
        stops = Read(2);
        EXPECT_EQ(std::count(stops.begin(), stops.end(), 15), 1) << c.what << ": released";
    }
    // A computer locking another computer gives no warning; with two humans
    // racer 1 counts as human.
    for (int humans : {1, 2}) {
        RaceContext* x = Race(3, humans);
        x->entry[0].rank = 3;
        x->entry[1].rank = 1;
        x->entry[2].rank = 2;
        // Racer 0 stands 5000 off, past the 2000 range, so racer 2 can find only racer 1.
        Put(0, 0, 5000, 0, 0, 1);
        Put(1, 500, 0, -1, 0, 0);
        Put(2, 0, 0, 1, 0, 0);
        Start();
        Step();
        EXPECT_EQ(Target(2), 1);
        const Ids starts = Sent(1), stops = Read(2);
        EXPECT_EQ(std::count(starts.begin(), starts.end(), 15), humans == 2 ? 1 : 0) << humans;
        EXPECT_EQ(std::count(stops.begin(), stops.end(), 15), humans == 2 ? 0 : 1) << humans;
    }
}

TEST_F(LockTest, TwoHumansStopTheWarningEveryStep) {
    Race(2, 2);
    Put(0, 0, 0);
    Put(1, 0, 5000, 0, 0, 1);
    Start();
    Step(3);
    const Ids stops = Read(2);
    EXPECT_EQ(std::count(stops.begin(), stops.end(), 15), 3);
    // Before the start neither humans nor computers lock on.
    RaceGetContext()->raceTimer = -5;
    Put(1, 500, 0);
    // A target 500 ahead would lock at timer 0. Below 0 the update sends no warning stop either,
    // unlike the three steps above.
    LockUpdate();
    EXPECT_FALSE(LockHasTarget(0));
    EXPECT_TRUE(Read(2).empty());
}

TEST_F(LockTest, WhatComputersFire) {
    // Gaps are counted round the lap: racer 0 at node 3 and racer 1 at 90 gives 3 + 99 - 90 = 12
    // behind, while 95 and 2 put racer 1 six ahead.
    LoadRoad(100, 0);  // 99 nodes round the lap
    struct Case {
        const char* what;
        // Racer 0 ranks third. Racer 1 may fire when it ranks second, even from another area, or
        // next to racer 0 in the same area; two ranks off blocks even a full, locked special. The
        // primary needs a gap of 1 to 24 nodes behind, the special a target and the full 210, and
        // both bits can be set at once.
        int node0, node1, rank1, area1;
        bool target;
        int32_t charge;
        int32_t fire;
    } cases[] = {
        {"one node behind", 50, 49, 2, 0, false, 0, kLockFirePrimary},
        {"24 nodes behind", 50, 26, 2, 0, false, 0, kLockFirePrimary},
        {"25 nodes behind", 50, 25, 2, 0, false, 0, 0},
        {"level", 50, 50, 2, 0, false, 0, 0},
        {"ahead", 50, 51, 2, 0, false, 0, 0},
        {"behind across the lap", 3, 90, 2, 0, false, 0, kLockFirePrimary},
        {"ahead across the lap", 95, 2, 2, 0, false, 0, 0},
        {"rank 2 in another area", 50, 49, 2, 1, false, 0, kLockFirePrimary},
        {"next rank in another area", 50, 49, 4, 1, false, 0, 0},
        {"next rank", 50, 49, 4, 0, false, 0, kLockFirePrimary},
        {"two ranks off", 50, 49, 5, 0, true, 210, 0},
        {"full and locked", 50, 60, 2, 0, true, 210, kLockFireSpecial},
        {"one short", 50, 49, 2, 0, true, 209, kLockFirePrimary},
        {"full, no target", 50, 60, 2, 0, false, 210, 0},
        {"both", 50, 40, 4, 0, true, 210, kLockFirePrimary | kLockFireSpecial},
    };
    for (const Case& c : cases) {
        RaceContext* x = Race(2, 1);
        Start();
        x->entry[0].rank = 3;
        x->entry[1].rank = c.rank1;
        RcrGetState(0)->node[0] = c.node0;
        RcrGetState(1)->node[0] = c.node1;
        RcrGetState(1)->areaId = c.area1;
        // Written after Start, which would clear them, and read with no step between, so no update
        // can change them.
        LockGetRecord(1)->targetKind = c.target ? 0 : -1;
        LockGetRecord(1)->charge = c.charge;
        EXPECT_EQ(LockGetComputerFire(1), c.fire) << c.what;
    }
    // Humans and racers outside the race fire nothing.
    EXPECT_EQ(LockGetComputerFire(0), 0);
    EXPECT_EQ(LockGetComputerFire(2), 0);
    EXPECT_EQ(LockGetComputerFire(-1), 0);
}

TEST(LockCountdown, RunsFromNineHundredToNothing) {
    LockTimerReset();
    EXPECT_EQ(LockTimerTick(), 0) << "idle until started";
    EXPECT_EQ(LockTimerGetCount(), 900);
    LockTimerStart();
    // 600 ticks bring 900 down to 300, and the tick that lands there is the first to answer 2.
    // Another 300 reach 0, where the answer becomes 3 and is still 3 on the next tick.
    for (int i = 0; i < 599; ++i) EXPECT_EQ(LockTimerTick(), 1);
    EXPECT_EQ(LockTimerTick(), 2);
    EXPECT_EQ(LockTimerGetCount(), 300);
    for (int i = 0; i < 299; ++i) LockTimerTick();
    EXPECT_EQ(LockTimerTick(), 3);
    EXPECT_EQ(LockTimerGetCount(), 0);
    EXPECT_EQ(LockTimerTick(), 3);
    LockTimerReset();
    EXPECT_EQ(LockTimerGetCount(), 900);
}

}  // namespace
