/*
 * Runs one race from loading to the end code, with its whole state in one shared context.
 * RaceStart fills the context, sets up the other modules and simulates a lead-in without drawing,
 * so it has to come before the first RaceUpdateFrame. Each frame then takes controls, runs
 * RaceStep, applies the end rules, draws and moves the state on. State 0 lasts one frame, 1 is the
 * race, 2 is the run-out after a finish and 3 the fade-out, after which RaceUpdateFrame returns
 * false. RaceEnd then releases what was loaded.
 */
#include "k3/race/race.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "gwlib/src/fade.h"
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
#include "k3/combat/wpn.h"
#include "k3/race/ai.h"
#include "k3/race/coll.h"
#include "k3/race/course.h"
#include "k3/race/ctl.h"
#include "k3/race/ghost.h"
#include "k3/race/mdl.h"
#include "k3/race/rcam.h"
#include "k3/race/rcr.h"
#include "k3/shell/gameinfo.h"
#include "k3/shell/lap.h"
#include "k3/shell/ovl.h"
#include "k3/shell/pf_obj.h"
#include "k3/shell/pf_pad.h"
#include "k3/shell/sound.h"

namespace {

// These limits count frames, and the finish time is worked out at 30 frames per second. So -450 is
// 15 seconds before the start, 54000 is 30 minutes, 2700 is 90 seconds and 2100 is 70 seconds.
constexpr int32_t kTimerStart = -450;
constexpr int32_t kTimerCap = 54000;
constexpr int32_t kEndLength = 90;
constexpr int32_t kCombatLimit = 2700;
constexpr int32_t kDemoLimit = 2100;
constexpr int32_t kReplayLimit = 18240;
constexpr int32_t kKind2Extra = 1800;
// Compared with <=, so a racer at 0 or -0.5 energy is still in the race; the knock-out comes at
// -1.
constexpr float kEnergyKnockOut = -1.0f;

// Lead-in of kind 2 by demo number.
constexpr int32_t kKind2LeadIn[6] = {500, 400, 400, 400, 400, 400};

// Course music rows by course id; ids from 13 on play none.
constexpr int32_t kMusicRow[13] = {1, 4, 5, 3, 2, 1, 4, 5, 3, 2, 2, 4, 5};

constexpr float kBlack[4] = {0.0f, 0.0f, 0.0f, 1.0f};

RaceContext g_ctx;
// Set by RaceStart from the table above and read again for the end limit, so a longer lead-in
// moves the end by the same amount.
int32_t g_kind2LeadIn = 180;
// Skips drawing and the fade step only. Simulation, results and the end count run as usual.
bool g_headless = false;
// A negative value means no override; RaceStart then uses class 0.
int32_t g_classOverride = -1;

// Loops go through this clamp because the context arrays have kRaceMaxRacers slots.
int Count() { return std::clamp(g_ctx.racerCount, 0, kRaceMaxRacers); }
int Mode() { return GameInfoGet(0, 0, 0); }
RacerState* Racer(int n) { return RcrGetState(n); }

void AdvanceTimer() {
    // The race timer stops at the cap, while the frame counter wraps to 0 after it, so only the
    // race timer can be used as elapsed time.
    if (g_ctx.raceTimer < kTimerCap) g_ctx.raceTimer += 1;
    g_ctx.frameCounter += 1;
    if (g_ctx.frameCounter > kTimerCap) g_ctx.frameCounter = 0;
}

// Teardown runs the other way round, LockExit before FxExit.
void SetUpWeapons() {
    FxInit(&g_ctx);
    LockInit(&g_ctx);
}

void DriveComputers() {
    for (int i = 0; i < Count(); ++i)
        if (Racer(i)->computer) CtlUpdateCpu(i);
}

void DriveAll() {
    for (int i = 0; i < Count(); ++i) CtlUpdateCpu(i);
}

void RunControls() {
    const int mode = Mode();
    switch (g_ctx.state) {
    case 0: DriveComputers(); break;
    case 1:
        // A press changes the state at once, but the loop below still drives the racers for this
        // frame.
        if (g_ctx.kind == 2 && !CtlNoStartPressed()) {
            OvlStartFade(1, kBlack, 15);
            g_ctx.state = 3;
        }
        for (int i = 0; i < Count(); ++i) {
            if (Racer(i)->computer) {
                // In mode 8 the racer in slot 1 is the ghost, driven from its recording. The
                // recording does not advance while paused, so it stays in step with the
                // simulation.
                CtlUpdateCpu(i);
            } else if (mode == 8 && i != 0) {
                if (!g_ctx.paused) {
                    CtlUpdateWatch(1);
                    CtlUpdateReplay(1);
                }
            } else if (g_ctx.kind == 1) {
                // When the recording of a racer runs out the run goes to the fade-out, yet its
                // replay update is still made this frame.
                if (!CtlUpdateWatch(i)) g_ctx.state = 3;
                CtlUpdateReplay(i);
            } else {
                CtlUpdateHuman(i);
            }
        }
        break;
    case 2:
    case 4:
    // After the finish human racers are handed to the computer too, so they keep driving through
    // the run-out.
    case 5: DriveAll(); break;
    case 3:
        // A recorded run that stopped before anyone finished keeps playing its recordings during
        // the fade. Once decided, or in other kinds, the computer drives everyone, but not before
        // timer 0.
        if (g_ctx.kind == 1 && !g_ctx.decided) {
            for (int i = 0; i < Count(); ++i) {
                if (!Racer(i)->computer) CtlUpdateReplay(i);
                else if (g_ctx.raceTimer >= 0) CtlUpdateCpu(i);
            }
        } else if (g_ctx.raceTimer >= 0) {
            DriveAll();
        }
        break;
    default: break;
    }
}

void RequestClips() {
    for (int i = 0; i < Count(); ++i) {
        // Runs after AdvanceTimer, so this is the timer of the coming step. It matches on one
        // frame only, and up to timer 0 no other clip is requested.
        if (g_ctx.raceTimer == -90) MdlRequestClip(i, 2);
        if (g_ctx.raceTimer < 0) continue;
        if (MdlIsCrashing(i)) MdlRequestClip(i, 3);
        const int32_t s = WpnGetStunTimer(i);
        if (s != 0) {
            // Clip 6 is requested once, on the frame the stun timer leaves 0. While it stays above
            // 5 nothing more is requested, so clip 6 is not replaced from here; at 5 or less clip
            // 0 takes over.
            if (g_ctx.lastStun[i] == 0) MdlRequestClip(i, 6);
            else if (s <= 5) MdlRequestClip(i, 0);
        } else if (Racer(i)->speed <= 0.0f) {
            MdlRequestClip(i, 2);
        } else if (Racer(i)->brake != 0.0f) {
            MdlRequestClip(i, 4);
        } else {
            MdlRequestClip(i, 0);
        }
        g_ctx.lastStun[i] = s;
    }
}

bool EndRuleFires() {
    const int mode = Mode();
    const int32_t t = g_ctx.raceTimer;
    // A combat race returns here, so the demo 4 limit below applies only outside combat. Both
    // energies are read, so combat needs racers 0 and 1.
    if (g_ctx.combat) {
        return Racer(0)->energy <= kEnergyKnockOut || Racer(1)->energy <= kEnergyKnockOut ||
               (mode == 4 && t >= kCombatLimit) || (g_ctx.demoNumber != -1 && t >= kDemoLimit);
    }
    return g_ctx.demoNumber == 4 && t >= kDemoLimit;
}

// Setting decided stops RaceSortStandings and RaceCheckFinish, which freezes the ranks for the
// results. The end count restarts so the run-out has its full length.
void Decide() {
    g_ctx.decided = 1;
    g_ctx.endFrames = 0;
}

bool AnyPauseCause() { return g_ctx.pauseUser || g_ctx.pausePad || g_ctx.pauseOther; }

void PauseSound() {
    SePauseAll();
    SeStopLoops();
}

// Resumes when no cause is left.
void ResumeIfClear() {
    // The causes are separate flags, so reconnecting a pad does not resume a race the user has
    // also paused.
    if (AnyPauseCause()) return;
    g_ctx.paused = 0;
    SeResumeAll();
}

}  // namespace

