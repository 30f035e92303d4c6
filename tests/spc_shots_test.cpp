// Special weapons of types 7 to 11 on a writer-made flat course: each fires,
// flies and hits a target racer; beams bend and weave; the cluster shell
// bursts into its blast spheres; and their draws from the generated art.
#include "k3/combat/spc_shots.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "gwlib/src/cam.h"
#include "gwlib/src/tex.h"
#include "k3/combat/fx.h"
#include "k3/combat/lock.h"
#include "k3/combat/spc.h"
#include "k3/combat/wpn.h"
#include "k3/race/mdl.h"
#include "k3/shell/pf_data.h"
#include "tests/support/combat_fixture.h"
#include "tests/support/effect_gl.h"
#include "tests/support/gl_fixture.h"
#include "tests/support/lock_fixture.h"
#include "tests/support/mot_fixture.h"
#include "tests/support/wpn_fixture.h"
#include "tools/lib/effectgen.h"

namespace {

// Drives the weapon objects of types 7 to 11 one step at a time and checks their state after each
// step. A test lays out course and racers with Race, may lock racer 1 with Target, creates the
// weapon with Make, fires it and then calls WpnUpdate repeatedly. Results come back through the
// shot, beam and cluster views and through shared racer, stun, spark and burst state. That order
// matters: Race clears the lock, so a target set before it is lost. A second fixture draws the
// same weapons in a GL window and reads pixels back.
struct WeaponDeleter {
    void operator()(WeaponObject* o) const { WpnFree(o); }
};
using Weapon = std::unique_ptr<WeaponObject, WeaponDeleter>;

// WpnCreate takes a special id, not a type, and the two differ by 4: type 7 is requested as id 3
// and type 11 as id 7.
Weapon Make(int32_t type, int32_t racer = 0) { return Weapon(WpnCreate(1, type - 4, racer)); }

// Counts the active spark slots of one racer. This equals the number of hits so far only while no
// spark has expired, which is why most tests step the weapon without updating the sparks.
int LiveSparks(int racer) {
    int n = 0;
    for (int k = 0; k < kWpnHitSparks; ++k) n += WpnGetHitSpark(racer, k)->active;
    return n;
}

// The yaw of a direction about +y, degrees (+x is 0, turning towards -z positive).
float Yaw(const float d[3]) { return float(std::atan2(-d[2], d[0]) * 180.0 / M_PI); }

// A floor with a wall block; racer 0 at the origin facing +x, racer 1 ahead.
class SpcShotsTest : public MotCourseTest {
protected:
    void SetUp() override {
        MotCourseTest::SetUp();
        Race(2, 1000, 0, -1);
    }
    void TearDown() override {
        LockTestClear();
        MotCourseTest::TearDown();
    }
    // A floor over the whole course and, when x0 < x1, a block 200 high.
    static std::vector<ToolClTriangle> Course(float x0, float z0, float x1, float z1) {
        std::vector<ToolClTriangle> t;
        ToolClAddFloor(&t, -4000, -4000, 4000, 4000, 0, 0, kClRoad);
        // The corner order doubles as a switch: Course(0, 0, 0, 0) fails x0 < x1 and yields the
        // bare floor.
        if (x0 < x1) CombatAddWallBlock(&t, x0, z0, x1, z1, 0, 200);
        return t;
    }
    // Mode 4, racer 1 at (x, 0, z), a wall block from wallX on (none for -1).
    void Race(int racers, float x, float z, float wallX) {
        // The wall is 100 thick and reaches 300 to each side of the x axis, so a shot flying
        // straight along +x meets its face at exactly wallX.
        LoadMesh(wallX < 0 ? Course(0, 0, 0, 0) : Course(wallX, -300, wallX + 100, 300));
        MotTestContext(racers, 0, 0, 0, 4);
        RaceGetContext()->raceTimer = 1;
        for (int i = 0; i < racers; ++i) {
            // Racers beyond the second are parked behind the owner, out of the line of fire: racer
            // 2 goes to (-3000, 200).
            const float rx = i == 0 ? 0.0f : i == 1 ? x : -3000.0f, rz = i <= 1 ? (i ? z : 0.0f) : 100.0f * i;
            RacerState* r = MotTestRacer(i, 2, rx, 0, rz, 1, 0);
            // Both speeds start above zero so that a hit's slowing factor and its sideways push
            // show up as changes from known values.
            r->speed = 30.0f;
            r->sideSpeed = 4.0f;
        }
        WpnTestStun(0, 0);
        LockInit(RaceGetContext());
        // Comes after LockInit and leaves the race without a target, so a test that wants a lock
        // must call Target after Race.
        LockTestClear();
    }
    // The lock belongs to racer 0, the owner in these tests, and its target is racer 1.
    static void Target(bool on) { LockTestSetTarget(0, on); }
    // Steps the weapon until racer 1 is hit (at most max steps); the steps taken or -1.
    static int FlyUntilHit(WeaponObject* w, int max) {
        // Only the weapon is stepped; the racers stay where Race put them. Sparks are counted
        // after each update, so the result is the 1-based step of the first hit, and several
        // projectiles may have struck within that step.
        for (int step = 1; step <= max; ++step) {
            WpnUpdate(w);
            if (LiveSparks(1) > 0) return step;
        }
        return -1;
    }
};

TEST_F(SpcShotsTest, EveryTypeFiresFliesAndHitsTheTarget) {
    struct Case {
        int32_t type;
        bool target;
        float distance;  // the fan shots' wide curve needs room
        // The push grows with damage, while factor multiplies the struck racer's speed once per
        // hit.
        float damage, factor;
        int32_t stun;
    } cases[] = {
        {7, true, 400, 15.0f, 0.9f, 30},   {7, false, 400, 15.0f, 0.9f, 30},
        {8, true, 900, 15.0f, 0.9f, 30},   {8, false, 400, 15.0f, 0.9f, 30},
        {9, true, 400, 30.0f, 0.75f, 45},  {10, true, 400, 40.0f, 0.7f, 45},
        {11, true, 400, 40.0f, 0.7f, 45},  {11, false, 400, 40.0f, 0.7f, 45},
    };
    for (const Case& c : cases) {
        const std::string what = "type " + std::to_string(c.type) + (c.target ? " locked" : " unlocked");
        // A fresh race per case puts speed and side speed back to 30 and 4, so hits from the
        // previous case do not add up.
        Race(2, c.distance, 0, -1);
        Target(c.target);
        Weapon w = Make(c.type);
        ASSERT_NE(w, nullptr) << what;
        EXPECT_EQ(w->type, c.type);
        EXPECT_TRUE(WpnIsReady(w.get())) << what;
        WpnFire(w.get());
        EXPECT_FALSE(WpnIsReady(w.get())) << what << ": in flight";
        const int steps = FlyUntilHit(w.get(), 60);
        ASSERT_GT(steps, 0) << what << ": never hit";
        EXPECT_EQ(WpnGetStunTimer(1), c.stun) << what;
        EXPECT_EQ(WpnGetStunTimer(0), 0) << what << ": the owner is never struck";
        // Every hit of the step slowed the racer by the factor.
        const int hits = LiveSparks(1);
        // Two hits in one step at factor 0.7 leave 30 x 0.49 = 14.7, hence the power rather than a
        // single multiplication.
        EXPECT_FLOAT_EQ(RcrGetState(1)->speed, 30.0f * std::pow(c.factor, float(hits))) << what;
        // With several hits the pushes add up from different directions, so the sum can be checked
        // against one spark only when there was one hit.
        if (hits == 1) {
            // The push: 10 x damage x the side of the hit, from the spark's direction.
            const HitSpark* s = WpnGetHitSpark(1, 0);
            // The spark stores the direction opposite to the push. Height is dropped before
            // normalising, because only the horizontal part decides the side.
            float d[3] = {-s->hitDir[0], 0.0f, -s->hitDir[2]};
            const float len = std::sqrt(d[0] * d[0] + d[2] * d[2]);
            // A purely vertical hit has no horizontal length; the guard then gives side 0 instead
            // of dividing by zero. At damage 15 and side 1 the expected side speed is 4 + 150 =
            // 154.
            const float side = len > 0.0f ? d[2] / len : 0.0f;
            EXPECT_NEAR(RcrGetState(1)->sideSpeed, 4.0f + 10.0f * c.damage * side, 1e-3f) << what;
            EXPECT_EQ(s->slowed, 1) << what;
            EXPECT_EQ(s->noDamage, 0) << what;
        }
    }
}

TEST_F(SpcShotsTest, SpinShotsLaunchInTurnAndPauseTheSpinAtAWall) {
    // Racer 1 stands far off the firing line, so launch timing and spin can be watched without a
    // hit interfering.
    Race(2, 3000, 3000, -1);
    Weapon w = Make(7);
    WpnFire(w.get());
    SpcShotView s[3];
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(SpcShotsGetShot(w.get(), i, &s[i]));
    // Index 3 is one past the last shot. The loop below still reads shot 0 from s[0], so a refused
    // index must leave the caller's view untouched.
    EXPECT_FALSE(SpcShotsGetShot(w.get(), 3, &s[0]));
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(s[i].active, 1);
        EXPECT_EQ(s[i].delay, 10 * i);
        EXPECT_EQ(s[i].target, -1);
        EXPECT_EQ(s[i].budget, 5000.0f);
        EXPECT_FLOAT_EQ(s[i].speed, 10.0f);
        EXPECT_FLOAT_EQ(s[i].topSpeed, 55.56f);
        EXPECT_FLOAT_EQ(s[i].accel, 1.852f);
        // The offset is in the racer's own axes, with -z pointing forward. For an owner at the
        // origin facing +x it turns into the world point (37.5, 31.25, 0) checked below.
        MotExpectVec(s[i].offset, 0, 31.25f, -37.5f, 0);
    }
    // Unlocked, shot 0 leaves forward from the muzzle.
    MotExpectVec(s[0].pos, 37.5f, 31.25f, 0, 1e-3f, "muzzle");
    MotExpectVec(s[0].dir, 1, 0, 0, 1e-6f, "forward");
    WpnFire(w.get());
    ASSERT_TRUE(SpcShotsGetShot(w.get(), 0, &s[0]));
    EXPECT_FLOAT_EQ(s[0].speed, 10.0f) << "a fire while in flight changes nothing";
    float spin = 0.0f;
    for (int step = 1; step <= 20; ++step) {
        WpnUpdate(w.get());
        spin += 44.0f;
        // Keeps the expected angle in -180 up to but not including 180: the steps give 44, 88,
        // 132, 176, and then 220 wraps to -140. Whole degrees are exact in a float, so the
        // comparison needs no tolerance.
        if (spin >= 180.0f) spin -= 360.0f;
        EXPECT_EQ(SpcShotsGetSpinAngle(w.get()), spin) << step;
        ASSERT_TRUE(SpcShotsGetShot(w.get(), 1, &s[1]));
        // The wait drops by one per update, from 9 after the first to 0 at the tenth, and then
        // stays at 0.
        EXPECT_EQ(s[1].delay, std::max(10 - step, 0)) << step;
    }
    // Shot 1 launched at step 10 from the owner, moving since.
    EXPECT_GT(s[1].pos[0], 37.5f);
    ASSERT_TRUE(SpcShotsGetShot(w.get(), 2, &s[2]));
    EXPECT_EQ(s[2].delay, 0);

