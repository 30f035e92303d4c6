// The determinism guard: races recorded and replayed from their pad input end
// in the same state, bit for bit, frame by frame.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "k3/combat/fx.h"
#include "k3/combat/hud.h"
#include "k3/combat/lock.h"
#include "k3/combat/pri.h"
#include "k3/combat/shadow.h"
#include "k3/combat/smoke.h"
#include "k3/combat/spark.h"
#include "k3/combat/spc.h"
#include "k3/combat/spc_shots.h"
#include "k3/combat/wpn.h"
#include "k3/race/ctl.h"
#include "k3/race/ghost.h"
#include "k3/race/mdl.h"
#include "k3/race/race.h"
#include "k3/race/rcr.h"
#include "k3/shell/gameinfo.h"
#include "platform/plat.h"
#include "tests/support/harness_fixture.h"
#include "tests/support/lock_fixture.h"
#include "tests/support/temp_dir.h"
#include "tools/harness/harness.h"
#include "tools/lib/mechgen.h"

namespace {

using Drive = std::function<void(int, HarnessPads*)>;

// The special weapon id the selection gives each of mechs 0..9.
constexpr int32_t kSpecialOfMech[10] = {100, 0, 101, 0, 2, 1, 1, 0, 999, 2};

class ReplayTest : public HarnessFixture<> {
protected:
    HarnessRun Live(const HarnessSetup& s, const Drive& drive, int maxFrames = 6000) {
        HarnessApplyGameInfo(s);
        HarnessStartRace(s, 0);
        return HarnessRunRace(drive, maxFrames);
    }
    // The replay of the race just run (its data stay loaded).
    HarnessRun Replay(const HarnessSetup& s, int maxFrames = 6000) {
        HarnessStartRace(s, 1);
        return HarnessRunRace(nullptr, maxFrames);
    }
    // The data set again with the extra files, and the harness reopened drawn.
    void ReopenDrawn(unsigned extra) {
        ASSERT_TRUE(HarnessWriteData(dir_.path(), extra));
        HarnessClose(window_);
        PlatUseManualClock(true, 5000);
        window_ = HarnessOpen(true);
        ASSERT_NE(window_, nullptr);
    }
};

// Every frame the live race stepped has the same digest in the replay.
void ExpectSameFrames(const HarnessRun& live, const HarnessRun& replay, int32_t untilTimer) {
    int compared = 0;
    std::string why;
    ASSERT_TRUE(HarnessSameFrames(live, replay, untilTimer, &compared, &why)) << "the replay " << why;
    EXPECT_GT(compared, 300);
}

void ExpectReplayOfFinish(const HarnessRun& live, const HarnessRun& replay) {
    ASSERT_EQ(live.endCode, 1) << "the live race did not end by a finish";
    EXPECT_EQ(replay.endCode, 2);
    EXPECT_EQ(replay.endTimer, live.endTimer) << "the two did not end in the same frame";
    ExpectSameFrames(live, replay, live.endTimer);
}

Drive Bot(HarnessBotStyle style0, int humans = 1, HarnessBotStyle style1 = {}) {
    return [=](int f, HarnessPads* p) {
        HarnessBotPad(0, f, style0, p);
        if (humans > 1) HarnessBotPad(1, f, style1, p);
    };
}

// A state noted at every race timer of a live run and expected again at the
// same timers of its replay.
template <class State>
struct StateByTimer {
    std::map<int32_t, State> live;
    int compared = 0;  // replay frames checked
    void See(bool isLive, int32_t timer, const State& state, const std::string& what) {
        if (isLive) {
            live[timer] = state;
        } else if (const auto it = live.find(timer); it != live.end()) {
            EXPECT_TRUE(state == it->second) << what << " differ at timer " << timer;
            ++compared;
        }
    }
};

HarnessSetup RaceSetup(int mode, int course, int racers, int humans) {
    HarnessSetup s;
    s.mode = mode;
    s.courseId = course;
    s.racerCount = racers;
    s.humanCount = humans;
    return s;
}

}  // namespace

TEST_F(ReplayTest, OneHumanAndNineComputersWithBrakesSideStepsAndAPause) {
    const HarnessSetup s = RaceSetup(1, 0, 10, 1);
    HarnessBotStyle style;
    style.brakeEvery = 97;
    style.sideStepEvery = 61;
    style.pauseAt = 400;
    style.pauseFrames = 45;
    const HarnessRun live = Live(s, Bot(style));
    const HarnessRun replay = Replay(s);
    ExpectReplayOfFinish(live, replay);
}

TEST_F(ReplayTest, TwoHumansOnePausingWhileTheOtherHoldsKeys) {
    const HarnessSetup s = RaceSetup(1, 1, 4, 2);
    HarnessBotStyle pauser;
    pauser.pauseAt = 350;
    pauser.pauseFrames = 60;
    HarnessBotStyle holder;
    holder.analog = true;
    holder.sideStepEvery = 50;
    const HarnessRun live = Live(s, Bot(pauser, 2, holder));
    const HarnessRun replay = Replay(s);
    ExpectReplayOfFinish(live, replay);
}

