/*
 * Keeps a best time for each course id, already split into clock parts, and works on the slot that
 * LapSelectCourse chose last. Submitting changes only memory; saving writes the slot's total to
 * the ini file. Loading first gives every slot the five-minute default, then overlays the six
 * sectioned ones.
 */
#include "k3/shell/lap.h"

#include <cstdio>
#include <cstring>

#include "k3/shell/prof.h"

namespace {
constexpr int32_t kNoSlot = -1;
constexpr const char* kMissingText = "NO EXIST";

LapTime g_slots[kLapSlots] = {};
int32_t g_current = 0;

// g_current is either kNoSlot or a valid index, which LapSelectCourse ensures.
LapTime* Current() { return g_current == kNoSlot ? nullptr : &g_slots[g_current]; }

// A whole number 1..2^31-1 in decimal digits, surrounding blanks aside; 0 for
// anything else, which would otherwise block every new best.
uint32_t ParseBest(const char* text) {
    while (*text == ' ' || *text == '\t') ++text;
    // 64 bits wide, so one more digit after 2147483647 cannot overflow before the check below.
    uint64_t v = 0;
    int digits = 0;
    for (; *text >= '0' && *text <= '9'; ++text, ++digits) {
        v = v * 10 + uint64_t(*text - '0');
        if (v > 0x7FFFFFFFu) return 0;
    }
    while (*text == ' ' || *text == '\t') ++text;
    if (digits == 0 || *text != '\0') return 0;
    return uint32_t(v);
}
}  // namespace

void LapSplitTime(uint32_t ms, LapTime* out) {
    if (!out) return;
    out->total = ms;
    out->hours = ms / 3600000;
    // 3725042 ms gives 1 hour, (3725 - 3600) / 60 = 2 minutes, 5 seconds and 42 ms.
    out->minutes = (ms / 1000 - out->hours * 3600) / 60;
    out->seconds = (ms / 1000) % 60;
    out->milliseconds = ms % 1000;
}

void LapSelectCourse(int32_t courseId) {
    g_current = courseId >= 0 && courseId < kLapSlots ? courseId : kNoSlot;
}

bool LapSubmitTime(uint32_t ms) {
    LapTime* slot = Current();
    // An equal time is no new best, and a slot still at 0 accepts none.
    if (!slot || slot->total <= ms) return false;
    LapSplitTime(ms, slot);
    return true;
}

bool LapSaveRecord() {
    // Only the six sectioned courses have a place in the file.
    if (g_current == kNoSlot || g_current >= kLapSections) return false;
    char text[16];
    std::snprintf(text, sizeof text, "%d", int(g_slots[g_current].total));
    return ProfWriteString(kLapSectionNames[g_current], kLapKey, text, kLapIniPath);
}

void LapLoadRecords() {
    for (LapTime& t : g_slots) LapSplitTime(kLapMissingMs, &t);
    if (!ProfFileExists(kLapIniPath)) {
        for (const char* name : kLapSectionNames) ProfWriteSection(name, "\0", kLapIniPath);
        return;
    }
    for (int i = 0; i < kLapSections; ++i) {
        char text[64];
        ProfGetString(kLapSectionNames[i], kLapKey, kMissingText, text, sizeof text, kLapIniPath);
        // A missing entry and an unreadable one both become 0, which the next line turns into the
        // default.
        const uint32_t ms = std::strcmp(text, kMissingText) == 0 ? 0 : ParseBest(text);
        LapSplitTime(ms ? ms : kLapMissingMs, &g_slots[i]);
    }
}

uint32_t LapGetRecord(LapTime* out) {
    const LapTime* slot = Current();
    const LapTime none = {};
    if (out) *out = slot ? *slot : none;
    return slot ? slot->total : 0;
}

void LapReset() {
    for (LapTime& t : g_slots) t = {};
    g_current = 0;
}
