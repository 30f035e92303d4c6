// The race lifecycle, frame, standings, finish and views, read from the race
// context and from the call records of the modules that still stand in.
#include "k3/race/race.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <initializer_list>
#include <set>
#include <string>
#include <vector>

#include "gwlib/src/cam.h"
#include "gwlib/src/gfx.h"
#include "k3/combat/fx.h"
#include "k3/combat/hud.h"
#include "k3/combat/lock.h"
#include "k3/combat/se.h"
#include "k3/combat/shadow.h"
#include "k3/combat/smoke.h"
#include "k3/combat/spark.h"
#include "k3/combat/trail.h"
#include "k3/combat/water.h"
#include "k3/combat/weather.h"
#include "k3/race/ai.h"
#include "k3/race/coll.h"
#include "k3/race/ctl.h"
#include "k3/race/mdl.h"
#include "k3/race/rcr.h"
#include "k3/shell/gameinfo.h"
#include "k3/shell/lap.h"
#include "k3/shell/ovl.h"
#include "k3/shell/pf_pad.h"
#include "k3/shell/sound.h"
#include "tests/support/mot_fixture.h"
#include "tests/support/wpn_fixture.h"
#include "tests/support/temp_dir.h"
#include "tests/support/window_fixture.h"
#include "tools/harness/harness.h"
#include "tools/lib/clwriter.h"
#include "tools/lib/datadir.h"
#include "tools/lib/roadwriter.h"

namespace {

using Calls = std::vector<std::string>;

// Start requests sent to the sound tables since the log was cleared.
std::vector<int> SeStarts() {
    // Command 1 counts as a start here and 2 as a stop in SeStops. Ids come out in log order with
    // repeats kept, so a test can compare both the sequence and the number of starts with an exact
    // vector.
    std::vector<int> out;
    for (const SeRequest& r : SysGetSeRequestLog())
        if (r.command == 1) out.push_back(r.id);
    return out;
}
// Counts stop requests (command 2) whatever their id. A call that stops the whole sound table
// shows up as 49 of them, which is the number the end and pause tests look for.
int SeStops() {
    int n = 0;
    for (const SeRequest& r : SysGetSeRequestLog()) n += r.command == 2;
    return n;
}

// The racer count comes before the human count, and the two are independent: RaceSetup(2, 1, 2)
// asks for one racer but two humans, which a test below uses. A demo of -1 means no demo; fields
// not set here keep the defaults of HarnessSetup.
HarnessSetup RaceSetup(int mode, int racers, int humans, int courseId = 0, int demo = -1) {
    HarnessSetup s;
    s.mode = mode;
    s.racerCount = racers;
    s.humanCount = humans;
    s.courseId = courseId;
    s.demoNumber = demo;
    return s;
}

// A flat road for course 0 around the grid, with the finish area (event 2)
// under the grid.
void WriteCourse0Floor() {
    // The floor corners go x, z, x, z: the road covers x -4200 to -1000 and z -2000 to 0, the
    // finish strip x -3700 to -3100 and z -1300 to -300. A racer moved to x = -2000 is therefore
    // still on the road but off the strip.
    std::vector<ToolClTriangle> t;
    ToolClAddFloor(&t, -4200, -2000, -1000, 0, 0, 0, kClRoad);
    ToolClAddFloor(&t, -3700, -1300, -3100, -300, 0, 0, ToolClEvent(2));
    // The path is relative, so the file lands in the working directory the test runs in. It has to
    // be written before the race starts if the race is to load it.
    ASSERT_TRUE(ToolWriteClFile("Data/DAT/K2_C1.dat", t, 100, kToolClCourseMargin));
}

// Fixture for tests that start races themselves or build a bare context without a race. Many tests
// also call RaceEnd in their own loops, so the one in TearDown often comes second;
// EndWithNothingLoadedAndTwice pins that a repeated end works.
class RaceTest : public SuiteWindowTest {
protected:
    void SetUp() override {
        SuiteWindowTest::SetUp();
        if (HasFatalFailure()) return;
    }
    void TearDown() override {
        RaceEnd();
    }

