// An X server of our own (Xvfb) for tests of real windows, and bounded polling.
#pragma once

// After gtest, when both are used: Xlib defines macros such as None and Bool.
#include <X11/Xlib.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>

// A child of a test dies with the test: an aborted or exited test process
// leaves no server, window manager or game behind holding its output open.
inline void DieWithParent() { prctl(PR_SET_PDEATHSIG, SIGKILL); }

// Windows come and go while a test walks the tree (a window manager reframing
// a window going fullscreen); Xlib's default handler would end the test
// process on the first such error. Requests on a vanished window just fail.
inline int IgnoreXError(Display*, XErrorEvent*) { return 0; }

// Polls until done() holds or the limit passes; the last answer of done().
inline bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds limit,
                    std::chrono::milliseconds step = std::chrono::milliseconds(50)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (done()) return true;
        std::this_thread::sleep_for(step);
    }
    return done();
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
            DieWithParent();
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
        XSetErrorHandler(IgnoreXError);
        WaitFor([&] { return (dpy_ = XOpenDisplay(display_.c_str())) != nullptr; },
                std::chrono::seconds(10));
    }
    ~XServer() {
        if (dpy_) XCloseDisplay(dpy_);
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;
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

// A small window manager (openbox, which scripts/setup installs) on a display,
// so windows get frames, placement and fullscreen states as on a desktop.
class WindowManager {
public:
    explicit WindowManager(const XServer& x) : dpy_(x.dpy()) {
        if (!dpy_) return;
        pid_ = fork();
        if (pid_ == 0) {
            DieWithParent();
            setenv("DISPLAY", x.display().c_str(), 1);
            // Quiet: its warnings about a missing session or theme are no failures.
            const int null = open("/dev/null", O_WRONLY);
            if (null >= 0) {
                dup2(null, 1);
                dup2(null, 2);
            }
            execlp("openbox", "openbox", "--sm-disable", static_cast<char*>(nullptr));
            _exit(127);
        }
        // Ready once it names itself on the root window.
        running_ = WaitFor([&] { return Running(); }, std::chrono::seconds(10));
    }
    ~WindowManager() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    WindowManager(const WindowManager&) = delete;
    WindowManager& operator=(const WindowManager&) = delete;
    bool running() const { return running_; }

private:
    bool Running() {
        int status = 0;
        if (pid_ <= 0 || waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            return false;
        }
        const Atom check = XInternAtom(dpy_, "_NET_SUPPORTING_WM_CHECK", True);
        if (check == 0) return false;
        Atom type;
        int format;
        unsigned long n = 0, after = 0;
        unsigned char* data = nullptr;
        const bool found = XGetWindowProperty(dpy_, DefaultRootWindow(dpy_), check, 0, 1, False,
                                              AnyPropertyType, &type, &format, &n, &after,
                                              &data) == Success &&
                           n == 1;
        if (data) XFree(data);
        return found;
    }
    Display* dpy_;
    pid_t pid_ = -1;
    bool running_ = false;
};
