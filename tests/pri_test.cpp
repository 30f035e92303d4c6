// The primary weapons on a writer-made flat course: the rapid shot, the twin
// bolt and the held beam fire, fly and hit a target racer or the wall; the
// hit table, the streaks, the big knock, and their draws on the offscreen GL.
#include "k3/combat/pri.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "gwlib/src/cam.h"
#include "gwlib/src/tex.h"
#include "k3/combat/fx.h"
#include "k3/combat/lock.h"
#include "k3/race/mdl.h"
#include "k3/race/mot.h"
#include "k3/shell/pf_data.h"
#include "k3/shell/pf_obj.h"
#include "k3/shell/sound.h"
#include "tests/support/effect_gl.h"
#include "tests/support/gl_fixture.h"
#include "tests/support/mot_fixture.h"
#include "tests/support/wpn_fixture.h"
#include "tools/lib/effectgen.h"

namespace {

using Weapon = std::unique_ptr<WeaponObject, void (*)(WeaponObject*)>;

// Primary weapon id type - 1 for the racer.
Weapon Make(int type, int racer) { return Weapon(WpnCreate(0, type - 1, racer), WpnFree); }

// The hit rows are the weapon module's; tests preset them.
HitState* Row(int racer) { return const_cast<HitState*>(WpnGetHitState(racer)); }

constexpr float kWallX = 500.0f;

// Racer n placed at (x, 0, z) facing (dx, 0, dz), standing, its capsule where it stands.
RacerState* Place(int n, int mech, float x, float z, float dx, float dz, float speed = 0.0f) {
    RacerState* r = MotTestRacer(n, mech, x, 0, z, dx, dz);
    r->speed = speed;
    r->sideSpeed = 0.0f;
    MotUpdateCapsule(r);
    return r;
}

// A floor with one wall across the way ahead, x = 500 from z -300 to 300.
class PriTest : public MotCourseTest {
protected:
    void SetUp() override {
        MotCourseTest::SetUp();
        std::vector<ToolClTriangle> t;
        ToolClAddFloor(&t, -3000, -3000, 3000, 3000, 0, 0, kClRoad);
        ToolClAddWall(&t, kWallX, -300, kWallX, 300, 0, 200, kClWall);
        LoadMesh(t);
    }
    void TearDown() override {
        MdlReset();
        MotCourseTest::TearDown();
    }
    // count racers ranked in index order; racer 0 (mech) at the origin facing
    // +x, the others far off to the side; nobody stunned, hit counts 0.
    static RaceContext* Race(int count, int mode = 3, int mech = 1) {
        MotTestContext(count, 0, 0, 0, mode);
        RaceContext* c = RaceGetContext();
        c->combat = 1;
        c->raceTimer = 5;
        Place(0, mech, 0, 0, 1, 0);
        for (int i = 1; i < count; ++i) Place(i, 1, 0, 2000.0f * float(i), 1, 0);
        MdlReset();
        LockInit(c);
        WpnTestStun(0, 0);
        for (int i = 0; i < kWpnRacers; ++i) Row(i)->hitCount = 0;
        SysClearSeRequestLog();
        return c;
    }
    // What FxUpdate does for one weapon in a race step.
    static void Step(WeaponObject* o, int steps = 1) {
        for (int i = 0; i < steps; ++i) {
            WpnUpdate(o);
            WpnUpdatePools();
            WpnUpdateHitTimers();
        }
    }
    // The trigger held for a step: the control's fire, then the step.
    static void Hold(WeaponObject* o, int steps = 1) {
        for (int i = 0; i < steps; ++i) {
            WpnFire(o);
            Step(o);
        }
    }
    static std::vector<int> Played(int command) {
        std::vector<int> ids;
        for (const SeRequest& r : SysGetSeRequestLog())
            if (r.command == command) ids.push_back(r.id);
        return ids;
    }
    static int Bursts() {
        int n = 0;
        for (int i = 0; i < kWpnBursts; ++i) n += WpnGetBurst(i)->active;
        return n;
    }
};

TEST_F(PriTest, LaunchersByMech) {
    struct Case {
        int mech, count;
        float first[3], last[3];
    } cases[] = {
        {0, 2, {15, 20, -20}, {-15, 20, -20}},  {1, 2, {15, 20, -20}, {-15, 20, -20}},
        {2, 3, {20, 40, -20}, {-20, 40, -20}},  {3, 3, {20, 20, -20}, {-20, 20, -20}},
        {4, 2, {50, 20, -20}, {-50, 20, -20}},  {5, 2, {15, 10, -20}, {-15, 10, -20}},
        {6, 2, {15, 10, -20}, {-15, 10, -20}},  {7, 2, {15, 15, -20}, {-15, 15, -20}},
        {8, 2, {15, 15, -20}, {-15, 15, -20}},  {9, 2, {50, 40, -80}, {-50, 40, -80}},
        {10, 2, {15, 20, -20}, {-15, 20, -20}}, {11, 3, {20, 20, -20}, {-20, 20, -20}},
        // Mechs outside the table take mech 0's launchers.
        {12, 2, {15, 20, -20}, {-15, 20, -20}}, {-1, 2, {15, 20, -20}, {-15, 20, -20}},
        {999, 2, {15, 20, -20}, {-15, 20, -20}},
    };
    Race(2);
    for (const Case& c : cases) {
        RaceGetContext()->entry[0].mechId = c.mech;
        Weapon w = Make(1, 0);
        const PriRapidShot* r = PriGetRapidShot(w.get());
        ASSERT_NE(r, nullptr) << c.mech;
        EXPECT_EQ(r->head.type, 1);
        EXPECT_EQ(r->head.racer, 0);
        EXPECT_EQ(r->firing, 0);
        EXPECT_EQ(r->cooldown, 0);
        ASSERT_EQ(r->launcherCount, c.count) << c.mech;
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(r->launchers[0].offset[k], c.first[k] * 0.8f) << c.mech;
            EXPECT_EQ(r->launchers[c.count - 1].offset[k], c.last[k] * 0.8f) << c.mech;
        }
        if (c.count == 3) {
            EXPECT_EQ(r->launchers[1].offset[0], 0.0f);
        }
        for (const PriShotLauncher& l : r->launchers)
            for (const PriShot& s : l.shots) EXPECT_EQ(s.active + s.impact, 0);
    }
    // Types 2 and 3 are the same for every mech.
    Weapon bolt = Make(2, 0), beam = Make(3, 0);
    const PriTwinBolt* b = PriGetTwinBolt(bolt.get());
    const PriBeam* e = PriGetBeam(beam.get());
    ASSERT_TRUE(b && e);
    EXPECT_EQ(b->launcherCount, 2);
    EXPECT_EQ(b->launchers[1].offset[0], 6 * 1.25f);
    EXPECT_EQ(b->launchers[0].offset[2], -36.6f * 1.25f);
    EXPECT_EQ(e->width, 5.0f);
    EXPECT_EQ(e->emitters[0].offset[0], -4 * 1.25f);
    EXPECT_EQ(e->emitters[1].offset[1], 8 * 1.25f);
}

