// Shared between the platform layer's own files.
#pragma once

#include <SDL.h>

struct PlatWindow {
    SDL_Window* sdl = nullptr;
    Uint32 id = 0;
    bool focus = false;
};

PlatWindow* PlatWindowFromId(Uint32 id);
void PlatForgetWindow(PlatWindow* w);
void PlatResetInput();
// Closes every joystick handle before SDL stops; the records stay for their owners.
void PlatJoyShutdown();
