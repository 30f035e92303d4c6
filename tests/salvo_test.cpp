// The salvo (type 15) and the ribbon (type 16) on writer-made flat courses:
// launch, homing, the split, hits on racers and walls, the ribbon's start and
// stop rules, and their draws on the offscreen GL.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "gwlib/src/cam.h"
#include "gwlib/src/mth.h"
#include "gwlib/src/prim.h"
#include "gwlib/src/tex.h"
#include "k3/combat/fx.h"
#include "k3/combat/lock.h"
#include "k3/combat/wpn.h"
#include "k3/race/mdl.h"
#include "k3/shell/pf_data.h"
#include "k3/shell/sound.h"
#include "tests/support/combat_fixture.h"
#include "tests/support/effect_gl.h"
#include "tests/support/gl_fixture.h"
#include "tools/lib/effectgen.h"

namespace {

SalvoWeapon* Salvo(int racer = 0) { return reinterpret_cast<SalvoWeapon*>(FxGetWeapon(1, racer)); }
RibbonWeapon* Ribbon(int racer = 0) {
    return reinterpret_cast<RibbonWeapon*>(FxGetWeapon(1, racer));
}
// The active flag is 0 or 1, so the sum over all slots, lead and children alike, is a count.
int ActiveMissiles(const SalvoWeapon* w) {
    int n = 0;
    for (const SalvoMissile& m : w->missile) n += m.active;
    return n;
}
int ActiveBursts() {
    int n = 0;
    for (int i = 0; i < kWpnBursts; ++i) n += WpnGetBurst(i)->active;
    return n;
}
// Starts of this sound id since the log was cleared.
int Started(int32_t id) {
    int n = 0;
    for (const SeRequest& r : SysGetSeRequestLog()) n += r.command == 1 && r.id == id;
    return n;
}

// The weapon is armed through a real race start, but a test can also write missiles straight into
// their slots with Child and so skip the launch and the split.
class SalvoTest : public CombatTest {
protected:
    // Racer 0 with the salvo, racer 1 (mech 1) 1000 ahead.
    SalvoWeapon* Armed(bool target, int mode = 3) {
        Race({2, 1}, mode);
        // The target must be set before the salvo is fired: the lead takes its target code at
        // launch, 1 for racer 1 or -1 for none.
        LockTestSetTarget(0, target);
        SalvoWeapon* w = Salvo();
        EXPECT_NE(w, nullptr);
        return w;
    }
    // A child flying along +x from x, without a target.
    static void Child(SalvoWeapon* w, int k, float x, float speed) {
        // Only the fields written here change; age, trailCount and hitMark keep what the slot
        // held, so use it on a freshly armed weapon. Slot 0 belongs to the lead, and children take
        // slots 1 to 6.
        SalvoMissile& m = w->missile[k];
        m.active = 1;
        m.targetCode = -1;
        m.pos[0] = x;
        m.pos[1] = 50.0f;
        m.pos[2] = 0.0f;
        m.dir[0] = 1.0f;
        m.dir[1] = m.dir[2] = 0.0f;
        m.launchHeading[0] = 1.0f;
        m.speed = speed;
        // The budget is the distance the missile may still fly, and each step uses up its speed.
        m.budget = 10000.0f;
    }
};

TEST_F(SalvoTest, FireFromAMissingModelStartsAtTheOwner) {
    SalvoWeapon* w = Armed(false);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->header.type, 15);
    EXPECT_EQ(w->header.racer, 0);
    for (const SalvoMissile& m : w->missile) {
        // No mech model: the mount point is the origin, not stack garbage.
        EXPECT_EQ(m.launchOffset[0], 0.0f);
        EXPECT_EQ(m.launchOffset[1], 0.0f);
        EXPECT_EQ(m.launchOffset[2], 0.0f);
        // The top speed comes to 55.56 and the acceleration to 1.852, both per step.
        EXPECT_EQ(m.maxSpeed, 6000.0f * 0.00926f);
        EXPECT_EQ(m.accel, 200.0f * 0.00926f);
        EXPECT_EQ(m.active, 0);
    }
    SysClearSeRequestLog();
    WpnFireSalvo(&w->header);
    const SalvoMissile& lead = w->missile[0];
    ASSERT_EQ(lead.active, 1);
    MotExpectVec(lead.pos, 0, 0, 0, 0, "at the owner");
    // The owner heads along +x, so the tilt gives a direction of about (0.966, 0.259, 0), while
    // launchHeading keeps the level heading.
    const float s15 = std::sin(15.0 * M_PI / 180.0), c15 = std::cos(15.0 * M_PI / 180.0);
    MotExpectVec(lead.dir, c15, s15, 0, 1e-5f, "tilted 15 degrees up");
    MotExpectVec(lead.launchHeading, 1, 0, 0, 0, "the owner's heading");
    EXPECT_FLOAT_EQ(lead.speed, 30.0f * 11.0f / 30.0f);
    EXPECT_EQ(lead.targetCode, -1);
    EXPECT_EQ(lead.budget, 10000.0f);
    EXPECT_EQ(Started(17), 1) << "the launch sound";
}

