// Placeholder: ground shadows are not built yet.
#include "k3/combat/shadow.h"

#include "k3/shell/placeholder.h"

void ShadowInit(RaceContext*) { PlaceholderNote("ShadowInit"); }
void ShadowExit() { PlaceholderNote("ShadowExit"); }
void ShadowDraw() { PlaceholderNote("ShadowDraw"); }
