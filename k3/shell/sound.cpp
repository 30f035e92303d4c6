// Placeholder: sound is not built yet; the game runs silent.
#include "k3/shell/sound.h"

#include "k3/shell/placeholder.h"

void SysInitSound(PlatWindow*) { PlaceholderNote("SysInitSound"); }
void SysExitSound() { PlaceholderNote("SysExitSound"); }
int32_t SysPlaySe(const SeRequest* request) {
    PlaceholderNote("SysPlaySe", request ? request->id : -1);
    return 0;
}
