// Placeholder: the race sound control is not built yet.
#include "k3/combat/se.h"

#include "k3/shell/placeholder.h"

void SeStopAll() { PlaceholderNote("SeStopAll"); }
void SeStopMusic() { PlaceholderNote("SeStopMusic"); }
