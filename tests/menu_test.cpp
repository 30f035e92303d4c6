/*
 * Drives the front-end menu mostly as a player would, by queueing key events on a harness window
 * and running whole game frames, then checks the menu's view, the game info keys, the loaded
 * texture slots and the drawn pixels. The fixture works in a temporary copy of a generated data
 * set and resets shared game state before GameInit. Its key helpers also run frames, so their
 * frame counts matter wherever a confirmation or an idle count is tested. Some tests call the
 * cursor and set-up functions directly, which takes no frames.
 */
#include "k3/shell/menu.h"

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "gwlib/src/gfx.h"
#include "gwlib/src/tex.h"
#include "k3/race/race.h"
#include "k3/combat/se.h"
#include "k3/shell/app.h"
#include "k3/shell/game.h"
#include "k3/shell/gameinfo.h"
#include "k3/shell/pf_pad.h"
#include "k3/shell/rec.h"
#include "k3/shell/sound.h"
#include "platform/plat.h"
#include "tests/support/temp_dir.h"
#include "tools/harness/harness.h"
#include "tools/lib/ghostfile.h"
#include "tools/lib/menuart.h"

namespace {
namespace fs = std::filesystem;
using Slots = std::set<int>;

// Virtual-key codes: the letters use their ASCII values, 67 for C and 86 for V. In these tests C
// confirms a step and V goes back one.
constexpr int kVkC = 67, kVkV = 86, kVkUp = 38, kVkDown = 40, kVkLeft = 37, kVkRight = 39;

// The generated data set with the menu art, made once per build of this
// program (every test case runs in a process of its own) and copied into a
// temporary folder per process.
std::string DataCache() {
    // The cache sits beside the running program, whatever the working directory is.
    const fs::path exe = fs::read_symlink("/proc/self/exe");
    const fs::path dir = exe.parent_path() / "menu_test_data";
    // Test processes run side by side: one makes the set, the others wait.
    const int lock = ::open((dir.string() + ".lock").c_str(), O_CREAT | O_RDWR, 0644);
    // The lock file is a sibling of the data folder, not inside it, so remove_all below cannot
    // delete it while other processes wait on it.
    if (lock >= 0) ::flock(lock, LOCK_EX);
    std::error_code ec;
    // The set is reused only if its stamp is at least as new as the program. A rebuild makes the
    // program newer and forces a new set.
    const bool fresh = fs::exists(dir / "stamp", ec) &&
                       fs::last_write_time(dir / "stamp", ec) >= fs::last_write_time(exe, ec);
    if (!fresh) {
        fs::remove_all(dir, ec);
        std::string error;
        if (!HarnessWriteData(dir.string()) ||
            !ToolWriteMenuArt((dir / "Data/TEX").string(), nullptr, &error))
            ADD_FAILURE() << "data set: " << error;
        else
            std::ofstream(dir / "stamp") << "menu_test\n";
    }
    // Closing the descriptor also releases the flock, which lets the next waiting process in to
    // find the finished set.
    if (lock >= 0) ::close(lock);
    return dir.string();
}

class MenuTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        data_ = new TempDir;
        // Tests delete and write files under Data, so they get their own copy and the shared cache
        // stays as generated.
        fs::copy(fs::path(DataCache()) / "Data", fs::path(data_->path()) / "Data",
                 fs::copy_options::recursive);
    }
    static void TearDownTestSuite() {
        delete data_;
        data_ = nullptr;
    }
    void SetUp() override {
        // This comes first because the paths below, such as Data/demo, are relative to the working
        // directory.
        cwd_ = std::make_unique<WorkingDir>(data_->path());
        std::error_code ec;
        fs::remove("Data/vorkan2.01.ini", ec);  // the game's "./data/" is this folder
        fs::remove("Data/password.txt", ec);
        // Demo and ghost files from an earlier test in the same process would change which demos
        // start. The error code overload lets the folder be absent: the iterator is then simply at
        // its end.
        for (const auto& e : fs::directory_iterator("Data/demo", ec)) fs::remove(e.path(), ec);
        window_ = HarnessOpen();
        ASSERT_NE(window_, nullptr);
        // Recording starts from an empty list, so a test that expects no message boxes sees only
        // its own.
        PlatRecordMessageBoxes(true);
        PlatClearRecordedMessageBoxes();
        PlatPushFocus(window_, true);
        // Module state another test left behind must not steer this one.
        GameResetState();
        PfResetPads();
        MenuReset();
        // GameInit runs last, on the clean folder, the open window and the reset modules. The
        // tests then start at the logo.
        GameInit();
    }
    void TearDown() override {
        // The game shuts down while its window is still open and the data folder is still the
        // working directory. Textures belong to the GL context, so the window has to close after
        // it.
        GameExit();
        PlatRecordMessageBoxes(false);
        HarnessClose(window_);
        cwd_.reset();
    }

    // One program frame: the window's events, then the game's frame. The
    // back buffer keeps the frame until the next call.
    void Frame() {
        // Ending the previous frame is put off until here, so that after Frame returns, Pixel can
        // still read what was drawn. The first call has nothing to end.
        if (presented_) GfxEndFrame();
        // The whole event queue is emptied before the game runs. A press and a release queued
        // together are therefore both handled within one frame.
        PlatEvent ev;
        while (PlatPeekEvent(&ev)) AppWndProc(window_, &ev);
        GfxClear();
        GameRunFrame();
        presented_ = true;
    }
    // Runs n frames; zero or a negative n runs none, which the idle test relies on when the count
    // has already been reached.
    void Frames(int n) {
        for (int i = 0; i < n; ++i) Frame();
    }
    // A key pressed for one frame, then released, then `wait` quiet frames.
    void Tap(int vk, int wait = 9) {
        // Takes 2 + wait frames: one with the key down, one that handles the release, then the
        // quiet ones. The default is 11 frames, enough to get past the five confirmation frames; a
        // wait of 3 gives exactly five.
        PlatPushKey(window_, vk, true);
        Frame();
        PlatPushKey(window_, vk, false);
        Frames(1 + wait);
    }
    void Space(int wait = 2) {
        // Like Tap, but 4 frames by default. On the title these frames already add to the idle
        // count, so tests subtract idleFrames instead of assuming zero.
        PlatPushKey(window_, PLAT_VK_SPACE, true);
        Frame();
        PlatPushKey(window_, PLAT_VK_SPACE, false);
        Frames(1 + wait);
    }
    // Logo and title skipped: the mode list.
    void EnterSelection() {
        // Must be called at the logo. A failed ASSERT here returns from this helper only, and the
        // calling test goes on.
        Space();
        ASSERT_EQ(MenuGetView().scene, kMenuSceneTitle);
        Space();
        ASSERT_EQ(MenuGetView().scene, kMenuSceneSelect);
        ASSERT_EQ(MenuGetView().step, kMenuStepMode);
    }
    static Slots Loaded() {
        // Collects the slot numbers that hold a texture, so that one comparison catches both a
        // missing slot and one left loaded by mistake.
        Slots s;
        for (int i = 0; i < kMenuSlots; ++i)
            if (MenuIsTextureLoaded(i)) s.insert(i);
        return s;
    }
    // Adds a to b, both included, to a copy of s. Range(8, 10, {4}) gives {4, 8, 9, 10}.
    static Slots Range(int a, int b, Slots s = {}) {
        for (int i = a; i <= b; ++i) s.insert(i);
        return s;
    }
    static uint32_t Pixel(int x, int y) {
        unsigned char px[4] = {};
        // GL counts rows from the bottom, while the tests count from the top of a 480-line screen:
        // y 5 reads row 474. The result is packed as 0xRRGGBB and the alpha is dropped.
        glReadPixels(x, 479 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
        return uint32_t(px[0]) << 16 | uint32_t(px[1]) << 8 | px[2];
    }
    static int CountColour(int x, int y, int w, int h, uint32_t rgb) {
        // Counts exact matches only, so a fade or blend over the area makes the count fall short.
        int n = 0;
        for (int j = 0; j < h; ++j)
            for (int i = 0; i < w; ++i) n += Pixel(x + i, y + j) == rgb;
        return n;
    }
    static int Distinct(int x, int y, int w, int h) {
        std::set<uint32_t> c;
        // Samples each third pixel both ways to save reads: a 320 x 120 area takes 107 x 40
        // samples. The result is a lower bound on the number of colours.
        for (int j = 0; j < h; j += 3)
            for (int i = 0; i < w; i += 3) c.insert(Pixel(x + i, y + j));
        return int(c.size());
    }
    static std::string ReadText(const std::string& path) {
        // A file that cannot be opened gives an empty string, so tests can check for no codes
        // without asking first whether the file exists.
        std::ifstream f(path, std::ios::binary);
        std::stringstream s;
        s << f.rdbuf();
        return s.str();
    }
    static void WriteDemo(int number) {
        // The ghost file is built from empty inputs. The demo tests need the file to be there and
        // accepted, not a meaningful run inside it.
        ASSERT_TRUE(ToolWriteGhostFile("Data/demo/demo_" + std::to_string(number) + ".dat",
                                       ToolMakeGhostFile({}, {})));
    }

    static TempDir* data_;
    // Holds the working directory on the data folder for the length of one test.
    std::unique_ptr<WorkingDir> cwd_;
    PlatWindow* window_ = nullptr;
    // True once a frame has been drawn that the next Frame call must end.
    bool presented_ = false;
};
TempDir* MenuTest::data_ = nullptr;