    // A wall just ahead: shot 0 strikes it, bursts, and the spin waits a step.
    Race(2, 3000, 3000, -1);
    // Loaded after Race, which would otherwise replace it with its own plain floor. The block's
    // near face crosses shot 0's path at x 100.
    LoadMesh(Course(100, -100, 200, 100));
    w = Make(7);
    WpnFire(w.get());
    int burstStep = -1;
    float before = 0.0f;
    // From the muzzle at x 37.5 the face is 62.5 away. At 10 or more per step that takes at most
    // seven steps, so shot 0 bursts before shot 1 is due at step 10.
    for (int step = 1; step <= 15 && burstStep < 0; ++step) {
        // Saved ahead of each update, so when the loop ends it holds the angle from just before
        // the burst step.
        before = SpcShotsGetSpinAngle(w.get());
        WpnUpdate(w.get());
        if (WpnGetBurst(0)->active) burstStep = step;
    }
    ASSERT_GT(burstStep, 0) << "shot 0 never met the wall";
    EXPECT_EQ(SpcShotsGetSpinAngle(w.get()), before) << "the spin pauses in the wall step";
    ASSERT_TRUE(SpcShotsGetShot(w.get(), 0, &s[0]));
    EXPECT_EQ(s[0].active, 0);
    EXPECT_NEAR(WpnGetBurst(0)->pos[0], 99.9f, 1e-3f) << "on the wall face, off it by 0.1";
}

