/*
 * Tests the recording and replay of pad input, its file format, and the log of racer contacts.
 * Samples go in through the recording call and come back through a cursor per channel or by index,
 * while files are checked against an independent writer from the tools library. The game mode
 * steers much of the behaviour: it decides which channels a reset clears, which ones record, and
 * whether a course's file is saved or loaded. Channels, log and game info are global state, so the
 * fixture resets them around each test, and the order of mode change, reset and recording matters
 * within a test.
 */
#include "k3/race/ghost.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "k3/shell/gameinfo.h"
#include "k3/shell/pf_pad.h"
#include "platform/plat.h"
#include "tests/support/temp_dir.h"
#include "tools/lib/datadir.h"
#include "tools/lib/ghostfile.h"

namespace {
namespace fs = std::filesystem;

// A sample whose every field tells its index and run apart, negative sticks included.
PadRecord Sample(int i, int run) {
    // Sample(3, 1), for example, has analogA 255, analogB 10, stickX -124, stickY 117, held
    // 0x20003, pressed 0x301 and released ~4. The modulo keeps both sticks within -128..127. Index
    // and run stay apart in the held and pressed words as long as the index is below 65536 and the
    // run below 256.
    PadRecord s;
    s.analogA = int16_t(i % 2 ? 255 : 0);
    s.analogB = int16_t(run * 7 + i % 256);
    s.stickX = int16_t(-128 + (i + run) % 256);
    s.stickY = int16_t(127 - (i * 3 + run) % 256);
    s.held = 0x10000u * uint32_t(run + 1) + uint32_t(i);
    s.pressed = uint32_t(i) << 8 | uint32_t(run);
    s.released = ~uint32_t(i + run);
    return s;
}

std::vector<PadRecord> Samples(int n, int run) {
    std::vector<PadRecord> v;
    for (int i = 0; i < n; ++i) v.push_back(Sample(i, run));
    return v;
}

const uint8_t kNoContacts[10] = {};

// Compares raw bytes, so padding inside the record would count too; this works because the seven
// fields fill its 20 bytes.
bool Same(const PadRecord& a, const PadRecord& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The call takes the button words first, then sticks, then analog values, which is not the order
// in which Sample fills the fields.
void Record(int channel, const PadRecord& s) {
    GhostRecordPad(channel, s.held, s.pressed, s.released, s.stickX, s.stickY, s.analogA, s.analogB);
}

// Moves the channel's cursor on by one while samples remain. The flag in more tells a recorded
// neutral sample from the end of the run, which the returned record alone cannot do.
PadRecord Read(int channel, bool* more = nullptr) {
    PadRecord s;
    const bool m = GhostReadPad(channel, &s.held, &s.pressed, &s.released, &s.stickX, &s.stickY,
                                &s.analogA, &s.analogB);
    if (more) *more = m;
    return s;
}

// A file that cannot be opened gives an empty vector, so callers compare the size or the contents.
// Binary mode prevents newline conversion.
std::vector<uint8_t> Slurp(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// Mode 2 on course id 5 (digits 0, 1, 2) in a working directory with the data folders.
class GhostTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure here makes gtest skip the test body, so no test runs without its
        // folders.
        ASSERT_TRUE(ToolMakeDataDirs(dir_.path()));
        GameInfoReset();
        SetMode(2);
        GameInfoSet(2, 0, 0, 0);
        GameInfoSet(3, 0, 0, 1);
        GameInfoSet(4, 0, 0, 2);
        // Comes after the mode is set because the reset depends on it: in mode 8 it would leave
        // channel 1 and up filled.
        GhostReset();
    }
    void TearDown() override {
        GameInfoReset();
        GhostReset();
    }
    static void SetMode(int mode) { GameInfoSet(0, 0, 0, mode); }
    // Appends to what the channel already holds, and goes through the normal recording path. Its
    // limits therefore apply: a full channel takes no more, and in mode 8 channels from 1 up
    // ignore the samples.
    static void RecordRun(int channel, int n, int run) {
        for (const PadRecord& s : Samples(n, run)) Record(channel, s);
    }
    // Must name the same file that the module derives from the course digits set in SetUp.
    std::string Course() const { return dir_ / "Data/demo/ghost_5.dat"; }

    TempDir dir_;
    // Declared after dir_ because it is built from its path. Members are destroyed in reverse
    // order, so this one goes before the folder does.
    WorkingDir cwd_{dir_.path()};
};

TEST_F(GhostTest, LongRunFileHoldsCountAndFirstSamples) {
    // 3000 samples are more than the 2700 per channel that a file holds.
    RecordRun(0, 3000, 0);
    ASSERT_EQ(GhostGetCount(0), 3000);
    ASSERT_TRUE(GhostWriteFile("./Data/demo/run.dat"));
    const std::vector<uint8_t> bytes = Slurp(dir_ / "Data/demo/run.dat");
    // Two 4-byte counts plus 2 channels of 2700 samples at 20 bytes: 8 + 108000 = 108008.
    ASSERT_EQ(bytes.size(), 108008u);
    // The game's file is the writer's file of the same run, byte for byte.
    ToolGhostFile want = ToolMakeGhostFile(Samples(3000, 0), {});
    EXPECT_EQ(bytes, ToolEncodeGhostFile(want));

    // Empties channel 0, so the samples checked below come from the file and not from the
    // recording.
    GhostReset();
    ASSERT_EQ(GhostReadFile("./Data/demo/run.dat"), 1);
    EXPECT_EQ(GhostGetCount(0), 3000);
    EXPECT_EQ(GhostGetCount(1), 0);
    for (int i = 0; i < 2700; ++i) ASSERT_TRUE(Same(Read(0), Sample(i, 0))) << "sample " << i;
    // The file ends at 2700 samples; the count runs on with neutral input.
    bool more = false;
    for (int i = 2700; i < 3000; ++i) {
        ASSERT_TRUE(Same(Read(0, &more), PadRecord{})) << "sample " << i;
        ASSERT_TRUE(more);
    }
    EXPECT_TRUE(Same(Read(0, &more), PadRecord{}));
    EXPECT_FALSE(more);
    // The read past the end did not move the cursor beyond the count.
    EXPECT_EQ(GhostGetCursor(0), 3000);
}

TEST_F(GhostTest, WriterFileReadsBackAndRewindsEveryCursor) {
    RecordRun(2, 5, 9);
    RecordRun(3, 4, 8);
    // Moves the cursors of channels 2 and 3 off zero; otherwise the rewind check below would prove
    // nothing for them.
    Read(2);
    Read(3);
    // One short run and one that fills the file's 2700 slots exactly.
    const ToolGhostFile g = ToolMakeGhostFile(Samples(7, 1), Samples(2700, 2));
    ASSERT_TRUE(ToolWriteGhostFile(Course(), g));
    ASSERT_EQ(GhostReadFile("./Data/demo/ghost_5.dat"), 1);
    EXPECT_EQ(GhostGetCount(0), 7);
    EXPECT_EQ(GhostGetCount(1), 2700);
    for (int c = 0; c < kGhostChannels; ++c) EXPECT_EQ(GhostGetCursor(c), 0) << "channel " << c;
    EXPECT_EQ(GhostGetCount(2), 5) << "channels 2 and 3 keep their samples";
    for (int i = 0; i < 2700; ++i) ASSERT_TRUE(Same(*GhostGetSample(1, i), Sample(i, 2)));
    EXPECT_TRUE(Same(*GhostGetSample(0, 6), Sample(6, 1)));
    EXPECT_TRUE(Same(*GhostGetSample(1, 2700), PadRecord{}));
    // Written back unchanged.
    ASSERT_TRUE(GhostWriteFile("./Data/demo/again.dat"));
    EXPECT_EQ(Slurp(dir_ / "Data/demo/again.dat"), ToolEncodeGhostFile(g));
}

TEST_F(GhostTest, BadFilesAreRefusedAndChangeNothing) {
    struct Case {
        const char* what;
        // The counts and size go to the writer, so a case can have a sound size with a bad count
        // or the reverse.
        int32_t count0, count1;
        size_t size;
        // False leaves no file at all, which differs from a file of size 0.
        bool write;
    };
    const Case cases[] = {
        {"missing", 0, 0, 0, false},
        {"empty", 0, 0, 0, true},
        {"short by one", 5, 5, kToolGhostFileSize - 1, true},
        {"counts only", 5, 5, 8, true},
        {"long by one", 5, 5, kToolGhostFileSize + 1, true},
        {"twice as long", 5, 5, 2 * kToolGhostFileSize, true},
        {"count -1", -1, 5, kToolGhostFileSize, true},
        {"count 20001", 5, 20001, kToolGhostFileSize, true},
        {"negative huge", int32_t(0x80000000u), 0, kToolGhostFileSize, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Sets up a known state: counts 4, 6 and 2 on channels 0, 1 and 3, with cursors at 1, 2
        // and 1. A refused file must leave these alone, including channel 3, whose cursor a
        // successful read would rewind.
        GhostReset();
        RecordRun(0, 4, 3);
        RecordRun(1, 6, 4);
        RecordRun(3, 2, 5);
        Read(0);
        Read(1);
        Read(1);
        Read(3);
        const std::string path = dir_ / "Data/demo/bad.dat";
        fs::remove(path);
        if (c.write) {
            ToolGhostFile g;
            g.count[0] = c.count0;
            g.count[1] = c.count1;
            // Runs 6 and 7 differ from runs 3 and 4 in memory, so samples copied before the
            // refusal would show up below.
            g.samples[0] = Samples(2700, 6);
            g.samples[1] = Samples(2700, 7);
            ASSERT_TRUE(ToolWriteGhostFileSized(path, g, c.size));
        }
        EXPECT_EQ(GhostReadFile("./Data/demo/bad.dat"), 0);
        EXPECT_EQ(GhostGetCount(0), 4);
        EXPECT_EQ(GhostGetCount(1), 6);
        EXPECT_EQ(GhostGetCursor(0), 1);
        EXPECT_EQ(GhostGetCursor(1), 2);
        EXPECT_EQ(GhostGetCursor(3), 1);
        EXPECT_TRUE(Same(*GhostGetSample(0, 3), Sample(3, 3)));
        EXPECT_TRUE(Same(*GhostGetSample(1, 5), Sample(5, 4)));
    }
    // The module must refuse a null or empty path, and a path that names a folder, just as it does
    // a bad file.
    EXPECT_EQ(GhostReadFile(nullptr), 0);
    EXPECT_EQ(GhostReadFile(""), 0);
    EXPECT_EQ(GhostReadFile("./Data/demo"), 0) << "a folder";
}

TEST_F(GhostTest, CountsAtTheLimitsAreRead) {
    struct Case {
        int32_t count0, count1;
    };
    // 20000 is the highest count accepted, as 20001 is refused above. The last pair stays loaded
    // after the loop, so the replay below runs channel 0 to 2701 and channel 1 to 20000.
    for (const Case& c : {Case{0, 0}, Case{20000, 2701}, Case{2701, 20000}}) {
        SCOPED_TRACE(testing::Message() << c.count0 << ", " << c.count1);
        ToolGhostFile g;
        g.count[0] = c.count0;
        g.count[1] = c.count1;
        g.samples[0] = Samples(2700, 1);
        g.samples[1] = Samples(2700, 2);
        ASSERT_TRUE(ToolWriteGhostFile(Course(), g));
        ASSERT_EQ(GhostReadFile("./Data/demo/ghost_5.dat"), 1);
        EXPECT_EQ(GhostGetCount(0), c.count0);
        EXPECT_EQ(GhostGetCount(1), c.count1);
    }
    // Count 2701: the last sample lies past the file and reads neutral, on
    // both channels; the replay ends where the count says.
    for (int ch = 0; ch < 2; ++ch) {
        const int32_t n = GhostGetCount(ch);
        bool more = false;
        for (int32_t i = 0; i < n; ++i) {
            const PadRecord s = Read(ch, &more);
            ASSERT_TRUE(more);
            // Channel 0 was written with run 1 and channel 1 with run 2, hence ch + 1. From index
            // 2700 on, the expected record is neutral although the flag stays true.
            ASSERT_TRUE(Same(s, i < 2700 ? Sample(i, ch + 1) : PadRecord{})) << ch << ": " << i;
        }
        EXPECT_TRUE(Same(Read(ch, &more), PadRecord{}));
        EXPECT_FALSE(more);
    }
    // Lookup by index is bounded by the channel's capacity and not by its count, so 20000 is the
    // first index with no slot.
    EXPECT_EQ(GhostGetSample(0, 20000), nullptr);
    EXPECT_EQ(GhostGetSample(4, 0), nullptr);
    EXPECT_EQ(GhostGetSample(0, -1), nullptr);
}

TEST_F(GhostTest, ReadingPastTheCountGivesNeutralFalse) {
    RecordRun(0, 3, 1);
    bool more = false;
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(Same(Read(0, &more), Sample(i, 1)));
        EXPECT_TRUE(more);
    }
    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(Same(Read(0, &more), PadRecord{}));
        EXPECT_FALSE(more);
    }
    // Two further reads left the cursor at the count.
    EXPECT_EQ(GhostGetCursor(0), 3);
    // An invalid channel answers like an exhausted one: neutral input and false.
    EXPECT_TRUE(Same(Read(-1, &more), PadRecord{}));
    EXPECT_FALSE(more);
    Record(4, Sample(0, 0));  // no such channel: ignored
    EXPECT_EQ(GhostGetCount(4), 0);
}

