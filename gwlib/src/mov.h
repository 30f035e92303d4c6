// Movie playback in a child video window of the program's window. The game
// plays no movie; the module is complete for whoever wants one.
#pragma once

struct PlatWindow;

// Once: keeps the window; later calls do nothing.
void MovInit(PlatWindow* window);
void MovExit();
// Builds a paused player for the file, freeing the one before. A file that
// does not open still gives a player. Nothing before MovInit or where no
// player can be made (no X11 window behind the program's window).
void MovPlay(const char* fileName);
// Starts the player built by MovPlay: 1, or 0 when there is none.
int MovRun();
// Sizes the video window to the kept window's client area.
void MovFitWindow();
// Takes the player's waiting events; at the end of the file frees it. The
// owner calls it on PLAT_EV_MOVIE.
void MovPollEvents();
void MovFree();
