// Weapon slots, hit reaction, stun and stun pose, the effect pools and the
// effect assets, on racer records, writer-made files and the offscreen GL.
#include "k3/combat/wpn.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "gwlib/src/cam.h"
#include "gwlib/src/obj.h"
#include "gwlib/src/tex.h"
#include "k3/combat/fx.h"
#include "k3/combat/lock.h"
#include "k3/combat/spc.h"
#include "k3/race/mdl.h"
#include "k3/race/race.h"
#include "k3/shell/pf_data.h"
#include "k3/shell/sound.h"
#include "tests/support/effect_gl.h"
#include "tests/support/gl_fixture.h"
#include "tests/support/mot_fixture.h"
#include "tests/support/wpn_fixture.h"
#include "tools/lib/effectgen.h"
#include "tools/lib/modelwriter.h"
#include "tools/lib/packwriter.h"

namespace {

// Racers on a flat road facing +x, 200 apart along z, at rest but moving.
class WpnHitTest : public MotCourseTest {
protected:
    // The base set-up has to run first, because Context then replaces its race with two racers of
    // known speed, which the tests' expected numbers build on.
    void SetUp() override {
        MotCourseTest::SetUp();
        Context(2);
    }
    // FxExit clears the stun rows and the effect pools, which are not members of the fixture, so
    // without it one test's stun would carry over into the next.
    void TearDown() override {
        FxExit();
        MotCourseTest::TearDown();
    }
    // Builds a new race and puts every racer at speed 30 and side speed 4, so that a slow-down
    // shows as a factor of 30 and a push as an offset from 4. Tests call it again when they need
    // another racer count or mode.
    static void Context(int racers, int mode = 0) {
        MotTestContext(racers, 0, 0, 0, mode);
        for (int i = 0; i < racers; ++i) {
            RacerState* r = MotTestRacer(i, 2, 0, 0, 200.0f * i, 1, 0);
            r->speed = 30.0f;
            r->sideSpeed = 4.0f;
        }
        WpnTestStun(0, 0);
    }
    static void Aim(int n, float out[3]) { RcrGetBodyPoint(n, 0, out); }
    // A hit on racer n from the offset beside its aim point.
    static void HitFrom(int n, float dx, float dz, float damage, float factor) {
        // Only `from` is moved, while `at` stays on the aim point. A negative dz is a hit from the
        // left of a racer facing +x, a positive one a hit from the right, and with both offsets
        // zero the two points coincide and the hit has no direction.
        float at[3], from[3];
        Aim(n, at);
        std::memcpy(from, at, sizeof from);
        from[0] += dx;
        from[2] += dz;
        WpnApplyHit(n, 1, from, at, 0, damage, factor);
    }
};

TEST_F(WpnHitTest, HitReactionTable) {
    // Expected stun is the preset plus twice the damage cut to a whole number, at most 45: 2.9
    // gives 2 and so 4 frames, and preset 20 with damage 15 gives 50, held at 45. The push is ten
    // times the untruncated damage, away from the hit: 4 + 100 = 104 from the left, 4 - 100 = -96
    // from the right. At 1e30 the cap must hold although the damage does not fit an int.
    struct Case {
        const char* what;
        int presetStun;
        float dz, damage, factor;
        int stun, duration;
        float speed, side;
        int noDamage, slowed;
    } cases[] = {
        {"damage 10 from the left", 0, -50, 10, 0.85f, 20, 20, 30 * 0.85f, 104, 0, 1},
        {"damage 10 from the right", 0, 50, 10, 0.85f, 20, 20, 30 * 0.85f, -96, 0, 1},
        {"truncated damage", 0, -50, 2.9f, 1.0f, 4, 4, 30, 4 + 10 * 2.9f, 0, 0},
        {"damage 30 caps at 45", 0, -50, 30, 1.0f, 45, 45, 30, 304, 0, 0},
        {"damage 40 caps at 45", 0, -50, 40, 1.0f, 45, 45, 30, 404, 0, 0},
        {"huge damage caps at 45", 0, -50, 1e30f, 1.0f, 45, 45, 30, 1e31f, 0, 0},
        {"stun added, then capped", 20, -50, 15, 1.0f, 45, 45, 30, 154, 0, 0},
        {"damage 0.0001: no stun, duration is the timer", 20, -50, 0.0001f, 1.0f, 20, 20, 30,
         4 + 10 * 0.0001f, 0, 0},
        {"light hit: no stun, slow-down or push", 6, -50, -1.0f, 0.5f, 6, 6, 30, 4, 1, 1},
        {"ram contact: from equals at, no push", 0, 0, 10, 0.85f, 20, 20, 30 * 0.85f, 4, 0, 1},
    };
    for (const Case& c : cases) {
        // Each case starts from a preset stun and an empty spark pool, otherwise stun would add up
        // from row to row and the spark index checked below would shift.
        WpnTestStun(1, c.presetStun);
        RacerState* r = RcrGetState(1);
        // The case before may have slowed and pushed this same racer, so both speeds go back to
        // the values the table is worked out from.
        r->speed = 30.0f;
        r->sideSpeed = 4.0f;
        HitFrom(1, 0, c.dz, c.damage, c.factor);
        EXPECT_EQ(WpnGetStunTimer(1), c.stun) << c.what;
        // The duration is the whole timer after the hit, not just what the hit added: preset 20
        // and damage 0.0001 add nothing, yet the duration reads 20.
        EXPECT_EQ(WpnGetStunDuration(1), c.duration) << c.what;
        EXPECT_FLOAT_EQ(r->speed, c.speed) << c.what;
        EXPECT_FLOAT_EQ(r->sideSpeed, c.side) << c.what;
        // A preset stun took spark 0.
        const HitSpark* s = WpnGetHitSpark(1, c.presetStun > 0 ? 1 : 0);
        ASSERT_EQ(s->active, 1) << c.what;
        EXPECT_EQ(s->noDamage, c.noDamage) << c.what;
        // `slowed` records that the factor was below 1, not that speed was lost: the light hit
        // with factor 0.5 sets it while the speed stays at 30.
        EXPECT_EQ(s->slowed, c.slowed) << c.what;
        EXPECT_EQ(s->age, 0) << c.what;
        EXPECT_EQ(WpnGetStunTimer(0), 0) << c.what << ": the other racer is untouched";
        if (c.damage > 0.0f) {
            // The spark rides on the side the hit came from.
            float aim[3];
            Aim(1, aim);
            // The sign picks the side: dz -50 puts the spark one hit radius towards -z, dz 50 one
            // towards +z, and dz 0 leaves it on the aim point itself.
            const float side = c.dz == 0 ? 0.0f : c.dz > 0 ? 1.0f : -1.0f;
            EXPECT_FLOAT_EQ(s->pos[0], aim[0]) << c.what;
            EXPECT_FLOAT_EQ(s->pos[1], aim[1]) << c.what;
            EXPECT_FLOAT_EQ(s->pos[2], aim[2] + side * RcrGetHitRadius(1)) << c.what;
        }
    }
}

TEST_F(WpnHitTest, SeventeenthLiveSparkCancelsTheHit) {
    // Hits with negative damage take a spark but add no stun, slow-down or push, so they fill
    // racer 1's sparks while its other values stay at their start.
    for (int i = 0; i < kWpnHitSparks; ++i) HitFrom(1, 0, -50, -1.0f, 1.0f);
    EXPECT_EQ(WpnHasHitSpark(1), 1);
    EXPECT_EQ(WpnHasHitSpark(0), 0);
    // A hit needs a free spark before it may change the racer. With none left, stun, factor and
    // push are all dropped together, not only the flash.
    HitFrom(1, 0, -50, 10.0f, 0.5f);
    EXPECT_EQ(WpnGetStunTimer(1), 0) << "no stun";
    EXPECT_EQ(RcrGetState(1)->speed, 30.0f) << "no slow-down";
    EXPECT_EQ(RcrGetState(1)->sideSpeed, 4.0f) << "no push";
    // The light flashes die at age 16; then the hit lands.
    for (int step = 0; step < 16; ++step) WpnUpdateHitSparks();
    EXPECT_EQ(WpnHasHitSpark(1), 0);
    // The same hit now finds a free spark and takes full effect: 2 * 10 = 20 frames of stun and 30
    // * 0.5 = 15 speed.
    HitFrom(1, 0, -50, 10.0f, 0.5f);
    EXPECT_EQ(WpnGetStunTimer(1), 20);
    EXPECT_EQ(RcrGetState(1)->speed, 15.0f);
}

TEST_F(WpnHitTest, StunCountsDownAndSparksRideOnTheRacer) {
    HitFrom(1, 0, -50, 10.0f, 1.0f);
    // Five steps more than the 20 frames of stun show that the timer stops at 0 and does not go
    // negative.
    for (int step = 1; step <= 25; ++step) {
        WpnUpdateHitTimers();
        EXPECT_EQ(WpnGetStunTimer(1), std::max(20 - step, 0)) << step;
    }
    EXPECT_EQ(WpnGetStunDuration(1), 20) << "the duration stays as the hit set it";
    // A damaging spark follows its racer and lives 64 steps.
    RcrGetState(1)->body[0].start[0] += 300.0f;
    float aim[3];
    Aim(1, aim);
    const HitSpark* s = WpnGetHitSpark(1, 0);
    // The age is 1 after the first pass although 25 timer steps came before: WpnUpdateHitTimers
    // counts the stun only, and WpnUpdateHitSparks alone ages the sparks. These 63 passes leave
    // the spark on its last live step, and the next one ends it.
    for (int step = 1; step < 64; ++step) {
        WpnUpdateHitSparks();
        ASSERT_EQ(s->active, 1) << step;
        EXPECT_EQ(s->age, step);
    }
    EXPECT_FLOAT_EQ(s->pos[0], aim[0]);
    WpnUpdateHitSparks();
    EXPECT_EQ(s->active, 0);
}

// Racer 0 rams racer 1 while in its special action: the hit arrives through
// the motion physics, with the energy damage and the charge cut.
TEST_F(WpnHitTest, RamHitsTheRival) {
    for (int mode : {3, 4}) {
        for (int mech : {0, 8}) {
            // Road and race are built anew for every pair of mode and mech, as the ram changes
            // both racers, the charge and the sparks.
            LoadRoad(100, 0);
            Context(2, mode);
            RacerState* a = MotTestRacer(0, mech, -2, 0, 0, 1, 0);
            // The pose is saved at x = -2 and the racer then put at x = 0, which gives this step a
            // movement of 2 along the heading. As the position is written directly, the capsule
            // has to be updated by hand before the contact test.
            MotSavePose(a);
            a->pos[0] = 0;
            MotUpdateCapsule(a);
            a->speed = 30;
            a->historyIndex = 0;
            a->history[0][0] = -1;
            a->history[1][0] = -5;
            RacerState* b = MotTestRacer(1, 2, 40, 0, 0, 1, 0);
            a->dash = 1;
            MdlReset();
            // The ram is tied to racer 0's special action, so the action is set directly after
            // MdlReset has cleared the model state.
            MdlGetAnim(0)->action = 1;
            LockInit(RaceGetContext());
            RaceGetContext()->raceTimer = 1;
            // Starting at 100 makes the cut visible: the ram leaves the rival a quarter of its
            // charge, 25.
            LockGetRecord(1)->charge = 100;
            MotMoveRacer(0, a, 1, 0);
            const std::string what = "mode " + std::to_string(mode) + ", mech " + std::to_string(mech);
            EXPECT_EQ(b->energy, 0.0f) << what;
            // By the rule of two frames for each point of damage, 20 frames match a hit of 10. The
            // rammer itself must stay without stun.
            EXPECT_EQ(WpnGetStunTimer(1), 20) << what;
            EXPECT_EQ(WpnGetStunDuration(1), 20) << what;
            EXPECT_EQ(WpnGetStunTimer(0), 0) << what;
            EXPECT_EQ(LockGetRecord(1)->charge, 25) << what;
            const HitSpark* s = WpnGetHitSpark(1, 0);
            ASSERT_EQ(s->active, 1) << what;
            EXPECT_EQ(s->slowed, 1) << what;
            float aim[3];
            Aim(1, aim);
            EXPECT_EQ(std::vector<float>(s->pos, s->pos + 3), std::vector<float>(aim, aim + 3))
                << what << ": from equals at, the spark sits on the aim point";
        }
    }
    // The special action set above lives outside the fixture, so it is cleared before another test
    // can find it.
    MdlReset();
}

TEST_F(WpnHitTest, TenRowsAndChecksAtEveryTable) {
    Context(10);
    // Each racer gets its own damage, 1 to 10, and so its own stun, 2 to 20 frames. A hit written
    // to the wrong row would show up as a wrong number.
    for (int i = 0; i < 10; ++i) HitFrom(i, 0, -50, float(i + 1), 1.0f);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(WpnGetStunTimer(i), 2 * (i + 1)) << i;
    // Outside the race: 0 read, nothing written.
    for (int n : {-1, 10, 11}) {
        const float p[3] = {0, 0, 0};
        WpnApplyHit(n, 1, p, p, 0, 10.0f, 0.5f);
        EXPECT_EQ(WpnGetStunTimer(n), 0) << n;
        EXPECT_EQ(WpnGetStunDuration(n), 0) << n;
        EXPECT_EQ(WpnGetHitCount(n), 0) << n;
        // A radius of 1e9 would reach a racer anywhere on the course, so the 0 can only come from
        // the check of the index.
        EXPECT_EQ(WpnTestRacerSphere(n, p, 1e9f), 0) << n;
        EXPECT_EQ(WpnCreate(0, 0, n), nullptr) << n;
    }
    // Row 5 still holds 12 frames from the hits above. The getter must go by the racer count of
    // the race, not by the size of the table.
    RaceGetContext()->racerCount = 3;
    EXPECT_EQ(WpnGetStunTimer(5), 0) << "racer 5 is not in a race of three";
    for (int slot : {-1, 11, 100}) {
        const float p[3] = {0, 0, 0};
        WpnSpawnObjectSparks(slot, p);
        EXPECT_EQ(WpnGetObjectSpark(slot), nullptr);
    }
    for (int slot = 0; slot < kWpnObjectSparks; ++slot) EXPECT_EQ(WpnGetObjectSpark(slot)->active, 0);
    // The end of the slots clears every row's stun, past the racer count too.
    FxExit();
    // With the count back at ten the loop also checks rows 3 to 9, which lay outside the race of
    // three when FxExit ran.
    RaceGetContext()->racerCount = 10;
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(WpnGetHitState(i)->stunTimer, 0) << i;
        EXPECT_EQ(WpnGetHitState(i)->stunDuration, 0) << i;
        EXPECT_EQ(WpnGetHitState(i)->recentHits, 0) << i;
        EXPECT_EQ(WpnGetHitState(i)->recentHitTimer, 0) << i;
    }
}

