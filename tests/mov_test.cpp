// Movies on the offscreen driver, where no player can be made, and the y4m
// writer the real-window check plays.
#include "gwlib/src/mov.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/plat.h"
#include "tests/support/temp_dir.h"
#include "tools/lib/y4mwriter.h"

namespace {
// Each test starts with the platform up, a framed window and a real two-frame red clip on disk, so
// a missing player can't be blamed on a missing file.
class MovOffscreen : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(PlatInit(), 0);
        window_ = PlatCreateWindow("mov", PLAT_WINDOW_FRAMED, 64, 48);
        ASSERT_NE(window_, nullptr);
        clip_ = dir_ / "clip.y4m";
        ASSERT_TRUE(Y4mWriteSolidClip(clip_, 16, 16, 25, {{255, 0, 0}}, 2));
    }
    void TearDown() override {
        // Runs after every test, including those that have already called MovExit, so MovExit must
        // stand being repeated. The movie side goes down while the platform is still up.
        MovExit();
        PlatShutdown();
    }
    TempDir dir_;
    std::string clip_;
    PlatWindow* window_ = nullptr;
};

TEST_F(MovOffscreen, PlayBeforeInitDoesNothing) {
    // The clip is valid, so the 0 from MovRun comes from the absent MovInit and not from the file.
    MovPlay(clip_.c_str());
    EXPECT_EQ(MovRun(), 0);
    MovExit();  // not initialised: nothing to undo
    EXPECT_EQ(MovRun(), 0);
}

TEST_F(MovOffscreen, NoX11WindowMeansNoPlayerAndSilence) {
    MovInit(window_);
    EXPECT_EQ(PlatMovieCreate(window_, clip_.c_str()), nullptr);
    MovPlay(clip_.c_str());
    EXPECT_EQ(MovRun(), 0);
    // Every later operation finds no player.
    MovFitWindow();
    MovPollEvents();
    MovFree();
    MovFree();
    EXPECT_EQ(MovRun(), 0);
    MovPlay(nullptr);
    EXPECT_EQ(MovRun(), 0);
    MovExit();
    MovExit();
}

// Uses no fixture, so this test makes no PlatInit call of its own: the null checks have to hold
// without it.
TEST(PlatMovie, NullArgumentsMakeNoPlayer) {
    EXPECT_EQ(PlatMovieCreate(nullptr, "x.y4m"), nullptr);
    PlatMovieDestroy(nullptr);
    PlatMoviePlay(nullptr);
    PlatMovieFit(nullptr);
    EXPECT_EQ(PlatMoviePollEvent(nullptr), PLAT_MOVIE_EV_NONE);
}

TEST(Y4mWriter, StudioRangeColours) {
    // Luma runs from 16 to 235 and chroma is centred on 128. Green's luma is about 144.55 and its
    // Cb about 53.8, so the expected 145 and 54 need rounding to nearest; truncation would give
    // 144 and 53.
    struct {
        Y4mColour rgb;
        int y, cb, cr;
    } cases[] = {
        {{0, 0, 0}, 16, 128, 128},
        {{255, 255, 255}, 235, 128, 128},
        {{255, 0, 0}, 81, 90, 240},
        {{0, 255, 0}, 145, 54, 34},
        {{0, 0, 255}, 41, 240, 110},
    };
    for (const auto& c : cases) {
        uint8_t y, cb, cr;
        Y4mRgbToYuv(c.rgb, &y, &cb, &cr);
        EXPECT_EQ(y, c.y) << int(c.rgb.r) << "," << int(c.rgb.g) << "," << int(c.rgb.b);
        EXPECT_EQ(cb, c.cb);
        EXPECT_EQ(cr, c.cr);
    }
}

TEST(Y4mWriter, HeaderFramesAndOddSizes) {
    const std::vector<Y4mFrame> frames = {Y4mSolidFrame(5, 3, {0, 0, 0}),
                                          Y4mSolidFrame(5, 3, {255, 255, 255})};
    const std::vector<uint8_t> out = Y4mEncode(5, 3, 30, frames);
    const std::string header = "YUV4MPEG2 W5 H3 F30:1 Ip A1:1 C420jpeg XCOLORRANGE=LIMITED\n";
    ASSERT_GE(out.size(), header.size());
    EXPECT_EQ(std::string(out.begin(), out.begin() + long(header.size())), header);
    // Chroma planes round up: 3 x 2 each.
    const size_t frameBytes = 6 + 15 + 6 + 6;
    ASSERT_EQ(out.size(), header.size() + 2 * frameBytes);
    // A frame is the 6-byte marker, 15 luma bytes, then 6 Cb and 6 Cr, 33 in all. In the white
    // second frame, offset 6 is the first luma byte, offset 21 the first Cb byte, and the file's
    // last byte is Cr.
    const size_t second = header.size() + frameBytes;
    EXPECT_EQ(std::string(out.begin() + long(second), out.begin() + long(second) + 6), "FRAME\n");
    EXPECT_EQ(out[second + 6], 235);
    EXPECT_EQ(out[second + 6 + 15], 128);
    EXPECT_EQ(out.back(), 128);
}

TEST(Y4mWriter, RefusesBadInput) {
    TempDir dir;
    const Y4mFrame f = Y4mSolidFrame(4, 4, {1, 2, 3});
    EXPECT_TRUE(Y4mEncode(0, 4, 25, {}).empty());
    EXPECT_TRUE(Y4mEncode(4, 4, 0, {}).empty());
    EXPECT_TRUE(Y4mEncode(8, 4, 25, {f}).empty()) << "a frame of another size";
    EXPECT_FALSE(Y4mWrite(dir / "a.y4m", 8, 4, 25, {f}));
    EXPECT_FALSE(Y4mWriteSolidClip(dir / "b.y4m", 4, 4, 25, {{0, 0, 0}}, -1));
    EXPECT_TRUE(Y4mWriteSolidClip(dir / "c.y4m", 4, 4, 25, {{0, 0, 0}, {9, 9, 9}}, 3));
    std::vector<unsigned char> bytes;
    ASSERT_TRUE(PlatReadFile((dir / "c.y4m").c_str(), &bytes));
    // Two colours held for 3 frames each make 6 frames. Only sizes are compared, so the colour of
    // f doesn't matter.
    EXPECT_EQ(bytes.size(), Y4mEncode(4, 4, 25, std::vector<Y4mFrame>(6, f)).size());
}
}  // namespace
