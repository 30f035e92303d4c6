/*
 * Checks the mech display and the marker file that records a system version or a small number. The
 * display tests write model packs into a temporary data folder, load them with ShowLoadMech and
 * inspect the record each mech gets; the turntable angle and the motion blend are stepped call by
 * call, and one test renders the mech and compares pixels. The marker tests write files of various
 * sizes, read them through OsReadMarker and look at both the value and what is left on disk. Both
 * fixtures make the temporary folder the working directory, because the paths used are relative.
 */
#include "k3/shell/show.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <sys/utsname.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "gwlib/src/gfx.h"
#include "gwlib/src/obj.h"
#include "k3/race/mdl.h"
#include "k3/shell/os.h"
#include "k3/shell/pf_obj.h"
#include "k3/shell/pf_view.h"
#include "platform/plat.h"
#include "tests/support/gl_fixture.h"
#include "tests/support/temp_dir.h"
#include "tools/lib/datadir.h"
#include "tools/lib/mechgen.h"
#include "tools/lib/modelwriter.h"
#include "tools/lib/packwriter.h"
#include "tools/lib/texfile.h"

namespace {
// A box model whose root node id tells which chunk it came from.
ToolModel Marked(uint32_t id) {
    ToolModelNode n;
    n.id = id;
    ToolModelSurface s;
    s.blocks.push_back(ToolMeshBox(100, 100, 100));
    n.surfaces.push_back(s);
    return ToolModel{{n}};
}

// The land pack's chunk order, every model and clip marked by its place.
ToolPack OrderPack() {
    ToolPack pack;
    const auto tracks = [](uint32_t id) {
        ToolTrack t;
        t.id = id;
        // Two identical keys make a track that does not move; the tests look at the id alone.
        t.keys.assign(2, kIdentityTransform);
        return std::vector<ToolTrack>{t};
    };
    ToolPackAddSkip(&pack, 3, 8);
    ToolPackAddModel(&pack, Marked(10));
    ToolPackAddSkip(&pack, 3, 8);
    ToolPackAddModel(&pack, Marked(11));
    ToolPackAddSkip(&pack, 3, 8);
    ToolPackAddModel(&pack, Marked(12));
    ToolPackAddModel(&pack, Marked(13));
    for (uint32_t c = 0; c < kShowMotions; ++c) ToolPackAddTracks(&pack, tracks(20 + c));
    ToolPackAddEnd(&pack);
    return pack;
}

// The path is relative, so it leads into the temporary folder while the fixture's cwd_ is alive.
std::string PackPath(int mech) { return std::string("Data/MOD/") + MechModelTable[mech][0] + ".mod"; }

// True when a record holds no texture set, model, motion or extra, which is how the tests
// recognise a mech that is not loaded.
bool Empty(const ShowRecord* r) {
    for (auto* p : r->textureSet) if (p) return false;
    for (auto* p : r->model) if (p) return false;
    for (auto* p : r->motion) if (p) return false;
    for (auto* p : r->extra) if (p) return false;
    return true;
}

class ShowTest : public GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        ASSERT_TRUE(ToolMakeDataDirs(dir_.path()));
        // Records and motion state are kept outside the fixture, so leftovers of an earlier test
        // are dropped first. The turntable angle is not reset here.
        ShowFreeAll();
        ShowResetMotion();
    }
    void TearDown() override {
        ShowFreeAll();
        TexSetFolder("");
        GlTest::TearDown();
    }
    TempDir dir_;
    WorkingDir cwd_{dir_.path()};
};
}  // namespace

TEST_F(ShowTest, LoadReadsTheLandPackInOrder) {
    ASSERT_TRUE(ToolWritePack(PackPath(5), OrderPack()));
    ASSERT_TRUE(ShowLoadMech(5));
    const ShowRecord* r = ShowGetRecord(5);
    // The skipped chunks stand in the texture places: they must leave null there without shifting
    // the models that follow.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(r->textureSet[i], nullptr) << "texture place " << i;
    for (int i = 0; i < 4; ++i) {
        ASSERT_NE(r->model[i], nullptr) << i;
        // Ids 10 to 13 were given in pack order, so a chunk read into the wrong place shows up as
        // a wrong id.
        EXPECT_EQ(r->model[i]->root->id, uint32_t(10 + i)) << "model " << i;
        float x, y, z;
        PfGetObjectScale(r->model[i], &x, &y, &z);
        EXPECT_FLOAT_EQ(x, kShowModelScale);
        EXPECT_FLOAT_EQ(y, kShowModelScale);
        EXPECT_FLOAT_EQ(z, kShowModelScale);
    }
    for (int c = 0; c < kShowMotions; ++c) {
        ASSERT_NE(r->motion[c], nullptr) << c;
        EXPECT_EQ(r->motion[c]->id, uint32_t(20 + c)) << "motion " << c;
    }
    EXPECT_TRUE(Empty(ShowGetRecord(4))) << "only the asked mech";
}

