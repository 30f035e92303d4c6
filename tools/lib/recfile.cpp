/*
 * Writes the table of course records and decodes the letter codes that carry a single record. The
 * checked writer and the damaging one share the same serialiser, so they differ only in validation
 * and final length. Decoding turns letters into alphabet indices, puts them back into their slots
 * by the layout, and then checks and combines them.
 */
#include "tools/lib/recfile.h"

#include <cstring>

#include "gwlib/src/bytes.h"
#include "tools/lib/texfile.h"

namespace {

int LetterIndex(char c) {
    // strchr also matches the terminating zero, so a zero character must be turned away first or
    // it would get an index past the last letter.
    const char* p = c ? std::strchr(kRecCodeAlphabet, c) : nullptr;
    return p ? int(p - kRecCodeAlphabet) : -1;
}

}  // namespace

std::vector<uint8_t> ToolCourseRecordBytes(const RecCourseRecord (&records)[kRecCourses]) {
    std::vector<uint8_t> o;
    for (const RecCourseRecord& r : records) {
        BytesPut32(&o, uint32_t(r.mech));
        BytesPut32(&o, uint32_t(r.time));
    }
    return o;
}

bool ToolWriteCourseRecords(const std::string& path, const RecCourseRecord (&records)[kRecCourses],
                            std::string* error) {
    // All entries are checked before the file is touched, so a refused table leaves an existing
    // file alone.
    for (int e = 0; e < kRecCourses; ++e) {
        const RecCourseRecord& r = records[e];
        const bool empty = r.mech == kRecNoMech && r.time == kRecNoTime;
        if (!empty && !RecIsValidRecord(r)) {
            if (error)
                *error = "course entry " + std::to_string(e) + ": {" + std::to_string(r.mech) + ", " +
                         std::to_string(r.time) + "} is no record the game reads";
            return false;
        }
    }
    if (!ToolWriteBytes(path, ToolCourseRecordBytes(records))) {
        if (error) *error = "cannot write " + path;
        return false;
    }
    return true;
}

bool ToolWriteDamagedCourseRecords(const std::string& path,
                                   const RecCourseRecord (&records)[kRecCourses], size_t size) {
    std::vector<uint8_t> b = ToolCourseRecordBytes(records);
    b.resize(size, 0);
    return ToolWriteBytes(path, b);
}

bool ToolDecodeRecordCode(const std::string& code, ToolRecordCode* out) {
    if (code.size() != size_t(kRecCodeLetters)) return false;
    int index[kRecCodeLetters];
    for (int k = 0; k < kRecCodeLetters; ++k)
        if ((index[k] = LetterIndex(code[size_t(k)])) < 0) return false;
    const int layout = RecCodeLayoutOf(index[0]);
    int slot[kRecCodeLetters];
    // The layout maps a letter's position to its slot, so this undoes the shuffle.
    for (int k = 0; k < kRecCodeLetters; ++k) slot[kRecCodeLayouts[layout][k]] = index[k];
    for (int i = 0; i < 3; ++i)
        if (slot[kRecL0 + 2 * i] + slot[kRecL1 + 2 * i] != 25) return false;
    ToolRecordCode c;
    c.course = slot[kRecCourse];
    c.mech = slot[kRecMech];
    // Three base-26 digits, highest first: 7, 25 and 18 give 4732 + 650 + 18 = 5400.
    c.time = slot[kRecT2] * 676 + slot[kRecT1] * 26 + slot[kRecT0];
    c.layout = layout;
    if (c.course >= kRecCourses || c.mech >= kRecMechs) return false;
    if (out) *out = c;
    return true;
}

bool ToolParseRecordCodeLine(const std::string& line, ToolRecordCode* code, std::string* text) {
    static constexpr char kArrow[] = " --> ";
    const size_t at = line.find(kArrow);
    if (at == std::string::npos) return false;
    std::string rest = line.substr(at + std::strlen(kArrow));
    if (!rest.empty() && rest.back() == '\n') rest.pop_back();
    // Decoding comes before text is set, so a line with a bad code changes neither output.
    if (!ToolDecodeRecordCode(line.substr(0, at), code)) return false;
    if (text) *text = rest;
    return true;
}
