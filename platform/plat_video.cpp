// Video start-up, windows, the GL context and the display mode.
#include "platform/plat.h"
#include "platform/plat_internal.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {
// Windows made here and not yet destroyed; PlatShutdown closes what is left in it.
std::vector<PlatWindow*> g_windows;
bool g_started = false;

void SetGLAttributes(int depth) {
    // Clears what an earlier attempt set, so each try starts from SDL's defaults.
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, depth);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
}
bool VideoDriverIsVisible() {
    const char* d = SDL_GetCurrentVideoDriver();
    return d && SDL_strcmp(d, "offscreen") != 0 && SDL_strcmp(d, "dummy") != 0;
}

// True when SDL_VIDEODRIVER (a name or a comma-separated list) names the
// driver SDL took.
bool VideoDriverAsked() {
    const char* d = SDL_GetCurrentVideoDriver();
    const char* asked = SDL_GetHint(SDL_HINT_VIDEODRIVER);
    if (!d || !asked) return false;
    const std::string list = asked;
    size_t start = 0;
    // Runs while start is at most the size, so the last name is compared too. With "x11,dummy" (9
    // characters) the names are 0 to 3 and 4 to 9; then start is 10 and the loop ends.
    while (start <= list.size()) {
        size_t end = list.find(',', start);
        if (end == std::string::npos) end = list.size();
        if (SDL_strcasecmp(list.substr(start, end - start).c_str(), d) == 0) return true;
        start = end + 1;
    }
    return false;
}
}  // namespace

PlatWindow* PlatWindowFromId(Uint32 id) {
    for (PlatWindow* w : g_windows)
        if (w->id == id) return w;
    return nullptr;
}

void PlatForgetWindow(PlatWindow* w) {
    g_windows.erase(std::remove(g_windows.begin(), g_windows.end(), w), g_windows.end());
}

// A repeated call succeeds without touching SDL or the input state. On failure g_started stays
// false, so the call can be tried again.
int PlatInit() {
    if (g_started) return 0;
    // Like the window system's peek: an event pushed while the queue is being
    // read is taken at once, not after the next pump.
    SDL_SetHint(SDL_HINT_POLL_SENTINEL, "0");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) return -1;
    // With no window system SDL falls back on drivers that show nothing; a
    // game nobody can see must not start unless they were asked for by name.
    if (!VideoDriverIsVisible() && !VideoDriverAsked()) {
        // PlatShutdown quits SDL only after a full start, so a refused start must undo SDL_Init
        // here.
        SDL_Quit();
        return -1;
    }
    g_started = true;
    PlatResetInput();
    return 0;
}

// Windows go first, while SDL is still up. The loop ends because PlatDestroyWindow takes its
// window out of g_windows.
void PlatShutdown() {
    while (!g_windows.empty()) PlatDestroyWindow(g_windows.back());
    PlatJoyShutdown();
    PlatAudioShutdown();
    if (g_started) SDL_Quit();
    g_started = false;
}

PlatWindow* PlatCreateWindow(const char* title, int style, int width, int height) {
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN;
    flags |= style == PLAT_WINDOW_FRAMED ? SDL_WINDOW_RESIZABLE : SDL_WINDOW_BORDERLESS;
    SDL_Window* sdl = nullptr;
    // A 32-bit depth buffer first, as the game asks; most drivers offer 24.
    for (int depth : {32, 24, 16}) {
        // SDL picks the pixel format when the window is made, so the depth must be set before each
        // try.
        SetGLAttributes(depth);
        sdl = SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width,
                               height, flags);
        if (sdl) break;
    }
    if (!sdl) return nullptr;
    auto* w = new PlatWindow;
    w->sdl = sdl;
    w->id = SDL_GetWindowID(sdl);
    g_windows.push_back(w);
    return w;
}