TEST_F(ShowTest, MissingPacksAndBadMechsLoadNothing) {
    // -1 and 12 are outside the mech table; 0 and 11 are its two ends, for which no pack has been
    // written.
    for (int mech : {-1, 0, 11, 12}) {
        EXPECT_FALSE(ShowLoadMech(mech)) << mech;
        if (const ShowRecord* r = ShowGetRecord(mech)) {
            EXPECT_TRUE(Empty(r)) << mech;
        }
    }
    EXPECT_EQ(ShowGetRecord(12), nullptr);
    // A short pack fills what it holds and leaves the rest empty.
    ToolPack pack;
    ToolPackAddSkip(&pack, 3, 8);
    ToolPackAddModel(&pack, Marked(10));
    ToolPackAddEnd(&pack);
    ASSERT_TRUE(ToolWritePack(PackPath(2), pack));
    // Running out of chunks still counts as a successful load, so callers have to check single
    // entries for null.
    EXPECT_TRUE(ShowLoadMech(2));
    const ShowRecord* r = ShowGetRecord(2);
    EXPECT_NE(r->model[0], nullptr);
    EXPECT_EQ(r->model[1], nullptr);
    EXPECT_EQ(r->motion[0], nullptr);
}

TEST_F(ShowTest, FreeAllLeavesNothingLive) {
    for (int mech : {0, 3, 11}) {
        ASSERT_TRUE(ToolWritePack(PackPath(mech), ToolMechPack(mech)));
        ASSERT_TRUE(ShowLoadMech(mech));
        ASSERT_TRUE(ShowLoadMech(mech)) << "a second load replaces the first";
        EXPECT_FALSE(Empty(ShowGetRecord(mech)));
    }
    ShowFreeAll();
    for (int mech = 0; mech < kShowMechs; ++mech) EXPECT_TRUE(Empty(ShowGetRecord(mech))) << mech;
    ShowFreeAll();  // twice is harmless
}

TEST_F(ShowTest, TurntableTurnsOneDegreeAFrame) {
    // Back to 0 first: the angle runs on across loads.
    while (ShowGetAngle() != 0.0f) ShowSetLightAndTurn(0);
    int done = 0;
    for (int n : {1, 90, 359, 360, 361, 725}) {
        // done carries on through the list, so n is the total number of turns, not the number
        // added. The mech changes on every call to show that one angle serves them all; 725 turns
        // end at 725 - 720 = 5.
        for (; done < n; ++done) ShowSetLightAndTurn(done % kShowMechs);
        EXPECT_EQ(ShowGetAngle(), float(n % 360)) << n;
    }
    ShowSetLightAndTurn(-1);
    EXPECT_EQ(ShowGetAngle(), float((725 + 1) % 360)) << "a bad mech still turns";
}

TEST_F(ShowTest, MotionBlendsOverFiveSteps) {
    ShowSetMotion(0);
    EXPECT_EQ(ShowGetMotion()->requested, -1) << "already current";
    ShowSetMotion(7);
    // 7 and -1 lie outside the motions; a refused request leaves the state as it was.
    ShowSetMotion(-1);
    EXPECT_EQ(ShowGetMotion()->requested, -1) << "no such motion";
    ShowSetMotion(2);
    EXPECT_EQ(ShowGetMotion()->requested, 2);
    for (int i = 1; i <= 4; ++i) {
        ShowStepMotion();
        EXPECT_EQ(ShowGetMotion()->current, 0) << i;
        // A tolerance is needed because 0.2 has no exact float value.
        EXPECT_NEAR(ShowGetMotion()->blend, 0.2f * i, 1e-5f) << i;
    }
    ShowStepMotion();
    EXPECT_EQ(ShowGetMotion()->current, 2);
    EXPECT_EQ(ShowGetMotion()->requested, -1);
    EXPECT_EQ(ShowGetMotion()->blend, 0.0f);
    // The new motion has been running during the five blend steps, so it takes over at frame 5 and
    // not at 0.
    EXPECT_EQ(ShowGetMotion()->frame, 5.0f);
    ShowStepMotion();
    EXPECT_EQ(ShowGetMotion()->frame, 6.0f);
    ShowResetMotion();
    EXPECT_EQ(ShowGetMotion()->current, 0);
    EXPECT_EQ(ShowGetMotion()->frame, 0.0f);
}