// The split comes at age 20 in each case. With a target the lead gets there in 10 steps, two ages
// a step, and without one in 20 steps, one age a step.
TEST_F(SalvoTest, LeadSplitsAfterTenStepsWithATargetTwentyWithout) {
    struct Case {
        bool target;
        int mode, steps;
    } cases[] = {{true, 3, 10}, {false, 3, 20}, {true, 4, 10}, {false, 4, 20}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "target " << c.target << " mode " << c.mode);
        SalvoWeapon* w = Armed(c.target, c.mode);
        WpnFireSalvo(&w->header);
        EXPECT_EQ(w->missile[0].targetCode, c.target ? 1 : -1);
        // Stopping one step short proves that the split is not early; the single update further
        // down must then cause it.
        for (int i = 0; i < c.steps - 1; ++i) WpnUpdateSalvo(&w->header);
        ASSERT_EQ(ActiveMissiles(w), 1);
        ASSERT_EQ(w->missile[0].active, 1);
        // Read before the split step, because the children's launch speed is 1.5 times what the
        // lead had going into it.
        const float speed = w->missile[0].speed;
        WpnUpdateSalvo(&w->header);
        // The ended lead keeps its direction, age and target code in slot 0, so the children can
        // be compared with it after the split.
        const SalvoMissile& lead = w->missile[0];
        EXPECT_EQ(lead.active, 0);
        EXPECT_EQ(lead.age, 20);
        EXPECT_EQ(ActiveMissiles(w), 6);
        for (int k = 1; k <= 6; ++k) {
            const SalvoMissile& m = w->missile[k];
            EXPECT_EQ(m.age, c.target ? 21 : 20) << k << ": a homing child aged in its first step";
            EXPECT_EQ(m.targetCode, lead.targetCode) << k;
            const float launched = speed * 1.5f;
            // A child gains speed only while below its top speed, and a faster start is not cut
            // back. A lead at 20 gives 30, then 31.852 after the first step; a lead at 40 gives
            // 60, which is above 55.56 and stays 60.
            EXPECT_EQ(m.speed, launched < m.maxSpeed ? launched + m.accel : launched) << k;
            EXPECT_NEAR(MthDot3(m.dir, m.dir), 1.0f, 1e-5f) << k;
            // A dot product above 0.9 of unit vectors means less than about 26 degrees from the
            // lead.
            EXPECT_GT(MthDot3(m.dir, lead.dir), 0.9f) << k << ": close around the lead";
            EXPECT_EQ(m.trailCount, 1) << k << ": moved in the split step";
        }
        // The fan is symmetric about the lead: child k and child 7 - k.
        float sum[3] = {};
        for (int k = 1; k <= 6; ++k)
            for (int i = 0; i < 3; ++i) sum[i] += w->missile[k].dir[i];
        // In a symmetric fan the sideways parts cancel, so the normalized sum must point within
        // about 8 degrees of the lead. One child thrown to the wrong side would pull it off.
        MthNormalize3(sum);
        EXPECT_GT(MthDot3(sum, lead.dir), 0.99f);
        // The salvo cannot be fired again while a child flies.
        WpnFireSalvo(&w->header);
        EXPECT_EQ(w->missile[0].active, 0);
    }
}

