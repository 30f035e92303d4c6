// Runs the built game under a real X server (Xvfb): finds its window by title
// and size, checks that it draws white frames, and ends it with Esc or by
// closing the window.
#include <gtest/gtest.h>

#include "tests/support/xserver.h"
// After Xlib.
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <vector>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "tests/support/temp_dir.h"

namespace {
using namespace std::chrono_literals;

pid_t Spawn(const std::vector<std::string>& argv, const std::string& display,
            const std::string& dir) {
    pid_t pid = fork();
    if (pid == 0) {
        if (!dir.empty() && chdir(dir.c_str()) != 0) _exit(126);
        setenv("DISPLAY", display.c_str(), 1);
        setenv("SDL_VIDEODRIVER", "x11", 1);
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

struct Size {
    int w, h;
};
Size WindowSize(Display* d, Window w) {
    XWindowAttributes a;
    XGetWindowAttributes(d, w, &a);
    return {a.width, a.height};
}

unsigned long CentrePixel(Display* d, Window w) {
    XImage* img = XGetImage(d, w, 320, 240, 1, 1, AllPlanes, ZPixmap);
    if (!img) return 0;
    const unsigned long p = XGetPixel(img, 0, 0) & 0xFFFFFF;
    XDestroyImage(img);
    return p;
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

struct Case {
    const char* exe;
    const char* screen;
    bool closeWindow;
};

void RunGame(const Case& c) {
    XServer x(c.screen);
    ASSERT_NE(x.dpy(), nullptr) << "Xvfb did not start";
    TempDir dir;
    const pid_t game = Spawn({c.exe}, x.display(), dir.path());
    Window w = 0;
    ASSERT_TRUE(WaitFor([&] { return (w = x.Find("vorkan2'")) != 0; }, 15s))
        << c.exe << ": no window titled vorkan2'";
    // Let it settle: the fullscreen build switches the display after showing.
    ASSERT_TRUE(WaitFor(
        [&] {
            const Size s = WindowSize(x.dpy(), w);
            return s.w == 640 && s.h == 480 && CentrePixel(x.dpy(), w) == 0xFFFFFF;
        },
        10s))
        << c.exe << ": expected a 640x480 client area drawn white, got "
        << WindowSize(x.dpy(), w).w << "x" << WindowSize(x.dpy(), w).h;
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(CentrePixel(x.dpy(), w), 0xFFFFFFu) << "frames keep coming";
    if (c.closeWindow)
        SendClose(x.dpy(), w);
    else
        SendEsc(x.dpy(), w);
    EXPECT_EQ(WaitExit(game, 10s), 0) << c.exe;
}
}  // namespace

TEST(RealWindow, WindowedBuildQuitsOnEsc) { RunGame({K3W_PATH, "1024x768x24", false}); }
TEST(RealWindow, WindowedBuildQuitsOnClose) { RunGame({K3W_PATH, "1024x768x24", true}); }
TEST(RealWindow, FullscreenBuildQuitsOnEsc) { RunGame({K3_PATH, "640x480x24", false}); }