TEST_F(WpnHitTest, WeaponIdsAndDispatch) {
    // The ids that make no object; those with a type are built in the types'
    // own suites.
    for (int kind : {0, 1, 2, -1})
        for (int id : {0, 1, 2, 3, 7, 8, 100, 101, 999, -1}) {
            // The skipped pairs do build an object, and this loop only asks for null. Kind 0
            // leaves out ids 0 to 2, kind 1 ids 0 to 7, 101 and 999; id 100 stays in and must give
            // nothing for every kind.
            if (kind == 1 && (id == 101 || id == 999)) continue;  // built: salvo_test
            if (kind == 0 && id >= 0 && id <= 2) continue;        // built: pri_test
            if (kind == 1 && id >= 0 && id <= 2) continue;        // built: spc_test
            if (kind == 1 && id >= 3 && id <= 7) continue;        // built: spc_shots_test
            EXPECT_EQ(WpnCreate(kind, id, 0), nullptr) << kind << " " << id;
        }
    EXPECT_EQ(WpnGetHitCountLimit(), 50);
    EXPECT_FALSE(WpnIsFireLocked());
    // The dispatch functions take a WeaponObject pointer and go by its type, so types 15 and 16
    // are passed as the header inside a whole record, with memory there for the type's own fields.
    SalvoWeapon salvoRecord{};
    RibbonWeapon ribbonRecord{};
    salvoRecord.header = {15, 0};
    ribbonRecord.header = {16, 1};
    WeaponObject &salvo = salvoRecord.header, &ribbon = ribbonRecord.header;
    WeaponObject unknown{13, 0}, rapid{1, 0};
    EXPECT_TRUE(WpnIsReady(&salvo));
    EXPECT_TRUE(WpnIsReady(&ribbon));
    EXPECT_FALSE(WpnIsReady(&unknown));
    EXPECT_FALSE(WpnIsReady(&rapid));
    EXPECT_FALSE(WpnIsReady(nullptr));
    // Firing a type 15 asks for the special action; an unknown type does nothing.
    MdlReset();
    // A decided race blocks every shot, so the flag has to be 0 for the first two calls. Later the
    // same salvo object is fired with the flag at 1, which leaves the flag as the only difference.
    RaceGetContext()->decided = 0;
    WpnFire(&unknown);
    EXPECT_FALSE(MdlIsCrashing(0));
    WpnFire(&salvo);
    EXPECT_TRUE(MdlIsCrashing(0));
    MdlReset();
    RaceGetContext()->decided = 1;
    WpnFire(&salvo);
    EXPECT_FALSE(MdlIsCrashing(0)) << "no weapon fires once the race is decided";
    // Fire, update, release and free must each accept a null object, because a slot without a
    // weapon holds one. Getting through the calls is the whole check.
    WpnFire(nullptr);
    WpnUpdate(nullptr);
    WpnRelease(nullptr);
    WpnFree(nullptr);
    MdlReset();
}

