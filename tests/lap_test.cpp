/*
 * Checks the table of best lap times and its ini file. The calls share one table and one selected
 * course, so the fixture resets them around each test, and the order is load, select, submit,
 * save: submitting changes only the table, and LapSaveRecord puts the selected course's time into
 * its section. Loading reads the file, or creates it with empty sections when it is missing. A
 * temporary working directory keeps each test's file apart.
 */
#include "k3/shell/lap.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/plat.h"
#include "tests/support/temp_dir.h"
#include "tools/lib/texfile.h"

namespace {
class LapTest : public ::testing::Test {
protected:
    void SetUp() override { LapReset(); }
    void TearDown() override { LapReset(); }
    // Leaves id selected, so a later submit or save in the same test goes to that course unless it
    // selects again.
    static uint32_t Best(int id) {
        LapSelectCourse(id);
        return LapGetRecord(nullptr);
    }
    static std::string Ini() {
        std::vector<unsigned char> b;
        if (!PlatReadFile(kLapIniPath, &b)) return "<none>";
        return std::string(b.begin(), b.end());
    }
    static void WriteIni(const std::string& text) {
        ASSERT_TRUE(ToolWriteBytes("hpx.ini", std::vector<uint8_t>(text.begin(), text.end())));
    }
    TempDir dir_;
    // Declared after dir_ because it is built from its path; members are destroyed in reverse, so
    // this one goes before the directory does.
    WorkingDir cwd_{dir_.path()};
};
}  // namespace

TEST_F(LapTest, WithoutALoadNoTimeIsANewBest) {
    for (int id : {0, 5, 26}) {
        LapSelectCourse(id);
        // Even 0 ms is refused: until a load, there is no record a time could beat.
        for (uint32_t ms : {0u, 1u, 299999u, 0xFFFFFFFFu}) EXPECT_FALSE(LapSubmitTime(ms)) << id;
    }
    EXPECT_EQ(Ini(), "<none>") << "nothing written in play";
}

TEST_F(LapTest, LoadFromMissingFile) {
    LapLoadRecords();
    for (int id = 0; id < kLapSlots; ++id) EXPECT_EQ(Best(id), kLapMissingMs) << id;
    EXPECT_EQ(Ini(), "[COURSE_1M]\n[COURSE_1L]\n[COURSE_2M]\n[COURSE_2L]\n[COURSE_3M]\n[COURSE_3L]\n");
    LapSelectCourse(3);
    EXPECT_FALSE(LapSubmitTime(300000)) << "an equal time is no record";
    // One millisecond under the 300000 that stands for a missing record; it splits as 4 * 60000 +
    // 59 * 1000 + 999.
    EXPECT_TRUE(LapSubmitTime(299999));
    LapTime t;
    EXPECT_EQ(LapGetRecord(&t), 299999u);
    EXPECT_EQ(t.minutes, 4u);
    EXPECT_EQ(t.seconds, 59u);
    EXPECT_EQ(t.milliseconds, 999u);
}

TEST_F(LapTest, SplitTime) {
    // The largest value, 4294967295 ms, is 1193 h (4294800000) with 167295 left, which is 2 min,
    // 47 s and 295 ms; hours are not wrapped into days.
    struct Case {
        uint32_t ms, h, m, s, milli;
    } cases[] = {
        {3723456, 1, 2, 3, 456},
        {0, 0, 0, 0, 0},
        {59999, 0, 0, 59, 999},
        {0xFFFFFFFFu, 1193, 2, 47, 295},
    };
    for (const Case& c : cases) {
        LapTime t;
        LapSplitTime(c.ms, &t);
        EXPECT_EQ(t.total, c.ms);
        EXPECT_EQ(t.hours, c.h) << c.ms;
        EXPECT_EQ(t.minutes, c.m) << c.ms;
        EXPECT_EQ(t.seconds, c.s) << c.ms;
        EXPECT_EQ(t.milliseconds, c.milli) << c.ms;
    }
}

TEST_F(LapTest, SavedBestsGoToTheirSectionsAndLoadBack) {
    LapLoadRecords();
    for (int id = 0; id < kLapSections; ++id) {
        LapSelectCourse(id);
        ASSERT_TRUE(LapSubmitTime(uint32_t(1000 + id)));
        EXPECT_TRUE(LapSaveRecord());
    }
    EXPECT_EQ(Ini(),
              "[COURSE_1M]\nBestLap=1000\n[COURSE_1L]\nBestLap=1001\n[COURSE_2M]\nBestLap=1002\n"
              "[COURSE_2L]\nBestLap=1003\n[COURSE_3M]\nBestLap=1004\n[COURSE_3L]\nBestLap=1005\n");
    // Emptying the table first means the times below can come from the file alone.
    LapReset();
    LapLoadRecords();
    for (int id = 0; id < kLapSections; ++id) EXPECT_EQ(Best(id), uint32_t(1000 + id));
    for (int id = kLapSections; id < kLapSlots; ++id) EXPECT_EQ(Best(id), kLapMissingMs);
}

TEST_F(LapTest, BadValuesCountAsMissing) {
    struct Case {
        const char* value;
        uint32_t ms;
    } cases[] = {
        {"12345", 12345},
        {" 77 ", 77},
        {"2147483647", 2147483647u},
        {"0", kLapMissingMs},  // would block every new best
        {"-5", kLapMissingMs},
        {"2147483648", kLapMissingMs},
        {"99999999999999999999", kLapMissingMs},
        {"12x", kLapMissingMs},
        {"abc", kLapMissingMs},
        {"", kLapMissingMs},
        {"NO EXIST", kLapMissingMs},
    };
    for (const Case& c : cases) {
        WriteIni(std::string("[COURSE_2M]\nBestLap=") + c.value + "\n");
        // The reset drops the previous case's records, so the value checked here comes from this
        // load.
        LapReset();
        LapLoadRecords();
        EXPECT_EQ(Best(2), c.ms) << '"' << c.value << '"';
        EXPECT_EQ(Best(0), kLapMissingMs) << "a section that is not there";
    }
    EXPECT_EQ(Ini(), "[COURSE_2M]\nBestLap=NO EXIST\n") << "a present file is only read";
}

TEST_F(LapTest, CoursesWithoutSectionAreNeverWritten) {
    LapLoadRecords();
    const std::string before = Ini();
    for (int id = kLapSections; id < kLapSlots; ++id) {
        LapSelectCourse(id);
        EXPECT_TRUE(LapSubmitTime(1000)) << "kept in memory: " << id;
        EXPECT_FALSE(LapSaveRecord()) << id;
        EXPECT_EQ(LapGetRecord(nullptr), 1000u) << id;
    }
    EXPECT_EQ(Ini(), before);
}

TEST_F(LapTest, IdsOutsideTheTableSelectNothing) {
    LapLoadRecords();
    const std::string before = Ini();
    for (int id : {-1, 27, 1000, INT32_MIN}) {
        LapSelectCourse(id);
        EXPECT_FALSE(LapSubmitTime(1)) << id;
        EXPECT_FALSE(LapSaveRecord()) << id;
        // Filled with ones so that a zero total shows the call wrote it.
        LapTime t = {1, 1, 1, 1, 1};
        EXPECT_EQ(LapGetRecord(&t), 0u) << id;
        EXPECT_EQ(t.total, 0u) << id;
    }
    EXPECT_EQ(Ini(), before);
    for (int id = 0; id < kLapSlots; ++id) EXPECT_EQ(Best(id), kLapMissingMs) << "untouched " << id;
}
