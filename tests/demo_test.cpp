// The attract demos: their GameInfo set-ups, and demo files made by the demo
// maker that play back bit for bit as the game plays them.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "k3/race/ghost.h"
#include "k3/race/race.h"
#include "k3/shell/gameinfo.h"
#include "k3/shell/pf_pad.h"
#include "k3/shell/st.h"
#include "platform/plat.h"
#include "tests/support/harness_fixture.h"
#include "tests/support/temp_dir.h"
#include "tools/harness/demomaker.h"
#include "tools/harness/harness.h"

namespace {

// GameInfo set-ups: a working directory with the demo folder, boxes recorded.
class DemoSetupTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(dir_ / "Data/demo");
        PlatRecordMessageBoxes(true);
        PlatClearRecordedMessageBoxes();
    }
    void TearDown() override { PlatRecordMessageBoxes(false); }

    TempDir dir_;
    WorkingDir cwd_{dir_.path()};
};

using DemoRaceTest = HarnessFixture<>;

GameInfo Info() {
    GameInfo g;
    GameInfoCopyOut(&g);
    return g;
}

}  // namespace

TEST_F(DemoSetupTest, EveryDemoNumberSetsItsRow) {
    struct Row {
        int mode, mech0, mech1, course, special0, special1;
    };
    const Row rows[kStDemoCount] = {
        {4, 4, 0, 12, 2, 100}, {8, 8, 0, 0, 999, 100}, {4, 5, 2, 10, 1, 101},
        {1, 1, 11, 2, 0, 0},   {4, 10, 7, 11, 0, 0},
    };
    for (int n = 1; n <= kStDemoCount; ++n) {
        SCOPED_TRACE("demo " + std::to_string(n));
        const Row& r = rows[n - 1];
        GameInfoReset();
        StSetMenu2GameInfo_Demo(n);
        const GameInfo g = Info();
        EXPECT_EQ(g.mode, r.mode);
        EXPECT_EQ(g.humanCount, 2);
        EXPECT_EQ(g.racerCount, 2);
        EXPECT_EQ(g.level, 1);
        EXPECT_EQ(g.demoNumber, n);
        EXPECT_EQ(g.courseDigit[0] * 9 + g.courseDigit[1] * 3 + g.courseDigit[2], r.course);
        EXPECT_EQ(g.racer[0].sub[0].mechId, r.mech0);
        EXPECT_EQ(g.racer[1].sub[0].mechId, r.mech1);
        EXPECT_EQ(g.racer[0].sub[0].specialWeapon, r.special0);
        EXPECT_EQ(g.racer[1].sub[0].specialWeapon, r.special1);
    }
    EXPECT_TRUE(PlatRecordedMessageBoxes().empty());
}

TEST_F(DemoSetupTest, DemoTwoRacesTheDemoGhost) {
    // A ghost file whose channel 0 holds 7 samples.
    GameInfoReset();
    GameInfoSet(0, 0, 0, 1);
    GhostReset();
    for (int i = 0; i < 7; ++i) GhostRecordPad(0, 0x40, 0, 0, int16_t(i), 0, 0, 255);
    ASSERT_TRUE(GhostWriteFile(kDemoMakerGhostPath));
    GhostReset();

    StSetMenu2GameInfo_Demo(2);
    EXPECT_EQ(GhostGetCount(1), 7);
    ASSERT_NE(GhostGetSample(1, 6), nullptr);
    EXPECT_EQ(GhostGetSample(1, 6)->stickX, 6);

    // The other demos leave the channels alone.
    GameInfoSet(0, 0, 0, 1);
    GhostReset();
    StSetMenu2GameInfo_Demo(4);
    EXPECT_EQ(GhostGetCount(1), 0);
}

TEST_F(DemoSetupTest, BadDemoNumberShowsTheBoxAndSetsOnlyTheCommonKeys) {
    for (int n : {0, 6, -1}) {
        SCOPED_TRACE(n);
        GameInfoReset();
        PlatClearRecordedMessageBoxes();
        StSetMenu2GameInfo_Demo(n);
        ASSERT_EQ(PlatRecordedMessageBoxes().size(), 1u);
        EXPECT_EQ(PlatRecordedMessageBoxes()[0].text, "StSetMenu2GameInfo_Demo");
        EXPECT_EQ(PlatRecordedMessageBoxes()[0].caption, "バグです");
        const GameInfo g = Info();
        EXPECT_EQ(g.humanCount, 2);
        EXPECT_EQ(g.racerCount, 2);
        EXPECT_EQ(g.level, 1);
        // Mode, demo number, course and mechs keep the defaults.
        EXPECT_EQ(g.mode, 2);
        EXPECT_EQ(g.demoNumber, -1);
        EXPECT_EQ(g.courseDigit[0] + g.courseDigit[1] + g.courseDigit[2], 0);
        EXPECT_EQ(g.racer[1].sub[0].mechId, 0);
    }
}

