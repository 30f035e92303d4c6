// Placeholder: model objects are not built yet.
#include "gwlib/src/obj.h"

void ObjSetMorphBuffers(float*, float*, int) {}
