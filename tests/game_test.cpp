#include "k3/shell/game.h"

#include <algorithm>
#include <string>
#include <vector>

#include "gwlib/src/cam.h"
#include "k3/combat/spark.h"
#include "k3/combat/water.h"
#include "k3/race/race.h"
#include "k3/shell/gameinfo.h"
#include "k3/shell/menu.h"
#include "k3/shell/ovl.h"
#include "k3/shell/pf_pad.h"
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
        ASSERT_TRUE(ToolMakeDataDirs(dir_.path()));
        // Module state another test left behind must not steer this one.
        GameResetState();
        PfResetPads();
        MenuReset();
        PfSetPadFeed(0, true);
        Hold(0);
        GameInit();
    }
    void TearDown() override {
        RaceEnd();
        PfResetPads();
        GameResetState();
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
        SysClearSeRequestLog();
        const int sparkInits = SparkGetInitCount();
        const int waterExits = WaterGetExitCount();
        EXPECT_TRUE(GameRunFrame());
        Calls c;
        // The race ends its water first; an end comes before the start in a frame.
        for (int i = WaterGetExitCount() - waterExits; i > 0; --i) c.push_back("RaceEnd");
        // The race sets up its sparks first; a frame ends with the start it made.
        if (SparkGetInitCount() != sparkInits) c.push_back("RaceStart");
        return c;
    }
    Calls Frames(int n) {
        Calls c;
        for (int i = 0; i < n; ++i) c = Frame();
        return c;
    }
    // A button held for one frame, then `wait` frames without it; the calls
    // of the last frame.
    Calls Press(uint32_t button, int wait = 1) {
        Hold(button);
        Calls c = Frame();
        Hold(0);
        if (wait > 0) c = Frames(wait);
        return c;
    }
    static constexpr uint32_t kStart = 0x10, kConfirm = 0x4000;
    // The logo skipped, then the title: the mode list (record run first).
    void EnterSelection() {
        Press(kStart);
        Press(kStart);
        ASSERT_EQ(MenuGetView().scene, kMenuSceneSelect);
    }
    // The record run on the first course, confirmed in the menus; the calls
    // of the frame that starts it.
    Calls StartRaceFromMenu() {
        EnterSelection();
        Press(kConfirm, 8);  // the mode; the portrait slides in
        Press(kConfirm);     // the mech; a record run has no rival
        Press(kConfirm, 3);  // the course: five confirmation frames
        EXPECT_EQ(GameGetScene(), kSceneFrontEnd);
        return Frame();
    }
    TempDir dir_;
    WorkingDir cwd_{dir_.path()};
    void EnterRace() {
        StartRaceFromMenu();
        ASSERT_EQ(GameGetScene(), kSceneRace);
    }
};
}  // namespace

TEST_F(GameTest, InitEntersFrontEnd) {
    MenuReset();
    GameInit();
    EXPECT_EQ(MenuGetView().scene, kMenuSceneLogo) << "the front end starts with the logo";
    EXPECT_TRUE(MenuIsTextureLoaded(kMenuSlotLogoBg));
    EXPECT_EQ(OvlGetFont(), nullptr) << "no font sheets in this data";
    EXPECT_EQ(GameGetScene(), kSceneFrontEnd);
    EXPECT_EQ(GameInfoGet(24, 0, 0), 5401);
}

