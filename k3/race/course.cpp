// Placeholder: course models, targets and the course light are not built yet.
// The scale and lap-count tables are real.
#include "k3/race/course.h"

#include <algorithm>

#include "k3/race/race.h"
#include "k3/shell/gameinfo.h"
#include "k3/shell/placeholder.h"

namespace {

constexpr int32_t kCourseRows = 27;

// Model scale by index; the second value holds in game mode 4, whose courses
// 10 and 12 (indices 5 and 7) are drawn fifteen times larger.
struct CourseScaleRow {
    float scale;
    float mode4;
};
constexpr CourseScaleRow kCourseScale[kCourseRows] = {
    {1.0f, 1.0f},    // 0
    {1.0f, 1.0f},    // 1
    {1.0f, 1.0f},    // 2
    {1.0f, 1.0f},    // 3
    {1.0f, 1.0f},    // 4
    {1.0f, 15.0f},   // 5
    {1.0f, 1.0f},    // 6
    {1.0f, 15.0f},   // 7
    {1.0f, 1.0f},    // 8
    {1.0f, 1.0f},    // 9
    {1.0f, 1.0f},    // 10
    {1.0f, 1.0f},    // 11
    {1.0f, 1.0f},    // 12
    {1.0f, 1.0f},    // 13
    {1.0f, 1.0f},    // 14
    {1.0f, 1.0f},    // 15
    {1.0f, 1.0f},    // 16
    {1.0f, 1.0f},    // 17
    {1.5f, 1.5f},    // 18
    {1.5f, 1.5f},    // 19
    {1.0f, 1.0f},    // 20
    {1.0f, 1.0f},    // 21
    {1.25f, 1.25f},  // 22
    {0.75f, 0.75f},  // 23
    {1.0f, 1.0f},    // 24
    {1.0f, 1.0f},    // 25
    {1.0f, 1.0f},    // 26
};

// The number words of the course record of each course index; indices from 8
// on hold no course.
struct CourseRecordWords {
    int32_t paramA;
    int32_t paramB;
    int32_t laps;
    int32_t paramD;
};
constexpr CourseRecordWords kCourseRecord[kCourseRows] = {
    {3667, 76, 3, 0},  // 0
    {6720, 90, 3, 0},  // 1
    {6720, 90, 3, 0},  // 2
    {3667, 76, 3, 0},  // 3
    {6720, 90, 3, 0},  // 4
    {0, 0, 0, 0},      // 5
    {0, 0, 0, 0},      // 6
    {0, 0, 0, 0},      // 7
    {0, 0, 0, 0},      // 8
    {0, 0, 0, 0},      // 9
    {0, 0, 0, 0},      // 10
    {0, 0, 0, 0},      // 11
    {0, 0, 0, 0},      // 12
    {0, 0, 0, 0},      // 13
    {0, 0, 0, 0},      // 14
    {0, 0, 0, 0},      // 15
    {0, 0, 0, 0},      // 16
    {0, 0, 0, 0},      // 17
    {0, 0, 0, 0},      // 18
    {0, 0, 0, 0},      // 19
    {0, 0, 0, 0},      // 20
    {0, 0, 0, 0},      // 21
    {0, 0, 0, 0},      // 22
    {0, 0, 0, 0},      // 23
    {0, 0, 0, 0},      // 24
    {0, 0, 0, 0},      // 25
    {0, 0, 0, 0},      // 26
};

// A mirrored course (ids 5 to 9) reads the record of its base course, whatever
// id is asked; course loading is not built yet, so the race's course id stands
// for the loaded one.
const CourseRecordWords& CourseRecordRow(int32_t courseId) {
    const int32_t loaded = RaceGetCourseId();
    if (loaded >= 5 && loaded <= 9) return kCourseRecord[loaded % 5];
    return kCourseRecord[std::clamp(courseId, 0, kCourseRows - 1)];
}

int32_t GameMode() { return GameInfoGet(0, 0, 0); }

}  // namespace

void CourseLoad(int32_t courseId, int32_t) { PlaceholderNote("CourseLoad", courseId); }
void CourseFree() { PlaceholderNote("CourseFree"); }
void CourseUpdate() { PlaceholderNote("CourseUpdate"); }
int32_t CourseDraw(int viewer) {
    PlaceholderNote("CourseDraw", viewer);
    return 0;
}
// Nothing is culled yet: every part counts as drawn.
int32_t CourseIsPartVisible(int32_t part) {
    PlaceholderNote("CourseIsPartVisible", part);
    return 1;
}

float CourseGetScale(int32_t index) {
    if (index < 0 || index >= kCourseRows) return 1.0f;
    const CourseScaleRow& row = kCourseScale[index];
    return GameMode() == 4 ? row.mode4 : row.scale;
}

int32_t CourseGetLapCount(int32_t courseId) {
    const int32_t mode = GameMode();
    if (mode == 8 || mode == 2) return 2;
    return CourseRecordRow(courseId).laps;
}

int32_t CourseGetParamA(int32_t courseId) { return CourseRecordRow(courseId).paramA; }
int32_t CourseGetParamB(int32_t courseId) { return CourseRecordRow(courseId).paramB; }
int32_t CourseGetParamD(int32_t courseId) { return CourseRecordRow(courseId).paramD; }

void CourseInitLight() { PlaceholderNote("CourseInitLight"); }

// No target is set up yet: none stands unless a test presets it.
int CourseIsTargetAlive(int target) {
    if (target < 1 || target > 11) return 0;
    return PlaceholderTargetsStanding() ? 1 : 0;
}
