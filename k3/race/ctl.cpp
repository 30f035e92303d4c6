// Placeholder: pad polling and racer control are not built yet.
#include "k3/race/ctl.h"

#include "k3/shell/placeholder.h"

bool CtlPollPads() {
    PlaceholderNote("CtlPollPads");
    return PlaceholderPollResult();
}
int CtlReadMenuAnyPad() { return PlaceholderMenuCode(); }