void PlatDestroyWindow(PlatWindow* w) {
    if (!w) return;
    // Players draw into a child of this window, so they end before it is destroyed.
    PlatMovieWindowGone(w);
    PlatForgetWindow(w);
    SDL_DestroyWindow(w->sdl);
    delete w;
}

void PlatShowWindow(PlatWindow* w) {
    if (!w) return;
    SDL_ShowWindow(w->sdl);
    if (SDL_GetWindowFlags(w->sdl) & SDL_WINDOW_INPUT_FOCUS) w->focus = true;
}

void PlatMoveWindow(PlatWindow* w, int x, int y, int width, int height) {
    if (!w) return;
    SDL_SetWindowSize(w->sdl, width, height);
    SDL_SetWindowPosition(w->sdl, x, y);
}

void PlatGetDesktopSize(int* width, int* height) {
    SDL_DisplayMode m{};
    if (SDL_GetDesktopDisplayMode(0, &m) != 0) m.w = 640, m.h = 480;
    if (width) *width = m.w;
    if (height) *height = m.h;
}

// Counts pixels of the GL drawable, which can differ from the window size on scaled displays; no
// window gives 0 x 0.
void PlatGetClientSize(PlatWindow* w, int* width, int* height) {
    int cw = 0, ch = 0;
    if (w) SDL_GL_GetDrawableSize(w->sdl, &cw, &ch);
    if (width) *width = cw;
    if (height) *height = ch;
}

// Outer size: the client area plus the frame. A 640 wide client with borders of 4 on both sides
// gives 648; where the borders cannot be read they count as 0.
void PlatGetWindowSize(PlatWindow* w, int* width, int* height) {
    int cw = 0, ch = 0, top = 0, left = 0, bottom = 0, right = 0;
    if (w) {
        SDL_GetWindowSize(w->sdl, &cw, &ch);
        if (SDL_GetWindowBordersSize(w->sdl, &top, &left, &bottom, &right) != 0)
            top = left = bottom = right = 0;
    }
    if (width) *width = cw + left + right;
    if (height) *height = ch + top + bottom;
}

int PlatSetDisplayMode(PlatWindow* w, int width, int height) {
    if (!w) return -1;
    // Zero format and refresh rate leave both to SDL, which then takes the desktop's.
    SDL_DisplayMode want{0, width, height, 0, nullptr}, got{};
    int display = SDL_GetWindowDisplayIndex(w->sdl);
    if (SDL_GetClosestDisplayMode(display < 0 ? 0 : display, &want, &got))
        SDL_SetWindowDisplayMode(w->sdl, &got);
    // Reached even when no listed mode fits. If the switch fails, the desktop-sized form is tried,
    // which also returns 0, so success does not promise a client area of width x height.
    if (SDL_SetWindowFullscreen(w->sdl, SDL_WINDOW_FULLSCREEN) == 0) return 0;
    return SDL_SetWindowFullscreen(w->sdl, SDL_WINDOW_FULLSCREEN_DESKTOP) == 0 ? 0 : -1;
}

void PlatRestoreDisplay(PlatWindow* w) {
    if (w) SDL_SetWindowFullscreen(w->sdl, 0);
}

void PlatShowCursor(bool show) { SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE); }

PlatGLContext* PlatGLCreateContext(PlatWindow* w) {
    if (!w) return nullptr;
    SDL_GLContext c = SDL_GL_CreateContext(w->sdl);
    if (!c) return nullptr;
    SDL_GL_MakeCurrent(w->sdl, c);
    // Acts on the current context, so it must follow SDL_GL_MakeCurrent; 0 means swaps do not wait
    // for the vertical retrace.
    SDL_GL_SetSwapInterval(0);
    return static_cast<PlatGLContext*>(c);
}

void PlatGLDeleteContext(PlatGLContext* c) {
    if (c) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(c));
}

void PlatGLSwap(PlatWindow* w) {
    if (w) SDL_GL_SwapWindow(w->sdl);
}
