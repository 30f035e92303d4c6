/*
 * Keeps a fixed table of formatted debug texts, each a heap copy, plus a separate buffer for the
 * frame rate. The table fills from the front, so the first g_count slots are the live ones.
 * Drawing goes through OvlDrawText and needs the window held in g_context. DbgBeginText and
 * DbgEndText both empty the table, so texts must be queued after the first and flushed before the
 * second.
 */
#include "k3/shell/dbg.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>

#include "k3/shell/ovl.h"
#include "platform/plat.h"

namespace {
struct DbgText {
    int32_t x, y;
    char* text;  // owned by the slot
    int32_t length;
};

DbgText g_texts[kDbgMaxTexts] = {};
int32_t g_count = 0;
PlatWindow* g_context = nullptr;
uint32_t g_lastFpsTicks = 0;
char g_fpsText[32] = "";
}  // namespace

void DbgAddText(int32_t x, int32_t y, const char* format, ...) {
    if (g_count >= kDbgMaxTexts || !format) return;
    DbgText& slot = g_texts[g_count];
    delete[] slot.text;
    slot.text = nullptr;
    va_list args;
    va_start(args, format);
    // The measuring pass uses up args, so the writing pass needs its own copy.
    va_list again;
    va_copy(again, args);
    const int length = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    if (length <= 0) {
        va_end(again);
        return;
    }
    char* copy = new (std::nothrow) char[size_t(length) + 1];
    if (copy) std::vsnprintf(copy, size_t(length) + 1, format, again);
    va_end(again);
    // When memory runs out the text is dropped and g_count stays, so no gap forms in the table.
    if (!copy) return;
    slot = {x, y, copy, length};
    ++g_count;
}

void DbgClearText() {
    for (DbgText& t : g_texts) {
        delete[] t.text;
        t = {};
    }
    g_count = 0;
}

PlatWindow* DbgBeginText(PlatWindow* window) {
    g_context = window;
    DbgClearText();
    return g_context;
}

void DbgEndText(PlatWindow*) {
    DbgClearText();
    g_context = nullptr;
}

void DbgFlushText() {
    if (!g_context) return;
    // The queue is kept after drawing; a second flush draws the same texts again.
    for (int i = 0; i < g_count; ++i)
        if (g_texts[i].text) OvlDrawText(float(g_texts[i].x), float(g_texts[i].y), g_texts[i].text);
}

void DbgDrawFps(int32_t x, int32_t y) {
    const uint32_t now = PlatGetTicks();
    // Unsigned subtraction stays right when the tick counter wraps. 33 ms gives "30.303 [F/S]".
    uint32_t ms = now - g_lastFpsTicks;
    g_lastFpsTicks = now;
    // Two calls within one millisecond would divide by zero.
    if (ms < 1) ms = 1;
    std::snprintf(g_fpsText, sizeof g_fpsText, "%5.3f [F/S]", 1000.0 / double(ms));
    if (g_context) OvlDrawText(float(x), float(y), g_fpsText);
}

int DbgGetTextCount() { return g_count; }

const char* DbgGetText(int i, int32_t* x, int32_t* y) {
    if (i < 0 || i >= kDbgMaxTexts || !g_texts[i].text) return nullptr;
    if (x) *x = g_texts[i].x;
    if (y) *y = g_texts[i].y;
    return g_texts[i].text;
}

const char* DbgGetFpsText() { return g_fpsText; }
