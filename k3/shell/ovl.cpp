// Placeholder: the number font and overlays are not built yet.
#include "k3/shell/ovl.h"

#include "k3/shell/placeholder.h"

bool OvlLoadFont() {
    PlaceholderNote("OvlLoadFont");
    return false;
}
void OvlFreeFont() { PlaceholderNote("OvlFreeFont"); }
void OvlStartFade(int32_t direction, const float*, int32_t) {
    PlaceholderNote("OvlStartFade", direction);
}