TEST_F(DemoRaceTest, DemoMadeAndPlayedBackBitForBit) {
    // Demo 3: combat mode 4 with fire, ended when the rapid shots' energy
    // cost knocks a racer out.
    HarnessRun live, replay;
    std::string error;
    ASSERT_TRUE(DemoMakerRecord(3, &live, &error)) << error;
    EXPECT_EQ(std::filesystem::file_size(dir_ / "Data/demo/demo_3.dat"), uintmax_t(kGhostFileSize));
    EXPECT_GT(GhostGetCount(0), 900);
    // Both humans drove on the land driver: throttle in the analog word,
    // steering on the stick, fire at intervals, never start.
    for (int c = 0; c < 2; ++c) {
        SCOPED_TRACE("channel " + std::to_string(c));
        int partThrottle = 0, stick = 0, fire = 0, start = 0;
        for (int i = 0; i < GhostGetCount(c); ++i) {
            const PadRecord* p = GhostGetSample(c, i);
            partThrottle += p->analogB > 0 && p->analogB < 255;
            stick += p->stickX != 0;
            fire += (p->pressed & kHarnessFire) != 0;
            start += (p->held & kHarnessStart) != 0;
        }
        EXPECT_GT(partThrottle, 0);
        EXPECT_GT(stick, 100);
        EXPECT_GT(fire, 10);
        EXPECT_EQ(start, 0);
    }
    ASSERT_TRUE(DemoMakerPlayBack(3, live, &replay, &error)) << error;
    EXPECT_GT(live.digests.size(), 1000u);
    EXPECT_EQ(replay.endTimer, live.endTimer);

    // A file that no longer holds the run fails the check.
    std::vector<unsigned char> b;
    ASSERT_TRUE(PlatReadFile("./Data/demo/demo_3.dat", &b));
    const size_t stickX = 8 + 500 * 20 + 4;  // channel 0, sample 500
    b[stickX] = b[stickX] == 127 ? 0x81 : 127;
    ASSERT_TRUE(PlatWriteFileAtomic("./Data/demo/demo_3.dat", b.data(), b.size()));
    EXPECT_FALSE(DemoMakerPlayBack(3, live, &replay, &error));
    EXPECT_NE(error.find("differs"), std::string::npos) << error;
}


// k3-mkdata's step (each demo after the ghost it races, each checked by its
// playback): skipped, up to date, and made again for a missing file.
TEST(DemoMkdata, MakesTheSixFilesOnlyWhenMissingOrStale) {
    TempDir dir;
    ASSERT_TRUE(HarnessWriteData(dir.path()));
    const std::string demo = dir / "Data/demo";
    const std::vector<std::string> names = {"ghost_demo.dat", "demo_1.dat", "demo_2.dat",
                                            "demo_3.dat",     "demo_4.dat", "demo_5.dat"};

    ASSERT_TRUE(DemoMakerRunForMkdata(dir.path(), {"--no-demos"}));
    for (const std::string& n : names) EXPECT_FALSE(std::filesystem::exists(demo + "/" + n)) << n;

    ASSERT_TRUE(DemoMakerRunForMkdata(dir.path(), {}));
    std::vector<std::filesystem::file_time_type> made;
    for (const std::string& n : names) {
        ASSERT_EQ(std::filesystem::file_size(demo + "/" + n), uintmax_t(kGhostFileSize)) << n;
        made.push_back(std::filesystem::last_write_time(demo + "/" + n));
    }

    ASSERT_TRUE(DemoMakerRunForMkdata(dir.path(), {}));
    for (size_t i = 0; i < names.size(); ++i)
        EXPECT_EQ(std::filesystem::last_write_time(demo + "/" + names[i]), made[i]) << names[i];

    std::filesystem::remove(demo + "/demo_4.dat");
    ASSERT_TRUE(DemoMakerRunForMkdata(dir.path(), {}));
    EXPECT_TRUE(std::filesystem::exists(demo + "/demo_4.dat"));
    EXPECT_NE(std::filesystem::last_write_time(demo + "/demo_1.dat"), made[1]);
}
