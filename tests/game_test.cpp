#include "k3/shell/game.h"

#include <algorithm>
#include <string>
#include <vector>

#include "gwlib/src/cam.h"
#include "k3/shell/gameinfo.h"
#include "k3/shell/placeholder.h"
#include "platform/plat.h"
#include "tests/support/gl_fixture.h"

namespace {
using Calls = std::vector<std::string>;

class GameTest : public GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        PlatRecordMessageBoxes(true);
        PlatClearRecordedMessageBoxes();
        PlaceholderSetMenuResult(0);
        PlaceholderSetGhostReadResult(0);
        PlaceholderSetRaceRunning(true);
        PlaceholderSetMenuCode(0);
        PlaceholderSetPollResult(true);
        GameInit();
        PlaceholderClearCalls();
    }
    void TearDown() override {
        PlatRecordMessageBoxes(false);
        GlTest::TearDown();
    }
    // One frame; the placeholder calls it made, pad calls left out.
    Calls Frame() {
        PlaceholderClearCalls();
        EXPECT_TRUE(GameRunFrame());
        Calls c;
        for (const std::string& s : PlaceholderCalls())
            if (s != "CtlPollPads(0)") c.push_back(s);
        PlaceholderSetMenuResult(0);
        return c;
    }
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
        int result, ghostRead, demo;
        Calls calls;
        int scene;
    } cases[] = {
        {0, 0, -1, {"MenuRunFrame(0)"}, 0},
        {1, 0, -1, {"MenuRunFrame(0)", "MenuExit(0)", "RaceEnd(0)", "RaceStart(0)"}, 1},
        {2, 0, -1, {"MenuRunFrame(0)", "MenuExit(0)", "RaceStart(1)"}, 1},
        {3, 1, 4,
         {"MenuRunFrame(0)", "MenuExit(0)", "GhostReadFile:./Data/demo/demo_4.dat(0)", "RaceEnd(0)",
          "RaceStart(1)"},
         1},
        {3, 0, 1,
         {"MenuRunFrame(0)", "MenuExit(0)", "GhostReadFile:./Data/demo/demo_1.dat(0)",
          "MenuEnter(0)"},
         0},
        {7, 0, -1, {"MenuRunFrame(0)", "MenuExit(0)", "RaceEnd(0)"}, 7},
    };
    for (const Case& c : cases) {
        GameInit();
        GameInfoSet(21, 0, 0, c.demo);
        PlaceholderSetMenuResult(c.result);
        PlaceholderSetGhostReadResult(c.ghostRead);
        EXPECT_EQ(Frame(), c.calls) << "result " << c.result;
        EXPECT_EQ(GameGetScene(), c.scene) << "result " << c.result;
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
    PlaceholderSetMenuCode(3);  // left during the race: the abort counts as a win
    EXPECT_EQ(Frame(), Calls{"RaceUpdateFrame(0)"});
    EXPECT_EQ(GameGetAbortResult(), 1);
    PlaceholderSetMenuCode(0);
    GameToggleAbort();
    EXPECT_EQ(Frame(),
              (Calls{"RaceUpdateFrame(0)", "SeStopAll(0)", "SeStopMusic(0)", "MenuEnter(0)"}));
    EXPECT_EQ(GameInfoGet(19, 0, 0), 1);
    EXPECT_EQ(GameInfoGet(24, 0, 0), 2147483647);
    EXPECT_EQ(GameGetScene(), kSceneFrontEnd);
    EXPECT_EQ(GameGetAbortRequest(), 0);

    // The win flag survives into the next race until a right press clears it.
    EnterRace();
    PlaceholderSetMenuCode(4);
    Frame();
    EXPECT_EQ(GameGetAbortResult(), 0);
}

TEST_F(GameTest, RaceOverWithoutAbortKeepsResults) {
    EnterRace();
    GameInfoSet(24, 0, 0, 1234);
    PlaceholderSetRaceRunning(false);
    EXPECT_EQ(Frame(),
              (Calls{"RaceUpdateFrame(0)", "SeStopAll(0)", "SeStopMusic(0)", "MenuEnter(0)"}));
    EXPECT_EQ(GameInfoGet(24, 0, 0), 1234);
    EXPECT_EQ(GameGetScene(), kSceneFrontEnd);
}

TEST_F(GameTest, LeavingADemoReleasesItsData) {
    GameInfoSet(21, 0, 0, 2);
    PlaceholderSetMenuResult(3);
    PlaceholderSetGhostReadResult(1);
    Frame();
    ASSERT_EQ(GameGetScene(), kSceneRace);
    GameToggleAbort();
    EXPECT_EQ(Frame(), (Calls{"RaceUpdateFrame(0)", "SeStopAll(0)", "SeStopMusic(0)",
                              "RaceEnd(0)", "MenuEnter(0)"}));
}

TEST_F(GameTest, FailedPadPollSkipsTheFrame) {
    PlaceholderSetPollResult(false);
    PlaceholderSetMenuResult(1);
    PlaceholderClearCalls();
    EXPECT_FALSE(GameRunFrame());
    EXPECT_EQ(PlaceholderCalls(), Calls{"CtlPollPads(0)"});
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
    EXPECT_EQ(PlaceholderCalls(), (Calls{"OvlFreeFont(0)", "MenuExit(0)", "RaceEnd(0)"}));
}