TEST_F(PriTest, BadOwnersAndObjects) {
    Race(2);
    for (int type = 1; type <= 3; ++type) {
        for (int n : {-1, 10, 11}) EXPECT_EQ(WpnCreate(0, type - 1, n), nullptr) << type << " " << n;
        // An owner outside the race of two: nothing fires, flies or draws.
        Weapon w = Make(type, 5);
        ASSERT_NE(w, nullptr);
        const std::vector<char> before(reinterpret_cast<char*>(w.get()),
                                       reinterpret_cast<char*>(w.get()) + 64);
        Hold(w.get(), 3);
        WpnDraw(w.get());
        EXPECT_EQ(std::vector<char>(reinterpret_cast<char*>(w.get()), reinterpret_cast<char*>(w.get()) + 64),
                  before)
            << type;
    }
    // Another type's object or none is ignored by every entry.
    WeaponObject other{13, 0};
    for (WeaponObject* o : {&other, static_cast<WeaponObject*>(nullptr)}) {
        PriFireRapidShot(o);
        PriUpdateRapidShot(o);
        PriReleaseTwinBolt(o);
        PriUpdateTwinBolt(o);
        PriFireBeam(o);
        PriUpdateBeam(o);
        PriDrawBeam(o);
        EXPECT_EQ(PriGetRapidShot(o), nullptr);
        EXPECT_EQ(PriGetBeam(o), nullptr);
    }
    EXPECT_EQ(other.type, 13);
}

