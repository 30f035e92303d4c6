/*
 * Checks reading and writing of INI files through the Prof functions, against real files in a
 * temporary folder. A test usually writes the starting text with Write, calls a Prof function on
 * path_, then compares the value from Get or the complete text from Read, so untouched lines,
 * order and line endings are checked along with the change. The later tests cover writes that must
 * fail without harming what is on disk, and paths whose case and separators differ from the real
 * ones.
 */
#include "k3/shell/prof.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/plat.h"
#include "tests/support/temp_dir.h"
#include "tools/lib/texfile.h"

namespace {
class ProfTest : public ::testing::Test {
protected:
    // Stores the bytes as given, so a test controls the line endings itself. A failed ASSERT
    // leaves only this helper, not the calling test.
    void Write(const std::string& text) {
        ASSERT_TRUE(ToolWriteBytes(path_, std::vector<uint8_t>(text.begin(), text.end())));
    }
    std::string Read() {
        std::vector<unsigned char> b;
        EXPECT_TRUE(PlatReadFile(path_.c_str(), &b));
        return std::string(b.begin(), b.end());
    }
    // The default is a text that no test file contains, so a result of DEF means the lookup found
    // nothing. Values longer than 63 characters would be cut by the buffer.
    std::string Get(const char* section, const char* key, const char* def = "DEF") {
        char out[64];
        ProfGetString(section, key, def, out, sizeof out, path_.c_str());
        return out;
    }
    TempDir dir_;
    // Initialised from dir_, so it has to stay declared after it.
    std::string path_ = dir_ / "t.ini";
};
}  // namespace

TEST_F(ProfTest, GetGivesTheDefaultForWhatIsMissing) {
    EXPECT_EQ(Get("A", "k"), "DEF") << "no file";
    Write("[A]\nk=1\n[B]\nother=2\n");
    EXPECT_EQ(Get("C", "k"), "DEF") << "no section";
    EXPECT_EQ(Get("B", "k"), "DEF") << "the key is in another section";
    EXPECT_EQ(Get("A", "k", nullptr), "1");
    EXPECT_EQ(Get("A", "none", nullptr), "") << "a null default reads as empty";
}

TEST_F(ProfTest, GetReadsNamesCaseInsensitivelyAndTrims) {
    Write("; comment\r\n[Course_1M]\r\n  BestLap =  42  \r\nx=a=b\r\n[EMPTY]\r\nv=\r\n");
    EXPECT_EQ(Get("COURSE_1M", "bestlap"), "42") << "CRLF lines read like LF ones";
    EXPECT_EQ(Get("course_1m", "X"), "a=b") << "only the first '=' splits";
    // A key that is present with no value gives an empty string, not the default.
    EXPECT_EQ(Get("EMPTY", "v"), "");
}

TEST_F(ProfTest, GetCopiesAtMostSizeMinusOne) {
    Write("[A]\nk=123456\n");
    char out[4] = {'x', 'x', 'x', 'x'};
    // Four bytes hold three characters and the terminator; the result counts the characters
    // without the terminator.
    EXPECT_EQ(ProfGetString("A", "k", "", out, sizeof out, path_.c_str()), 3u);
    EXPECT_STREQ(out, "123");
    EXPECT_EQ(ProfGetString("A", "k", "", out, 0, path_.c_str()), 0u);
    EXPECT_EQ(out[0], '1') << "size 0 writes nothing";
}