// Mech 0 has no special object: its special button starts the special action
// once the charge is full and the race timer has started.
TEST_F(WpnHitTest, FireWithoutASpecialObject) {
    RaceContext* ctx = RaceGetContext();
    // Id 100 makes no object for the special kind, so after FxInit the special slot is empty and
    // FxFire has to fall back on the special action.
    ctx->entry[0].specialWeapon = 100;
    ctx->entry[0].mechId = 0;
    FxInit(ctx);
    LockInit(ctx);
    // The full charge is read from the record after LockInit has filled it, so the table tests the
    // edge itself: one frame short does nothing, exactly full starts the action.
    LockRecord* rec = LockGetRecord(0);
    struct Case {
        const char* what;
        int timer, ownerKind, charge;
        bool action;
    } cases[] = {
        {"one frame short of full", 5, 0, rec->fullFrames - 1, false},
        {"full", 5, 0, rec->fullFrames, true},
        {"timer -1", -1, 0, rec->fullFrames, false},
        {"timer 0", 0, 0, rec->fullFrames, true},
        {"owner kind 1", 5, 1, rec->fullFrames, false},
    };
    for (const Case& c : cases) {
        // The action stays on once started, so without a reset in every round a case that expects
        // none would see the one before.
        MdlReset();
        ctx->raceTimer = c.timer;
        rec->charge = c.charge;
        FxFire(c.ownerKind, 0, 1);
        EXPECT_EQ(MdlIsCrashing(0), c.action) << c.what;
        // FxFire only starts the action. The charge must read the same before and after, whether
        // the shot was accepted or not.
        EXPECT_EQ(rec->charge, c.charge) << c.what << ": the action spends the charge itself";
    }
    FxFire(0, 10, 1);  // no such racer
    FxRelease(0, -1);
    MdlReset();
}

