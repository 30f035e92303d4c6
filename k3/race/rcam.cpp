// Placeholder: the race camera is not built yet.
#include "k3/race/rcam.h"

#include "k3/shell/placeholder.h"

void RcamSetDefaultProjection() { PlaceholderNote("RcamSetDefaultProjection"); }
