/*
 * Keeps one movie player at a time on top of the platform layer, with the window and player held
 * in file-level state. The window is stored first, then a player is built, started and polled.
 * Both a new movie and the exit path release the old player through the same function, which
 * clears the pointer and the built flag together.
 */
#include "gwlib/src/mov.h"

#include <string>

#include "platform/plat.h"

namespace {
int g_initialised = 0;
int g_built = 0;
PlatWindow* g_window = nullptr;
PlatMovie* g_player = nullptr;
}  // namespace

void MovInit(PlatWindow* window) {
    if (g_initialised) return;
    g_window = window;
    g_initialised = 1;
}

void MovExit() {
    if (!g_initialised) return;
    MovFree();
    g_window = nullptr;
    g_initialised = 0;
}

void MovPlay(const char* fileName) {
    if (!g_initialised) return;
    if (g_built) MovFree();
    // Data paths are written the game's way; a name that resolves to no file
    // still builds a player, as an unopenable file does.
    const std::string path = PlatResolvePath(fileName ? fileName : "");
    g_player = PlatMovieCreate(g_window, path.c_str());
    if (!g_player) return;
    MovFitWindow();
    g_built = 1;
}

int MovRun() {
    if (!g_built) return 0;
    PlatMoviePlay(g_player);
    return 1;
}

void MovFitWindow() {
    if (g_player) PlatMovieFit(g_player);
}

void MovPollEvents() {
    if (!g_player) return;
    for (;;) {
        const int code = PlatMoviePollEvent(g_player);
        if (code == PLAT_MOVIE_EV_NONE) break;
        if (code == PLAT_MOVIE_EV_COMPLETE) {
            // Freeing clears g_player, so the loop must end here rather than poll again.
            MovFree();
            break;
        }
    }
}

void MovFree() {
    if (!g_built) return;
    PlatMovieDestroy(g_player);
    g_player = nullptr;
    g_built = 0;
}
