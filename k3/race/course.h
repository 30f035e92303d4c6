// Course models, zones, targets and the course light.
#pragma once

#include <cstdint>

void CourseLoad(int32_t courseId, int32_t courseClass);
void CourseFree();
void CourseUpdate();
// Draws the parts the viewer's zone sees; returns that zone.
int32_t CourseDraw(int viewer);
// 1 when the part was drawn by the last CourseDraw.
int32_t CourseIsPartVisible(int32_t part);
// Model scale by course index (or course id, as the caller has it), 0..26.
float CourseGetScale(int32_t index);
// Laps of a race on the course; 2 in game modes 2 and 8.
int32_t CourseGetLapCount(int32_t courseId);
int32_t CourseGetParamA(int32_t courseId);
int32_t CourseGetParamB(int32_t courseId);
int32_t CourseGetParamD(int32_t courseId);

void CourseInitLight();
// 1 while course target 1..11 stands, 0 otherwise or out of range.
int CourseIsTargetAlive(int target);
