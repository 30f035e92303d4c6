/*
 * Keeps the best mech and time of each course in memory, loads and saves them as a fixed-size
 * binary file, and appends record codes to a text file. Loading empties the table and then takes
 * over only valid entries. RecSetCourseRecord changes memory only, so RecSaveCourseRecords must
 * follow for a record to last. Appending a code neither reads nor changes the table.
 */
#include "k3/shell/rec.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "gwlib/src/bytes.h"
#include "k3/shell/pf_obj.h"
#include "platform/plat.h"

namespace {

// Starts as zeros, which is not the empty record, so RecLoadCourseRecords or RecClearCourseRecords
// must run before the table is used.
RecCourseRecord g_records[kRecCourses];

constexpr RecCourseRecord kNoRecord = {kRecNoMech, kRecNoTime};

enum ReadResult { kReadMissing, kReadFailed, kReadOk };

// A missing file is told apart from one that exists but cannot be read: only
// the first may be created afresh.
ReadResult ReadWhole(const char* path, std::vector<unsigned char>* out) {
    out->clear();
    // Cleared so that an ENOENT left by an earlier call is not taken for a missing file.
    errno = 0;
    FILE* f = PlatOpenFile(path, "rb");
    if (!f) return errno == ENOENT ? kReadMissing : kReadFailed;
    unsigned char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out->insert(out->end(), buf, buf + n);
    // fread returns 0 at the end and on an error alike, so the stream is asked before it is
    // closed.
    const bool ok = !std::ferror(f);
    std::fclose(f);
    return ok ? kReadOk : kReadFailed;
}

bool ValidCourse(int32_t c) { return c >= 0 && c < kRecCourses; }
bool ValidMech(int32_t m) { return m >= 0 && m < kRecMechs; }

// Keeps the time within three base-26 digits; a larger one would index past the alphabet.
int32_t ClampCodeTime(int32_t t) { return t < 0 ? 0 : t > kRecMaxCodeTime ? kRecMaxCodeTime : t; }

}  // namespace

bool RecIsValidRecord(RecCourseRecord r) {
    // A time of 5401 passes with a real mech, but the empty record does not because its mech is
    // -1.
    return ValidMech(r.mech) && r.time >= 1 && r.time <= kRecNoTime;
}

void RecClearCourseRecords() {
    for (RecCourseRecord& r : g_records) r = kNoRecord;
}

RecCourseRecord RecGetCourseRecord(int32_t entry) {
    return ValidCourse(entry) ? g_records[entry] : kNoRecord;
}

bool RecSetCourseRecord(int32_t entry, int32_t mech, int32_t time) {
    const RecCourseRecord r = {mech, time};
    if (!ValidCourse(entry) || !RecIsValidRecord(r)) return false;
    g_records[entry] = r;
    return true;
}

void RecLoadCourseRecords() {
    // Done first, so every early return below leaves an empty table.
    RecClearCourseRecords();
    std::vector<unsigned char> b;
    const ReadResult got = ReadWhole(kRecCourseRecordPath, &b);
    if (got == kReadMissing) {
        RecSaveCourseRecords();
        return;
    }
    // Anything but a whole, sound file is left alone and means no records.
    if (got != kReadOk || b.size() != size_t(kRecFileSize)) return;
    for (int e = 0; e < kRecCourses; ++e) {
        // Entry 3, for example, takes bytes 24 to 31. A bad entry stays empty without affecting
        // the others.
        const RecCourseRecord r = {BytesI32(&b[8 * e]), BytesI32(&b[8 * e + 4])};
        if (RecIsValidRecord(r)) g_records[e] = r;
    }
}

bool RecSaveCourseRecords() {
    std::vector<uint8_t> o;
    o.reserve(kRecFileSize);
    for (const RecCourseRecord& r : g_records) {
        // The order of mech and time must match the loader. A mech of -1 is stored as four 0xFF
        // bytes and reads back as -1.
        BytesPut32(&o, uint32_t(r.mech));
        BytesPut32(&o, uint32_t(r.time));
    }
    return PlatWriteFileAtomic(kRecCourseRecordPath, o.data(), o.size());
}

bool RecBuildCode(int32_t course, int32_t mech, int32_t time, const int rnd[3],
                  char out[kRecCodeLetters + 1]) {
    if (!ValidCourse(course) || !ValidMech(mech) || !rnd) return false;
    const int32_t t = ClampCodeTime(time);
    int index[11];
    for (int i = 0; i < 3; ++i) {
        const int r = rnd[i] < 0 ? 0 : rnd[i] > 25 ? 25 : rnd[i];
        index[kRecL0 + 2 * i] = r;
        // Each random letter has a partner and their indices add up to 25: 10 goes with 15.
        index[kRecL1 + 2 * i] = 25 - r;
    }
    // A time of 5400 splits into 7, 25 and 18, as 7 * 676 + 25 * 26 + 18 is 5400.
    index[kRecT2] = t / 676;
    index[kRecT1] = t % 676 / 26;
    index[kRecT0] = t % 26;
    index[kRecCourse] = course;
    index[kRecMech] = mech;
    // Every layout puts L0 first, so the first letter of a code tells which layout the rest
    // follows.
    const RecCodeSlot* layout = kRecCodeLayouts[RecCodeLayoutOf(index[kRecL0])];
    for (int k = 0; k < kRecCodeLetters; ++k) out[k] = kRecCodeAlphabet[index[layout[k]]];
    out[kRecCodeLetters] = 0;
    return true;
}

bool RecFormatRecordText(int32_t course, int32_t mech, int32_t time, char* out, int size) {
    if (!ValidCourse(course) || !ValidMech(mech) || !out || size <= 0) return false;
    const double s = ClampCodeTime(time) / 30.0;
    int minutes = 0, seconds = 0, fraction = 0;
    if (s > 0) {
        minutes = int(s) / 60;
        seconds = int(s) % 60;
        // The fraction counts 99ths, 0 to 98. 2745 frames are 91.5 seconds and print as 01'31''49.
        fraction = int(99.0 * s) % 99;
    }
    std::snprintf(out, size_t(size), "%s, %s, %02d'%02d''%02d", kRecMechNames[mech],
                  kRecCourseNames[course], minutes, seconds, fraction);
    return true;
}

int RecAppendRecordCode(int32_t course, int32_t mech, int32_t time) {
    if (!ValidCourse(course) || !ValidMech(mech)) return -1;
    int rnd[3];
    // The cast drops the fraction, so index 25 takes a draw of at least 32767.
    for (int& r : rnd) r = int(PfRandom() / 32767.0 * 25.0);
    char code[kRecCodeLetters + 1];
    char text[128];
    RecBuildCode(course, mech, time, rnd, code);
    RecFormatRecordText(course, mech, time, text, sizeof text);
    char line[160];
    std::snprintf(line, sizeof line, "%s --> %s\n", code, text);

    // The file only grows: the old lines, then this one, replaced whole so
    // that a failed write never leaves half a line.
    std::vector<unsigned char> b;
    // A missing file leaves b empty and the line starts a new file; only a failed read stops here,
    // as writing then would lose the old lines.
    if (ReadWhole(kRecRecordCodePath, &b) == kReadFailed) return -1;
    b.insert(b.end(), line, line + std::strlen(line));
    return PlatWriteFileAtomic(kRecRecordCodePath, b.data(), b.size()) ? 0 : -1;
}
