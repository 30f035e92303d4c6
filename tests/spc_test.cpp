// Special weapons 4 to 6 (missile volley, rocket swarm, ground shot) on
// writer-made flat courses: fire, launch, flight, homing, racer and wall hits,
// sounds, and their draws from the generated effect art.
#include "k3/combat/spc.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "gwlib/src/mth.h"
#include "gwlib/src/tex.h"
#include "k3/combat/fx.h"
#include "k3/combat/lock.h"
#include "k3/combat/wpn.h"
#include "k3/race/coll.h"
#include "k3/race/geom.h"
#include "k3/race/mdl.h"
#include "k3/race/race.h"
#include "k3/race/rcr.h"
#include "k3/shell/pf_data.h"
#include "k3/shell/sound.h"
#include "tests/support/combat_fixture.h"
#include "tests/support/effect_gl.h"
#include "tests/support/gl_fixture.h"
#include "tests/support/lock_fixture.h"
#include "tests/support/mot_fixture.h"
#include "tests/support/wpn_fixture.h"
#include "tools/lib/effectgen.h"

namespace {

constexpr float kOwnerSpeed = 30.0f;
constexpr float kPi = 3.14159265358979f;

// Sound requests of one command (1 start, 2 stop) since the log was cleared.
std::vector<int> Sent(int command) {
    std::vector<int> ids;
    for (const SeRequest& r : SysGetSeRequestLog())
        if (r.command == command) ids.push_back(r.id);
    return ids;
}
bool Has(const std::vector<int>& ids, int id) { return std::find(ids.begin(), ids.end(), id) != ids.end(); }

SpcMissileVolley* Volley(WeaponObject* o) { return reinterpret_cast<SpcMissileVolley*>(o); }
SpcRocketSwarm* Swarm(WeaponObject* o) { return reinterpret_cast<SpcRocketSwarm*>(o); }
SpcGroundShot* Shot(WeaponObject* o) { return reinterpret_cast<SpcGroundShot*>(o); }

// Racer 0 at the origin facing +x at speed 30; racer 1, the target, ahead
// and a little aside; any further racers far off. The lock records hold no
// target and a gauge that no test fills by itself.
class SpcTest : public MotCourseTest {
protected:
    void TearDown() override {
        for (WeaponObject* o : made_) WpnFree(o);
        FxExit();
        MdlReset();
        MotCourseTest::TearDown();
    }
    RaceContext* Race(int ownerMech, int specialId, int mode = 3, int racers = 2) {
        MotTestContext(racers, 0, 0, 0, mode);
        RaceContext* c = RaceGetContext();
        c->raceTimer = 1;
        MotTestRacer(0, ownerMech, 0, 0, 0, 1, 0)->speed = kOwnerSpeed;
        c->entry[0].specialWeapon = specialId;
        MotTestRacer(1, 2, 900, 0, 120, 1, 0)->speed = kOwnerSpeed;
        for (int i = 2; i < racers; ++i) MotTestRacer(i, 2, 0, 0, 5000.0f + 500.0f * float(i), 1, 0);
        LockInit(c);
        LockTestClear();
        WpnTestStun(0, 0);
        MdlReset();
        SysClearSeRequestLog();
        return c;
    }
    WeaponObject* Make(int specialId, int racer = 0) {
        WeaponObject* o = WpnCreate(1, specialId, racer);
        if (o) made_.push_back(o);
        return o;
    }
    // One race step of the weapon alone.
    static void Step(WeaponObject* o, int steps = 1) {
        for (int i = 0; i < steps; ++i) {
            WpnUpdate(o);
            RaceGetContext()->raceTimer += 1;
        }
    }
    static int Hits(int racer) {
        int n = 0;
        for (int k = 0; k < kWpnHitSparks; ++k) n += WpnGetHitSpark(racer, k)->active;
        return n;
    }
    // Racer n's aim point moved to p (where homing steers and hits are tested).
    static void AimAt(int n, const float p[3]) {
        float* a = RcrGetState(n)->body[0].start;
        a[0] = p[0];
        a[1] = p[1];
        a[2] = p[2];
    }
    // A floor of road at y 0 and a closed block of walls 100 high.
    void LoadBlock(float x0, float z0, float x1, float z1) {
        std::vector<ToolClTriangle> t;
        ToolClAddFloor(&t, -1000, -1000, 3000, 1000, 0, 0, kClRoad);
        CombatAddWallBlock(&t, x0, z0, x1, z1, 0, 100);
        LoadMesh(t);
    }

