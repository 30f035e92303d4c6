// Movie players: libmpv drawing into an X11 child window of the program's
// window, embedded by window id.
#include "platform/plat.h"
#include "platform/plat_internal.h"

#if K3_HAVE_MPV
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <mpv/client.h>

#include <algorithm>
#include <string>
#include <vector>

// One player and the X11 window it draws into. After Release the record stays valid with window,
// child and mpv empty, and the calls below test those handles before they act.
struct PlatMovie {
    PlatWindow* window = nullptr;
    // Copied from the window at creation, so Wakeup can read it on a player thread without
    // touching PlatWindow.
    Uint32 windowId = 0;
    Uint32 eventType = 0;
    Display* display = nullptr;  // SDL's connection; the child window lives on it
    Window child = 0;
    mpv_handle* mpv = nullptr;
};

namespace {
// Players that were fully created and not yet destroyed; PlatMovieWindowGone searches it by
// window.
std::vector<PlatMovie*> g_movies;
std::string g_videoOut, g_audioOut;

// Runs on the player's threads: only queues a notification.
void Wakeup(void* user) {
    const PlatMovie* m = static_cast<const PlatMovie*>(user);
    SDL_Event e{};
    e.type = m->eventType;
    e.user.windowID = m->windowId;
    SDL_PushEvent(&e);
}

// Order matters: the callback is cut before the player ends, and the player ends before the window
// it draws into is destroyed. Handles are cleared on the way, so a second call, as when
// PlatMovieDestroy follows PlatMovieWindowGone, does nothing more.
void Release(PlatMovie* m) {
    if (m->child) XUnmapWindow(m->display, m->child);
    if (m->mpv) {
        mpv_set_wakeup_callback(m->mpv, nullptr, nullptr);
        // Waits for the player's threads, so no callback outlives the record.
        mpv_terminate_destroy(m->mpv);
        m->mpv = nullptr;
    }
    if (m->child) {
        XDestroyWindow(m->display, m->child);
        XSync(m->display, False);
        m->child = 0;
    }
    m->window = nullptr;
}

bool SetOption(mpv_handle* h, const char* name, const std::string& value) {
    return mpv_set_option_string(h, name, value.c_str()) >= 0;
}
}  // namespace

// Read by PlatMovieCreate, so a change reaches players made afterwards. An empty name leaves that
// choice to mpv.
void PlatMovieSetOutputs(const char* video, const char* audio) {
    g_videoOut = video ? video : "";
    g_audioOut = audio ? audio : "";
}

PlatMovie* PlatMovieCreate(PlatWindow* w, const char* path) {
    if (!w || !w->sdl || !path) return nullptr;
    SDL_SysWMinfo info;
    // SDL compares this version before it fills the record, so it has to be set first.
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(w->sdl, &info) || info.subsystem != SDL_SYSWM_X11) return nullptr;
    PlatMovie* m = new PlatMovie;
    m->window = w;
    m->windowId = w->id;
    m->eventType = PlatMovieEventType();
    m->display = info.info.x11.display;
    int cw = 0, ch = 0;
    PlatGetClientSize(w, &cw, &ch);
    const unsigned long black = BlackPixel(m->display, DefaultScreen(m->display));
    // X refuses a window with a zero side, hence at least 1 x 1.
    m->child = XCreateSimpleWindow(m->display, info.info.x11.window, 0, 0,
                                   unsigned(std::max(cw, 1)), unsigned(std::max(ch, 1)), 0,
                                   black, black);
    XMapWindow(m->display, m->child);
    // The player reaches the window by id over its own connection, so the server must have created
    // it before mpv gets the id.
    XSync(m->display, False);

    m->mpv = mpv_create();
    bool ok = m->mpv != nullptr;
    // Nothing of the user's mpv set-up is read and the player takes no input:
    // the game owns the keyboard.
    if (ok)
        ok = SetOption(m->mpv, "wid", std::to_string(static_cast<long long>(m->child))) &&
             SetOption(m->mpv, "config", "no") &&
             SetOption(m->mpv, "input-default-bindings", "no") &&
             SetOption(m->mpv, "input-vo-keyboard", "no") && SetOption(m->mpv, "osc", "no") &&
             SetOption(m->mpv, "pause", "yes") &&
             (g_videoOut.empty() || SetOption(m->mpv, "vo", g_videoOut)) &&
             (g_audioOut.empty() || SetOption(m->mpv, "ao", g_audioOut)) &&
             mpv_initialize(m->mpv) >= 0;
    if (ok) {
        // Set before loadfile, so the first events of the load already raise a notification.
        mpv_set_wakeup_callback(m->mpv, Wakeup, m);
        // A file that does not open is reported later, as an end of playback.
        const char* cmd[] = {"loadfile", path, nullptr};
        ok = mpv_command(m->mpv, cmd) >= 0;
    }
    if (!ok) {
        // The record is not in g_movies yet, so Release and delete undo everything, whether
        // mpv_create or a later step failed.
        Release(m);
        delete m;
        return nullptr;
    }
    g_movies.push_back(m);
    return m;
}

