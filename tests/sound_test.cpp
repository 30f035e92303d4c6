// The sound tables, the start-up loads and the requests, heard through the
// mixer rendered into memory; the generated sound set.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "gwlib/src/snd.h"
#include "k3/shell/sound.h"
#include "platform/plat.h"
#include "tests/support/mix_render.h"
#include "tests/support/temp_dir.h"
#include "tools/lib/datadir.h"
#include "tools/lib/soundgen.h"
#include "tools/lib/wavwriter.h"

namespace {
// Made once and kept for the later tests; each SndInit or SysInitSound that should succeed is
// handed this window.
PlatWindow* Window() {
    static PlatWindow* w = [] {
        EXPECT_EQ(PlatInit(), 0);
        return PlatCreateWindow("sound", PLAT_WINDOW_FRAMED, 64, 64);
    }();
    return w;
}

// The rows whose kind is 1. Rows 21 to 41 repeat the files of rows 0 to 20, so each loop there
// appears twice, 21 apart: drift1 is row 6 and row 27. Row 44, autosel, stands alone.
const std::set<int> kLoopRows = {6,  7,  9,  10, 15, 16, 18, 19, 20, 27,
                                 28, 30, 31, 36, 37, 39, 40, 41, 44};

// Runs each test inside its own data tree, since the tables hold paths relative to the working
// directory. Message boxes are recorded instead of shown, and the list is cleared first because
// tests count its entries exactly. No device is opened here: each test picks its own way to start,
// and TearDown ends with SysExitSound even where a test has already called it or the device was
// refused.
class SoundTest : public ::testing::Test {
protected:
    void SetUp() override {
        PlatAudioUseManualMix(true);
        PlatRecordMessageBoxes(true);
        PlatClearRecordedMessageBoxes();
        ASSERT_TRUE(ToolMakeDataDirs(dir_.path()));
    }
    void TearDown() override {
        SysExitSound();
        PlatRecordMessageBoxes(false);
        PlatAudioUseManualMix(false);
    }
    // Kept out of SetUp so that a test can start without the effect files, as the music test does.
    void WriteEffects() {
        ASSERT_TRUE(ToolWriteSoundEffects(dir_ / "Data/Se", nullptr, nullptr));
    }
    static const SoundSlot* Row(int id) { return SndGetSlot(SysGetSeHandle(id)); }
    static SeRequest Req(int id, int command) { return SeRequest{0, 1, id, command}; }