// The ghost's motion, without what differs between racer 0 and racer 1 (the
// body twist, ranks, contacts).
uint64_t GhostPose(const RacerState& r) {
    HarnessHash d;
    for (float v : {r.pos[0], r.pos[1], r.pos[2], r.heading[0], r.heading[2], r.speed,
                    r.sideSpeed, r.drift, r.yawRate, r.pitch, r.bank})
        d.Add(v);
    return d.h;
}

TEST_F(ReplayTest, RecordRunRacedAsTheGhostAndThatRaceReplayed) {
    // A record run in mode 2, saved as the course's ghost.
    std::map<int32_t, uint64_t> recordPose;
    auto recordDrive = [&](int f, HarnessPads* p) {
        if (!RaceIsPaused() && !RaceIsDecided())
            recordPose[RaceGetContext()->raceTimer] = GhostPose(*RcrGetState(0));
        HarnessBotPad(0, f, {}, p);
    };
    const HarnessSetup run = RaceSetup(2, 2, 1, 1);
    const HarnessRun record = Live(run, recordDrive);
    ASSERT_EQ(record.endCode, 1);
    ASSERT_TRUE(GhostSaveForCourse());

    // Raced in mode 8: racer 1 is the ghost, on the record's mech, fed from
    // channel 1.
    HarnessSetup ghostRace = RaceSetup(8, 2, 2, 2);
    ghostRace.mechs[0] = 5;
    ghostRace.mechs[1] = run.mechs[0];
    HarnessApplyGameInfo(ghostRace);
    GhostLoadForCourse(0);
    ASSERT_EQ(GhostGetCount(1), GhostGetCount(0));
    int compared = 0;
    HarnessBotStyle other;
    other.brakeEvery = 40;
    auto ghostDrive = [&](int f, HarnessPads* p) {
        const int32_t t = RaceGetContext()->raceTimer;
        // The file keeps the first 2700 samples (from timer -269 on): past
        // them the ghost gets neutral input.
        if (!RaceIsDecided() && recordPose.count(t) && t > -260 && t < 2430) {
            EXPECT_EQ(GhostPose(*RcrGetState(1)), recordPose[t]) << "timer " << t;
            ++compared;
        }
        HarnessBotPad(0, f, other, p);
    };
    HarnessStartRace(ghostRace, 0);
    const HarnessRun live = HarnessRunRace(ghostDrive, 6000);
    EXPECT_GT(compared, 300);
    ASSERT_EQ(live.endCode, 1);
    const HarnessRun replay = Replay(ghostRace);
    ExpectReplayOfFinish(live, replay);
}

TEST_F(ReplayTest, DemoFileReplaysTheRaceItRecorded) {
    const HarnessSetup s = RaceSetup(1, 3, 4, 1);
    HarnessBotStyle style;
    style.sideStepEvery = 70;
    const HarnessRun live = Live(s, Bot(style), 2000);
    ASSERT_TRUE(GhostWriteFile("./Data/demo/demo_3.dat"));
    // Another race in between, then the demo as the dispatcher starts it.
    Live(RaceSetup(1, 4, 3, 1), Bot({}), 300);
    ASSERT_EQ(GhostReadFile("./Data/demo/demo_3.dat"), 1);
    RaceEnd();
    HarnessSetup demo = s;
    demo.demoNumber = 3;
    HarnessApplyGameInfo(demo);
    HarnessStartRace(demo, 1);
    const HarnessRun replay = HarnessRunRace(nullptr, live.frames);
    ExpectSameFrames(live, replay, live.endTimer);
}

TEST_F(ReplayTest, SideStepsAtTheReleaseAndBeforeAnAbort) {
    const HarnessSetup s = RaceSetup(1, 0, 3, 1);
    // The first drawn frame shows timer -270: the release comes 270 frames on.
    const int release = 270, abort = 700;
    auto drive = [&](int f, HarnessPads* p) {
        HarnessBotPad(0, f, {}, p);
        if (f == release + 1 || f == release + 3 || f == abort - 2) p->held[0] |= kHarnessAction;
    };
    const HarnessRun live = Live(s, drive, abort);
    const HarnessRun replay = Replay(s, abort);
    ExpectSameFrames(live, replay, live.endTimer);
}

