// The race: lifecycle and frame.
#pragma once

#include <cstdint>

// kind: 0 live race, 1 recorded run, 2 (unused by the front end).
void RaceStart(int32_t kind);
void RaceEnd();
// True while the race goes on; false when it is over, with the end code written.
bool RaceUpdateFrame(int32_t* endCode);
