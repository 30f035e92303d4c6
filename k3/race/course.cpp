// Placeholder: course models and the course light are not built yet.
#include "k3/race/course.h"

#include "k3/shell/placeholder.h"

void CourseInitLight() { PlaceholderNote("CourseInitLight"); }