TEST_F(ProfTest, KeyWriteReplacesOrAdds) {
    struct Case {
        const char* what;
        const char* before;
        const char* section;
        const char* key;
        const char* value;
        const char* after;
    } cases[] = {
        {"new file", nullptr, "S", "k", "1", "[S]\nk=1\n"},
        {"replace, other lines stay", "; keep\n[S]\nK=old\nz=2\n[T]\nk=3\n", "s", "k", "9",
         "; keep\n[S]\nk=9\nz=2\n[T]\nk=3\n"},
        {"add after the section's last key", "[S]\na=1\n\n[T]\nb=2\n", "S", "k", "5",
         "[S]\na=1\nk=5\n\n[T]\nb=2\n"},
        {"add the section", "[T]\nb=2\n", "S", "k", "5", "[T]\nb=2\n[S]\nk=5\n"},
        {"CRLF becomes LF", "[S]\r\nk=1\r\n", "S", "k", "2", "[S]\nk=2\n"},
        {"null value removes the key", "[S]\na=1\nk=2\n", "S", "k", nullptr, "[S]\na=1\n"},
        {"null key removes the section", "[S]\na=1\n[T]\nb=2\n", "S", nullptr, nullptr,
         "[T]\nb=2\n"},
    };
    for (const Case& c : cases) {
        // Each case starts without a file; a null before leaves it missing, so the write has to
        // create it.
        std::filesystem::remove(path_);
        if (c.before) Write(c.before);
        EXPECT_TRUE(ProfWriteString(c.section, c.key, c.value, path_.c_str())) << c.what;
        EXPECT_EQ(Read(), c.after) << c.what;
    }
}

TEST_F(ProfTest, SectionWriteReplacesItsKeys) {
    struct Case {
        const char* what;
        const char* before;
        std::string pairs;  // '\0'-separated, ended by another '\0'
        const char* after;
    } cases[] = {
        {"new file, empty list", nullptr, std::string("\0", 1), "[S]\n"},
        {"keys replaced, comments and other sections stay",
         "[T]\nt=1\n[s]\na=1\n; note\nb=2\n[U]\nu=3\n", std::string("x=7\0y=8\0", 9),
         "[T]\nt=1\n[s]\nx=7\ny=8\n; note\n[U]\nu=3\n"},
        {"empty list leaves the header", "[S]\na=1\nb=2\n[T]\n", std::string("\0", 1),
         "[S]\n[T]\n"},
        {"appended when missing", "[T]\nt=1\n", std::string("k=v\0", 5), "[T]\nt=1\n[S]\nk=v\n"},
    };
    for (const Case& c : cases) {
        std::filesystem::remove(path_);
        if (c.before) Write(c.before);
        EXPECT_TRUE(ProfWriteSection("S", c.pairs.data(), path_.c_str())) << c.what;
        EXPECT_EQ(Read(), c.after) << c.what;
    }
}

TEST_F(ProfTest, FailedWriteKeepsTheOldFile) {
    Write("[S]\nk=1\n");
    // A folder where the temporary file goes makes the write fail.
    std::filesystem::create_directory(path_ + ".tmp");
    EXPECT_FALSE(ProfWriteString("S", "k", "2", path_.c_str()));
    // The literal's implicit terminator supplies the second '\0' that ends the list.
    EXPECT_FALSE(ProfWriteSection("S", "k=3\0", path_.c_str()));
    EXPECT_EQ(Read(), "[S]\nk=1\n");
}

TEST_F(ProfTest, UnreadableFileIsNotOverwritten) {
    // Something that exists but does not read as a file must not be replaced by a fresh one.
    std::filesystem::create_directory(path_);
    EXPECT_TRUE(ProfFileExists(path_.c_str()));
    EXPECT_FALSE(ProfWriteString("S", "k", "1", path_.c_str()));
    // The failed write must leave the folder in place, and reading it falls back to the default.
    EXPECT_TRUE(std::filesystem::is_directory(path_));
    EXPECT_EQ(Get("S", "k"), "DEF");
}

TEST_F(ProfTest, PathsGoThroughTheResolver) {
    std::filesystem::create_directory(dir_ / "Data");
    // Differs from the folder on disk in case and uses a backslash; the file must still land in
    // the existing Data folder. The read below uses yet another spelling to reach the same file.
    const std::string game = dir_.path() + "/DATA\\x.ini";
    EXPECT_TRUE(ProfWriteString("S", "k", "1", game.c_str()));
    EXPECT_TRUE(std::filesystem::exists(dir_ / "Data/x.ini"));
    char out[8];
    ProfGetString("S", "k", "", out, sizeof out, (dir_.path() + "/data/X.INI").c_str());
    EXPECT_STREQ(out, "1");
}
