// Course records and record codes: the record file read, replaced and left
// alone when damaged; code lines that decode to course, mech and time.
#include "k3/shell/rec.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "k3/shell/pf_obj.h"
#include "tests/support/temp_dir.h"
#include "tools/lib/recfile.h"

namespace fs = std::filesystem;

namespace {

// Checks the course record table and the code file against bytes, lines and texts prepared
// independently by the tool library or by hand. RecTest gives each test its own Data folder and an
// emptied table, since the records live in state shared by the whole process. The record tests
// write a file, load it, and compare table and file; where a load must discard something, a record
// is planted in memory first. The code tests append or build a code, then decode it with the
// tool's parser and compare the fields. Failures are provoked by putting a folder where a file is
// expected.
constexpr RecCourseRecord kNone = {-1, 5401};

// Binary mode keeps the bytes exact for comparison. A file that can't be opened gives an empty
// string, just like an empty file, so tests that care whether it exists check that separately.
std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Splits on '\n' and drops it. A last line without its newline still counts, so this can't show
// that the file ends properly.
std::vector<std::string> Lines(const std::string& path) {
    std::istringstream in(Slurp(path));
    std::vector<std::string> out;
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

// Taking the array by reference fixes its length at kRecCourses, so a shorter table doesn't
// compile.
void ExpectTable(const RecCourseRecord (&want)[kRecCourses]) {
    for (int e = 0; e < kRecCourses; ++e) {
        EXPECT_EQ(RecGetCourseRecord(e).mech, want[e].mech) << "entry " << e;
        EXPECT_EQ(RecGetCourseRecord(e).time, want[e].time) << "entry " << e;
    }
}

void ExpectNoRecords() {
    RecCourseRecord none[kRecCourses];
    for (RecCourseRecord& r : none) r = kNone;
    ExpectTable(none);
}

// The game's Data folder in a temporary working directory.
class RecTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(dir_ / "Data");
        // The table outlives a single test, so records set by an earlier one would leak into this
        // one without this.
        RecClearCourseRecords();
    }
    std::string RecordFile() const { return dir_ / "Data/vorkan2.01.ini"; }
    std::string CodeFile() const { return dir_ / "Data/password.txt"; }

    // Must stay declared before cwd_, whose initializer uses its path; members are also destroyed
    // in reverse, so cwd_ goes first.
    TempDir dir_;
    WorkingDir cwd_{dir_.path()};
};

// The filled entries sit at the edges of the valid ranges: entry 4 has the highest mech, 11, with
// the shortest time, 1, and entry 9 has mech 0 with 5401, the time an empty entry also carries.
// Entry 9 is still a record, because its mech is not -1.
RecCourseRecord Table(int e) {
    // A few records among empty entries.
    switch (e) {
    case 0: return {3, 2400};
    case 4: return {11, 1};
    case 9: return {0, 5401};
    default: return kNone;
    }
}

void FillTable(RecCourseRecord (&t)[kRecCourses]) {
    for (int e = 0; e < kRecCourses; ++e) t[e] = Table(e);
}

}  // namespace

TEST_F(RecTest, NoFileAtStartGivesTenEmptyRecordsAndWritesThem) {
    // Planted so that the load has to clear the table; without it, an untouched table would pass
    // as well.
    ASSERT_TRUE(RecSetCourseRecord(2, 5, 100));
    RecLoadCourseRecords();
    ExpectNoRecords();
    RecCourseRecord none[kRecCourses];
    for (RecCourseRecord& r : none) r = kNone;
    const std::vector<uint8_t> want = ToolCourseRecordBytes(none);
    EXPECT_EQ(Slurp(RecordFile()), std::string(want.begin(), want.end()));
}