    TempDir dir_;
    // Declared after dir_, because it is built from that path and must be destroyed first, leaving
    // the directory before it is removed.
    WorkingDir cwd_{dir_.path()};
};

TEST(SoundTables, RowsPathsKindsAndMusic) {
    const char* const names[21] = {"blade", "cancel",   "carsol",   "count1",      "count2",
                                   "crash", "drift1",   "drift2",   "explosion",   "gun",
                                   "lockon", "ok",      "riful",    "step_l",      "step_s",
                                   "warning1", "warning2", "max",   "lasaerbarcan", "kaden",
                                   "vexifly"};
    const auto path = [](const std::string& n) { return ".\\Data\\Se\\" + n + ".wav"; };
    for (int i = 0; i < kSysSeRows; ++i) {
        std::string want;
        // Rows 0 to 41 are the 21 names twice over, so row 23 is again carsol. The last seven rows
        // have their own list, in which step_m and sniper appear twice.
        if (i < 42)
            want = path(names[i % 21]);
        else
            want = path(std::vector<std::string>{"step_m", "sniper", "autosel", "step_m", "sniper",
                                                 "ready22khz", "se01"}[size_t(i - 42)]);
        EXPECT_EQ(SysSeTable[i].path, want) << i;
        EXPECT_EQ(SysSeTable[i].kind, kLoopRows.count(i) ? 1 : 2) << i;
        EXPECT_EQ(SysSeTable[i].fourth, 2) << i;
        EXPECT_EQ(SysIsSeLoop(i), kLoopRows.count(i) == 1) << i;
    }
    EXPECT_FALSE(SysIsSeLoop(-1));
    EXPECT_FALSE(SysIsSeLoop(49));
    EXPECT_EQ(std::string(SysSeTable[3].path), ".\\Data\\Se\\count1.wav");
    EXPECT_EQ(std::string(SysSeTable[20].path), ".\\Data\\Se\\vexifly.wav");
    const char* const music[8] = {"bgm1", "stage1", "stage2", "stage3",
                                  "stage4", "stage5", "DrQ", "ending"};
    for (int r = 0; r < kSysMusicRows; ++r)
        EXPECT_EQ(SysMusicTable[r], ".\\Data\\Bgm\\" + std::string(music[r]) + ".wav");
    // The 49 rows use 26 different files: the 21 names, then step_m, sniper, autosel, ready22khz
    // and se01.
    EXPECT_EQ(ToolSoundEffectNames().size(), 26u);
}

TEST_F(SoundTest, StartUpLoadsEveryGeneratedRowWithoutAMessage) {
    WriteEffects();
    SysInitSound(Window());
    EXPECT_TRUE(PlatRecordedMessageBoxes().empty());
    // 49 different slots are wanted although only 26 files exist. Rows 6 and 27 both load
    // drift1.wav, and a slot of its own lets each be played and stopped without touching the
    // other.
    std::set<int> slots;
    for (int i = 0; i < kSysSeRows; ++i) {
        const SoundSlot* s = Row(i);
        ASSERT_NE(s, nullptr) << "row " << i;
        EXPECT_EQ(s->name, SysSeTable[i].path);
        EXPECT_GT(s->dataSize, 0u) << i;
        slots.insert(SysGetSeHandle(i));
    }
    EXPECT_EQ(slots.size(), 49u) << "each row a sample of its own";
    SysExitSound();
    EXPECT_EQ(SndGetCount(), 0);
    // The exit must also reset the table's handles, or a row would go on naming a slot that has
    // been emptied.
    EXPECT_EQ(SysGetSeHandle(0), -1);
}

TEST_F(SoundTest, RequestsOnAndOff) {
    WriteEffects();
    SysInitSound(Window());
    MixRender(64);
    // A one-shot plays from its start; its stop is ignored.
    SeRequest r = Req(5, 1);
    EXPECT_EQ(SysPlaySe(&r), 0);
    EXPECT_EQ(Row(5)->state, 1);
    EXPECT_GT(MixNonSilentFrames(MixRender(256)), 0);
    r = Req(5, 2);
    EXPECT_EQ(SysPlaySe(&r), 0);
    EXPECT_EQ(Row(5)->state, 1) << "a stop leaves a one-shot alone";
    // A loop runs until its stop; any command but 1 stops.
    r = Req(10, 1);
    SysPlaySe(&r);
    EXPECT_EQ(Row(10)->state, 2);
    r = Req(10, 7);
    SysPlaySe(&r);
    EXPECT_EQ(Row(10)->state, 0);
    // Ids outside the table do nothing.
    for (int id : {-1, 49, 1000}) {
        r = Req(id, 1);
        EXPECT_EQ(SysPlaySe(&r), SND_ERR_ARGUMENT) << id;
    }
    EXPECT_EQ(SysPlaySe(nullptr), SND_ERR_ARGUMENT);
    // The requests are kept for tests, bounded.
    ASSERT_GE(SysGetSeRequestLog().size(), 4u);
    // The last entry has id 1000: a request refused for its id is still logged, while the null one
    // after it adds nothing.
    EXPECT_EQ(SysGetSeRequestLog().back().id, 1000);
    SysClearSeRequestLog();
    // r still carries id 1000, so the 10000 calls play nothing and only fill the log, which must
    // stay within 4096 entries.
    for (int i = 0; i < 10000; ++i) SysPlaySe(&r);
    EXPECT_LE(SysGetSeRequestLog().size(), 4096u);
}

TEST_F(SoundTest, MusicStartPauseResumeStop) {
    const ToolSound m = ToolMakeMusic(1);
    ASSERT_TRUE(ToolWriteWav(dir_ / "Data/Bgm/stage1.wav", m.format, m.samples));
    // No effect files were written, so the effect rows find nothing to load; the music must work
    // all the same.
    SysInitSound(Window());
    SysPlayMusic(0, 1);
    EXPECT_TRUE(SysIsMusicOn());
    EXPECT_EQ(SysGetMusicIndex(), 1);
    const SoundSlot* s = SndGetSlot(SysGetMusicHandle());
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->name, ".\\Data\\Bgm\\stage1.wav");
    EXPECT_EQ(s->state, 2);
    SysPauseMusic();
    EXPECT_EQ(s->paused, 1);
    EXPECT_EQ(MixNonSilentFrames(MixRender(512)), 0);
    SysResumeMusic();
    EXPECT_EQ(s->paused, 0);
    // The music is already running here, so this second resume pauses it again. Callers have to
    // keep pause and resume in pairs.
    SysResumeMusic();
    EXPECT_EQ(s->paused, 1) << "both are the one toggle";
    // The handle is saved before the stop, so that the slot can still be looked up after the music
    // has let go of it.
    const int handle = SysGetMusicHandle();
    SysStopMusic();
    EXPECT_FALSE(SysIsMusicOn());
    EXPECT_EQ(SndGetSlot(handle), nullptr) << "freed when stopped";
    SysStopMusic();  // nothing playing: nothing happens
    // Only rows 0 to 7 exist. A refused row starts nothing and leaves the index at 1, the last row
    // that did play.
    for (int row : {-1, 8, 12}) {
        SysPlayMusic(0, row);
        EXPECT_FALSE(SysIsMusicOn()) << row;
        EXPECT_EQ(SysGetMusicIndex(), 1) << row;
    }
}