void PlatMovieDestroy(PlatMovie* m) {
    if (!m) return;
    Release(m);
    g_movies.erase(std::remove(g_movies.begin(), g_movies.end(), m), g_movies.end());
    delete m;
}

// Ends the players of a closing window but keeps their records: the holder still has to call
// PlatMovieDestroy.
void PlatMovieWindowGone(PlatWindow* w) {
    for (PlatMovie* m : g_movies)
        if (m->window == w) Release(m);
}

void PlatMoviePlay(PlatMovie* m) {
    if (!m || !m->mpv) return;
    int no = 0;
    mpv_set_property(m->mpv, "pause", MPV_FORMAT_FLAG, &no);
}

void PlatMovieFit(PlatMovie* m) {
    if (!m || !m->child) return;
    int cw = 0, ch = 0;
    PlatGetClientSize(m->window, &cw, &ch);
    XMoveResizeWindow(m->display, m->child, 0, 0, unsigned(std::max(cw, 1)),
                      unsigned(std::max(ch, 1)));
    XSync(m->display, False);
}

int PlatMoviePollEvent(PlatMovie* m) {
    if (!m || !m->mpv) return PLAT_MOVIE_EV_NONE;
    // A timeout of 0 returns at once. The event belongs to mpv and lasts until the next wait, so
    // it is read here and not kept. One call takes one event; a caller empties the queue by
    // repeating until PLAT_MOVIE_EV_NONE.
    const mpv_event* e = mpv_wait_event(m->mpv, 0);
    if (e->event_id == MPV_EVENT_NONE) return PLAT_MOVIE_EV_NONE;
    if (e->event_id != MPV_EVENT_END_FILE) return PLAT_MOVIE_EV_OTHER;
    const auto* end = static_cast<const mpv_event_end_file*>(e->data);
    if (end->reason == MPV_END_FILE_REASON_EOF) return PLAT_MOVIE_EV_COMPLETE;
    if (end->reason == MPV_END_FILE_REASON_ERROR) return PLAT_MOVIE_EV_ERROR;
    return PLAT_MOVIE_EV_OTHER;
}

#else  // built without libmpv: no player can be made

struct PlatMovie {};

void PlatMovieSetOutputs(const char*, const char*) {}
PlatMovie* PlatMovieCreate(PlatWindow*, const char*) { return nullptr; }
void PlatMovieDestroy(PlatMovie*) {}
void PlatMovieWindowGone(PlatWindow*) {}
void PlatMoviePlay(PlatMovie*) {}
void PlatMovieFit(PlatMovie*) {}
int PlatMoviePollEvent(PlatMovie*) { return PLAT_MOVIE_EV_NONE; }

#endif
