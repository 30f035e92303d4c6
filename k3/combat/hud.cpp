// Placeholder: the HUD is not built yet.
#include "k3/combat/hud.h"

#include "k3/shell/placeholder.h"

void HudInit(RaceContext*) { PlaceholderNote("HudInit"); }
void HudExit() { PlaceholderNote("HudExit"); }
void HudDraw() { PlaceholderNote("HudDraw"); }
void HudStartCutIn(int side, int) { PlaceholderNote("HudStartCutIn", side); }
// The pulses stand at their program-start value until the HUD is built.
float HudGetPulse(int) { return 1.0f; }