TEST_F(PriTest, RapidShotCadenceAndRelease) {
    Race(2);
    Weapon w = Make(1, 0);
    PriRapidShot* r = PriGetRapidShot(w.get());
    float muzzle[2][3], dir[3];
    for (int n = 0; n < 2; ++n) WpnGetMuzzle(muzzle[n], dir, r->launchers[n].offset, 0);
    // From a standing start the first press fires at once, with the gun loop.
    WpnFire(w.get());
    EXPECT_EQ(r->firing, 1);
    EXPECT_EQ(r->cooldown, 7);
    EXPECT_EQ(Played(1), std::vector<int>{9});
    for (int n = 0; n < 2; ++n) {
        const PriShot& s = r->launchers[n].shots[0];
        ASSERT_EQ(s.active, 1);
        EXPECT_EQ(s.speed, 26.0f);
        MotExpectVec(s.pos, muzzle[n][0], muzzle[n][1], muzzle[n][2], 0, "launched at the muzzle");
        MotExpectVec(s.dir, 1, 0, 0, 1e-6f, "forward");
        EXPECT_EQ(r->launchers[n].shots[1].active, 0);
    }
    // Held, the next volley goes 7 steps on; the first shot moved one slot up.
    Hold(w.get(), 6);
    EXPECT_EQ(r->cooldown, 1);
    EXPECT_EQ(r->launchers[0].shots[1].active, 0);
    Hold(w.get());
    EXPECT_EQ(r->cooldown, 7);
    const PriShot* ring = r->launchers[0].shots;
    EXPECT_EQ(ring[0].active, 1);
    EXPECT_EQ(ring[0].pos[0], muzzle[0][0]);
    EXPECT_EQ(ring[1].active, 1);
    EXPECT_NEAR(ring[1].pos[0], muzzle[0][0] + 7 * 26.0f, 1e-3f);
    // Released and pressed again inside the 7 steps: nothing until the refill.
    SysClearSeRequestLog();
    WpnRelease(w.get());
    EXPECT_EQ(r->firing, 0);
    EXPECT_EQ(Played(2), std::vector<int>{9}) << "the gun loop stops";
    Step(w.get(), 2);
    Hold(w.get(), 4);
    EXPECT_EQ(r->cooldown, 1);
    EXPECT_EQ(ring[0].pos[0], muzzle[0][0] + 6 * 26.0f) << "no new shot in slot 0 yet";
    Hold(w.get());
    EXPECT_EQ(ring[0].pos[0], muzzle[0][0]) << "the refill fires";
    // Let go: the rings keep moving and fill with empty slots; the shots in
    // flight fly on until the wall takes them.
    WpnRelease(w.get());
    Step(w.get(), 7);
    EXPECT_EQ(ring[0].active, 0);
    EXPECT_EQ(ring[1].active, 1);
    Step(w.get(), 21);
    for (int i = 0; i < kPriRingSlots; ++i) EXPECT_EQ(ring[i].active, 0) << i;
    EXPECT_EQ(Bursts(), 6) << "three volleys of two burst on the wall";
}

