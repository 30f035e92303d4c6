// Placeholder: the primitive and sprite drawing is not built yet.
#include "gwlib/src/prim.h"

void PrimSet3DMode() {}
