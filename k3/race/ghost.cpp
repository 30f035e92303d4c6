/*
 * Records pad input sample by sample into fixed channel arrays, plays it back through a cursor per
 * channel, and stores the first two channels in a file. A parallel log holds ten contact flags per
 * entry. Loading a course ghost reads the file into channels 0 and 1, then copies channel 0 over
 * channel 1, where mode 8 protects it from recording and GhostReset. Counts, cursors and valid
 * limits are shared by all the functions, so a change to one must keep the others in step.
 */
#include "k3/race/ghost.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "gwlib/src/bytes.h"
#include "k3/shell/gameinfo.h"
#include "k3/shell/pf_pad.h"
#include "platform/plat.h"

namespace {
// Four 16-bit values and three 32-bit words make 4 * 2 + 3 * 4 = 20. PutSample and GetSample must
// keep the same field order and total.
constexpr int kSampleBytes = 20;
constexpr int kCopySamples = 5400;  // what the course ghost takes over from channel 0
constexpr char kDemoGhostPath[] = "./Data/demo/ghost_demo.dat";

PadRecord g_samples[kGhostChannels][kGhostMaxSamples];
int32_t g_count[kGhostChannels];
int32_t g_cursor[kGhostChannels];
// Samples from this index on hold no recorded input: a file carries only the
// first 2700 of a channel, whatever its count says, so a replay past them
// reads neutral input.
int32_t g_valid[kGhostChannels] = {kGhostMaxSamples, kGhostMaxSamples, kGhostMaxSamples,
                                   kGhostMaxSamples};
uint16_t g_log[kGhostLogWords];
int32_t g_logWrite = 0;
int32_t g_logRead = 0;
const PadRecord kNeutral{};

bool ValidChannel(int c) { return c >= 0 && c < kGhostChannels; }
int32_t GameMode() { return GameInfoGet(0, 0, 0); }
bool CourseGhostMode() { return GameMode() == 2 || GameMode() == 8; }

void CourseGhostPath(char* out, size_t size) {
    // Packs three settings as base-3 digits, so ids stay distinct while the last two are 0..2: 1,
    // 2, 0 gives 9 + 6 + 0 = 15 and ghost_15.dat.
    const int id = GameInfoGet(2, 0, 0) * 9 + GameInfoGet(3, 0, 0) * 3 + GameInfoGet(4, 0, 0);
    std::snprintf(out, size, "./Data/demo/ghost_%d.dat", id);
}

void PutSample(std::vector<uint8_t>* o, const PadRecord& s) {
    BytesPut16(o, uint16_t(s.analogA));
    BytesPut16(o, uint16_t(s.analogB));
    BytesPut16(o, uint16_t(s.stickX));
    BytesPut16(o, uint16_t(s.stickY));
    BytesPut32(o, s.held);
    BytesPut32(o, s.pressed);
    BytesPut32(o, s.released);
}

PadRecord GetSample(const unsigned char* b) {
    PadRecord s;
    s.analogA = int16_t(BytesU16(b));
    s.analogB = int16_t(BytesU16(b + 2));
    s.stickX = int16_t(BytesU16(b + 4));
    s.stickY = int16_t(BytesU16(b + 6));
    s.held = BytesU32(b + 8);
    s.pressed = BytesU32(b + 12);
    s.released = BytesU32(b + 16);
    return s;
}
}  // namespace

void GhostReset() {
    // In mode 8 channel 1 holds the loaded course ghost and stays.
    const bool keepGhost = GameMode() == 8;
    for (int c = 0; c < kGhostChannels; ++c) {
        // In mode 8 only channel 0 is emptied; channel 1 is rewound, and the higher channels are
        // left as they are.
        if (keepGhost && c >= 1) {
            if (c == 1) g_cursor[1] = 0;
            continue;
        }
        g_count[c] = 0;
        g_cursor[c] = 0;
        g_valid[c] = kGhostMaxSamples;
        for (PadRecord& s : g_samples[c]) {
            s.analogA = s.analogB = s.stickX = s.stickY = 0;
            s.held = s.pressed = 0;
        }
    }
    g_logWrite = g_logRead = 0;
    std::fill(std::begin(g_log), std::end(g_log), uint16_t(0));
}

void GhostRecordPad(int channel, uint32_t held, uint32_t pressed, uint32_t released,
                    int16_t stickX, int16_t stickY, int16_t analogA, int16_t analogB) {
    // A full channel drops further samples silently, so the start of a long run is what survives.
    if (!ValidChannel(channel) || g_count[channel] >= kGhostMaxSamples) return;
    if (GameMode() == 8 && channel >= 1) return;
    PadRecord& s = g_samples[channel][g_count[channel]++];
    s.analogA = analogA;
    s.analogB = analogB;
    s.stickX = stickX;
    s.stickY = stickY;
    s.held = held;
    s.pressed = pressed;
    s.released = released;
}