TEST_F(PriTest, RapidShotSpeedDirectionAndStun) {
    struct Case {
        const char* what;
        int mode;
        float ownerSpeed, rivalX;
        float speed, dirX;
    } cases[] = {
        {"backwards faster than 26: the shot stands", 3, -30, 1000, 0, 1},
        {"standing", 3, 0, 1000, 26, 1},
        {"at the limit", 3, 74, 1000, 100, 1},
        {"past the limit", 3, 200, 1000, 100, 1},
        {"mode 3, rival behind: backwards", 3, 0, -1000, 26, -1},
        {"mode 4, rival behind: forwards", 4, 0, -1000, 26, 1},
    };
    for (const Case& c : cases) {
        Race(2, c.mode);
        RcrGetState(0)->speed = c.ownerSpeed;
        Place(1, 1, c.rivalX, 0, 1, 0);
        Weapon w = Make(1, 0);
        PriRapidShot* r = PriGetRapidShot(w.get());
        WpnFire(w.get());
        const PriShot& s = r->launchers[0].shots[0];
        EXPECT_EQ(s.speed, c.speed) << c.what;
        EXPECT_NEAR(s.dir[0], c.dirX, 1e-6f) << c.what;
        // The launch point turns with the direction: ahead of the racer or behind it.
        EXPECT_GT(s.pos[0] * c.dirX, 0.0f) << c.what;
        const float x = s.pos[0];
        Step(w.get());
        EXPECT_NEAR(s.pos[0], x + c.speed * c.dirX, 1e-4f) << c.what;
    }
    // A stunned racer cannot start the rapid shot; one already firing goes on.
    Race(2);
    Weapon w = Make(1, 0);
    PriRapidShot* r = PriGetRapidShot(w.get());
    WpnTestStun(0, 4);
    SysClearSeRequestLog();
    Hold(w.get());
    EXPECT_EQ(r->firing, 0);
    EXPECT_EQ(r->launchers[0].shots[0].active, 0);
    EXPECT_TRUE(Played(1).empty());
    Step(w.get(), 3);
    ASSERT_EQ(WpnGetStunTimer(0), 0);
    Hold(w.get());
    EXPECT_EQ(r->firing, 1);
    WpnTestStun(0, 20);
    Hold(w.get(), 7);
    EXPECT_GT(WpnGetStunTimer(0), 0);
    EXPECT_EQ(r->launchers[0].shots[0].active, 1) << "the refill fired through the stun";
    // Twin bolt and beam have no stun test.
    Weapon bolt = Make(2, 0), beam = Make(3, 0);
    WpnFire(bolt.get());
    WpnFire(beam.get());
    EXPECT_EQ(PriGetTwinBolt(bolt.get())->firing, 1);
    EXPECT_EQ(PriGetBeam(beam.get())->firing, 1);
}

