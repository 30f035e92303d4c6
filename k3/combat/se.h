// Race sound control: the one front door to sound effects and music.
#pragma once

#include <cstdint>

struct RaceContext;

int32_t SePlay(int32_t channel, int32_t id);
// Stops looping ids only; any other id goes out as 0, which a stop ignores.
int32_t SeStop(int32_t channel, int32_t id);
// At race start; keeps each racer's previous speed from the race before.
void SeInit();
// Stops everything and presents one frame.
void SeStopAll();
void SeStopLoops();
// Once per unpaused race frame.
void SeUpdate(RaceContext* context);
void SeCueCrashA(int32_t racer);
void SeCueCrashB(int32_t racer);
void SeCueC(int32_t racer);
void SeClearCues();
void SePlayMusic(int32_t row);
void SeStopMusic();
void SePauseAll();
void SeResumeAll();
// Not used by the game.
int32_t SePlayByKind(int32_t channel, int32_t kind);
// Empty hook of the human control; the value is not used.
void SeHookControl(int32_t value);
// Parameter commands to the sound set-up, which ignores them.
void SeSlotSetLevel(int32_t id, int32_t value);
void SeSlotStop(int32_t id);
void SeSlotSetPitch(int32_t id, int32_t value);
void SeSlotResetPitch(int32_t id);

// The drift loop's pitch for a drift angle in degrees: 0 (off) to 254.
int32_t SeDriftPitch(float driftAngle);

// State for tests: cue 0 A, 1 B, 2 C of racers 0..3; the music paused flag;
// a racer's drift-loop flag.
int32_t SeGetCue(int32_t racer, int32_t which);
bool SeIsMusicPaused();
bool SeIsDrifting(int32_t racer);