RaceContext* RaceGetContext() { return &g_ctx; }
void RaceSetHeadless(bool headless) { g_headless = headless; }
void RaceSetCourseClassOverride(int32_t courseClass) { g_classOverride = courseClass; }

// ---- lifecycle ---------------------------------------------------------------------

void RaceInitEntry(RaceEntry* e, const GameInfoSub* sub) {
    e->mechId = sub->mechId;
    e->racerType = sub->racerType;
    e->primaryWeapon = sub->primaryWeapon;
    e->specialWeapon = sub->specialWeapon;
    e->quarter = e->laps = e->finished = 0;
    e->active = 1;
    // Types 0 to 1 give group 0, 2 to 4 group 1 and 5 to 7 group 2. Any other type leaves the
    // group as it was.
    if (e->racerType >= 0 && e->racerType <= 1) e->typeGroup = 0;
    else if (e->racerType >= 2 && e->racerType <= 4) e->typeGroup = 1;
    else if (e->racerType >= 5 && e->racerType <= 7) e->typeGroup = 2;
}

void RaceRandomizeEntryTraits(RaceEntry* e) {
    for (uint8_t& t : e->traits) t = uint8_t(PfRandInt(0, 2));
}
void RaceClearEntryTraits(RaceEntry* e) {
    for (uint8_t& t : e->traits) t = 0;
}

