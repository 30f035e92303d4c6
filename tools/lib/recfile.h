// The course-record file ("./data/vorkan2.01.ini") and record codes, for
// tools and tests: a writer that refuses what the game would not read, a
// writer of damaged files for tests, and a decoder of record codes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "k3/shell/rec.h"

// The 80 bytes of a record table, little-endian, as they are.
std::vector<uint8_t> ToolCourseRecordBytes(const RecCourseRecord (&records)[kRecCourses]);
// Writes a course-record file; refuses (false, with a message) an entry other
// than {-1, 5401} or {mech 0..11, time 1..5401}.
bool ToolWriteCourseRecords(const std::string& path, const RecCourseRecord (&records)[kRecCourses],
                            std::string* error);

// Test only: the table's bytes unchecked, cut or padded with zeros to `size`
// bytes (80 keeps them whole).
bool ToolWriteDamagedCourseRecords(const std::string& path,
                                   const RecCourseRecord (&records)[kRecCourses], size_t size);

struct ToolRecordCode {
    int32_t course;
    int32_t mech;
    int32_t time;    // the frames the code carries (the record's time - 1)
    int32_t layout;  // 0..2, told by the first letter
};
// Decodes an 11-letter code. False for a wrong length, a letter outside the
// alphabet, random letters that do not pair (indices adding up to 25), or a
// course or mech outside its table.
bool ToolDecodeRecordCode(const std::string& code, ToolRecordCode* out);
// Splits a line of the record-code file, "<code> --> <text>" with or without
// its line end, and decodes the code.
bool ToolParseRecordCodeLine(const std::string& line, ToolRecordCode* code, std::string* text);
