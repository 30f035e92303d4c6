// The race HUD.
#pragma once

struct RaceContext;

void HudInit(RaceContext* context);
void HudExit();
// One viewport pass.
void HudDraw();
// Side 0 or 1 (the racer's index); attack 1 the attack pictures, 0 the
// damage pictures. Ignored while that side's cut-in runs.
void HudStartCutIn(int side, int attack);
// Colour pulse p0..p5 (0..1); the water's level follows p5.
float HudGetPulse(int index);