TEST_F(SpcShotsTest, FanShotsLeaveUpwardsWhenLockedAndCurveOntoTheTarget) {
    Race(2, 600, 0, -1);
    Target(true);
    Weapon w = Make(8);
    WpnFire(w.get());
    SpcShotView s[2];
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(SpcShotsGetShot(w.get(), i, &s[i]));
        EXPECT_EQ(s[i].target, 1);
        EXPECT_EQ(s[i].budget, 10000.0f);
        EXPECT_EQ(s[i].trailSections, 0);
        EXPECT_NEAR(s[i].dir[1], std::sqrt(0.5f), 1e-6f) << i << ": 45 degrees up";
        EXPECT_NEAR(s[i].dir[0], 0.0f, 1e-6f) << i;
    }
    // With 0.7071 of the unit direction going up and nothing along x, each z part is 0.7071 in
    // size. Opposite signs give a product of about -0.5.
    EXPECT_GT(s[0].dir[2] * s[1].dir[2], -1.0f);
    EXPECT_LT(s[0].dir[2] * s[1].dir[2], 0.0f) << "fanned to both sides";
    EXPECT_FLOAT_EQ(s[0].offset[0], -5.0f);
    EXPECT_FLOAT_EQ(s[1].offset[0], 5.0f);
    // Each step turns them further towards the target, trails growing to 14.
    float aim[3];
    RcrGetBodyPoint(1, 0, aim);
    for (int step = 1; step <= 5; ++step) {
        WpnUpdate(w.get());
        SpcShotView now;
        ASSERT_TRUE(SpcShotsGetShot(w.get(), 0, &now));
        EXPECT_EQ(now.trailSections, std::min(step, 14));
        EXPECT_EQ(now.frame, step);
        EXPECT_GT(now.dir[0], s[0].dir[0]) << step << ": turning towards +x";
        // Moves the reference on, so each step is compared with the one before it and not with the
        // launch direction.
        s[0] = now;
    }
}