void RaceStart(int32_t kind) {
    const int mode = Mode();
    SparkInit();
    GameInfoDerive();
    GameInfo copy;
    GameInfoCopyOut(&copy);
    const int32_t courseId = copy.courseId;
    copy.courseDigit[0] = 0;
    WaterInit(&g_ctx);
    GfxSetClearColor(0.0f, 0.0f, 0.0f, 1.0f);

    g_ctx.newRecord = 0;
    g_ctx.kind = kind;
    g_ctx.state = 0;
    g_ctx.courseClass = g_classOverride >= 0 ? g_classOverride : 0;
    g_ctx.thirdDigit = copy.courseDigit[2];
    g_ctx.courseId = courseId;
    g_ctx.demoNumber = copy.demoNumber;
    g_ctx.level = copy.level;
    g_ctx.paused = g_ctx.spareToggle = g_ctx.pauseUser = g_ctx.pausePad = g_ctx.pauseOther =
        g_ctx.decided = 0;
    g_ctx.raceTimer = kTimerStart;
    g_ctx.frameCounter = kTimerStart;
    // A recorded run keeps the time of the race before it.
    if (kind != 1) g_ctx.raceTime = 0;
    g_ctx.combat = copy.combat;
    g_ctx.extra = copy.extra;

    if (kind == 1 || kind == 2) {
        g_ctx.courseAvailable = 1;
    } else if (!g_ctx.extra) {
        const int row = std::clamp(courseId, 0, kGameInfoCourses - 1);
        const uint16_t mask = g_ctx.combat ? copy.combatCourseMask[row] : copy.courseMask[row];
        // Levels 0, 1 and 2 test bits 1, 2 and 4. A mask of 5 opens the course for levels 0 and 2
        // but not 1, and any other level gives no bit and so not available.
        const uint16_t bit = copy.level == 0 ? 1 : copy.level == 1 ? 2 : copy.level == 2 ? 4 : 0;
        g_ctx.courseAvailable = (mask & bit) ? 1 : 0;
    }

    LapSelectCourse(courseId);

    // The count indexes ten-slot arrays.
    g_ctx.racerCount = std::clamp(copy.racerCount, 1, kRaceMaxRacers);
    g_ctx.humanCount = copy.humanCount;
    g_ctx.timeTrial = (g_ctx.racerCount == 1 && g_ctx.humanCount == 1) ? 1 : 0;
    g_ctx.stage = copy.stage;

    const int n = g_ctx.racerCount;
    // Here the start slots set the grid. They must be a permutation of 0 to n-1, because RaceStep
    // steps racers through runningOrder: a slot given twice would be stepped twice and another not
    // at all.
    if (g_ctx.extra || kind == 2) {
        for (int i = 0; i < n; ++i) {
            const int slot = std::clamp(copy.racer[i].startSlot, 0, kRaceMaxRacers - 1);
            g_ctx.runningOrder[i] = slot;
            g_ctx.entry[slot].rank = i + 1;
        }
    } else {
        for (int i = 0; i < n; ++i) {
            // Otherwise the grid is reversed. With four racers the order is 3, 2, 1, 0, so racer 0
            // starts with rank 4.
            g_ctx.runningOrder[i] = n - 1 - i;
            g_ctx.entry[i].rank = n - i;
        }
    }

    g_ctx.entries = g_ctx.entry;
    uint32_t padMap[kRaceMaxRacers] = {};
    for (int i = 0; i < n; ++i) {
        const GameInfoSub& sub = copy.racer[i].sub[0];
        RaceInitEntry(&g_ctx.entry[i], &sub);
        // Kind 1 does neither, so the entries keep the traits of the race before it.
        if (kind == 0) RaceRandomizeEntryTraits(&g_ctx.entry[i]);
        else if (kind == 2) RaceClearEntryTraits(&g_ctx.entry[i]);
        padMap[i] = uint32_t(sub.padMap);
    }

    CtlInit(&g_ctx, padMap);

    // A recorded run without a demo number loads nothing and only resets, so it needs the course,
    // models, road and checkpoint count still in place from an earlier start.
    if (kind == 0 || kind == 2 || g_ctx.demoNumber != -1) {
        CollLoad(courseId);
        CourseLoad(courseId, g_ctx.courseClass);
        MdlLoad(&g_ctx);
        AiLoadRoad(courseId);
        g_ctx.checkpoints = AiGetNodeCount(0);
        if (g_ctx.combat) SetUpWeapons();
        if (g_ctx.demoNumber != -1) MdlReset();
    } else {
        MdlReset();
        if (g_ctx.combat) {
            LockExit();
            FxExit();
            SetUpWeapons();
        }
    }

    RcrInit(&g_ctx, padMap);
    RcamInit(&g_ctx);

    if (kind != 1) {
        GhostReset();
    } else {
        GhostPrepareReplay();
        if (g_ctx.combat) WpnResetHitState();
    }

    g_ctx.spareByte = 0;
    SeInit();
    HudInit(&g_ctx);
    if (g_ctx.courseClass == 0) {
        ShadowInit(&g_ctx);
        SmokeInit(&g_ctx);
    }
    if (kind == 0 || kind == 2) {
        WeatherInit(&g_ctx);
    } else {
        WeatherReset();
        ShadowInit(&g_ctx);
        SmokeClear();
    }

    const int demo = g_ctx.demoNumber;
    g_kind2LeadIn = kKind2LeadIn[(demo >= 0 && demo <= 5) ? demo : 0];
    // Has to follow all the set-up above, since it runs full steps. From -450, 180 frames leave
    // the timer at -270; for kind 2, 500 frames leave it at 50 and 400 at -50.
    RaceSkipFrames(kind == 2 ? g_kind2LeadIn : 180);

    if (courseId >= 0 && courseId <= 12) SePlayMusic(kMusicRow[courseId]);

    g_ctx.endFrames = 0;
    FadeStart(1, kBlack, 95);
    TrailReset(0, 0);
    TrailReset(1, 0);
    TrailDisable(0, 1);
    TrailDisable(1, 1);
    g_ctx.ghostViewMode = mode == 8 ? 0 : 2;
}

