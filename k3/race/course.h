// Course models, zones, targets and the course light.
#pragma once

void CourseInitLight();
