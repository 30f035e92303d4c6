// Placeholder: the front-end scenes are not built yet.
#include "k3/shell/menu.h"

#include "k3/shell/placeholder.h"

int MenuRunFrame() {
    PlaceholderNote("MenuRunFrame");
    return PlaceholderMenuResult();
}
void MenuEnter() { PlaceholderNote("MenuEnter"); }
void MenuExit() { PlaceholderNote("MenuExit"); }