TEST_F(ShowTest, MechLooksDifferentAfterAQuarterTurn) {
    ASSERT_TRUE(ToolWritePack(PackPath(0), ToolMechPack(0)));
    ASSERT_TRUE(ShowLoadMech(0));
    PfInitLight();
    // Draws the mech once from a fixed camera and returns the window's pixels as RGBA. Since
    // ShowDrawMech also turns the table by one degree, the angle has to be one short before each
    // call.
    const auto frame = [&] {
        GfxSetClearColor(0, 0, 0, 1);
        GfxClear();
        PfResetCamera();
        PfSetPerspective(40, 1, 1000);
        PfSetCameraEye(0, 4, 20);
        PfSetCameraTarget(0, 3.5f, 0);
        PfApplyCamera();
        ShowDrawMech(0);
        std::vector<unsigned char> px(size_t(width_) * height_ * 4);
        glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
        return px;
    };
    while (ShowGetAngle() != 359.0f) ShowSetLightAndTurn(0);
    const std::vector<unsigned char> at0 = frame();  // the draw turns to 0
    ASSERT_EQ(ShowGetAngle(), 0.0f);
    // 89 turns here and one in the draw make 90.
    for (int i = 0; i < 89; ++i) ShowSetLightAndTurn(0);
    const std::vector<unsigned char> at90 = frame();
    ASSERT_EQ(ShowGetAngle(), 90.0f);
    int lit0 = 0, differ = 0;
    for (size_t i = 0; i < at0.size(); i += 4) {
        // A pixel is lit when its red, green or blue is not 0. Alpha is left out, because the
        // clear colour has alpha 1 and would light the background too.
        const bool a = at0[i] | at0[i + 1] | at0[i + 2], b = at90[i] | at90[i + 1] | at90[i + 2];
        lit0 += a;
        // Counts pixels lit in just one of the two pictures, so a change of shading alone does not
        // add to it.
        differ += a != b;
    }
    EXPECT_GT(lit0, 500) << "the mech is in view";
    EXPECT_GT(differ, lit0 / 10) << "its outline changed";
}

// ---- the marker file -----------------------------------------------------------------

namespace {
// Gives each marker test a fresh data folder with no marker in it, and helpers that build and read
// the file as raw bytes.
class OsTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(ToolMakeDataDirs(dir_.path())); }
    static std::vector<uint8_t> File() {
        std::vector<unsigned char> b;
        // A missing file and an empty one both come back as no bytes.
        if (!PlatReadFile(kOsMarkerPath, &b)) return {};
        return {b.begin(), b.end()};
    }
    static void Write(const std::vector<uint8_t>& b) { ASSERT_TRUE(ToolWriteBytes("Data/vorkan2.ini", b)); }
    // The four-byte form of the marker, lowest byte first whatever the machine's own order: 5
    // gives 5, 0, 0, 0.
    static std::vector<uint8_t> Value(int32_t v) {
        const uint32_t u = uint32_t(v);
        return {uint8_t(u), uint8_t(u >> 8), uint8_t(u >> 16), uint8_t(u >> 24)};
    }
    static std::vector<uint8_t> Current() {
        OsVersionRecord r;
        EXPECT_TRUE(OsGetVersion(&r));
        return {r.bytes, r.bytes + kOsVersionSize};
    }
    TempDir dir_;
    WorkingDir cwd_{dir_.path()};
};
}  // namespace

TEST_F(OsTest, VersionRecordLayout) {
    const std::vector<uint8_t> r = Current();
    // The record starts with its own size, 148: five four-byte numbers take 20 bytes and the text
    // field 128.
    EXPECT_EQ(r[0] | r[1] << 8 | r[2] << 16 | r[3] << 24, 148);
    EXPECT_EQ(r[16], 2) << "platform id";
    const char* text = reinterpret_cast<const char*>(&r[20]);
    EXPECT_GT(std::strlen(text), 0u);
    EXPECT_LT(std::strlen(text), 128u);
    // The rest of the text field must be zero, because the record is compared as a whole and stray
    // bytes would make equal systems differ.
    for (size_t i = 20 + std::strlen(text); i < r.size(); ++i) EXPECT_EQ(r[i], 0) << i;
    OsVersionRecord stored;
    std::memcpy(stored.bytes, r.data(), kOsVersionSize);
    EXPECT_TRUE(OsMatchVersion(&stored));
    // Byte 147 is the last one, so a mismatch here shows that the comparison runs to the end.
    stored.bytes[147] ^= 1;
    EXPECT_FALSE(OsMatchVersion(&stored));
    EXPECT_FALSE(OsMatchVersion(nullptr));
}