// One projectile of each type against racer 1 standing across the line of
// fire at x = 200 (facing +z or -z, so the push has a sign), or the wall.
TEST_F(PriTest, HitTable) {
    struct Case {
        const char* what;
        int type, mode;
        float facingZ;
        int hitCount, recent, recentTimer;  // preset
        bool wall;                          // the target stands aside
        int stun;
        float speedFactor, push;
        int hitCountAfter, recentAfter, timerAfter;
        float energyLost;
        int charge;  // of 100
    } cases[] = {
        {"type 1 small hit clears the streak", 1, 3, 1, 0, 3, 20, false, 0, 1, -0.001f, 1, 0, 0, 0.006f, 100},
        {"type 1 small hit, mode 4", 1, 4, -1, 0, 0, 0, false, 0, 1, 0.001f, 1, 0, 0, 0.045f, 100},
        {"the 50th hit is still small", 1, 3, 1, 49, 0, 0, false, 0, 1, -0.001f, 50, 0, 0, 0.006f, 100},
        {"the 51st hit is the big knock", 1, 3, 1, 50, 0, 0, false, 20, 0.5f, -100, 0, 0, 0, 0.009f, 25},
        {"the big knock in mode 4, other side", 1, 4, -1, 50, 0, 0, false, 20, 0.5f, 100, 0, 0, 0, 0.0675f,
         25},
        {"type 2 light hit starts a streak", 2, 3, 1, 0, 0, 0, false, 0, 1, 0, 0, 1, 30, 0, 100},
        {"type 2 ninth hit still light", 2, 3, 1, 0, 8, 5, false, 0, 1, 0, 0, 9, 30, 0, 100},
        {"type 2 tenth hit damages", 2, 3, 1, 0, 9, 5, false, 10, 0.95f, -50, 0, 0, 0, 0, 100},
        {"type 2 tenth hit, other side", 2, 4, -1, 0, 9, 5, false, 10, 0.95f, 50, 0, 0, 0, 0, 100},
        {"type 3 light hit leaves the timer", 3, 3, 1, 0, 0, 0, false, 0, 1, 0, 0, 1, 0, 0, 100},
        {"type 3 tenth hit damages", 3, 3, -1, 0, 9, 7, false, 10, 0.95f, 50, 0, 0, 0, 0, 100},
        {"type 1 wall burst", 1, 3, 1, 0, 0, 0, true, 0, 1, 0, 0, 0, 0, 0, 100},
        {"type 2 wall burst", 2, 3, 1, 0, 0, 0, true, 0, 1, 0, 0, 0, 0, 0, 100},
        {"type 3 wall burst", 3, 3, 1, 0, 0, 0, true, 0, 1, 0, 0, 0, 0, 0, 100},
    };
    for (const Case& c : cases) {
        Race(2, c.mode);
        RacerState* t = Place(1, 1, c.wall ? 0.0f : 200.0f, c.wall ? 2000.0f : 0.0f, 0, c.facingZ, 30.0f);
        LockGetRecord(1)->charge = 100;
        HitState* h = Row(1);
        h->hitCount = c.hitCount;
        h->recentHits = c.recent;
        h->recentHitTimer = c.recentTimer;
        Weapon w = Make(c.type, 0);
        WpnFire(w.get());
        // One projectile only: the second launcher's shot goes, the second
        // emitter waits.
        if (c.type == 1) {
            WpnRelease(w.get());
            PriGetRapidShot(w.get())->launchers[1].shots[0].active = 0;
        } else if (c.type == 2) {
            WpnRelease(w.get());
            PriGetTwinBolt(w.get())->launchers[1].bolts[0].active = 0;
        } else {
            PriGetBeam(w.get())->emitters[1].hitPause = 1000;
        }
        // The target's aim point on the line of that one projectile.
        if (!c.wall) {
            const float* o = c.type == 1   ? PriGetRapidShot(w.get())->launchers[0].offset
                             : c.type == 2 ? PriGetTwinBolt(w.get())->launchers[0].offset
                                           : PriGetBeam(w.get())->emitters[0].offset;
            const float east[3] = {1, 0, 0};
            float line[3], aim[3];
            WpnRotateByHeading(line, o, east);
            RcrGetBodyPoint(1, 0, aim);
            t->pos[2] += line[2] - aim[2];
            MotUpdateCapsule(t);
        }
        SysClearSeRequestLog();
        int steps = 0;
        while (!WpnHasHitSpark(1) && Bursts() == 0 && steps < 100) {
            WpnUpdate(w.get());
            ++steps;
        }
        const std::string what = c.what + std::string(", after ") + std::to_string(steps) + " steps";
        if (c.wall) {
            ASSERT_EQ(Bursts(), 1) << what;
            EXPECT_EQ(WpnHasHitSpark(1), 0) << what;
            EXPECT_NEAR(WpnGetBurst(0)->pos[0], kWallX - 0.1f, 1e-3f) << what << ": at the wall, off it";
            if (c.type != 3) {
                EXPECT_EQ(Played(1), std::vector<int>{8}) << what << ": the owner's explosion";
            }
        } else {
            ASSERT_EQ(WpnHasHitSpark(1), 1) << what;
            EXPECT_EQ(Bursts(), 0) << what;
        }
        EXPECT_EQ(WpnGetStunTimer(1), c.stun) << what;
        EXPECT_FLOAT_EQ(t->speed, 30.0f * c.speedFactor) << what;
        EXPECT_NEAR(t->sideSpeed, c.push, std::fabs(c.push) * 1e-4f) << what;
        if (c.push != 0) {
            EXPECT_EQ(t->sideSpeed > 0, c.push > 0) << what << ": the push's side";
        }
        EXPECT_EQ(h->hitCount, c.hitCountAfter) << what;
        EXPECT_EQ(h->recentHits, c.recentAfter) << what;
        EXPECT_EQ(h->recentHitTimer, c.timerAfter) << what;
        EXPECT_FLOAT_EQ(t->energy, 1.0f - c.energyLost) << what;
        EXPECT_EQ(LockGetRecord(1)->charge, c.charge) << what;
        EXPECT_EQ(WpnGetStunTimer(0), 0) << what << ": the shooter is untouched";
        if (c.type == 1 && !c.wall) {
            const PriShot& s = PriGetRapidShot(w.get())->launchers[0].shots[0];
            EXPECT_EQ(s.active, 0) << what;
            EXPECT_EQ(s.impact, 1) << what << ": shown once more where it hit";
        }
        if (c.type == 3) {
            const PriBeamEmitter& e = PriGetBeam(w.get())->emitters[0];
            EXPECT_EQ(e.hitPause, 10) << what;
            EXPECT_LT(e.length, kPriBeamSegments) << what << ": cut at the struck segment";
        }
    }
}

