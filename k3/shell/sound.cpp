// Placeholder: sound is not built yet; the game runs silent.
#include "k3/shell/sound.h"

#include "k3/shell/placeholder.h"

void SysInitSound(PlatWindow*) { PlaceholderNote("SysInitSound"); }
void SysExitSound() { PlaceholderNote("SysExitSound"); }