TEST_F(OsTest, VersionNumbersAndTextComeFromTheKernel) {
    utsname u;
    ASSERT_EQ(uname(&u), 0);
    unsigned want[3] = {0, 0, 0};
    // Numbers the release string does not have keep their 0, so a release such as 6.1-x gives 6,
    // 1, 0.
    std::sscanf(u.release, "%u.%u.%u", &want[0], &want[1], &want[2]);
    const std::vector<uint8_t> r = Current();
    for (int i = 0; i < 3; ++i) {
        // The three numbers follow the size field, at offsets 4, 8 and 12.
        const size_t at = 4 + 4 * size_t(i);
        // The top byte is cast before the shift because a uint8_t is promoted to int, where a
        // value of 128 or more would reach the sign bit.
        EXPECT_EQ(r[at] | r[at + 1] << 8 | r[at + 2] << 16 | unsigned(r[at + 3]) << 24, want[i])
            << "number " << i << " of " << u.release;
    }
    const std::string text = std::string(u.sysname) + " " + u.version;
    // 127 characters and the closing zero fill the 128-byte field.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&r[20])), text.substr(0, 127));
}

TEST_F(OsTest, ReadByFileSize) {
    const std::vector<uint8_t> zero = Value(0);
    std::vector<uint8_t> stale = Current();
    // Changes the first version number but not the length, so the file still looks like a version
    // record, only of another system.
    stale[4] ^= 0x40;
    struct Case {
        const char* what;
        bool present;
        std::vector<uint8_t> file;
        int32_t value;
        // What the file must hold after reading. Four-byte files are left alone even when their
        // value is out of range and reads as 0. A foreign record, any other size or a missing file
        // is replaced by a four-byte 0.
        std::vector<uint8_t> after;
    } cases[] = {
        {"4 bytes: 1", true, Value(1), 1, Value(1)},
        {"4 bytes: 4", true, Value(4), 4, Value(4)},
        {"4 bytes: 0", true, Value(0), 0, Value(0)},
        {"4 bytes: 5", true, Value(5), 0, Value(5)},
        {"4 bytes: -1", true, Value(-1), 0, Value(-1)},
        {"148 bytes: this system", true, Current(), 1, Current()},
        {"148 bytes: another system", true, stale, 0, zero},
        {"empty", true, {}, 0, zero},
        {"3 bytes", true, {1, 0, 0}, 0, zero},
        {"149 bytes", true, std::vector<uint8_t>(149, 1), 0, zero},
        {"missing", false, {}, 0, zero},
    };
    for (const Case& c : cases) {
        std::filesystem::remove("Data/vorkan2.ini");
        if (c.present) Write(c.file);
        EXPECT_EQ(OsReadMarker(), c.value) << c.what;
        EXPECT_EQ(File(), c.after) << c.what;
    }
}

TEST_F(OsTest, WriteClampsAndReplacesAtomically) {
    struct Case {
        int32_t mode, value;
        std::vector<uint8_t> file;
    } cases[] = {
        {0, 3, Value(3)}, {0, 9, Value(4)}, {0, -2, Value(0)}, {2, 1, Value(1)}, {1, 0, Current()},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(OsWriteMarker(c.mode, c.value)) << c.mode << " " << c.value;
        EXPECT_EQ(File(), c.file) << c.mode << " " << c.value;
    }
    // The last case left this system's version record behind, and a matching record reads as 1.
    EXPECT_EQ(OsReadMarker(), 1);
    // A folder where the temporary file goes: the write fails, the old file stays.
    std::filesystem::create_directory("Data/vorkan2.ini.tmp");
    EXPECT_FALSE(OsWriteMarker(0, 2));
    EXPECT_FALSE(OsResetMarker());
    // Neither failed call may touch the marker, so it still holds the version record written by
    // the last case.
    EXPECT_EQ(File(), Current());
}