    std::vector<WeaponObject*> made_;
};

// ---- every type fires, flies and hits --------------------------------------------------

TEST_F(SpcTest, EveryTypeFiresFliesHomesAndHitsItsTarget) {
    LoadBlock(2600, 900, 2700, 950);  // a floor, and walls out of the way
    struct Case {
        const char* what;
        int mech, specialId, mode, count;
        int stunPerHit;
        float energyPerHit, speedFactor;
    } cases[] = {
        {"two missiles", 1, 0, 3, 2, 10, 3 * 0.06f / 2, 0.85f},
        {"six missiles", 3, 0, 3, 6, 2, 3 * 0.06f / 6, 0.85f},
        {"four missiles", 7, 0, 3, 4, 4, 3 * 0.06f / 4, 0.85f},
        {"two missiles of mech 10", 10, 0, 3, 2, 10, 3 * 0.06f / 2, 0.85f},
        {"two missiles, mode 4", 11, 0, 4, 2, 10, 9 * 0.06f / 2, 0.85f},
        {"an unlisted mech flies mech 1's volley", 2, 0, 3, 2, 10, 3 * 0.06f / 2, 0.85f},
        {"twelve rockets", 5, 1, 3, 12, 4, 0.06f / 12 * 3, 0.95f},
        {"eight rockets", 6, 1, 3, 8, 6, 0.06f / 8 * 3, 0.95f},
        {"eight rockets, mode 4", 6, 1, 4, 8, 6, 0.06f / 8 * 9, 0.95f},
        {"ground shot", 4, 2, 3, 1, 24, 3 * 0.09f, 0.85f},
        {"ground shot of mech 9, mode 4", 9, 2, 4, 1, 24, 1.0f, 0.85f},
    };
    for (const Case& c : cases) {
        Race(c.mech, c.specialId, c.mode);
        LockTestSetTarget(0, true);
        LockGetRecord(1)->charge = 100;
        WeaponObject* o = Make(c.specialId);
        ASSERT_NE(o, nullptr) << c.what;
        EXPECT_EQ(o->type, c.specialId + 4) << c.what;
        EXPECT_TRUE(WpnIsReady(o)) << c.what;
        WpnFire(o);
        EXPECT_TRUE(MdlIsCrashing(0)) << c.what << ": the special action";
        int step = 0;
        while (Hits(1) == 0 && step < 300) {
            Step(o);
            ++step;
        }
        ASSERT_GT(Hits(1), 0) << c.what << ": no hit in " << step << " steps";
        EXPECT_FALSE(WpnIsReady(o) && step < 3) << c.what;
        const int k = Hits(1);
        const RacerState* r = RcrGetState(1);
        EXPECT_EQ(WpnGetStunTimer(1), std::min(45, k * c.stunPerHit)) << c.what << ", " << k << " hits";
        EXPECT_NEAR(r->energy, std::max(0.0f, 1.0f - float(k) * c.energyPerHit), 1e-5f) << c.what;
        EXPECT_NEAR(r->speed, kOwnerSpeed * std::pow(c.speedFactor, float(k)), 1e-3f) << c.what;
        EXPECT_EQ(LockGetRecord(1)->charge, 25) << c.what << ": one cut for the step";
        EXPECT_TRUE(Has(Sent(1), 29)) << c.what << ": the explosion for racer 1";
        EXPECT_EQ(WpnGetStunTimer(0), 0) << c.what << ": the owner is never struck";
        // The rest fly on until nothing is left; then it may fire again.
        while (!WpnIsReady(o) && step < 600) {
            Step(o);
            ++step;
        }
        EXPECT_TRUE(WpnIsReady(o)) << c.what;
        EXPECT_EQ(Hits(1), c.count) << c.what << ": every projectile homed onto the target";
    }
}

// Fire requests through the slots: a full charge fires a ready weapon and is
// emptied; a stunned owner launches nothing yet loses the charge and plays
// the action; a weapon still in flight refuses and keeps the charge.
TEST_F(SpcTest, FireAcceptanceThroughTheSlots) {
    struct Case {
        int mech, specialId;
    } weapons[] = {{1, 0}, {3, 0}, {5, 1}, {4, 2}};
    for (const Case& w : weapons) {
        const std::string what = "mech " + std::to_string(w.mech);
        RaceContext* c = Race(w.mech, w.specialId);
        FxInit(c);
        LockTestClear();
        WeaponObject* o = FxGetWeapon(1, 0);
        ASSERT_NE(o, nullptr) << what;
        // Stunned: nothing goes, the charge goes all the same.
        WpnTestStun(0, 10);
        LockTestSetCharge(0, 1.0f);
        FxFire(0, 0, 1);
        EXPECT_EQ(LockGetRecord(0)->charge, 0) << what;
        EXPECT_TRUE(MdlIsCrashing(0)) << what;
        Step(o);
        EXPECT_TRUE(WpnIsReady(o)) << what << ": nothing launched while stunned";
        // Unstunned: it fires.
        WpnTestStun(0, 0);
        MdlReset();
        LockTestSetCharge(0, 1.0f);
        FxFire(0, 0, 1);
        EXPECT_EQ(LockGetRecord(0)->charge, 0) << what;
        Step(o, 2);
        ASSERT_FALSE(WpnIsReady(o)) << what << ": launched";
        // In flight: refused, the charge stays and the schedule runs on.
        MdlReset();
        LockTestSetCharge(0, 1.0f);
        const int32_t full = LockGetRecord(0)->charge;
        FxFire(0, 0, 1);
        EXPECT_EQ(LockGetRecord(0)->charge, full) << what;
        EXPECT_FALSE(MdlIsCrashing(0)) << what;
        if (o->type == 4) { EXPECT_EQ(Volley(o)->missiles[0].frameCounter, 2) << what; }
        if (o->type == 5) { EXPECT_EQ(Swarm(o)->rockets[0].frameCounter, 2) << what; }
        if (o->type == 6) { EXPECT_EQ(Shot(o)->frameCounter, 2) << what; }
        FxExit();
    }
}

// ---- the missile volley by mech ---------------------------------------------------------

TEST_F(SpcTest, VolleyByMechWithMechOnesRowForTheUnlisted) {
    struct Case {
        int mech, count, ribbon;
        float offset0[3], offsetLast[3];
        int stagger;
        float speedFactor;
        int sound;       // launch sound id for racer 0
        int stopUpdate;  // update that stops the looping sound, -1 none
    } cases[] = {
        {1, 2, 35, {10, 60, -80}, {-10, 60, -80}, 0, 15.0f / 30, 12, -1},
        {3, 6, 3, {20, 70, -30}, {20, 70, -30}, 5, 25.0f / 30, 18, 28},
        {7, 4, 3, {0, 65, -40}, {0, 65, -40}, 5, 25.0f / 30, 18, 23},
        {10, 2, 35, {5, 60, -30}, {-5, 60, -30}, 0, 15.0f / 30, 12, -1},
        {11, 2, 35, {5, 90, -15}, {-5, 90, -15}, 0, 15.0f / 30, 12, -1},
        {0, 2, 35, {10, 60, -80}, {-10, 60, -80}, 0, 15.0f / 30, 12, -1},
        {8, 2, 35, {10, 60, -80}, {-10, 60, -80}, 0, 15.0f / 30, 12, -1},
        {42, 2, 35, {10, 60, -80}, {-10, 60, -80}, 0, 15.0f / 30, 12, -1},
        {-3, 2, 35, {10, 60, -80}, {-10, 60, -80}, 0, 15.0f / 30, 12, -1},
    };
    for (const Case& c : cases) {
        const std::string what = "mech " + std::to_string(c.mech);
        Race(c.mech, 0);
        WeaponObject* o = Make(0);
        ASSERT_NE(o, nullptr) << what;
        SpcMissileVolley* v = Volley(o);
        EXPECT_EQ(v->count, c.count) << what;
        EXPECT_EQ(v->ribbonLength, c.ribbon) << what;
        EXPECT_EQ(v->fired, 0) << what;
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(v->missiles[0].offset[k], c.offset0[k] * 0.8f) << what;
            EXPECT_EQ(v->missiles[c.count - 1].offset[k], c.offsetLast[k] * 0.8f) << what;
        }
        for (int i = 0; i < kSpcMissiles; ++i) {
            const SpcMissile& m = v->missiles[i];
            EXPECT_EQ(m.active, 0);
            EXPECT_EQ(m.topSpeed, i < c.count ? 55.56f : 0.0f) << what << " " << i;
            EXPECT_EQ(m.accel, i < c.count ? 1.852f : 0.0f) << what << " " << i;
        }
        Step(o, 3);
        EXPECT_TRUE(WpnIsReady(o)) << what << ": nothing before the first fire";
        WpnFire(o);
        std::vector<int> launched(kSpcMissiles, -1);
        int firstStop = -1;
        for (int u = 1; u <= 40; ++u) {
            SysClearSeRequestLog();
            Step(o);
            if (u == 1) {
                EXPECT_EQ(Sent(1), std::vector<int>{c.sound}) << what;
            }
            if (firstStop < 0 && Has(Sent(2), 18)) firstStop = u;
            for (int i = 0; i < kSpcMissiles; ++i) {
                const SpcMissile& m = v->missiles[i];
                if (m.active && launched[i] < 0) {
                    launched[i] = u;
                    // Launched and flown one step: the launch speed plus one acceleration.
                    EXPECT_NEAR(m.speed, kOwnerSpeed * c.speedFactor + 1.852f, 1e-4f) << what << " " << i;
                    EXPECT_EQ(m.target, -1);
                }
            }
        }
        for (int i = 0; i < kSpcMissiles; ++i)
            EXPECT_EQ(launched[i], i < c.count ? c.stagger * i + 1 : -1) << what << ", missile " << i;
        EXPECT_EQ(firstStop, c.stopUpdate) << what;
        EXPECT_EQ(v->missiles[0].ribbonSections, c.ribbon - 1) << what;
        // The ribbon's newest section straddles the missile 10 to each side and 10 up and down.
        const SpcMissile& m = v->missiles[0];
        EXPECT_NEAR(m.ribbon[0][2][1], m.pos[1] + 10, 1e-3f);
        EXPECT_NEAR(m.ribbon[0][3][1], m.pos[1] - 10, 1e-3f);
        EXPECT_NEAR(std::hypot(m.ribbon[0][0][0] - m.pos[0], m.ribbon[0][0][2] - m.pos[2]), 10.0f, 1e-3f);
    }
}

