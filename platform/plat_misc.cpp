// The millisecond clock and message boxes.
#include "platform/plat.h"
#include "platform/plat_internal.h"

#include <thread>

namespace {
bool g_manual = false;
uint32_t g_manualNow = 0;
bool g_recordBoxes = false;
std::vector<PlatMessage> g_boxes;
}  // namespace

uint32_t PlatGetTicks() {
    if (g_manual) return g_manualNow;
    // SDL's 64-bit count truncated: the game's clock wraps at 2^32 ms.
    return static_cast<uint32_t>(SDL_GetTicks64());
}

void PlatIdle(uint32_t ms) {
    if (g_manual) {
        // A zero wait still counts as 1 ms here, so a loop that idles until a deadline gets there
        // on the manual clock.
        g_manualNow += ms ? ms : 1;
        return;
    }
    if (ms == 0)
        std::this_thread::yield();
    else
        SDL_Delay(ms);
}

void PlatUseManualClock(bool on, uint32_t start) {
    g_manual = on;
    g_manualNow = start;
}

// Moves just the manual count: with the real clock in use PlatGetTicks does not show it, and
// PlatUseManualClock overwrites it.
void PlatAdvanceClock(uint32_t ms) { g_manualNow += ms; }

void PlatMessageBox(const char* text, const char* caption) {
    if (g_recordBoxes) {
        g_boxes.push_back({text ? text : "", caption ? caption : ""});
        return;
    }
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, caption ? caption : "",
                             text ? text : "", nullptr);
}

void PlatRecordMessageBoxes(bool on) { g_recordBoxes = on; }
// The reference is to the live list, so later boxes and a clear change what the caller sees.
const std::vector<PlatMessage>& PlatRecordedMessageBoxes() { return g_boxes; }
void PlatClearRecordedMessageBoxes() { g_boxes.clear(); }
