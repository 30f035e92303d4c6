// The event queue, key states by virtual-key code and window focus.
#include "platform/plat.h"
#include "platform/plat_internal.h"

#include <cstring>

namespace {
// Turns SDL's event queue into the game's own events, one per call, and keeps key and focus state
// up to date on the way. State changes only when an event is taken from the queue, so a caller
// that stops polling sees old keys and focus. The push functions build SDL events and queue them,
// so synthetic input takes the same path as real input. Quit and movie notices use event types
// registered with SDL on first use.
bool g_keys[256];
void (*g_pumpHook)(void*) = nullptr;
void* g_pumpUser = nullptr;
Uint32 g_quitEvent = 0;

struct KeyMap {
    int vk;
    SDL_Keycode sdl;
};
// Both shift, control and alt keys share one code, so the order matters for the way back:
// PlatSdlFromKey takes the first match, which is the left key, and the main Return rather than the
// keypad's.
constexpr KeyMap kKeyMap[] = {
    {PLAT_VK_BACK, SDLK_BACKSPACE}, {PLAT_VK_TAB, SDLK_TAB},
    {PLAT_VK_RETURN, SDLK_RETURN},  {PLAT_VK_ESCAPE, SDLK_ESCAPE},
    {PLAT_VK_SPACE, SDLK_SPACE},    {PLAT_VK_LEFT, SDLK_LEFT},
    {PLAT_VK_UP, SDLK_UP},          {PLAT_VK_RIGHT, SDLK_RIGHT},
    {PLAT_VK_DOWN, SDLK_DOWN},      {PLAT_VK_SHIFT, SDLK_LSHIFT},
    {PLAT_VK_SHIFT, SDLK_RSHIFT},   {PLAT_VK_CONTROL, SDLK_LCTRL},
    {PLAT_VK_CONTROL, SDLK_RCTRL},  {PLAT_VK_MENU, SDLK_LALT},
    {PLAT_VK_MENU, SDLK_RALT},      {PLAT_VK_RETURN, SDLK_KP_ENTER},
};

// Zero means not registered yet. The type is fixed from the first call on, so posting and polling
// agree on it.
Uint32 QuitEventType() {
    if (g_quitEvent == 0) g_quitEvent = SDL_RegisterEvents(1);
    return g_quitEvent;
}

Uint32 g_movieEvent = 0;

void PushWindowEvent(PlatWindow* w, Uint8 which, int d1 = 0, int d2 = 0) {
    if (!w) return;
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = w->id;
    e.window.event = which;
    e.window.data1 = d1;
    e.window.data2 = d2;
    SDL_PushEvent(&e);
}
}  // namespace

Uint32 PlatMovieEventType() {
    if (g_movieEvent == 0) g_movieEvent = SDL_RegisterEvents(1);
    return g_movieEvent;
}

void PlatResetInput() { std::memset(g_keys, 0, sizeof g_keys); }

// Letters, digits and F1 to F12 are contiguous in both sets, so an offset does: SDLK_c is SDLK_a +
// 2 and gives 'C'. Returns 0 for a key without a code. A result indexes g_keys directly, so a new
// table entry must stay below 256.
int PlatKeyFromSdl(int sym) {
    if (sym >= SDLK_a && sym <= SDLK_z) return 'A' + (sym - SDLK_a);
    if (sym >= SDLK_0 && sym <= SDLK_9) return '0' + (sym - SDLK_0);
    if (sym >= SDLK_F1 && sym <= SDLK_F12) return PLAT_VK_F1 + (sym - SDLK_F1);
    for (const KeyMap& k : kKeyMap)
        if (k.sdl == sym) return k.vk;
    return 0;
}

int PlatSdlFromKey(int vk) {
    if (vk >= 'A' && vk <= 'Z') return SDLK_a + (vk - 'A');
    if (vk >= '0' && vk <= '9') return SDLK_0 + (vk - '0');
    if (vk >= PLAT_VK_F1 && vk <= PLAT_VK_F12) return SDLK_F1 + (vk - PLAT_VK_F1);
    for (const KeyMap& k : kKeyMap)
        if (k.vk == vk) return k.sdl;
    return 0;
}

bool PlatKeyDown(int vk) { return vk >= 0 && vk < 256 && g_keys[vk]; }

bool PlatHasFocus(PlatWindow* w) { return w && w->focus; }