TEST_F(SpcTest, WallHitEndsTheVolleysStep) {
    LoadBlock(300, -200, 400, 200);
    Race(3, 0);
    WeaponObject* o = Make(0);
    SpcMissileVolley* v = Volley(o);
    WpnFire(o);
    int u = 0;
    int32_t before1 = 0;
    while (u < 60) {
        before1 = v->missiles[1].frameCounter;
        SysClearSeRequestLog();
        Step(o);
        ++u;
        if (WpnGetBurst(0)->active) break;
    }
    ASSERT_TRUE(WpnGetBurst(0)->active) << "no burst at the wall";
    EXPECT_EQ(v->missiles[0].active, 0);
    EXPECT_NEAR(WpnGetBurst(0)->pos[0], 299.9f, 1e-3f) << "on the wall, off it by 0.1";
    EXPECT_TRUE(Has(Sent(1), 8)) << "the wall's explosion for racer 0";
    EXPECT_EQ(v->missiles[1].frameCounter, before1) << "the missiles after it wait a step";
    EXPECT_EQ(v->missiles[0].frameCounter, u);
    EXPECT_EQ(WpnGetStunTimer(1), 0);
    // The later missiles launch a step late and meet the wall too.
    Step(o, 80);
    EXPECT_TRUE(WpnIsReady(o));
    int bursts = 0;
    for (int i = 0; i < kWpnBursts; ++i) bursts += WpnGetBurst(i)->active;
    EXPECT_EQ(bursts, 6);
}

