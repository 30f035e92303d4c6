// Placeholder: the debug-text queue is not built yet; texts are dropped.
#include "k3/shell/dbg.h"

#include "k3/shell/placeholder.h"

void DbgAddText(int32_t x, int32_t, const char*, ...) { PlaceholderNote("DbgAddText", x); }
