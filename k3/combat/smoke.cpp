// Placeholder: smoke is not built yet.
#include "k3/combat/smoke.h"

#include "k3/shell/placeholder.h"

void SmokeInit(RaceContext*) { PlaceholderNote("SmokeInit"); }
void SmokeClear() { PlaceholderNote("SmokeClear"); }
void SmokeExit() { PlaceholderNote("SmokeExit"); }
void SmokeUpdate(int racer) { PlaceholderNote("SmokeUpdate", racer); }
void SmokeDraw() { PlaceholderNote("SmokeDraw"); }