// ---- homing ---------------------------------------------------------------------------

// A missile whose target lies outside its cone drops it for good, after
// steering towards it once; in game mode 4 the cones are four times wider
// and the steering doubles.
TEST_F(SpcTest, MissilesDropTheTargetForGoodOutsideTheCone) {
    struct Case {
        int mode, mech;
        float angle;
        bool kept;
        float gain;
    } cases[] = {
        {3, 1, 25, true, 0.3f},  {3, 1, 35, false, 0.3f}, {3, 3, 10, true, 0.3f},
        {3, 7, 20, false, 0.3f}, {4, 1, 110, true, 0.6f}, {4, 11, 130, false, 0.6f},
        {4, 3, 50, true, 0.6f},  {4, 7, 70, false, 0.6f},
    };
    for (const Case& c : cases) {
        const std::string what = "mode " + std::to_string(c.mode) + ", mech " + std::to_string(c.mech) +
                                 ", " + std::to_string(int(c.angle)) + " degrees";
        Race(c.mech, 0, c.mode);
        LockTestSetTarget(0, true);
        const float ahead[3] = {20000, 50, 0};
        AimAt(1, ahead);
        WeaponObject* o = Make(0);
        WpnFire(o);
        Step(o);
        SpcMissile& m = Volley(o)->missiles[0];
        ASSERT_EQ(m.active, 1) << what;
        ASSERT_EQ(m.target, 1) << what;
        // The target placed at the angle from the missile's next position.
        const float d0[3] = {m.dir[0], m.dir[1], m.dir[2]};
        float next[3];
        for (int k = 0; k < 3; ++k) next[k] = m.pos[k] + m.speed * m.dir[k];
        const float a = c.angle * kPi / 180.0f, h = std::hypot(d0[0], d0[2]);
        const float side[3] = {d0[0] / h * std::cos(a) + d0[2] / h * std::sin(a), 0,
                               d0[2] / h * std::cos(a) - d0[0] / h * std::sin(a)};
        const float aim[3] = {next[0] + 1000 * side[0], next[1], next[2] + 1000 * side[2]};
        AimAt(1, aim);
        Step(o);
        EXPECT_EQ(m.target, c.kept ? 1 : -1) << what;
        float u[3] = {aim[0] - m.pos[0], aim[1] - m.pos[1], aim[2] - m.pos[2]};
        MthNormalize3(u);
        float want[3] = {d0[0] + c.gain * u[0], d0[1] + c.gain * u[1], d0[2] + c.gain * u[2]};
        MthNormalize3(want);
        MotExpectVec(m.dir, want[0], want[1], want[2], 1e-5f, what.c_str());
        if (c.kept) continue;
        // Straight ahead again: it stays lost and flies on unsteered.
        float back[3];
        for (int k = 0; k < 3; ++k) back[k] = m.pos[k] + 1000 * m.dir[k];
        AimAt(1, back);
        const float d1[3] = {m.dir[0], m.dir[1], m.dir[2]};
        Step(o);
        EXPECT_EQ(m.target, -1) << what;
        MotExpectVec(m.dir, d1[0], d1[1], d1[2], 1e-6f, what.c_str());
    }
}

