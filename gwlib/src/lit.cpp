// Placeholder: the light table is not built yet.
#include "gwlib/src/lit.h"

void LitInit() {}