// Short form of GameInfoGet with the last index fixed at 0. The player index matters for keys such
// as 7 and 10, which hold one value per racer.
int Key(int key, int player = 0) { return GameInfoGet(key, player, 0); }
}  // namespace

TEST_F(MenuTest, SelectionStartsTheChosenRace) {
    // The cursors move separately, to mode entry 1, player 1, rival 2 and course entry 2, so a
    // mix-up between them would show in the keys checked at the end.
    EnterSelection();
    Tap(kVkDown);  // mode entry 1: against the rival
    EXPECT_EQ(MenuGetView().modeCursor, 1);
    Tap(kVkC);
    ASSERT_EQ(MenuGetView().step, kMenuStepPlayer);
    Tap(kVkRight);
    Tap(kVkC);
    ASSERT_EQ(MenuGetView().step, kMenuStepRival);
    Tap(kVkRight);
    Tap(kVkRight);
    Tap(kVkC);
    ASSERT_EQ(MenuGetView().step, kMenuStepCourse);
    Tap(kVkDown);
    Tap(kVkDown);
    EXPECT_EQ(MenuGetView().courseCursor, 2);
    // The confirm frame is the first of five confirmation frames.
    PlatPushKey(window_, kVkC, true);
    // The press frame counts as confirmation frame 1. The three frames with Up held are 2 to 4,
    // still in the front end, and the single Frame after them is the fifth, which starts the race.
    Frame();
    PlatPushKey(window_, kVkC, false);
    EXPECT_EQ(MenuGetView().confirming, 1);
    PlatPushKey(window_, kVkUp, true);  // ignored while the confirmation shows
    Frames(3);
    PlatPushKey(window_, kVkUp, false);
    EXPECT_EQ(MenuGetView().courseCursor, 2);
    EXPECT_EQ(GameGetScene(), kSceneFrontEnd);
    Frame();
    ASSERT_EQ(GameGetScene(), kSceneRace);
    EXPECT_EQ(RaceGetContext()->kind, 0);
    EXPECT_EQ(Key(0), 1);
    EXPECT_EQ(Key(7, 0), 1);
    EXPECT_EQ(Key(7, 1), 2);
    // Keys 2, 3 and 4 are the base-9, base-3 and unit parts of the course: 0 * 9 + 1 * 3 + 0 = 3.
    // That is also what the course table gives for entry 2.
    EXPECT_EQ(Key(2), 0);
    EXPECT_EQ(Key(3), 1);
    EXPECT_EQ(Key(4), 0);
    EXPECT_EQ(RaceGetContext()->courseId, 3);
    // The special ids follow the mechs chosen: mech 1 has 0 and mech 2 has 101, as in the table
    // checked further down.
    EXPECT_EQ(Key(10, 0), 0);
    EXPECT_EQ(Key(10, 1), 101);
    // Key 21 holds the demo number while a demo runs, so -1 shows that this race was started by
    // the player.
    EXPECT_EQ(Key(21), -1);
    EXPECT_EQ(Key(1), 2);
    EXPECT_EQ(Key(5), 1);
    EXPECT_EQ(MenuLoadedTextureCount(), 0) << "the race starts with the menu art freed";
}

