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
// Closes the sound device before SDL stops; the mixer and its sounds stay for
// their owners.
void PlatAudioShutdown();
// SDL event type of the movie players' notifications.
Uint32 PlatMovieEventType();
// Stops the movie players on a window before it goes; their records stay for
// their owners.
void PlatMovieWindowGone(PlatWindow* w);
