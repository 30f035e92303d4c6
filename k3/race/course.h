// Course models, zones, targets and the course light.
#pragma once

#include <cstdint>

struct DisplayObject;

inline constexpr int kCourseParts = 40;
inline constexpr int kCourseTargets = 11;

// Lighting modes of CourseSetLight.
enum {
    COURSE_LIGHT_SKY = 0,    // after the course parts: the dome
    COURSE_LIGHT_PARTS = 1,  // course parts
    COURSE_LIGHT_RACER = 8,  // racers, lit along the view
};

// Loads the parts and the dome of a course id 0..26; a pack that does not
// open leaves them empty.
void CourseLoad(int32_t courseId, int32_t courseClass);
// Safe when nothing is loaded.
void CourseFree();
void CourseUpdate();
// Draws the parts the viewer's zone sees; returns that zone.
int32_t CourseDraw(int viewer);
// 1 when the part was drawn by the last CourseDraw; 0 outside 0..39.
int32_t CourseIsPartVisible(int32_t part);
// 1 when the part lies wholly behind the viewer's camera in plan view.
int32_t CourseIsPartBehindView(int32_t part, int viewer);
// Model scale by course index (or course id, as the caller has it), 0..26.
float CourseGetScale(int32_t index);
// Laps of a race on the course; 2 in game modes 2 and 8.
int32_t CourseGetLapCount(int32_t courseId);
int32_t CourseGetParamA(int32_t courseId);
int32_t CourseGetParamB(int32_t courseId);
int32_t CourseGetParamD(int32_t courseId);

// 1 while course target 1..11 stands, 0 otherwise or out of range.
int CourseIsTargetAlive(int target);
// World position of target 1..11's model root in a module vector (left as
// it was when the target has no model); null out of range.
const float* CourseGetTargetPos(int target);
// Every target stands again, its hits and colour offset cleared.
void CourseResetTargets();
// Adds hits to a standing target; at 3 it falls and throws sparks.
void CourseHitTarget(int target, int hits);
int CourseGetTargetCount();
void CourseUnusedStubA();
void CourseUnusedStubB();
void CourseUnusedStubC();

// Creates, enables and applies the scene light, once at game start.
void CourseInitLight();
void CourseSetLight(int mode, int racer);
void CourseBeginPartLight(int unused);
void CourseEndPartLight();
void CourseSetFixedLight();

// The loaded course, for tests and tools: display object A (which 0) or B (1)
// of a part, the dome for part -1; null out of range.
const DisplayObject* CourseGetDisplayObject(int part, int which);
// Plan-view corner quad of a part (x, -z pairs in model units); false when
// the course index has none or the part had no model to bound.
bool CourseGetPartCorners(int part, float corners[8]);