TEST_F(MenuTest, BackingOutWalksTheStepsBackToTheTitle) {
    EnterSelection();
    EXPECT_TRUE(SysIsMusicOn()) << "the selection starts the menu music";
    Tap(kVkDown);
    Tap(kVkC);
    Tap(kVkC);
    Tap(kVkC);
    ASSERT_EQ(MenuGetView().step, kMenuStepCourse);
    // The steps in reverse order of entry. The scene must stay the selection until the mode list
    // itself is left.
    const int expected[] = {kMenuStepRival, kMenuStepPlayer, kMenuStepMode};
    for (int step : expected) {
        Tap(kVkV);
        EXPECT_EQ(MenuGetView().step, step);
        EXPECT_EQ(MenuGetView().scene, kMenuSceneSelect);
    }
    Tap(kVkV);
    EXPECT_EQ(MenuGetView().scene, kMenuSceneTitle);
    EXPECT_FALSE(SysIsMusicOn()) << "backing out of the mode list stops the music";
    EXPECT_EQ(Loaded(), (Slots{103, 104}));

    // The record run skips the rival both ways.
    Space();
    ASSERT_EQ(MenuGetView().modeCursor, 0) << "the title sets mode entry 0";
    // With mode entry 0 two confirms lead from the mode list through the player step to the course
    // step, and one step back lands on the player again.
    Tap(kVkC);
    Tap(kVkC);
    EXPECT_EQ(MenuGetView().step, kMenuStepCourse);
    Tap(kVkV);
    EXPECT_EQ(MenuGetView().step, kMenuStepPlayer);
}

TEST_F(MenuTest, LoadedSlotsFollowSceneAndStep) {
    // Each expected set is exact. The set depends on the way taken as well as on the step: the
    // rival step holds 5 and 87 when entered forwards, but 89 in their place when entered from the
    // course list.
    EXPECT_EQ(Loaded(), (Slots{0, 1, 2}));
    Space();
    EXPECT_EQ(Loaded(), (Slots{103, 104}));
    Space();
    EXPECT_EQ(Loaded(), Range(8, 19, {4, 5, 86, 87, 88}));
    Tap(kVkDown);
    Tap(kVkDown);  // mode entry 2: combat on the three arenas
    Tap(kVkC);
    EXPECT_EQ(Loaded(), Range(8, 19, {4, 5, 26, 86, 87, 88}));
    // The portrait slot is 26 plus the mech, so moving from mech 0 to mech 1 swaps 26 for 27.
    Tap(kVkRight);  // the player's portrait follows the cursor
    EXPECT_EQ(Loaded(), Range(8, 19, {4, 5, 27, 86, 87, 88}));
    // The rival's cursor is still on mech 0, so 26 is loaded again beside the player's 27.
    Tap(kVkC);
    EXPECT_EQ(Loaded(), Range(8, 19, {4, 5, 26, 27, 86, 87, 88}));
    Tap(kVkC);
    EXPECT_EQ(Loaded(), (Slots{5, 26, 27, 86, 87, 88, 89}));
    Tap(kVkV);
    EXPECT_EQ(Loaded(), Range(8, 19, {4, 26, 27, 86, 88, 89}));
    Tap(kVkV);
    EXPECT_EQ(Loaded(), Range(8, 20, {4, 26, 27, 86, 88, 89}));
    Tap(kVkV);
    EXPECT_EQ(Loaded(), (Slots{5, 20, 26, 27, 86, 87, 88, 89}));
    Tap(kVkV);
    EXPECT_EQ(Loaded(), (Slots{89, 103, 104})) << "the selection's own free misses 89";
    MenuExit();
    EXPECT_EQ(MenuLoadedTextureCount(), 0);
}

TEST_F(MenuTest, ArenaListPutsTheCursorBack) {
    EnterSelection();
    Tap(kVkDown);  // mode entry 1
    Tap(kVkC);
    Tap(kVkC);
    Tap(kVkC);
    // Entry 4 exists in the full course list but not among the three arenas, which makes it a
    // cursor that cannot be kept.
    for (int i = 0; i < 4; ++i) Tap(kVkDown);
    ASSERT_EQ(MenuGetView().courseCursor, 4);
    for (int i = 0; i < 3; ++i) Tap(kVkV);
    ASSERT_EQ(MenuGetView().step, kMenuStepMode);
    Tap(kVkDown);  // mode entry 2
    Tap(kVkC);
    Tap(kVkC);
    EXPECT_EQ(MenuGetView().courseCursor, 4) << "kept until the list is entered";
    Tap(kVkC);
    EXPECT_EQ(MenuGetView().step, kMenuStepCourse);
    EXPECT_EQ(MenuGetView().courseCursor, 0);
    // Up from entry 0 wraps to the last entry, so landing on 2 proves the list length.
    Tap(kVkUp);
    EXPECT_EQ(MenuGetView().courseCursor, 2) << "three entries";
}