// Rockets home for a window from their launch step, then drop the target.
TEST_F(SpcTest, RocketsDropTheTargetAfterTheirWindow) {
    struct Case {
        int mech, mode, rocket;
        int dropUpdate;  // the update after which its target is -1
    } cases[] = {
        {5, 3, 0, 76}, {5, 3, 4, 88}, {5, 4, 2, 52}, {6, 3, 0, 91}, {6, 3, 5, 111}, {6, 4, 3, 67},
    };
    for (const Case& c : cases) {
        const std::string what = "mech " + std::to_string(c.mech) + ", mode " + std::to_string(c.mode) +
                                 ", rocket " + std::to_string(c.rocket);
        Race(c.mech, 1, c.mode);
        LockTestSetTarget(0, true);
        const float far[3] = {20000, 60, 0};
        AimAt(1, far);
        WeaponObject* o = Make(1);
        WpnFire(o);
        const SpcRocket& k = Swarm(o)->rockets[c.rocket];
        for (int u = 1; u < c.dropUpdate; ++u) Step(o);
        ASSERT_EQ(k.active, 1) << what;
        EXPECT_EQ(k.target, 1) << what;
        Step(o);
        EXPECT_EQ(k.target, -1) << what;
    }
}

// Launch directions: the eight-rocket swarm fans up 40 (no target) or 60
// degrees and 2 or 20 to the sides; twelve rockets with a target 30 up and 5
// aside; any other case keeps the muzzle's forward direction.
TEST_F(SpcTest, RocketLaunchFans) {
    struct Case {
        int mech;
        bool target;
        int rocket;
        float up, yaw;
    } cases[] = {
        {6, false, 0, 40, 2}, {6, false, 1, 40, -2}, {6, true, 2, 60, 20}, {6, true, 7, 60, -20},
        {5, true, 0, 30, 5},  {5, true, 11, 30, -5}, {5, false, 3, 0, 0},  {2, true, 1, 0, 0},
    };
    for (const Case& c : cases) {
        const std::string what = "mech " + std::to_string(c.mech) + ", rocket " + std::to_string(c.rocket);
        Race(c.mech, 1);
        WeaponObject* o = Make(1);
        SpcRocket& k = Swarm(o)->rockets[c.rocket];
        k.target = c.target ? 1 : -1;
        SysClearSeRequestLog();
        WpnLaunchRocket(o, c.rocket);
        EXPECT_EQ(k.active, 1) << what;
        EXPECT_NEAR(std::asin(k.dir[1]) * 180 / kPi, c.up, 1e-3f) << what;
        EXPECT_NEAR(std::atan2(-k.dir[2], k.dir[0]) * 180 / kPi, c.yaw, 1e-3f) << what;
        EXPECT_FLOAT_EQ(k.speed, kOwnerSpeed * 15 / 30) << what;
        // From the offset, turned onto the heading: local forward is +x here.
        EXPECT_NEAR(k.pos[0], -k.offset[2], 1e-4f) << what;
        EXPECT_NEAR(k.pos[1], k.offset[1], 1e-4f) << what;
        EXPECT_EQ(Sent(1), c.rocket == 0 ? std::vector<int>{43} : std::vector<int>{}) << what;
    }
    WpnLaunchRocket(nullptr, 0);
    WeaponObject* o = Make(1);
    WpnLaunchRocket(o, -1);
    WpnLaunchRocket(o, kSpcRockets);
    EXPECT_TRUE(WpnIsReady(o)) << "no rocket outside the slots";
}

