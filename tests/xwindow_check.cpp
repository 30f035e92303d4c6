// Runs the built game under a real X server (Xvfb): finds its window by title
// and size, checks that it draws white frames, and ends it with Esc or by
// closing the window.
#include <gtest/gtest.h>
// After gtest: Xlib defines macros such as None and Bool.
#include <X11/Xlib.h>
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

bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (done()) return true;
        std::this_thread::sleep_for(50ms);
    }
    return done();
}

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

class XServer {
public:
    explicit XServer(const char* screen) {
        // Xvfb picks a free display itself and writes its number to the pipe,
        // so servers started side by side never collide.
        int fds[2];
        if (pipe(fds) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            close(fds[0]);
            const std::string fd = std::to_string(fds[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen, "-nolisten",
                   "tcp", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        std::string number;
        char c;
        while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        close(fds[0]);
        if (number.empty()) return;
        display_ = ":" + number;
        WaitFor([&] { return (dpy_ = XOpenDisplay(display_.c_str())) != nullptr; }, 10s);
    }
    ~XServer() {
        if (dpy_) XCloseDisplay(dpy_);
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    Display* dpy() const { return dpy_; }
    const std::string& display() const { return display_; }

    // The viewable window with this title, 0 when there is none.
    Window Find(const char* title, Window w = 0) {
        if (w == 0) w = DefaultRootWindow(dpy_);
        char* name = nullptr;
        if (XFetchName(dpy_, w, &name) && name) {
            const bool match = std::strcmp(name, title) == 0;
            XFree(name);
            XWindowAttributes a;
            if (match && XGetWindowAttributes(dpy_, w, &a) && a.map_state == IsViewable) return w;
        }
        Window root, parent, *kids = nullptr;
        unsigned n = 0;
        Window found = 0;
        if (XQueryTree(dpy_, w, &root, &parent, &kids, &n)) {
            for (unsigned i = 0; i < n && !found; ++i) found = Find(title, kids[i]);
            if (kids) XFree(kids);
        }
        return found;
    }

private:
    std::string display_;
    pid_t pid_ = -1;
    Display* dpy_ = nullptr;
};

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