    // A replay (kind 1 without a demo number) follows the live race it
    // replays. edit changes GameInfo after the harness wrote it. The calls
    // noted afterwards are those of the last RaceStart.
    void Start(const HarnessSetup& s, int kind, const std::function<void(GameInfo*)>& edit = {}) {
        // The harness writes GameInfo from the setup first, then edit gets a copy that is stored
        // back whole. In the other order the harness would overwrite what edit changed.
        HarnessApplyGameInfo(s);
        if (edit) {
            GameInfo g;
            GameInfoCopyOut(&g);
            edit(&g);
            GameInfoCopyIn(&g);
        }
        // The live race is started but not stepped by this fixture before the replay start
        // follows. Counters that go up with a start therefore go up twice for such a replay:
        // StartCallsByKindAndCombat expects 2 HUD inits there and 1 for the other kinds.
        if (kind == 1 && s.demoNumber == -1) HarnessStartRace(s, 0);
        HarnessStartRace(s, kind);
    }
    // One game frame with pad 0 holding held.
    bool Frame(uint32_t held0 = 0, int32_t* code = nullptr) {
        // Pads other than 0 stay as HarnessPads builds them. The result is false once the race has
        // finished its closing frames; the end code is handed out through code when the caller
        // passes a pointer.
        HarnessPads pads;
        pads.held[0] = held0;
        int32_t c = 0;
        const bool going = HarnessFrame(pads, &c);
        if (code) *code = c;
        return going;
    }
    // The context is one object that outlives a race: ContextAfterStart keeps this pointer across
    // RaceEnd and further starts and reads the new race through it.
    static RaceContext* Ctx() { return RaceGetContext(); }
};

// ---- lifecycle ---------------------------------------------------------------------

TEST_F(RaceTest, StartCallsByKindAndCombat) {
    // leadIn is the number of steps a start runs before the first frame. The timer begins at -450,
    // so 180 steps leave it at -270 and 500 steps leave it at 50, already past the release at 0.
    struct Case {
        const char* what;
        int mode, kind, demo, racers;
        int leadIn;
    } cases[] = {
        {"live", 1, 0, -1, 2, 180},
        {"live, combat", 4, 0, -1, 2, 180},
        {"replay", 1, 1, -1, 2, 180},
        {"replay, combat", 4, 1, -1, 2, 180},
        {"demo", 1, 1, 4, 2, 180},
        {"demo, combat", 4, 1, 3, 2, 180},
        {"kind 2", 1, 2, -1, 1, 500},
        {"kind 2, combat", 4, 2, -1, 1, 500},
    };
    for (const Case& c : cases) {
        // Mechs without blades: a blade mech's step switches its trails off.
        HarnessSetup setup = RaceSetup(c.mode, c.racers, 1, 0, c.demo);
        setup.mechs[0] = 2;
        // Racer 0's trails on, with a sample in slot 0: the start empties
        // slot 0 and switches slot 1 off.
        const TrailSample sample{};
        for (int slot = 0; slot < 2; ++slot) TrailEnable(0, slot);
        TrailPush(0, &sample, 0);
        // These counters run on from one case to the next, so they are noted before the start and
        // compared as differences.
        const int sparkInits = SparkGetInitCount();
        const int hudInits = HudGetInitCount();
        Start(setup, c.kind);
        EXPECT_EQ(HudGetInitCount() - hudInits, c.kind == 1 && c.demo == -1 ? 2 : 1) << c.what;
        EXPECT_EQ(HudGetContext(), Ctx()) << c.what;
        EXPECT_GT(SparkGetInitCount(), sparkInits) << c.what;
        EXPECT_TRUE(TrailIsEnabled(0, 0)) << c.what;
        // The sample pushed into slot 0 before the start must be gone while the slot itself stays
        // enabled; slot 1 must come out switched off.
        EXPECT_EQ(TrailGetRecord(0, 0)->count, 0u) << c.what;
        EXPECT_FALSE(TrailIsEnabled(0, 1)) << c.what;
        EXPECT_TRUE(SysIsMusicOn()) << c.what;
        // Row 1 is the music of course 0, the course RaceSetup picks by default; MusicByCourseId
        // covers the other courses.
        EXPECT_EQ(SysGetMusicIndex(), 1) << c.what;
        EXPECT_EQ(Ctx()->raceTimer, -450 + c.leadIn) << c.what;
        EXPECT_EQ(Ctx()->frameCounter, -450 + c.leadIn) << c.what;
        // Compared as an absolute count, unlike the HUD inits: a start has to reset it, or the 180
        // lead-in steps of the live race before a replay would be added to the replay's own 180.
        EXPECT_EQ(WeatherGetUpdateCount(), c.leadIn) << c.what << ": lead-in steps";
        // Water, shadows, smoke and weather keep the context they were set up with.
        EXPECT_EQ(WaterGetContext(), Ctx()) << c.what;
        EXPECT_EQ(ShadowGetContext(), Ctx()) << c.what;
        EXPECT_EQ(SmokeGetContext(), Ctx()) << c.what;
        EXPECT_EQ(WeatherGetContext(), Ctx()) << c.what;
        EXPECT_EQ(Ctx()->combat, c.mode == 4 ? 1 : 0) << c.what;
        // Weapons and lock-on step only from timer 1: kind 2's lead-in runs past it.
        const int armed = (c.mode == 4 && c.kind == 2) ? 49 : 0;
        // Kind 2's lead-in takes the timer from -450 to 50. The steps that begin at timers 1 to 49
        // update the weapons, which makes 49; the lead-ins that stop at -270 give 0.
        EXPECT_EQ(FxGetUpdateCount(), armed) << c.what;
        // Combat races load the effect assets and give every racer slots.
        EXPECT_EQ(WpnGetEffectSet() != nullptr, c.mode == 4) << c.what;
        if (c.mode == 4) { EXPECT_EQ(FxGetSlotCount(), c.racers) << c.what; }
        // Lock-on starts its gauge at 0 and fills it once per update.
        if (c.mode == 4) { EXPECT_EQ(LockGetRecord(0)->charge, armed) << c.what; }
        float clear[4];
        GfxGetClearColor(clear);
        EXPECT_EQ(clear[0] + clear[1] + clear[2], 0.0f) << c.what << ": black clear colour";
        // Ends the race inside the loop so that the next case loads its course and effects from an
        // ended state instead of on top of this one.
        RaceEnd();
    }
}

// Pins the fields a start fills in, then which of them a replay keeps and kind 2 clears, then how
// the ghost view and the time trial depend on mode and human count.
TEST_F(RaceTest, ContextAfterStart) {
    HarnessSetup s = RaceSetup(1, 2, 1);
    // Values that differ from zero and from each other, so that a field left unset or copied from
    // the wrong racer shows up.
    s.level = 2;
    s.stage = 7;
    s.mechs[0] = 5;
    s.mechs[1] = 11;
    Start(s, 0);
    const RaceContext* c = Ctx();
    EXPECT_EQ(c->kind, 0);
    EXPECT_EQ(c->state, 0);
    EXPECT_EQ(c->raceTimer, -270);
    EXPECT_EQ(c->courseClass, 0);
    EXPECT_EQ(c->level, 2);
    EXPECT_EQ(c->stage, 7);
    EXPECT_EQ(c->demoNumber, -1);
    EXPECT_EQ(c->racerCount, 2);
    EXPECT_EQ(c->humanCount, 1);
    EXPECT_EQ(c->timeTrial, 0);
    // The human starts at the back: with two racers the order is 1, 0, so racer 0 has rank 2
    // although its index comes first.
    EXPECT_EQ(c->runningOrder[0], 1);
    EXPECT_EQ(c->runningOrder[1], 0);
    EXPECT_EQ(c->entry[0].rank, 2);
    EXPECT_EQ(c->entry[1].rank, 1);
    EXPECT_EQ(RaceFindRacerByRank(1), 1);
    EXPECT_EQ(c->entry[0].mechId, 5);
    EXPECT_EQ(c->entry[1].mechId, 11);
    EXPECT_EQ(c->entry[0].active, 1);
    // The five pause and toggle flags are added up; with flags of 0 or 1 a sum of 0 means that
    // none is set.
    EXPECT_EQ(c->paused + c->spareToggle + c->pauseUser + c->pausePad + c->pauseOther, 0);
    EXPECT_EQ(c->decided, 0);
    EXPECT_EQ(c->endFrames, 0);
    EXPECT_EQ(c->raceTime, 0);
    EXPECT_EQ(c->ghostViewMode, 2);
    // The context also carries pointers to its tables: entries must point at its own entry array
    // and racers at the first racer state, since code that reads through them expects the same
    // data.
    EXPECT_EQ(c->entries, c->entry);
    EXPECT_EQ(c->racers, RcrGetState(0));
    EXPECT_NE(c->controls, nullptr);
    EXPECT_EQ(c->checkpoints, 0) << "no road file";
    for (int i = 0; i < 2; ++i)
        for (uint8_t t : c->entry[i].traits) EXPECT_LE(t, 2);

    // A replay keeps the time and traits of its race; kind 2 clears both.
    Ctx()->raceTime = 31234;
    // 7 lies outside the 0 to 2 that a start hands out, so finding it after the replay start
    // proves the traits were kept and not drawn again.
    for (uint8_t& t : Ctx()->entry[0].traits) t = 7;
    // HarnessStartRace is called directly because Start would run a live start first for a replay,
    // and that would replace the time and traits just planted.
    HarnessStartRace(s, 1);
    EXPECT_EQ(c->raceTime, 31234);
    EXPECT_EQ(c->entry[0].traits[3], 7);
    EXPECT_EQ(c->kind, 1);
    HarnessStartRace(s, 2);
    EXPECT_EQ(c->raceTime, 0);
    EXPECT_EQ(c->entry[0].traits[3], 0);

    RaceEnd();
    Start(RaceSetup(8, 2, 2), 0);
    EXPECT_EQ(c->ghostViewMode, 0) << "mode 8";
    RaceEnd();
    Start(RaceSetup(2, 1, 2), 0);
    // The time trial needs mode 2 together with a single human. Here two humans on one racer
    // switch it off; the next start, with one human, switches it on.
    EXPECT_EQ(c->timeTrial, 0) << "two humans";
    RaceEnd();
    Start(RaceSetup(2, 1, 1), 0);
    EXPECT_EQ(c->timeTrial, 1);
    EXPECT_EQ(c->runningOrder[0], 0);
    EXPECT_EQ(c->entry[0].rank, 1);
}

// The racer count from GameInfo is clamped to 1 to 10: -4 and 0 become 1, while 11 and 1000 become
// 10. The per-racer arrays have ten slots, so a larger count would run past their end.
TEST_F(RaceTest, RacerCountClampedToTenSlots) {
    struct Case {
        int key22, count;
    } cases[] = {{-4, 1}, {0, 1}, {1, 1}, {7, 7}, {10, 10}, {11, 10}, {1000, 10}};
    for (const Case& c : cases) {
        Start(RaceSetup(1, c.key22, 1), 0);
        EXPECT_EQ(Ctx()->racerCount, c.count) << c.key22;
        // Starting is not enough: a frame has to run with the clamped count too, since the step
        // and the standings loop over the racers.
        EXPECT_TRUE(Frame()) << c.key22;
        RaceEnd();
    }
}

// Kind 2 reads the running order from the start slots in GameInfo and drives the human's racer by
// computer as well.
TEST_F(RaceTest, KindTwoTakesStartSlotsAndLeadInByDemoNumber) {
    struct Case {
        // Demo numbers 1 to 5 take the shorter lead-in of 400 steps; -1, 0, 6 and 99 take 500. The
        // rows sit on both sides of each border.
        int demo, leadIn;
    } cases[] = {{-1, 500}, {0, 500}, {1, 400}, {5, 400}, {6, 500}, {99, 500}};
    for (const Case& c : cases) {
        // Slot values 2, 0, 1 are a permutation that differs from its own inverse. The order must
        // read 2, 0, 1 (position i takes the value of racer i); filling position startSlot with
        // racer i instead would give 1, 2, 0.
        Start(RaceSetup(1, 3, 1, 0, c.demo), 2, [](GameInfo* g) {
            g->racer[0].startSlot = 2;
            g->racer[1].startSlot = 0;
            g->racer[2].startSlot = 1;
        });
        EXPECT_EQ(Ctx()->raceTimer + 450, c.leadIn) << "demo " << c.demo;
        EXPECT_EQ(Ctx()->runningOrder[0], 2);
        EXPECT_EQ(Ctx()->runningOrder[1], 0);
        EXPECT_EQ(Ctx()->runningOrder[2], 1);
        // Racer 0 counts as a computer racer here although the setup asks for one human.
        for (int i = 0; i < 3; ++i) EXPECT_EQ(RcrGetState(i)->computer, 1) << i;
        RaceEnd();
    }
}

// A course is available when the bit for the level is set in its mask, with mode 4 reading the
// combat mask. Mask 0x2 has bit 1, so only level 1 passes; 0x5 has bits 0 and 2, so levels 0 and 2
// pass. Levels 3 and 4 fail even with 0xFFFF, and kinds 1 and 2 pass with empty masks.
TEST_F(RaceTest, CourseAvailableByLevelAndTable) {
    struct Case {
        int mode, kind, level;
        uint16_t mask, combatMask;
        int available;
    } cases[] = {
        {1, 0, 0, 0x2, 0x5, 0}, {1, 0, 1, 0x2, 0x5, 1}, {1, 0, 2, 0x2, 0x5, 0},
        {4, 0, 0, 0x2, 0x5, 1}, {4, 0, 1, 0x2, 0x5, 0}, {4, 0, 2, 0x2, 0x5, 1},
        {1, 0, 3, 0xFFFF, 0xFFFF, 0}, {1, 0, 4, 0xFFFF, 0xFFFF, 0},
        {1, 1, 1, 0x0, 0x0, 1},     {1, 2, 1, 0x0, 0x0, 1},
    };
    for (const Case& c : cases) {
        // Course 4 rather than 0, so that a lookup that ignores the course index would miss the
        // masks set below.
        HarnessSetup s = RaceSetup(c.mode, 1, 1, 4);
        s.level = c.level;
        Start(s, c.kind, [&](GameInfo* g) {
            g->courseMask[4] = c.mask;
            g->combatCourseMask[4] = c.combatMask;
        });
        EXPECT_EQ(Ctx()->courseAvailable, c.available)
            << "mode " << c.mode << " kind " << c.kind << " level " << c.level;
        RaceEnd();
    }
}

// Several courses share a music row, such as 0 and 5 on row 1 and 4, 9 and 10 on row 2. Courses
// 13, 20 and 26 start none.
TEST_F(RaceTest, MusicByCourseId) {
    struct Case {
        int id;
        int music;  // row, -1 none
    } cases[] = {
        {0, 1}, {1, 4}, {2, 5}, {3, 3}, {4, 2}, {5, 1}, {9, 2},
        {10, 2}, {11, 4}, {12, 5}, {13, -1}, {20, -1}, {26, -1},
    };
    for (const Case& c : cases) {
        // Music left running would be read as this course's own, and would hide a course that
        // starts none.
        SeStopMusic();
        Start(RaceSetup(1, 1, 1, c.id), 0);
        EXPECT_EQ(Ctx()->courseId, c.id);
        // The index is read only while music is on, as the index alone does not tell whether
        // anything plays; off maps to -1.
        EXPECT_EQ(SysIsMusicOn() ? SysGetMusicIndex() : -1, c.music) << "course " << c.id;
        RaceEnd();
    }
}

// RaceEnd must work with no race started, after a combat race with course files loaded, and again
// straight after itself. The second round of each loop meets resources that are already freed.
TEST_F(RaceTest, EndWithNothingLoadedAndTwice) {
    // The race's end ends the water and leaves no effect texture loaded.
    auto effectsEnded = [](int waterExits) {
        // The count before the end is passed in, so the check is one water exit for each RaceEnd,
        // including the ends that find nothing loaded.
        EXPECT_EQ(WaterGetExitCount(), waterExits + 1);
        EXPECT_EQ(WaterGetTexSet(), nullptr);
        EXPECT_EQ(ShadowGetTexSet(), nullptr);
        EXPECT_EQ(SmokeGetTexture(), nullptr);
        EXPECT_EQ(WeatherGetTexSet(), nullptr);
    };
    // No race has been started in this test yet; combat is cleared by hand because the context may
    // still hold the flag of an earlier race.
    Ctx()->combat = 0;
    for (int i = 0; i < 2; ++i) {
        SysClearSeRequestLog();
        const int waterExits = WaterGetExitCount();
        const int hudExits = HudGetExitCount();
        RaceEnd();
        EXPECT_EQ(HudGetExitCount(), hudExits + 1) << "nothing loaded, end " << i;
        effectsEnded(waterExits);
        // The log is cleared at the top of the round, so the 49 stops belong to this one end. They
        // are sent even when no sound was started.
        EXPECT_EQ(SeStops(), 49) << "every sound stopped, end " << i;
        EXPECT_FALSE(SysIsMusicOn());
    }

    // Floor and road files are written before the start, which loads them. Without them the checks
    // after RaceEnd would hold even if nothing were freed.
    WriteCourse0Floor();
    std::vector<ToolRoadNode> nodes;
    // Twelve nodes in a straight line along negative z, from z = -1100 to -2200 in steps of 100.
    for (int i = 0; i < 12; ++i) nodes.push_back({-3400.0f, 0, -1100.0f - 100.0f * i, 0, -1, 100});
    ASSERT_TRUE(ToolWriteRoadFile("Data/DAT/road_K2_C1.dat", 0, nodes, false));
    Start(RaceSetup(4, 2, 1), 0);
    EXPECT_NE(WpnGetEffectSet(), nullptr);
    EXPECT_EQ(AiGetNodeCount(0), 12);
    // The checkpoint count is the node count of the road; with no road file it is 0, as
    // ContextAfterStart expects.
    EXPECT_EQ(Ctx()->checkpoints, 12);
    // A point 50 above the road and inside its rectangle. The probe finds ground there now and
    // must find none after the end, which shows that the collision data is gone.
    const float onFloor[3] = {-2000, 50, -500};
    EXPECT_EQ(CollProbeGround(0, onFloor, nullptr, nullptr, nullptr), 1);
    for (int i = 0; i < 2; ++i) {
        SysClearSeRequestLog();
        const int waterExits = WaterGetExitCount();
        const int hudExits = HudGetExitCount();
        RaceEnd();
        EXPECT_EQ(HudGetExitCount(), hudExits + 1) << "combat race, end " << i;
        for (int row = 0; row < kHudTexRows; ++row) EXPECT_EQ(HudGetTexSet(row), nullptr) << row;
        effectsEnded(waterExits);
        EXPECT_EQ(WpnGetEffectSet(), nullptr) << "effect assets freed, end " << i;
        EXPECT_EQ(SeStops(), 49) << "every sound stopped, end " << i;
        EXPECT_EQ(AiGetNodeCount(0), 0);
        EXPECT_EQ(CollProbeGround(0, onFloor, nullptr, nullptr, nullptr), 0);
        float clear[4];
        GfxGetClearColor(clear);
        // Four channels that add up to 4 are all at 1. The race sets black at its start, so the
        // end has to put white back.
        EXPECT_EQ(clear[0] + clear[1] + clear[2] + clear[3], 4.0f) << "white clear colour";
    }
}

// ---- frame -------------------------------------------------------------------------

// The countdown sounds of the frames run until the timer reaches until, as
// (timer at the frame's start, sound id).
std::vector<std::pair<int, int>> CountdownSounds(const std::function<bool()>& frame, int until) {
    // The frame callback must move the timer on: with the race paused the timer stands below until
    // and the loop does not end. It also stops when a frame reports the end of the race.
    std::vector<std::pair<int, int>> out;
    while (RaceGetContext()->raceTimer < until) {
        // Read before the frame, because the frame adds one to the timer; a sound is filed under
        // the value the frame began with.
        const int t = RaceGetContext()->raceTimer;
        SysClearSeRequestLog();
        if (!frame()) break;
        for (int id : SeStarts()) out.emplace_back(t, id);
    }
    return out;
}

TEST_F(RaceTest, CountdownBeepsByKind) {
    // Three beeps of sound 3, 30 frames apart, then sound 4 at the release. The exact list also
    // rules out extra sounds on the frames between.
    const std::vector<std::pair<int, int>> beeps = {{-90, 3}, {-60, 3}, {-30, 3}, {0, 4}};
    for (int kind : {0, 1}) {
        Start(RaceSetup(1, 2, 1), kind);
        EXPECT_EQ(CountdownSounds([&] { return Frame(); }, 20), beeps) << "kind " << kind;
        RaceEnd();
    }
    // Kind 2 leaves its lead-in at timer 50, past the countdown. Setting the timer back to -200
    // sends it through the beep times, so the silence comes from the kind and not from the timer.
    Start(RaceSetup(1, 1, 1), 2);
    Ctx()->raceTimer = -200;
    EXPECT_TRUE(CountdownSounds([&] { return Frame(); }, 20).empty()) << "kind 2";
}

// Two pauses, both placed exactly on a sound's frame: at -90 the pause holds the beep back until
// the race resumes, while at 0 the start sound and the release go ahead although the race is
// paused.
TEST_F(RaceTest, PausedCountdownStandsAndRepeatsTheStartSound) {
    Start(RaceSetup(1, 2, 1), 0);
    const auto frame = [&] { return Frame(); };
    // Stops with the timer at -90, before the frame that would beep has run.
    CountdownSounds(frame, -90);
    RaceTogglePause();
    for (int i = 0; i < 3; ++i) {
        SysClearSeRequestLog();
        ASSERT_TRUE(Frame());
        EXPECT_TRUE(SeStarts().empty()) << "no beep while paused";
        EXPECT_EQ(Ctx()->raceTimer, -90);
    }
    RaceTogglePause();
    // The held beep comes once, in the first frame after the resume.
    EXPECT_EQ(CountdownSounds(frame, -89), (std::vector<std::pair<int, int>>{{-90, 3}}));

    CountdownSounds(frame, 0);
    EXPECT_EQ(RcrGetState(0)->released, 0);
    RaceTogglePause();
    // A pending clip with its blend at 0 would start to fade in if the model step ran, so a blend
    // still at 0 shows that the step stood still.
    MdlGetAnim(0)->pending = 4;
    MdlGetAnim(0)->blend = 0.0f;
    for (int i = 0; i < 3; ++i) {
        SysClearSeRequestLog();
        SeCueC(0);  // the frame update clears it
        ASSERT_TRUE(Frame());
        // With the timer standing at 0, the start sound is requested again in each of the three
        // paused frames.
        EXPECT_EQ(SeStarts(), std::vector<int>{4}) << "paused frame " << i;
        EXPECT_EQ(Ctx()->raceTimer, 0);
        EXPECT_EQ(MdlGetAnim(0)->blend, 0.0f) << "the step stands: no cross-fade";
        EXPECT_EQ(SeGetCue(0, 2), 1) << "no sound update";
        // The paused frame does not run the sound update that clears cues, so the test clears its
        // own before it plants the next one.
        SeClearCues();
    }
    EXPECT_EQ(RcrGetState(0)->released, 1) << "released while paused";
    EXPECT_EQ(RcrGetState(1)->released, 1);
    RaceTogglePause();
    // After the resume the frame at timer 0 finally runs, and it sends the start sound once more.
    EXPECT_EQ(CountdownSounds(frame, 1), (std::vector<std::pair<int, int>>{{0, 4}}));
}

// The three causes are kept apart, and the race is paused while any of them stands. Lifting one
// while another remains pauses the sounds again; lifting the last resumes them.
TEST_F(RaceTest, PauseCauses) {
    // U toggles the user cause, P/p pause and resume for a pad, O/o the other cause.
    struct Case {
        const char* ops;
        int paused, user, pad, other;
        // Written as the expected calls in order, but reduced further down to how often the loops
        // were stopped and whether the music ends up paused.
        Calls sounds;
    } cases[] = {
        {"U", 1, 1, 0, 0, {"SePauseAll(0)", "SeStopLoops(0)"}},
        {"UU", 0, 0, 0, 0, {"SePauseAll(0)", "SeStopLoops(0)", "SeResumeAll(0)"}},
        {"Pp", 0, 0, 0, 0, {"SePauseAll(0)", "SeStopLoops(0)", "SeResumeAll(0)"}},
        {"p", 0, 0, 0, 0, {}},
        {"PUp", 1, 1, 0, 0, {"SePauseAll(0)", "SeStopLoops(0)", "SePauseAll(0)", "SeStopLoops(0)"}},
        {"UPU", 1, 0, 1, 0,
         {"SePauseAll(0)", "SeStopLoops(0)", "SePauseAll(0)", "SeStopLoops(0)", "SePauseAll(0)",
          "SeStopLoops(0)"}},
        {"UPUp", 0, 0, 0, 0,
         {"SePauseAll(0)", "SeStopLoops(0)", "SePauseAll(0)", "SeStopLoops(0)", "SePauseAll(0)",
          "SeStopLoops(0)", "SeResumeAll(0)"}},
        {"Oo", 0, 0, 0, 0, {"SePauseAll(0)", "SeStopLoops(0)", "SeResumeAll(0)"}},
        {"OPo", 1, 0, 1, 0, {"SePauseAll(0)", "SeStopLoops(0)", "SePauseAll(0)", "SeStopLoops(0)"}},
        {"o", 0, 0, 0, 0, {}},
    };
    for (const Case& c : cases) {
        RaceContext* x = Ctx();
        // No race is started here, so the flags are cleared by hand to keep one case's causes out
        // of the next.
        x->paused = x->pauseUser = x->pausePad = x->pauseOther = 0;
        SeStopMusic();  // clears the music's paused flag
        SysClearSeRequestLog();
        for (const char* op = c.ops; *op; ++op) {
            switch (*op) {
            case 'U': RaceTogglePause(); break;
            case 'P': RacePauseForPad(); break;
            case 'p': RaceResumeForPad(); break;
            case 'O': RacePauseOther(); break;
            // Stands for 'o', the one letter left in the tables above.
            default: RaceResumeOther(); break;
            }
        }
        EXPECT_EQ(x->paused, c.paused) << c.ops;
        EXPECT_EQ(x->pauseUser, c.user) << c.ops;
        EXPECT_EQ(x->pausePad, c.pad) << c.ops;
        EXPECT_EQ(x->pauseOther, c.other) << c.ops;
        // What the sound calls leave: the loop stops and the music's pause.
        int loopStops = 0;
        bool musicPaused = false;
        for (const std::string& s : c.sounds) {
            loopStops += s == "SeStopLoops(0)";
            if (s == "SePauseAll(0)") musicPaused = true;
            if (s == "SeResumeAll(0)") musicPaused = false;
        }
        // One call to stop the loops logs 49 stops. "UPUp" pauses for the user, then for the pad,
        // and again when the user cause goes while the pad's stays: 3 calls, 147 stops. The last p
        // then resumes the music.
        EXPECT_EQ(SeStops(), 49 * loopStops) << c.ops;
        EXPECT_EQ(SeIsMusicPaused(), musicPaused) << c.ops;
    }

    // Every slot connected and active: a pad pause is lifted; an inactive
    // slot that is connected pauses nothing.
    PfBeginPadFrame();
    // Sets a pad pause that RaceWatchPads has to lift by itself, since no pad is missing.
    RacePauseForPad();
    RaceWatchPads();
    EXPECT_EQ(Ctx()->paused, 0);
    // Slot 2 is made inactive while still connected; a missing pad pauses the race, an inactive
    // one does not.
    PfSetPadActive(2, 0);
    RaceWatchPads();
    EXPECT_EQ(Ctx()->paused, 0);
    PfBeginPadFrame();

    EXPECT_EQ(RaceResolvePauseState4(), 3);
    EXPECT_EQ(RaceResolvePauseState5(), 5);
    EXPECT_EQ(RaceResolvePauseState6(), 6);
    Ctx()->spareToggle = 0;
    RaceToggleSpareFlag();
    EXPECT_EQ(Ctx()->spareToggle, 1);
    RaceToggleSpareFlag();
    EXPECT_EQ(Ctx()->spareToggle, 0);
    // Sets the flag again first, so that the clear has a 1 to remove; from 0 it would prove
    // nothing.
    RaceToggleSpareFlag();
    RaceClearSpareFlag();
    EXPECT_EQ(Ctx()->spareToggle, 0);
}

// Each limit is tested on its exact frame and one before it. Rules that decide a race set decided
// and store a result; the replay limit and the kind 2 limit go to state 3 with decided still 0.
TEST_F(RaceTest, EndRulesAndLimits) {
    struct Case {
        const char* what;
        int mode, kind, demo;
        int timer;  // after the frame
        float e0, e1;
        // win is what key 19 holds after the frame: 1 when racer 0 wins, 0 when it loses, -1 for a
        // draw, and 99 when no result was stored.
        int state, decided, win;
    } cases[] = {
        {"combat mode 4 at 2700, equal energy", 4, 0, -1, 2700, 1, 1, 3, 1, -1},
        {"combat mode 4 at 2699", 4, 0, -1, 2699, 1, 1, 1, 0, 99},
        {"combat mode 3 has no time limit", 3, 0, -1, 2700, 1, 1, 1, 0, 99},
        {"racer 1 knocked out", 4, 0, -1, 100, 1, -1, 3, 1, 1},
        {"racer 0 knocked out", 3, 0, -1, 100, -1, 1, 3, 1, 0},
        {"energy is no rule without combat", 1, 0, -1, 100, -1, -1, 1, 0, 99},
        {"combat demo at 2100", 4, 1, 1, 2100, 1, 1, 3, 1, -1},
        {"combat demo at 2099", 4, 1, 1, 2099, 1, 1, 1, 0, 99},
        {"demo 4 at 2100", 1, 1, 4, 2100, 1, 1, 3, 1, 0},
        {"demo 4 at 2099", 1, 1, 4, 2099, 1, 1, 1, 0, 99},
        {"demo 1 without combat", 1, 1, 1, 2100, 1, 1, 1, 0, 99},
        {"demo 2 has no demo limit", 8, 1, 2, 2100, 1, 1, 1, 0, 99},
        {"demo 2 at the replay limit", 8, 1, 2, 18240, 1, 1, 3, 0, 99},
        {"replay at 18240", 1, 1, -1, 18240, 1, 1, 3, 0, 99},
        {"replay at 18239", 1, 1, -1, 18239, 1, 1, 1, 0, 99},
        {"kind 2 at lead-in + 1800", 1, 2, -1, 2300, 1, 1, 3, 0, 99},
        {"kind 2 before it", 1, 2, -1, 2299, 1, 1, 1, 0, 99},
    };
    for (const Case& c : cases) {
        Start(RaceSetup(c.mode, 2, c.mode == 8 ? 2 : 1, 0, c.demo), c.kind);
        // The first frame takes the race from state 0 to state 1; the timer is set after it, so
        // the rules are tested in a running race.
        ASSERT_TRUE(Frame());
        ASSERT_EQ(Ctx()->state, 1) << c.what;
        // A frame adds one to the timer, so it starts one below the value under test. For kind 2
        // the limit is the lead-in of 500 plus 1800, that is 2300.
        Ctx()->raceTimer = c.timer - 1;
        RcrGetState(0)->energy = c.e0;
        RcrGetState(1)->energy = c.e1;
        // 99 is not a result the race stores, so finding it later means the key was left alone.
        GameInfoSet(19, 0, 0, 99);
        ASSERT_TRUE(Frame()) << c.what;
        EXPECT_EQ(Ctx()->raceTimer, c.timer) << c.what;
        EXPECT_EQ(Ctx()->state, c.state) << c.what;
        EXPECT_EQ(Ctx()->decided, c.decided) << c.what;
        EXPECT_EQ(GameInfoGet(19, 0, 0), c.win) << c.what;
        // The frame that enters state 3 already counts as the first closing frame.
        if (c.state == 3) { EXPECT_EQ(Ctx()->endFrames, 1) << c.what; }
        RaceEnd();
    }
}

// Follows each way a race can end up to the frame that returns false: how long it takes, which
// state it passes through, whether the overlay fades and which code comes out.
TEST_F(RaceTest, EndRoutesAndFrameCounts) {
    // How a case brings the end about: a finished entry, the combat time limit, the replay limit,
    // or start held on pad 0.
    enum Trigger { kFinish, kRule, kLimit, kStartPress };
    struct Case {
        const char* what;
        int mode, kind, demo;
        Trigger trigger;
        bool extra;
        int finishingFrames;  // frames that end in state 2
        int fades;            // overlay fades started
        // Live races and kind 2 return 1, a replay 2, and a replay that finishes with the extra
        // flag 5.
        int code;
    } cases[] = {
        {"live human finish", 1, 0, -1, kFinish, false, 90, 0, 1},
        {"live end rule", 4, 0, -1, kRule, false, 0, 0, 1},
        {"replayed finish", 1, 1, -1, kFinish, false, 0, 1, 2},
        {"replayed finish, extra flag", 1, 1, -1, kFinish, true, 0, 1, 5},
        {"replay limit", 1, 1, -1, kLimit, false, 0, 0, 2},
        {"start pressed in a replay", 1, 1, -1, kStartPress, false, 0, 0, 2},
        {"start pressed in kind 2", 1, 2, -1, kStartPress, false, 0, 1, 1},
    };
    for (const Case& c : cases) {
        Start(RaceSetup(c.mode, 2, 1, 0, c.demo), c.kind);
        ASSERT_TRUE(Frame());
        Ctx()->extra = c.extra ? 1 : 0;
        uint32_t held = 0;
        switch (c.trigger) {
        case kFinish: Ctx()->entry[0].finished = 1; break;
        // One below the limit, so the next frame reaches it: 2699 becomes 2700 for the combat
        // rule, and 18239 becomes 18240 for the replay.
        case kRule: Ctx()->raceTimer = 2699; break;
        case kLimit: Ctx()->raceTimer = 18239; break;
        case kStartPress: held = kHarnessStart; break;
        }
        // Fade starts are counted across the cases, so the number before the trigger is the base
        // for the difference.
        const int32_t fades = OvlGetFadeStarts();
        int frames = 0, finishing = 0;
        int32_t code = 0;
        bool going = true;
        // The bound of 200 turns a race that does not end into a failed check instead of a test
        // that hangs.
        while (going && frames < 200) {
            // The button is held in the first frame alone, which makes it one press and keeps it
            // out of the closing frames.
            going = Frame(frames == 0 ? held : 0, &code);
            ++frames;
            if (Ctx()->state == 2) ++finishing;
        }
        EXPECT_FALSE(going) << c.what;
        // The triggering frame plus 90 more, whichever way the race ends. A live finish spends the
        // first 90 in state 2 and reaches state 3 in the last; the other routes are in state 3
        // from the first frame.
        EXPECT_EQ(frames, 91) << c.what;
        EXPECT_EQ(finishing, c.finishingFrames) << c.what;
        EXPECT_EQ(Ctx()->state, 3) << c.what;
        EXPECT_EQ(code, c.code) << c.what;
        EXPECT_EQ(OvlGetFadeStarts() - fades, c.fades) << c.what;
        RaceEnd();
    }
}

// Covers which clip the frame asks for from timer, crash, stun, speed and brake. Stun outranks the
// rest: its beginning asks for 6, its going on asks for nothing, and its end returns to the normal
// choice.
TEST_F(RaceTest, ClipRequests) {
    struct Case {
        const char* what;
        int timer;  // after the frame
        bool crashing;
        // stun is the value in this frame, lastStun the one kept from the frame before. 12 after 0
        // is a beginning, 12 after 13 goes on, and 5 after 6 counts as the end.
        int stun, lastStun;
        float speed, brake;
        int pending;  // racer 1's clip asked for, -1 none
    } cases[] = {
        {"countdown -90", -90, false, 0, 0, 0, 0, 2},
        {"countdown -89", -89, false, 0, 0, 0, 0, -1},
        {"before the release", -1, true, 9, 0, 0, 0, -1},
        {"standing", 5, false, 0, 0, 0, 0, 2},
        {"going backwards", 5, false, 0, 0, -1, 0, 2},
        {"braking", 5, false, 0, 0, 10, 0.5f, 4},
        {"running", 5, false, 0, 0, 10, 0, 0},
        {"crashing: the action runs on", 5, true, 0, 0, 10, 0, 0},
        {"stun begins", 5, false, 12, 0, 10, 0, 6},
        {"short stun begins", 5, false, 3, 0, 10, 0, 6},
        {"stunned", 5, false, 12, 13, 10, 0, -1},
        {"stun ends", 5, false, 5, 6, 10, 0, 0},
        {"crashing while stunned", 5, true, 12, 13, 0, 0, -1},
    };
    // One race serves all cases, so each case has to set everything the choice depends on.
    Start(RaceSetup(1, 2, 1), 0);
    ASSERT_TRUE(Frame());
    for (const Case& c : cases) {
        Ctx()->raceTimer = c.timer - 1;
        Ctx()->lastStun[1] = c.lastStun;
        // Clears the clip asked for by the previous case; a request still pending would look like
        // this one's.
        MdlReset();
        MdlGetAnim(1)->action = c.crashing ? 1 : 0;
        WpnTestStun(1, c.stun);
        RcrGetState(1)->speed = c.speed;
        Ctx()->controls[1].brake = c.brake;
        ASSERT_TRUE(Frame()) << c.what;
        EXPECT_EQ(MdlGetAnim(1)->pending, c.pending) << c.what;
        // The kept stun value follows from timer 0 on. In the case at -1 with a stun of 9 it stays
        // at 0.
        EXPECT_EQ(Ctx()->lastStun[1], c.timer >= 0 ? c.stun : c.lastStun) << c.what;
        // At -90 the clip goes to the human's racer too, not just to racer 1.
        if (c.timer == -90) { EXPECT_EQ(MdlGetAnim(0)->pending, 2) << c.what; }
    }
    // Paused: no clip at all.
    Ctx()->raceTimer = -90;
    RaceTogglePause();
    MdlReset();
    ASSERT_TRUE(Frame());
    EXPECT_EQ(MdlGetAnim(1)->pending, -1);
    RaceTogglePause();
    // The last case left racer 1 stunned with 12; this takes the stun away again.
    WpnTestStun(1, 0);
}

// One viewport pass: its layout, viewer, the racers it draws and which
// passes it runs.
struct ViewPass {
    // For a replay the expected layout is written as -1, and viewer is then the watched racer.
    // drawn lists racer indices; its length also gives the spark steps of the pass.
    int layout, viewer;
    std::vector<int> drawn;
    bool water, fx, lock;
};

// Draws the views once for each setup without a step, and works out from counters which passes
// ran: sparks step once for each racer drawn, trails once for each viewer, and lock-on shows
// through the sound it stops.
TEST_F(RaceTest, ViewsPassOrder) {
    const std::vector<int> all3 = {0, 1, 2};
    // Racer 0 starts 400 behind racer 1: behind camera 1 and past 200 from
    // it, so camera 1 does not draw it.
    const std::vector<int> behind1 = {1, 2};
    struct Case {
        const char* what;
        int mode, humans, racers, kind, timer, watched, courseId;
        bool paused, decided;
        std::vector<ViewPass> passes;
    } cases[] = {
        {"two humans, last viewport first", 1, 2, 3, 0, 10, 0, 0, false, false,
         {{2, 1, behind1, false, false, false}, {2, 0, all3, false, false, false}}},
        {"one human", 1, 1, 3, 0, 10, 0, 0, false, false, {{1, 0, all3, false, false, false}}},
        {"mode 2: a layout of one", 2, 2, 3, 0, 10, 0, 0, false, false,
         {{1, 1, behind1, false, false, false}, {1, 0, all3, false, false, false}}},
        {"mode 8 before the release", 8, 2, 2, 0, -1, 0, 0, false, false,
         {{1, 0, {0}, false, false, false}}},
        {"mode 8 after the release", 8, 2, 2, 0, 0, 0, 0, false, false,
         {{1, 0, {0, 1}, false, false, false}}},
        {"replay: the watched racer's view only", 1, 2, 3, 1, 10, 1, 0, false, false,
         {{-1, 1, behind1, false, false, false}}},
        {"replay watching a computer racer", 1, 1, 3, 1, 10, 2, 0, false, false,
         {{-1, 2, all3, false, false, false}}},
        {"kind 2", 1, 1, 3, 2, 10, 0, 0, false, false, {{1, 0, all3, false, false, false}}},
        {"combat", 4, 1, 3, 0, 10, 0, 0, false, false, {{1, 0, all3, false, true, true}}},
        {"combat, paused", 4, 1, 3, 0, 10, 0, 0, true, false, {{1, 0, all3, false, true, false}}},
        {"combat, decided", 4, 1, 3, 0, 10, 0, 0, false, true, {{1, 0, all3, false, true, false}}},
        {"combat replay", 4, 1, 3, 1, 10, 0, 0, false, false, {{-1, 0, all3, false, true, false}}},
        {"course 10: water", 1, 1, 3, 0, 10, 0, 10, false, false,
         {{1, 0, all3, true, false, false}}},
    };
    for (const Case& c : cases) {
        // Starts every case as a live race and then writes kind, timer and flags into the context.
        // The views read them from there, so a replay case needs no recorded race.
        Start(RaceSetup(c.mode, c.racers, c.humans, c.courseId), 0);
        RaceContext* x = Ctx();
        x->kind = c.kind;
        x->raceTimer = c.timer;
        x->watched = c.watched;
        x->paused = c.paused ? 1 : 0;
        x->decided = c.decided ? 1 : 0;
        // Zone 0 sees part 0, where every racer is.
        for (int r = 0; r < c.racers; ++r) RcrGetState(r)->areaId = 0;
        // A live burst takes one step per drawn racer; the trails of the
        // pass's viewer are drawn once per pass.
        SparkInit();
        SparkSpawn(0, 0, 0, 0, 0, 1);
        // The burst's life falls by one for each racer drawn, so the drop over all passes counts
        // the racers. With two humans it is 2 for camera 1 plus 3 for camera 0, that is 5.
        const int32_t life = SparkGetBurst(0)->life;
        int trailDraws[2][2], wantTrailDraws[2][2] = {};
        for (int o = 0; o < 2; ++o)
            for (int s = 0; s < 2; ++s) trailDraws[o][s] = TrailGetDrawCount(o, s);
        // Racer 1 has just locked racer 0: each lock-on pass of viewer 0
        // draws its marker and stops the lock-on sound.
        LockRecord* rival = LockGetRecord(1);
        // A finished lock by racer 1 on racer 0 gives viewer 0's lock-on pass something to draw,
        // and with it the stop of sound 10 that is counted below.
        rival->targetKind = 0;
        rival->targetIndex = 0;
        rival->lockFrames = 30;
        // Cleared after the race's start has sent its own requests, so the log holds those of the
        // drawing alone.
        SysClearSeRequestLog();
        const int32_t fxDraws = FxGetDrawCount();
        const int hudDraws = HudGetDrawCount();
        const int waterDraws = WaterGetDrawCount(), weatherDraws = WeatherGetDrawCount(),
                  shadowDraws = ShadowGetDrawCount(), smokeDraws = SmokeGetDrawCount();
        RaceDrawViews();
        int waterPasses = 0;
        for (const ViewPass& p : c.passes) waterPasses += p.water ? 1 : 0;
        const int passes = int(c.passes.size());
        EXPECT_EQ(WaterGetDrawCount() - waterDraws, waterPasses) << c.what << ": water passes";
        EXPECT_EQ(WeatherGetDrawCount() - weatherDraws, passes) << c.what;
        EXPECT_EQ(HudGetDrawCount() - hudDraws, passes) << c.what << ": one HUD a pass";
        // The last pass belongs to viewer 0 when two humans play, since the viewports are drawn
        // from the last to the first.
        EXPECT_EQ(WeatherGetLastDrawViewport(), c.passes.back().viewer) << c.what;
        EXPECT_EQ(ShadowGetDrawCount() - shadowDraws, passes) << c.what;
        EXPECT_EQ(SmokeGetDrawCount() - smokeDraws, passes) << c.what;
        int lockPasses = 0, lockStops = 0;
        for (const ViewPass& p : c.passes) lockPasses += p.lock ? 1 : 0;
        // Sound 10 stopped stands for one lock-on pass. It is expected in live combat, and not
        // while paused, after the decision or in a replay.
        for (const SeRequest& r : SysGetSeRequestLog()) lockStops += r.id == 10 && r.command == 2;
        EXPECT_EQ(lockStops, lockPasses) << c.what << ": lock-on passes";
        int32_t steps = 0, fxPasses = 0;
        for (const ViewPass& p : c.passes) {
            fxPasses += p.fx ? 1 : 0;
            steps += int32_t(p.drawn.size());
            // A pass draws the trails of both owners into its viewer's slot. The tables have two
            // slots, so a pass that watches racer 2 adds nothing and must not index them.
            for (int o = 0; o < 2 && p.viewer < 2; ++o) ++wantTrailDraws[o][p.viewer];
        }
        EXPECT_EQ(life - SparkGetBurst(0)->life, steps) << c.what << ": spark steps";
        EXPECT_EQ(FxGetDrawCount() - fxDraws, fxPasses) << c.what << ": weapon passes";
        for (int o = 0; o < 2; ++o)
            for (int s = 0; s < 2; ++s)
                EXPECT_EQ(TrailGetDrawCount(o, s) - trailDraws[o][s], wantTrailDraws[o][s])
                    << c.what << ": trail " << o << " in slot " << s;
        int vp[4];
        // A split screen narrows the viewport for its passes; what is drawn afterwards relies on
        // the full window being set again.
        CamGetViewport(&vp[0], &vp[1], &vp[2], &vp[3]);
        EXPECT_EQ(std::vector<int>(vp, vp + 4), (std::vector<int>{0, 0, 640, 480}))
            << c.what << ": the full window after the passes";
        x->paused = 0;
        RaceEnd();
    }
}

// The finish test after the sub-steps: last quarter, finish area under the
// racer, laps beyond the course's lap count.
TEST_F(RaceTest, FinishTestAfterTheSubSteps) {
    // A finish needs three things at once: quarter 3, the finish area under the racer, and a lap
    // above the course's count. One row breaks each condition while the others hold.
    struct Case {
        const char* what;
        int mode, kind, quarter;
        bool onStrip;
        // lap is the racer's own counter, entryLaps what the entry held before the step. Three
        // laps are done when lap reaches 4. A lap of -1 does not overwrite the entry, so its 4
        // laps still count as done.
        int lap, entryLaps;
        bool finished;
        uint32_t viewMode;
    } cases[] = {
        {"three laps done", 1, 0, 3, true, 4, 0, true, 5},
        {"one lap short", 1, 0, 3, true, 3, 0, false, 1},
        {"third quarter", 1, 0, 2, true, 4, 0, false, 1},
        {"off the finish area", 1, 0, 3, false, 4, 0, false, 1},
        {"a recorded run keeps its view", 1, 1, 3, true, 4, 0, true, 1},
        {"mode 2 races two laps", 2, 0, 3, true, 3, 0, true, 5},
        {"lap -1 keeps the entry's laps", 1, 0, 3, true, -1, 4, true, 5},
    };
    WriteCourse0Floor();
    for (const Case& c : cases) {
        Start(RaceSetup(c.mode, 1, 1), 0);
        RaceContext* x = Ctx();
        // The kind is changed after a live start, so the one difference under test is that a
        // recorded run keeps view mode 1 where a live finish switches to 5.
        x->kind = c.kind;
        RacerState* r = RcrGetState(0);
        // x = -2000 leaves the strip, which ends at x = -3100, but stays on the road.
        if (!c.onStrip) r->pos[0] = -2000.0f;
        r->lap = c.lap;
        x->entry[0].quarter = c.quarter;
        x->entry[0].laps = c.entryLaps;
        x->entry[0].finished = 0;
        x->controls[0].viewMode = 1;
        // Calls the step directly instead of a whole frame, so the checks see the state right
        // after the finish test.
        RaceStep();
        EXPECT_EQ(r->finishArea, c.onStrip ? 1 : 0) << c.what;
        EXPECT_EQ(x->entry[0].finished, c.finished ? 1 : 0) << c.what;
        EXPECT_EQ(x->controls[0].viewMode, c.viewMode) << c.what;
        RaceEnd();
    }
}

// In a sub-step the racer at position i steps, then racer i (by index)
// updates its quarter mark: a racer placed later in the order marks the node
// it had before its own step.
TEST_F(RaceTest, QuarterMarksFollowTheIndexNotTheOrder) {
    // Nodes 100 apart along x, so node k lies at x = 100 k. Positions 400 and 600 are nodes 4 and
    // 6.
    std::vector<ToolRoadNode> nodes;
    for (int i = 0; i < 8; ++i) nodes.push_back({100.0f * float(i), 0, 0, 1, 0, 100});
    ASSERT_TRUE(ToolWriteRoadFile("Data/DAT/road_K2_C1.dat", 0, nodes, false));
    AiLoadRoad(0);
    ASSERT_EQ(AiGetNodeCount(0), 8);  // marks at nodes 2, 4, 6
    MotTestContext(2, 0, 0, 0, 1);
    RaceContext* x = RaceGetContext();
    x->raceTimer = -100;
    // The order is the reverse of the indices. With 0, 1 the two ways of pairing steps and marks
    // would give the same result.
    x->runningOrder[0] = 1;
    x->runningOrder[1] = 0;
    // Racer 0 waits on node 2 with its position at node 4: its node moves
    // 2 -> 3 -> 4 over the two sub-steps; racer 1 stands on node 6.
    const int node[2] = {2, 6};
    const float at[2] = {400, 600};
    for (int i = 0; i < 2; ++i) {
        RacerState* r = MotTestRacer(i, 0, at[i], 0, 0, 1, 0, i == 1);
        r->released = 0;
        // Node and raw node are set on both road lines, so the search starts from the chosen node
        // whichever line the racer follows.
        for (int l = 0; l < 2; ++l) r->node[l] = r->rawNode[l] = node[i];
    }
    // First sub-step: racer 1 steps, racer 0 is marked on node 2, then racer 0 steps to 3. Second:
    // racer 0 is marked on 3 and steps to 4. Marking a racer after its own step would see nodes 3
    // and 4 and miss the mark at 2.
    RaceStep();
    EXPECT_EQ(x->runningOrder[0], 1);
    EXPECT_EQ(RcrGetState(0)->node[0], 4);
    EXPECT_EQ(x->entry[0].quarter, 1) << "marked node 2 before its first step";
    // Standing on node 6, the third mark, gives racer 1 nothing as long as the marks before it
    // have not been passed.
    EXPECT_EQ(x->entry[1].quarter, 0);
    AiFreeRoad();
}

// ---- standings, finish, results ----------------------------------------------------

// A bare context of n racers ranked in index order, in index order.
RaceContext* Bare(int racers, int humans, int mode, int courseId = 0) {
    // Builds a race by context alone, without course, sounds or window work, for tests of a single
    // rule. Callers then overwrite the fields their case needs.
    MotTestContext(racers, courseId, 0, 0, mode);
    RaceContext* c = RaceGetContext();
    c->humanCount = humans;
    // Runs over all slots and not just the n in use, so no racer state from an earlier case stays
    // behind.
    for (int i = 0; i < kRaceMaxRacers; ++i) {
        c->runningOrder[i] = i;
        *RcrGetState(i) = RacerState{};
    }
    return c;
}

// Finished racers come first in the order they already had; the rest go by lap and node, and ties
// keep their order.
TEST_F(RaceTest, Standings) {
    struct Racer {
        int node, lap, finished, rank;
    };
    struct Case {
        const char* what;
        int courseId, checkpoints;
        std::vector<int> order;
        std::vector<Racer> racers;
        // Racer indices from first to last. With 10 checkpoints, node 9 in lap 1 is 19 nodes of
        // progress against 20 for node 0 in lap 2, so the lap wins. On course 10 the lap is
        // ignored and node 3 beats node 2 despite 5 laps.
        std::vector<int> want;
    } cases[] = {
        {"same lap and node keep their order", 0, 10, {1, 0}, {{5, 1, 0, 2}, {5, 1, 0, 1}}, {1, 0}},
        {"further node leads", 0, 10, {1, 0}, {{6, 1, 0, 2}, {5, 1, 0, 1}}, {0, 1}},
        {"a lap outweighs nodes", 0, 10, {0, 1}, {{9, 1, 0, 1}, {0, 2, 0, 2}}, {1, 0}},
        {"finished ahead of running", 0, 10, {1, 0}, {{0, 0, 1, 2}, {9, 4, 0, 1}}, {0, 1}},
        {"finished keep their order", 0, 10, {2, 0, 1},
         {{0, 0, 1, 2}, {9, 4, 0, 3}, {0, 0, 1, 1}}, {2, 0, 1}},
        {"no laps on the course: nodes only", 10, 10, {0, 1}, {{2, 5, 0, 1}, {3, 0, 0, 2}},
         {1, 0}},
        {"insertion keeps equal ones in order", 0, 10, {0, 1, 2, 3},
         {{1, 1, 0, 1}, {4, 1, 0, 2}, {4, 1, 0, 3}, {2, 1, 0, 4}}, {1, 2, 3, 0}},
        {"before the line", 0, 10, {0, 1}, {{8, 0, 0, 1}, {0, 1, 0, 2}}, {1, 0}},
    };
    for (const Case& c : cases) {
        const int n = int(c.racers.size());
        RaceContext* x = Bare(n, 1, 1, c.courseId);
        x->checkpoints = c.checkpoints;
        for (int i = 0; i < n; ++i) {
            x->runningOrder[i] = c.order[i];
            RcrGetState(i)->node[0] = c.racers[i].node;
            RcrGetState(i)->lap = c.racers[i].lap;
            x->entry[i].finished = c.racers[i].finished;
            x->entry[i].rank = c.racers[i].rank;
        }
        RaceSortStandings();
        for (int p = 0; p < n; ++p) {
            EXPECT_EQ(x->runningOrder[p], c.want[p]) << c.what << ", position " << p;
            // The ranks must be rewritten along with the order: position p holds rank p + 1.
            EXPECT_EQ(x->entry[c.want[p]].rank, p + 1) << c.what << ", position " << p;
        }
    }
}

// The index is the lap less one and is not clamped: lap 0 gives -1 and lap -1 gives -2. Course 10
// has no laps in mode 1, so lap 3 gives 0 there, while in mode 2 it counts and gives 2.
TEST_F(RaceTest, LapIndex) {
    struct Case {
        int mode, courseId, lap, index;
    } cases[] = {{1, 0, 0, -1}, {1, 0, 3, 2}, {1, 0, -1, -2}, {1, 10, 3, 0}, {2, 10, 3, 2}};
    for (const Case& c : cases) {
        Bare(1, 1, c.mode, c.courseId);
        RcrGetState(0)->lap = c.lap;
        EXPECT_EQ(RaceGetLapIndex(0), c.index) << "mode " << c.mode << " course " << c.courseId;
    }
}

// The fraction is the distance from the old position to the line over the distance moved. From -10
// to 30 across x = 0 it is 10 / 40 = 0.25; from -30 to -10 it is 30 / 20 and is capped at 1; no
// movement gives 0 instead of a division by zero.
TEST_F(RaceTest, FinishFraction) {
    struct Case {
        int courseId, mode;
        bool zAxis;
        // p and q are the positions one frame before and now along the axis the line crosses. On
        // course 5 the line moves with the mode: z = 3600 in mode 1 and 54000 in mode 4.
        float p, q, fraction;
    } cases[] = {
        {0, 1, false, -10, 10, 0.5f},          {0, 1, false, -10, 30, 0.25f},
        {0, 1, false, -30, -10, 1.0f},         {0, 1, false, 10, 30, 0.5f},
        {0, 1, false, 5, 5, 0.0f},             {24, 1, false, -10, 10, 0.5f},
        {2, 1, false, -7900, -7700, 0.5f},     {8, 1, false, -4100, -3900, 0.5f},
        {12, 1, false, -1100, -900, 0.5f},     {18, 1, false, 8900, 9100, 0.5f},
        {22, 1, false, 1472.875f, 1512.875f, 0.25f},
        {4, 1, true, 1400, 1600, 0.5f},        {5, 1, true, 3500, 3700, 0.5f},
        {5, 4, true, 53900, 54100, 0.5f},      {10, 1, true, 8304, 8504, 0.5f},
        {11, 1, true, 9236, 9436, 0.5f},       {21, 1, true, -4580, -4380, 0.5f},
        {23, 1, true, 10442.75f, 10462.75f, 0.5f},
    };
    for (const Case& c : cases) {
        Bare(1, 1, c.mode, c.courseId);
        RacerState* r = RcrGetState(0);
        const int axis = c.zAxis ? 2 : 0, other = c.zAxis ? 0 : 2;
        // Only the slot two after the index is one frame older.
        r->historyIndex = 1;
        // Far-off values fill the remaining slots, so reading any slot but 3 (index 1 plus 2)
        // spoils the fraction.
        for (auto& h : r->history) h[axis] = h[other] = 99999.0f;
        r->history[3][axis] = c.p;
        r->history[3][other] = -123456.0f;
        r->pos[axis] = c.q;
        // The other axis gets values that make no sense as a crossing, so a mix-up of x and z
        // fails as well.
        r->pos[other] = 654321.0f;
        EXPECT_NEAR(RaceGetFinishFraction(0), c.fraction, 1e-4f)
            << "course " << c.courseId << " mode " << c.mode << " p " << c.p << " q " << c.q;
    }
}

// A human's finish decides the race. A live race goes to state 2 with its time and result order; a
// recorded run or kind 2 goes to state 3 with a fade and keeps the time it had.
TEST_F(RaceTest, FinishDecidesTheRace) {
    struct Case {
        const char* what;
        int mode, kind, humans, timer;
        bool timeTrial;
        int finisher;  // whose entry is finished (-1 none)
        float p, q;    // the finisher's x one frame before and now
        // The time is timer plus fraction, at 30 frames a second, cut to whole milliseconds:
        // 1000.5 gives 33350, and 1000.25 gives 33341. At timer 54000 the fraction is dropped, for
        // 1800000. A 777 means the time was not touched.
        int state, decided, raceTime, fades, submitted;
    } cases[] = {
        {"live finish at 1000 + 0.5", 1, 0, 1, 1000, false, 0, -10, 10, 2, 1, 33350, 0, 0},
        {"time trial submits the time", 1, 0, 1, 1000, true, 0, -10, 10, 2, 1, 33350, 0, 1},
        {"at the cap the fraction drops", 1, 0, 1, 54000, false, 0, -10, 10, 2, 1, 1800000, 0, 0},
        {"second human, a quarter", 1, 0, 2, 1000, false, 1, -10, 30, 2, 1, 33341, 0, 0},
        {"nobody finished", 1, 0, 1, 1000, false, -1, 0, 0, 1, 0, 777, 0, 0},
        {"a computer racer decides nothing", 1, 0, 1, 1000, false, 1, -10, 10, 1, 0, 777, 0, 0},
        {"mode 8: the ghost decides nothing", 8, 0, 2, 1000, false, 1, -10, 10, 1, 0, 777, 0, 0},
        {"mode 8: racer 0 decides", 8, 0, 2, 1000, false, 0, -10, 10, 2, 1, 33350, 0, 0},
        {"recorded run", 1, 1, 1, 1000, false, 0, -10, 10, 3, 1, 777, 1, 0},
        {"kind 2", 1, 2, 1, 1000, false, 0, -10, 10, 3, 1, 777, 1, 0},
    };
    for (const Case& c : cases) {
        RaceContext* x = Bare(2, c.humans, c.mode);
        x->kind = c.kind;
        x->state = 1;
        x->raceTimer = c.timer;
        x->raceTime = 777;
        x->timeTrial = c.timeTrial ? 1 : 0;
        // Reversed, so that a result order of 1, 0 cannot come from an array filled by index.
        x->runningOrder[0] = 1;
        x->runningOrder[1] = 0;
        for (int i = 0; i < 2; ++i) {
            RacerState* r = RcrGetState(i);
            r->assist = 1;
            // Racers that do not finish stand still at 500, away from the line, with the same
            // value in every history slot.
            for (auto& h : r->history) h[0] = 500.0f;
            r->pos[0] = 500.0f;
        }
        if (c.finisher >= 0) {
            x->entry[c.finisher].finished = 1;
            RacerState* r = RcrGetState(c.finisher);
            r->history[2][0] = c.p;  // index 0: two slots on is one frame older
            r->pos[0] = c.q;
        }
        // A loaded best-lap store: a submitted time becomes the slot's best.
        std::remove(kLapIniPath);
        // With the file removed, the store loads without a best time. What it holds after the
        // check can come only from this case's submission.
        LapReset();
        LapLoadRecords();
        const int32_t fades = OvlGetFadeStarts();
        RaceCheckFinish();
        EXPECT_EQ(x->state, c.state) << c.what;
        EXPECT_EQ(x->decided, c.decided) << c.what;
        EXPECT_EQ(x->raceTime, c.raceTime) << c.what;
        EXPECT_EQ(OvlGetFadeStarts() - fades, c.fades) << c.what;
        EXPECT_EQ(LapGetRecord(nullptr), c.submitted ? 33350u : kLapMissingMs) << c.what;
        // Deciding takes the assist from every human, in a recorded run too.
        for (int i = 0; i < 2; ++i)
            EXPECT_EQ(RcrGetState(i)->assist, (c.decided && i < c.humans) ? 0u : 1u)
                << c.what << ", racer " << i;
        if (c.state == 2) {
            EXPECT_EQ(x->resultOrder[0], 1) << c.what;
            EXPECT_EQ(x->resultOrder[1], 0) << c.what;
        }
        if (c.decided) { EXPECT_EQ(x->endFrames, 0) << c.what; }
    }
}

// Key 19 holds the win, key 23 a second result used by modes 1 and 3, and key 24 the time to beat,
// which can only go down.
TEST_F(RaceTest, ResultKeysByMode) {
    struct Case {
        const char* what;
        int mode, rank0;
        float e0, e1;
        // gap is racer 1's node gap: 10 either way sets key 23, while 9 does not. Losing mode 3 to
        // a rival with energy -1 sets it at a gap of 0 too.
        int gap, timer, target;
        // Mode 3 is won by rank 1 or by more energy; mode 4 by energy alone, where equal values
        // give -1. Modes 2 and 8 are won below 5400, so 5399 wins and 5400 does not, though it
        // still lowers a target of 5401.
        int win, second, newTarget;  // keys 19, 23, 24
    } cases[] = {
        {"mode 1 win, 10 ahead", 1, 1, 1, 1, -10, 100, 5401, 1, 1, 5401},
        {"mode 1 second, close", 1, 2, 1, 1, 9, 100, 5401, 0, 0, 5401},
        {"mode 2 record", 2, 1, 1, 1, 50, 5399, 5401, 1, 99, 5399},
        {"mode 2 at 5400: no win, lowered", 2, 1, 1, 1, 50, 5400, 5401, 0, 99, 5400},
        {"mode 8 slower: key 24 only lowered", 8, 1, 1, 1, 50, 6000, 5401, 0, 99, 5401},
        {"mode 3 more energy", 3, 2, 0.5f, 0.2f, 0, 100, 5401, 1, 0, 5401},
        {"mode 3 rank 1", 3, 1, 0.1f, 0.2f, 0, 100, 5401, 1, 0, 5401},
        {"mode 3 lost, rival knocked out", 3, 2, -1, -1, 0, 100, 5401, 0, 1, 5401},
        {"mode 3 lost, rival far", 3, 2, 0.1f, 0.2f, 10, 100, 5401, 0, 1, 5401},
        {"mode 4 more energy", 4, 2, 0.5f, 0.2f, 0, 100, 5401, 1, 99, 5401},
        {"mode 4 equal", 4, 1, 0.5f, 0.5f, 0, 100, 5401, -1, 99, 5401},
        {"mode 4 less", 4, 1, 0.2f, 0.5f, 0, 100, 5401, 0, 99, 5401},
        {"other mode", 5, 1, 1, 0, 50, 100, 5401, 0, 99, 5401},
    };
    for (const Case& c : cases) {
        RaceContext* x = Bare(2, 1, c.mode);
        x->raceTimer = c.timer;
        x->entry[0].rank = c.rank0;
        RcrGetState(0)->energy = c.e0;
        RcrGetState(1)->energy = c.e1;
        RcrGetState(1)->nodeGap = c.gap;
        // Keys 19 and 23 start at 99, which marks a key the mode does not write; key 24 starts at
        // the target so that the lowering can be seen.
        GameInfoSet(19, 0, 0, 99);
        GameInfoSet(23, 0, 0, 99);
        GameInfoSet(24, 0, 0, c.target);
        RaceStoreResults();
        EXPECT_EQ(GameInfoGet(19, 0, 0), c.win) << c.what;
        EXPECT_EQ(GameInfoGet(23, 0, 0), c.second) << c.what;
        EXPECT_EQ(GameInfoGet(24, 0, 0), c.newTarget) << c.what;
    }
}

TEST_F(RaceTest, RanksPlacesAndResultOrder) {
    RaceContext* x = Bare(2, 1, 1);
    x->entry[0].rank = 2;
    x->entry[1].rank = 1;
    // The search must stop at the racer count: rank 3 stands in slot 5 of a two-racer race and has
    // to be reported as not found.
    x->entry[5].rank = 3;  // beyond the racer count
    struct Case {
        int rank, racer;
    } cases[] = {{0, -1}, {1, 1}, {2, 0}, {3, -1}, {4, -1}, {-1, -1}};
    for (const Case& c : cases) EXPECT_EQ(RaceFindRacerByRank(c.rank), c.racer) << c.rank;

    x = Bare(3, 1, 1);
    x->runningOrder[0] = 2;
    x->runningOrder[1] = 0;
    x->runningOrder[2] = 1;
    // The result order is not a plain copy of the running order 2, 0, 1: the winner stays in front
    // and the other two change places, giving 2, 1, 0.
    RaceBuildResultOrder();
    EXPECT_EQ(x->resultOrder[0], 2);
    EXPECT_EQ(x->resultOrder[1], 1);
    EXPECT_EQ(x->resultOrder[2], 0);
    EXPECT_EQ(RaceGetWinner(), 2);
    // Places are counted from 1 in the result order, so racer 0, last in it, is third although it
    // ran second.
    EXPECT_EQ(RaceGetPlace(0), 3);
    EXPECT_EQ(RaceGetPlace(2), 1);
    // A racer that is not found gets the place after the last one, 3 + 1.
    EXPECT_EQ(RaceGetPlace(7), 4) << "not in the result order";
}

TEST_F(RaceTest, EntryFromGameInfo) {
    struct Case {
        // Types 0 and 1 fall in group 0, 2 and 4 in group 1, 5 and 7 in group 2. Types outside the
        // range leave the group alone, so the 9 planted below survives for 8 and -1.
        int type, group;
    } cases[] = {{0, 0}, {1, 0}, {2, 1}, {4, 1}, {5, 2}, {7, 2}, {8, 9}, {-1, 9}};
    for (const Case& c : cases) {
        RaceEntry e{};
        e.typeGroup = 9;
        e.rank = 4;
        // Leftovers from an earlier race, which the init has to clear; the rank of 4 is planted to
        // show that it is left as it was.
        e.quarter = e.laps = e.finished = 3;
        const GameInfoSub sub = {1, 6, c.type, 0, 101};
        RaceInitEntry(&e, &sub);
        EXPECT_EQ(e.typeGroup, c.group) << "type " << c.type;
        EXPECT_EQ(e.mechId, 6);
        EXPECT_EQ(e.racerType, c.type);
        EXPECT_EQ(e.specialWeapon, 101);
        EXPECT_EQ(e.active, 1);
        EXPECT_EQ(e.quarter + e.laps + e.finished, 0);
        EXPECT_EQ(e.rank, 4) << "the rank is not touched";
    }
}

// ---- a whole race on a course file ---------------------------------------------------

// Course 13 (finish line x = 0) as a circle of 200 nodes through its grid:
// node 0 just ahead of the grid, the finish area where the circle crosses
// x = 0 after it, so the lap is counted before the finish and the finish
// crosses the line inside one frame.
void WriteCircle13() {
    constexpr float kPi = 3.14159265f, kR = 3000.0f;
    std::vector<ToolRoadNode> nodes;
    for (int k = 0; k < 200; ++k) {
        // The angle starts 200 units of arc past the circle's lowest z, at x = -2000, which puts
        // node 0 ahead of the grid. Nodes follow about 94 units apart (2 pi times 3000 over 200).
        const float a = 200.0f / kR + 2.0f * kPi * float(k) / 200.0f;
        // The direction given with each node is the circle's tangent (cos a, sin a), the way the
        // race runs.
        nodes.push_back({-2000.0f + kR * std::sin(a), 0, 7450.0f - kR * std::cos(a), std::cos(a),
                         std::sin(a), 150});
    }
    const int row = AiGetRoadRowFor(13, nullptr);
    // Both road lines get the same nodes, so it makes no difference which of them a racer follows.
    for (int l = 0; l < 2; ++l)
        ASSERT_TRUE(ToolWriteRoadFile(std::string("Data/DAT/") + AiRoadFileTable[row][l], 0,
                                      nodes, row >= 5));
    std::vector<ToolClTriangle> t;
    ToolClAddFloor(&t, -6500, 1000, 2500, 12000, 0, 0, kClRoad);
    // The strip starts exactly on the line x = 0 and spans z 3000 to 7000. The circle crosses x =
    // 0 at about z = 5214 and again at 9686; the second crossing lies outside the strip, so a lap
    // has one finish.
    ToolClAddFloor(&t, 0, 3000, 300, 7000, 0, 0, ToolClEvent(2));
    for (const char* name : {CollFileTable[13].wall, CollFileTable[13].ground})
        ASSERT_TRUE(ToolWriteClFile(std::string("Data/DAT/") + name, t, 200, kToolClCourseMargin));
}

// Runs the finish rules end to end: a bot drives a live time trial, its time, record and keys are
// worked out again from the positions, and the replay must repeat the race digest by digest.
TEST_F(RaceTest, LiveFinishOnACourseAndItsReplay) {
    WriteCircle13();
    LapReset();
    LapLoadRecords();
    const HarnessSetup s = RaceSetup(2, 1, 1, 13);
    Start(s, 0);
    ASSERT_EQ(AiGetNodeCount(0), 200);
    const RacerState* r = RcrGetState(0);
    EXPECT_EQ(r->node[0], 0) << "held on node 0 behind it";
    // The grid lies about two nodes behind node 0, so the raw search lands near the end of the 200
    // nodes, while the node used for the standings is held at 0.
    EXPECT_GT(r->rawNode[0], 190);

    // Drive with the bot, noting the frame that decides the race.
    HarnessBotStyle style;
    int finishFrame = -1, finishTimer = 0;
    float before = 0.0f, after = 0.0f, lastX = r->pos[0];
    int maxLap = 0;
    // The callback runs before frame f is stepped and sees the state frame f - 1 left. That is why
    // the finish is noted as f - 1 and the timer, already moved on, is taken one lower.
    const HarnessRun live = HarnessRunRace(
        [&](int f, HarnessPads* pads) {
            if (finishFrame < 0 && Ctx()->state == 2) {
                finishFrame = f - 1;
                finishTimer = Ctx()->raceTimer - 1;
                before = lastX;
                after = r->pos[0];
            }
            // Updated after the check above, so that at the finish lastX still holds the position
            // from one frame earlier.
            lastX = r->pos[0];
            maxLap = std::max(maxLap, r->lap);
            HarnessBotPad(0, f, style, pads);
        },
        3000);
    // Without a finish the numbers below mean nothing, so the test stops here and prints where the
    // racer got to.
    ASSERT_GE(finishFrame, 0) << "no finish; " << HarnessDescribe(0);
    EXPECT_EQ(live.endCode, 1);
    // Frames are counted from 0, so finishFrame + 1 frames have run when the race is decided; the
    // 90 closing frames make it 91.
    EXPECT_EQ(live.frames, finishFrame + 91) << "false 90 frames after the finish";
    // Two laps done (a racer that misses the finish area finishes on a later lap).
    EXPECT_GE(Ctx()->entry[0].laps, 3);
    EXPECT_EQ(Ctx()->entry[0].laps, maxLap);
    EXPECT_EQ(Ctx()->entry[0].finished, 1);
    EXPECT_EQ(Ctx()->controls[0].viewMode, 5u);
    EXPECT_EQ(r->assist, 0u);
    // The line lies inside the finishing frame; its time interpolates there.
    ASSERT_LT(before, 0.0f);
    ASSERT_GE(after, 0.0f);
    const float f = std::fabs(0.0f - before) / std::fabs(after - before);
    // Recomputes the stored time from the two positions around the line, in the same float steps
    // and cut the same way, so that it can be compared exactly.
    EXPECT_EQ(Ctx()->raceTime, int32_t((float(finishTimer) + f) * 1000.0f / 30.0f));
    EXPECT_EQ(LapGetRecord(nullptr), uint32_t(Ctx()->raceTime)) << "the course's new best";
    // The time to beat is in whole frames and takes the timer after the finishing frame, one more
    // than the timer used for the time in milliseconds.
    EXPECT_EQ(GameInfoGet(24, 0, 0), finishTimer + 1) << "the new time to beat";
    EXPECT_EQ(GameInfoGet(19, 0, 0), 1);

    // Its replay finishes in the same frame and drives the closing frames as
    // the race did, the assist off.
    const int32_t fades = OvlGetFadeStarts();
    // Started directly: Start would run another live start before the replay, in place of the race
    // just driven.
    HarnessStartRace(s, 1);
    // No pad callback is given; the replay takes its input from the recorded race.
    const HarnessRun replay = HarnessRunRace(nullptr, 3000);
    EXPECT_EQ(replay.endCode, 2);
    EXPECT_EQ(replay.frames, live.frames);
    // Checked before the loop, which indexes both lists by the same number.
    ASSERT_EQ(replay.digests.size(), live.digests.size());
    for (size_t i = 0; i < live.digests.size(); ++i) {
        // Stops at the first frame that differs, since later ones would differ as a consequence;
        // that frame number is where the replay left the race.
        ASSERT_EQ(replay.digests[i], live.digests[i]) << "frame " << i << ": " << HarnessDescribe(0);
    }
    EXPECT_EQ(OvlGetFadeStarts() - fades, 1);
}

}  // namespace