TEST_F(SoundTest, NoDeviceShowsTheMessageOnceAndStaysSilent) {
    WriteEffects();
    SysInitSound(nullptr);  // the device refuses
    ASSERT_EQ(PlatRecordedMessageBoxes().size(), 1u);
    EXPECT_EQ(PlatRecordedMessageBoxes()[0].text, "DirectSoundを初期化できませんでした");
    EXPECT_EQ(PlatRecordedMessageBoxes()[0].caption, "Error");
    // Neither the 49 requests nor the music calls may add to the single message shown at start-up.
    for (int i = 0; i < kSysSeRows; ++i) {
        EXPECT_EQ(SysGetSeHandle(i), -1) << i;
        SeRequest r = Req(i, 1);
        SysPlaySe(&r);
    }
    SysPlayMusic(0, 0);
    SysPauseMusic();
    SysStopMusic();
    EXPECT_EQ(SndGetCount(), 0);
    EXPECT_EQ(PlatRecordedMessageBoxes().size(), 1u);
}

TEST_F(SoundTest, RefusedDriverShowsTheMessageAndEveryCallIsANoOp) {
    WriteEffects();
    const char* old = std::getenv("SDL_AUDIODRIVER");
    const std::string keep = old ? old : "";
    PlatAudioUseManualMix(false);  // the real device, refused
    setenv("SDL_AUDIODRIVER", "k3-no-such-driver", 1);
    SysInitSound(Window());
    // Restored straight after the start-up and before the first assertion, so that a failed ASSERT
    // cannot leave the bad driver name to later tests.
    setenv("SDL_AUDIODRIVER", keep.c_str(), 1);
    ASSERT_EQ(PlatRecordedMessageBoxes().size(), 1u);
    EXPECT_EQ(PlatRecordedMessageBoxes()[0].text, kSysSoundInitFailed);
    for (int i = 0; i < kSysSeRows; ++i) {
        EXPECT_EQ(SysGetSeHandle(i), -1) << i;
        for (int command : {1, 2}) {
            SeRequest r = Req(i, command);
            // These ids are in the table but have no sound, which gives SND_ERR_NO_SLOT; an id
            // outside the table gives SND_ERR_ARGUMENT instead.
            EXPECT_EQ(SysPlaySe(&r), SND_ERR_NO_SLOT) << i;
        }
    }
    SysPlayMusic(0, 1);
    // The failed load's error code is stored as the handle, so a handle has to be checked before
    // it is used as a slot.
    EXPECT_EQ(SysGetMusicHandle(), SND_ERR_NO_SLOT);
    SysPauseMusic();
    SysResumeMusic();
    SysStopMusic();
    EXPECT_FALSE(SysIsMusicOn());
    EXPECT_EQ(SndLoad(SysSeTable[0].path), SND_ERR_NO_SLOT);
    EXPECT_EQ(SndGetMasterVolume(), SND_ERR_NO_SLOT);
    EXPECT_EQ(SndGetCount(), 0);
    EXPECT_EQ(PlatRecordedMessageBoxes().size(), 1u);
}

TEST_F(SoundTest, FullSampleTableStopsLoadingAndLaterRowsHaveNoSound) {
    WriteEffects();
    // SndInit is called directly, because SysInitSound would load the effect rows before the table
    // could be filled. With 100 of 128 slots taken, 28 are left: rows 0 to 27 get slots 100 to
    // 127, and row 28 meets the full table, which shows the message and ends the loading.
    ASSERT_EQ(SndInit(Window(), 8), 0);
    // 100 other sounds leave room for rows 0..27.
    for (int i = 0; i < 100; ++i) ASSERT_EQ(SndLoad(".\\Data\\Se\\ok.wav"), i);
    SysLoadSeTable();
    ASSERT_EQ(PlatRecordedMessageBoxes().size(), 1u);
    EXPECT_EQ(PlatRecordedMessageBoxes()[0].text, "最大登録数を越えている ");
    EXPECT_EQ(PlatRecordedMessageBoxes()[0].caption, "Error");
    for (int i = 0; i < 28; ++i) EXPECT_EQ(SysGetSeHandle(i), 100 + i) << i;
    for (int i = 28; i < kSysSeRows; ++i) EXPECT_EQ(SysGetSeHandle(i), -1) << i;
    // Slot 0 holds another sound: a request on a row without one leaves it alone.
    SndStop(0);
    SeRequest r = Req(30, 1);
    SysPlaySe(&r);
    EXPECT_EQ(SndGetSlot(0)->state, 0);
}