// The shots of both launchers hit in the same step and each counts: 25
// volleys bring the count to 50, the first shot of the next is the big knock
// and the second starts the count again. (Sparks are cleared before each step
// so no hit is dropped for a full spark set.)
TEST_F(PriTest, FiftyFirstRapidHitIsTheBigKnock) {
    Race(2);
    RacerState* t = Place(1, 1, 200, 0, 1, 0, 30.0f);
    Weapon w = Make(1, 0);
    std::vector<int> counts;
    int knockStep = -1;
    for (int step = 0; step < 400 && knockStep < 0; ++step) {
        const int before = WpnGetHitCount(1);
        for (int i = 0; i < kWpnHitSparks; ++i) const_cast<HitSpark*>(WpnGetHitSpark(1, i))->active = 0;
        WpnFire(w.get());
        WpnUpdate(w.get());
        if (WpnGetHitCount(1) != before) counts.push_back(WpnGetHitCount(1));
        if (WpnGetHitCount(1) < before) knockStep = step;
        ASSERT_EQ(WpnGetStunTimer(1), knockStep < 0 ? 0 : 20) << "step " << step;
    }
    ASSERT_GE(knockStep, 0);
    std::vector<int> expected;
    for (int n = 2; n <= 50; n += 2) expected.push_back(n);
    expected.push_back(1);
    EXPECT_EQ(counts, expected);
    EXPECT_FLOAT_EQ(t->speed, 15.0f);
    EXPECT_NEAR(t->energy, 1.0f - 50 * 0.006f - 0.009f - 0.006f, 1e-5f);
}

// Streaks of real hits: the bolts' ninth hit is light and the tenth (both
// launchers, same step) does damage and clears the streak; the beam adds to
// it without setting the decay timer, which drifts below 0, so its streak
// never decays.
TEST_F(PriTest, StreaksOfBoltsAndBeam) {
    for (int type : {2, 3}) {
        Race(2);
        Place(1, 1, 200, 0, 1, 0, 30.0f);
        Weapon w = Make(type, 0);
        std::vector<int> streak;
        int damagedAt = -1;
        for (int step = 0; step < 200 && damagedAt < 0; ++step) {
            const int before = Row(1)->recentHits;
            Hold(w.get());
            if (Row(1)->recentHits != before) streak.push_back(Row(1)->recentHits);
            if (WpnGetStunDuration(1) != 0) damagedAt = step;
        }
        ASSERT_GE(damagedAt, 0) << type;
        EXPECT_EQ(streak, (std::vector<int>{2, 4, 6, 8, 0})) << type;
        EXPECT_EQ(WpnGetStunDuration(1), 10) << type;
        EXPECT_EQ(WpnGetStunTimer(1), 9) << type << ": counted down once in the step";
        // Two more hits, then the trigger is let go.
        while (Row(1)->recentHits == 0) Hold(w.get());
        EXPECT_EQ(Row(1)->recentHits, 2) << type;
        WpnRelease(w.get());
        Step(w.get(), 40);  // what is still in flight lands
        const int left = Row(1)->recentHits;
        EXPECT_GE(left, 2) << type;
        Step(w.get(), 30 * left);
        if (type == 2) {
            EXPECT_EQ(Row(1)->recentHits, 0) << "a streak decays one hit per 30 steps";
        } else {
            EXPECT_EQ(Row(1)->recentHits, left) << "the beam's streak stays";
            EXPECT_EQ(Row(1)->recentHitTimer, -(1 + 40 + 30 * left)) << "from 0 at the hit's step on";
        }
    }
}

