/*
 * Drives the overlay and debug text code against a real GL window and judges the result by
 * counting or reading pixels. The fixture clears the window to blue, so whatever is no longer blue
 * was drawn by the call under test. The overlay keeps its font, fade, idle count and colour
 * between calls, so the fixture puts them back to a known state before a test and frees the font
 * after it. Font sheets and pictures are written below a temporary working directory first, and
 * then loaded through their relative paths. Timed behaviour runs on a manual clock, which makes
 * the expected numbers exact.
 */
#include "k3/shell/ovl.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gwlib/src/gfx.h"
#include "gwlib/src/tex.h"
#include "k3/shell/dbg.h"
#include "platform/plat.h"
#include "tests/support/gl_fixture.h"
#include "tests/support/temp_dir.h"
#include "tools/lib/datadir.h"
#include "tools/lib/ovlart.h"
#include "tools/lib/texfile.h"

namespace {
// Colours as 0xRRGGBB, the form the pixel readers return; blue is the low byte, so masking a pixel
// with 0xFF gives the blue that is left under a blend.
constexpr uint32_t kWhite = 0xFFFFFF, kBlue = 0x0000FF;

// Sheets made once: every test that loads the font copies them in.
struct SheetFiles {
    ToolImage digits, text, picture;
};
// The lambda runs on the first call and the images stay for the whole process. It uses EXPECT
// because ASSERT needs a function returning void; a failed sheet is reported and the images are
// returned as they are.
const SheetFiles& Sheets() {
    static const SheetFiles s = [] {
        SheetFiles f;
        std::string error;
        EXPECT_TRUE(ToolMakeDigitSheet(&f.digits, &error)) << error;
        EXPECT_TRUE(ToolMakeTextSheet(&f.text, &error)) << error;
        EXPECT_TRUE(ToolMakeLoadingPicture(3, &f.picture, &error)) << error;
        return f;
    }();
    return s;
}

class OvlTest : public GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        ASSERT_TRUE(ToolMakeDataDirs(dir_.path()));
        // These calls undo what an earlier test may have left: held text, a running fade (a fade
        // of 0 frames is none) and idle frames already counted.
        DbgEndText(nullptr);
        OvlStartFade(0, nullptr, 0);
        OvlUpdateIdleDim(true);
        const float white[4] = {1, 1, 1, 1};
        OvlSetColour(white);
        ClearBlue();
    }
    // The font goes before the base fixture is torn down, while its GL setup is still in place.
    // The texture folder and the clock are global too, so the next test gets them back in their
    // normal state.
    void TearDown() override {
        DbgEndText(nullptr);
        OvlFreeFont();
        TexSetFolder("");
        PlatUseManualClock(false);
        GlTest::TearDown();
    }
    // Adds the sheets asked for but removes none, so a caller that wants one missing must delete
    // it first. A failed ASSERT leaves this helper, not the calling test.
    static void WriteSheets(bool digits, bool text) {
        if (digits) {
            ASSERT_TRUE(ToolWriteTexturePack("Data/TEX/nfont.tex", {Sheets().digits}));
        }
        if (text) {
            ASSERT_TRUE(ToolWriteTexturePack("Data/TEX/font.tex", {Sheets().text}));
        }
    }
    static void ClearBlue() {
        GfxSetClearColor(0, 0, 1, 1);
        GfxClear();
    }
    int Count(int x, int y, int w, int h, uint32_t rgb) { return CountPixels(x, y, w, h, rgb); }
    // Pixels of the block that are no longer the background.
    int Drawn(int x, int y, int w, int h) { return w * h - Count(x, y, w, h, kBlue); }
    // Must stay above cwd_, which is built from its path and, being destroyed first, is gone
    // before the directory is.
    TempDir dir_;
    WorkingDir cwd_{dir_.path()};
};
}  // namespace