TEST_F(SoundTest, AMissingFileKeepsItsErrorAndLoadingGoesOn) {
    WriteEffects();
    // carsol is row 2 and, 21 further on, row 23, so both keep the file error as their handle.
    // Unlike a full table, a missing file shows no message, and row 3 still loads.
    std::remove((dir_ / "Data/Se/carsol.wav").c_str());
    SysInitSound(Window());
    EXPECT_TRUE(PlatRecordedMessageBoxes().empty());
    EXPECT_EQ(SysGetSeHandle(2), SND_ERR_FILE);
    EXPECT_EQ(SysGetSeHandle(23), SND_ERR_FILE);
    EXPECT_NE(Row(3), nullptr);
    SeRequest r = Req(2, 1);
    EXPECT_EQ(SysPlaySe(&r), SND_ERR_NO_SLOT);
}

// ---- the generated set ----------------------------------------------------

// Largest jump between neighbouring frames inside a sound, and across its wrap.
struct Jumps {
    int inside = 0, wrap = 0;
};
// Samples are interleaved, so channel c of frame i is at i * ch + c, and each channel is compared
// only with itself. The differences are taken as int and cannot overflow 16 bits. The sound needs
// at least one frame: with n at 0, n - 1 would wrap round to a huge index.
Jumps MeasureJumps(const ToolSound& s) {
    Jumps j;
    const size_t ch = size_t(s.format.channels), n = s.samples.size() / ch;
    for (size_t c = 0; c < ch; ++c) {
        for (size_t i = 1; i < n; ++i)
            j.inside = std::max(j.inside, std::abs(s.samples[i * ch + c] - s.samples[(i - 1) * ch + c]));
        j.wrap = std::max(j.wrap, std::abs(s.samples[c] - s.samples[(n - 1) * ch + c]));
    }
    return j;
}

TEST(SoundGen, EffectsAreShortDistinctAndLoopsWrapCleanly) {
    std::set<std::vector<int16_t>> seen;
    for (const std::string& name : ToolSoundEffectNames()) {
        const ToolSound s = ToolMakeSoundEffect(name);
        const double seconds = double(s.samples.size()) / s.format.channels / s.format.rate;
        EXPECT_GT(seconds, 0.02) << name;
        EXPECT_LE(seconds, 1.5) << name;
        // insert reports false when an equal sample list is already in the set, which is how
        // duplicates are caught.
        EXPECT_TRUE(seen.insert(s.samples).second) << name << " sounds like another";
        const bool loop = name == "drift1" || name == "drift2" || name == "gun" ||
                          name == "lockon" || name == "warning1" || name == "warning2" ||
                          name == "lasaerbarcan" || name == "kaden" || name == "vexifly" ||
                          name == "autosel";
        EXPECT_EQ(s.loop, loop) << name;
        const Jumps j = MeasureJumps(s);
        if (loop) {
            // A loop's last frame is followed by its first, so that step may be no larger than the
            // steps already heard inside the sound. The floor of 1 lets a sound with no inner
            // steps differ by one unit at the wrap.
            EXPECT_LE(j.wrap, std::max(j.inside, 1)) << name << " clicks at its wrap";
        }
    }
    EXPECT_TRUE(ToolMakeSoundEffect("nothing").samples.empty());
}

TEST(SoundGen, MusicRowsAreSeamlessLoopsOfTwentyToFortySeconds) {
    std::set<std::vector<int16_t>> seen;
    for (int row = 0; row < kSysMusicRows; ++row) {
        const ToolSound m = ToolMakeMusic(row);
        EXPECT_EQ(m.format.rate, 22050);
        EXPECT_EQ(m.format.channels, 2);
        EXPECT_EQ(m.format.bits, 16);
        // Samples count both channels, so 20 seconds are 20 * 22050 * 2 = 882000 values and 40
        // seconds twice that.
        const double seconds = double(m.samples.size()) / 2 / 22050;
        EXPECT_GE(seconds, 20.0) << row;
        EXPECT_LE(seconds, 40.0) << row;
        const Jumps j = MeasureJumps(m);
        EXPECT_LE(j.wrap, j.inside) << row;
        EXPECT_TRUE(seen.insert(m.samples).second) << row;
    }
    // Row 8 is one past the last music row and gives an empty sound.
    EXPECT_TRUE(ToolMakeMusic(8).samples.empty());
}
}  // namespace