TEST_F(PriTest, BeamBendsCutsAtTheWallAndRetries) {
    Race(2);
    Weapon w = Make(3, 0);
    PriBeam* b = PriGetBeam(w.get());
    WpnFire(w.get());
    EXPECT_EQ(b->counter, 0);
    for (const PriBeamEmitter& e : b->emitters) {
        EXPECT_EQ(e.length, 14);
        for (const auto& d : e.dirs) MotExpectVec(d, 1, 0, 0, 1e-6f, "straight ahead");
    }
    Step(w.get());
    EXPECT_EQ(b->counter, 1);
    EXPECT_FLOAT_EQ(b->width, 2.0f);
    // The beam runs 40 a station from the racer's base point and stops at
    // the wall's segment, bursting there.
    float base[3], fwd[3], up[3];
    WpnGetRacerFrame(0, base, fwd, up);
    const int cut = int(std::floor((kWallX - base[0] - 36.6f * 1.25f) / 40.0f));
    for (const PriBeamEmitter& e : b->emitters) {
        EXPECT_EQ(e.length, cut);
        EXPECT_EQ(e.hitPause, 10);
        // The horizontal band of station k spans the offset's x +- 5, turned.
        EXPECT_NEAR(e.cross[3][0][0], base[0] + 120.0f + 45.75f, 1e-3f);
        EXPECT_NEAR(e.cross[3][1][2] - e.cross[3][0][2], 10.0f, 1e-4f) << "the width of the fire";
        EXPECT_NEAR(e.cross[3][3][1] - e.cross[3][2][1], 10.0f, 1e-4f);
    }
    EXPECT_EQ(Bursts(), 2);
    // Ten steps of pause keep the length; then the wall is tried again.
    Step(w.get(), 10);
    EXPECT_EQ(b->emitters[0].hitPause, 0);
    EXPECT_EQ(Bursts(), 2);
    Step(w.get());
    EXPECT_EQ(b->emitters[0].hitPause, 10);
    EXPECT_FLOAT_EQ(b->width, 4.0f - 2.0f * PfCosDeg(14.0f * 11));
    // The owner turns: the newest direction is the turn, older ones lag.
    RacerState* r = RcrGetState(0);
    r->heading[0] = 0.0f;
    r->heading[2] = 1.0f;
    Step(w.get());
    MotExpectVec(b->emitters[0].dirs[0], 0, 0, 1, 1e-6f, "turned");
    MotExpectVec(b->emitters[0].dirs[1], 1, 0, 0, 1e-6f, "a step ago");
    // Released it stands still; a new fire starts it straight again.
    WpnRelease(w.get());
    const int counter = b->counter;
    const float width = b->width;
    Step(w.get(), 5);
    EXPECT_EQ(b->counter, counter);
    EXPECT_EQ(b->width, width);
    WpnFire(w.get());
    EXPECT_EQ(b->counter, 0);
    for (const auto& d : b->emitters[1].dirs) MotExpectVec(d, 0, 0, 1, 1e-6f, "straight again");
}

// ---- drawing ---------------------------------------------------------------------------

