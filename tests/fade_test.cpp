/*
 * Draws fades, blinds, a tile drop, a shatter and a sun flare through GL, then checks them by
 * reading back pixels, return values, GL state or the recorded file. The timed effects share one
 * pattern: a start call sets the frame count, then each step call draws and tells whether the
 * effect is still running. Their state lives outside the fixture, so the order of calls within a
 * test matters.
 */
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "gwlib/src/bytes.h"
#include "gwlib/src/cam.h"
#include "gwlib/src/fade.h"
#include "gwlib/src/gfx.h"
#include "gwlib/src/prim.h"
#include "gwlib/src/tex.h"
#include "platform/plat.h"
#include "tests/support/gl_fixture.h"
#include "tests/support/temp_dir.h"
#include "tools/lib/texfile.h"

namespace {
constexpr float kBlack[4] = {0, 0, 0, 1};

class FadeTest : public GlTest {
protected:
    // A white ground turns a black overlay of alpha a into grey 255 x (1 - a), so one pixel gives
    // the alpha.
    void White() {
        GfxSetClearColor(1, 1, 1, 1);
        GfxClear();
    }
    // The low byte is blue alone, which is enough while ground and overlay are both neutral.
    int Grey(int x, int y) { return int(PixelTop(x, y) & 0xFF); }
};

TEST_F(FadeTest, ToTheColourDarkensStepByStepThenIdles) {
    const int n = 4;
    FadeStart(1, kBlack, n);
    for (int i = 0; i < n; ++i) {
        White();
        const bool more = FadeStep(0);
        // With n = 4 the results are true, true, true, false: the step that returns false still
        // draws, here down to grey 63.
        EXPECT_EQ(more, i < n - 1) << i;
        // alpha = 1 - remaining / n, remaining n .. 1
        EXPECT_NEAR(Grey(320, 240), 255 * (n - i) / n, 2) << i;
        EXPECT_EQ(Grey(0, 0), Grey(639, 479));  // the whole client area
    }
    White();
    EXPECT_FALSE(FadeStep(0));
    EXPECT_EQ(Grey(320, 240), 255);
}

TEST_F(FadeTest, FromTheColourHoldAndBadMode) {
    FadeStart(0, kBlack, 30);
    White();
    // Over an earlier near drawing too: the fade ignores depth.
    const float xyz[12] = {0, 0, 0, 100, 0, 0, 100, 100, 0, 0, 100, 0};
    const PrimArray a = {4, xyz, nullptr, nullptr};
    glColor4f(1, 0, 0, 1);
    PrimDraw2DPolygon(&a, -1.5f, 0);
    // A nonzero argument draws without using up a frame, so the count stays at 30.
    EXPECT_TRUE(FadeStep(1));
    EXPECT_EQ(PixelTop(50, 50), 0u);
    EXPECT_EQ(Grey(320, 240), 0);
    White();
    EXPECT_TRUE(FadeStep(1));  // held: the same alpha again
    EXPECT_EQ(Grey(320, 240), 0);
    White();
    // The count drops after drawing, so the first step that is not held still shows 30 / 30, full
    // black.
    EXPECT_TRUE(FadeStep(0));
    EXPECT_EQ(Grey(320, 240), 0);
    White();
    EXPECT_TRUE(FadeStep(0));  // 29 of 30 left
    EXPECT_NEAR(Grey(320, 240), 255 / 30, 2);

    // The fade before still had 28 frames left; a start with mode 2 ends it rather than letting it
    // run on.
    FadeStart(2, kBlack, 30);
    White();
    EXPECT_FALSE(FadeStep(0));
    EXPECT_EQ(Grey(320, 240), 255);
    EXPECT_FALSE(FadeStep(0));
}

TEST_F(FadeTest, BlindsShrink) {
    const float red[4] = {1, 0, 0, 1};
    FadeStartBlinds(0, red, 40, 2);
    White();
    EXPECT_TRUE(FadeStepBlinds(0));
    EXPECT_EQ(PixelTop(5, 30), 0xFF0000u);  // full bands
    White();
    // One of two frames is left, so each 40-row band covers 40 x 1 / 2 = 20 rows: row 10 is red
    // and row 30 stays white.
    EXPECT_FALSE(FadeStepBlinds(0));
    EXPECT_EQ(PixelTop(5, 10), 0xFF0000u);  // half bands
    EXPECT_EQ(PixelTop(5, 30), 0xFFFFFFu);
    EXPECT_FALSE(FadeStepBlinds(0));
}

TEST_F(FadeTest, TileDropCountsItsFramesAndEnds) {
    EXPECT_FALSE(FadeStepTileDrop(0, 0));
    FadeStartTileDrop(4, 3, 9.8f, 2);
    EXPECT_TRUE(FadeStepTileDrop(0, 0));
    // The held call is not counted. Unlike FadeStep, both counted frames return true and false
    // comes only on the call after them.
    EXPECT_TRUE(FadeStepTileDrop(1, 0));
    EXPECT_TRUE(FadeStepTileDrop(0, 0));
    EXPECT_FALSE(FadeStepTileDrop(0, 0));
    EXPECT_FALSE(FadeStepTileDrop(0, 0));
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
}

TEST_F(FadeTest, ShatterRecordsItsFrames) {
    TempDir dir;
    const std::string path = dir / "shatter.dat";
    CamSetPerspective(60, 1, 1000);
    FadeStartShatter(2, 2, 1.0f, 3, path.c_str());
    EXPECT_TRUE(FadeStepShatter(0));
    FadeDrawShatter(0);
    std::vector<unsigned char> bytes;
    ASSERT_TRUE(PlatReadFile(path.c_str(), &bytes));
    // Header, then one frame: two words, the background, four tiles.
    ASSERT_EQ(bytes.size(), 16u + 8 + 32 + 4 * 36);
    EXPECT_EQ(bytes[0], 3);
    EXPECT_EQ(bytes[16], 5);
    EXPECT_EQ(bytes[20], 4);
    // Tiles start at 16 + 8 + 32 = 56 and take 36 bytes each.
    EXPECT_EQ(bytes[56 + 36 * 3], 3);  // index of the last tile
    // The background's corners: (0, 0), (0, 240), (480, 240), (480, 0).
    const auto floatAt = [&](size_t at) { return BytesF32(bytes.data() + at); };
    // The corners are x, y pairs from byte 24, so float 3 is the second corner's y and float 4 the
    // third's x.
    EXPECT_EQ(floatAt(24 + 4 * 3), 240.0f);
    EXPECT_EQ(floatAt(24 + 4 * 4), 480.0f);
    EXPECT_EQ(floatAt(24 + 4 * 7), 0.0f);
}

TEST_F(FadeTest, FlareGlaresWhenLookingAtTheSun) {
    FlareDraw();  // no texture yet: nothing
    TempDir dir;
    ASSERT_TRUE(ToolWriteTexture(dir / "flare.tex", ToolSolidImage(8, 8, 0xFFFFFFFF)));
    TexSetFolder((dir.path() + "/").c_str());
    TexSetExtension("tex");
    const float sun[3] = {0, 0, -500};
    FlareSetSun("flare", sun);
    ClearBlack();
    CamReset();
    CamSetViewport(0, 0, 640, 480);
    CamApply();
    FlareDraw();
    // Glare alpha (1 - 0.9) x 5.5 over the whole window.
    EXPECT_NEAR(int(PixelTop(5, 5) & 0xFF), 140, 3);
    FlareFree();
    TexSetFolder("");
}

TEST_F(FadeTest, FlareFreeLeavesASharedTextureToItsOtherOwner) {
    TempDir dir;
    ASSERT_TRUE(ToolWriteTexture(dir / "flare.tex", ToolSolidImage(8, 8, 0xFFFFFFFF)));
    TexSetFolder((dir.path() + "/").c_str());
    TexSetExtension("tex");
    Texture* other = TexLoad("flare");
    ASSERT_NE(other, nullptr);
    // The upload gives the texture a GL name, which the checks below follow.
    TexUpload(other);
    const uint32_t id = other->glId;
    const float sun[3] = {0, 0, -500};
    FlareSetSun("flare", sun);
    EXPECT_EQ(other->refCount, 2);
    FlareFree();
    EXPECT_EQ(other->refCount, 1);
    EXPECT_EQ(other->glId, id);
    EXPECT_TRUE(glIsTexture(id));
    // The last reference deletes the GL texture; id was copied earlier so it can be tested without
    // touching other again.
    TexFree(other);
    EXPECT_FALSE(glIsTexture(id));
    TexSetFolder("");
}
}  // namespace
