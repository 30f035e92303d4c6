#include "k3/shell/game.h"

#include <algorithm>
#include <string>
#include <vector>

#include "gwlib/src/cam.h"
#include "k3/race/race.h"
#include "k3/shell/gameinfo.h"
#include "k3/shell/pf_pad.h"
#include "k3/shell/placeholder.h"
#include "k3/shell/sound.h"
#include "platform/plat.h"
#include "tests/support/gl_fixture.h"
#include "tests/support/temp_dir.h"
#include "tools/lib/datadir.h"
#include "tools/lib/ghostfile.h"

namespace {
using Calls = std::vector<std::string>;

class GameTest : public GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        PlatRecordMessageBoxes(true);
        PlatClearRecordedMessageBoxes();
        PlaceholderSetMenuResult(0);
        ASSERT_TRUE(ToolMakeDataDirs(dir_.path()));
        PfSetPadFeed(0, true);
        Hold(0);
        GameInit();
        PlaceholderClearCalls();
    }
    void TearDown() override {
        RaceEnd();
        PfSetPadFeed(0, false);
        PfSetPadComboOption(0);
        PlatRecordMessageBoxes(false);
        GlTest::TearDown();
    }
    // Every sound stopped, times over, and the music off, in the last frame.
    static void ExpectSoundsStopped(int times) {
        int stops = 0;
        for (const SeRequest& r : SysGetSeRequestLog()) stops += r.command == 2;
        EXPECT_EQ(stops, 49 * times);
        EXPECT_FALSE(SysIsMusicOn());
    }
    static void Hold(uint32_t held) { PfFeedPad(0, 0, 0, held); }
    void WriteDemo(int number) {
        ASSERT_TRUE(ToolWriteGhostFile("Data/demo/demo_" + std::to_string(number) + ".dat",
                                       ToolMakeGhostFile({}, {})));
    }
    // One frame; the dispatcher's calls it made, the race's start and end by
    // the first module each sets up or ends.
    Calls Frame() {
        PlaceholderClearCalls();
        SysClearSeRequestLog();
        EXPECT_TRUE(GameRunFrame());
        Calls c;
        int insideRaceEnd = 0;  // the race's own sound stops are not the dispatcher's
        for (const std::string& s : PlaceholderCalls()) {
            if (s == "SparkInit(0)") {
                c.push_back("RaceStart");
            } else if (s == "WaterExit(0)") {
                c.push_back("RaceEnd");
                insideRaceEnd = 2;
            } else if (s.rfind("SeStop", 0) == 0 && insideRaceEnd > 0) {
                --insideRaceEnd;
            } else if (s.rfind("Menu", 0) == 0 || s.rfind("SeStop", 0) == 0) {
                c.push_back(s);
            }
        }
        PlaceholderSetMenuResult(0);
        return c;
    }
    TempDir dir_;
    WorkingDir cwd_{dir_.path()};
    void EnterRace() {
        PlaceholderSetMenuResult(1);
        Frame();
        ASSERT_EQ(GameGetScene(), kSceneRace);
    }
};
}  // namespace

TEST_F(GameTest, InitEntersFrontEnd) {
    PlaceholderClearCalls();
    GameInit();
    EXPECT_EQ(PlaceholderCalls(), (Calls{"OvlLoadFont(0)", "RcamSetDefaultProjection(0)",
                                         "CourseInitLight(0)", "MenuEnter(0)"}));
    EXPECT_EQ(GameGetScene(), kSceneFrontEnd);
    EXPECT_EQ(GameInfoGet(24, 0, 0), 5401);
}

TEST_F(GameTest, FrontEndResults) {
    struct Case {
        int result, demo;  // demo 4 has its file, demo 1 has none
        Calls calls;
        int scene, kind;
    } cases[] = {
        {0, -1, {"MenuRunFrame(0)"}, 0, -1},
        {1, -1, {"MenuRunFrame(0)", "MenuExit(0)", "RaceEnd", "RaceStart"}, 1, 0},
        {2, -1, {"MenuRunFrame(0)", "MenuExit(0)", "RaceStart"}, 1, 1},
        {3, 4, {"MenuRunFrame(0)", "MenuExit(0)", "RaceEnd", "RaceStart"}, 1, 1},
        {3, 1, {"MenuRunFrame(0)", "MenuExit(0)", "MenuEnter(0)"}, 0, -1},
        {7, -1, {"MenuRunFrame(0)", "MenuExit(0)", "RaceEnd"}, 7, -1},
    };
    WriteDemo(4);
    for (const Case& c : cases) {
        GameInit();
        RaceGetContext()->kind = -1;
        GameInfoSet(21, 0, 0, c.demo);
        PlaceholderSetMenuResult(c.result);
        EXPECT_EQ(Frame(), c.calls) << "result " << c.result;
        EXPECT_EQ(GameGetScene(), c.scene) << "result " << c.result;
        EXPECT_EQ(RaceGetContext()->kind, c.kind) << "result " << c.result;
        EXPECT_EQ(GameGetAbortRequest(), 0);
    }
}