// Without a target a rocket sinks: eight rockets by 0.05 of the direction's
// y per step, any other count by 0.001. Rockets of another mech never leave.
TEST_F(SpcTest, RocketsWithoutATargetSink) {
    struct Case {
        int mech;
        float sink;
    } cases[] = {{6, 0.05f}, {5, 0.001f}};
    for (const Case& c : cases) {
        Race(c.mech, 1);
        WeaponObject* o = Make(1);
        WpnFire(o);
        Step(o);
        SpcRocket& k = Swarm(o)->rockets[0];
        ASSERT_EQ(k.active, 1);
        ASSERT_EQ(k.target, -1);
        for (int s = 0; s < 5; ++s) {
            float want[3] = {k.dir[0], k.dir[1] - c.sink, k.dir[2]};
            MthNormalize3(want);
            Step(o);
            for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(k.dir[i], want[i]) << c.mech;
        }
        EXPECT_EQ(k.trailSections, 5) << "the trail is full";
    }
    Race(2, 1);
    WeaponObject* o = Make(1);
    EXPECT_EQ(Swarm(o)->count, 2);
    SysClearSeRequestLog();
    WpnFire(o);
    EXPECT_EQ(Sent(1), std::vector<int>{43}) << "the swarm's sound";
    Step(o, 10);
    EXPECT_TRUE(WpnIsReady(o)) << "never launched: ready again at once";
    EXPECT_EQ(Swarm(o)->rockets[0].active, 0);
}

// The ground shot forms at the mech for 25 steps, then rides 50 above the
// road over a ramp, its blades 30 around it; its counter runs two a step in
// flight and the target is dropped past 145; an empty budget ends it silently.
TEST_F(SpcTest, GroundShotRidesAboveARamp) {
    std::vector<ToolClTriangle> t;
    ToolClAddFloor(&t, -1000, -1000, 600, 1000, 0, 0, kClRoad);
    ToolClAddFloor(&t, 600, -1000, 1100, 1000, 0, 100, kClRoad);
    ToolClAddFloor(&t, 1100, -1000, 5000, 1000, 100, 100, kClRoad);
    LoadMesh(t);
    Race(4, 2);
    MotTestRacer(1, 2, 30000, 0, 0, 1, 0);
    LockTestSetTarget(0, true);
    WeaponObject* o = Make(2);
    SpcGroundShot* g = Shot(o);
    EXPECT_EQ(std::vector<float>(g->offset, g->offset + 3), (std::vector<float>{0, 50, -125}));
    WpnFire(o);
    EXPECT_EQ(g->inFlight, 1);
    EXPECT_EQ(g->target, 1);
    EXPECT_FLOAT_EQ(g->speed, kOwnerSpeed * 20 / 30);
    for (int u = 1; u <= 25; ++u) {
        SysClearSeRequestLog();
        Step(o);
        MotExpectVec(g->bodies[0].pos, 125, 50, 0, 1e-4f, "formed ahead of the mech");
        for (int b = 1; b < kSpcShotBodies; ++b)
            EXPECT_NEAR(GeoGetDistance(g->bodies[0].pos, g->bodies[b].pos), 5.0f, 1e-4f) << u;
        if (u == 1) { EXPECT_EQ(Sent(1), std::vector<int>{0}) << "the blade sound"; }
        if (u == 25) { EXPECT_EQ(Sent(1), std::vector<int>{19}) << "the flight loop"; }
        if (u != 1 && u != 25) { EXPECT_TRUE(Sent(1).empty()) << u; }
    }
    EXPECT_EQ(g->frameCounter, 25);
    int onRamp = 0, above = 0;
    for (int k = 1; g->bodies[0].pos[0] < 4500.0f && k < 200; ++k) {
        Step(o);
        ASSERT_EQ(g->inFlight, 1) << k;
        const float* p = g->bodies[0].pos;
        float ground = -1e9f;
        ASSERT_EQ(CollProbeGround(0, p, &ground, nullptr, nullptr), 1) << k;
        // Probed again from the new height, the crossing rounds a little differently.
        EXPECT_NEAR(p[1], ground + 50.0f, 1e-3f) << "step " << k << " at x " << p[0];
        onRamp += p[0] > 650 && p[0] < 1050;
        above += p[0] > 1150;
        for (int b = 1; b < kSpcShotBodies; ++b) EXPECT_NEAR(GeoGetDistance(p, g->bodies[b].pos), 30.0f, 1e-3f);
        EXPECT_EQ(g->frameCounter, 25 + 2 * k);
        EXPECT_EQ(g->target, g->frameCounter > 145 ? -1 : 1) << k;
        EXPECT_EQ(g->trailSections, std::min(k, 19));
    }
    EXPECT_GE(onRamp, 3);
    EXPECT_GE(above, 3);
    EXPECT_EQ(WpnGetStunTimer(1), 0);
    g->budget = 1.0f;
    SysClearSeRequestLog();
    Step(o);
    EXPECT_EQ(g->inFlight, 0);
    EXPECT_TRUE(Has(Sent(2), 19)) << "its loop stops with it";
    EXPECT_TRUE(Sent(1).empty()) << "silently";
    EXPECT_EQ(WpnGetBurst(0)->active, 0);
    EXPECT_TRUE(WpnIsReady(o));
}

