// Program entry, the window and the frame loop.
#pragma once

#include <cstdint>

struct PlatWindow;
struct PlatEvent;

inline constexpr char kAppTitle[] = "vorkan2'";
inline constexpr int kAppMorphCapacity = 18000;

// Runs the program: -1 when the window system or the window cannot start, else 0.
int WinMain();
// The window handler: called by the loop for every event it takes.
int AppWndProc(PlatWindow* window, const PlatEvent* ev);
#if K3_FULLSCREEN
// Fullscreen build only: switches the display to width x height.
void AppSetDisplayMode(int width, int height);
#endif
void AppRestoreDisplay();
void SysInit(PlatWindow* window);
void SysExit(PlatWindow* window);
void SysSetFrameRate(int fps);
void SysWaitFrame();
void SysStubEmpty();
// The running window, null outside WinMain.
PlatWindow* AppGetWindow();
// Frames run by the current or last WinMain.
uint32_t AppFrameCount();