void RaceEnd() {
    GfxSetClearColor(1.0f, 1.0f, 1.0f, 1.0f);
    WaterExit();
    GfxEndFrame();
    SeStopAll();
    SeStopMusic();
    HudExit();
    CollFree();
    AiFreeRoad();
    MdlFree();
    CourseFree();
    ShadowExit();
    SmokeExit();
    // Set up only for combat, so the flag must still hold the value from RaceStart.
    if (g_ctx.combat) {
        LockExit();
        FxExit();
    }
    WeatherExit();
}

int32_t RaceGetCourseId() { return g_ctx.courseId; }
int32_t RaceGetCourseClass() { return g_ctx.courseClass; }
int32_t RaceGetStage() { return g_ctx.stage; }
int32_t RaceGetRacerCount() { return g_ctx.racerCount; }
int32_t RaceGetLevel() { return g_ctx.level; }
int32_t RaceGetKind() { return g_ctx.kind; }
int32_t RaceGetHumanCount() { return g_ctx.humanCount; }
bool RaceIsDecided() { return g_ctx.decided != 0; }
bool RaceIsPaused() { return g_ctx.paused != 0; }
int32_t RaceGetRank(int n) { return g_ctx.entry[n].rank; }
int32_t RaceGetWinner() { return g_ctx.resultOrder[0]; }