TEST_F(OvlTest, DebugQueueHoldsAHundredTexts) {
    DbgAddText(1, 2, "%s", "");
    EXPECT_EQ(DbgGetTextCount(), 0) << "an empty text takes no slot";
    // Offers 30 texts more than fit. The late ones are dropped rather than replacing old ones:
    // slot 99 still holds the text of i = 99, at x 99 and y 2 * 99 = 198.
    for (int i = 0; i < 130; ++i) DbgAddText(i, 2 * i, "%d, %d, %d", i, i + 1, i + 2);
    EXPECT_EQ(DbgGetTextCount(), kDbgMaxTexts);
    int32_t x = 0, y = 0;
    EXPECT_STREQ(DbgGetText(99, &x, &y), "99, 100, 101");
    EXPECT_EQ(x, 99);
    EXPECT_EQ(y, 198);
    EXPECT_EQ(DbgGetText(100, &x, &y), nullptr);
    EXPECT_EQ(DbgGetText(-1, &x, &y), nullptr);
    DbgClearText();
    EXPECT_EQ(DbgGetTextCount(), 0);
    EXPECT_EQ(DbgGetText(0, &x, &y), nullptr);
    DbgAddText(5, 6, "again");
    EXPECT_STREQ(DbgGetText(0, &x, &y), "again");
}

TEST_F(OvlTest, FontLoadsOnlyWithBothSheets) {
    struct Case {
        bool digits, text, loads;
    } cases[] = {{false, false, false}, {true, false, false}, {false, true, false},
                 {true, true, true}};
    for (const Case& c : cases) {
        // Without this the files of earlier rows would add up: the second row leaves nfont.tex,
        // and the third, writing font.tex, would then find both.
        std::remove("Data/TEX/nfont.tex");
        std::remove("Data/TEX/font.tex");
        WriteSheets(c.digits, c.text);
        EXPECT_EQ(OvlLoadFont(), c.loads) << c.digits << c.text;
        EXPECT_EQ(OvlGetFont() != nullptr, c.loads) << "a failed load leaves the font empty";
    }
    OvlFreeFont();
    EXPECT_EQ(OvlGetFont(), nullptr);
}

TEST_F(OvlTest, FadeOfNoFramesDrawsNothing) {
    const float red[4] = {1, 0, 0, 1};
    for (int frames : {0, -3}) {
        OvlStartFade(0, red, frames);
        EXPECT_FALSE(OvlDrawFade(false)) << frames;
        EXPECT_EQ(OvlGetFadeFramesLeft(), 0);
        EXPECT_EQ(Count(0, 0, 640, 480, kBlue), 640 * 480);
    }
}

TEST_F(OvlTest, FadeAlphaFollowsFramesLeft) {
    const float black[4] = {0, 0, 0, 1};
    // The blue left is 255 * (1 - alpha). Direction 0 has alpha = left / 4, so 3 frames left give
    // 255 * 0.25, about 64. Direction 1 has alpha = 1 - left / 4, so it starts clear and its last
    // drawn frame, at alpha 0.75, also leaves 64.
    struct Case {
        int direction;
        int blue[4];  // of the blue background, frames left 4, 3, 2, 1
    } cases[] = {{0, {0, 64, 128, 191}}, {1, {255, 191, 128, 64}}};
    for (const Case& c : cases) {
        OvlStartFade(c.direction, black, 4);
        for (int i = 0; i < 4; ++i) {
            // The fade blends over what is already there; without a fresh background the frames
            // would darken one another.
            ClearBlue();
            EXPECT_TRUE(OvlDrawFade(false));
            EXPECT_NEAR(int(PixelTop(320, 240) & 0xFF), c.blue[i], 2) << c.direction << " " << i;
        }
        EXPECT_FALSE(OvlDrawFade(false)) << "over";
    }
    OvlStartFade(0, black, 4);
    EXPECT_TRUE(OvlDrawFade(true));
    EXPECT_EQ(OvlGetFadeFramesLeft(), 4) << "held";
    // The held fade still has its 4 frames here, so the 0 below shows that they were dropped.
    OvlStartFade(2, black, 4);
    EXPECT_FALSE(OvlDrawFade(false)) << "another direction stops the fade";
    EXPECT_EQ(OvlGetFadeFramesLeft(), 0);
}