// The sound id depends on the code, on the racer and, for code 4, on the mech. For codes 1 and 4
// racer 1's id lies 21 above racer 0's, as 9 and 30 or 12 and 33. Mechs 3 and 7 get 18 and 39 for
// code 4, the others here 12 and 33. Codes 0, 2, 11 and 16 request nothing.
TEST_F(WpnHitTest, WeaponSoundsByCode) {
    struct Case {
        int racer, mech, code;
        int play;  // id, -1 none
    } cases[] = {
        {0, 2, 1, 9},   {1, 2, 1, 30},  {0, 1, 4, 12},  {1, 11, 4, 33}, {0, 3, 4, 18},
        {1, 7, 4, 39},  {0, 0, 4, 12},  {1, 4, 4, 33},  {0, 2, 5, 43},  {1, 2, 6, 21},
        {0, 2, 12, 8},  {1, 2, 13, 29}, {0, 2, 14, 8},  {1, 2, 15, 38}, {0, 2, 2, -1},
        {0, 2, 11, -1}, {0, 2, 16, -1}, {0, 2, 0, -1},
    };
    for (const Case& c : cases) {
        RaceGetContext()->entry[c.racer].mechId = c.mech;
        // The log keeps growing across calls, so it is emptied for each case; otherwise neither
        // "empty" nor "exactly one request" could be checked.
        SysClearSeRequestLog();
        WpnPlaySe(c.racer, c.code, 1);
        const auto& log = SysGetSeRequestLog();
        const std::string what = "racer " + std::to_string(c.racer) + ", mech " +
                                 std::to_string(c.mech) + ", code " + std::to_string(c.code);
        if (c.play < 0) {
            EXPECT_TRUE(log.empty()) << what;
        } else {
            ASSERT_EQ(log.size(), 1u) << what;
            EXPECT_EQ(log[0].id, c.play) << what;
            EXPECT_EQ(log[0].command, 1) << what;
        }
    }
    // Stops: the gun loop, and the volley loop of the mechs that have it.
    struct Stop {
        int racer, mech, code;
        int stop;  // id, -1 none
    } stops[] = {{0, 2, 1, 9}, {1, 2, 1, 30}, {0, 3, 4, 18}, {1, 7, 4, 39}, {0, 1, 4, -1},
                 {0, 0, 4, -1}, {0, 2, 13, -1}};
    for (const Stop& c : stops) {
        RaceGetContext()->entry[c.racer].mechId = c.mech;
        SysClearSeRequestLog();
        WpnStopSe(c.racer, c.code);
        const auto& log = SysGetSeRequestLog();
        // Code 4 is stopped only for mechs 3 and 7, whose volley sound loops. For mechs 0 and 1
        // the stop must not even reach the log.
        if (c.stop < 0) {
            EXPECT_TRUE(log.empty()) << c.code << " mech " << c.mech;
        } else {
            ASSERT_EQ(log.size(), 1u) << c.code;
            EXPECT_EQ(log[0].id, c.stop) << c.code;
            // Command 2 is the stop request, where WpnPlaySe logged 1, with the same id the
            // matching play uses.
            EXPECT_EQ(log[0].command, 2) << c.code;
        }
    }
}

