// Placeholder: course models, targets and the course light are not built yet.
#include "k3/race/course.h"

#include "k3/shell/placeholder.h"

void CourseInitLight() { PlaceholderNote("CourseInitLight"); }

// No target is set up yet: none stands unless a test presets it.
int CourseIsTargetAlive(int target) {
    if (target < 1 || target > 11) return 0;
    return PlaceholderTargetsStanding() ? 1 : 0;
}