// Bad calls: other types, null objects, owners outside the race.
TEST_F(SpcTest, WrongObjectsDoNothing) {
    Race(1, 0);
    WeaponObject* volley = Make(0);
    WeaponObject bare{5, 0};
    SpcFireMissileVolley(nullptr);
    SpcUpdateRocketSwarm(nullptr);
    SpcDrawGroundShot(nullptr);
    SpcFireRocketSwarm(volley);
    SpcUpdateGroundShot(volley);
    SpcDrawRocketSwarm(volley);
    WpnLaunchRocket(volley, 0);
    WpnGetBladePoints(volley);
    WpnLaunchMissile(&bare, 0);
    WpnLaunchMissile(volley, 6);
    WpnLaunchMissile(volley, -1);
    EXPECT_TRUE(SpcIsReady(volley));
    EXPECT_FALSE(SpcIsReady(nullptr));
    EXPECT_EQ(SpcCreateMissileVolley(-1), nullptr);
    EXPECT_EQ(SpcCreateRocketSwarm(kWpnRacers), nullptr);
    EXPECT_EQ(SpcCreateGroundShot(99), nullptr);
    // An owner past the racer count fires into nothing.
    WeaponObject* outside = SpcCreateGroundShot(5);
    made_.push_back(outside);
    SpcFireGroundShot(outside);
    SpcUpdateGroundShot(outside);
    EXPECT_TRUE(SpcIsReady(outside));
}

// ---- drawing from the generated art -------------------------------------------------------

class SpcGlTest : public EffectGlTest {
protected:
    void SetUp() override {
        EffectGlTest::SetUp();
        MotTestContext(2);
        for (int i = 0; i < 2; ++i) MotTestRacer(i, 5, 0, 0, 2000.0f * i, 1, 0);
        FxInit(RaceGetContext());
        ASSERT_NE(WpnGetEffectSet(), nullptr);
        ASSERT_EQ(WpnGetEffectSet()->count, 3);
    }
    void TearDown() override {
        for (WeaponObject* o : made_) WpnFree(o);
        FxExit();
        EffectGlTest::TearDown();
    }
    int DrawnAtCentre(WeaponObject* o) {
        ClearBlack();
        EffectGlCamera();
        glBlendFunc(GL_ONE, GL_ZERO);
        WpnDraw(o);
        EXPECT_EQ(EffectGlBlend(), (std::vector<GLint>{GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA})) << "blend restored";
        return EffectGlBrightness(Pixel(320, 240));
    }
    WeaponObject* Make(int32_t type) {
        WeaponObject* o = type == 4 ? SpcCreateMissileVolley(0) : type == 5 ? SpcCreateRocketSwarm(0)
                                                                            : SpcCreateGroundShot(0);
        made_.push_back(o);
        return o;
    }