// ---- stun pose ---------------------------------------------------------------------

class WpnPoseTest : public WpnHitTest {
protected:
    // Racer n's stun at 45 frames, duration 45, tilt state reset.
    static void StunAtCap(int n) {
        // One apply and restore without stun brings the kept tilt back to upright. Damage 30 would
        // give 60 frames and is held at 45, and as both points are equal and the factor is 1,
        // neither push nor slow-down disturbs the pose.
        WpnApplyStunPose(n);
        WpnRestoreStunPose(n);
        const float p[3] = {0, 0, 0};
        WpnApplyHit(n, 1, p, p, 0, 30.0f, 1.0f);
        ASSERT_EQ(WpnGetStunTimer(n), 45);
        ASSERT_EQ(WpnGetStunDuration(n), 45);
    }
};

TEST_F(WpnPoseTest, TiltAndHopAtTheClamp) {
    // `m` is the height of the hop in hit radii: 2 for racer 0 and 5 for racer 1. `tiltZ` is the
    // sign of the sideways tilt, which the pose word turns round.
    struct Case {
        int racer;
        float poseWord;
        float m, tiltZ;
    } cases[] = {
        {0, 0.0f, 2, 1},
        {1, 0.0f, 5, 1},
        {1, 0.5f, 5, -1},  // a pose word above 0 tilts the other way
    };
    for (const Case& c : cases) {
        WpnTestStun(0, 0);
        RacerState* r = RcrGetState(c.racer);
        r->poseWord[1] = c.poseWord;
        StunAtCap(c.racer);
        // The whole record is copied after the hit and before the pose, so the comparison at the
        // end covers every field the pose might touch.
        const RacerState before = *r;
        WpnApplyStunPose(c.racer);
        // Up (0, 1, 0) turned 90 degrees about the heading (+x) is +z; a
        // tenth of it joins the kept up vector.
        const float len = std::sqrt(1.0f + 0.01f);
        // The kept up vector (0, 1, 0) plus a tenth of (0, 0, 1) is (0, 0.1 on z) with length
        // sqrt(1.01), about 1.005. Normalised, that gives about 0.995 on y and 0.0995 on z.
        EXPECT_NEAR(r->normal[0], 0.0f, 1e-6f) << c.racer;
        EXPECT_NEAR(r->normal[1], 1.0f / len, 1e-6f) << c.racer;
        EXPECT_NEAR(r->normal[2], c.tiltZ * 0.1f / len, 1e-6f) << c.racer;
        EXPECT_FLOAT_EQ(r->pos[1], before.pos[1] + c.m * r->hitRadius) << c.racer << ": the hop";
        WpnRestoreStunPose(c.racer);
        // Only putting saved values back passes a bytewise comparison; turning the tilt back by
        // calculation would leave rounding differences that add up from frame to frame.
        EXPECT_EQ(std::memcmp(&before, r, sizeof before), 0) << c.racer << ": bit-identical";
    }
}

TEST_F(WpnPoseTest, UntiltedWithoutStunAndKeptWhilePaused) {
    RacerState* r = RcrGetState(1);
    const RacerState still = *r;
    WpnApplyStunPose(1);
    EXPECT_EQ(std::memcmp(&still, r, sizeof still), 0) << "no stun: drawn unchanged";
    WpnRestoreStunPose(1);

    StunAtCap(1);
    WpnApplyStunPose(1);
    const float tilt[3] = {r->normal[0], r->normal[1], r->normal[2]};
    WpnRestoreStunPose(1);
    // Five steps take the timer from 45 to 40, so a tilt worked out anew would differ. While
    // paused the pose must repeat the last one.
    for (int i = 0; i < 5; ++i) WpnUpdateHitTimers();
    RaceGetContext()->paused = 1;
    const RacerState before = *r;
    WpnApplyStunPose(1);
    for (int k = 0; k < 3; ++k) EXPECT_FLOAT_EQ(r->normal[k], tilt[k]) << "the last tilt again";
    WpnRestoreStunPose(1);
    RaceGetContext()->paused = 0;
    EXPECT_EQ(std::memcmp(&before, r, sizeof before), 0);
    // Unpaused the wobble moves on towards the turned up vector.
    WpnApplyStunPose(1);
    // Each unpaused apply adds to the tilt kept from the last one, not to the racer's own up
    // vector, so the lean grows beyond the first 0.0995.
    EXPECT_GT(r->normal[2], tilt[2]);
    WpnRestoreStunPose(1);
    // Off land there is no hop.
    RaceGetContext()->courseClass = 1;
    WpnApplyStunPose(1);
    EXPECT_EQ(r->pos[1], before.pos[1]);
    WpnRestoreStunPose(1);
    RaceGetContext()->courseClass = 0;
}

