// The course scale and lap count the race reads from the course tables.
#include <gtest/gtest.h>

#include "k3/race/course.h"
#include "k3/race/race.h"
#include "k3/shell/gameinfo.h"

namespace {

class CourseTableTest : public ::testing::Test {
protected:
    void SetUp() override {
        GameInfoReset();
        saved_ = RaceGetContext()->courseId;
    }
    void TearDown() override {
        RaceGetContext()->courseId = saved_;
        GameInfoReset();
    }
    int32_t saved_ = 0;
};

struct ScaleCase {
    int32_t index;
    int32_t mode;
    float expect;
};

struct LapCase {
    int32_t loaded;  // the race's course id
    int32_t asked;
    int32_t mode;
    int32_t expect;
};

}  // namespace

TEST_F(CourseTableTest, ScaleByIndexAndMode) {
    const ScaleCase cases[] = {
        {0, 1, 1.0f},   {4, 4, 1.0f},   {5, 4, 15.0f}, {5, 1, 1.0f},   {7, 4, 15.0f},
        {7, 3, 1.0f},   {6, 4, 1.0f},   {10, 4, 1.0f}, {12, 4, 1.0f},  {18, 1, 1.5f},
        {19, 4, 1.5f},  {22, 1, 1.25f}, {23, 8, 0.75f}, {26, 2, 1.0f}, {-1, 4, 1.0f},
        {27, 4, 1.0f},
    };
    for (const ScaleCase& c : cases) {
        GameInfoSet(0, 0, 0, c.mode);
        EXPECT_EQ(CourseGetScale(c.index), c.expect) << "index " << c.index << " mode " << c.mode;
    }
}

TEST_F(CourseTableTest, LapCountByCourseAndMode) {
    const LapCase cases[] = {
        // Base and mirrored courses race three laps, the others none.
        {0, 0, 1, 3},   {4, 4, 3, 3},   {5, 5, 1, 3},  {7, 7, 4, 3},  {9, 9, 1, 3},
        {10, 10, 4, 0}, {11, 11, 4, 0}, {12, 12, 4, 0}, {20, 20, 1, 0}, {26, 26, 1, 0},
        // Record runs and ghost runs always race two.
        {0, 0, 2, 2},   {12, 12, 8, 2}, {7, 7, 2, 2},  {26, 26, 8, 2},
        // A mirrored course reads its base course's record whatever is asked.
        {7, 12, 1, 3},  {8, 30, 1, 3},
        // Otherwise the id asked picks the row, clamped into the table.
        {0, 7, 1, 0},   {0, 3, 1, 3},  {0, -3, 1, 3},  {0, 30, 1, 0},
    };
    for (const LapCase& c : cases) {
        RaceGetContext()->courseId = c.loaded;
        GameInfoSet(0, 0, 0, c.mode);
        EXPECT_EQ(CourseGetLapCount(c.asked), c.expect)
            << "loaded " << c.loaded << " asked " << c.asked << " mode " << c.mode;
    }
}
