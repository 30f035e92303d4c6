/*
 * Checks how data files are found through a selectable folder prefix and how a model pack is
 * walked chunk by chunk. The chosen folder is global and lasts until the next change, so the tests
 * select one before they open anything. All files are made in a temporary working directory. The
 * chunk tests build a pack, read it in order and compare the file position after a read with the
 * sum of 8-byte headers and body sizes, since a null result alone does not tell where the reader
 * stopped.
 */
#include "k3/shell/pf_data.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "gwlib/src/tex.h"
#include "platform/plat.h"
#include "tests/support/temp_dir.h"
#include "tools/lib/datadir.h"
#include "tools/lib/packwriter.h"
#include "tools/lib/texfile.h"

namespace {

// A working directory with the game's data folders.
class PfDataTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(ToolMakeDataDirs(dir_.path())); }
    static void WriteText(const std::string& path, const std::string& text) {
        ASSERT_TRUE(PlatWriteFileAtomic(path.c_str(), text.data(), text.size()));
    }
    // Takes over the file and closes it, so an open call can be passed straight in. A failed open
    // becomes the text "(null)", which shows up as a plain mismatch; the line keeps its newline.
    static std::string FirstLine(FILE* f) {
        char buf[64] = {};
        if (!f) return "(null)";
        std::fgets(buf, sizeof buf, f);
        std::fclose(f);
        return buf;
    }

    TempDir dir_;
    WorkingDir cwd_{dir_.path()};
};

TEST_F(PfDataTest, FolderKinds) {
    // Kinds below 0 act like 0 and those above 3 like 3; kind 2 has no prefix, which means the
    // working directory.
    struct Case {
        int kind;
        const char* prefix;
    } cases[] = {
        {-1, "DATA\\SND\\"}, {0, "DATA\\SND\\"}, {1, "DATA\\MOD\\"}, {2, ""},
        {3, "DATA\\DAT\\"},  {4, "DATA\\DAT\\"}, {7, "DATA\\DAT\\"},
    };
    for (const auto& c : cases) {
        // Moves to a known folder first. Neighbouring rows such as 3, 4 and 7 expect the same
        // prefix, and a call that did nothing would otherwise pass on the value left by the row
        // before.
        PfSetDataDir(1);
        PfSetDataDir(c.kind);
        EXPECT_STREQ(PfGetDataPrefix(), c.prefix) << c.kind;
    }
}

TEST_F(PfDataTest, TextureKindSetsTheLibraryTextureFolder) {
    std::filesystem::create_directories("Data/TEX");
    ASSERT_TRUE(ToolWriteTexture("Data/TEX/probe.tex", ToolSolidImage(2, 2, 0xFFFFFFFF)));
    TexSetExtension("tex");
    // A folder that does not hold the texture: the load below can succeed just because kind 2
    // replaces it.
    TexSetFolder("elsewhere/");
    PfSetDataDir(2);
    Texture* t = TexLoad("probe");
    EXPECT_NE(t, nullptr);
    TexFree(t);
    TexSetFolder("");
}

TEST_F(PfDataTest, OpensThroughThePrefix) {
    WriteText("Data/DAT/road.dat", "dat\n");
    // The same name in two folders with different text, so the line read tells which of them was
    // opened.
    WriteText("Data/MOD/Effect.mod", "mod folder\n");
    WriteText("Effect.mod", "working folder\n");
    std::filesystem::create_directories("Data/SND");
    WriteText("Data/SND/x.wav", "snd\n");
    PfSetDataDir(3);
    EXPECT_EQ(FirstLine(PfOpenDataFile("ROAD.DAT", "rb")), "dat\n");  // any letter case
    PfSetDataDir(0);
    EXPECT_EQ(FirstLine(PfOpenDataFile("x.wav", "rb")), "snd\n");
    // The file exists in Data/DAT, but the current folder is Data/SND and no other one is
    // searched.
    EXPECT_EQ(PfOpenDataFile("road.dat", "rb"), nullptr);
    PfSetDataDir(1);
    EXPECT_EQ(FirstLine(PfOpenModelFile("Effect")), "mod folder\n");
    PfSetDataDir(2);
    EXPECT_EQ(FirstLine(PfOpenModelFile("Effect")), "working folder\n");
    // With an empty prefix the name may bring its own folder, backslashes included.
    EXPECT_EQ(FirstLine(PfOpenDataFile("Data\\DAT\\road.dat", "rb")), "dat\n");
    EXPECT_EQ(PfOpenModelFile("Missing"), nullptr);
    EXPECT_EQ(PfOpenDataFile(nullptr, "rb"), nullptr);
}

TEST_F(PfDataTest, PathsLongerThan255FailLikeMissingFiles) {
    PfSetDataDir(4);  // "DATA\DAT\" is 9 characters
    // 9 + 246 = 255 characters still open, 9 + 247 = 256 do not. Both files are written, so the
    // length is what makes the second one fail.
    const std::string fits(246, 'a'), tooLong(247, 'b');
    WriteText("Data/DAT/" + fits, "fits\n");
    WriteText("Data/DAT/" + tooLong, "too long\n");
    EXPECT_EQ(FirstLine(PfOpenDataFile(fits.c_str(), "rb")), "fits\n");
    EXPECT_EQ(PfOpenDataFile(tooLong.c_str(), "rb"), nullptr);
    PfSetDataDir(2);
    EXPECT_EQ(PfOpenModelFile(std::string(252, 'c').c_str()), nullptr);  // 256 with ".mod"
}