TEST_F(ReplayTest, DrawnAndHeadlessRacesAgree) {
    HarnessSetup s = RaceSetup(1, 0, 6, 1);
    HarnessBotStyle style;
    style.viewEvery = 90;
    const HarnessRun headless = Live(s, Bot(style), 900);
    s.headless = false;
    const HarnessRun drawn = Live(s, Bot(style), 900);
    ASSERT_EQ(drawn.digests.size(), headless.digests.size());
    for (size_t i = 0; i < drawn.digests.size(); ++i)
        ASSERT_EQ(drawn.digests[i], headless.digests[i]) << "frame " << i;
    const HarnessRun replay = Replay(s, 900);
    ExpectSameFrames(drawn, replay, drawn.endTimer);
}

TEST_F(ReplayTest, ReplayAtAnotherTickCount) {
    const HarnessSetup s = RaceSetup(1, 1, 5, 1);
    const HarnessRun live = Live(s, Bot({}));
    PlatUseManualClock(true, 123456789);
    const HarnessRun replay = Replay(s);
    ExpectReplayOfFinish(live, replay);
}

// Special actions with the mech packs loaded: mech 0's dash while its charge
// lasts, then the run back; mech 8 holding; side steps pausing the clips.
TEST_F(ReplayTest, SpecialActionsAndTheirDashes) {
    ASSERT_TRUE(ToolWriteMechs(dir_.path(), nullptr, nullptr));
    HarnessSetup s = RaceSetup(1, 0, 3, 1);
    s.mechs[1] = 8;
    HarnessBotStyle style;
    style.sideStepEvery = 37;
    // Lock-on stands in: both keep a target, the charge runs out at fixed times.
    std::map<int32_t, std::string> anim;
    int dashing = 0, holding = 0, compared = 0;
    auto drive = [&](bool live) {
        return [&, live](int f, HarnessPads* p) {
            const int32_t t = RaceGetContext()->raceTimer;
            const MdlAnim* a = MdlGetAnim(0);
            const MdlAnim* b = MdlGetAnim(1);
            const std::string state = std::to_string(a->frame) + " " + std::to_string(a->actionFrame) +
                                      " " + std::to_string(a->clip) + " " + std::to_string(b->actionFrame) +
                                      " " + std::to_string(RcrGetDash(0));
            if (live) {
                anim[t] = state;
                dashing += RcrGetDash(0) != 0;
                holding += b->actionFrame == 19.0f;
                HarnessBotPad(0, f, style, p);
            } else if (anim.count(t)) {
                EXPECT_EQ(state, anim[t]) << "timer " << t;
                ++compared;
            }
            for (int n = 0; n < 2; ++n) LockTestSetTarget(n, true);
            LockTestSetCharge(0, t < 260 ? 1.0f : 0.0f);
            LockTestSetCharge(1, t < 420 ? 1.0f : 0.0f);
            if (t == 60 || t == 400) MdlRequestClip(0, 3);
            if (t == 200) MdlRequestClip(1, 3);
        };
    };
    LockTestClear();
    const HarnessRun live = Live(s, drive(true), 900);
    EXPECT_GT(dashing, 100);
    EXPECT_GT(holding, 100);
    LockTestClear();
    HarnessStartRace(s, 1);
    const HarnessRun replay = HarnessRunRace(drive(false), 900);
    EXPECT_GT(compared, 500);
    ExpectSameFrames(live, replay, live.endTimer);
    LockTestClear();
}

namespace {

// What the drawing did over a run: viewport passes of the shadows, the smoke
// and the HUD, and frames that ended with puffs drawn, spark bursts alive or
// the HUD shown in a recorded run.
struct DrawnEffects {
    int shadowPasses = 0, smokePasses = 0, hudPasses = 0;
    int smokeFrames = 0, sparkFrames = 0, hudShownFrames = 0;
};
Drive Watching(const Drive& drive, DrawnEffects* seen) {
    const int shadow = ShadowGetDrawCount(), smoke = SmokeGetDrawCount(), hud = HudGetDrawCount();
    return [=](int f, HarnessPads* p) {
        seen->shadowPasses = ShadowGetDrawCount() - shadow;
        seen->smokePasses = SmokeGetDrawCount() - smoke;
        seen->hudPasses = HudGetDrawCount() - hud;
        if (f > 0) {
            seen->smokeFrames += SmokeGetDrawList() != nullptr;
            bool sparks = false;
            for (int k = 0; k < kSparkBursts; ++k) sparks = sparks || SparkGetBurst(k)->active;
            seen->sparkFrames += sparks;
            seen->hudShownFrames += RaceGetContext()->controls[0].hudShown != 0;
        }
        if (drive) drive(f, p);
    };
}
// Every frame before the last (counts are taken before a frame) drew views
// passes, each with shadows, smoke and HUD; puffs were on screen most of the
// time.
void ExpectDrawn(const DrawnEffects& seen, const HarnessRun& run, int views, const char* what) {
    SCOPED_TRACE(what);
    EXPECT_EQ(seen.shadowPasses, views * (run.frames - 1));
    EXPECT_EQ(seen.smokePasses, seen.shadowPasses);
    EXPECT_EQ(seen.hudPasses, seen.shadowPasses);
    EXPECT_GT(seen.smokeFrames, run.frames / 2);
}
// The watcher's action press turns the HUD of a recorded run on.
Drive HudOnInReplay(const Drive& then = nullptr) {
    return [=](int f, HarnessPads* p) {
        if (f == 1) p->held[0] |= kHarnessAction;
        if (then) then(f, p);
    };
}

}  // namespace

