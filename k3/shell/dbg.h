// Debug-text queue: texts with a screen position, drawn with the "font"
// sheet of the number font. The game queues texts but never draws them.
#pragma once

#include <cstdint>

struct PlatWindow;

inline constexpr int kDbgMaxTexts = 100;

// Queues the formatted text at (x, y) while fewer than 100 are queued; an
// empty text takes no slot.
void DbgAddText(int32_t x, int32_t y, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
void DbgClearText();
// The window stands for the device context texts are drawn to: Begin takes it
// (and clears the queue), End clears the queue and lets it go.
PlatWindow* DbgBeginText(PlatWindow* window);
void DbgEndText(PlatWindow* window);
// Draws every queued text at its position (screen units), while a context is held.
void DbgFlushText();
// Draws the frame rate since the last call, "%5.3f [F/S]", while a context is held.
void DbgDrawFps(int32_t x, int32_t y);

// Read-only views for tests.
int DbgGetTextCount();
// Text of slot i (null when empty or out of range), with its position.
const char* DbgGetText(int i, int32_t* x, int32_t* y);
// The text DbgDrawFps drew last.
const char* DbgGetFpsText();