// ---- geometry ------------------------------------------------------------------------

TEST_F(WpnHitTest, GeometryHelpers) {
    // A heading of (0, 0, -1) is the zero turn, so the offset comes back unchanged. With an east
    // heading the same forward vector must land on (1, 0, 0).
    const float fwd[3] = {0, 0, -1}, off[3] = {3, 4, 5};
    float out[3];
    WpnRotateByHeading(out, off, fwd);
    EXPECT_EQ(std::vector<float>(out, out + 3), (std::vector<float>{3, 4, 5}));
    const float east[3] = {1, 0, 0};
    WpnRotateByHeading(out, fwd, east);
    MotExpectVec(out, 1, 0, 0, 1e-6f, "forward turned east");
    // A unit z past 1 by rounding stays a number.
    const float over[3] = {0, 0, -1.0000001f};
    WpnRotateByHeading(out, off, over);
    EXPECT_FALSE(std::isnan(out[0]) || std::isnan(out[2]));

    // Plane crossing, and a segment parallel to the wall.
    const float wall[6] = {100, 0, 0, -1, 0, 0};
    const float a[3] = {0, 5, 7}, b[3] = {200, 5, 7};
    SpcIntersectSegmentPlane(out, a, b, wall);
    MotExpectVec(out, 100, 5, 7, 1e-4f, "crossing");
    const float c[3] = {0, 9, 9};
    SpcIntersectSegmentPlane(out, a, c, wall);
    MotExpectVec(out, 100, 0, 0, 0, "parallel: the hit point");

    // Racer spheres are strict; neighbours by rank: the leader tests only
    // the racer behind.
    Context(3);
    float aim[3];
    Aim(1, aim);
    const float r = RcrGetHitRadius(1);
    // The point lies exactly the racer's radius plus the probe's 2 from the aim point. Touching
    // does not count as a hit; moving it 0.01 closer does.
    float p[3] = {aim[0] + r + 2.0f, aim[1], aim[2]};
    EXPECT_EQ(WpnTestRacerSphere(1, p, 2.0f), 0);
    p[0] -= 0.01f;
    EXPECT_EQ(WpnTestRacerSphere(1, p, 2.0f), 1);
    // The -7 is no racer index, so reading 1 afterwards proves that the call wrote the result.
    int32_t hit = -7;
    EXPECT_EQ(WpnTestNeighbourHit(1, nullptr, p, 2.0f, 29, &hit), 1);
    EXPECT_EQ(hit, 1);
    // The first argument is a rank, and a racer is not tested against itself. The point lies at
    // racer 1, which holds rank 2, so ranks 1 and 3 find it and rank 2 does not.
    EXPECT_EQ(WpnTestNeighbourHit(2, nullptr, p, 2.0f, 29, &hit), -1) << "rank 2 tests 1 and 3";
    EXPECT_EQ(WpnTestNeighbourHit(3, nullptr, p, 2.0f, 29, &hit), 1);
    EXPECT_EQ(WpnTestNeighbourHit(1, nullptr, p, 2.0f, 28, &hit), -1) << "bit 1 unset";
}

// ---- assets, pools and drawing ----------------------------------------------------------

// The sheets pass the set's alpha test (GREATER 0.1) in every cell and are
// clear where nothing is drawn; the puff's cell keeps its border clear.
TEST(EffectArt, SheetsWithRealAlphaInEveryCell) {
    const ToolImage sheets[3] = {ToolMakeEffectAtlas(), ToolMakeBurstSheet(), ToolMakeSparkSheet()};
    constexpr int kAlphaRef = 26;
    for (int k = 0; k < 3; ++k) {
        const ToolImage& im = sheets[k];
        ASSERT_EQ(im.width, 256u);
        ASSERT_EQ(im.height, 256u);
        ASSERT_EQ(im.format, uint32_t(GL_RGBA));
        // Pixels are stored row by row with four bytes each, alpha last. Cells are 64 pixels wide,
        // four to a row: cell 6 is column 2, row 1 and starts at (128, 64).
        const auto alpha = [&](int x, int y) { return int(im.pixels[(size_t(y) * 256 + x) * 4 + 3]); };
        for (int cell = 0; cell < 16; ++cell) {
            int top = 0, corner = alpha((cell % 4) * 64, (cell / 4) * 64);
            for (int y = 0; y < 64; ++y)
                for (int x = 0; x < 64; ++x) top = std::max(top, alpha((cell % 4) * 64 + x, (cell / 4) * 64 + y));
            EXPECT_GT(top, kAlphaRef) << "sheet " << k << ", cell " << cell;
            // The beam quarter is a band that runs on through its cells.
            const bool band = k == 0 && (cell == 10 || cell == 11 || cell == 14 || cell == 15);
            if (!band) { EXPECT_LE(corner, kAlphaRef) << "sheet " << k << ", cell " << cell; }
        }
    }
    int border = 0;
    for (int i = 0; i < 64; ++i)
        for (int d = 0; d < 4; ++d) {
            // Reads the first sheet's cell 0, four pixels deep from all four edges, and keeps the
            // highest alpha. Anything visible there would show as a hard edge on the drawn quad.
            const auto a = [&](int x, int y) { return int(sheets[0].pixels[(size_t(y) * 256 + x) * 4 + 3]); };
            border = std::max({border, a(i, d), a(d, i), a(i, 63 - d), a(63 - d, i)});
        }
    EXPECT_LE(border, kAlphaRef) << "the puff's border";
}