TEST_F(MenuTest, NoTextureOutlivesMenuExit) {
    // Repeated rounds would expose textures that pile up. Each round leaves from the player step,
    // reached by backing out of the course list, so MenuExit has to free the art of a
    // half-finished selection.
    for (int round = 0; round < 3; ++round) {
        MenuEnter();
        EnterSelection();
        Tap(kVkC);
        Tap(kVkC);
        Tap(kVkV);
        MenuExit();
        EXPECT_EQ(MenuLoadedTextureCount(), 0) << "round " << round;
        // Returns the menu to the logo, where EnterSelection of the next round expects to start.
        MenuReset();
    }
}

TEST_F(MenuTest, IdleTitleStartsTheDemosInTurn) {
    for (int n = 1; n <= 5; ++n) WriteDemo(n);
    Space();
    ASSERT_EQ(MenuGetView().scene, kMenuSceneTitle);
    // Brings the idle count to exactly 211, the last value at which the title still waits. The
    // next frame starts the demo.
    Frames(211 - MenuGetView().idleFrames);
    EXPECT_EQ(GameGetScene(), kSceneFrontEnd);
    // One row per demo, then demo 1 again to show that the turn wraps after five. Course is the
    // combined number from keys 2 to 4: 12 is 1 * 9 + 1 * 3 + 0. The special ids match the mechs,
    // as mech 8 with 999.
    const struct {
        int demo, mode, player, rival, course, special0, special1;
    } rows[] = {{1, 4, 4, 0, 12, 2, 100},   {2, 8, 8, 0, 0, 999, 100}, {3, 4, 5, 2, 10, 1, 101},
                {4, 1, 1, 11, 2, 0, 0},     {5, 4, 10, 7, 11, 0, 0},  {1, 4, 4, 0, 12, 2, 100}};
    for (const auto& r : rows) {
        // In the first round the count is already 211, so this runs no frames. Later rounds start
        // with the frames the title has counted since the last demo ended.
        Frames(211 - MenuGetView().idleFrames);
        ASSERT_EQ(GameGetScene(), kSceneFrontEnd) << "demo " << r.demo;
        Frame();
        ASSERT_EQ(GameGetScene(), kSceneRace) << "demo " << r.demo;
        EXPECT_EQ(RaceGetContext()->kind, 1);
        EXPECT_EQ(Key(21), r.demo);
        EXPECT_EQ(Key(0), r.mode) << "demo " << r.demo;
        EXPECT_EQ(Key(7, 0), r.player);
        EXPECT_EQ(Key(7, 1), r.rival);
        EXPECT_EQ(Key(2) * 9 + Key(3) * 3 + Key(4), r.course);
        EXPECT_EQ(Key(10, 0), r.special0);
        EXPECT_EQ(Key(10, 1), r.special1);
        Space();  // a start press ends the demo
        // If the demo is still running after Space, F2 leaves it, so that the next row starts from
        // the title.
        if (GameGetScene() == kSceneRace) {
            PlatPushKey(window_, PLAT_VK_F2, true);
            PlatPushKey(window_, PLAT_VK_F2, false);
            Frames(2);
        }
        ASSERT_EQ(GameGetScene(), kSceneFrontEnd) << "demo " << r.demo;
        EXPECT_EQ(MenuGetView().scene, kMenuSceneTitle);
    }
    EXPECT_TRUE(PlatRecordedMessageBoxes().empty());
}

TEST_F(MenuTest, MissingDemoFileKeepsTheTitle) {
    WriteDemo(2);
    Space();
    // Frame 212 tries demo 1, whose file is missing. The title stays and the idle count restarts
    // at 0.
    Frames(212 - MenuGetView().idleFrames);
    EXPECT_EQ(GameGetScene(), kSceneFrontEnd) << "demo 1 has no file";
    EXPECT_EQ(MenuGetView().scene, kMenuSceneTitle);
    EXPECT_EQ(MenuGetView().idleFrames, 0);
    EXPECT_EQ(Loaded(), (Slots{103, 104}));
    // A failed try still uses up the demo's turn: a further 212 frames start demo 2 and do not try
    // demo 1 again.
    Frames(212);
    EXPECT_EQ(GameGetScene(), kSceneRace) << "demo 2 has one";
    EXPECT_EQ(Key(21), 2);
}

TEST_F(MenuTest, ScreensShowTheGeneratedArt) {
    Frames(60);  // logo: the gear and the name are in
    EXPECT_EQ(MenuGetView().scene, kMenuSceneLogo);
    // The bounds on the number of colours are loose on purpose of the check: they tell drawn art
    // from a blank or flat screen without fixing its exact look.
    EXPECT_GT(Distinct(160, 160, 320, 120), 20);
    const uint32_t corner = Pixel(5, 5);
    EXPECT_LT(corner >> 16 & 255, 60u) << std::hex << corner << ": the dark logo background";
    const uint32_t gear = Pixel(168 + 40, 173 + 15);
    EXPECT_GT(gear >> 16 & 255, 150u) << std::hex << gear;
    EXPECT_GT((gear >> 16 & 255) - (gear & 255), 60u) << std::hex << gear << ": gold";

    Space();
    Frames(100);  // title: all pieces in
    EXPECT_EQ(MenuGetView().scene, kMenuSceneTitle);
    EXPECT_GT(Distinct(0, 0, 640, 480), 60);
    const uint32_t sky = Pixel(600, 20);
    EXPECT_LT(sky >> 16 & 255, 80u) << std::hex << sky << ": the night sky";

    Space();
    Frames(5);
    EXPECT_GT(Distinct(0, 0, 640, 480), 40) << "the mode list";
    Tap(kVkC);
    EXPECT_GT(Distinct(0, 45, 256, 380), 30) << "the pilot's portrait";
}

