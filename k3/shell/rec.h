// Course records, the record-code file and the names it prints.
#pragma once

#include <cstdint>

inline constexpr int kRecCourses = 10;  // course entries of the selection
inline constexpr int kRecMechs = 12;
inline constexpr int32_t kRecNoMech = -1;
inline constexpr int32_t kRecNoTime = 5401;
inline constexpr int kRecFileSize = 80;  // ten {i32 mech, i32 time}, little-endian
inline constexpr int32_t kRecMaxCodeTime = 26 * 26 * 26 - 1;  // three base-26 digits
inline constexpr int kRecCodeLetters = 11;

inline constexpr const char* kRecCourseRecordPath = "./data/vorkan2.01.ini";
inline constexpr const char* kRecRecordCodePath = "./DATA/password.txt";

// The letters of a record code. The code format needs the same table in
// every build, so it is a constant, not a setting (and no secret).
inline constexpr char kRecCodeAlphabet[27] = "QJXMVDKZRHWBTFNYGLCPSUEAOI";

// What each of the 11 letters of a code carries, by layout (r_0 below 8,
// 8 to 15, 16 or more): 0..5 the random letters L0..L5, then the time's
// base-26 digits t2, t1, t0, the course entry and the mech.
enum RecCodeSlot : uint8_t {
    kRecL0, kRecL1, kRecL2, kRecL3, kRecL4, kRecL5,
    kRecT2, kRecT1, kRecT0, kRecCourse, kRecMech,
};
inline constexpr RecCodeSlot kRecCodeLayouts[3][kRecCodeLetters] = {
    {kRecL0, kRecT2, kRecL1, kRecCourse, kRecL2, kRecT0, kRecL3, kRecMech, kRecL4, kRecT1, kRecL5},
    {kRecL0, kRecL1, kRecL2, kRecL3, kRecMech, kRecT1, kRecL4, kRecT2, kRecT0, kRecL5, kRecCourse},
    {kRecL0, kRecT0, kRecMech, kRecL1, kRecL2, kRecT2, kRecT1, kRecL5, kRecL4, kRecCourse, kRecL3},
};
// The layout row of a first random index r_0.
inline constexpr int RecCodeLayoutOf(int r0) { return r0 < 8 ? 0 : r0 < 16 ? 1 : 2; }

// CP932 text as the record-code file prints it; each mech name is 20 bytes.
inline constexpr const char* kRecMechNames[kRecMechs] = {
    "\x83G\x83\x62\x83W\x83n\x83\x8B\x83L\x83\x83\x83\x62\x83g..",
    "\x83T\x83\x93\x83_\x81[\x83\x94\x83\x46\x83\x8B......",
    "\x83I\x83\x8D\x83u\x83\x8B............",
    "\x83^\x83X\x83N\x83v\x83\x89\x83\x45\x83\x89\x81[\x82r\x82r",
    "\x83\x94\x83\x46\x83N\x83V\x83u\x83\x8C\x83\x43\x83J\x81[..",
    "\x83\x8D\x83\x93\x83O\x83}\x81[\x83N\x83X\x83}\x83\x93\x82k",
    "\x83\x8D\x83\x93\x83O\x83}\x81[\x83N\x83X\x83}\x83\x93\x82u",
    "\x83}\x81[\x83N\x83\x94\x83\x42\x83N\x83Z\x83\x93....",
    "\x83n\x83\x8B\x83L\x83\x83\x83\x62\x83g\x83[\x83\x8D....",
    "\x83\x94\x83\x46\x83N\x83V\x83U\x83\x45\x83\x89\x81[\x82\x63..",
    "\x83V\x83O\x83i\x83\x8B\x83W\x83\x83\x83J\x83\x8B....",
    "\x83^\x83X\x83N\x83v\x83\x89\x83\x45\x83\x89\x81[....",
};
inline constexpr const char* kRecCourseNames[kRecCourses] = {
    "\x83\x94\x83@\x83\x8A\x83X\x90X\x97\xD1\x92n\x91\xD1",
    "\x83O\x83\x8C\x83\x43\x83T\x83\x93\x83h\x93\xFC\x82\xE8\x8C\xFB\x8E\xFC\x95\xD3",
    "Dr.Q \x8E\x84\x90\xDD\x8A\xEE\x92n",
    "\x83S\x83\x8B\x83\x93\x91\x8D\x8D\x87\x8E\xC0\x8C\xB1\x8E{\x90\xDD",
    "\x83O\x83\x89\x83\x93\x83|\x81[\x83g\x83V\x83\x65\x83\x42",
    "\x83\x94\x83@\x83\x8A\x83X\x90X\x97\xD1\x92n\x91\xD1(\x83~\x83\x89\x81[)",
    "\x83O\x83\x8C\x83\x43\x83T\x83\x93\x83h\x93\xFC\x82\xE8\x8C\xFB\x8E\xFC\x95\xD3(\x83~\x83\x89\x81[)",
    "Dr.Q \x8E\x84\x90\xDD\x8A\xEE\x92n(\x83~\x83\x89\x81[)",
    "\x83S\x83\x8B\x83\x93\x91\x8D\x8D\x87\x8E\xC0\x8C\xB1\x8E{\x90\xDD(\x83~\x83\x89\x81[)",
    "\x83O\x83\x89\x83\x93\x83|\x81[\x83g\x83V\x83\x65\x83\x42(\x83~\x83\x89\x81[)",
};

struct RecCourseRecord {
    int32_t mech;  // -1: no record
    int32_t time;  // frames, 30 a second; 5401 with no record
};

// Reads the record file into the table. A missing file is created with ten
// empty records; a file that cannot be read, is not exactly 80 bytes, or an
// entry other than {mech 0..11, time 1..5401} reads as no record and the file
// is left as it is.
void RecLoadCourseRecords();
// Replaces the record file with the table; false (old file kept) on failure.
bool RecSaveCourseRecords();
// Appends one line "<code> --> <mech>, <course>, mm'ss''ff" for a new record
// of course entry `course` by `mech` in `time` frames (clamped to 0..17575).
// 0, or -1 when the file could not be read or replaced (the old file stays)
// or course or mech is outside its table. Draws three PfRandom values.
int RecAppendRecordCode(int32_t course, int32_t mech, int32_t time);

// The table. Outside 0..9 the getter gives {-1, 5401}. The setter stores a
// valid entry (mech 0..11, time 1..5401) of entry 0..9 and returns true; it
// leaves the table alone otherwise.
RecCourseRecord RecGetCourseRecord(int32_t entry);
bool RecSetCourseRecord(int32_t entry, int32_t mech, int32_t time);
// Every entry := {-1, 5401}, in memory only.
void RecClearCourseRecords();
bool RecIsValidRecord(RecCourseRecord r);

// The pieces of a code line, for the tools and tests; both take course 0..9,
// mech 0..11 and clamp the time to 0..17575, and return false (writing
// nothing) for a course or mech outside its table.
// `rnd` holds r_0, r_2, r_4 (0..25); `out` gets 11 letters and a 0.
bool RecBuildCode(int32_t course, int32_t mech, int32_t time, const int rnd[3],
                  char out[kRecCodeLetters + 1]);
// "%s, %s, %02d'%02d''%02d": mech name, course name, minutes, seconds and
// fraction of the time.
bool RecFormatRecordText(int32_t course, int32_t mech, int32_t time, char* out, int size);