// The smallest model a pack can be tested with: one node, one surface, one box and no texture.
ToolModel BoxModel(uint32_t id) {
    ToolModelNode n;
    n.id = id;
    ToolModelSurface s;
    s.blocks.push_back(ToolMeshBox(4, 4, 4));
    n.surfaces.push_back(s);
    ToolModel m;
    m.nodes.push_back(n);
    return m;
}

class WpnGlTest : public GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        ASSERT_TRUE(ToolMakeDataDirs(dir_.path()));
        MotTestContext(2);
        for (int i = 0; i < 2; ++i) MotTestRacer(i, 2, 0, 0, 200.0f * i, 1, 0);
    }
    void TearDown() override {
        // The effects' textures and models go while the GL context still exists, so this comes
        // before the base class ends it.
        FxExit();
        GlTest::TearDown();
    }
    // Spawns one of every effect and runs a step and a draw of the pools.
    static void ExerciseEffects() {
        const float a[3] = {-10, -10, 0}, b[3] = {10, -10, 0}, wall[6] = {0, -10, 0, -1, 0, 0};
        WpnSpawnBurst(a, b, wall, 0);
        float at[3];
        RcrGetBodyPoint(1, 0, at);
        const float from[3] = {at[0], at[1], at[2] - 50};
        WpnApplyHit(1, 1, from, at, 0, 10.0f, 0.5f);
        WpnSpawnObjectSparks(3, a);
        FxUpdate();
        FxDraw();
    }

    TempDir dir_;
    // Built from dir_ and so declared after it. Members are destroyed in reverse order, which
    // leaves the directory before it is deleted.
    WorkingDir cwd_{dir_.path()};
};

TEST_F(WpnGlTest, BadEffectFilesAreSafe) {
    struct Case {
        const char* what;
        // ASSERT_TRUE returns from the function it stands in, so these lambdas return void, and a
        // failed write ends the lambda but not the test.
        std::function<void()> write;
        int models;  // pair models loaded
        int sheets;  // textures of "Effect2"
    } cases[] = {
        {"no files", [] {}, 0, 0},
        {"models in the texture-set slots",
         [] {
             ToolPack p;
             // Ten models fill five pairs of a texture set and a model. The five in the
             // texture-set slots must be refused and the other five kept, hence 5 models and no
             // sheets.
             for (int i = 0; i < 10; ++i) ToolPackAddModel(&p, BoxModel(uint32_t(i + 1)));
             ToolPackAddEnd(&p);
             ASSERT_TRUE(ToolWritePack("Data/MOD/Effect.mod", p));
         },
         5, 0},
        {"a truncated pack",
         [] {
             ToolPack p;
             ToolPackAddSkip(&p, 3, 4);
             ToolPackAddModel(&p, BoxModel(1));
             p.bytes.resize(p.bytes.size() - 7);
             ASSERT_TRUE(ToolWritePack("Data/MOD/Effect.mod", p));
         },
         0, 0},
        {"one sheet of three",
         [] { ASSERT_TRUE(ToolWriteTexturePack("Data/TEX/Effect2.tex", {ToolMakeEffectAtlas()})); }, 0,
         1},
        {"an empty sheet file", [] { ASSERT_TRUE(ToolWriteBytes("Data/TEX/Effect2.tex", {})); }, 0, 0},
    };
    for (const Case& c : cases) {
        // All cases write to the same directory, so the files of the case before are removed
        // first; "no files" would otherwise hold only because it comes first.
        std::remove("Data/MOD/Effect.mod");
        std::remove("Data/TEX/Effect2.tex");
        c.write();
        FxInit(RaceGetContext());
        int models = 0;
        for (int i = 0; i < kWpnEffectPairs; ++i) {
            EXPECT_EQ(WpnGetEffectPair(i)->textureSet, nullptr) << c.what;
            models += WpnGetEffectPair(i)->model != nullptr;
        }
        EXPECT_EQ(models, c.models) << c.what;
        // The set exists even when its file is missing or empty, with a count of 0, so drawing
        // code has to go by the count and not by the pointer.
        ASSERT_NE(WpnGetEffectSet(), nullptr) << c.what;
        EXPECT_EQ(WpnGetEffectSet()->count, c.sheets) << c.what;
        // 516 is GL_GREATER. The alpha test is set up whether or not any sheet was loaded.
        EXPECT_EQ(WpnGetEffectSet()->alphaFunc, 516u) << c.what;
        ExerciseEffects();
        FxExit();
        EXPECT_EQ(WpnGetEffectSet(), nullptr) << c.what;
        for (int i = 0; i < kWpnEffectPairs; ++i) EXPECT_EQ(WpnGetEffectPair(i)->model, nullptr);
    }
}

