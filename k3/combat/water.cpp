// Placeholder: the water is not built yet.
#include "k3/combat/water.h"

#include "k3/shell/placeholder.h"

void WaterInit(RaceContext*) { PlaceholderNote("WaterInit"); }
void WaterExit() { PlaceholderNote("WaterExit"); }
void WaterDraw() { PlaceholderNote("WaterDraw"); }