TEST_F(SalvoTest, ChildrenHomeOntoTheTargetAndHitIt) {
    struct Case {
        int mode;
        float damage;
    } cases[] = {{3, 0.01f * 3.0f}, {4, 0.01f * 12.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode);
        SalvoWeapon* w = Armed(true, c.mode);
        LockGetRecord(1)->charge = 100;
        WpnFireSalvo(&w->header);
        int step = 0;
        // The loop ends with the first step that stuns racer 1. Clearing the log at the start of
        // every pass leaves only that step's sounds, which lets the explosion count below be
        // matched to the hits.
        for (; step < 200 && WpnGetStunTimer(1) == 0; ++step) {
            SysClearSeRequestLog();
            FxUpdate();
        }
        ASSERT_LT(step, 200) << "no missile reached racer 1";
        // The counter equals the number of updates run. The split falls in the tenth, so a hit by
        // a child in flight needs at least eleven.
        EXPECT_GT(step, 10) << "the children hit, after the split";
        // The fan closes on the target: children may arrive in one step.
        int marked = 0;
        float energy = 1.0f, speed = 30.0f;
        EXPECT_EQ(w->missile[0].hitMark, 0) << "the lead split, it hit nothing";
        for (int k = 1; k <= 6; ++k) {
            const SalvoMissile& m = w->missile[k];
            // No wall stands in the way, so a child that is no longer active must have hit. The
            // marks are still set because nothing is drawn here; drawing clears them.
            EXPECT_EQ(m.hitMark, m.active ? 0 : 1) << k;
            if (!m.hitMark) continue;
            ++marked;
            // Loss is added per hit: three hits leave 0.91 energy in mode 3 and 0.64 in mode 4.
            // Speed is multiplied by 0.95 each time, so 30 falls to about 25.72 after three.
            energy -= c.damage;
            speed *= 0.95f;
        }
        ASSERT_GE(marked, 1);
        // The cap applies before the count-down: three hits leave 29, while five or six are held
        // at 45 and leave 44.
        EXPECT_EQ(WpnGetStunTimer(1), std::min(10 * marked, 45) - 1) << "10 a hit, one count-down";
        EXPECT_FLOAT_EQ(RcrGetState(1)->energy, energy);
        EXPECT_FLOAT_EQ(RcrGetState(1)->speed, speed);
        // The charge goes from 100 to 25 however many children land in the step.
        EXPECT_EQ(LockGetRecord(1)->charge, 25) << "one charge cut a race-timer value";
        EXPECT_EQ(Started(29), 2 * marked) << "the explosion starts twice a hit";
        EXPECT_EQ(WpnGetStunTimer(0), 0) << "never the owner";
    }
}

TEST_F(SalvoTest, LeadHittingInItsSplitStepStillSplits) {
    struct Case {
        int32_t age;
        int children;
    } cases[] = {{18, 6}, {10, 0}, {0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "age " << c.age);
        SalvoWeapon* w = Armed(true);
        WpnFireSalvo(&w->header);
        SalvoMissile& lead = w->missile[0];
        float aim[3];
        RcrGetBodyPoint(1, 0, aim);
        // A homing lead ages by two a step, so 18 reaches 20 in this update and splits even though
        // it also hits. Ages 10 and 0 fall short, and the hit ends the salvo without children.
        lead.age = c.age;
        lead.dir[0] = 1.0f;
        lead.dir[1] = lead.dir[2] = 0.0f;
        // The lead is placed one step of its speed before the body point, so the next move carries
        // it onto the target.
        for (int i = 0; i < 3; ++i) lead.pos[i] = aim[i] - lead.dir[i] * lead.speed;
        WpnUpdateSalvo(&w->header);
        EXPECT_GT(WpnGetStunTimer(1), 0);
        EXPECT_EQ(lead.active, 0);
        EXPECT_EQ(lead.hitMark, 1);
        // The children start at the target and hit it in the same step.
        int launched = 0;
        // A child's first move leaves one trail sample. The active flag would not do here, since a
        // child may be launched and end in the same step.
        for (int k = 1; k <= 6; ++k) launched += w->missile[k].trailCount == 1;
        EXPECT_EQ(launched, c.children);
        for (int i = 0; i < 30; ++i) WpnUpdateSalvo(&w->header);
        EXPECT_EQ(ActiveMissiles(w), 0) << "the salvo ended";
    }
}