TEST_F(GhostTest, FullChannelStopsRecording) {
    // The last five samples have no room and must be dropped without overwriting the final slot.
    RecordRun(1, kGhostMaxSamples + 5, 2);
    EXPECT_EQ(GhostGetCount(1), kGhostMaxSamples);
    EXPECT_TRUE(Same(*GhostGetSample(1, kGhostMaxSamples - 1), Sample(kGhostMaxSamples - 1, 2)));
}

TEST_F(GhostTest, ResetClearsAllButReleasedWords) {
    RecordRun(0, 3, 1);
    RecordRun(1, 3, 2);
    GhostReset();
    for (int c = 0; c < 2; ++c) {
        EXPECT_EQ(GhostGetCount(c), 0);
        // Slots stay readable by index although the count is 0, which lets the test see what the
        // reset left in them. Channel c was recorded with run c + 1, so on channel 0 slot 2 keeps
        // released = ~(2 + 1) and is zero elsewhere.
        PadRecord want{};
        want.released = Sample(2, c + 1).released;
        EXPECT_TRUE(Same(*GhostGetSample(c, 2), want)) << "channel " << c;
    }
}

TEST_F(GhostTest, ModeEightKeepsTheGhostChannel) {
    // Recorded while still in mode 2, because mode 8 would refuse channels 1 and 2.
    RecordRun(0, 5, 1);
    RecordRun(1, 4, 2);
    RecordRun(2, 3, 3);
    Read(1);
    Read(1);
    SetMode(8);
    GhostReset();
    EXPECT_EQ(GhostGetCount(0), 0);
    EXPECT_EQ(GhostGetCount(1), 4);
    // The two reads above had moved this cursor to 2; the reset keeps the samples but rewinds it
    // for the coming race.
    EXPECT_EQ(GhostGetCursor(1), 0);
    EXPECT_EQ(GhostGetCount(2), 3) << "only channel 0 is cleared";
    EXPECT_TRUE(Same(*GhostGetSample(1, 3), Sample(3, 2)));
    // Channel 1 and up record nothing in mode 8; channel 0 does.
    Record(1, Sample(9, 9));
    Record(2, Sample(9, 9));
    Record(0, Sample(9, 9));
    EXPECT_EQ(GhostGetCount(1), 4);
    EXPECT_EQ(GhostGetCount(2), 3);
    EXPECT_EQ(GhostGetCount(0), 1);

    // A replay rewinds channel 1 alone.
    Read(0);
    Read(1);
    GhostPrepareReplay();
    EXPECT_EQ(GhostGetCursor(1), 0);
    EXPECT_EQ(GhostGetCursor(0), 1);
    // Outside mode 8 the same call must do nothing, so the cursor is moved once more and has to
    // stay at 1.
    SetMode(2);
    Read(1);
    GhostPrepareReplay();
    EXPECT_EQ(GhostGetCursor(1), 1) << "outside mode 8 nothing is rewound";
}

