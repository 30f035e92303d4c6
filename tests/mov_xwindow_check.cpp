// Movies in a real window under our own X server: a solid-colour clip from the
// y4m writer plays in the player's child window, ends, and frees the player.
#include <gtest/gtest.h>

#include "tests/support/xserver.h"
// After Xlib.
#include <X11/Xutil.h>

#include <cstdlib>
#include <vector>

#include "gwlib/src/mov.h"
#include "platform/plat.h"
#include "tests/support/temp_dir.h"
#include "tools/lib/y4mwriter.h"

namespace {
using namespace std::chrono_literals;

constexpr char kTitle[] = "k3 movie check";
constexpr Y4mColour kClipColour = {200, 40, 120};
constexpr int kClipFps = 25;
constexpr int kClipFrames = 25;  // one second: it ends before MovRun unless built paused

class MovieWindow : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(x_.dpy(), nullptr) << "Xvfb did not start";
        setenv("DISPLAY", x_.display().c_str(), 1);
        setenv("SDL_VIDEODRIVER", "x11", 1);
        ASSERT_EQ(PlatInit(), 0);
        window_ = PlatCreateWindow(kTitle, PLAT_WINDOW_FRAMED, 320, 240);
        ASSERT_NE(window_, nullptr);
        PlatShowWindow(window_);
        ASSERT_TRUE(WaitFor([&] { return (parent_ = x_.Find(kTitle)) != 0; }, 5s));
        // Software output, no sound device.
        PlatMovieSetOutputs("x11", "null");
        clip_ = dir_ / "clip.y4m";
        ASSERT_TRUE(Y4mWriteSolidClip(clip_, 160, 120, kClipFps, {kClipColour}, kClipFrames));
        MovInit(window_);
    }
    void TearDown() override {
        MovExit();
        PlatMovieSetOutputs(nullptr, nullptr);
        PlatShutdown();
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
    }

    // Takes the program's events as its window handler would, handing movie
    // notices to the player. The number of notices seen.
    int Pump() {
        int notices = 0;
        PlatEvent ev;
        while (PlatPeekEvent(&ev))
            if (ev.type == PLAT_EV_MOVIE) {
                EXPECT_EQ(ev.window, window_);
                ++notices;
                MovPollEvents();
            }
        return notices;
    }

    std::vector<Window> Children() {
        Window root, parent, *kids = nullptr;
        unsigned n = 0;
        std::vector<Window> out;
        if (XQueryTree(x_.dpy(), parent_, &root, &parent, &kids, &n)) {
            out.assign(kids, kids + n);
            if (kids) XFree(kids);
        }
        return out;
    }

    // The one child window's centre pixel, or false when there is not exactly one.
    bool CentreColour(unsigned long* rgb) {
        const std::vector<Window> kids = Children();
        if (kids.size() != 1) return false;
        XWindowAttributes a;
        if (!XGetWindowAttributes(x_.dpy(), kids[0], &a) || a.map_state != IsViewable) return false;
        XImage* img = XGetImage(x_.dpy(), kids[0], a.width / 2, a.height / 2, 1, 1, AllPlanes,
                                ZPixmap);
        if (!img) return false;
        *rgb = XGetPixel(img, 0, 0) & 0xFFFFFF;
        XDestroyImage(img);
        return true;
    }

    // The clip's colour, within what a YUV round trip may change.
    bool ShowsClip() {
        unsigned long p = 0;
        if (!CentreColour(&p)) return false;
        const int got[3] = {int(p >> 16 & 0xFF), int(p >> 8 & 0xFF), int(p & 0xFF)};
        const int want[3] = {kClipColour.r, kClipColour.g, kClipColour.b};
        for (int i = 0; i < 3; ++i)
            if (std::abs(got[i] - want[i]) > 24) return false;
        return true;
    }

    XServer x_{"640x480x24"};
    TempDir dir_;
    std::string clip_;
    PlatWindow* window_ = nullptr;
    Window parent_ = 0;
};

TEST_F(MovieWindow, ClipPlaysAfterRunAndEndFreesThePlayer) {
    MovPlay(clip_.c_str());
    ASSERT_EQ(Children().size(), 1u) << "the video window is a child of the game window";
    // Built paused: the first frame shows and no end comes before MovRun.
    int notices = 0;
    ASSERT_TRUE(WaitFor([&] { notices += Pump(); return ShowsClip(); }, 4s, 10ms))
        << "the first frame in the child window";
    WaitFor([&] { notices += Pump(); return false; }, 1500ms, 10ms);
    ASSERT_EQ(Children().size(), 1u) << "a paused player never reaches the end";

    ASSERT_EQ(MovRun(), 1);
    unsigned long p = 0;
    EXPECT_TRUE(CentreColour(&p) && ShowsClip()) << "playing shows the clip, got " << std::hex << p;
    // The end of the file frees the player and its window.
    ASSERT_TRUE(WaitFor([&] { notices += Pump(); return Children().empty(); }, 5s, 10ms))
        << "no end of the file";
    EXPECT_GT(notices, 0);
    EXPECT_EQ(MovRun(), 0);
}

TEST_F(MovieWindow, InitOnceAndNothingBeforeIt) {
    MovInit(nullptr);  // later calls keep the first window
    MovPlay(clip_.c_str());
    ASSERT_EQ(Children().size(), 1u);
    EXPECT_EQ(MovRun(), 1);
    MovExit();
    EXPECT_TRUE(Children().empty());
    EXPECT_EQ(MovRun(), 0);
    MovPlay(clip_.c_str());
    EXPECT_TRUE(Children().empty());
    EXPECT_EQ(MovRun(), 0);
}

TEST_F(MovieWindow, SecondPlayFreesTheFirstAndFitFollowsTheClient) {
    MovPlay(clip_.c_str());
    const std::vector<Window> first = Children();
    ASSERT_EQ(first.size(), 1u);
    MovPlay(clip_.c_str());
    const std::vector<Window> second = Children();
    ASSERT_EQ(second.size(), 1u);
    EXPECT_NE(second[0], first[0]);

    PlatPushResize(window_, 400, 300);
    Pump();
    MovFitWindow();
    int cw = 0, ch = 0;
    PlatGetClientSize(window_, &cw, &ch);
    XWindowAttributes a;
    ASSERT_TRUE(XGetWindowAttributes(x_.dpy(), second[0], &a));
    EXPECT_EQ(a.width, cw);
    EXPECT_EQ(a.height, ch);

    MovFree();
    EXPECT_TRUE(Children().empty());
    EXPECT_EQ(MovRun(), 0);
}

TEST_F(MovieWindow, MissingFileStillBuildsAPlayer) {
    MovPlay((dir_ / "none.y4m").c_str());
    EXPECT_EQ(Children().size(), 1u);
    EXPECT_EQ(MovRun(), 1);
    // It ends on an error, not at the end of the file: the player stays.
    WaitFor([&] { Pump(); return false; }, 500ms, 10ms);
    EXPECT_EQ(MovRun(), 1);
    MovFree();
    EXPECT_EQ(MovRun(), 0);
}

TEST_F(MovieWindow, ClosingTheWindowStopsThePlayer) {
    MovPlay(clip_.c_str());
    ASSERT_EQ(Children().size(), 1u);
    PlatDestroyWindow(window_);
    window_ = nullptr;
    MovFree();  // the record goes without touching the window
    EXPECT_EQ(MovRun(), 0);
}
}  // namespace