TEST_F(OvlTest, DigitsDrawFromTheSheet) {
    WriteSheets(true, true);
    ASSERT_TRUE(OvlLoadFont());
    const OvlDigitStyle& s = kOvlDigitStyles[0];
    OvlDrawDigits("1", 100, 100, 0);
    const int one = Count(100, 100, s.cellW, s.cellH, kWhite);
    EXPECT_GT(one, 20);
    EXPECT_EQ(Drawn(0, 0, 640, 100), 0) << "nothing outside the cell";
    ClearBlue();
    OvlDrawDigits("8", 100, 100, 0);
    const int eight = Count(100, 100, s.cellW, s.cellH, kWhite);
    EXPECT_GT(eight, one) << "each digit its own cell";
    // A non-digit leaves a gap; Alt ends the string at x.
    ClearBlue();
    // Three cells ending at x = 300 start at 300 - 3, 2 and 1 cell widths, with the colon's gap in
    // the middle one. The gap check leaves out 2 pixels on either side, so that an edge of a
    // neighbouring digit does not count.
    OvlDrawDigitsAlt("8:8", 300, 200, 2);
    const OvlDigitStyle& r = kOvlDigitStyles[2];
    EXPECT_GT(Drawn(300 - 3 * r.cellW, 200, r.cellW, r.cellH), 20);
    EXPECT_EQ(Drawn(300 - 2 * r.cellW + 2, 200, r.cellW - 4, r.cellH), 0);
    EXPECT_GT(Drawn(300 - r.cellW, 200, r.cellW, r.cellH), 20);
    EXPECT_EQ(Count(0, 0, 640, 480, kWhite), 0) << "style 2 is red";
    EXPECT_EQ(Drawn(300, 0, 340, 480), 0);
    // Bad styles and no font draw nothing.
    ClearBlue();
    // The font is still loaded for the two bad styles, so the style alone must stop them; the last
    // call has a good style and no font. One count at the end covers all three.
    OvlDrawDigits("8", 100, 100, 5);
    OvlDrawDigits("8", 100, 100, -1);
    OvlFreeFont();
    OvlDrawDigits("8", 100, 100, 0);
    EXPECT_EQ(Drawn(0, 0, 640, 480), 0);
}

TEST_F(OvlTest, DebugTextAndFrameRateDrawWithTheTextSheet) {
    WriteSheets(true, true);
    ASSERT_TRUE(OvlLoadFont());
    // The font is loaded at this point, which leaves the missing context as the reason that
    // nothing appears.
    DbgAddText(50, 330, "%d, %d", 1, 2);
    DbgFlushText();
    EXPECT_EQ(Drawn(0, 0, 640, 480), 0) << "no context held: no drawing";
    DbgBeginText(window_);
    EXPECT_EQ(DbgGetTextCount(), 0) << "Begin clears the queue";
    DbgAddText(50, 330, "HELLO 42");
    DbgFlushText();
    EXPECT_GT(Count(50, 330, 8 * 12, 16, kWhite), 40);
    EXPECT_EQ(Drawn(0, 0, 640, 320), 0);

    // The manual clock must start before the first call, which sets the time the next one measures
    // from. 40 ms later the rate is 1000 / 40 = 25; a third call with no time passed divides by 1
    // instead of 0.
    PlatUseManualClock(true, 1000);
    DbgDrawFps(10, 10);
    PlatAdvanceClock(40);
    ClearBlue();
    DbgDrawFps(10, 10);
    EXPECT_STREQ(DbgGetFpsText(), "25.000 [F/S]");
    EXPECT_GT(Count(10, 10, 12 * 12, 16, kWhite), 40);
    DbgDrawFps(10, 10);
    EXPECT_STREQ(DbgGetFpsText(), "1000.000 [F/S]") << "no time passed: taken as 1 ms";
    DbgEndText(window_);
    EXPECT_EQ(DbgGetTextCount(), 0);
}

