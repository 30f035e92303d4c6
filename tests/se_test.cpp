// Race sound control against the sound tables and the mixer rendered into
// memory, with racer records set by the test.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "gwlib/src/snd.h"
#include "k3/combat/se.h"
#include "k3/race/mdl.h"
#include "k3/race/race.h"
#include "k3/race/rcr.h"
#include "k3/shell/sound.h"
#include "platform/plat.h"
#include "tests/support/gl_fixture.h"
#include "tests/support/mix_render.h"
#include "tests/support/temp_dir.h"
#include "tools/lib/datadir.h"
#include "tools/lib/soundgen.h"

namespace {
using Ids = std::vector<int>;

// Runs SeUpdate on a race context whose racers are the test's own array, with generated sound
// effects and the mixer under manual control. The tests judge the outcome in two ways: by the
// logged start and stop requests, and by the state of the sound slots.
class SeTest : public GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        PlatAudioUseManualMix(true);
        ASSERT_TRUE(ToolMakeDataDirs(dir_.path()));
        ASSERT_TRUE(ToolWriteSoundEffects(dir_ / "Data/Se", nullptr, nullptr));
        SysInitSound(window_);
        ctx_ = RaceGetContext();
        // The context is shared beyond the test, so it is copied before being changed. TearDown
        // puts the copy back, and with it the old racers pointer, before racers_ is destroyed.
        saved_ = *ctx_;
        ctx_->racers = racers_;
        ctx_->courseClass = 0;
        ctx_->humanCount = 2;
        ctx_->paused = 0;
        ctx_->pausedLastFrame = 0;
        std::memset(racers_, 0, sizeof racers_);
        SeStopMusic();
        SeInit();
        SeClearCues();
        // Cleared last, so that requests sent by the set-up steps above do not show up in a test's
        // first Sent.
        SysClearSeRequestLog();
    }
    void TearDown() override {
        *ctx_ = saved_;
        SeStopMusic();
        SysExitSound();
        PlatAudioUseManualMix(false);
        GlTest::TearDown();
    }
    // The tests expect 0 for a stopped sound, 1 for a playing one-shot and 2 for a playing loop.
    static int State(int id) { return SndGetSlot(SysGetSeHandle(id))->state; }
    // Ids of the requests with this command since the log was cleared.
    static Ids Sent(int command) {
        Ids out;
        for (const SeRequest& r : SysGetSeRequestLog())
            if (r.command == command) out.push_back(r.id);
        // The whole log goes, not just the requests returned. A test that wants both starts (1)
        // and stops (2) of the same frame cannot get them from two calls.
        SysClearSeRequestLog();
        return out;
    }
    void Mechs(int m0, int m1) {
        ctx_->entry[0].mechId = m0;
        ctx_->entry[1].mechId = m1;
    }
    void Frame() { SeUpdate(ctx_); }

    TempDir dir_;
    // Declared after dir_ because it needs the folder's path when constructed; members are
    // destroyed in reverse order, so it also goes before the folder does.
    WorkingDir cwd_{dir_.path()};
    RaceContext* ctx_ = nullptr;
    RaceContext saved_{};
    RacerState racers_[kRaceMaxRacers];
};

TEST_F(SeTest, LoopBookkeeping) {
    // A second start of a loop rewinds it: it sounds as from the start.
    EXPECT_EQ(SePlay(0, 10), 0);
    const std::vector<int16_t> first = MixRender(300);
    // The first 300 frames have moved the loop on, so equal output is possible only if this start
    // goes back to the beginning.
    SePlay(0, 10);
    EXPECT_EQ(MixRender(300), first);
    EXPECT_EQ(State(10), 2);
    EXPECT_EQ(Sent(1), (Ids{10, 10}));

    // A stop of a one-shot goes out as id 0 and stops nothing.
    SePlay(0, 5);
    SeStop(0, 5);
    EXPECT_EQ(State(5), 1);
    ASSERT_FALSE(SysGetSeRequestLog().empty());
    // A copy, since later requests change the log.
    const SeRequest last = SysGetSeRequestLog().back();
    EXPECT_EQ(last.channel, 0);
    EXPECT_EQ(last.count, 1);
    EXPECT_EQ(last.id, 0);
    EXPECT_EQ(last.command, 2);
    // A loop is stopped whichever channel asks: it was started on channel 0 and is stopped here on
    // 3, and the request carries the asking channel.
    SeStop(3, 10);
    EXPECT_EQ(State(10), 0);
    EXPECT_EQ(SysGetSeRequestLog().back().channel, 3);

    // The loop stop ends every loop and the drift flags.
    for (int id = 0; id < kSysSeRows; ++id) SePlay(0, id);
    ctx_->humanCount = 1;
    racers_[0].speed = 10;
    racers_[0].drift = 30;
    Frame();
    ASSERT_TRUE(SeIsDrifting(0));
    SysClearSeRequestLog();
    SeStopLoops();
    EXPECT_FALSE(SeIsDrifting(0));
    for (int id = 0; id < kSysSeRows; ++id)
        EXPECT_EQ(State(id), SysIsSeLoop(id) ? 0 : 1) << id;
    EXPECT_EQ(Sent(2).size(), 49u);
    SeStopAll();
    // The loops have already ended, yet the same 49 stop requests go out again: stops are sent
    // without looking at what is playing.
    EXPECT_EQ(Sent(2).size(), 49u);
}