// A combat race drawn with every pack loaded (course, sky, mechs, effect and
// HUD art): two humans firing in split screen, both blade mechs among the
// racers, the stun poses put on and taken off round every drawn frame. Its
// replay, drawn too (one view, the HUD turned on), keeps the same state frame
// by frame, though the HUD, sparks, shadows and smoke were drawn in both.
TEST_F(ReplayTest, DrawnCombatRaceWithEveryPackLoaded) {
    ASSERT_NO_FATAL_FAILURE(ReopenDrawn(kHarnessDrawnData | kHarnessHudArt));
    HarnessSetup s = RaceSetup(3, 0, 4, 2);
    s.mechs[0] = 0;
    s.mechs[1] = 8;
    s.mechs[2] = 5;
    s.mechs[3] = 9;
    s.headless = false;
    HarnessBotStyle first;
    first.sideStepEvery = 53;
    first.viewEvery = 170;
    first.fireHoldEvery = 40;
    HarnessBotStyle second;
    second.analog = true;
    second.brakeEvery = 71;
    second.specialEvery = 90;
    // Long enough for rams, shots and stuns; a finish is the headless rows' part.
    constexpr int kFramesRun = 1200;
    DrawnEffects liveSeen, replaySeen;
    const HarnessRun live = Live(s, Watching(Bot(first, 2, second), &liveSeen), kFramesRun);
    ASSERT_TRUE(MdlGetRecord(0, 0) && MdlGetRecord(0, 0)->model[0]) << "the mech packs did not load";
    ASSERT_NE(HudGetTexSet(kHudRowGauge), nullptr) << "the HUD art did not load";
    HarnessStartRace(s, 1);
    const HarnessRun replay = HarnessRunRace(Watching(HudOnInReplay(), &replaySeen), kFramesRun);
    ExpectSameFrames(live, replay, live.endTimer);
    ExpectDrawn(liveSeen, live, 2, "live");
    ExpectDrawn(replaySeen, replay, 1, "replay");
    EXPECT_GT(liveSeen.sparkFrames, 0) << "no sparks flew";
    EXPECT_GT(replaySeen.sparkFrames, 0) << "no sparks flew in the replay";
    EXPECT_GE(replaySeen.hudShownFrames, replay.frames - 2) << "the replay's HUD stayed off";
}

// A race of two humans in split screen, mode 1, drawn with the HUD art: one
// pausing, the other changing views. The replay, in one view with the HUD on,
// switches the watched racer halfway; it keeps the same state frame by frame.
TEST_F(ReplayTest, DrawnTwoHumanRaceReplayedInOneView) {
    ASSERT_NO_FATAL_FAILURE(ReopenDrawn(kHarnessDrawnData | kHarnessHudArt));
    HarnessSetup s = RaceSetup(1, 1, 2, 2);
    s.headless = false;
    HarnessBotStyle first;
    first.pauseAt = 350;
    first.pauseFrames = 30;
    first.sideStepEvery = 67;
    HarnessBotStyle second;
    second.viewEvery = 150;
    second.brakeEvery = 83;
    constexpr int kFramesRun = 1200;
    DrawnEffects liveSeen, replaySeen;
    const HarnessRun live = Live(s, Watching(Bot(first, 2, second), &liveSeen), kFramesRun);
    HarnessStartRace(s, 1);
    const Drive switchWatched = [](int f, HarnessPads* p) {
        if (f == kFramesRun / 2) p->held[0] |= kHarnessFire;
    };
    const HarnessRun replay = HarnessRunRace(Watching(HudOnInReplay(switchWatched), &replaySeen), kFramesRun);
    EXPECT_EQ(RaceGetContext()->watched, 1);
    ExpectSameFrames(live, replay, live.endTimer);
    ExpectDrawn(liveSeen, live, 2, "live");
    ExpectDrawn(replaySeen, replay, 1, "replay");
    EXPECT_GE(replaySeen.hudShownFrames, replay.frames - 2) << "the replay's HUD stayed off";
}