void PlatSetPumpHook(void (*hook)(void*), void* user) {
    g_pumpHook = hook;
    g_pumpUser = user;
}

// The code travels through the queue and comes out in the PLAT_EV_QUIT event, after whatever was
// queued before it.
void PlatPostQuit(int code) {
    SDL_Event e{};
    e.type = QuitEventType();
    e.user.code = code;
    SDL_PushEvent(&e);
}

// False means the queue was empty. True can also come with an event left at its default type, for
// instance an unmapped key or a focus change, so callers should go on polling rather than take it
// for the end.
bool PlatPeekEvent(PlatEvent* ev) {
    // Runs before the poll, so events the hook queues can be picked up in this same call.
    if (g_pumpHook) g_pumpHook(g_pumpUser);
    SDL_Event e;
    if (!SDL_PollEvent(&e)) return false;
    *ev = PlatEvent{};
    // Registered types are known only at run time, so they cannot be case labels in the switch
    // below.
    if (e.type == QuitEventType()) {
        ev->type = PLAT_EV_QUIT;
        ev->code = e.user.code;
        return true;
    }
    if (e.type == PlatMovieEventType()) {
        ev->type = PLAT_EV_MOVIE;
        ev->window = PlatWindowFromId(e.user.windowID);
        return true;
    }
    switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        int vk = PlatKeyFromSdl(e.key.keysym.sym);
        if (vk == 0) break;
        bool down = e.type == SDL_KEYDOWN;
        g_keys[vk] = down;
        ev->type = down ? PLAT_EV_KEYDOWN : PLAT_EV_KEYUP;
        ev->window = PlatWindowFromId(e.key.windowID);
        ev->key = vk;
        ev->repeat = e.key.repeat ? 1 : 0;
        break;
    }
    case SDL_WINDOWEVENT: {
        PlatWindow* w = PlatWindowFromId(e.window.windowID);
        // The window may have gone while its event waited in the queue.
        if (!w) break;
        ev->window = w;
        switch (e.window.event) {
        case SDL_WINDOWEVENT_FOCUS_GAINED: w->focus = true; break;
        case SDL_WINDOWEVENT_FOCUS_LOST: w->focus = false; break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            ev->type = PLAT_EV_SIZE;
            // Reads the size as it is now, not the one stored in the event.
            PlatGetClientSize(w, &ev->width, &ev->height);
            break;
        case SDL_WINDOWEVENT_MINIMIZED:
            // The window system reports a minimised window as a zero client area.
            ev->type = PLAT_EV_SIZE;
            break;
        case SDL_WINDOWEVENT_CLOSE: ev->type = PLAT_EV_CLOSE; break;
        default: break;
        }
        break;
    }
    // SDL's own quit request becomes a close without a window; PLAT_EV_QUIT comes only from
    // PlatPostQuit.
    case SDL_QUIT: ev->type = PLAT_EV_CLOSE; break;
    default: break;
    }
    return true;
}

// PlatKeyDown changes only once PlatPeekEvent takes this event. A code without an SDL key is sent
// as key 0 and sets no state.
void PlatPushKey(PlatWindow* w, int vk, bool down, bool repeat) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.windowID = w ? w->id : 0;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.repeat = repeat ? 1 : 0;
    e.key.keysym.sym = PlatSdlFromKey(vk);
    e.key.keysym.scancode = SDL_GetScancodeFromKey(e.key.keysym.sym);
    SDL_PushEvent(&e);
}

void PlatPushFocus(PlatWindow* w, bool gained) {
    PushWindowEvent(w, gained ? SDL_WINDOWEVENT_FOCUS_GAINED : SDL_WINDOWEVENT_FOCUS_LOST);
}

void PlatPushResize(PlatWindow* w, int width, int height) {
    if (!w) return;
    // An empty size stands for minimising, and the real window keeps its size.
    if (width <= 0 || height <= 0) {
        PushWindowEvent(w, SDL_WINDOWEVENT_MINIMIZED);
        return;
    }
    // The window has to change first, since PlatPeekEvent asks it for the size.
    SDL_SetWindowSize(w->sdl, width, height);
    PushWindowEvent(w, SDL_WINDOWEVENT_SIZE_CHANGED, width, height);
}

void PlatPushClose(PlatWindow* w) { PushWindowEvent(w, SDL_WINDOWEVENT_CLOSE); }
