// Placeholder: model objects are not built yet.
#include "gwlib/src/obj.h"

void ObjSetMorphBuffers(float*, float*, int) {}
void ObjSetSurfaceFlags(ModelNode*, uint32_t, uint32_t) {}
