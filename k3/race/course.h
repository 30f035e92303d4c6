// Course models, zones, targets and the course light.
#pragma once

void CourseInitLight();
// 1 while course target 1..11 stands, 0 otherwise or out of range.
int CourseIsTargetAlive(int target);