// Combat mode 3, one human against nine computer racers, each with its
// mech's special weapon: lock-on, the charge and its cuts, the computers'
// firing decisions and the lock-on sounds run, and the lock records replay
// bit for bit, frame by frame.
TEST_F(ReplayTest, CombatLockOnAndChargeAgainstNineComputers) {
    HarnessSetup s = RaceSetup(3, 0, 10, 1);
    HarnessBotStyle style;
    style.fireHoldEvery = 40;
    style.specialEvery = 90;
    StateByTimer<std::string> records;
    int locked = 0, computersLocked = 0, full = 0;
    auto drive = [&](bool live) {
        return [&, live](int f, HarnessPads* p) {
            const int32_t t = RaceGetContext()->raceTimer;
            std::string bits(sizeof(LockRecord) * kLockRecords, '\0');
            std::memcpy(bits.data(), LockGetRecord(0), bits.size());
            records.See(live, t, bits, "lock records");
            if (live) {
                for (int i = 0; i < 10; ++i) {
                    locked += LockHasTarget(i);
                    computersLocked += i > 0 && LockHasTarget(i);
                    full += LockGetChargeRatio(i) >= 1.0f;
                }
                HarnessBotPad(0, f, style, p);
            }
        };
    };
    HarnessApplyGameInfo(s);
    for (int i = 0; i < 10; ++i) GameInfoSet(10, i, 0, kSpecialOfMech[s.mechs[i]]);
    HarnessStartRace(s, 0);
    const HarnessRun live = HarnessRunRace(drive(true), 1500);
    EXPECT_GT(locked, 100) << "nobody locked on";
    EXPECT_GT(computersLocked, 10) << "no computer locked on";
    EXPECT_GT(full, 100) << "no gauge filled";
    HarnessStartRace(s, 1);
    const HarnessRun replay = HarnessRunRace(drive(false), 1500);
    EXPECT_GT(records.compared, 1000);
    ExpectSameFrames(live, replay, live.endTimer);
}

namespace {

// The weapons' simulation state: hit state and the live effects of the pools,
// without the drawn-only sub-spark offsets and angles.
uint64_t CombatDigest() {
    HarnessHash d;
    const auto spark = [&d](const HitSpark* s) {
        d.Bytes(&s->active, sizeof s->active);
        if (!s->active) return;
        d.Bytes(&s->noDamage, sizeof s->noDamage);
        d.Bytes(&s->age, sizeof s->age);
        d.Bytes(s->pos, sizeof s->pos);
        d.Bytes(s->hitDir, sizeof s->hitDir);
        d.Bytes(&s->slowed, sizeof s->slowed);
    };
    for (int i = 0; i < kWpnRacers; ++i) {
        const HitState* st = WpnGetHitState(i);
        for (int32_t v : {st->stunTimer, st->stunDuration, st->hitCount, st->recentHits, st->recentHitTimer})
            d.Bytes(&v, sizeof v);
        for (int k = 0; k < kWpnHitSparks; ++k) spark(WpnGetHitSpark(i, k));
    }
    for (int i = 0; i < kWpnBursts; ++i) {
        const Burst* b = WpnGetBurst(i);
        d.Bytes(&b->active, sizeof b->active);
        if (b->active) d.Bytes(b, sizeof *b);
    }
    for (int i = 0; i < kWpnObjectSparks; ++i) spark(WpnGetObjectSpark(i));
    return d.h;
}

}  // namespace

// Combat mode 4 with ten racers: the two blade mechs press their specials and
// ram each other; the replay repeats every hit, stun and spark.
TEST_F(ReplayTest, CombatRamsInATenRacerRace) {
    HarnessSetup s = RaceSetup(4, 0, 10, 2);
    s.mechs[0] = 0;
    s.mechs[1] = 8;
    HarnessBotStyle first;
    first.specialEvery = 45;
    HarnessBotStyle second;
    second.specialEvery = 60;
    second.analog = true;
    StateByTimer<uint64_t> combat;
    int rams = 0;
    int32_t lastStun[2] = {0, 0};
    auto drive = [&](bool live) {
        return [&, live](int f, HarnessPads* p) {
            const int32_t t = RaceGetContext()->raceTimer;
            combat.See(live, t, CombatDigest(), "hit states and pools");
            if (live) {
                for (int n = 0; n < 2; ++n) {
                    rams += WpnGetStunTimer(n) > lastStun[n];
                    lastStun[n] = WpnGetStunTimer(n);
                }
                HarnessBotPad(0, f, first, p);
                HarnessBotPad(1, f, second, p);
            }
        };
    };
    const HarnessRun live = Live(s, drive(true), 2000);
    EXPECT_GE(rams, 2) << "the blade mechs should ram each other";
    HarnessStartRace(s, 1);
    const HarnessRun replay = HarnessRunRace(drive(false), 2000);
    EXPECT_GT(combat.compared, 500) << "the computers' rapid shots cost energy: the race ends sooner";
    ExpectSameFrames(live, replay, live.endTimer);
}