TEST_F(SeTest, FootstepsWhenTheWalkCycleWraps) {
    // The second racer's sound depends on both mechs. Mech 0 in second place gives 45 beside
    // another mech 0, but 34 beside mech 5 or 9.
    const int L = 0, M = 1, S = 5;
    struct Case {
        int mech0, mech1;
        Ids steps;  // racer 0's, then racer 1's
    } cases[] = {
        {L, L, {13, 45}}, {S, L, {14, 34}}, {M, M, {42, 34}}, {L, M, {13, 45}},
        {S, S, {14, 45}}, {L, S, {13, 35}}, {2, 11, {13, 45}}, {7, 6, {42, 35}},
        {4, 9, {}},       {9, L, {34}},
    };
    for (const Case& c : cases) {
        // Starts each case afresh, so the last case's frame 1 and its running flight loops do not
        // carry over.
        SeInit();
        Mechs(c.mech0, c.mech1);
        for (int i = 0; i < 2; ++i) racers_[i].speed = 5;
        for (int i = 0; i < 2; ++i) MdlGetAnim(i)->frame = 10.0f;
        Frame();
        for (int i = 0; i < 2; ++i) MdlGetAnim(i)->frame = 12.0f;
        Frame();
        Ids none = Sent(1);
        // The flyers' loops start with the first moving frame: leave them out.
        std::erase_if(none, [](int id) { return id == 20 || id == 41; });
        EXPECT_TRUE(none.empty()) << c.mech0 << "/" << c.mech1 << ": no wrap yet";
        // Going from 12 back to 1 is what counts as the wrap; 10 to 12 above was ordinary
        // progress.
        for (int i = 0; i < 2; ++i) MdlGetAnim(i)->frame = 1.0f;
        Frame();
        EXPECT_EQ(Sent(1), c.steps) << c.mech0 << "/" << c.mech1;
    }
    // Standing still: no step when the cycle wraps.
    SeInit();
    Mechs(L, L);
    racers_[0].speed = racers_[1].speed = 0;
    MdlGetAnim(0)->frame = 10.0f;
    Frame();
    MdlGetAnim(0)->frame = 1.0f;
    Frame();
    EXPECT_TRUE(Sent(1).empty());
}

TEST_F(SeTest, FlightLoopOfTheFlyingMechs) {
    Mechs(4, 9);
    racers_[0].speed = racers_[1].speed = 0;
    Frame();
    EXPECT_EQ(Sent(2), (Ids{20, 41})) << "standing still stops it";
    racers_[0].speed = racers_[1].speed = 3;
    Frame();
    EXPECT_EQ(Sent(1), (Ids{20, 41})) << "starting to move plays it";
    EXPECT_EQ(State(20), 2);
    Frame();
    Frame();
    EXPECT_TRUE(Sent(1).empty()) << "not again while moving";
    // The frame after a pause, whose loop stop ended it.
    SeStopLoops();
    // The racers kept moving through the pause, so there is no new start of movement to restart
    // the loops. This flag is what brings them back.
    ctx_->pausedLastFrame = 1;
    SysClearSeRequestLog();
    Frame();
    EXPECT_EQ(Sent(1), (Ids{20, 41}));
    ctx_->paused = 1;
    Frame();
    EXPECT_TRUE(Sent(1).empty());
}