TEST_F(SpcShotsTest, BeamsBendOntoTheTarget) {
    for (int32_t type : {10, 11}) {
        float tip[2] = {};  // the tip's z: the target stands at z 250
        // The first pass fires without a lock and the second with one, on the same layout, so the
        // two tips differ only through homing.
        for (int locked = 0; locked < 2; ++locked) {
            Race(2, 500, 250, -1);
            Target(locked == 1);
            Weapon w = Make(type);
            WpnFire(w.get());
            SpcBeamView b{};
            ASSERT_TRUE(SpcShotsGetBeam(w.get(), &b));
            // Type 10 already has its first station at the fire, while type 11 starts empty. Both
            // gain one station per step, which gives 9 and 8 after eight updates.
            EXPECT_EQ(b.length, type == 10 ? 1 : 0);
            if (locked) {
                EXPECT_NEAR(b.dir[0][1], std::sqrt(0.5f), 1e-6f) << "45 degrees up";
            }
            for (int step = 0; step < 8; ++step) WpnUpdate(w.get());
            ASSERT_TRUE(SpcShotsGetBeam(w.get(), &b));
            ASSERT_EQ(b.length, type == 10 ? 9 : 8) << type;
            // A station stores the two edge corners of the beam. The midpoint of the last pair is
            // the tip, independent of the beam's width.
            const float* c0 = b.section[b.length - 1][0];
            const float* c1 = b.section[b.length - 1][1];
            float end[3];
            for (int k = 0; k < 3; ++k) end[k] = (c0[k] + c1[k]) * 0.5f;
            tip[locked] = end[2];
            if (locked) {
                // Each station bends further towards the target.
                for (int k = 1; k + 1 < b.length; ++k) EXPECT_GT(b.dir[k][2], b.dir[k - 1][2] - 1e-6f) << k;
            }
            // The widening cone of type 11.
            const float w0 = std::hypot(b.section[2][1][0] - b.section[2][0][0], b.section[2][1][2] - b.section[2][0][2]);
            // Measured across station 2 in the ground plane: type 10 is 8 wide there, type 11
            // already 24.
            EXPECT_NEAR(w0, type == 10 ? 8.0f : 24.0f, 1e-3f) << type;
        }
        EXPECT_GT(tip[1], tip[0] + 50.0f) << type << ": the locked beam swings towards the target";
    }
}

