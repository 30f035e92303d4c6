// Race sound control: the one front door to sound effects and music.
#pragma once

#include <cstdint>

struct RaceContext;

int32_t SePlay(int32_t channel, int32_t id);
// Stops looping ids only.
int32_t SeStop(int32_t channel, int32_t id);
void SeInit();
void SeStopAll();
void SeStopLoops();
// Once per unpaused race frame.
void SeUpdate(RaceContext* context);
void SeCueCrashA(int32_t racer);
void SeCueCrashB(int32_t racer);
void SePlayMusic(int32_t row);
void SeStopMusic();
void SePauseAll();
void SeResumeAll();
// Empty hook of the human control; the value is not used.
void SeHookControl(int32_t value);
