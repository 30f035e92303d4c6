// Ghost and replay recorder: four channels of pad samples, the contact log,
// and the ghost and demo files.
#pragma once

#include <cstdint>

struct PadRecord;

inline constexpr int kGhostChannels = 4;
inline constexpr int kGhostMaxSamples = 20000;
inline constexpr int kGhostFileSamples = 2700;
inline constexpr int kGhostLogWords = 40000;
inline constexpr long kGhostFileSize = 8 + 2L * kGhostFileSamples * 20;  // 108008

void GhostReset();
void GhostRecordPad(int channel, uint32_t held, uint32_t pressed, uint32_t released,
                    int16_t stickX, int16_t stickY, int16_t analogA, int16_t analogB);
bool GhostReadPad(int channel, uint32_t* held, uint32_t* pressed, uint32_t* released,
                  int16_t* stickX, int16_t* stickY, int16_t* analogA, int16_t* analogB);
void GhostRecordContacts(const uint8_t flags[10]);
bool GhostReadContacts(uint8_t flags[10]);
// True when the file was replaced; a failed write keeps the old file.
bool GhostWriteFile(const char* path);
// 1 when a whole, valid file was read into channels 0 and 1, else 0 with
// nothing changed.
int GhostReadFile(const char* path);
// Modes 2 and 8 only; true when the course's ghost file was replaced.
bool GhostSaveForCourse();
// Modes 2 and 8 only: the demo ghost or the course's ghost becomes channel 1;
// without a readable file channel 1 is empty.
void GhostLoadForCourse(int demoGhost);
void GhostPrepareReplay();

// Recorder state, for the race harness and tests.
int32_t GhostGetCount(int channel);
int32_t GhostGetCursor(int channel);
// Null outside channels 0..3 and samples 0..19999; a sample that a file did
// not carry reads neutral, as a replay sees it.
const PadRecord* GhostGetSample(int channel, int index);