TEST_F(RecTest, RecordsReadBackAndANewerRecordReplacesTheFileWhole) {
    RecCourseRecord t[kRecCourses];
    FillTable(t);
    std::string error;
    ASSERT_TRUE(ToolWriteCourseRecords(RecordFile(), t, &error)) << error;
    RecLoadCourseRecords();
    ExpectTable(t);

    // One frame below the 2400 that entry 0 holds in the file.
    ASSERT_TRUE(RecSetCourseRecord(0, 7, 2399));
    ASSERT_TRUE(RecSaveCourseRecords());
    t[0] = {7, 2399};
    const std::vector<uint8_t> want = ToolCourseRecordBytes(t);
    EXPECT_EQ(Slurp(RecordFile()), std::string(want.begin(), want.end()));
    EXPECT_FALSE(fs::exists(RecordFile() + ".tmp"));
    // Empties the memory first, so the match below can come only from the file.
    RecClearCourseRecords();
    RecLoadCourseRecords();
    ExpectTable(t);
}

TEST_F(RecTest, FailedWriteKeepsTheOldFile) {
    RecCourseRecord t[kRecCourses];
    FillTable(t);
    ASSERT_TRUE(ToolWriteCourseRecords(RecordFile(), t, nullptr));
    const std::string before = Slurp(RecordFile());
    // A folder under the temporary name keeps the save from creating its temporary file there.
    fs::create_directory(RecordFile() + ".tmp");
    RecLoadCourseRecords();
    ASSERT_TRUE(RecSetCourseRecord(5, 1, 999));
    EXPECT_FALSE(RecSaveCourseRecords());
    EXPECT_EQ(Slurp(RecordFile()), before);
    // The record stays in memory until the file is read again.
    EXPECT_EQ(RecGetCourseRecord(5).time, 999);
    RecLoadCourseRecords();
    ExpectTable(t);
}

TEST_F(RecTest, StaleTemporaryFileIsIgnoredAndReplaced) {
    RecCourseRecord t[kRecCourses];
    FillTable(t);
    ASSERT_TRUE(ToolWriteCourseRecords(RecordFile(), t, nullptr));
    RecCourseRecord other[kRecCourses];
    for (RecCourseRecord& r : other) r = {2, 3000};
    // Cut to 37 bytes and filled with different records, so reading it by mistake would show up in
    // the table.
    ASSERT_TRUE(ToolWriteDamagedCourseRecords(RecordFile() + ".tmp", other, 37));
    RecLoadCourseRecords();
    ExpectTable(t);
    ASSERT_TRUE(RecSaveCourseRecords());
    EXPECT_FALSE(fs::exists(RecordFile() + ".tmp"));
    const std::vector<uint8_t> want = ToolCourseRecordBytes(t);
    EXPECT_EQ(Slurp(RecordFile()), std::string(want.begin(), want.end()));
}

