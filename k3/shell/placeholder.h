// Modules that are not built yet stand here with bodies that do nothing. Each
// notes its calls, and the few whose answer steers the game take a preset
// answer, so the code around them can already be run.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

void PlaceholderNote(const char* call, int arg = 0);
const std::vector<std::string>& PlaceholderCalls();
void PlaceholderClearCalls();

// Preset answers (defaults: ghost file not read, race goes on).
void PlaceholderSetGhostReadResult(int result);
void PlaceholderSetRaceRunning(bool running);
void PlaceholderSetMenuCode(int code);
void PlaceholderSetPollResult(bool ok);

int PlaceholderGhostReadResult();
bool PlaceholderRaceRunning();
int PlaceholderMenuCode();
bool PlaceholderPollResult();

// Per-racer preset answers (racers 0..9; others are ignored and read as the
// default): stun timer 0, no lock-on target, charge ratio 0.
void PlaceholderSetStunTimer(int racer, int32_t frames);
void PlaceholderSetLockTarget(int racer, bool hasTarget);
void PlaceholderSetChargeRatio(int racer, float ratio);
void PlaceholderClearRacerAnswers();

int32_t PlaceholderStunTimer(int racer);
bool PlaceholderLockTarget(int racer);
float PlaceholderChargeRatio(int racer);
// Charge used since the answers were cleared.
void PlaceholderAddChargeUsed(int racer, int32_t amount);
int32_t PlaceholderChargeUsed(int racer);