TEST_F(SpcShotsTest, BeamTenWeavesWithoutATargetAndElevenStaysStraight) {
    // Yaw in degrees of the newest direction, repeating every five updates; the fire itself uses
    // -3 for type 10, which is not part of this cycle.
    const float pattern[5] = {-5, 3, -1, -1, 3};
    for (int32_t type : {10, 11}) {
        Race(2, 3000, 3000, -1);
        Weapon w = Make(type);
        WpnFire(w.get());
        SpcBeamView b{};
        ASSERT_TRUE(SpcShotsGetBeam(w.get(), &b));
        EXPECT_NEAR(Yaw(b.dir[0]), type == 10 ? -3.0f : 0.0f, 1e-4f) << type << " at the fire";
        for (int step = 0; step < 12; ++step) {
            WpnUpdate(w.get());
            ASSERT_TRUE(SpcShotsGetBeam(w.get(), &b));
            EXPECT_NEAR(Yaw(b.dir[0]), type == 10 ? pattern[step % 5] : 0.0f, 1e-4f) << type << " " << step;
            // Station 1 holds what station 0 held one update earlier: after the second update they
            // read -5 and 3. The first update is skipped because its predecessor is the fire, and
            // (0 - 1) % 5 would index before the array.
            if (step > 0) {
                EXPECT_NEAR(Yaw(b.dir[1]), type == 10 ? pattern[(step - 1) % 5] : 0.0f, 1e-4f)
                    << "the history carries the pattern back";
            }
        }
    }
}

TEST_F(SpcShotsTest, BeamCollapsesAtAHitAndEndsAfterFiftySteps) {
    Race(2, 3000, 3000, -1);
    Weapon w = Make(10);
    WpnFire(w.get());
    SpcBeamView b{};
    // The beam is still busy going into update 51, and that update switches it off. Its length is
    // kept when it goes off, so the same length check holds to the end.
    for (int step = 1; step <= 51; ++step) {
        ASSERT_FALSE(WpnIsReady(w.get())) << step;
        WpnUpdate(w.get());
        ASSERT_TRUE(SpcShotsGetBeam(w.get(), &b));
        EXPECT_EQ(b.length, std::min(1 + step, kSpcBeamStations)) << step;
    }
    EXPECT_EQ(b.on, 0);
    EXPECT_TRUE(WpnIsReady(w.get()));

    // A wall 150 ahead: the beam stops there for 15 steps, then grows again.
    Race(2, 3000, 3000, -1);
    LoadMesh(Course(150, -100, 200, 100));
    w = Make(11);
    WpnFire(w.get());
    int hitStep = -1;
    for (int step = 1; step <= 10 && hitStep < 0; ++step) {
        WpnUpdate(w.get());
        if (WpnGetBurst(0)->active) hitStep = step;
    }
    ASSERT_GT(hitStep, 0);
    ASSERT_TRUE(SpcShotsGetBeam(w.get(), &b));
    // The step of the hit counts as the first of the 15 pause steps, leaving 14.
    EXPECT_EQ(b.hitPause, 14);
    const int32_t stopped = b.length;
    EXPECT_GE(stopped, 3);
    EXPECT_LE(stopped, 7);
    // Uses up the rest of the pause exactly; one more update would let the beam grow and break the
    // length check.
    for (int i = 0; i < 14; ++i) WpnUpdate(w.get());
    ASSERT_TRUE(SpcShotsGetBeam(w.get(), &b));
    EXPECT_EQ(b.length, stopped) << "no growth during the pause";
    EXPECT_EQ(b.hitPause, 0);

    // A racer touching station 1 collapses the beam to nothing for 15 steps.
    Race(2, 100, 0, -1);
    w = Make(10);
    WpnFire(w.get());
    // The second station appears in this update, which gives the beam its first stretch to test,
    // and racer 1 at 100 ahead lies on it.
    WpnUpdate(w.get());
    ASSERT_TRUE(SpcShotsGetBeam(w.get(), &b));
    EXPECT_EQ(b.length, 0);
    EXPECT_EQ(b.hitPause, 14);
    EXPECT_EQ(WpnGetStunTimer(1), kWpnStunCap);
    EXPECT_FLOAT_EQ(RcrGetState(1)->speed, 30.0f * 0.7f);
    // The spark of the first hit stays active because sparks are not updated here, so a count of 1
    // afterwards means nothing new was struck.
    for (int i = 0; i < 14; ++i) WpnUpdate(w.get());
    ASSERT_TRUE(SpcShotsGetBeam(w.get(), &b));
    EXPECT_EQ(b.length, 0);
    EXPECT_EQ(LiveSparks(1), 1) << "no hit tests during the pause";
    EXPECT_EQ(b.hitPause, 0);
    // It grows again: one station tests nothing, two strike once more.
    WpnUpdate(w.get());
    ASSERT_TRUE(SpcShotsGetBeam(w.get(), &b));
    EXPECT_EQ(b.length, 1);
    WpnUpdate(w.get());
    ASSERT_TRUE(SpcShotsGetBeam(w.get(), &b));
    EXPECT_EQ(b.length, 0);
    EXPECT_EQ(LiveSparks(1), 2);
}