TEST_F(SalvoTest, HomingEndsForGoodAfterItsLife) {
    struct Case {
        int mode;
        int32_t lastAge;  // the last age that still homes
    } cases[] = {{3, 99}, {4, 129}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode);
        SalvoWeapon* w = Armed(true, c.mode);
        Child(w, 1, 0.0f, 10.0f);
        w->missile[1].targetCode = 1;
        // The first update still homes at this age and raises it by one, to 100 in mode 3 and 130
        // in mode 4. The second finds the life used up and drops the target, and the third shows
        // that the age then stands still.
        w->missile[1].age = c.lastAge;
        WpnUpdateSalvo(&w->header);
        EXPECT_EQ(w->missile[1].targetCode, 1);
        EXPECT_EQ(w->missile[1].age, c.lastAge + 1);
        WpnUpdateSalvo(&w->header);
        EXPECT_EQ(w->missile[1].targetCode, -1);
        const int32_t age = w->missile[1].age;
        WpnUpdateSalvo(&w->header);
        EXPECT_EQ(w->missile[1].age, age) << "a child without a target no longer ages";
    }
}

TEST_F(SalvoTest, AChildTravelsAtMostTenThousand) {
    SalvoWeapon* w = Armed(false);
    const float top = w->missile[1].maxSpeed;
    // Starting at top speed rules out any acceleration, so each step covers the same 55.56. The
    // far negative x keeps the whole flight well behind both racers.
    Child(w, 1, -100000.0f, top);
    // After 179 steps the child has flown about 9945, still within its budget; step 180 brings it
    // to about 10001 and ends it.
    for (int i = 0; i < 179; ++i) WpnUpdateSalvo(&w->header);
    EXPECT_EQ(w->missile[1].active, 1);
    EXPECT_EQ(w->missile[1].trailCount, 39) << "the trail stops at 39";
    WpnUpdateSalvo(&w->header);
    EXPECT_EQ(w->missile[1].active, 0) << "10000 / 55.56 steps";
}

TEST_F(SalvoTest, AWallEndsTheStepAndTheRestWaits) {
    std::vector<ToolClTriangle> t;
    ToolClAddFloor(&t, -3000, -3000, 3000, 3000, -500, -500, kClRoad);
    CombatAddWallBlock(&t, 300, -400, 400, 400, -500, 500);
    LoadMesh(t);
    SalvoWeapon* w = Armed(false);
    // The wall face is at x = 300. Child 1 would reach 330 and child 2 would reach 320, so both
    // hit it, while child 3 has a free path. Slots are handled in order, and a wall hit ends the
    // update for all later slots.
    Child(w, 1, 280.0f, 50.0f);
    Child(w, 2, 270.0f, 50.0f);
    Child(w, 3, 0.0f, 10.0f);
    SysClearSeRequestLog();
    WpnUpdateSalvo(&w->header);
    EXPECT_EQ(w->missile[1].active, 0);
    EXPECT_EQ(ActiveBursts(), 1);
    EXPECT_EQ(Started(8), 1) << "the owner's explosion";
    EXPECT_EQ(w->missile[2].active, 1);
    EXPECT_EQ(w->missile[2].pos[0], 270.0f) << "not moved in this step";
    EXPECT_EQ(w->missile[3].pos[0], 0.0f);
    WpnUpdateSalvo(&w->header);
    EXPECT_EQ(w->missile[2].active, 0);
    // The first burst is still running when the second starts.
    EXPECT_EQ(ActiveBursts(), 2);
    EXPECT_EQ(w->missile[3].pos[0], 0.0f) << "waits again";
    WpnUpdateSalvo(&w->header);
    EXPECT_GT(w->missile[3].pos[0], 0.0f);
    const Burst* b = WpnGetBurst(0);
    // The burst sits where the path meets the wall, not at 330 where the full step would have
    // ended.
    EXPECT_NEAR(b->pos[0], 300.0f, 0.2f) << "at the wall";
}