bool GhostReadPad(int channel, uint32_t* held, uint32_t* pressed, uint32_t* released,
                  int16_t* stickX, int16_t* stickY, int16_t* analogA, int16_t* analogB) {
    const PadRecord* s = &kNeutral;
    bool more = false;
    if (ValidChannel(channel) && g_cursor[channel] < g_count[channel]) {
        const int32_t i = g_cursor[channel]++;
        // Between g_valid and g_count the input is neutral but the result stays true, so a replay
        // keeps its recorded length. With a count of 4000 and 2700 valid samples, reads 2700..3999
        // are neutral.
        if (i < g_valid[channel]) s = &g_samples[channel][i];
        more = true;
    }
    *held = s->held;
    *pressed = s->pressed;
    *released = s->released;
    *stickX = s->stickX;
    *stickY = s->stickY;
    *analogA = s->analogA;
    *analogB = s->analogB;
    return more;
}

void GhostRecordContacts(const uint8_t flags[10]) {
    if (g_logWrite >= kGhostLogWords) return;
    uint16_t w = 0;
    // Only a value of exactly 1 sets its bit; flags 0 and 3 give 0x0009.
    for (int i = 0; i < 10; ++i)
        if (flags[i] == 1) w |= uint16_t(1u << i);
    g_log[g_logWrite++] = w;
}

bool GhostReadContacts(uint8_t flags[10]) {
    // A demo file carries no contact log.
    if (g_logRead > g_logWrite && GameInfoGet(21, 0, 0) != -1) {
        flags[0] = flags[1] = 0;
        return false;
    }
    if (g_logRead >= kGhostLogWords) {
        std::fill(flags, flags + 10, uint8_t(0));
        return false;
    }
    // Each read consumes one word. The read position goes back only in GhostReset, which empties
    // the log as well.
    const uint16_t w = g_log[g_logRead++];
    for (int i = 0; i < 10; ++i) flags[i] = (w >> i) & 1u;
    return true;
}

bool GhostWriteFile(const char* path) {
    // Layout: both counts, then a fixed block of samples for channel 0 and one for channel 1. The
    // counts are stored unshortened and may exceed the samples that follow.
    std::vector<uint8_t> o;
    o.reserve(size_t(kGhostFileSize));
    BytesPut32(&o, uint32_t(g_count[0]));
    BytesPut32(&o, uint32_t(g_count[1]));
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < kGhostFileSamples; ++i) PutSample(&o, g_samples[c][i]);
    return path && PlatWriteFileAtomic(path, o.data(), o.size());
}

int GhostReadFile(const char* path) {
    FILE* f = PlatOpenFile(path, "rb");
    if (!f) return 0;
    // One byte more than a whole file, so a long file shows.
    std::vector<unsigned char> b(size_t(kGhostFileSize) + 1);
    const size_t got = std::fread(b.data(), 1, b.size(), f);
    std::fclose(f);
    if (got != size_t(kGhostFileSize)) return 0;
    // Size and counts are checked before any channel is touched, so a failed read leaves the
    // recordings as they were.
    const int32_t counts[2] = {BytesI32(&b[0]), BytesI32(&b[4])};
    for (int32_t n : counts)
        if (n < 0 || n > kGhostMaxSamples) return 0;
    const unsigned char* p = &b[8];
    for (int c = 0; c < 2; ++c) {
        g_count[c] = counts[c];
        g_valid[c] = kGhostFileSamples;
        for (int i = 0; i < kGhostFileSamples; ++i, p += kSampleBytes) g_samples[c][i] = GetSample(p);
    }
    for (int32_t& cursor : g_cursor) cursor = 0;
    return 1;
}

bool GhostSaveForCourse() {
    if (!CourseGhostMode()) return false;
    char path[64];
    CourseGhostPath(path, sizeof path);
    return GhostWriteFile(path);
}

void GhostLoadForCourse(int demoGhost) {
    if (!CourseGhostMode()) return;
    char path[64];
    CourseGhostPath(path, sizeof path);
    if (GhostReadFile(demoGhost ? kDemoGhostPath : path) != 1) {
        // Without the course's file channel 0 may hold any earlier run: race no ghost.
        g_count[1] = 0;
        // With count and cursor both 0, GhostReadPad returns neutral input and false for this
        // channel.
        g_cursor[1] = 0;
        return;
    }
    // The record run races as racer 1.
    g_count[1] = g_count[0];
    // Replaces what the file held for channel 1. The copy also lets GhostReset empty channel 0 for
    // the new run in mode 8.
    std::copy(g_samples[0], g_samples[0] + kCopySamples, g_samples[1]);
    // The copy can hold no more real samples than its source, so the lower limit applies.
    g_valid[1] = std::min(g_valid[0], int32_t(kCopySamples));
}

void GhostPrepareReplay() {
    if (GameMode() == 8) g_cursor[1] = 0;
}

int32_t GhostGetCount(int channel) { return ValidChannel(channel) ? g_count[channel] : 0; }
int32_t GhostGetCursor(int channel) { return ValidChannel(channel) ? g_cursor[channel] : 0; }

// The index is checked against the array size, not the count. The pointer refers to the live
// array, so later recording or loading can change what it shows.
const PadRecord* GhostGetSample(int channel, int index) {
    if (!ValidChannel(channel) || index < 0 || index >= kGhostMaxSamples) return nullptr;
    return index < g_valid[channel] ? &g_samples[channel][index] : &kNeutral;
}