int32_t RaceGetPlace(int n) {
    for (int p = 0; p < Count(); ++p)
        if (g_ctx.resultOrder[p] == n) return p + 1;
    // A racer missing from the results gets one place behind the last.
    return g_ctx.racerCount + 1;
}

int32_t RaceFindRacerByRank(int rank) {
    if (rank < 1 || rank > g_ctx.racerCount + 1) return -1;
    for (int i = 0; i < Count(); ++i)
        if (g_ctx.entry[i].rank == rank) return i;
    return -1;
}

// ---- frame and step ----------------------------------------------------------------

bool RaceUpdateFrame(int32_t* endCode) {
    if (g_ctx.kind == 0) {
        RaceWatchPads();
    } else {
        for (int i = 0; i < g_ctx.humanCount; ++i) CtlUpdateAutoView(i);
    }
    RunControls();

    if (g_ctx.kind == 0 || g_ctx.kind == 1) {
        const int32_t t = g_ctx.raceTimer;
        // The skipped lead-in bypasses this code, but for these kinds it ends at -270, so the
        // three count sounds and the start sound are still to come.
        if (!g_ctx.paused && (t == -90 || t == -60 || t == -30)) RacePlaySe(3);
        if (t == 0) RacePlaySe(4);
    }

    RaceStep();

    if (!g_ctx.paused) {
        SeUpdate(&g_ctx);
        AdvanceTimer();
        RequestClips();
    }

    // RaceStep may already have moved the state to 2, so a finish wins over a knock-out or time
    // limit in the same frame. This path goes straight to the fade-out.
    if (g_ctx.state == 1 && EndRuleFires()) {
        Decide();
        RaceStoreResults();
        g_ctx.state = 3;
    }
    if (g_ctx.kind == 1 && g_ctx.raceTimer >= kReplayLimit) g_ctx.state = 3;
    // With a lead-in of 500 the run goes from 50 to 2300, with 400 from -50 to 2200: 2250 frames
    // either way.
    if (g_ctx.kind == 2 && g_ctx.raceTimer >= g_kind2LeadIn + kKind2Extra) g_ctx.state = 3;

    if (g_ctx.state == 2) {
        // Decide has just set the count to 0, so results are stored once. On frame 91 the count
        // passes 90 and the state becomes 3; the count is not reset, so the block below ends the
        // race in that same frame.
        if (g_ctx.endFrames == 0) RaceStoreResults();
        g_ctx.endFrames += 1;
        if (g_ctx.endFrames > kEndLength) g_ctx.state = 3;
    }

    if (!g_headless) {
        // The stun pose is put on for drawing and taken off again, so the next simulation step
        // does not start from it.
        if (g_ctx.combat)
            for (int i = 0; i < Count(); ++i) WpnApplyStunPose(i);
        RaceDrawViews();
        if (g_ctx.combat)
            for (int i = 0; i < Count(); ++i) WpnRestoreStunPose(i);
    }

    switch (g_ctx.state) {
    case 4: g_ctx.state = RaceResolvePauseState4(); break;
    case 5: g_ctx.state = RaceResolvePauseState5(); break;
    case 6: g_ctx.state = RaceResolvePauseState6(); break;
    // Done at the end of the frame, so human controls are first read on the second frame.
    case 0: g_ctx.state = 1; break;
    default: break;
    }

    if (g_ctx.state == 3) {
        if (!g_headless) FadeStep(0);
        g_ctx.endFrames += 1;
        if (g_ctx.endFrames > kEndLength) {
            // Code 1 is a normal end; a recorded run gives 2, or 5 when extra is set. The caller
            // may pass null.
            if (endCode) *endCode = g_ctx.kind == 1 ? (g_ctx.extra ? 5 : 2) : 1;
            return false;
        }
    }
    g_ctx.pausedLastFrame = g_ctx.paused;
    return true;
}

