/*
 * Checks the platform layer on its own: path lookup, whole-file replacement, recorded message
 * boxes, the tick clock and key code mapping. The file tests build a folder tree in a temporary
 * directory and look at the results on disk. Recording, clock mode and the working directory are
 * process-wide, so the tests that change them put them back at the end.
 */
#include "platform/plat.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/support/temp_dir.h"
#include "tools/lib/datadir.h"

namespace {
void Touch(const std::string& path, const std::string& text = "x") {
    // The stream is a temporary that closes at the end of the statement, so the file is complete
    // on disk before the next call looks for it.
    std::ofstream(path, std::ios::binary) << text;
}
std::string Slurp(const std::string& path) {
    std::vector<unsigned char> b;
    // The marker text keeps an absent file distinct from an empty one, which would give "".
    if (!PlatReadFile(path.c_str(), &b)) return "<missing>";
    return std::string(b.begin(), b.end());
}
}  // namespace

TEST(PathResolver, GameSpellingsReachTheDataFolders) {
    TempDir dir;
    ASSERT_TRUE(ToolMakeDataDirs(dir.path()));
    Touch(dir / "Data/TEX/a.tex");
    Touch(dir / "Data/TEX/b.tex");
    Touch(dir / "Data/demo/demo_1.dat");
    const std::string r = dir.path() + "/";
    // Backslashes become slashes, "." parts and doubled slashes drop out, and each part takes the
    // spelling found on disk: data\tex\A.TEX ends as Data/TEX/a.tex. In the missing.dat case the
    // folders are still corrected and just the last part stays as given.
    struct {
        std::string in, out;
    } cases[] = {
        {r + "DATA\\TEX\\a.tex", r + "Data/TEX/a.tex"},
        {r + "data\\tex\\A.TEX", r + "Data/TEX/a.tex"},
        {r + ".\\Data\\tex\\b.tex", r + "Data/TEX/b.tex"},
        {r + "./Data/demo//demo_1.dat", r + "Data/demo/demo_1.dat"},
        {r + "DATA\\DAT\\missing.dat", r + "Data/DAT/missing.dat"},
        {r + "NoSuch\\Dir\\x", r + "NoSuch/Dir/x"},  // the missing rest stays as written
        {r + "DATA\\MOD\\", r + "Data/MOD/"},
    };
    for (const auto& c : cases) EXPECT_EQ(PlatResolvePath(c.in.c_str()), c.out) << c.in;
    EXPECT_EQ(PlatResolvePath(nullptr), "");
    EXPECT_EQ(PlatOpenFile(nullptr, "rb"), nullptr);
    EXPECT_EQ(PlatOpenFile("", "rb"), nullptr);
    FILE* f = PlatOpenFile((r + "DATA\\DEMO\\DEMO_1.DAT").c_str(), "rb");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
}

TEST(PathResolver, RelativeToWorkingDirectory) {
    TempDir dir;
    ASSERT_TRUE(ToolMakeDataDirs(dir.path()));
    Touch(dir / "Data/Se/hit.wav");
    const auto old = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    // These checks are EXPECT and not ASSERT, so a failure still reaches the line that restores
    // the working directory.
    EXPECT_EQ(PlatResolvePath(".\\DATA\\se\\HIT.wav"), "Data/Se/hit.wav");
    EXPECT_EQ(PlatResolvePath(".\\"), "");
    EXPECT_EQ(PlatResolvePath("."), ".");
    EXPECT_EQ(PlatResolvePath("DATA\\SE\\hit.wav"), "Data/Se/hit.wav");
    std::filesystem::current_path(old);
}

TEST(AtomicWrite, ReplacesWholeOrKeepsOld) {
    TempDir dir;
    const std::string p = dir / "record.ini";
    ASSERT_TRUE(PlatWriteFileAtomic(p.c_str(), "first", 5));
    EXPECT_EQ(Slurp(p), "first");
    // Shorter than the old text on purpose: writing over it without truncating would leave
    // "2ndst".
    ASSERT_TRUE(PlatWriteFileAtomic(p.c_str(), "2nd", 3));
    EXPECT_EQ(Slurp(p), "2nd");
    EXPECT_FALSE(std::filesystem::exists(p + ".tmp"));
    // The temporary file cannot be made (a folder stands in its place): the
    // write fails and the old file stays whole.
    ASSERT_TRUE(std::filesystem::create_directory(p + ".tmp"));
    EXPECT_FALSE(PlatWriteFileAtomic(p.c_str(), "lost", 4));
    EXPECT_EQ(Slurp(p), "2nd");
    std::filesystem::remove(p + ".tmp");
    EXPECT_FALSE(PlatWriteFileAtomic((dir / "no/such/dir/f").c_str(), "x", 1));
    EXPECT_FALSE(PlatWriteFileAtomic(nullptr, "x", 1));
    EXPECT_EQ(Slurp(dir / "absent"), "<missing>");
}

TEST(MessageBoxes, RecordedInOrder) {
    PlatRecordMessageBoxes(true);
    // The record is kept outside the test, so it is emptied first for the count of 2 to hold.
    PlatClearRecordedMessageBoxes();
    PlatMessageBox("DirectSoundを初期化できませんでした", "Error");
    PlatMessageBox("!", "default");
    ASSERT_EQ(PlatRecordedMessageBoxes().size(), 2u);
    EXPECT_EQ(PlatRecordedMessageBoxes()[0].text, "DirectSoundを初期化できませんでした");
    EXPECT_EQ(PlatRecordedMessageBoxes()[1].caption, "default");
    PlatRecordMessageBoxes(false);
}

TEST(Clock, ManualClockWrapsAndIdleAdvances) {
    PlatUseManualClock(true, 0xFFFFFFFEu);
    // Idling for 0 still moves the manual clock by 1, so a loop that waits on it makes progress.
    // Idling for 3 then wraps: 0xFFFFFFFF + 3 is 2 in 32 bits.
    PlatIdle(0);
    EXPECT_EQ(PlatGetTicks(), 0xFFFFFFFFu);
    PlatIdle(3);
    EXPECT_EQ(PlatGetTicks(), 2u);
    PlatAdvanceClock(10);
    EXPECT_EQ(PlatGetTicks(), 12u);
    PlatUseManualClock(false);
    const uint32_t a = PlatGetTicks();
    PlatIdle(5);
    // Unsigned subtraction gives the right elapsed time even if the counter wraps between the two
    // reads.
    EXPECT_GE(PlatGetTicks() - a, 5u);
}

TEST(KeyCodes, VirtualKeysRoundTrip) {
    const int keys[] = {13, 27, 32, 37, 38, 39, 40, 'A', 'C', 'V', 'W', 'Q', 'Z', 'X', 112, 113};
    // Going there and back also catches two keys sharing one SDL code, since at least one of them
    // would return as the other.
    for (int vk : keys) EXPECT_EQ(PlatKeyFromSdl(PlatSdlFromKey(vk)), vk) << vk;
    EXPECT_EQ(PlatSdlFromKey(255), 0);
    // Codes outside the key range read as not pressed.
    EXPECT_FALSE(PlatKeyDown(-1));
    EXPECT_FALSE(PlatKeyDown(1000));
}