TEST_F(RecTest, DamagedFilesReadAsNoRecordAndStayAsTheyAre) {
    // A file of the wrong size means no records at all; a bad entry means
    // no record for that entry.
    struct Case {
        const char* name;
        size_t size;
        RecCourseRecord bad;  // written at entry 6
    };
    // A whole file is 80 bytes, ten entries of 8. Valid records have mech 0 to 11 and time 1 to
    // 5401, so 0 and 5402 are the nearest bad times. The sizes 79 and 81 test both sides of the
    // exact length, with a valid entry 6 so that only the size is at fault.
    const Case cases[] = {
        {"empty", 0, {1, 100}},         {"79 bytes", 79, {1, 100}},  {"81 bytes", 81, {1, 100}},
        {"mech 12", 80, {12, 100}},     {"mech -2", 80, {-2, 100}},  {"time 0", 80, {1, 0}},
        {"time -1", 80, {1, -1}},       {"time 5402", 80, {1, 5402}}, {"time 17576", 80, {1, 17576}},
        {"mech -1 with a time", 80, {-1, 300}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecCourseRecord t[kRecCourses];
        FillTable(t);
        t[6] = c.bad;
        ASSERT_TRUE(ToolWriteDamagedCourseRecords(RecordFile(), t, c.size));
        const std::string before = Slurp(RecordFile());
        // Entry 6 holds a valid record before the load, so a loader that merely skipped the bad
        // entry would leave this one behind.
        ASSERT_TRUE(RecSetCourseRecord(6, 4, 50));
        RecLoadCourseRecords();
        if (c.size == 80) {
            // Puts entry 6 back to empty, which is what Table(6) gives; the other entries must
            // survive the bad one.
            FillTable(t);
            ExpectTable(t);
        } else {
            ExpectNoRecords();
        }
        // Unlike a missing file, which the load creates, a damaged one must not be rewritten.
        EXPECT_EQ(Slurp(RecordFile()), before);
    }
}

TEST_F(RecTest, FolderOfTheFileNameReadsAsNoRecordAndStays) {
    fs::create_directory(RecordFile());
    ASSERT_TRUE(RecSetCourseRecord(1, 4, 50));
    RecLoadCourseRecords();
    ExpectNoRecords();
    EXPECT_TRUE(fs::is_directory(RecordFile()));
}

TEST_F(RecTest, TableAccessKeepsToItsEntriesAndValidRecords) {
    EXPECT_EQ(RecGetCourseRecord(-1).mech, -1);
    EXPECT_EQ(RecGetCourseRecord(10).time, 5401);
    EXPECT_FALSE(RecSetCourseRecord(10, 1, 100));
    EXPECT_FALSE(RecSetCourseRecord(-1, 1, 100));
    for (RecCourseRecord bad : {RecCourseRecord{12, 100}, {-1, 100}, {1, 0}, {1, 5402}}) {
        EXPECT_FALSE(RecSetCourseRecord(3, bad.mech, bad.time));
        EXPECT_EQ(RecGetCourseRecord(3).mech, -1);
    }
    // Both upper limits are themselves valid.
    EXPECT_TRUE(RecSetCourseRecord(3, 11, 5401));
    EXPECT_EQ(RecGetCourseRecord(3).mech, 11);
}

TEST_F(RecTest, WriterRefusesWhatTheGameWouldNotRead) {
    RecCourseRecord t[kRecCourses];
    FillTable(t);
    // Mech 12 is one past the last. The error must name this entry, and no file may be left
    // behind.
    t[2] = {12, 100};
    std::string error;
    EXPECT_FALSE(ToolWriteCourseRecords(RecordFile(), t, &error));
    EXPECT_NE(error.find("entry 2"), std::string::npos);
    EXPECT_FALSE(fs::exists(RecordFile()));
}

TEST_F(RecTest, CodesDecodeToCourseMechAndTimeInAllThreeLayouts) {
    struct Case {
        int32_t course, mech, time, coded;
    };
    // The time is coded as three base-26 digits, so it is held to 0 to 17575 (26 * 26 * 26 - 1):
    // -1 becomes 0 and 20000 becomes 17575. The last case, 703 = 1 * 676 + 1 * 26 + 1, has the
    // digits 1, 1, 1.
    const Case cases[] = {
        {0, 0, 2999, 2999}, {9, 11, 1, 1},         {5, 6, 5400, 5400},
        {3, 2, 0, 0},       {7, 9, -1, 0},         {2, 4, 20000, 17575},
        {8, 1, 17575, 17575}, {1, 10, 676 + 26 + 1, 703},
    };
    std::set<int> layouts;
    int lines = 0;
    // Each seed starts another random sequence, so that 40 of them reach all the layouts. The code
    // file is kept throughout, and the line count grows to 40 * 8 = 320.
    for (uint32_t seed = 1; seed <= 40; ++seed) {
        PfSeedRandom(seed);
        for (const Case& c : cases) {
            ASSERT_EQ(RecAppendRecordCode(c.course, c.mech, c.time), 0);
            const std::vector<std::string> all = Lines(CodeFile());
            ASSERT_EQ(all.size(), size_t(++lines));
            ToolRecordCode code;
            std::string text;
            ASSERT_TRUE(ToolParseRecordCodeLine(all.back(), &code, &text)) << all.back();
            EXPECT_EQ(code.course, c.course);
            EXPECT_EQ(code.mech, c.mech);
            EXPECT_EQ(code.time, c.coded);
            // rfind from position 0 can match only at the start, which makes this a prefix test.
            EXPECT_EQ(text.rfind(std::string(kRecMechNames[c.mech]) + ", " + kRecCourseNames[c.course] + ", ", 0),
                      0u);
            layouts.insert(code.layout);
        }
    }
    EXPECT_EQ(layouts, (std::set<int>{0, 1, 2}));
}

TEST_F(RecTest, CodeLettersFollowTheLayoutOfTheFirstRandomLetter) {
    // r = {0, 8, 16}: three codes, one per layout, built by hand from the table.
    const std::string a = kRecCodeAlphabet;
    auto A = [&](int i) { return a[size_t(i)]; };
    // 1352 + 130 + 7 = 1489.
    const int c = 4, m = 9, t = 2 * 676 + 5 * 26 + 7;  // digits 2, 5, 7
    const struct {
        int r[3];
        // Each random letter r has a partner at 25 - r. In the second case 8 pairs with 17, 1 with
        // 24 and 2 with 23; the remaining five letters are the course, the mech and the three time
        // digits.
        std::string want;
    } cases[] = {
        {{0, 1, 2}, {A(0), A(2), A(25), A(c), A(1), A(7), A(24), A(m), A(2), A(5), A(23)}},
        {{8, 1, 2}, {A(8), A(17), A(1), A(24), A(m), A(5), A(2), A(2), A(7), A(23), A(c)}},
        {{16, 1, 2}, {A(16), A(7), A(m), A(9), A(1), A(2), A(5), A(23), A(2), A(c), A(24)}},
    };
    for (const auto& k : cases) {
        char code[kRecCodeLetters + 1];
        ASSERT_TRUE(RecBuildCode(c, m, t, k.r, code));
        EXPECT_EQ(std::string(code), k.want);
        ToolRecordCode d;
        ASSERT_TRUE(ToolDecodeRecordCode(code, &d));
        EXPECT_EQ(d.time, t);
    }
    char code[kRecCodeLetters + 1];
    EXPECT_FALSE(RecBuildCode(10, 0, 1, cases[0].r, code));
    EXPECT_FALSE(RecBuildCode(0, 12, 1, cases[0].r, code));
    // A forged pair no longer adds up to 25.
    std::string forged = cases[0].want;
    // Picks a letter that surely differs from the present one. Position 2 holds A(25), the partner
    // of the leading A(0).
    forged[2] = forged[2] == 'Q' ? 'J' : 'Q';
    EXPECT_FALSE(ToolDecodeRecordCode(forged, nullptr));
    EXPECT_FALSE(ToolDecodeRecordCode(cases[0].want.substr(1), nullptr));
    EXPECT_FALSE(ToolDecodeRecordCode("QJXMVDKZRH1", nullptr));
}

TEST_F(RecTest, ThreeThousandFrameRecordPrintsOneThirtyNineNinetyFive) {
    // 2999 = 99 * 30 + 29, so the text shows 99 whole seconds as 01'39. The expected hundredths
    // are 95, not the 96 that 29 / 30 would give.
    ASSERT_EQ(RecAppendRecordCode(0, 0, 3000 - 1), 0);
    const std::vector<std::string> all = Lines(CodeFile());
    ASSERT_EQ(all.size(), 1u);
    ToolRecordCode code;
    std::string text;
    ASSERT_TRUE(ToolParseRecordCodeLine(all[0], &code, &text));
    EXPECT_EQ(text, std::string(kRecMechNames[0]) + ", " + kRecCourseNames[0] + ", 01'39''95");
    // Lines() hides a missing final newline, and without one the next code would join this line.
    EXPECT_EQ(Slurp(CodeFile()).back(), '\n');

    char buf[128];
    ASSERT_TRUE(RecFormatRecordText(3, 2, 0, buf, sizeof buf));
    EXPECT_EQ(std::string(buf), std::string(kRecMechNames[2]) + ", " + kRecCourseNames[3] + ", 00'00''00");
    // At 30 frames a second, 5400 frames are 180 seconds.
    ASSERT_TRUE(RecFormatRecordText(3, 2, 5400, buf, sizeof buf));
    EXPECT_NE(std::string(buf).find(", 03'00''00"), std::string::npos);
}

TEST_F(RecTest, CodeFileGrowsByWholeLinesAndFailuresKeepIt) {
    ASSERT_EQ(RecAppendRecordCode(1, 1, 100), 0);
    ASSERT_EQ(RecAppendRecordCode(2, 2, 200), 0);
    const std::string two = Slurp(CodeFile());
    EXPECT_EQ(Lines(CodeFile()).size(), 2u);

    fs::create_directory(CodeFile() + ".tmp");
    EXPECT_EQ(RecAppendRecordCode(3, 3, 300), -1);
    EXPECT_EQ(Slurp(CodeFile()), two);
    // Cleared so that the next two failures come from the course and mech numbers, not from the
    // blocked temporary file.
    fs::remove(CodeFile() + ".tmp");

    EXPECT_EQ(RecAppendRecordCode(10, 3, 300), -1);
    EXPECT_EQ(RecAppendRecordCode(3, 12, 300), -1);
    EXPECT_EQ(Slurp(CodeFile()), two);

    fs::remove(CodeFile());
    fs::create_directory(CodeFile());
    EXPECT_EQ(RecAppendRecordCode(3, 3, 300), -1);
    EXPECT_TRUE(fs::is_directory(CodeFile()));
}

// The source texts are UTF-8, so they are converted before being compared byte for byte. Mech
// names are padded with dots to 20 bytes: nine two-byte characters and two dots make 18 + 2.
TEST(RecNames, NameBytesAreTheCp932OfTheTexts) {
    const char* mechs[kRecMechs] = {
        "エッジハルキャット..", "サンダーヴェル......", "オロブル............",
        "タスクプラウラーＳＳ", "ヴェクシブレイカー..", "ロングマークスマンＬ",
        "ロングマークスマンＶ", "マークヴィクセン....", "ハルキャットゼロ....",
        "ヴェクシザウラーＤ..", "シグナルジャカル....", "タスクプラウラー....",
    };
    const char* courses[kRecCourses] = {
        "ヴァリス森林地帯",           "グレイサンド入り口周辺",
        "Dr.Q 私設基地",              "ゴルン総合実験施設",
        "グランポートシティ",         "ヴァリス森林地帯(ミラー)",
        "グレイサンド入り口周辺(ミラー)", "Dr.Q 私設基地(ミラー)",
        "ゴルン総合実験施設(ミラー)", "グランポートシティ(ミラー)",
    };
    iconv_t cd = iconv_open("CP932", "UTF-8");
    ASSERT_NE(cd, iconv_t(-1));
    auto cp932 = [&](const char* utf8) {
        std::string in = utf8;
        // Sized generously, then cut to what iconv wrote: ol counts the bytes left over.
        std::string out(in.size() * 2 + 8, '\0');
        char* ip = in.data();
        char* op = out.data();
        size_t il = in.size(), ol = out.size();
        // EXPECT rather than ASSERT, because ASSERT returns without a value and this lambda
        // returns a string.
        EXPECT_NE(iconv(cd, &ip, &il, &op, &ol), size_t(-1)) << utf8;
        out.resize(out.size() - ol);
        return out;
    };
    for (int m = 0; m < kRecMechs; ++m) {
        EXPECT_EQ(std::string(kRecMechNames[m]), cp932(mechs[m])) << "mech " << m;
        EXPECT_EQ(std::strlen(kRecMechNames[m]), 20u) << "mech " << m;
    }
    for (int c = 0; c < kRecCourses; ++c)
        EXPECT_EQ(std::string(kRecCourseNames[c]), cp932(courses[c])) << "course " << c;
    iconv_close(cd);
}