void RaceStep() {
    if (g_ctx.raceTimer == 0) RcrReleaseAll();
    if (g_ctx.paused) return;
    const int n = Count();
    const bool replayContacts = g_ctx.kind == 1 || Mode() == 8;
    // Two sub-steps per frame, while the timer advances once. Contacts are cleared first and
    // recorded ones put in before any racer moves, so the steps can use them.
    for (int sub = 0; sub < 2; ++sub) {
        RcrClearContacts();
        if (replayContacts) RcrReplayContacts();
        for (int i = 0; i < n; ++i) {
            // Steps racers in running order, leader first. The sort below changes this order for
            // the next sub-step.
            RcrStep(g_ctx.runningOrder[i]);
            g_ctx.entry[i].quarter = AiUpdateQuarterMark(g_ctx.entry[i].quarter, Racer(i)->node[0]);
        }
        for (int i = 0; i < n; ++i) RcrPushHistory(i);
        if (!g_ctx.decided) RaceSortStandings();
        RcrRecordContacts();
        // A negative lap, before counting begins, must not replace the 0 set at the start.
        for (int i = 0; i < n; ++i)
            if (Racer(i)->lap >= 0) g_ctx.entry[i].laps = Racer(i)->lap;
    }
    const int laps = CourseGetLapCount(g_ctx.courseId);
    for (int i = 0; i < n; ++i) {
        RcrFollowGround(i);
        RaceEntry& e = g_ctx.entry[i];
        // The lap counter has to pass the course's lap count: a three-lap course needs laps to
        // reach 4. The quarter mark must also be 3, so being in the finish area is not enough by
        // itself.
        if (!e.finished && e.quarter == 3 && Racer(i)->finishArea && laps <= e.laps - 1) {
            e.finished = 1;
            if (g_ctx.kind != 1) CtlSetViewMode(i, 5);
        }
    }
    if (!g_ctx.decided) RaceCheckFinish();
    for (int i = 0; i < n; ++i) {
        MdlUpdate(i);
        if (i < g_ctx.humanCount) RcamUpdateFollow(i);
    }
    CourseUpdate();
    for (int i = 0; i < g_ctx.humanCount; ++i) WeatherUpdate(i);
    if (g_ctx.raceTimer >= 1 && g_ctx.combat) {
        FxUpdate();
        LockUpdate();
    }
    if (g_ctx.courseClass == 0)
        for (int i = 0; i < n; ++i) SmokeUpdate(i);
}

void RaceSkipFrames(int32_t frames) {
    for (int32_t f = 0; f < frames; ++f) {
        DriveComputers();
        RaceStep();
        if (!g_ctx.paused) AdvanceTimer();
    }
}

void RacePlaySe(int32_t id) {
    SeRequest request{0, 1, id, 1};
    SysPlaySe(&request);
}

void RaceTogglePause() {
    g_ctx.pauseUser = g_ctx.pauseUser ? 0 : 1;
    // Turning the user pause off while a pad is still missing keeps the race paused.
    if (!AnyPauseCause()) {
        g_ctx.paused = 0;
        SeResumeAll();
    } else {
        PauseSound();
        g_ctx.paused = 1;
    }
}

void RaceWatchPads() {
    for (int pad = 0; pad < kPadSlots; ++pad) {
        // Only a pad in use that has lost its connection pauses the race; an unused empty slot
        // does not.
        if (PfIsPadActive(pad) && !PfIsPadConnected(pad)) {
            RacePauseForPad();
            return;
        }
    }
    RaceResumeForPad();
}

void RacePauseForPad() {
    g_ctx.pausePad = 1;
    g_ctx.paused = 1;
    PauseSound();
}

void RaceResumeForPad() {
    // RaceWatchPads calls this on each frame with no pad missing, so without this test the sounds
    // would be resumed again and again.
    if (!g_ctx.pausePad) return;
    g_ctx.pausePad = 0;
    ResumeIfClear();
}

void RacePauseOther() {
    g_ctx.pauseOther = 1;
    g_ctx.paused = 1;
    PauseSound();
}

void RaceResumeOther() {
    if (!g_ctx.pauseOther) return;
    g_ctx.pauseOther = 0;
    ResumeIfClear();
}

void RaceToggleSpareFlag() { g_ctx.spareToggle = g_ctx.spareToggle ? 0 : 1; }
void RaceClearSpareFlag() { g_ctx.spareToggle = 0; }
int32_t RaceResolvePauseState4() { return 3; }
int32_t RaceResolvePauseState5() { return 5; }
int32_t RaceResolvePauseState6() { return 6; }

