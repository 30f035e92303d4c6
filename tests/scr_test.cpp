/*
 * Draws sprites, filled rectangles, gradients and frames through the Scr calls into a GL window,
 * then counts or reads back pixels to check them. The Scr calls take positions and sizes in a 640
 * x 480 space. ScrUpdateScale has to run after a window is opened and before anything is drawn,
 * because it ties that space to the current window size. The fixture asks for 1280 x 960, so one
 * unit becomes two pixels unless a test reopens the window. Textures come from a temporary folder
 * that the texture loader is pointed at.
 */
#include <GL/gl.h>
#include <gtest/gtest.h>

#include "gwlib/src/gfx.h"
#include "k3/shell/pf_view.h"
#include "k3/shell/scr.h"
#include "tests/support/gl_fixture.h"
#include "tests/support/temp_dir.h"
#include "tools/lib/texfile.h"

namespace {
// Expected colours for pixels read back, packed with red in the high byte. The float arrays below
// are RGBA and go to the draw calls.
constexpr uint32_t kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF, kWhite = 0xFFFFFF;
constexpr float kWhiteC[4] = {1, 1, 1, 1};
constexpr float kBlueC[4] = {0, 0, 1, 1};
constexpr float kRedC[4] = {1, 0, 0, 1};
constexpr uint32_t kMenuFlags = 0x1C;

class ScrTest : public GlTest {
protected:
    ScrTest() {
        width_ = 1280;
        height_ = 960;
    }
    void SetUp() override {
        GlTest::SetUp();
        TexSetFolder((dir_.path() + "/").c_str());
        ScrUpdateScale();
        ClearBlack();
    }
    void TearDown() override {
        // The texture folder outlives the test while dir_ does not, so the setting is taken back
        // here.
        TexSetFolder("");
        GlTest::TearDown();
    }
    TempDir dir_;
};

TEST_F(ScrTest, SpriteCoversTheScaledPixels) {
    float sx = 0, sy = 0;
    ScrGetScale(&sx, &sy);
    EXPECT_EQ(sx, 2.0f);
    EXPECT_EQ(sy, 2.0f);
    const SpriteRect src = {0, 0, 64, 32};
    ScrDrawSprite(10, 20, &src, kBlueC, kMenuFlags, nullptr, -1);
    EXPECT_EQ(CountPixels(20, 40, 128, 64, kBlue), 128 * 64);
    // The same count over the whole window shows that nothing was drawn outside the rectangle.
    EXPECT_EQ(CountPixels(0, 0, 1280, 960, kBlue), 128 * 64);
}

TEST_F(ScrTest, PerAxisScaleAndFullScreen) {
    Reopen(320, 480);
    // 320 / 640 and 480 / 480 give scales of 0.5 and 1, so x from 320 to 640 lands on pixels 160
    // to 320 and heights stay unchanged.
    ScrUpdateScale();
    ClearBlack();
    const SpriteRect dst = {320, 0, 320, 240};
    ScrFillRect(&dst, kRedC, kMenuFlags);
    EXPECT_EQ(CountPixels(160, 0, 160, 240, kRed), 160 * 240);
    EXPECT_EQ(CountPixels(0, 0, 320, 480, kRed), 160 * 240);
    ScrDrawFullScreen(kBlueC, kMenuFlags, nullptr, -1);
    EXPECT_EQ(CountPixels(0, 0, 320, 480, kBlue), 320 * 480);
}

TEST_F(ScrTest, MirrorFlagsSwapTextureCoordinatesOnly) {
    // 2 x 2 texels: red, green on top; blue, white below.
    ToolImage im = ToolSolidImage(2, 2, 0);
    im.pixels = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
    ASSERT_TRUE(ToolWriteTexture(dir_ / "cells.tex", im));
    const char* names[] = {"cells"};
    TextureSet* set = PfLoadTextureSet(names, 1);
    ASSERT_NE(set->textures[0], nullptr);
    // Nearest filtering keeps the four texels as flat blocks; blending between them would spoil
    // the exact colour checks.
    set->minFilter = set->magFilter = GL_NEAREST;
    const SpriteRect dst = {10, 20, 100, 100};
    const SpriteRect src = {0, 0, 2, 2};
    struct Case {
        uint32_t flags;
        uint32_t topLeft, topRight, bottomLeft;
    };
    const Case cases[] = {
        {kMenuFlags, kRed, kGreen, kBlue},
        {kMenuFlags | kScrMirrorLR, kGreen, kRed, kWhite},
        {kMenuFlags | kScrMirrorTB, kBlue, kWhite, kRed},
        {kMenuFlags | kScrMirrorLR | kScrMirrorTB, kWhite, kBlue, kGreen},
    };
    for (const Case& c : cases) {
        ClearBlack();
        ScrDrawSpriteInRect(&dst, &src, kWhiteC, c.flags, set, 0);
        // The quad covers pixels 20 to 220 across and 40 to 240 down, so the sample points are the
        // centres of its 100 x 100 quarters.
        EXPECT_EQ(PixelTop(70, 90), c.topLeft) << std::hex << c.flags;
        EXPECT_EQ(PixelTop(170, 90), c.topRight) << std::hex << c.flags;
        EXPECT_EQ(PixelTop(70, 190), c.bottomLeft) << std::hex << c.flags;
        // No texel is black, so the count proves that mirroring neither moves nor resizes the
        // quad.
        EXPECT_EQ(CountPixels(0, 0, 1280, 960, 0), 1280 * 960 - 200 * 200) << std::hex << c.flags;
    }
    // Without a source a sprite takes the texture's size.
    ClearBlack();
    ScrDrawSprite(0, 0, nullptr, kWhiteC, kMenuFlags, set, 0);
    EXPECT_EQ(CountPixels(0, 0, 1280, 960, 0), 1280 * 960 - 4 * 4);
    PfFreeTextureSet(set);
}

TEST_F(ScrTest, FramePastTheCountDrawsUntextured) {
    ASSERT_TRUE(ToolWriteTexture(dir_ / "red.tex", ToolSolidImage(8, 8, 0xFF0000FF)));
    // No file is written for the second name, so frame 1 is within the count but has no texture.
    const char* names[] = {"red", "missing"};
    TextureSet* set = PfLoadTextureSet(names, 2);
    const SpriteRect dst = {0, 0, 50, 50};
    struct Case {
        int frame;
        uint32_t colour;
    };
    // Red texture times blue is black; untextured the quad is blue.
    const Case cases[] = {{0, 0}, {1, kBlue}, {2, kBlue}, {-1, kBlue}};
    for (const Case& c : cases) {
        ClearBlack();
        ScrDrawSpriteInRect(&dst, nullptr, kBlueC, kMenuFlags, set, c.frame);
        EXPECT_EQ(CountPixels(0, 0, 100, 100, c.colour), 100 * 100) << c.frame;
        EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    }
    PfFreeTextureSet(set);
}

TEST_F(ScrTest, GradientsAndTheOneColourCase) {
    const SpriteRect dst = {0, 0, 100, 100};
    ScrFillRectGradient(&dst, kRedC, kBlueC, kMenuFlags);  // vertical when no flag is given
    // Pixel 2 of 200 is still about 99% of the first colour, well above 0xF0.
    EXPECT_GT(PixelTop(100, 2) >> 16, 0xF0u);
    EXPECT_GT(PixelTop(100, 197) & 0xFF, 0xF0u);
    ClearBlack();
    ScrFillRectGradient(&dst, kRedC, kBlueC, kMenuFlags | kScrGradientH);
    EXPECT_GT(PixelTop(2, 100) >> 16, 0xF0u);
    EXPECT_GT(PixelTop(197, 100) & 0xFF, 0xF0u);
    ClearBlack();
    const SpriteRect src = {0, 0, 10, 10};
    // With a null second colour the quad comes out white, not in the first colour.
    ScrDrawSpriteGradient(0, 0, &src, kRedC, nullptr, kMenuFlags, nullptr, -1);
    EXPECT_EQ(PixelTop(10, 10), kWhite);
}

TEST_F(ScrTest, FrameRectSurroundsTheRectangle) {
    const SpriteRect r = {100, 100, 50, 20};
    ScrDrawFrameRect(&r, 5, kRedC, kMenuFlags);
    // Outer 60 x 30, inner 50 x 20, doubled.
    EXPECT_EQ(CountPixels(0, 0, 1280, 960, kRed), (120 * 60) - (100 * 40));
    // Pixel 190 is unit 95, the outer corner of the border; (250, 220) is the middle of the
    // untouched inside.
    EXPECT_EQ(PixelTop(190, 190), kRed);
    EXPECT_EQ(PixelTop(250, 220), 0u);
}
}  // namespace