TEST_F(MenuTest, RightMovesThePlayersFrame) {
    // The frame is matched against pure red, so the fade must be over or the bars would have other
    // values.
    Frames(31);  // the start-up fade is over
    EnterSelection();
    Tap(kVkC);
    ASSERT_EQ(MenuGetView().step, kMenuStepPlayer);
    auto frameAround = [](int x, int y) {
        // Top and bottom bars of the 4-pixel frame round a 66 x 66 icon (the
        // side bars touch the next icon's).
        return CountColour(x, y - 4, 66, 4, 0xFF0000) + CountColour(x, y + 66, 66, 4, 0xFF0000);
    };
    // Two bars of 66 x 4 pixels, 528 in all. The icons are 70 pixels apart, 66 plus one 4-pixel
    // gap, so neighbouring frames share the gap between them and only the top and bottom bars can
    // be counted.
    constexpr int kBars = 2 * 66 * 4;
    EXPECT_EQ(frameAround(217, 102), kBars);
    EXPECT_EQ(frameAround(287, 102), 0);
    Tap(kVkRight);
    EXPECT_EQ(MenuGetView().mechCursor[0], 1);
    EXPECT_EQ(frameAround(287, 102), kBars);
    EXPECT_EQ(frameAround(217, 102), 0);
}

TEST_F(MenuTest, MechGridWraps) {
    // The moves form one chain from mech 0, so their order matters. The grid is four rows of
    // three: codes 1 and 2 go up and down, 3 and 4 left and right. From 2, up wraps to 11 in the
    // same column; from 2, right wraps to 0 in the same row.
    struct Move {
        int code, to;
    } moves[] = {
        {3, 2},  {1, 11}, {2, 2},  {4, 0},  {1, 9},  {4, 10}, {4, 11},
        {4, 9},  {2, 0},  {3, 2},  {3, 1},  {2, 4},  {3, 3},  {3, 5},
    };
    for (const Move& m : moves) {
        // A move returns -2. Codes 5, 6 and 7 return 1, -1 and 0 and leave the cursor where it is,
        // on 5 at the end of the chain.
        EXPECT_EQ(MenuMoveMechCursor(0, m.code), -2);
        EXPECT_EQ(MenuGetView().mechCursor[0], m.to) << "code " << m.code;
    }
    // The two racers' cursors are independent: the moves above leave the second at 0, and down
    // then takes it to 3.
    EXPECT_EQ(MenuGetView().mechCursor[1], 0);
    EXPECT_EQ(MenuMoveMechCursor(1, 2), -2);
    EXPECT_EQ(MenuGetView().mechCursor[1], 3);
    EXPECT_EQ(MenuMoveMechCursor(0, 5), 1);
    EXPECT_EQ(MenuMoveMechCursor(0, 6), -1);
    EXPECT_EQ(MenuMoveMechCursor(0, 7), 0);
    EXPECT_EQ(MenuGetView().mechCursor[0], 5);
}

TEST_F(MenuTest, CursorSounds) {
    // Returns the ids of the logged requests with command 1, in order, and clears the log, so each
    // call reports only what came after the one before.
    auto played = [] {
        std::vector<int> ids;
        for (const SeRequest& r : SysGetSeRequestLog())
            if (r.command == 1) ids.push_back(r.id);
        SysClearSeRequestLog();
        return ids;
    };
    MenuResetSelection();
    // Called only to empty the log of anything requested before the moves under test.
    played();
    MenuMoveModeCursor(1);  // 1 -> 0
    MenuMoveModeCursor(1);  // wraps to 3: silent
    MenuMoveModeCursor(2);  // wraps to 0: silent
    EXPECT_EQ(played(), (std::vector<int>{2}));
    MenuMoveMechCursor(0, 4);
    MenuMoveCourseCursor(1);
    MenuMoveCourseCursor(5);
    MenuMoveModeCursor(6);
    // Four calls log five ids, so the order of the list matters as well as its contents.
    EXPECT_EQ(played(), (std::vector<int>{2, 48, 2, 11, 1}));
    // Up from entry 0 wrapped to 9: outside the arena mode the list has ten entries.
    EXPECT_EQ(MenuGetView().courseCursor, 9);
}

