#include "k3/shell/app.h"

#include "gwlib/src/gfx.h"
#include "gwlib/src/joy.h"
#include "gwlib/src/key.h"
#include "gwlib/src/obj.h"
#include "gwlib/src/tex.h"
#include "k3/shell/game.h"
#include "k3/shell/sound.h"
#include "platform/plat.h"

// K3_FULLSCREEN (set by the build) chooses the variant: 1 the fullscreen build,
// 0 the windowed one.

namespace {
constexpr int32_t kDisplayRestore = K3_FULLSCREEN ? 1 : 0;
uint32_t g_frameInterval = 33;
uint32_t g_lastFrameTime = 0;
float g_morphPositions[kAppMorphCapacity];
float g_morphNormals[kAppMorphCapacity];
PlatWindow* g_window = nullptr;
uint32_t g_frames = 0;

struct Binding {
    int key, button;
};
constexpr Binding kKeyBindings[] = {
    {38, 19},  // Up
    {40, 18},  // Down
    {37, 17},  // Left
    {39, 16},  // Right
    {13, 6},   // Enter
    {32, 5},   // Space
    {67, 15},  // C
    {86, 14},  // V
    {87, 11},  // W
    {81, 10},  // Q
    {90, 8},   // virtual-key 0x5A
    {88, 7},   // X
};
}  // namespace

#if K3_FULLSCREEN
void AppSetDisplayMode(int width, int height) {
    if (g_window) PlatSetDisplayMode(g_window, width, height);
}
#endif

void AppRestoreDisplay() {
    if (g_window) PlatRestoreDisplay(g_window);
}


void SysInit(PlatWindow* window) {
    GfxInit(window);
    // The game's textures are .tex files; set before anything is read.
    TexSetExtension("tex");
    ObjSetMorphBuffers(g_morphPositions, g_morphNormals, kAppMorphCapacity);
    uint16_t padType = 0;
    JoyInit(window, &padType, 0);
    JoyInit(window, &padType, 1);
    KeyInit(window, kKeyMode);
    for (const Binding& b : kKeyBindings) KeyBind(b.key, b.button);
    SysInitSound(window);
}

void SysExit(PlatWindow* window) {
    SysExitSound();
    JoyExit(0);
    JoyExit(1);
    GfxExit(window);
}

void SysSetFrameRate(int fps) {
    g_frameInterval = uint32_t(1000.0 / fps);
    g_lastFrameTime = PlatGetTicks();
}

void SysWaitFrame() {
    // Wait while no more than one interval has passed (unsigned: right across
    // the counter's wrap). Sleep to about 2 ms before the end, then spin.
    uint32_t now = PlatGetTicks();
    while (now - g_lastFrameTime <= g_frameInterval) {
        const uint32_t left = g_frameInterval - (now - g_lastFrameTime);
        PlatIdle(left > 2 ? left - 2 : 0);
        now = PlatGetTicks();
    }
    g_lastFrameTime = now;
}

void SysStubEmpty() {}

PlatWindow* AppGetWindow() { return g_window; }
uint32_t AppFrameCount() { return g_frames; }

int AppWndProc(PlatWindow*, const PlatEvent* ev) {
    switch (ev->type) {
    case PLAT_EV_SIZE:
        // The event carries the client size read when it was taken (0 x 0 minimised).
        GameResize(ev->width, ev->height);
        return 1;
    case PLAT_EV_KEYDOWN:
        switch (ev->key) {
        case PLAT_VK_ESCAPE: PlatPostQuit(0); break;
        case PLAT_VK_SPACE: GameRequestPause(); break;
        case PLAT_VK_F2: GameToggleAbort(); break;
        default: break;
        }
        return 1;
    case PLAT_EV_CLOSE:
        // Closing the window ends the program the way Esc does.
        PlatPostQuit(0);
        return 1;
    case PLAT_EV_MOVIE:  // passed on: the game plays no movie, so nothing polls the player
    default: return 0;
    }
}

int WinMain() {
    if (PlatInit() != 0) return -1;
    const int style = K3_FULLSCREEN ? PLAT_WINDOW_POPUP : PLAT_WINDOW_FRAMED;
    PlatWindow* window = PlatCreateWindow(kAppTitle, style, 640, 480);
    if (!window) {
        PlatShutdown();
        return -1;
    }
    int dw, dh;
    PlatGetDesktopSize(&dw, &dh);
    PlatMoveWindow(window, (dw - 640) / 2, (dh - 480) / 2, 640, 480);
    g_window = window;
    g_frames = 0;

    SysInit(window);
    GameInit();
    PlatShowWindow(window);
#if K3_FULLSCREEN
    AppSetDisplayMode(640, 480);
    PlatMoveWindow(window, 0, 0, 640, 480);
    PlatShowCursor(false);
#endif
    SysSetFrameRate(30);

    for (;;) {
        PlatEvent ev;
        if (PlatPeekEvent(&ev)) {
            if (ev.type == PLAT_EV_QUIT) break;
            AppWndProc(window, &ev);
            continue;
        }
        GfxClear();
        GameRunFrame();
        GfxEndFrame();
        SysWaitFrame();
        ++g_frames;
    }

    GameExit();
    if (kDisplayRestore == 1) AppRestoreDisplay();
    PlatShowCursor(true);
    SysExit(window);
    g_window = nullptr;
    PlatShutdown();
    return 0;
}