TEST_F(WpnGlTest, InitExitAndRaceEndHoldNothing) {
    // Twice in a row, as a replay re-arms, then an end with nothing loaded.
    RaceContext* ctx = RaceGetContext();
    ctx->racerCount = 10;
    FxInit(ctx);
    EXPECT_EQ(FxGetSlotCount(), 10) << "every racer of ten has slots";
    // The second FxInit comes without an FxExit between, so it has to release or reuse what the
    // first one set up. The second FxExit finds nothing left to do.
    FxInit(ctx);
    FxExit();
    FxExit();
    EXPECT_EQ(WpnGetEffectSet(), nullptr);
    for (int i = 0; i < kWpnRacers; ++i) {
        EXPECT_EQ(FxGetWeapon(0, i), nullptr);
        EXPECT_EQ(FxGetWeapon(1, i), nullptr);
    }
    EXPECT_EQ(FxGetWeapon(2, 0), nullptr);
    ctx->racerCount = 2;
    ctx->combat = 1;
    // The race counts as a combat race here, so its end goes through the weapons' clean-up
    // although FxExit has already run.
    RaceEnd();
    EXPECT_EQ(WpnGetEffectSet(), nullptr);
    ctx->combat = 0;
}

TEST_F(WpnGlTest, BurstFromTheGeneratedAtlas) {
    ASSERT_TRUE(ToolWriteEffectArt("Data/TEX", nullptr, nullptr));
    // The race's loaders before it leave the texture folder set, and the
    // models find their textures there.
    PfSetDataDir(PF_DIR_TEX);
    TexSetExtension("tex");  // as the system set-up chooses it
    FxInit(RaceGetContext());
    ASSERT_EQ(WpnGetEffectSet()->count, 3);
    // The same writer's weapon models: five pairs, each with its textured model.
    for (int i = 0; i < kWpnEffectPairs; ++i) {
        const EffectPair* pair = WpnGetEffectPair(i);
        EXPECT_EQ(pair->textureSet, nullptr) << i;
        ASSERT_NE(pair->model, nullptr) << i;
        ASSERT_NE(pair->model->root->pSurface, nullptr) << i;
        EXPECT_NE(pair->model->root->pSurface->texture, nullptr) << i;
    }
    const float a[3] = {-10, -10, 0}, b[3] = {10, -10, 0}, wall[6] = {0, -10, 0, -1, 0, 0};
    WpnSpawnBurst(a, b, wall, 0);
    const Burst* burst = WpnGetBurst(0);
    ASSERT_EQ(burst->active, 1);
    EXPECT_EQ(burst->life, 32);
    // The path from x = -10 to 10 meets the wall at x = 0, and 0.1 along the wall's normal (-1, 0,
    // 0) gives -0.1. Kept off the surface, the blast does not fight the wall for depth.
    MotExpectVec(burst->pos, -0.1f, -10, 0, 1e-6f, "at the wall, off it by 0.1");
    // Raised by 10 it stands at the origin, where the camera looks.
    ClearBlack();
    EffectGlCamera();
    WpnDrawBursts();
    const int flash = EffectGlBrightness(Pixel(320, 240));
    EXPECT_GT(flash, 600) << "the blast starts white-hot";
    EXPECT_EQ(Pixel(5, 5), 0u) << "the atlas cell's clear edge stays clear";
    // 31 of the 32 steps leave the burst on its last live one, where it is drawn at its weakest.
    // The single update after the drawing ends it.
    for (int i = 0; i < 31; ++i) WpnUpdateBursts();
    ASSERT_EQ(burst->active, 1);
    ClearBlack();
    EffectGlCamera();
    WpnDrawBursts();
    const int last = EffectGlBrightness(Pixel(320, 240));
    EXPECT_LT(last, flash / 2) << "and fades out";
    WpnUpdateBursts();
    EXPECT_EQ(burst->active, 0);
    // The fifty-first burst is dropped.
    for (int i = 0; i < kWpnBursts + 1; ++i) WpnSpawnBurst(a, b, wall, 0);
    for (int i = 0; i < kWpnBursts; ++i) EXPECT_EQ(WpnGetBurst(i)->active, 1);
}

TEST_F(WpnGlTest, BlendFunctionRestoredAfterEveryObject) {
    const std::vector<GLint> normal = {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA};
    const std::vector<GLint> other = {GL_ONE, GL_ZERO};
    for (int32_t type : {1, 2, 4, 9, 15, 16}) {
        SalvoWeapon record{};  // zeroed, room for the larger records
        record.header = {type, 0};
        // A blend function no weapon should leave behind is set first, so that finding the normal
        // one afterwards proves WpnDraw set it.
        glBlendFunc(GL_ONE, GL_ZERO);
        WpnDraw(&record.header);
        EXPECT_EQ(EffectGlBlend(), normal) << type;
    }
    for (int32_t type : {0, 12, 14, 17}) {
        // A bare header is enough here, as WpnDraw must turn back on the type alone, before it
        // touches GL state or reads further.
        WeaponObject o{type, 0};
        glBlendFunc(GL_ONE, GL_ZERO);
        WpnDraw(&o);
        EXPECT_EQ(EffectGlBlend(), other) << type << ": an unknown type does nothing";
    }
    WpnDraw(nullptr);
    EXPECT_EQ(EffectGlBlend(), other);
    // The unknown types left GL_ONE, GL_ZERO in place, so normal blending is put back by hand.
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

}  // namespace