TEST_F(MenuTest, CourseTablesAndSpecialIds) {
    // Course ids by list entry for game types 2, 0 and 3. The first and third lists name each of
    // the ten courses once, while the arcade list repeats some. Entries outside 0 to 9 give -1.
    const int32_t free[] = {0, 4, 3, 1, 2, 5, 9, 8, 6, 7};
    const int32_t arcade[] = {0, 4, 3, 1, 0, 4, 3, 1, 2, 2};
    const int32_t third[] = {0, 9, 2, 8, 6, 5, 4, 7, 3, 1};
    for (int e = 0; e < 10; ++e) {
        EXPECT_EQ(MenuCourseIdOfEntry(2, e), free[e]);
        EXPECT_EQ(MenuCourseIdOfEntry(0, e), arcade[e]);
        EXPECT_EQ(MenuCourseIdOfEntry(3, e), third[e]);
    }
    EXPECT_EQ(MenuCourseIdOfEntry(2, 10), -1);
    EXPECT_EQ(MenuCourseIdOfEntry(2, -1), -1);
    const int32_t special[] = {100, 0, 101, 0, 2, 1, 1, 0, 999, 2, 0, 0};
    for (int m = 0; m < 12; ++m) EXPECT_EQ(MenuSpecialIdOf(m), special[m]) << "mech " << m;
    // A mech outside the table gets 0, the same value as a mech without a special id, not the -1
    // the course lookup uses.
    EXPECT_EQ(MenuSpecialIdOf(12), 0);
    EXPECT_STREQ(MenuGetModeName(0), "arcade");
    EXPECT_STREQ(MenuGetModeName(1), "gallery");
    EXPECT_STREQ(MenuGetModeName(2), "free");
    EXPECT_STREQ(MenuGetModeName(3), "");
    EXPECT_EQ(MenuGetView().gameType, 2);
}

TEST_F(MenuTest, RecordRunSetUp) {
    // A record with mech -1 has no holder: the run is mode 2 and the rival stays the one under the
    // cursor, 3. With a holder it becomes mode 8 and the holder's mech replaces the cursor's
    // choice. Either way the record's time goes into key 24 as the target.
    struct Case {
        int entry;
        RecCourseRecord record;
        int mode, humans, rivalMech;
        int32_t target;
    } cases[] = {
        {0, {-1, 5401}, 2, 1, 3, 5401},
        {0, {7, 1500}, 8, 2, 7, 1500},
        {4, {11, 900}, 8, 2, 11, 900},
    };
    for (const Case& c : cases) {
        RecClearCourseRecords();
        RecSetCourseRecord(c.entry, c.record.mech, c.record.time);
        GameInfoReset();
        MenuResetSelection();
        MenuMoveModeCursor(1);  // mode entry 0
        MenuMoveMechCursor(1, 2);  // rival cursor 3
        // Steps down from entry 0, where MenuResetSelection put the cursor, to the course whose
        // record was set.
        for (int i = 0; i < c.entry; ++i) MenuMoveCourseCursor(2);
        MenuSetGameInfoFromSelection();
        EXPECT_EQ(Key(0), c.mode) << "entry " << c.entry;
        EXPECT_EQ(Key(1), c.humans);
        EXPECT_EQ(Key(7, 1), c.rivalMech);
        EXPECT_EQ(Key(24), c.target);
        EXPECT_EQ(Key(2) * 9 + Key(3) * 3 + Key(4), MenuCourseIdOfEntry(2, c.entry));
    }
}

TEST_F(MenuTest, CombatEntryUsesTheArenas) {
    MenuResetSelection();
    MenuMoveModeCursor(2);  // mode entry 2
    // The cursor is at 0, so up goes to the last of the three arenas.
    MenuMoveCourseCursor(1);  // wraps within three entries
    EXPECT_EQ(MenuGetView().courseCursor, 2);
    MenuMoveMechCursor(0, 2);  // mech 3
    MenuMoveMechCursor(1, 4);  // mech 1
    MenuSetGameInfoFromSelection();
    EXPECT_EQ(Key(0), 4);
    // The arenas follow the ten ordinary courses as numbers 10 to 12, so entry 2 is 12, stored as
    // 1, 1 and 0 in keys 2 to 4.
    EXPECT_EQ(Key(2) * 9 + Key(3) * 3 + Key(4), 12);
    EXPECT_EQ(Key(1), 2);
    EXPECT_EQ(Key(10, 0), 0);
    EXPECT_EQ(Key(10, 1), 0);
    MenuMoveModeCursor(2);  // mode entry 3
    MenuSetGameInfoFromSelection();
    EXPECT_EQ(Key(0), 3);
}

