// Wall and racer contact: walls on a writer mesh, racers on prepared records.
#include "k3/race/mot.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "k3/combat/lock.h"
#include "k3/race/mdl.h"
#include "k3/shell/dbg.h"
#include "tests/support/mot_fixture.h"
#include "tests/support/wpn_fixture.h"

namespace {

using Tris = std::vector<ToolClTriangle>;

// The unit normal, pointing to the side the racer comes from. MotSlideOnWall and MotBounceOffWall
// take it directly, so their tests need no sweep to find a wall.
const float kWallA[3] = {-1, 0, 0};  // the wall at x = 0

Tris WallScene() {
    // The order of the end points sets the facing: z from -500 to 500 faces -x, the reverse faces
    // +x. The space between the walls is therefore behind both, and a racer driving +x at 2985
    // meets a back face.
    Tris t;
    ToolClAddWall(&t, 0, -500, 0, 500, -100, 300, kClWall);       // x = 0, facing -x
    ToolClAddWall(&t, 3000, 500, 3000, -500, -100, 300, kClWall);  // x = 3000, facing +x
    return t;
}

class MotWallTest : public MotCourseTest {
protected:
    void SetUp() override {
        // The base fixture comes first, then the context and the mesh. The debug text is cleared
        // last, so a count of 1 in a test is that test's own line.
        MotCourseTest::SetUp();
        MotTestContext(1);
        LoadMesh(WallScene());
        DbgClearText();
    }
    // Mech 0 saved at (from, 10, 0) and moved to (to, 10, 0), facing dx.
    RacerState* Moved(float from, float to, float dx, float speed) {
        RacerState* r = MotTestRacer(0, 0, from, 10, 0, dx, 0);
        // The order matters: the pose is saved at the start point, then the racer is moved and its
        // capsule rebuilt at the end point. A hit can then tell where the step began and put the
        // racer back there.
        MotSavePose(r);
        r->pos[0] = to;
        MotUpdateCapsule(r);
        r->speed = speed;
        // Neither 0 nor 1, so that a speed kept, cut by the factor (8 to 4) or cleared can be told
        // apart.
        r->sideSpeed = 8;
        r->wallFactor = 0.5f;
        return r;
    }
};

TEST_F(MotWallTest, PassThroughIsSlidWithoutTheFactor) {
    // The step takes the centre itself across x = 0, not just the front of the capsule. The factor
    // of 0.5 is left out on this path: with it the speed would be -31.25, as in the sweep test's
    // head-on case.
    RacerState* r = Moved(-5, 5, 1, 100);
    EXPECT_TRUE(MotHitWalls(r, 0));
    EXPECT_NEAR(r->speed, -62.5f, 1e-3f);  // 0.625 then bounced back
    EXPECT_NEAR(r->sideSpeed, 0, 1e-4f);
    MotExpectVec(r->pos, -5.1f, 10, 0, 1e-4f, "put back, pushed off the wall");
    MotExpectVec(r->heading, 1, 0, 0, 1e-6f);
    EXPECT_EQ(MotSparkBursts(), 0) << "no spark on this path";
    EXPECT_EQ(DbgGetTextCount(), 1) << "the wall's debug line is queued";
    // The capsule stays where the step left it.
    EXPECT_NEAR(r->body[0].start[0], 5 - 22.5f, 1e-4f);
}

TEST_F(MotWallTest, SweepHitAndSpeedFactor) {
    struct Case {
        const char* what;
        float from, to, dx, speed;
        // False does not mean untouched: on a back face or when moving away the racer keeps its
        // position, but both speeds are still multiplied by the wall factor, 100 to 50 and 8 to 4.
        bool hit;
        // Head-on, the factor applies first and then the bounce: 100 * 0.5 * -0.625 = -31.25. The
        // racer goes back to -25 and 0.1 further off the wall. Sparks begin between speeds 55.9
        // and 56.
        float wantSpeed, wantSide, wantX;
        int sparks;
    } cases[] = {
        {"head-on", -25, -15, 1, 100, true, -31.25f, 0, -25.1f, 1},
        {"spark threshold: 149", -25, -15, 1, 55.5f, true, -17.34375f, 0, -25.1f, 0},
        {"spark threshold: 150", -25, -15, 1, 55.9f, true, -17.46875f, 0, -25.1f, 0},
        {"spark threshold: 151", -25, -15, 1, 56, true, -17.5f, 0, -25.1f, 1},
        {"back face: kept, factor", 2985, 2990, 1, 100, false, 50, 4, 2990, 0},
        {"moving away: kept, factor", -10, -15, -1, 100, false, 50, 4, -15, 0},
        {"clear of walls", -500, -490, 1, 100, false, 100, 8, -490, 0},
    };
    for (const Case& c : cases) {
        // Sparks and debug text add up across calls, so both are emptied for each case.
        SparkInit();
        DbgClearText();
        RacerState* r = Moved(c.from, c.to, c.dx, c.speed);
        EXPECT_EQ(MotHitWalls(r, 0), c.hit) << c.what;
        EXPECT_NEAR(r->speed, c.wantSpeed, 1e-3f) << c.what;
        EXPECT_NEAR(r->sideSpeed, c.wantSide, 1e-4f) << c.what;
        EXPECT_NEAR(r->pos[0], c.wantX, 1e-4f) << c.what;
        EXPECT_EQ(MotSparkBursts(), c.sparks) << c.what;
        int32_t x = 0, y = 0;
        // The debug line is queued in every case, even clear of the walls.
        EXPECT_EQ(DbgGetTextCount(), 1) << c.what;
        EXPECT_NE(DbgGetText(0, &x, &y), nullptr) << c.what;
        EXPECT_EQ(x, 50) << c.what;
        if (c.hit) {
            // The capsule follows the pose it was put back to.
            EXPECT_NEAR(r->body[0].start[0], c.wantX - 22.5f, 1e-4f) << c.what;
        }
    }
}

// Glancing at 100: this heading bounces to 70.71 forward and sideways (see BounceOffWall), and
// 0.9375 of that is 66.29. The side speed is halved to 33.15, except with class 2. The heading
// turns to run along the wall.
TEST_F(MotWallTest, SlideOnWall) {
    const float c30 = std::sqrt(3.0f) / 2;
    struct Case {
        const char* what;
        float h[3];
        // The speed is capped at maxSpeed but the side speed is taken from the uncapped value: 300
        // gives 198.87, so the speed is 150 and the side speed 99.44. Head-on, a yaw of 3 turns
        // the heading by 6 degrees.
        float speed, yaw, maxSpeed;
        int cls;
        // The move is a sixth of the speed along the new heading plus a sixth of the side speed's
        // size along the wall normal: glancing, 66.29 / 6 = 11.05 in z and 33.15 / 6 = 5.52 in -x.
        // When thrown back head-on it is just 0.1 along the normal.
        float wantSpeed, wantSide, wantH[3], wantPos[3];
    } cases[] = {
        {"head-on", {1, 0, 0}, 100, 0, 199.8f, 0, -62.5f, 0, {1, 0, 0}, {-30.1f, 10, 0}},
        {"head-on turns by the yaw", {1, 0, 0}, 100, 3, 199.8f, 0, -62.5f, 0,
         {0.9945219f, 0, -0.1045285f}, {-30.1f, 10, 0}},
        {"glancing", {0.5f, 0, c30}, 100, 0, 199.8f, 0, 66.29126f, 33.14563f, {0, 0, 1},
         {-35.52427f, 10, 11.04854f}},
        {"glancing, sky: full side speed", {0.5f, 0, c30}, 100, 0, 199.8f, 2, 66.29126f,
         66.29126f, {0, 0, 1}, {-41.04854f, 10, 11.04854f}},
        {"glancing, capped", {0.5f, 0, c30}, 300, 0, 150, 0, 150, 99.43689f, {0, 0, 1},
         {-46.57282f, 10, 25}},
        {"heading away", {-1, 0, 0}, 100, 0, 199.8f, 0, 62.5f, 0, {-1, 0, 0},
         {-40.41667f, 10, 0}},
        {"leaving slowly", {-0.5f, 0, c30}, 20, 0, 199.8f, 0, 18.11111f, -3.388013f,
         {-0.5f, 0, c30}, {-32.07393f, 10, 2.614113f}},
    };
    for (const Case& c : cases) {
        MotTestContext(1, 0, c.cls);
        RacerState* r = MotTestRacer(0, 0, -30, 10, 0, c.h[0], c.h[2]);
        // Saved where it stands, so going back to the saved pose changes nothing and the whole
        // shift in wantPos is the push.
        MotSavePose(r);
        r->speed = c.speed;
        r->maxSpeed = c.maxSpeed;
        MotSlideOnWall(r, kWallA, c.yaw);
        EXPECT_NEAR(r->speed, c.wantSpeed, 1e-3f) << c.what;
        EXPECT_NEAR(r->sideSpeed, c.wantSide, 1e-3f) << c.what;
        MotExpectVec(r->heading, c.wantH[0], c.wantH[1], c.wantH[2], 1e-5f, c.what);
        MotExpectVec(r->pos, c.wantPos[0], c.wantPos[1], c.wantPos[2], 1e-3f, c.what);
    }
}

// The outputs are the forward and side parts of the new velocity, measured against the old
// heading. Its size stays that of the speed, and just the direction changes.
TEST_F(MotWallTest, BounceOffWall) {
    const float c30 = std::sqrt(3.0f) / 2;
    const float s10 = std::sin(10 * 3.14159265f / 180), c10 = std::cos(10 * 3.14159265f / 180);
    struct Case {
        const char* what;
        float h[3];
        // Coming in at 30 degrees and leaving at 15 is a turn of 45: cos and sin give 70.71 each.
        // 60 in and 40 out is a turn of 100, so the forward part is negative, -17.36. 10 in leaves
        // at the minimum of 15, a turn of 25. The sign of wantQ follows the side the racer came
        // from.
        float speed, wantF, wantQ;
    } cases[] = {
        {"head-on", {1, 0, 0}, 100, -100, 0},
        {"30 deg: 15 off the wall", {0.5f, 0, c30}, 100, 70.71068f, 70.71068f},
        {"30 deg the other way", {0.5f, 0, -c30}, 100, 70.71068f, -70.71068f},
        {"60 deg: 40 off the wall", {c30, 0, 0.5f}, 100, -17.36482f, 98.48078f},
        {"10 deg: at least 15", {s10, 0, c10}, 100, 90.63078f, 42.26183f},
        {"reversing into it", {-1, 0, 0}, -100, 100, 0},
    };
    for (const Case& c : cases) {
        RacerState* r = MotTestRacer(0, 0, -30, 10, 0, c.h[0], c.h[2]);
        r->speed = c.speed;
        float f = 0, q = 0;
        MotBounceOffWall(r, kWallA, &f, &q);
        EXPECT_NEAR(f, c.wantF, 1e-3f) << c.what;
        EXPECT_NEAR(q, c.wantQ, 1e-3f) << c.what;
    }
}

TEST_F(MotWallTest, StepIntoAWallMarksContact) {
    RacerState* r = MotTestRacer(0, 0, -25, 10, 0, 1, 0);
    // The grip values are filled in before the step, as MotMoveRacer is run whole here rather than
    // one of its contact helpers.
    MotGetGripLand(0, nullptr, &r->grip[0], &r->grip[1], &r->grip[2], &r->grip[3]);
    r->speed = 100;
    // Set to a nonzero value so that the check below shows the contact clearing it.
    r->drift = 3;
    MotMoveRacer(0, r, 1, 0);
    // Only the outcome of the whole step is checked: contact marked, drift ended, speed reversed
    // and the racer behind its start. Exact amounts belong to the tests above.
    EXPECT_EQ(r->contact, 1);
    EXPECT_EQ(r->drift, 0);
    EXPECT_LT(r->speed, 0);
    EXPECT_LT(r->pos[0], -25);
}

// ---- racer against racer ----------------------------------------------------------

class MotRacerTest : public MotCourseTest {
protected:
    void SetUp() override {
        MotCourseTest::SetUp();
        MotTestContext(2);
    }
    // Racer 0 drives +x at 30 with the history of a moving racer, saved 2
    // behind; racer 1 stands 40 ahead.
    void Place(int mechA, int mechB) {
        // Saved at -2 and then moved to 0, so being put back shows as a shift of -2. The capsule
        // has to be rebuilt after the move, or it would still lie around -2.
        a_ = MotTestRacer(0, mechA, -2, 0, 0, 1, 0);
        MotSavePose(a_);
        a_->pos[0] = 0;
        MotUpdateCapsule(a_);
        a_->speed = 30;
        a_->historyIndex = 0;
        // The two newest positions differ, which marks the racer as moving.
        // DashStunAndStillHistory makes them equal to get the other path.
        a_->history[0][0] = -1;
        a_->history[1][0] = -5;
        // Near enough to touch: two mech 0 capsules reach 22.5 each, 45 together, over a gap of
        // 40.
        b_ = MotTestRacer(1, mechB, 40, 0, 0, 1, 0);
    }
    RacerState* a_ = nullptr;
    RacerState* b_ = nullptr;
};

TEST_F(MotRacerTest, MassesShareTheImpulse) {
    struct Case {
        int mechA, mechB;
        // Momentum is kept and the speeds part at 0.8 of the closing speed. For masses 2.1 and 2.5
        // at 30: (2.1 - 0.8 * 2.5) / 4.6 * 30 = 0.652 for the driver, and the other gets 24 more.
        // Equal masses give 3 and 27.
        float wantA, wantB;
    } cases[] = {
        {0, 2, 0.652174f, 24.652174f},  // contact masses 4.2 and 5.0, halved
        {2, 0, 5.347826f, 29.347826f},
        {0, 0, 3.0f, 27.0f},
    };
    for (const Case& c : cases) {
        SparkInit();
        Place(c.mechA, c.mechB);
        EXPECT_TRUE(MotHitRacers(a_, 1, 0));
        EXPECT_NEAR(a_->speed, c.wantA, 1e-4f) << c.mechA << c.mechB;
        EXPECT_NEAR(b_->speed, c.wantB, 1e-4f) << c.mechA << c.mechB;
        EXPECT_NEAR(a_->sideSpeed, 0, 1e-6f);
        EXPECT_NEAR(b_->sideSpeed, 0, 1e-6f);
        EXPECT_EQ(b_->contact, 1);
        EXPECT_EQ(MotSparkBursts(), 1);
        // Put back, then pushed on along the heading by at least 0.1.
        const float push = std::fmax(c.wantA * 10 / 60, 0.1f);
        MotExpectVec(a_->pos, -2 + push, 0, 0, 1e-4f);
        // The capsule follows the final position, unlike after a wall pass-through.
        EXPECT_NEAR(a_->body[0].start[0], -2 + push - a_->capHalfLength, 1e-4f);
    }
}

TEST_F(MotRacerTest, DashStunAndStillHistory) {
    // A dashing racer marks the other and sparks, but keeps its own state.
    Place(0, 2);
    // Compare MassesShareTheImpulse: with a dash there is no put-back to -2, no push and no share
    // of the speed for the other racer.
    a_->dash = 1;
    EXPECT_TRUE(MotHitRacers(a_, 1, 0));
    EXPECT_EQ(a_->speed, 30);
    MotExpectVec(a_->pos, 0, 0, 0, 0);
    EXPECT_EQ(b_->speed, 0);
    EXPECT_EQ(b_->contact, 1);
    EXPECT_EQ(MotSparkBursts(), 1);

    // Nobody touches while anyone is stunned.
    for (int stunned : {0, 1}) {
        SparkInit();
        Place(0, 2);
        WpnTestStun(stunned, 3);
        EXPECT_FALSE(MotHitRacers(a_, 1, 0));
        EXPECT_EQ(a_->speed, 30);
        EXPECT_EQ(b_->contact, 0);
        EXPECT_EQ(MotSparkBursts(), 0);
        // The stun timer is not part of the records that Place prepares, so it is cleared here.
        // Otherwise the next pass, and the still-history case below, would have a stunned racer.
        WpnTestStun(stunned, 0);
    }

    // Equal newest history: not put back, pushed from where it stands.
    Place(0, 2);
    // The push is the same 0.652 / 6 = 0.1087 as before, but it starts from 0 instead of the saved
    // -2.
    a_->history[0][0] = a_->history[1][0];
    EXPECT_TRUE(MotHitRacers(a_, 1, 0));
    MotExpectVec(a_->pos, 0.108696f, 0, 0, 1e-4f);
}

TEST_F(MotRacerTest, RanksWithoutRacerAndSelf) {
    // Rank 2 is held by nobody: skipped, rank 3 is still met.
    MotTestContext(3);
    // The ranks in use are 1, 3 and 5. The search must go on past the gap at 2 instead of taking
    // it for the end of the field.
    RaceGetContext()->entry[1].rank = 3;
    RaceGetContext()->entry[2].rank = 5;
    Place(0, 2);
    // Far out of reach, so the hit can only come from racer 1.
    MotTestRacer(2, 0, 5000, 0, 0, 1, 0);
    EXPECT_TRUE(MotHitRacers(a_, 1, 0));
    EXPECT_EQ(b_->contact, 1);

    // A rank that is not the racer's own can still find the racer itself.
    MotTestContext(1);
    Place(0, 2);
    // The race has one racer, so racer 1 is not met although its capsule overlaps. Called with 2,
    // the search does not leave out rank 1, which is the racer itself, and this must not count as
    // a hit.
    EXPECT_FALSE(MotHitRacers(a_, 2, 0));

    // Apart in space: nothing.
    MotTestContext(2);
    Place(0, 2);
    b_->pos[0] = 500;
    // Moving pos alone would leave the old capsule in reach and still give a hit.
    MotUpdateCapsule(b_);
    EXPECT_FALSE(MotHitRacers(a_, 1, 0));
}

// The capsules overlap in every case, so the road nodes alone decide. On a loop of 100 nodes, 92
// is 8 back from 0 and still touches, while 91 is 9 back and does not.
TEST_F(MotRacerTest, RoadNodeWindow) {
    struct Case {
        const char* what;
        int mode;
        uint32_t open;
        int node;
        bool touch;
    } cases[] = {
        {"8 nodes apart", 0, 0, 8, true},
        {"9 nodes apart", 0, 0, 9, false},
        {"8 apart over the wrap", 0, 0, 92, true},
        {"9 apart over the wrap", 0, 0, 91, false},
        {"open road: no wrap", 0, 1, 92, false},
        {"flag 2 is a loop", 0, 2, 92, true},
        {"mode 4 ignores the road", 4, 0, 50, true},
        {"mode 3 does not", 3, 0, 50, false},
    };
    for (const Case& c : cases) {
        LoadRoad(100, c.open);
        MotTestContext(2, 0, 0, 0, c.mode);
        Place(0, 2);
        // The nodes go in after Place, which prepares both records anew.
        a_->rawNode[0] = 0;
        b_->rawNode[0] = c.node;
        EXPECT_EQ(MotHitRacers(a_, 1, 0), c.touch) << c.what;
    }
}

TEST_F(MotRacerTest, NearOnCourseAndDistance) {
    LoadRoad(100, 0);
    struct Case {
        // The range n is inclusive and counts the shorter way round: 95 to 3 is 5 + 3 = 8. A range
        // of 0 accepts the same node and nothing else, so 0 and 99 fail though they are
        // neighbours.
        int a, b, n;
        bool near;
    } looped[] = {
        {0, 8, 8, true},   {0, 9, 8, false},  {8, 0, 8, true},   {0, 92, 8, true},
        {0, 91, 8, false}, {95, 3, 8, true},  {0, 80, 20, true}, {0, 79, 20, false},
        {50, 50, 0, true}, {0, 99, 0, false},
    };
    for (const Case& c : looped) {
        EXPECT_EQ(MotIsNearOnCourse(c.a, c.b, c.n), c.near) << c.a << " " << c.b;
    }
    EXPECT_EQ(MotGetCourseDistance(0, 10), 10);
    EXPECT_EQ(MotGetCourseDistance(0, 90), 10);
    EXPECT_EQ(MotGetCourseDistance(90, 0), 10);
    // Half the loop is the greatest distance there is: 50 stays 50, and 51 is 49 the other way.
    EXPECT_EQ(MotGetCourseDistance(0, 49), 49);
    EXPECT_EQ(MotGetCourseDistance(0, 50), 50);
    EXPECT_EQ(MotGetCourseDistance(0, 51), 49);

    LoadRoad(100, 1);
    EXPECT_TRUE(MotIsNearOnCourse(0, 8, 8));
    EXPECT_FALSE(MotIsNearOnCourse(0, 92, 8));
    // An open road has no way round, so the distance is the plain difference.
    EXPECT_EQ(MotGetCourseDistance(0, 90), 90);
}

// The ram needs all three: mode 3 or 4, one of the two mechs 0 and 8, and action 1. If one is
// missing the contact still counts, but the dash goes on and the other racer loses nothing.
TEST_F(MotRacerTest, CombatRam) {
    struct Case {
        const char* what;
        int mode, mech;
        bool crashing, ram;
        // Ordinary contact leaves the first two entries and a ram adds three more. Mode 8 leaves
        // none, as racers do not meet there at all.
        std::vector<std::string> cutIns;
    } cases[] = {
        {"mode 3, mech 0", 3, 0, true, true, {"1", "0", "1", "1", "0"}},
        {"mode 4, mech 8", 4, 8, true, true, {"1", "0", "1", "1", "0"}},
        {"mech 2 does not ram", 3, 2, true, false, {"1", "0"}},
        {"not in the special action", 3, 0, false, false, {"1", "0"}},
        {"mode 7: no ram", 7, 0, true, false, {"1", "0"}},
        {"mode 0: cut-ins only", 0, 0, true, false, {"1", "0"}},
        {"mode 8: no racer contact", 8, 0, true, false, {}},
    };
    for (const Case& c : cases) {
        LoadRoad(100, 0);
        MotTestContext(2, 0, 0, 0, c.mode);
        Place(c.mech, 2);
        MotGetGripLand(0, nullptr, &a_->grip[0], &a_->grip[1], &a_->grip[2], &a_->grip[3]);
        // A ram ends the dash, so a dash still at 1 afterwards shows that none took place.
        a_->dash = 1;
        MdlGetAnim(0)->action = c.crashing ? 1 : 0;
        // A ram quarters the rammed racer's charge (one cut per timer value).
        LockInit(RaceGetContext());
        RaceGetContext()->raceTimer = 1;
        LockGetRecord(1)->charge = 100;
        // The previous ram left a stun of 20 on racer 1, and a stunned racer cannot be touched.
        WpnTestStun(1, 0);
        MotMoveRacer(0, a_, 1, 0);
        EXPECT_EQ(MotCutIns(), c.cutIns) << c.what;
        EXPECT_EQ(a_->dash, c.ram ? 0 : 1) << c.what;
        // A ram takes all of the other racer's energy, which starts at 1.
        EXPECT_EQ(b_->energy, c.ram ? 0.0f : 1.0f) << c.what;
        EXPECT_EQ(WpnGetStunTimer(1), c.ram ? 20 : 0) << c.what << ": the ram's hit";
        // A quarter is what remains: 100 becomes 25.
        EXPECT_EQ(LockGetRecord(1)->charge, c.ram ? 25 : 100) << c.what;
        EXPECT_EQ(a_->contact, c.mode == 8 ? 0 : 1) << c.what;
    }
    // The action was written into the shared animation record, which would otherwise carry over to
    // later tests.
    MdlReset();
}

}  // namespace