// Mech 2's salvo in a drawn combat race of ten: the launch point comes from
// the mech's drawn pose, so the replay (drawn too) must rebuild it alike; the
// salvo records, missiles, trails and hit marks, match frame by frame.
TEST_F(ReplayTest, DrawnSalvoOfMechTwoReplaysBitForBit) {
    ASSERT_NO_FATAL_FAILURE(ReopenDrawn(kHarnessDrawnData));
    HarnessSetup s = RaceSetup(3, 0, 10, 1);
    s.mechs[0] = 2;
    s.headless = false;
    HarnessBotStyle style;
    style.specialEvery = 30;
    StateByTimer<std::string> records;
    int flying = 0, children = 0;
    auto salvos = [] {
        std::string bits;
        for (int i = 0; i < 10; ++i) {
            const WeaponObject* o = FxGetWeapon(1, i);
            if (o && o->type == 15) bits.append(reinterpret_cast<const char*>(o), sizeof(SalvoWeapon));
        }
        return bits;
    };
    auto drive = [&](bool live) {
        return [&, live](int f, HarnessPads* p) {
            const int32_t t = RaceGetContext()->raceTimer;
            records.See(live, t, salvos(), "the salvos");
            if (live) {
                const auto* salvo = reinterpret_cast<const SalvoWeapon*>(FxGetWeapon(1, 0));
                if (salvo) {
                    flying += salvo->missile[0].active;
                    for (int k = 1; k < kWpnSalvoMissiles; ++k) children += salvo->missile[k].active;
                }
                HarnessBotPad(0, f, style, p);
            }
        };
    };
    HarnessApplyGameInfo(s);
    for (int i = 0; i < 10; ++i) GameInfoSet(10, i, 0, kSpecialOfMech[s.mechs[i]]);
    HarnessStartRace(s, 0);
    const HarnessRun live = HarnessRunRace(drive(true), 1500);
    ASSERT_TRUE(MdlGetRecord(0, 2) && MdlGetRecord(0, 2)->model[0]) << "mech 2 did not load";
    const WeaponObject* own = FxGetWeapon(1, 0);
    ASSERT_TRUE(own && own->type == 15) << "racer 0 carries the salvo";
    EXPECT_GT(flying, 10) << "racer 0's salvo never flew";
    EXPECT_GT(children, 10) << "racer 0's salvo never split";
    HarnessStartRace(s, 1);
    const HarnessRun replay = HarnessRunRace(drive(false), 1500);
    EXPECT_GT(records.compared, 1000);
    ExpectSameFrames(live, replay, live.endTimer);
}

// Combat mode 4, the two humans on special ids 3 to 7 (types 7 to 11), two
// ids a race. No lock row fires them, so the race fires them directly at fixed
// timers, locked or not in turn, live and replayed alike; the weapon records,
// hit states and pools replay bit for bit.
TEST_F(ReplayTest, SpecialTypesSevenToElevenFiredInModeFour) {
    constexpr int kRacers = 2;
    const HarnessSetup s = RaceSetup(4, 0, kRacers, 2);
    const int32_t pairs[3][2] = {{3, 4}, {5, 6}, {7, 5}};
    int types = 0, allHits = 0;
    for (const auto& ids : pairs) {
        const std::string what = "ids " + std::to_string(ids[0]) + ", " + std::to_string(ids[1]);
        StateByTimer<std::string> states;
        int fired = 0, hits = 0;
        int32_t lastStun[kRacers] = {};
        const auto state = [] {
            std::string bits;
            for (int n = 0; n < kRacers; ++n) {
                const WeaponObject* w = FxGetWeapon(1, n);
                if (w) bits.append(reinterpret_cast<const char*>(w), SpcShotsGetRecordSize(w));
            }
            const uint64_t pools = CombatDigest();
            bits.append(reinterpret_cast<const char*>(&pools), sizeof pools);
            return bits;
        };
        auto drive = [&](bool live) {
            return [&, live](int f, HarnessPads* p) {
                const int32_t t = RaceGetContext()->raceTimer;
                states.See(live, t, state(), what + ": weapon states");
                if (live) {
                    for (int n = 0; n < kRacers; ++n) {
                        hits += WpnGetStunTimer(n) > lastStun[n];
                        lastStun[n] = WpnGetStunTimer(n);
                    }
                    HarnessBotPad(0, f, {}, p);
                    HarnessBotPad(1, f, {}, p);
                }
                if (t <= 0 || RaceIsPaused() || RaceIsDecided() || t % 30 != 5) return;
                for (int n = 0; n < kRacers; ++n) {
                    WeaponObject* w = FxGetWeapon(1, n);
                    if (!w || !WpnIsReady(w)) continue;
                    // Locked on the rival every other volley.
                    const bool lock = (n + t / 30) % 2 == 0;
                    LockRecord* r = LockGetRecord(n);
                    r->targetKind = lock ? 0 : -1;
                    r->targetIndex = lock ? 1 - n : -1;
                    r->lockFrames = kLockFramesToLock;
                    WpnFire(w);
                    fired += live;
                }
            };
        };
        RaceEnd();  // frees the last race's weapons, so the new ids get objects
        HarnessApplyGameInfo(s);
        for (int i = 0; i < kRacers; ++i) GameInfoSet(10, i, 0, ids[i]);
        HarnessStartRace(s, 0);
        for (int n = 0; n < kRacers; ++n) {
            ASSERT_NE(FxGetWeapon(1, n), nullptr) << what;
            types |= 1 << FxGetWeapon(1, n)->type;
        }
        const HarnessRun live = HarnessRunRace(drive(true), 1200);
        EXPECT_GT(fired, 20) << what;
        allHits += hits;
        HarnessStartRace(s, 1);
        const HarnessRun replay = HarnessRunRace(drive(false), 1200);
        EXPECT_GT(states.compared, 800) << what;
        ExpectSameFrames(live, replay, live.endTimer);
        LockTestClear();
    }
    EXPECT_EQ(types, 0xF80) << "types 7 to 11 all raced";
    EXPECT_GT(allHits, 2) << "the specials should strike";
    RaceEnd();
    for (int i = 0; i < kRacers; ++i) GameInfoSet(10, i, 0, 0);
}