    std::vector<WeaponObject*> made_;
};

TEST_F(SpcGlTest, MissileHeadAndRibbonFromTheAtlasShownOnceMoreAfterAHit) {
    WeaponObject* o = Make(4);
    SpcMissile& m = Volley(o)->missiles[0];
    m.active = 1;
    m.dir[0] = 1;
    EXPECT_GT(DrawnAtCentre(o), 150) << "the missile head";
    EXPECT_EQ(Pixel(5, 5), 0u);
    // A ribbon behind it, off to the left: its band is lit there.
    m.pos[0] = 60;
    m.ribbonSections = 3;
    for (int k = 0; k < 3; ++k) {
        const float c[3] = {60.0f - 40.0f * float(k), 0, 0};
        const float dir[3] = {1, 0, 0};
        const float s[3] = {-dir[2], dir[1], dir[0]};
        for (int a = 0; a < 3; ++a) {
            m.ribbon[k][0][a] = c[a] + 10 * s[a];
            m.ribbon[k][1][a] = c[a] - 10 * s[a];
            m.ribbon[k][2][a] = c[a] + (a == 1 ? 10.0f : 0.0f);
            m.ribbon[k][3][a] = c[a] - (a == 1 ? 10.0f : 0.0f);
        }
    }
    EXPECT_GT(DrawnAtCentre(o), 100) << "the ribbon between sections 1 and 2";
    // A missile that struck is drawn once more, then no longer.
    m.active = 0;
    m.hit = 1;
    m.pos[0] = 0;
    m.ribbonSections = 0;
    EXPECT_GT(DrawnAtCentre(o), 150);
    EXPECT_EQ(m.hit, 0);
    EXPECT_EQ(DrawnAtCentre(o), 0);
}

TEST_F(SpcGlTest, AdditiveMissileBrightensWhatIsBehind) {
    WeaponObject* o = Make(4);
    SpcMissile& m = Volley(o)->missiles[0];
    m.active = 1;
    EffectGlCamera();
    glClearColor(0.25f, 0.25f, 0.25f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    const int grey = EffectGlBrightness(Pixel(320, 240));
    WpnDraw(o);
    EXPECT_GT(EffectGlBrightness(Pixel(320, 240)), grey);
    EXPECT_GE(EffectGlBrightness(Pixel(5, 5)), grey - 3) << "nothing darkens";
    glClearColor(0, 0, 0, 1);
}

TEST_F(SpcGlTest, RocketModelAndSmokeThenTheModulateModeBack) {
    WeaponObject* o = Make(5);
    SpcRocket& k = Swarm(o)->rockets[0];
    k.active = 1;
    k.dir[0] = 1;
    ASSERT_NE(WpnGetEffectPair(0)->model, nullptr);
    EXPECT_GT(DrawnAtCentre(o), 30) << "the rocket model";
    EXPECT_EQ(WpnGetEffectSet()->envMode, 1);
    // Smoke only: the rocket off screen, its puffs at the centre.
    k.pos[1] = 5000;
    k.trailSections = 3;
    for (int j = 0; j < 3; ++j)
        for (int p = 0; p < 4; ++p) {
            k.trail[j][p][0] = -10.0f + 10.0f * float(j) + (p == 0 ? 2.0f : p == 1 ? -2.0f : 0.0f);
            k.trail[j][p][1] = 0;
            k.trail[j][p][2] = 0;
        }
    EXPECT_GT(DrawnAtCentre(o), 150) << "the smoke puffs";
    EXPECT_EQ(WpnGetEffectSet()->envMode, 1) << "modulate again";
}

TEST_F(SpcGlTest, GroundShotFormingAndFlying) {
    WeaponObject* o = Make(6);
    SpcGroundShot* g = Shot(o);
    EXPECT_EQ(DrawnAtCentre(o), 0) << "not in flight";
    g->inFlight = 1;
    g->frameCounter = 12;
    EXPECT_GT(DrawnAtCentre(o), 150) << "the forming ball";
    g->frameCounter = 40;
    EXPECT_GT(DrawnAtCentre(o), 150) << "the shot";
    g->bodies[0].pos[0] = 3000;
    for (int b = 1; b < kSpcShotBodies; ++b) g->bodies[b].pos[0] = 3000;
    EXPECT_EQ(DrawnAtCentre(o), 0);
}

}  // namespace