TEST_F(SpcShotsTest, ClusterShellBurstsIntoFiveFragmentsAtAWall) {
    // Racer 1 beside the burst point, out of the shell's path; the wall at 300.
    Race(2, 250, 140, 300);
    Weapon w = Make(9);
    WpnFire(w.get());
    SpcClusterView c{};
    ASSERT_TRUE(SpcShotsGetCluster(w.get(), &c));
    EXPECT_EQ(c.inFlight, 1);
    EXPECT_FLOAT_EQ(c.speed, 55.56f);
    EXPECT_FLOAT_EQ(c.topSpeed, 111.12f);
    EXPECT_FLOAT_EQ(c.accel, 3.704f);
    int burst = -1;
    for (int step = 1; step <= 30 && burst < 0; ++step) {
        // The view is refreshed after each update, so c keeps the state of the burst step for the
        // ring checks below.
        WpnUpdate(w.get());
        ASSERT_TRUE(SpcShotsGetCluster(w.get(), &c));
        if (!c.inFlight) burst = step;
    }
    ASSERT_GT(burst, 0) << "the shell never reached the wall";
    EXPECT_EQ(WpnGetStunTimer(1), 0) << "no direct hit";
    // The fragments ring the crossing with the wall's plane, 80 out.
    const float* p0 = c.fragPos[0];
    // Fragment 0 sits at angle 0, which is 80 towards -z from the middle, so adding 80 to its z
    // recovers the centre of the ring.
    const float centre[3] = {p0[0], p0[1], p0[2] + 80.0f};
    EXPECT_NEAR(centre[0], 300.0f, 1e-3f) << "on the wall's plane";
    for (int k = 0; k < kSpcClusterFragments; ++k) {
        EXPECT_EQ(c.fragActive[k], 1) << k;
        EXPECT_EQ(c.fragAge[k], 1) << k << ": aged in the burst step";
        const double a = 72.0 * k * M_PI / 180.0;
        // The fragments are 72 degrees apart. Fragment 1 lies 80 x sin 72 = 76.1 back in x and 80
        // x cos 72 = 24.7 back in z.
        EXPECT_NEAR(c.fragPos[k][0], centre[0] - 80.0 * std::sin(a), 1e-3) << k;
        EXPECT_NEAR(c.fragPos[k][2], centre[2] - 80.0 * std::cos(a), 1e-3) << k;
        EXPECT_EQ(c.fragPos[k][1], centre[1]) << k;
    }
    EXPECT_EQ(WpnGetBurst(0)->active, 0) << "the shell's burst is its fragments";
    // The spheres grow over racer 1 and strike it in step after step.
    int steps = 0;
    // The count starts after the burst step, where the age is already 1. Thirty more updates bring
    // it to 31, the first value past 30. The limit of 40 makes a weapon that never finishes fail
    // instead of hang.
    while (!WpnIsReady(w.get()) && steps < 40) {
        WpnUpdate(w.get());
        WpnUpdateHitSparks();
        ++steps;
    }
    EXPECT_EQ(steps, 30) << "fragments live until their age passes 30";
    EXPECT_EQ(WpnGetStunTimer(1), kWpnStunCap);
    EXPECT_GT(LiveSparks(1), 1) << "struck again and again";
}