TEST_F(GameTest, FrontEndResults) {
    // 0: the front end stays.
    EXPECT_EQ(Frame(), Calls{});
    EXPECT_EQ(GameGetScene(), kSceneFrontEnd);

    // 1: a confirmed selection ends the race kept for a replay and starts a live one.
    RaceGetContext()->kind = -1;
    EXPECT_EQ(StartRaceFromMenu(), (Calls{"RaceEnd", "RaceStart"}));
    EXPECT_EQ(GameGetScene(), kSceneRace);
    EXPECT_EQ(RaceGetContext()->kind, 0);
    EXPECT_EQ(GameGetAbortRequest(), 0);

    // 2: back from the live race the front end asks for its replay, on the same data.
    GameToggleAbort();
    Frame();
    ASSERT_EQ(GameGetScene(), kSceneFrontEnd);
    EXPECT_EQ(Frame(), Calls{"RaceStart"});
    EXPECT_EQ(GameGetScene(), kSceneRace);
    EXPECT_EQ(RaceGetContext()->kind, 1);

    // 3: the idle title starts demo 1 (no file: the title carries on), then demo 2.
    WriteDemo(2);
    RaceEnd();
    MenuReset();
    GameResetState();
    GameInit();
    Press(kStart);
    ASSERT_EQ(MenuGetView().scene, kMenuSceneTitle);
    RaceGetContext()->kind = -1;
    while (MenuGetView().idleFrames < 211) ASSERT_EQ(Frame(), Calls{});
    EXPECT_EQ(Frame(), Calls{});
    EXPECT_EQ(GameGetScene(), kSceneFrontEnd);
    EXPECT_EQ(GameInfoGet(21, 0, 0), 1);
    EXPECT_EQ(MenuGetView().scene, kMenuSceneTitle);
    EXPECT_EQ(RaceGetContext()->kind, -1);
    while (MenuGetView().idleFrames < 211) ASSERT_EQ(Frame(), Calls{});
    EXPECT_EQ(Frame(), (Calls{"RaceEnd", "RaceStart"}));
    EXPECT_EQ(GameGetScene(), kSceneRace);
    EXPECT_EQ(RaceGetContext()->kind, 1);
    EXPECT_EQ(GameInfoGet(21, 0, 0), 2);
    EXPECT_EQ(GameGetAbortRequest(), 0);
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
    EXPECT_EQ(Frame(), Calls{});
    ExpectSoundsStopped(1);
    EXPECT_EQ(GameInfoGet(19, 0, 0), 1);
    EXPECT_EQ(GameInfoGet(24, 0, 0), 2147483647);
    EXPECT_EQ(GameGetScene(), kSceneFrontEnd);
    EXPECT_EQ(GameGetAbortRequest(), 0);
    EXPECT_EQ(MenuGetView().result, kMenuReplay) << "the aborted run is still replayed";

    // The win flag survives into the next race (the replay) until a right press clears it.
    Frame();
    ASSERT_EQ(GameGetScene(), kSceneRace);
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
    EXPECT_EQ(Frame(), Calls{});
    EXPECT_EQ(MenuGetView().result, kMenuReplay);
    ExpectSoundsStopped(1);
    EXPECT_EQ(GameInfoGet(24, 0, 0), 1234);
    EXPECT_EQ(GameGetScene(), kSceneFrontEnd);
}

TEST_F(GameTest, LeavingADemoReleasesItsData) {
    WriteDemo(4);  // a plain race: a combat demo stops its own loops as well
    Press(kStart);
    for (int f = 0; f < 4 * 212 && GameGetScene() != kSceneRace; ++f) Frame();
    ASSERT_EQ(GameGetScene(), kSceneRace);
    ASSERT_EQ(GameInfoGet(21, 0, 0), 4) << "demos 1 to 3 have no file";
    GameToggleAbort();
    EXPECT_EQ(Frame(), Calls{"RaceEnd"});
    EXPECT_EQ(MenuGetView().scene, kMenuSceneTitle);
    ExpectSoundsStopped(2);  // the dispatcher's and the race end's
}

TEST_F(GameTest, FailedPadPollSkipsTheFrame) {
    // The five-button combination, with the option that makes it end the frame.
    PfSetPadComboOption(1);
    Hold(0x6610);
    EXPECT_FALSE(GameRunFrame());
    EXPECT_EQ(GameGetScene(), kSceneFrontEnd);
    EXPECT_EQ(MenuGetView().logoFrames, 0) << "no front-end frame ran";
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
    const int waterExits = WaterGetExitCount();
    GameExit();
    EXPECT_EQ(WaterGetExitCount(), waterExits + 1) << "the race ends last";
    EXPECT_EQ(MenuLoadedTextureCount(), 0) << "the front end went first";
    EXPECT_EQ(OvlGetFont(), nullptr);
}
