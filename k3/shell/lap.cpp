// Placeholder: the best-lap store is not built yet; as in the game, no time
// is ever a new best.
#include "k3/shell/lap.h"

#include "k3/shell/placeholder.h"

void LapSelectCourse(int32_t courseId) { PlaceholderNote("LapSelectCourse", courseId); }
bool LapSubmitTime(uint32_t ms) {
    PlaceholderNote("LapSubmitTime", int(ms));
    return false;
}
void LapSaveRecord() { PlaceholderNote("LapSaveRecord"); }