namespace {

// The simulation fields of the special objects of types 4 to 6: all but the
// draw-cleared hit marks and the rockets' jittered smoke trails.
uint64_t SpecialsDigest() {
    HarnessHash d;
    for (int i = 0; i < kWpnRacers; ++i) {
        const WeaponObject* o = FxGetWeapon(1, i);
        if (!o) continue;
        d.Bytes(o, sizeof *o);
        if (o->type == 4) {
            const auto* v = reinterpret_cast<const SpcMissileVolley*>(o);
            for (const SpcMissile& m : v->missiles) d.Bytes(&m, offsetof(SpcMissile, hit));
            d.Bytes(&v->count, sizeof(int32_t) * 3);
        } else if (o->type == 5) {
            const auto* w = reinterpret_cast<const SpcRocketSwarm*>(o);
            for (const SpcRocket& k : w->rockets) {
                d.Bytes(&k, offsetof(SpcRocket, trail));
                d.Bytes(&k.frameCounter, sizeof k.frameCounter);
            }
            d.Bytes(&w->count, sizeof(int32_t) * 2);
        } else if (o->type == 6) {
            d.Bytes(reinterpret_cast<const char*>(o) + sizeof *o, offsetof(SpcGroundShot, hit) - sizeof *o);
        }
    }
    return d.h;
}

}  // namespace

// Combat mode 3, one human against nine computer racers: racer 1 on mech 5
// with its rocket swarm, the others with volleys (the only special id their
// race entries get: missile mechs 3 and 7, and mechs flying mech 1's row). The
// computers fire at full charge with a target; the weapon objects, hit states
// and pools replay bit for bit, frame by frame.
TEST_F(ReplayTest, ComputerRivalsFireTheirSpecialsInModeThree) {
    HarnessSetup s = RaceSetup(3, 0, 10, 1);
    s.mechs[1] = 5;
    StateByTimer<std::pair<uint64_t, uint64_t>> states;
    int volleyFrames = 0, swarmFrames = 0, hitFrames = 0;
    auto drive = [&](bool live) {
        return [&, live](int f, HarnessPads* p) {
            const int32_t t = RaceGetContext()->raceTimer;
            states.See(live, t, {SpecialsDigest(), CombatDigest()}, "weapon states");
            if (live) {
                for (int i = 1; i < 10; ++i) {
                    const WeaponObject* o = FxGetWeapon(1, i);
                    if (o && !WpnIsReady(o)) (o->type == 4 ? volleyFrames : swarmFrames) += 1;
                }
                for (int i = 0; i < 10; ++i) hitFrames += WpnHasHitSpark(i);
                HarnessBotPad(0, f, {}, p);
            }
        };
    };
    HarnessApplyGameInfo(s);
    GameInfoSet(10, 0, 0, 100);
    GameInfoSet(10, 1, 0, 1);
    HarnessStartRace(s, 0);
    ASSERT_TRUE(FxGetWeapon(1, 1) && FxGetWeapon(1, 1)->type == 5);
    ASSERT_TRUE(FxGetWeapon(1, 3) && FxGetWeapon(1, 3)->type == 4);
    const HarnessRun live = HarnessRunRace(drive(true), 1500);
    EXPECT_GT(volleyFrames, 20) << "no computer's volley flew";
    EXPECT_GT(swarmFrames, 0) << "racer 1's swarm never flew";
    EXPECT_GT(hitFrames, 0) << "nothing struck";
    HarnessStartRace(s, 1);
    const HarnessRun replay = HarnessRunRace(drive(false), 1500);
    EXPECT_GT(states.compared, 1000);
    ExpectSameFrames(live, replay, live.endTimer);
}