// ---- standings, finish, results, views ---------------------------------------------

int32_t RaceGetLapIndex(int n) {
    if (CourseGetLapCount(g_ctx.courseId) == 0) return 0;
    return Racer(n)->lap - 1;
}

void RaceSortStandings() {
    // One lap more than the course has, so finished racers score above those still driving. With 3
    // laps, 100 checkpoints and 4 racers, the winner holds 403 and the second 402, while a racer
    // at node 30 of lap 3 has 230. Subtracting the rank keeps the finishing order.
    const int32_t laps = CourseGetLapCount(g_ctx.courseId) + 1;
    const int32_t c = g_ctx.checkpoints;
    const int n = Count();
    int32_t progress[kRaceMaxRacers];
    for (int r = 0; r < n; ++r) {
        const RaceEntry& e = g_ctx.entry[r];
        progress[r] = e.finished ? c * laps + n - e.rank : Racer(r)->node[0] + RaceGetLapIndex(r) * c;
    }
    int32_t* order = g_ctx.runningOrder;
    auto prog = [&](int racer) { return progress[std::clamp(racer, 0, n - 1)]; };
    // Insertion sort, highest progress first. The strict comparison leaves racers with equal
    // progress in their present order, so ranks do not flicker.
    for (int i = 1; i < n; ++i)
        for (int j = i; j >= 1 && prog(order[j - 1]) < prog(order[j]); --j)
            std::swap(order[j - 1], order[j]);
    for (int p = 0; p < n; ++p) g_ctx.entry[std::clamp(order[p], 0, n - 1)].rank = p + 1;
}

void RaceCheckFinish() {
    int finisher = -1;
    // Only human racers end the race; a computer racer that finishes first just keeps its rank.
    for (int i = 0; i < std::min(g_ctx.humanCount, Count()); ++i) {
        if (g_ctx.entry[i].finished) {
            finisher = i;
            break;
        }
    }
    if (finisher < 0) return;
    if (Mode() == 8 && finisher == 1) return;  // the ghost decides nothing

    // These runs only fade out and set no race time, record or result order.
    if (g_ctx.kind == 1 || g_ctx.kind == 2) {
        OvlStartFade(1, kBlack, 15);
        g_ctx.state = 3;
        Decide();
        // A recorded run drives without the assist from here, as its race did.
        for (int i = 0; i < std::min(g_ctx.humanCount, Count()); ++i) RcrSetClassFlag(i);
        return;
    }
    // The fraction adds the part of a frame before the line: timer 2700 plus 0.5 gives 90016 ms.
    // At the cap it is left out, so the time stays at 30 minutes.
    const float t = g_ctx.raceTimer < kTimerCap
                        ? float(g_ctx.raceTimer) + RaceGetFinishFraction(finisher)
                        : float(g_ctx.raceTimer);
    g_ctx.raceTime = int32_t(t * 1000.0f / 30.0f);
    if (g_ctx.timeTrial && LapSubmitTime(g_ctx.raceTime)) {
        g_ctx.newRecord = 1;
        LapSaveRecord();
    }
    for (int p = 0; p < kRaceMaxRacers; ++p) g_ctx.resultOrder[p] = g_ctx.runningOrder[p];
    g_ctx.state = 2;
    Decide();
    for (int i = 0; i < std::min(g_ctx.humanCount, Count()); ++i) RcrSetClassFlag(i);
}

float RaceGetFinishFraction(int n) {
    const RaceFinishLineRow& row = RaceFinishLineTable[std::clamp(g_ctx.courseId, 0, 26)];
    const float line = row.scaled ? CourseGetScale(g_ctx.courseId) * row.at : row.at;
    const RacerState* r = Racer(n);
    const int axis = row.axis == 0 ? 0 : 2;
    // In the four-slot ring, two ahead and two back are the same slot, and the mask keeps the
    // index in 0 to 3.
    const float p = r->history[(r->historyIndex + 2) & 3][axis];
    const float q = r->pos[axis];
    const float a = std::fabs(line - p);
    const float b = std::fabs(q - p);
    // Share of the way from the old position to the line. From 10 to 14 with the line at 11 it is
    // 0.25. Absolute distances make it work in both driving directions, and a racer that has not
    // moved gives 0 instead of dividing by zero.
    const float f = b == 0.0f ? 0.0f : a / b;
    if (f < 0.0f) return 0.0f;
    if (f > 1.0f) return 1.0f;
    return f;
}