TEST_F(MenuTest, ReturnFromARaceDecidesTheRecord) {
    // Only a time strictly below the stored one counts, and only from mode entry 0. The last three
    // rows use a time of 100, well under 5401, so that the mode alone can refuse them.
    struct Case {
        const char* what;
        int modeSteps;  // mode cursor moves down from entry 0
        RecCourseRecord stored;
        int32_t time;
        bool record;
    } cases[] = {
        {"first run", 0, {-1, 5401}, 3000, true},
        {"beats the record", 0, {7, 3000}, 2999, true},
        {"equal time", 0, {7, 3000}, 3000, false},
        {"aborted run", 0, {-1, 5401}, 2147483647, false},
        {"mode 1", 1, {-1, 5401}, 100, false},
        {"mode 4", 2, {-1, 5401}, 100, false},
        {"mode 3", 3, {-1, 5401}, 100, false},
    };
    EnterSelection();
    for (const Case& c : cases) {
        std::error_code ec;
        fs::remove("Data/password.txt", ec);
        fs::remove("Data/demo/ghost_0.dat", ec);
        RecClearCourseRecords();
        RecSetCourseRecord(0, c.stored.mech, c.stored.time);
        // Saves the starting record too, so that the later load can return the new time only if
        // the menu saved it.
        RecSaveCourseRecords();
        MenuResetSelection();
        MenuMoveModeCursor(1);
        for (int i = 0; i < c.modeSteps; ++i) MenuMoveModeCursor(2);
        MenuMoveMechCursor(0, 4);  // player mech 1
        MenuSetGameInfoFromSelection();
        // Stands in for the race: key 24, which held the target at the start, is where the menu
        // looks for the finished time.
        GameInfoSet(24, 0, 0, c.time);
        SeStopMusic();  // as the race's end does
        // Coming back with a finished race asks for its replay, whether or not the time was a
        // record.
        MenuEnter();
        EXPECT_EQ(MenuGetView().result, kMenuReplay) << c.what;
        EXPECT_EQ(MenuGetView().replayDone, 1);
        EXPECT_EQ(MenuGetView().step, kMenuStepMode);
        const RecCourseRecord now = RecGetCourseRecord(0);
        const std::string codes = ReadText("Data/password.txt");
        if (c.record) {
            EXPECT_EQ(now.mech, 1) << c.what;
            EXPECT_EQ(now.time, c.time);
            EXPECT_TRUE(fs::exists("Data/demo/ghost_0.dat")) << c.what;
            EXPECT_EQ(std::count(codes.begin(), codes.end(), '\n'), 1) << c.what;
            RecLoadCourseRecords();
            EXPECT_EQ(RecGetCourseRecord(0).time, c.time) << "saved: " << c.what;
        } else {
            EXPECT_EQ(now.mech, c.stored.mech) << c.what;
            EXPECT_EQ(now.time, c.stored.time);
            EXPECT_TRUE(codes.empty()) << c.what;
            EXPECT_FALSE(fs::exists("Data/demo/ghost_0.dat")) << c.what;
        }
        // Back from the replay: the mode list with its art and music.
        MenuEnter();
        EXPECT_EQ(MenuGetView().result, kMenuStay);
        EXPECT_EQ(MenuGetView().replayDone, 0);
        EXPECT_TRUE(SysIsMusicOn());
        EXPECT_TRUE(MenuIsTextureLoaded(kMenuSlotModes));
    }
    // The first run's line: time 2999 frames reads 01'39''95.
    fs::remove("Data/password.txt");
    // Without a stored holder the run is a first run, so a line is written for it.
    RecClearCourseRecords();
    MenuResetSelection();
    MenuMoveModeCursor(1);
    MenuSetGameInfoFromSelection();
    GameInfoSet(24, 0, 0, 3000);
    MenuEnter();
    const std::string line = ReadText("Data/password.txt");
    EXPECT_NE(line.find("01'39''95\n"), std::string::npos) << line;
}

TEST_F(MenuTest, RecordRunToTheFinish) {
    EnterSelection();  // mode entry 0: the record run
    Tap(kVkC);
    Tap(kVkRight);  // mech 1
    Tap(kVkC);
    ASSERT_EQ(MenuGetView().step, kMenuStepCourse);
    // Tap with a wait of 3 runs exactly five frames, so the race has been started but not yet
    // advanced when the bot takes over.
    Tap(kVkC, 3);  // the fifth confirmation frame starts the race
    ASSERT_EQ(GameGetScene(), kSceneRace);
    EXPECT_EQ(Key(0), 2);
    EXPECT_EQ(Key(1), 1);

    // The harness bot drives pad 0 to the finish.
    auto drive = [this](int maxFrames) {
        RaceSetHeadless(true);
        PfSetPadFeed(0, true);
        HarnessBotStyle style;
        style.landDriver = true;
        int f = 0;
        for (; f < maxFrames && GameGetScene() == kSceneRace; ++f) {
            HarnessPads pads;
            HarnessBotPad(0, f, style, &pads);
            PfFeedPadAnalog(0, pads.stickX[0], pads.stickY[0], pads.held[0], pads.analogA[0],
                            pads.analogB[0]);
            Frame();
        }
        PfSetPadFeed(0, false);
        RaceSetHeadless(false);
        return f;
    };
    const int frames = drive(6000);
    ASSERT_EQ(GameGetScene(), kSceneFrontEnd) << "no finish in " << frames << " frames";
    // Key 24 now holds the finish time. It must beat 5401, the time of an empty record, for the
    // run to be stored.
    const int32_t t = Key(24);
    EXPECT_LT(t, 5401);
    EXPECT_EQ(RecGetCourseRecord(0).mech, 1);
    EXPECT_EQ(RecGetCourseRecord(0).time, t);
    EXPECT_TRUE(fs::exists("Data/demo/ghost_0.dat"));
    const std::string codes = ReadText("Data/password.txt");
    EXPECT_EQ(std::count(codes.begin(), codes.end(), '\n'), 1) << codes;

    // The replay follows; Space ends it and the mode list is back with its music.
    EXPECT_EQ(MenuGetView().result, kMenuReplay);
    Frame();
    ASSERT_EQ(GameGetScene(), kSceneRace);
    EXPECT_EQ(RaceGetContext()->kind, 1);
    Space();
    // Space may not end the replay at once; the frame limit keeps a replay that never ends from
    // hanging the test.
    for (int f = 0; f < 6000 && GameGetScene() == kSceneRace; ++f) Frame();
    ASSERT_EQ(GameGetScene(), kSceneFrontEnd);
    EXPECT_EQ(MenuGetView().step, kMenuStepMode);
    EXPECT_TRUE(SysIsMusicOn());
    EXPECT_EQ(SysGetMusicIndex(), 0);

    // The same run again races the record's ghost; F2 leaves it without a record.
    Tap(kVkC);
    Tap(kVkC);
    Tap(kVkC, 3);
    ASSERT_EQ(GameGetScene(), kSceneRace);
    EXPECT_EQ(Key(0), 8);
    EXPECT_EQ(Key(1), 2);
    EXPECT_EQ(Key(7, 1), 1) << "racer 1 on the record's mech";
    EXPECT_EQ(Key(24), t);
    Frames(30);
    PlatPushKey(window_, PLAT_VK_F2, true);
    PlatPushKey(window_, PLAT_VK_F2, false);
    Frame();
    ASSERT_EQ(GameGetScene(), kSceneFrontEnd);
    EXPECT_EQ(RecGetCourseRecord(0).time, t);
    // Comparing the whole text shows that the aborted run added no line.
    EXPECT_EQ(ReadText("Data/password.txt"), codes);
    EXPECT_EQ(MenuGetView().result, kMenuReplay) << "the aborted run is replayed all the same";
    Frame();
    EXPECT_EQ(GameGetScene(), kSceneRace);
}