TEST_F(GameTest, UnexpectedSceneIsReportedOnce) {
    PlaceholderSetMenuResult(5);
    Frame();
    ASSERT_EQ(GameGetScene(), 5);
    EXPECT_EQ(Frame(), Calls{}) << "the front end is not re-entered";
    ASSERT_EQ(PlatRecordedMessageBoxes().size(), 1u);
    EXPECT_EQ(PlatRecordedMessageBoxes()[0].text, "!");
    EXPECT_EQ(PlatRecordedMessageBoxes()[0].caption, "default");
    EXPECT_EQ(GameGetScene(), kSceneFrontEnd);
    EXPECT_EQ(Frame(), Calls{"MenuRunFrame(0)"});
}

TEST_F(GameTest, DemoFileByDemoNumber) {
    struct {
        int demo;
        const char* path;
    } cases[] = {{1, "./Data/demo/demo_1.dat"}, {2, "./Data/demo/demo_2.dat"},
                 {3, "./Data/demo/demo_3.dat"}, {4, "./Data/demo/demo_4.dat"},
                 {5, "./Data/demo/demo_5.dat"}, {0, "./Data/demo/demo_2.dat"},
                 {-1, "./Data/demo/demo_2.dat"}, {6, "./Data/demo/demo_2.dat"}};
    for (auto c : cases) EXPECT_STREQ(GameDemoPath(c.demo), c.path) << c.demo;
}

TEST_F(GameTest, AbortToggleOnlyInARace) {
    GameToggleAbort();
    EXPECT_EQ(GameGetAbortRequest(), 0) << "F2 in the front end does nothing";
    EnterRace();
    GameToggleAbort();
    GameToggleAbort();
    EXPECT_EQ(GameGetAbortRequest(), 0) << "twice before a frame leaves it as it was";
    GameToggleAbort();
    EXPECT_EQ(GameGetAbortRequest(), 1);
}

TEST_F(GameTest, AbortedLiveRaceStoresResultAndKeepsData) {
    EnterRace();
    Hold(0x10000);  // left during the race: the abort counts as a win
    EXPECT_EQ(Frame(), Calls{});
    EXPECT_EQ(GameGetAbortResult(), 1);
    Hold(0);
    GameToggleAbort();
    EXPECT_EQ(Frame(), (Calls{"MenuEnter(0)"}));
    ExpectSoundsStopped(1);
    EXPECT_EQ(GameInfoGet(19, 0, 0), 1);
    EXPECT_EQ(GameInfoGet(24, 0, 0), 2147483647);
    EXPECT_EQ(GameGetScene(), kSceneFrontEnd);
    EXPECT_EQ(GameGetAbortRequest(), 0);

    // The win flag survives into the next race until a right press clears it.
    EnterRace();
    Hold(0x8000);
    Frame();
    EXPECT_EQ(GameGetAbortResult(), 0);
}

TEST_F(GameTest, RaceOverWithoutAbortKeepsResults) {
    EnterRace();
    GameInfoSet(24, 0, 0, 1234);
    // The race is ending: its closing fade runs 91 frames.
    RaceGetContext()->state = 3;
    RaceGetContext()->endFrames = 0;
    for (int f = 0; f < 90; ++f) ASSERT_EQ(Frame(), Calls{}) << f;
    EXPECT_EQ(Frame(), (Calls{"MenuEnter(0)"}));
    ExpectSoundsStopped(1);
    EXPECT_EQ(GameInfoGet(24, 0, 0), 1234);
    EXPECT_EQ(GameGetScene(), kSceneFrontEnd);
}

TEST_F(GameTest, LeavingADemoReleasesItsData) {
    WriteDemo(2);
    GameInfoSet(21, 0, 0, 2);
    PlaceholderSetMenuResult(3);
    Frame();
    ASSERT_EQ(GameGetScene(), kSceneRace);
    GameToggleAbort();
    EXPECT_EQ(Frame(), (Calls{"RaceEnd", "MenuEnter(0)"}));
    ExpectSoundsStopped(2);  // the dispatcher's and the race end's
}

TEST_F(GameTest, FailedPadPollSkipsTheFrame) {
    // The five-button combination, with the option that makes it end the frame.
    PfSetPadComboOption(1);
    Hold(0x6610);
    PlaceholderSetMenuResult(1);
    PlaceholderClearCalls();
    EXPECT_FALSE(GameRunFrame());
    EXPECT_EQ(PlaceholderCalls(), Calls{});
    EXPECT_EQ(GameGetScene(), kSceneFrontEnd);
}

TEST_F(GameTest, ResizeSetsViewportAndIgnoresEmptyArea) {
    GameResize(320, 200);
    int v[4];
    CamGetViewport(&v[0], &v[1], &v[2], &v[3]);
    EXPECT_EQ(std::vector<int>(v, v + 4), (std::vector<int>{0, 0, 320, 200}));
    GameResize(0, 0);
    GameResize(320, 0);
    CamGetViewport(&v[0], &v[1], &v[2], &v[3]);
    EXPECT_EQ(std::vector<int>(v, v + 4), (std::vector<int>{0, 0, 320, 200}));
}

TEST_F(GameTest, ExitEndsFrontEndAndRace) {
    PlaceholderClearCalls();
    GameExit();
    const Calls& c = PlaceholderCalls();
    ASSERT_GE(c.size(), 3u);
    EXPECT_EQ(c[0], "OvlFreeFont(0)");
    EXPECT_EQ(c[1], "MenuExit(0)");
    EXPECT_EQ(c[2], "WaterExit(0)") << "the race ends last";
}