TEST_F(PfDataTest, ReadReportsWholeElements) {
    WriteText("Data/DAT/ten.bin", "0123456789");
    PfSetDataDir(4);
    FILE* f = PfOpenDataFile("ten.bin", "rb");
    ASSERT_NE(f, nullptr);
    char buf[32];
    // Ten bytes hold two whole elements of 4. The two bytes left over are used up by this call as
    // well, which is why the next read gets nothing.
    EXPECT_EQ(PfReadDataFile(buf, 4, 5, f), 2u);  // a short file reads short
    EXPECT_EQ(PfReadDataFile(buf, 1, 5, f), 0u);
    PfCloseDataFile(f);
    EXPECT_EQ(PfReadDataFile(buf, 1, 5, nullptr), 0u);
    PfCloseDataFile(nullptr);
}

class ChunkTest : public PfDataTest {
protected:
    // Selects the model folder before opening, as the pack lies there. The caller must check for
    // null and close the file; EXPECT is used because ASSERT cannot return a value.
    FILE* OpenPack(const ToolPack& pack) {
        EXPECT_TRUE(ToolWritePack("Data/MOD/test.mod", pack));
        PfSetDataDir(1);
        FILE* f = PfOpenModelFile("test");
        EXPECT_NE(f, nullptr);
        return f;
    }
};

TEST_F(ChunkTest, SkipChunksAndTheEnd) {
    ToolPack pack;
    // The positions below add up header and body: 8 + 100 = 108, then 108 + 8 + 20 = 136, and the
    // end chunk's bare header brings 144. Further reads stay there.
    ToolPackAddSkip(&pack, 3, 100);
    ToolPackAddSkip(&pack, 0, 20);
    ToolPackAddEnd(&pack);
    FILE* f = OpenPack(pack);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(PfReadModelChunk(f, PF_CHUNK_MODEL), nullptr);
    EXPECT_EQ(std::ftell(f), 108);
    EXPECT_EQ(PfReadModelChunk(f, PF_CHUNK_MODEL), nullptr);
    EXPECT_EQ(std::ftell(f), 136);
    EXPECT_EQ(PfReadModelChunk(f, PF_CHUNK_TRACKS), nullptr);  // the end chunk
    EXPECT_EQ(std::ftell(f), 144);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(PfReadModelChunk(f, PF_CHUNK_MODEL), nullptr);
    EXPECT_EQ(std::ftell(f), 144);
    PfCloseModelFile(f);
    EXPECT_EQ(PfReadModelChunk(nullptr, PF_CHUNK_MODEL), nullptr);
}

TEST_F(ChunkTest, SizeZeroConsumesOnlyItsHeader) {
    ToolPack pack;
    for (int i = 0; i < 3; ++i) ToolPackAddEnd(&pack);
    FILE* f = OpenPack(pack);
    ASSERT_NE(f, nullptr);
    // One read moves past one header, giving 8, 16 and 24; the fourth is at the end of the file
    // and stays at 24.
    for (int i = 1; i <= 4; ++i) {
        EXPECT_EQ(PfReadModelChunk(f, PF_CHUNK_MODEL), nullptr);
        EXPECT_EQ(std::ftell(f), 8 * (i < 3 ? i : 3));
    }
    PfCloseModelFile(f);
}

TEST_F(ChunkTest, NegativeSkipSizeEndsThePack) {
    ToolPack pack;
    // Taken literally, -8 would lead from the end of this header back to its start, and the same
    // chunk would be read again and again. The reader goes to the end of the file instead, past
    // the two chunks that follow.
    ToolPackAddRawChunk(&pack, 3, -8, nullptr, 0);
    ToolPackAddSkip(&pack, 3, 4);
    ToolPackAddEnd(&pack);
    FILE* f = OpenPack(pack);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(PfReadModelChunk(f, PF_CHUNK_MODEL), nullptr);
    EXPECT_EQ(std::ftell(f), long(pack.bytes.size()));
    EXPECT_EQ(PfReadModelChunk(f, PF_CHUNK_MODEL), nullptr);
    EXPECT_EQ(std::ftell(f), long(pack.bytes.size()));
    PfCloseModelFile(f);
}

TEST_F(ChunkTest, TypedChunksOfTheWrongTypeReadAsNull) {
    // Bodies that no reader takes: the walk goes on behind each as its size says.
    const unsigned char body[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    ToolPack pack;
    // The chunks end at 8 + 16 = 24, 24 + 8 + 12 = 44, 44 + 8 + 4 = 56 and 56 + 8 = 64. A refused
    // chunk is still passed as a whole, so the next read begins on a header.
    ToolPackAddChunk(&pack, PF_CHUNK_TRACKS, body, 16);
    ToolPackAddChunk(&pack, PF_CHUNK_MODEL, body, 12);
    ToolPackAddSkip(&pack, 3, 4);
    ToolPackAddEnd(&pack);
    FILE* f = OpenPack(pack);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(PfReadModelChunk(f, PF_CHUNK_MODEL), nullptr);  // a track where a model is due
    EXPECT_EQ(std::ftell(f), 24);
    EXPECT_EQ(PfReadModelChunk(f, PF_CHUNK_TRACKS), nullptr);  // a model where tracks are due
    EXPECT_EQ(std::ftell(f), 44);
    EXPECT_EQ(PfReadModelChunk(f, 0), nullptr);
    EXPECT_EQ(std::ftell(f), 56);
    EXPECT_EQ(PfReadModelChunk(f, PF_CHUNK_MODEL), nullptr);
    EXPECT_EQ(std::ftell(f), 64);
    PfCloseModelFile(f);
}

TEST(PfDataStubs, Stubs) {
    PfInit();
    PfStubEmptyA();
    EXPECT_FALSE(PfStubFalse());
}

}  // namespace