void RaceStoreResults() {
    const int mode = Mode();
    const float e0 = Racer(0)->energy;
    const float e1 = Racer(1)->energy;
    const int32_t rank0 = g_ctx.entry[0].rank;
    int32_t w = 0;
    switch (mode) {
    case 1: w = rank0 == 1 ? 1 : 0; break;
    case 2:
    // The win needs first rank in under 5400 frames, which is 3 minutes.
    case 8: w = (rank0 == 1 && g_ctx.raceTimer < 5400) ? 1 : 0; break;
    case 3: w = (e0 > e1 || rank0 == 1) ? 1 : 0; break;
    // Equal energy, as can happen at the time limit, is stored as -1, apart from win and loss.
    case 4: w = e0 > e1 ? 1 : (e0 == e1 ? -1 : 0); break;
    default: break;
    }
    GameInfoSet(19, 0, 0, w);
    const int32_t g = std::abs(Racer(1)->nodeGap);
    switch (mode) {
    case 1: GameInfoSet(23, 0, 0, g >= 10 ? 1 : 0); break;
    case 2:
    case 8:
        // Keeps the lowest time, whether or not the run counted as a win.
        if (g_ctx.raceTimer < GameInfoGet(24, 0, 0)) GameInfoSet(24, 0, 0, g_ctx.raceTimer);
        break;
    case 3: GameInfoSet(23, 0, 0, (g >= 10 || e1 <= -1.0f) ? 1 : 0); break;
    default: break;
    }
}

// Puts racer 0 last and the others before it in running order: 0, 2, 1 becomes 2, 1, 0.
void RaceBuildResultOrder() {
    int p = 0;
    for (int i = 0; i < Count(); ++i)
        if (g_ctx.runningOrder[i] != 0) g_ctx.resultOrder[p++] = g_ctx.runningOrder[i];
    if (p < Count()) g_ctx.resultOrder[p] = 0;
}

void RaceDrawViews() {
    const int mode = Mode();
    const int views = mode == 8 ? 1 : g_ctx.humanCount;
    for (int v = views - 1; v >= 0; --v) {
        // A recorded run shows only the watched racer's view, in the viewport
        // left by the frame before.
        int viewer = v;
        if (g_ctx.kind == 1) {
            // Skipping the other passes draws the watched racer once, whatever the number of
            // humans.
            if (v != 0) continue;
            viewer = g_ctx.watched;
        } else {
            RcamSetViewport((mode == 2 || mode == 8) ? 1 : g_ctx.humanCount, v + 1);
        }
        RcamApplyView(viewer);
        CourseDraw(viewer);
        for (int r = 0; r < Count(); ++r) {
            // The ghost stays hidden until the start.
            if (mode == 8 && g_ctx.raceTimer < 0 && r >= 1) continue;
            // The viewer's own racer skips both tests; others are dropped when their course part
            // is not visible or their detail level is 6.
            if (r != viewer) {
                if (!CourseIsPartVisible(RcrGetArea(r))) continue;
                if (RcamGetLodLevel(viewer, Racer(r)->pos, Racer(r)->heading) == 6) continue;
            }
            MdlDraw(r, viewer);
            MdlDrawRacerHook();
            SparkUpdateDraw();
        }
        if (g_ctx.courseId == 10) WaterDraw();
        WeatherDraw(viewer);
        if (g_ctx.combat) FxDraw();
        ShadowDraw();
        SmokeDraw();
        // Lock marks belong to live driving, so recorded runs, pauses and decided races go without
        // them.
        if (g_ctx.combat && g_ctx.kind == 0 && !g_ctx.paused && !g_ctx.decided) LockDraw(viewer);
        TrailDraw(0, viewer);
        TrailDraw(1, viewer);
        HudDraw();
    }
    // Back to the single view. A recorded run sets no viewport of its own and draws its next frame
    // in this one.
    RcamSetViewport(1, 1);
}
