// Best-lap store: one best time per course id.
#pragma once

#include <cstdint>

void LapSelectCourse(int32_t courseId);
// True when the time (ms) beats the selected slot's best.
bool LapSubmitTime(uint32_t ms);
void LapSaveRecord();