TEST_F(SalvoTest, FireRefusedWhileStunned) {
    SalvoWeapon* w = Armed(true);
    // A stun of 4 needs exactly four timer updates to run out, after which the same call fires.
    WpnTestStun(0, 4);
    WpnFireSalvo(&w->header);
    EXPECT_EQ(ActiveMissiles(w), 0);
    for (int i = 0; i < 4; ++i) WpnUpdateHitTimers();
    WpnFireSalvo(&w->header);
    EXPECT_EQ(ActiveMissiles(w), 1);
}

// The ribbon starts on a change of target code, so these tests depend on the order in which
// targets are set and updates are run.
class RibbonTest : public CombatTest {
protected:
    // Racer 0 drives mech 8; racer 1 is its only possible target.
    RibbonWeapon* Armed(float charge) {
        Race({8, 1});
        LockTestSetTarget(0, false);
        // The charge argument acts only as a switch: 1 or more means full, and anything less means
        // short of full by 1.
        ChargeShortOfFull(0, charge >= 1.0f ? 0 : 1);
        RibbonWeapon* w = Ribbon();
        EXPECT_NE(w, nullptr);
        // The last code is kept from race to race: start from none.
        WpnUpdateRibbon(&w->header);
        return w;
    }
    static void Step(RibbonWeapon* w, bool target, int steps = 1) {
        // The target is set once for all the steps, so only the first of them can see the code
        // change.
        LockTestSetTarget(0, target);
        for (int i = 0; i < steps; ++i) WpnUpdateRibbon(&w->header);
    }
};

TEST_F(RibbonTest, StartsOnlyWhenTheTargetTurnsToRacerOneAtFullCharge) {
    RibbonWeapon* w = Armed(0.9f);
    EXPECT_EQ(w->header.type, 16);
    Step(w, true);
    // The refused step still records code 1. That is why filling the charge afterwards does not
    // start the ribbon, and the target must be lost and found again.
    EXPECT_EQ(w->running, 0) << "short of full";
    ChargeShortOfFull(0, 0);
    Step(w, true);
    EXPECT_EQ(w->running, 0) << "full while already targeted: no change of code";
    Step(w, false);
    Step(w, true);
    EXPECT_EQ(w->running, 1);
    EXPECT_EQ(w->sampleCount, 1);
    Step(w, true, 20);
    // One sample from the start and twenty more would make 21, but the count stops at 14.
    EXPECT_EQ(w->sampleCount, 14);
    Step(w, false);
    EXPECT_EQ(w->running, 0) << "the target lost";
}

TEST_F(RibbonTest, AttackClipStopsItAndKeepsTheLastCode) {
    RibbonWeapon* w = Armed(1.0f);
    Step(w, true);
    ASSERT_EQ(w->running, 1);
    MdlRequestClip(0, 3);
    ASSERT_TRUE(MdlIsCrashing(0));
    // During the clip the ribbon stops but does not record that the target is gone. Had it stored
    // "none", the step after MdlReset would see a change to 1 and start again.
    Step(w, false);
    EXPECT_EQ(w->running, 0);
    MdlReset();
    Step(w, true);
    EXPECT_EQ(w->running, 0) << "the code stayed 1 through the clip";
}

TEST_F(RibbonTest, SamplesBesideTheOwner) {
    RibbonWeapon* w = Armed(1.0f);
    Step(w, true);
    float aim[3];
    RcrGetBodyPoint(0, 0, aim);
    const RacerState* r = RcrGetState(0);
    // The anchor mixes two sources: x and z from the racer's position, y from its body point.
    MotExpectVec(w->anchor, r->pos[0], aim[1], r->pos[2], 0, "anchor");
    // The four points lie 25 below the body point and straight across the heading, 46 and 20 out
    // on each side.
    const float y = aim[1] - 25.0f;
    MotExpectVec(w->sample[0][0], 0, y, 46, 1e-5f, "outer left");
    MotExpectVec(w->sample[0][1], 0, y, 20, 1e-5f, "inner left");
    MotExpectVec(w->sample[0][2], 0, y, -46, 1e-5f, "outer right");
    MotExpectVec(w->sample[0][3], 0, y, -20, 1e-5f, "inner right");
    RcrGetState(0)->pos[0] = 50.0f;
    Step(w, true);
    // The newest sample is always at index 0, so moving the owner by 50 shows up there and the old
    // position shifts to index 1.
    EXPECT_EQ(w->sample[0][0][0], 50.0f);
    EXPECT_EQ(w->sample[1][0][0], 0.0f) << "the older sample moved down";
}