TEST_F(OvlTest, IdleDimRampsAtEachStep) {
    // A step comes every 1800 frames up to 5400 and adds 0.2 over 60 frames: 1830 is halfway up
    // the first, 0.2 * 30 / 60 = 0.1, and 5459 is one frame short of the last.
    struct Case {
        int frames;
        float alpha;
    } cases[] = {{1799, 0.0f}, {1830, 0.1f}, {1860, 0.2f}, {3599, 0.2f}, {3630, 0.3f},
                 {5459, 0.4f + 0.2f * 59 / 60}, {5460, 0.6f}, {9000, 0.6f}, {9500, 0.6f}};
    // Carries on from row to row, so the frame counts in the table must rise.
    int done = 0;
    float alpha = 0;
    for (const Case& c : cases) {
        for (; done < c.frames; ++done) alpha = OvlUpdateIdleDim(false);
        EXPECT_NEAR(alpha, c.alpha, 1e-5f) << c.frames;
    }
    EXPECT_EQ(OvlGetIdleFrames(), 9000) << "capped";
    ClearBlue();
    // The update also draws the dimming, here over a fresh background: 255 * (1 - 0.6) = 102.
    OvlUpdateIdleDim(false);
    EXPECT_NEAR(int(PixelTop(320, 240) & 0xFF), 102, 2) << "blue under 0.6 black";
    EXPECT_EQ(OvlUpdateIdleDim(true), 0.0f);
    EXPECT_EQ(OvlGetIdleFrames(), 0);
}

TEST_F(OvlTest, LoadingPictureShowsForAQuarterSecond) {
    EXPECT_FALSE(OvlShowLoadingPicture(3)) << "no file";
    EXPECT_FALSE(OvlShowLoadingPicture(-1));
    EXPECT_FALSE(OvlShowLoadingPicture(kOvlLoadingPictures));
    char name[16];
    OvlLoadingPictureName(3, name);
    EXPECT_STREQ(name, "loadpic03");
    ASSERT_TRUE(ToolWriteTexturePack("Data/TEX/loadpic03.tex", {Sheets().picture}));
    // The test does not advance this clock itself, so the 250 ticks checked below must come from
    // the wait inside the call.
    PlatUseManualClock(true, 500);
    EXPECT_TRUE(OvlShowLoadingPicture(3));
    EXPECT_GE(PlatGetTicks() - 500, 250u);
    EXPECT_LT(PlatGetTicks() - 500, 270u);
}

TEST_F(OvlTest, CubeTakesTheCornerColours) {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // 40 by 30 units on 640 by 480 pixels make 16 pixels a unit, with the origin at (320, 240).
    // The cube spans x 240 to 400, well clear of the corner pixel checked below.
    glOrtho(-20, 20, -15, 15, -100, 100);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    const float green[4] = {0, 1, 0, 1};
    OvlSetColour(green);
    const float at[3] = {0, 0, 0};
    OvlDrawCube(at);
    EXPECT_EQ(PixelTop(320, 240), 0x00FF00u);
    EXPECT_EQ(PixelTop(10, 10), kBlue);
    // Edge 10 of 40 units across 640 pixels: 160 pixels wide.
    EXPECT_NEAR(Count(0, 240, 640, 1, 0x00FF00), 160, 2);
}

TEST_F(OvlTest, DataSetHoldsEveryOverlayTexture) {
    std::vector<std::string> written;
    std::string error;
    ASSERT_TRUE(ToolWriteOverlayArt(dir_ / "Data/TEX", &written, &error)) << error;
    // Two font sheets and one picture for each loading picture index.
    EXPECT_EQ(written.size(), size_t(2 + kOvlLoadingPictures));
    EXPECT_TRUE(OvlLoadFont());
    // Keeps the quarter second of each picture off the real clock.
    PlatUseManualClock(true, 0);
    for (int mech = 0; mech < kOvlLoadingPictures; ++mech)
        EXPECT_TRUE(OvlShowLoadingPicture(mech)) << mech;
    EXPECT_EQ(OvlGetFont() != nullptr, true) << "the pictures leave the font alone";
}