// Combat mode 4 with ten racers, the two humans holding primary fire all race
// long (the energy the hits cost ends it): the rapid shots' rings, their hits
// on the racers next in the standings, the streaks and the pools replay bit
// for bit (the impact marks, which the draws clear, aside).
TEST_F(ReplayTest, HeldPrimaryFireOfTwoHumansAmongTen) {
    const HarnessSetup s = RaceSetup(4, 0, 10, 2);
    const auto primaries = [] {
        std::string bits;
        const auto add = [&bits](const void* p, size_t n) { bits.append(static_cast<const char*>(p), n); };
        for (int i = 0; i < 10; ++i) {
            const PriRapidShot* r = PriGetRapidShot(FxGetWeapon(0, i));
            if (!r) continue;
            add(r, offsetof(PriRapidShot, launchers));
            for (const PriShotLauncher& l : r->launchers)
                for (const PriShot& shot : l.shots) add(&shot, offsetof(PriShot, impact));
        }
        const uint64_t pools = CombatDigest();
        add(&pools, sizeof pools);
        return bits;
    };
    StateByTimer<std::string> states;
    int inFlight = 0, hits = 0;
    int32_t lastCount[10] = {};
    auto drive = [&](bool live) {
        return [&, live](int f, HarnessPads* p) {
            const int32_t t = RaceGetContext()->raceTimer;
            states.See(live, t, primaries(), "the primaries");
            if (live) {
                for (int i = 0; i < 10; ++i) {
                    hits += WpnGetHitCount(i) != lastCount[i];
                    lastCount[i] = WpnGetHitCount(i);
                }
                for (int h = 0; h < 2; ++h)
                    if (const PriRapidShot* r = PriGetRapidShot(FxGetWeapon(0, h)))
                        for (const PriShotLauncher& l : r->launchers)
                            for (const PriShot& shot : l.shots) inFlight += shot.active;
                HarnessBotPad(0, f, {}, p);
                HarnessBotPad(1, f, {}, p);
                p->held[0] |= kHarnessFire;
                p->held[1] |= kHarnessFire;
            }
        };
    };
    RaceEnd();  // the last race's weapons go, so every racer starts with a new rapid shot
    const HarnessRun live = Live(s, drive(true), 1500);
    for (int i = 0; i < 10; ++i) EXPECT_NE(FxGetWeapon(0, i), nullptr) << "racer " << i << " has a rapid shot";
    EXPECT_GT(inFlight, 1000) << "the humans' shots never flew";
    EXPECT_GT(hits, 20) << "the shots should strike the racers next to the shooters";
    HarnessStartRace(s, 1);
    const HarnessRun replay = HarnessRunRace(drive(false), 1500);
    EXPECT_GT(states.compared, 500);
    ExpectReplayOfFinish(live, replay);
}

// The frame comparison itself, on runs written by hand: frames past the
// limit are not compared, a racer's share that differs is named (a racer one
// run lacks too), a timer the replay never reached fails, and the replay's own
// extra frames do not count.
TEST(ReplayCompare, SameFramesNamesTheFirstDifference) {
    auto run = [](std::vector<std::pair<int32_t, std::vector<uint64_t>>> frames) {
        HarnessRun r;
        for (auto& [timer, per] : frames) {
            r.digests.emplace_back(timer, HarnessCombine(per));
            r.racerDigests.push_back(per);
        }
        return r;
    };
    const HarnessRun live = run({{1, {10, 20}}, {2, {11, 21}}, {3, {12, 22}}, {4, {13, 23}}});
    const struct {
        const char* what;
        HarnessRun replay;
        int32_t until;
        bool same;
        int compared;
        const char* why;
    } cases[] = {
        {"the same frames", run({{0, {9, 9}}, {1, {10, 20}}, {2, {11, 21}}, {3, {12, 22}}, {4, {13, 23}}}),
         100, true, 4, ""},
        {"a difference past the limit", run({{1, {10, 20}}, {2, {11, 21}}, {3, {12, 99}}}), 2, true, 2,
         ""},
        {"racer 1 differs at timer 3", run({{1, {10, 20}}, {2, {11, 21}}, {3, {12, 99}}, {4, {13, 23}}}),
         100, false, 2, "differs at timer 3, racers 1"},
        {"both differ at timer 1", run({{1, {0, 0}}}), 100, false, 0, "differs at timer 1, racers 0 1"},
        {"timer 2 missing", run({{1, {10, 20}}, {3, {12, 22}}}), 100, false, 1, "never reached timer 2"},
        {"a racer fewer", run({{1, {10, 20}}, {2, {11}}}), 100, false, 1, "differs at timer 2, racers 1"},
    };
    for (const auto& c : cases) {
        int compared = -1;
        std::string why;
        EXPECT_EQ(HarnessSameFrames(live, c.replay, c.until, &compared, &why), c.same) << c.what;
        EXPECT_EQ(compared, c.compared) << c.what;
        EXPECT_EQ(why, c.why) << c.what;
    }
}