TEST_F(RibbonTest, EveryRacerOfTenKeepsItsOwnLastCode) {
    // Racer 9 has the highest index in a race of ten and carries a ribbon like racer 0, so a last
    // code shared or stored out of place would show.
    Race({8, 1, 1, 1, 1, 1, 1, 1, 1, 8});
    RibbonWeapon* w = Ribbon(9);
    ASSERT_NE(w, nullptr);
    LockTestSetCharge(9, 1.0f);
    LockTestSetTarget(9, false);
    // This update records "no target" for racer 9, so that the lock written below counts as a
    // change of code.
    WpnUpdateRibbon(&w->header);
    LockRecord* r = LockGetRecord(9);
    r->targetKind = 0;
    r->targetIndex = 1;
    r->lockFrames = kLockFramesToLock;
    WpnUpdateRibbon(&w->header);
    EXPECT_EQ(w->running, 1) << "racer 9 turned to racer 1";
    EXPECT_EQ(Ribbon(0)->running, 0) << "racer 0's row untouched";
}

TEST_F(SalvoTest, OwnersAndTargetsOutsideTheRaceAreSafe) {
    SalvoWeapon* w = Armed(false);
    // Racer indices run from 0 to 9, so these are one below the range and the first two above it.
    for (int racer : {-1, 10, 11}) {
        EXPECT_EQ(WpnCreate(1, 101, racer), nullptr) << racer;
        EXPECT_EQ(WpnCreate(1, 999, racer), nullptr) << racer;
    }
    // Owners of no racer of this race of two: nothing moves or starts.
    RibbonWeapon ribbon{};
    ribbon.header = {16, 7};
    WpnUpdateRibbon(&ribbon.header);
    EXPECT_EQ(ribbon.running, 0);
    SalvoWeapon stray{};
    stray.header = {15, 7};
    WpnFireSalvo(&stray.header);
    EXPECT_EQ(stray.missile[0].active, 0);
    // A target code naming no racer pulls nowhere.
    Child(w, 1, 0.0f, 10.0f);
    // The race has racers 0 and 1 only. Homing on a missing racer must leave the direction finite
    // and not turn it sideways.
    w->missile[1].targetCode = 6;
    WpnUpdateSalvo(&w->header);
    for (float v : w->missile[1].dir) EXPECT_FALSE(std::isnan(v));
    EXPECT_EQ(w->missile[1].dir[2], 0.0f);
    // Unknown types pass through the operations untouched.
    WeaponObject unknown{13, 0};
    WpnFireSalvo(&unknown);
    WpnUpdateSalvo(&unknown);
    WpnUpdateRibbon(&unknown);
    WpnStartRibbon(&unknown);
    WpnDrawSalvo(&unknown);
    EXPECT_EQ(unknown.type, 13);
}

