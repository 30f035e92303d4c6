// Placeholder: trails are not built yet; no trail is ever on.
#include "k3/combat/trail.h"

#include "k3/shell/placeholder.h"

void TrailEnable(int owner, int) { PlaceholderNote("TrailEnable", owner); }
void TrailDisable(int owner, int) { PlaceholderNote("TrailDisable", owner); }
void TrailReset(int owner, int) { PlaceholderNote("TrailReset", owner); }
bool TrailIsEnabled(int owner, int) {
    PlaceholderNote("TrailIsEnabled", owner);
    return false;
}
void TrailPush(int owner, const TrailSample*, int) { PlaceholderNote("TrailPush", owner); }
void TrailDraw(int owner, int) { PlaceholderNote("TrailDraw", owner); }
void TrailBeginCoursePart() { PlaceholderNote("TrailBeginCoursePart"); }
void TrailEndCoursePart() { PlaceholderNote("TrailEndCoursePart"); }