TEST_F(SeTest, DriftLoop) {
    struct Case {
        float angle;
        // The sign is ignored. Up to 15 the pitch is 0, then it climbs, 6 at 16 and 31 at 20, and
        // 70 and 500 both give the ceiling of 254. A NaN gives 0.
        int pitch;
    } cases[] = {{20, 31}, {-20, 31}, {70, 254}, {500, 254}, {10, 0}, {15, 0}, {16, 6},
                 {std::numeric_limits<float>::quiet_NaN(), 0}};
    for (const Case& c : cases) EXPECT_EQ(SeDriftPitch(c.angle), c.pitch) << c.angle;

    ctx_->humanCount = 2;
    Mechs(0, 0);
    racers_[0].speed = 10;
    racers_[0].drift = 20;
    Frame();
    EXPECT_EQ(Sent(1), (Ids{7}));
    EXPECT_EQ(State(7), 2);
    racers_[0].drift = 70;
    Frame();
    EXPECT_TRUE(Sent(1).empty()) << "started once";
    // The loop is shared: the second racer's own start starts it again.
    racers_[1].speed = 10;
    racers_[1].drift = 40;
    Frame();
    EXPECT_EQ(Sent(1), (Ids{7}));
    // 10 is below the drift threshold, so racer 0 stops loop 7 although racer 1 is still drifting
    // at 40.
    racers_[0].drift = 10;
    Frame();
    EXPECT_EQ(Sent(2), (Ids{7}));
    EXPECT_EQ(State(7), 0) << "either racer's stop ends the one loop";
    // In the air, or standing with no side speed: off.
    racers_[1].airborne = 3;
    Frame();
    EXPECT_EQ(Sent(2), (Ids{7}));
    EXPECT_FALSE(SeIsDrifting(1));
    racers_[1].airborne = 0;
    racers_[1].speed = 0;
    racers_[1].sideSpeed = 0;
    Frame();
    EXPECT_TRUE(Sent(1).empty());
    // Drift is still 40 and speed still 0; side speed alone is enough to start the loop.
    racers_[1].sideSpeed = 2;
    Frame();
    EXPECT_EQ(Sent(1), (Ids{7}));
}

TEST_F(SeTest, CrashCues) {
    ctx_->humanCount = 1;
    SeCueCrashA(0);
    SeCueCrashB(0);
    // Racer numbers outside the table are ignored when a cue is set and read back as 0.
    for (int bad : {-1, 4, 100}) {
        SeCueCrashA(bad);
        SeCueCrashB(bad);
        EXPECT_EQ(SeGetCue(bad, 0), 0);
    }
    EXPECT_EQ(SeGetCue(0, 0), 1);
    EXPECT_EQ(SeGetCue(0, 1), 1);
    Frame();
    EXPECT_EQ(Sent(1), (Ids{5, 5})) << "A and B in one frame";
    EXPECT_EQ(SeGetCue(0, 0), 0);
    EXPECT_EQ(SeGetCue(0, 1), 0);
    Frame();
    EXPECT_TRUE(Sent(1).empty()) << "cues last one frame";
    // Cue C plays nothing; a sea course makes no racer sounds but clears cues.
    SeCueC(1);
    SeCueCrashA(0);
    ctx_->courseClass = 1;
    Frame();
    EXPECT_TRUE(Sent(1).empty());
    EXPECT_EQ(SeGetCue(0, 0), 0);
    // Racer 1 is beyond the human count of 1, so clearing does not stop at that count.
    EXPECT_EQ(SeGetCue(1, 2), 0);
}

TEST_F(SeTest, MusicPauseResumeAndStop) {
    const ToolSound m = ToolMakeMusic(0);
    // Music 0 is stored as bgm1.wav: the file names count from one.
    ASSERT_TRUE(ToolWriteWav(dir_ / "Data/Bgm/bgm1.wav", m.format, m.samples));
    SePlayMusic(0);
    const SoundSlot* s = SndGetSlot(SysGetMusicHandle());
    ASSERT_NE(s, nullptr);
    SePauseAll();
    SePauseAll();
    EXPECT_EQ(s->paused, 1) << "twice pauses once";
    EXPECT_TRUE(SeIsMusicPaused());
    SeResumeAll();
    EXPECT_EQ(s->paused, 0);
    SeResumeAll();
    EXPECT_EQ(s->paused, 0) << "no resume without a pause";
    SePauseAll();
    SeStopMusic();
    // Stopping has to drop the pause mark as well, or it would outlive the music it belonged to.
    EXPECT_FALSE(SeIsMusicPaused());
    EXPECT_FALSE(SysIsMusicOn());
}

TEST_F(SeTest, PlayByKind) {
    struct Case {
        // An id of -1 stands for no request at all, as expected for kinds 0 and 8.
        int kind, id;
    } cases[] = {{1, 7}, {4, 7}, {5, 5}, {7, 5}, {6, 6}, {0, -1}, {8, -1}};
    for (const Case& c : cases) {
        SePlayByKind(0, c.kind);
        EXPECT_EQ(Sent(1), c.id < 0 ? Ids{} : Ids{c.id}) << c.kind;
    }
}
}  // namespace
