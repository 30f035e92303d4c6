// Placeholder: the weapon slots are not built yet.
#include "k3/combat/fx.h"

#include "k3/shell/placeholder.h"

void FxInit(RaceContext*) { PlaceholderNote("FxInit"); }
void FxExit() { PlaceholderNote("FxExit"); }
void FxFire(int32_t, int32_t racer, int32_t) { PlaceholderNote("FxFire", racer); }
void FxRelease(int32_t, int32_t racer) { PlaceholderNote("FxRelease", racer); }
void FxUpdate() { PlaceholderNote("FxUpdate"); }
void FxDraw() { PlaceholderNote("FxDraw"); }
