// Best-lap store: one best race time per course id, and the file "./hpx.ini"
// that keeps those of the six sectioned courses. The game never loads it, so
// in play no time is a new best.
#pragma once

#include <cstdint>

struct LapTime {
    uint32_t total;  // milliseconds
    uint32_t hours, minutes, seconds, milliseconds;
};

inline constexpr int kLapSlots = 27;
inline constexpr int kLapSections = 6;
inline constexpr const char* kLapIniPath = "./hpx.ini";
inline constexpr const char* kLapSectionNames[kLapSections] = {
    "COURSE_1M",
    "COURSE_1L",
    "COURSE_2M",
    "COURSE_2L",
    "COURSE_3M",
    "COURSE_3L",
};
inline constexpr const char* kLapKey = "BestLap";
inline constexpr uint32_t kLapMissingMs = 300000;  // five minutes

void LapSplitTime(uint32_t ms, LapTime* out);
// Selects the course's slot; an id outside 0..26 selects none.
void LapSelectCourse(int32_t courseId);
// True, and the slot takes the time, when it beats the selected slot's best.
bool LapSubmitTime(uint32_t ms);
// Writes the selected slot's best to its section; false when nothing was written.
bool LapSaveRecord();
void LapLoadRecords();
// Copies the selected slot out (zero when none is) and returns its total.
uint32_t LapGetRecord(LapTime* out);
// Every slot 0 and slot 0 selected, as at start (tests).
void LapReset();
