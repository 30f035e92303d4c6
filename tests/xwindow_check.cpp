// Runs the built game under a real X server (Xvfb), bare or with a window
// manager: finds its window by title, checks where it lies and that it draws
// (white frames, as it does without data) into a client area that follows a
// resize, and ends it with Esc or by closing the window. Without a display
// the game must not start at all.
#include <gtest/gtest.h>

#include "tests/support/xserver.h"
// After Xlib.
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/temp_dir.h"

namespace {
using namespace std::chrono_literals;

constexpr const char* kTitle = "vorkan2'";
constexpr unsigned long kWhite = 0xFFFFFF;

// display empty: no DISPLAY and no video driver named, as on a machine
// without a window system.
pid_t Spawn(const std::vector<std::string>& argv, const std::string& display,
            const std::string& dir) {
    pid_t pid = fork();
    if (pid == 0) {
        DieWithParent();
        if (!dir.empty() && chdir(dir.c_str()) != 0) _exit(126);
        if (display.empty()) {
            unsetenv("DISPLAY");
            unsetenv("WAYLAND_DISPLAY");
            unsetenv("SDL_VIDEODRIVER");
        } else {
            setenv("DISPLAY", display.c_str(), 1);
            setenv("SDL_VIDEODRIVER", "x11", 1);
        }
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        setenv("ASAN_OPTIONS", "detect_leaks=0", 0);
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    return pid;
}

// Exit status, or -1 when the process has not ended within the limit.
int WaitExit(pid_t pid, std::chrono::milliseconds limit) {
    int status = 0;
    if (!WaitFor([&] { return waitpid(pid, &status, WNOHANG) == pid; }, limit)) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
}

struct Rect {
    int x, y, w, h;
};
// The client area, its position on the root window.
Rect ClientRect(Display* d, Window w) {
    XWindowAttributes a;
    if (!XGetWindowAttributes(d, w, &a)) return {0, 0, 0, 0};
    int x = 0, y = 0;
    Window child;
    XTranslateCoordinates(d, w, DefaultRootWindow(d), 0, 0, &x, &y, &child);
    return {x, y, a.width, a.height};
}
std::string Describe(const Rect& r) {
    return std::to_string(r.w) + "x" + std::to_string(r.h) + " at (" + std::to_string(r.x) + ", " +
           std::to_string(r.y) + ")";
}

unsigned long PixelAt(Display* d, Window w, int x, int y) {
    XImage* img = XGetImage(d, w, x, y, 1, 1, AllPlanes, ZPixmap);
    if (!img) return 0;
    const unsigned long p = XGetPixel(img, 0, 0) & 0xFFFFFF;
    XDestroyImage(img);
    return p;
}

// Drawn to the corners: the centre and points just inside each corner are white.
bool DrawnAllOver(Display* d, Window w, int width, int height) {
    const int pts[5][2] = {{width / 2, height / 2}, {4, 4}, {width - 5, 4}, {4, height - 5},
                           {width - 5, height - 5}};
    for (const auto& p : pts)
        if (PixelAt(d, w, p[0], p[1]) != kWhite) return false;
    return true;
}

// Waits until the client area is width x height, at (x, y) unless x < 0, and
// drawn to its corners.
bool Settles(Display* d, Window w, int x, int y, int width, int height,
             std::chrono::milliseconds limit) {
    return WaitFor(
        [&] {
            const Rect r = ClientRect(d, w);
            return (x < 0 || (r.x == x && r.y == y)) && r.w == width && r.h == height &&
                   DrawnAllOver(d, w, width, height);
        },
        limit);
}

void SendEsc(Display* d, Window w) {
    XKeyEvent e{};
    e.display = d;
    e.window = w;
    e.root = DefaultRootWindow(d);
    e.same_screen = True;
    e.keycode = XKeysymToKeycode(d, XK_Escape);
    e.type = KeyPress;
    XSendEvent(d, w, True, KeyPressMask, reinterpret_cast<XEvent*>(&e));
    e.type = KeyRelease;
    XSendEvent(d, w, True, KeyReleaseMask, reinterpret_cast<XEvent*>(&e));
    XFlush(d);
}

void SendClose(Display* d, Window w) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = long(XInternAtom(d, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(d, w, False, NoEventMask, &e);
    XFlush(d);
}

// Kills the game if a check gives up on it early, so no orphan outlives the
// test and holds its output open.
struct ChildGuard {
    pid_t pid;
    ~ChildGuard() {
        if (pid > 0 && waitpid(pid, nullptr, WNOHANG) == 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
};

struct Case {
    const char* exe;
    bool windowManager;
    bool fullscreen;   // the window covers the 1024x768 screen from (0, 0)
    bool closeWindow;  // else Esc
};

void RunGame(const Case& c) {
    XServer x("1024x768x24");
    ASSERT_NE(x.dpy(), nullptr) << "Xvfb did not start";
    std::unique_ptr<WindowManager> wm;
    if (c.windowManager) {
        wm = std::make_unique<WindowManager>(x);
        ASSERT_TRUE(wm->running()) << "openbox did not start (scripts/setup installs it)";
    }
    TempDir dir;
    const pid_t game = Spawn({c.exe}, x.display(), dir.path());
    ChildGuard guard{game};
    Window w = 0;
    ASSERT_TRUE(WaitFor([&] { return (w = x.Find(kTitle)) != 0; }, 30s))
        << c.exe << ": no window titled " << kTitle;
    Display* d = x.dpy();
    if (c.fullscreen) {
        // The display cannot leave 1024x768 here: the window takes the whole screen.
        ASSERT_TRUE(Settles(d, w, 0, 0, 1024, 768, 30s))
            << c.exe << ": expected the screen covered from (0, 0) and drawn white, got "
            << Describe(ClientRect(d, w));
    } else {
        ASSERT_TRUE(Settles(d, w, -1, -1, 640, 480, 30s))
            << c.exe << ": expected a 640x480 client area drawn white, got "
            << Describe(ClientRect(d, w));
        const Rect before = ClientRect(d, w);
        // Centred; a window manager's frame border may shift the client a little.
        EXPECT_NEAR(before.x, (1024 - 640) / 2, 8) << Describe(before);
        EXPECT_NEAR(before.y, (768 - 480) / 2, 32) << Describe(before);
        // Frames keep coming, into a client area that follows a resize.
        XResizeWindow(d, w, 800, 600);
        XFlush(d);
        EXPECT_TRUE(Settles(d, w, -1, -1, 800, 600, 10s))
            << c.exe << ": after a resize to 800x600, got " << Describe(ClientRect(d, w))
            << ", corner pixel " << std::hex << PixelAt(d, w, 795, 595);
    }
    if (c.closeWindow)
        SendClose(d, w);
    else
        SendEsc(d, w);
    EXPECT_EQ(WaitExit(game, 20s), 0) << c.exe;
    guard.pid = 0;
}
}  // namespace

TEST(RealWindow, WindowedBuildQuitsOnEsc) { RunGame({K3W_PATH, false, false, false}); }
TEST(RealWindow, WindowedBuildQuitsOnClose) { RunGame({K3W_PATH, false, false, true}); }
TEST(RealWindow, WindowedBuildUnderAWindowManager) { RunGame({K3W_PATH, true, false, false}); }
TEST(RealWindow, FullscreenBuildUnderAWindowManager) { RunGame({K3_PATH, true, true, false}); }
TEST(RealWindow, FullscreenBuildQuitsOnClose) { RunGame({K3_PATH, true, true, true}); }

TEST(RealWindow, NoDisplayNoGame) {
    TempDir dir;
    for (const char* exe : {K3W_PATH, K3_PATH}) {
        const int status = WaitExit(Spawn({exe}, "", dir.path()), 20s);
        EXPECT_NE(status, 0) << exe << ": started without a display";
        EXPECT_NE(status, -1) << exe << ": still running without a display";
    }
}