TEST_F(GhostTest, CourseGhostBecomesChannelOne) {
    struct Case {
        const char* what;
        // Passed to the load call, where a nonzero value selects the demo file instead of the
        // course's own.
        int demoFlag;
        const char* file;
    };
    const Case cases[] = {
        {"course ghost", 0, "Data/demo/ghost_5.dat"},
        {"demo ghost", 1, "Data/demo/ghost_demo.dat"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetMode(8);
        // Both files are removed so that just the one under test exists; loading the wrong one
        // would then find nothing.
        fs::remove(dir_ / "Data/demo/ghost_5.dat");
        fs::remove(dir_ / "Data/demo/ghost_demo.dat");
        // The file's second channel holds 10 samples of run 2. The load has to replace them with a
        // copy of channel 0, so channel 1 ends with 3000 samples of run 1.
        ASSERT_TRUE(ToolWriteGhostFile(dir_ / c.file, ToolMakeGhostFile(Samples(3000, 1), Samples(10, 2))));
        GhostLoadForCourse(c.demoFlag);
        EXPECT_EQ(GhostGetCount(0), 3000);
        EXPECT_EQ(GhostGetCount(1), 3000);
        EXPECT_EQ(GhostGetCursor(1), 0);
        for (int i = 0; i < 2700; ++i) ASSERT_TRUE(Same(*GhostGetSample(1, i), Sample(i, 1)));
        // The live race keeps the ghost, which runs neutral past the file's samples.
        GhostReset();
        bool more = false;
        // Uses up the samples stored in the file. The next read lies between 2700 and the count of
        // 3000, so it is neutral but still reports more.
        for (int i = 0; i < 2700; ++i) Read(1);
        EXPECT_TRUE(Same(Read(1, &more), PadRecord{}));
        EXPECT_TRUE(more);
    }
}

TEST_F(GhostTest, MissingCourseGhostLeavesChannelOneEmpty) {
    SetMode(8);
    RecordRun(0, 50, 1);  // the last run, maybe of another course
    GhostLoadForCourse(0);
    // The old run stays in channel 0 but must not be copied to channel 1, where it would race as
    // this course's ghost.
    EXPECT_EQ(GhostGetCount(0), 50);
    EXPECT_EQ(GhostGetCount(1), 0);
    bool more = true;
    EXPECT_TRUE(Same(Read(1, &more), PadRecord{}));
    EXPECT_FALSE(more);
    // A damaged course file counts as missing.
    ASSERT_TRUE(ToolWriteGhostFileSized(Course(), ToolMakeGhostFile(Samples(9, 1), Samples(9, 1)), 100));
    GhostLoadForCourse(0);
    EXPECT_EQ(GhostGetCount(1), 0);
}

TEST_F(GhostTest, SaveAndLoadOnlyInRecordModes) {
    struct Case {
        int mode;
        bool active;
    };
    const Case cases[] = {{1, false}, {2, true}, {3, false}, {4, false}, {8, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode);
        fs::remove(Course());
        // Recording is done in mode 2 for all cases, since mode 8 would drop the samples for
        // channel 1. The mode under test is set afterwards.
        SetMode(2);
        GhostReset();
        RecordRun(0, 20, c.mode);
        RecordRun(1, 30, 40);
        SetMode(c.mode);
        EXPECT_EQ(GhostSaveForCourse(), c.active);
        EXPECT_EQ(fs::exists(Course()), c.active);

        // Seven samples stand apart from the 20 and 30 in memory. An active mode loads them and
        // copies channel 0 over channel 1, giving 7 and 7; an inactive one leaves 20 and 30.
        ASSERT_TRUE(ToolWriteGhostFile(Course(), ToolMakeGhostFile(Samples(7, 50), {})));
        GhostLoadForCourse(0);
        EXPECT_EQ(GhostGetCount(0), c.active ? 7 : 20);
        EXPECT_EQ(GhostGetCount(1), c.active ? 7 : 30);
    }
}

TEST_F(GhostTest, FailedSaveKeepsTheOldFile) {
    RecordRun(0, 10, 1);
    ASSERT_TRUE(GhostSaveForCourse());
    const std::vector<uint8_t> old = Slurp(Course());
    ASSERT_EQ(old.size(), 108008u);
    // A folder stands where the temporary file would go.
    ASSERT_TRUE(fs::create_directory(Course() + ".tmp"));
    // Adds to the first run, so channel 0 now holds 20 samples and a save that went through would
    // change the file.
    RecordRun(0, 10, 2);
    EXPECT_FALSE(GhostSaveForCourse());
    EXPECT_EQ(Slurp(Course()), old);
    fs::remove(Course() + ".tmp");
    EXPECT_FALSE(GhostWriteFile("./Data/nowhere/ghost.dat"));
    EXPECT_FALSE(GhostWriteFile(nullptr));
    // With the obstacle gone the same save succeeds, which shows that the failed attempt did not
    // spoil the recording.
    EXPECT_TRUE(GhostSaveForCourse());
    EXPECT_NE(Slurp(Course()), old);
}

TEST_F(GhostTest, ContactLogPacksExactOnes) {
    // The 2 here and the 255 below are nonzero but not exactly 1, so both must read back as 0.
    const uint8_t a[10] = {1, 0, 2, 1, 0, 0, 0, 0, 0, 1};
    const uint8_t b[10] = {0, 1, 0, 0, 1, 1, 0, 0, 255, 0};
    GhostRecordContacts(a);
    GhostRecordContacts(b);
    uint8_t got[10];
    ASSERT_TRUE(GhostReadContacts(got));
    const uint8_t wantA[10] = {1, 0, 0, 1, 0, 0, 0, 0, 0, 1};
    EXPECT_EQ(std::memcmp(got, wantA, 10), 0);
    ASSERT_TRUE(GhostReadContacts(got));
    const uint8_t wantB[10] = {0, 1, 0, 0, 1, 1, 0, 0, 0, 0};
    EXPECT_EQ(std::memcmp(got, wantB, 10), 0);
    // Past the written words outside a demo: the cleared log reads on.
    std::memset(got, 7, sizeof got);
    EXPECT_TRUE(GhostReadContacts(got));
    EXPECT_EQ(std::memcmp(got, kNoContacts, 10), 0);
}

TEST_F(GhostTest, ContactLogInADemoStopsAtItsEnd) {
    // Setting this entry to 2 makes the log behave as in a demo, where reading ends with the
    // written words.
    GameInfoSet(21, 0, 0, 2);
    const uint8_t a[10] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    GhostRecordContacts(a);
    uint8_t got[10];
    EXPECT_TRUE(GhostReadContacts(got));  // word 0
    // One word was written, so the write index is 1. The stop applies once the read index has
    // passed it: indices 0 and 1 still read, and index 2 fails.
    EXPECT_TRUE(GhostReadContacts(got));  // read index at the write index: word 1, cleared
    std::memset(got, 7, sizeof got);
    EXPECT_FALSE(GhostReadContacts(got));
    // Reading past the end of a demo returns false and clears the first two entries, so a caller
    // with more racers finds its old values in the rest.
    EXPECT_EQ(got[0], 0);
    EXPECT_EQ(got[1], 0);
    EXPECT_EQ(got[2], 7) << "only racers 0 and 1 are cleared";
}

TEST_F(GhostTest, ContactLogCapsAtItsLength) {
    const uint8_t one[10] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    const uint8_t last[10] = {1, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    // Fills all words but one, so the differing word that follows lands in the last slot and shows
    // whether a later write replaced it.
    for (int i = 0; i < kGhostLogWords - 1; ++i) GhostRecordContacts(one);
    GhostRecordContacts(last);
    GhostRecordContacts(one);  // full: dropped
    uint8_t got[10];
    for (int i = 0; i < kGhostLogWords - 1; ++i) ASSERT_TRUE(GhostReadContacts(got));
    ASSERT_TRUE(GhostReadContacts(got));
    EXPECT_EQ(std::memcmp(got, last, 10), 0);
    std::memset(got, 7, sizeof got);
    // Every word has been read. Unlike the stop in a demo, running off the log's end clears all
    // ten entries.
    EXPECT_FALSE(GhostReadContacts(got));
    EXPECT_EQ(std::memcmp(got, kNoContacts, 10), 0);
    // A new race clears the log.
    GhostReset();
    EXPECT_TRUE(GhostReadContacts(got));
    EXPECT_EQ(std::memcmp(got, kNoContacts, 10), 0);
}

}  // namespace