// Draws on the offscreen GL with the generated atlas.
class SalvoGlTest : public EffectGlTest {
protected:
    void TearDown() override {
        // The weapons and models go before the base fixture is torn down.
        FxExit();
        MdlReset();
        EffectGlTest::TearDown();
    }
    static void Clear(float v) {
        glClearColor(v, v, v, 1.0f);
        // Depth is cleared along with colour, so what an earlier draw left cannot hide the next
        // one.
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    int Changed(uint32_t background) {
        // Every second pixel of a 200 by 200 square around the screen centre (320, 240) is read,
        // 10000 samples in all. Anything drawn outside the square goes unnoticed.
        int n = 0;
        for (int y = 140; y < 340; y += 2)
            for (int x = 220; x < 420; x += 2) n += Pixel(x, y) != background;
        return n;
    }
    // The lead at the origin, as it was fired.
    static SalvoWeapon* LeadAtOrigin() {
        CombatRace({2, 1});
        SalvoWeapon* w = Salvo();
        WpnFireSalvo(&w->header);
        // The launch point depends on the mech's mount, so the position is zeroed to put the head
        // at the screen centre, where the pixels are read.
        std::memset(w->missile[0].pos, 0, sizeof w->missile[0].pos);
        return w;
    }
};

TEST_F(SalvoGlTest, AdditiveHeadBrightensAndTheBlendIsRestored) {
    SalvoWeapon* w = LeadAtOrigin();
    ASSERT_NE(WpnGetEffectSet(), nullptr);
    Clear(0.0f);
    EffectGlCamera();
    WpnDraw(&w->header);
    const uint32_t centre = Pixel(320, 240);
    EXPECT_GT(EffectGlBrightness(centre), 300);
    EXPECT_EQ(EffectGlBlend(), (std::vector<GLint>{GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA}));
    // On white, adding leaves every pixel white; blended over, the head shows.
    Clear(1.0f);
    EffectGlCamera();
    WpnDraw(&w->header);
    EXPECT_EQ(Changed(0xFFFFFFu), 0) << "additive: nothing darkens";
    Clear(1.0f);
    EffectGlCamera();
    w->missile[0].active = 1;
    // Called directly, the draw uses the normal blend in force; the additive blend is set by
    // WpnDraw around it.
    WpnDrawSalvo(&w->header);
    EXPECT_GT(Changed(0xFFFFFFu), 0) << "the same head blended over";
    // A missile that hit is shown once more, then not.
    w->missile[0].active = 0;
    w->missile[0].hitMark = 1;
    Clear(0.0f);
    EffectGlCamera();
    // This draw shows the inactive missile because of its mark and clears the mark, so the same
    // call further down leaves the screen black.
    WpnDraw(&w->header);
    EXPECT_GT(Changed(0), 0);
    EXPECT_EQ(w->missile[0].hitMark, 0);
    Clear(0.0f);
    EffectGlCamera();
    WpnDraw(&w->header);
    EXPECT_EQ(Changed(0), 0);
}

// Sample i, point p, axis k at 100 i + 10 p + k.
void FillSamples(float (*samples)[4][3], int n) {
    // Each value names its own place, so a swapped index shows at once: sample 2, point 1, axis 2
    // holds 212.
    for (int i = 0; i < n; ++i)
        for (int p = 0; p < 4; ++p)
            for (int k = 0; k < 3; ++k) samples[i][p][k] = float(100 * i + 10 * p + k);
}

// Two quads per pair of samples as sent, (i0, i1, i+1 1, i+1 0) then the
// same with points 2 and 3; sample i raised by rise x i; alpha a at sample i
// and a x fall at i + 1, then a := a x fall.
void ExpectBands(const std::vector<const PrimRecord*>& quads, const float (*samples)[4][3], int n,
                 const float rgb[3], float alpha, float fall, float rise, const std::string& what) {
    // Three samples make two pairs and so four quads. A failed assert leaves only this helper, not
    // the test that called it.
    ASSERT_EQ(quads.size(), size_t(2 * (n - 1))) << what;
    float a = alpha;
    for (int i = 0; i + 1 < n; ++i) {
        for (int band = 0; band < 2; ++band) {
            const PrimRecord& r = *quads[size_t(2 * i + band)];
            const std::string at = what + ", samples " + std::to_string(i) + ", band " + std::to_string(band);
            ASSERT_EQ(r.count(), 4u) << at;
            ASSERT_EQ(r.rgba.size(), 16u) << at;
            const int p = 2 * band;
            // The corners run round the quad, out along sample i and back along sample i + 1. The
            // first two vertices therefore take the nearer alpha and the last two the faded one.
            const int corner[4][2] = {{i, p}, {i, p + 1}, {i + 1, p + 1}, {i + 1, p}};
            for (int v = 0; v < 4; ++v) {
                const int si = corner[v][0];
                const float* q = samples[si][corner[v][1]];
                EXPECT_EQ(r.xyz[size_t(3 * v)], q[0]) << at;
                EXPECT_EQ(r.xyz[size_t(3 * v + 1)], q[1] + rise * float(si)) << at;
                EXPECT_EQ(r.xyz[size_t(3 * v + 2)], q[2]) << at;
                for (int c = 0; c < 3; ++c) EXPECT_EQ(r.rgba[size_t(4 * v + c)], rgb[c]) << at;
                EXPECT_FLOAT_EQ(r.rgba[size_t(4 * v + 3)], v < 2 ? a : a * fall) << at << ", vertex " << v;
            }
        }
        // Neighbouring quads share an edge, so the far alpha of one pair is the near alpha of the
        // next: 1, 0.8, 0.64 for a child and 0.85, 0.7225, 0.614 for the ribbon.
        a = a * fall;
    }
}

TEST_F(SalvoGlTest, BandsAsRecorded) {
    const float white[3] = {1, 1, 1};
    {
        CombatRace({2, 1});
        SalvoWeapon* w = Salvo();
        for (int k : {0, 1}) {
            w->missile[k].active = 1;
            w->missile[k].trailCount = 3;
            FillSamples(w->missile[k].trail, 3);
        }
        std::vector<PrimRecord> log;
        PrimSetRecorder(&log);
        WpnDrawSalvo(&w->header);
        // The recorder is switched off before pointers into the log are taken, since another
        // record could move its storage, and before the log goes out of scope.
        PrimSetRecorder(nullptr);
        // The trails' quads, told from the heads by their texture strip.
        std::vector<const PrimRecord*> quads;
        for (const PrimRecord& r : log)
            if (r.uv.size() == 8 && r.uv[0] == 0.75f && r.uv[1] == 0.125f) quads.push_back(&r);
        // Two missiles with three samples each give four quads apiece. The count must hold before
        // the list is halved below, and the lead's quads come first because slots are drawn in
        // order.
        ASSERT_EQ(quads.size(), 8u);
        ExpectBands({quads.begin(), quads.begin() + 4}, w->missile[0].trail, 3, white, 1.0f, 0.99f, 0.0f,
                    "the lead");
        ExpectBands({quads.begin() + 4, quads.end()}, w->missile[1].trail, 3, white, 1.0f, 0.8f, 0.0f,
                    "a child");
    }
    FxExit();
    CombatRace({8, 1});
    RibbonWeapon* w = Ribbon();
    w->running = 1;
    w->sampleCount = 3;
    FillSamples(w->sample, 3);
    std::vector<PrimRecord> log;
    PrimSetRecorder(&log);
    WpnDrawRibbon(&w->header);
    PrimSetRecorder(nullptr);
    std::vector<const PrimRecord*> quads;
    // The ribbon draws nothing but its bands, so no filter is needed here.
    for (const PrimRecord& r : log) quads.push_back(&r);
    const float band[3] = {0.925f, 0.925f, 0.5f};
    ExpectBands(quads, w->sample, 3, band, 0.85f, 0.85f, 2.0f, "the ribbon");
}

TEST_F(SalvoGlTest, RibbonBandsDrawOnlyWhileRunning) {
    CombatRace({8, 1});
    RibbonWeapon* w = Ribbon();
    // Two bands seen from above, 30 apart.
    w->running = 1;
    w->sampleCount = 2;
    for (int i = 0; i < 2; ++i) {
        const float x = -30.0f * float(i);
        const float p[4][3] = {{x, 0, 46}, {x, 0, 20}, {x, 0, -46}, {x, 0, -20}};
        std::memcpy(w->sample[i], p, sizeof p);
    }
    Clear(0.0f);
    CamReset();
    CamSetViewport(0, 0, 640, 480);
    CamSetPerspective(60.0f, 1.0f, 5000.0f);
    // The eye is midway between the samples at x = 0 and x = -30. The tiny z offset of the target
    // keeps the view from being exactly vertical, where an up vector along y would give no
    // sideways direction.
    CamSetEye(-15, 200, 0);
    CamSetTarget(-15, 0, 0.001f);
    CamApply();
    WpnDraw(&w->header);
    EXPECT_GT(Changed(0), 0);
    EXPECT_EQ(EffectGlBlend(), (std::vector<GLint>{GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA}));
    // The samples and their count stay in place, so the running flag alone must stop the draw.
    w->running = 0;
    Clear(0.0f);
    CamApply();
    WpnDraw(&w->header);
    EXPECT_EQ(Changed(0), 0);
}

}  // namespace