TEST_F(MenuTest, ReplayRequestIsTakenOnce) {
    EnterSelection();
    // No race has to run: filling the game info and entering the menu is enough to be given the
    // replay result, and one frame then starts it as a race of kind 1.
    MenuSetGameInfoFromSelection();
    MenuEnter();
    ASSERT_EQ(MenuGetView().result, kMenuReplay);
    Frame();
    EXPECT_EQ(GameGetScene(), kSceneRace);
    EXPECT_EQ(RaceGetContext()->kind, 1);
}

TEST_F(MenuTest, EveryMenuPackOpensInItsLayoutSize) {
    // A power of two has a single bit set, so v & (v - 1) is 0: 64 & 63 is 0, while 66 & 65 is 64.
    auto pow2 = [](int v) { return v > 0 && (v & (v - 1)) == 0; };
    for (int slot = 0; slot < kMenuNamedSlots; ++slot) {
        MenuLoadTexture(slot);
        const TextureSet* set = MenuGetTexture(slot);
        ASSERT_NE(set, nullptr) << MenuTextureNames[slot];
        // A slot without sheets has one image. Otherwise the count reaches to the end of the
        // furthest sheet: one that starts at image 2 and has 3 images makes it at least 5.
        int images = 1;
        for (const MenuArtSheet& sheet : MenuArtSheets)
            if (sheet.slot == slot) images = std::max(images, sheet.firstImage + sheet.images);
        ASSERT_EQ(set->count, images) << MenuTextureNames[slot];
        for (int i = 0; i < set->count; ++i) {
            const Texture* t = set->textures[i];
            ASSERT_NE(t, nullptr) << MenuTextureNames[slot] << " image " << i;
            EXPECT_TRUE(pow2(t->width) && pow2(t->height)) << MenuTextureNames[slot];
            // An image that no sheet covers is expected to be 256 x 256.
            int w = 256, h = 256;
            for (const MenuArtSheet& sheet : MenuArtSheets)
                if (sheet.slot == slot && i >= sheet.firstImage && i < sheet.firstImage + sheet.images) {
                    w = sheet.width;
                    h = sheet.height;
                }
            EXPECT_EQ(t->width, w) << MenuTextureNames[slot] << " image " << i;
            EXPECT_EQ(t->height, h) << MenuTextureNames[slot] << " image " << i;
        }
    }
    // Every piece of the layout lies inside its texture.
    for (const MenuArtPiece& p : MenuArtLayout) {
        const Texture* t = MenuGetTexture(p.slot)->textures[p.image];
        EXPECT_LE(p.src.x + p.src.w, t->width) << MenuTextureNames[p.slot];
        EXPECT_LE(p.src.y + p.src.h, t->height) << MenuTextureNames[p.slot];
    }
    MenuLoadTexture(105);  // no name: stays empty
    MenuLoadTexture(-1);
    MenuLoadTexture(106);
    EXPECT_FALSE(MenuIsTextureLoaded(105));
    EXPECT_EQ(MenuLoadedTextureCount(), kMenuNamedSlots);
    MenuExit();
    EXPECT_EQ(MenuLoadedTextureCount(), 0);
}

// A plain TEST without the fixture: it calls only the tool functions and needs neither a window
// nor the data set.
TEST(MenuArt, RefusesWhatItCannotDraw) {
    std::vector<ToolImage> images;
    std::string error;
    EXPECT_FALSE(ToolMakeMenuArt(105, &images, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(ToolMakeMenuArt(-1, &images, &error));
    ToolImage pic;
    EXPECT_FALSE(ToolMakeCoursePicture(27, 128, &pic, &error));
    ASSERT_TRUE(ToolMakeCoursePicture(3, 64, &pic, &error)) << error;
    EXPECT_EQ(pic.width, 64u);
    // A top view: road, verge and walls in more than a few colours.
    std::set<uint32_t> colours;
    // Four bytes per pixel; the fourth is left out, so pixels that differ only there count as one
    // colour.
    for (size_t i = 0; i + 3 < pic.pixels.size(); i += 4)
        colours.insert(uint32_t(pic.pixels[i]) << 16 | pic.pixels[i + 1] << 8 | pic.pixels[i + 2]);
    EXPECT_GT(colours.size(), 20u);
}

TEST_F(MenuTest, BlinkAlphaCycle) {
    MenuReset();
    std::vector<double> angles;
    for (int i = 0; i < 32; ++i) {
        MenuCycleBgColour();
        angles.push_back(MenuGetView().blinkAngle);
    }
    // Each call adds 6 degrees, so call i + 1 gives 6 * (i + 1): the 30th reaches 180 and the 31st
    // starts over. These whole values are exact in a double, so EXPECT_EQ is enough.
    EXPECT_EQ(angles[0], 6.0);
    EXPECT_EQ(angles[29], 180.0);
    EXPECT_EQ(angles[30], 0.0) << "back to 0 on the call after 180";
    EXPECT_EQ(angles[31], 6.0);
    // From 6, fourteen more steps of 6 give 90, where the alpha passes through zero. It comes from
    // floating-point maths, so it gets a small tolerance.
    for (int i = 0; i < 14; ++i) MenuCycleBgColour();  // 90 degrees
    EXPECT_NEAR(MenuGetView().blinkAlpha, 0.0f, 1e-6f);
}