TEST_F(SpcShotsTest, ClusterShellStrikingARacerBurstsOnlyAtAWallInThatStep) {
    // Racer 1 right in the shell's path; the second time a wall stands across
    // the shell's first step too.
    for (float wallX : {-1.0f, 60.0f}) {
        Race(2, 120, 0, wallX);
        Weapon w = Make(9);
        WpnFire(w.get());
        WpnUpdate(w.get());
        SpcClusterView c{};
        ASSERT_TRUE(SpcShotsGetCluster(w.get(), &c));
        EXPECT_EQ(c.inFlight, 0) << wallX;
        EXPECT_EQ(WpnGetStunTimer(1), kWpnStunCap) << wallX << ": struck directly";
        // One factor of 0.75, leaving 22.5, in both passes: fragments born in this step do not
        // slow the racer a second time.
        EXPECT_FLOAT_EQ(RcrGetState(1)->speed, 30.0f * 0.75f) << wallX;
        for (int k = 0; k < kSpcClusterFragments; ++k)
            EXPECT_EQ(c.fragActive[k], wallX > 0 ? 1 : 0) << wallX << " " << k;
        // With no wall there are no fragments, so the weapon is free at once; with the wall it
        // stays busy while they live.
        EXPECT_EQ(WpnIsReady(w.get()), wallX < 0) << wallX;
    }
}

TEST_F(SpcShotsTest, ChecksAndViews) {
    // A bare header of type 4 with no shot, beam or cluster data behind it. The calls below must
    // check the type first, since reading further would run past the object.
    WeaponObject other{4, 0};
    SpcShotView s;
    SpcClusterView c;
    SpcBeamView b;
    EXPECT_FALSE(SpcShotsGetShot(&other, 0, &s));
    EXPECT_FALSE(SpcShotsGetShot(nullptr, 0, &s));
    EXPECT_FALSE(SpcShotsGetCluster(&other, &c));
    EXPECT_FALSE(SpcShotsGetBeam(&other, &b));
    EXPECT_EQ(SpcShotsGetRecordSize(&other), 0u);
    EXPECT_FALSE(SpcIsReadyShots(&other));
    EXPECT_FALSE(SpcIsReadyShots(nullptr));
    // The wrong type handed to an entry does nothing.
    SpcFireSpinShots(&other);
    SpcUpdateBendBeamA(&other);
    Weapon fan = Make(8);
    // Type 8 has two shots, so 2 is the first index out of range.
    EXPECT_FALSE(SpcShotsGetShot(fan.get(), 2, &s));
    EXPECT_FALSE(SpcShotsGetShot(fan.get(), -1, &s));
    SpcUpdateClusterShot(fan.get());
    EXPECT_TRUE(WpnIsReady(fan.get()));
    // A target code naming no racer of the race counts as none.
    Race(2, 600, 0, -1);
    // The lock is complete in frames, so only the index, 7 in a race of two, can make the target
    // invalid.
    LockGetRecord(0)->targetKind = 0;
    LockGetRecord(0)->targetIndex = 7;
    LockGetRecord(0)->lockFrames = kLockFramesToLock;
    Weapon beam = Make(11);
    WpnFire(beam.get());
    ASSERT_TRUE(SpcShotsGetBeam(beam.get(), &b));
    // A beam fired at a valid target would start at 0.7071 here, 45 degrees up; level flight shows
    // that the bad index was treated as no target.
    EXPECT_NEAR(b.dir[0][1], 0.0f, 1e-6f);
    for (int i = 0; i < 60; ++i) WpnUpdate(beam.get());
    EXPECT_TRUE(WpnIsReady(beam.get()));
}

