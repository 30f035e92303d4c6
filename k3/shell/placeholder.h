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

// Preset answers (defaults: menu stays, ghost file not read, race goes on).
void PlaceholderSetMenuResult(int result);
void PlaceholderSetGhostReadResult(int result);
void PlaceholderSetRaceRunning(bool running);
void PlaceholderSetMenuCode(int code);
void PlaceholderSetPollResult(bool ok);
void PlaceholderSetTargetsStanding(bool standing);  // default: every target fallen

int PlaceholderMenuResult();
int PlaceholderGhostReadResult();
bool PlaceholderRaceRunning();
int PlaceholderMenuCode();
bool PlaceholderPollResult();
bool PlaceholderTargetsStanding();

// Per-racer preset answers (racers 0..9; others are ignored and read as the
// default): stun timer 0, not crashing, no lock-on target.
void PlaceholderSetStunTimer(int racer, int32_t frames);
void PlaceholderSetCrashing(int racer, bool crashing);
void PlaceholderSetLockTarget(int racer, bool hasTarget);
// Animation frame of a racer's mech model (default 0).
void PlaceholderSetAnimFrame(int racer, float frame);
void PlaceholderClearRacerAnswers();

int32_t PlaceholderStunTimer(int racer);
bool PlaceholderCrashing(int racer);
bool PlaceholderLockTarget(int racer);
float PlaceholderAnimFrame(int racer);
