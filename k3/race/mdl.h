// Mech models and animation clips.
#pragma once

#include <cstdint>

struct RaceContext;

// Clips: 0 running, 1 after a reset, 2 standing, 3 special action, 4 braking,
// 5 take-off, 6 stunned.
void MdlLoad(RaceContext* context);
void MdlFree();
// Resets every racer's animation.
void MdlReset();
void MdlResetRacer(int racer);
void MdlRequestClip(int racer, int32_t clip);
void MdlUpdate(int racer);
void MdlDraw(int racer, int viewer);
// Empty hook after each racer drawn.
void MdlDrawRacerHook();
// True while the special action runs.
bool MdlIsCrashing(int racer);
float MdlGetFrame(int racer);
int32_t MdlGetMechId(int racer);