// The draws from the generated art, in the offscreen window.
class SpcShotsGlTest : public EffectGlTest {
protected:
    void SetUp() override {
        EffectGlTest::SetUp();
        // A failed ASSERT in the base SetUp returns only from that function, so this one must stop
        // itself before using a window that may not exist.
        if (HasFatalFailure()) return;
        MotTestContext(2, 0, 0, 0, 4);
        RaceGetContext()->raceTimer = 1;
        MotTestRacer(0, 2, 0, 0, 0, 1, 0)->speed = 30.0f;
        MotTestRacer(1, 2, 3000, 0, 3000, 1, 0);
        LockInit(RaceGetContext());
        LockTestClear();
        // Needs the race context set above, and supplies the effect set checked in the next line.
        FxInit(RaceGetContext());
        ASSERT_EQ(WpnGetEffectSet()->count, 3);
    }
    void TearDown() override {
        FxExit();
        EffectGlTest::TearDown();
    }
    // Looking down at the point from 150 above.
    static void Camera(const float at[3]) { EffectGlCamera(at[0], at[1] + 150.0f, at[2] + 1.0f, at[0], at[1], at[2]); }
    // Counts the pixels that are not zero, which means something only after the view was cleared
    // to black.
    int Lit(int x0, int y0, int w, int h) { return w * h - CountPixels(x0, y0, w, h, 0); }
};

TEST_F(SpcShotsGlTest, BeamCellsAndProjectileModelsDrawAndRestoreTheBlend) {
    const std::vector<GLint> normal = {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA};
    for (int32_t type : {10, 11}) {
        Weapon w = Make(type);
        WpnFire(w.get());
        // Ten updates bring station 4, which the camera is aimed at, well inside the beam.
        for (int i = 0; i < 10; ++i) WpnUpdate(w.get());
        SpcBeamView b{};
        ASSERT_TRUE(SpcShotsGetBeam(w.get(), &b));
        ASSERT_GE(b.length, 8);
        float mid[3];
        for (int k = 0; k < 3; ++k) mid[k] = (b.section[4][0][k] + b.section[4][1][k]) * 0.5f;
        ClearBlack();
        Camera(mid);
        // A blend mode other than the normal one is set on purpose: the check after the draw
        // passes only if the draw itself put the normal mode in place.
        glBlendFunc(GL_ONE, GL_ZERO);
        WpnDraw(w.get());
        EXPECT_EQ(EffectGlBlend(), normal) << type;
        // The beam runs through the middle of the view, its cells lit.
        EXPECT_GT(Lit(300, 220, 40, 40), 100) << type << ": the beam's cells";
        EXPECT_EQ(PixelTop(5, 5), 0u) << type << ": away from the beam stays clear";
        // Off, it draws nothing.
        for (int i = 0; i < 60; ++i) WpnUpdate(w.get());
        ClearBlack();
        WpnDraw(w.get());
        EXPECT_EQ(Lit(0, 0, 640, 480), 0) << type;
    }
    for (int32_t type : {7, 8, 9}) {
        Weapon w = Make(type);
        WpnFire(w.get());
        WpnUpdate(w.get());
        float at[3];
        if (type == 9) {
            SpcClusterView c{};
            ASSERT_TRUE(SpcShotsGetCluster(w.get(), &c));
            at[0] = c.pos[0];
            // The shell's height above its straight path is held apart from its position, so the
            // two are added to aim the camera at the model.
            at[1] = c.pos[1] + c.arcHeight;
            at[2] = c.pos[2];
        } else {
            SpcShotView s{};
            ASSERT_TRUE(SpcShotsGetShot(w.get(), 0, &s));
            for (int k = 0; k < 3; ++k) at[k] = s.pos[k];
        }
        ClearBlack();
        Camera(at);
        glBlendFunc(GL_ONE, GL_ZERO);
        WpnDraw(w.get());
        EXPECT_EQ(EffectGlBlend(), normal) << type;
        EXPECT_GT(Lit(310, 230, 20, 20), 50) << type << ": the model at the projectile";
    }
}

}  // namespace