class PriGlTest : public EffectGlTest {
protected:
    void SetUp() override {
        EffectGlTest::SetUp();
        if (HasFatalFailure()) return;
        MotTestContext(2);
        Place(0, 1, 0, 0, 1, 0);
        Place(1, 1, 0, 2000, 1, 0);
        RaceGetContext()->entry[0].primaryWeapon = 0;
        RaceGetContext()->entry[1].primaryWeapon = 0;
        RaceGetContext()->entry[0].specialWeapon = 100;
        RaceGetContext()->entry[1].specialWeapon = 100;
        FxInit(RaceGetContext());
        ASSERT_NE(WpnGetEffectSet(), nullptr);
        ASSERT_EQ(WpnGetEffectSet()->count, 3);
    }
    void TearDown() override {
        FxExit();
        EffectGlTest::TearDown();
    }
    static void Clear(float grey) {
        glClearColor(grey, grey, grey, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    // The beam from high above its middle, x running across the view.
    static void CameraAbove() { EffectGlCamera(150, 600, 0, 150, 0, 0.01f); }
    static int Channel(uint32_t rgb, int c) { return int(rgb >> (16 - 8 * c)) & 255; }
};

TEST_F(PriGlTest, RapidShotDrawsTheAtlasGlowAdditively) {
    PriRapidShot* r = PriGetRapidShot(FxGetWeapon(0, 0));
    ASSERT_NE(r, nullptr);
    PriShot& s = r->launchers[0].shots[0];
    s = PriShot{1, 26.0f, {0, 0, 0}, {1, 0, 0}, 0};
    // On black: the glow where the shot is, the cell's clear border around it.
    Clear(0);
    EffectGlCamera();
    glBlendFunc(GL_ONE, GL_ZERO);
    WpnDraw(&r->head);
    EXPECT_EQ(EffectGlBlend(), (std::vector<GLint>{GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA}));
    std::vector<uint32_t> black;
    for (int y = 200; y < 280; ++y)
        for (int x = 280; x < 360; ++x) black.push_back(Pixel(x, y));
    EXPECT_GT(Channel(Pixel(320, 240), 0), 150) << "the glow's core";
    EXPECT_EQ(Pixel(320 + 40, 240), 0u) << "past the sprite's edge";
    EXPECT_EQ(Pixel(320, 240 + 36), 0u);
    // On grey the glow adds to what is there (a plain blend would darken it
    // by the glow's alpha).
    constexpr int kGrey = 64;
    Clear(float(kGrey) / 255.0f);
    EffectGlCamera();
    WpnDraw(&r->head);
    int compared = 0;
    size_t i = 0;
    for (int y = 200; y < 280; ++y)
        for (int x = 280; x < 360; ++x, ++i) {
            const int v = Channel(black[i], 1);
            if (v < 20 || v > 180) continue;
            EXPECT_NEAR(Channel(Pixel(x, y), 1), v + kGrey, 3) << x << " " << y;
            ++compared;
        }
    EXPECT_GT(compared, 50);
    EXPECT_EQ(Channel(Pixel(320 + 40, 240), 1), kGrey);
    // A shot that hit is shown once more where it hit, then no longer.
    s.active = 0;
    s.impact = 1;
    Clear(0);
    EffectGlCamera();
    WpnDraw(&r->head);
    EXPECT_GT(Channel(Pixel(320, 240), 0), 150);
    EXPECT_EQ(s.impact, 0);
    Clear(0);
    EffectGlCamera();
    WpnDraw(&r->head);
    EXPECT_EQ(Pixel(320, 240), 0u);
}

TEST_F(PriGlTest, BoltTubeAndBeamBands) {
    Weapon bolt = Make(2, 0), beam = Make(3, 0);
    PriTwinBolt* b = PriGetTwinBolt(bolt.get());
    b->launchers[0].bolts[0] = PriBolt{1, 6.0f, {-20, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    Clear(0);
    EffectGlCamera();
    WpnDraw(bolt.get());
    EXPECT_EQ(EffectGlBlend(), (std::vector<GLint>{GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA}));
    EXPECT_GT(Channel(Pixel(320, 240), 0), 100) << "the tube from the atlas strip";
    EXPECT_GT(Channel(Pixel(320 - 30, 240), 0), 100) << "along its length";
    EXPECT_EQ(Pixel(320, 240 + 20), 0u) << "radius 2";
    EXPECT_EQ(Pixel(320 + 60, 240), 0u) << "length 40";

    // The beam from above: nothing in the frame of the fire, then the bands.
    PriBeam* e = PriGetBeam(beam.get());
    WpnFire(beam.get());
    Clear(0);
    CameraAbove();
    WpnDraw(beam.get());
    EXPECT_EQ(Pixel(320, 240), 0u);
    WpnUpdate(beam.get());
    ASSERT_EQ(e->counter, 1);
    const PriBeamEmitter& em = e->emitters[0];
    ASSERT_GT(em.length, 4);
    Clear(0);
    CameraAbove();
    WpnDraw(beam.get());
    EXPECT_EQ(EffectGlBlend(), (std::vector<GLint>{GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA}));
    // The horizontal bands run along x through the middle of the view.
    int lit = 0;
    for (int x = 0; x < 640; x += 4) {
        int top = 0;
        for (int y = 228; y < 252; ++y) top = std::max(top, Channel(PixelTop(x, y), 0));
        lit += top > 100;
    }
    EXPECT_GT(lit, 40) << "the beam runs across the view";
    EXPECT_EQ(PixelTop(320, 100), 0u) << "and nowhere else";
}

}  // namespace
