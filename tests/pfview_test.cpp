/*
 * Exercises the 2-D drawing, texture set, light and camera layer against a real GL context. Most
 * tests load or set state, draw, and then compare pixels read back; the light and viewport tests
 * query GL instead. Draw flags, 2-D depth, the bound texture and the texture folder are shared
 * state that outlives a call, so the fixture and the tests set them before relying on them.
 */
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "gwlib/src/cam.h"
#include "gwlib/src/gfx.h"
#include "gwlib/src/lit.h"
#include "gwlib/src/prim.h"
#include "k3/shell/pf_view.h"
#include "tests/support/gl_fixture.h"
#include "tests/support/temp_dir.h"
#include "tools/lib/texfile.h"

namespace {
// Pixels are compared as RGB without alpha, whereas the images written by the tests carry alpha in
// the low byte: 0x00FF00FF in a file reads back as 0x00FF00.
constexpr uint32_t kRed = 0xFF0000, kGreen = 0x00FF00, kWhite = 0xFFFFFF;

class PfViewTest : public GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        TexSetFolder((dir_.path() + "/").c_str());
        // Depth and flags persist between calls, so each test starts from the same values whatever
        // ran before it.
        PfSetDepth2D(-1.0f);
        PfSetDrawFlags(0);
    }
    void TearDown() override {
        TexSetFolder("");
        GlTest::TearDown();
    }
    // A white textured quad over (0,0)..(100,100) with texture index of the set.
    void DrawWithSet(const TextureSet* set, int index) {
        // Clearing first means a white result comes from an untextured quad and not from an
        // earlier draw. The flags go back to 0 at the end so that later draws in the test are not
        // textured by accident.
        ClearBlack();
        PfBindTexture(set, index);
        const float p[8] = {0, 0, 100, 0, 100, 100, 0, 100};
        const float uv[8] = {0, 0, 1, 0, 1, 1, 0, 1};
        PfSetDrawFlags(kPrimTextured | kPrimNoDepth);
        PfDrawQuad2D(p, nullptr, uv);
        PfSetDrawFlags(0);
    }
    TempDir dir_;
};

// Compares the render state and leaves out count and textures, which belong to the single set and
// not to the template.
bool SameState(const TextureSet& a, const TextureSet& b) {
    return a.alphaFunc == b.alphaFunc && a.alphaRef == b.alphaRef && a.minFilter == b.minFilter &&
           a.magFilter == b.magFilter && a.wrapS == b.wrapS && a.wrapT == b.wrapT &&
           a.texGen == b.texGen && a.envMode == b.envMode &&
           std::memcmp(&a.transform, &b.transform, sizeof a.transform) == 0;
}

TEST_F(PfViewTest, NewSetStartsFromTheTemplate) {
    EXPECT_EQ(kPfTextureSetTemplate.alphaFunc, unsigned(GL_ALWAYS));
    EXPECT_EQ(kPfTextureSetTemplate.minFilter, unsigned(GL_LINEAR));
    EXPECT_EQ(kPfTextureSetTemplate.wrapT, unsigned(GL_REPEAT));
    EXPECT_EQ(kPfTextureSetTemplate.envMode, 1);
    const char* names[] = {"missing"};
    TextureSet* set = PfLoadTextureSet(names, 1);
    ASSERT_NE(set, nullptr);
    EXPECT_TRUE(SameState(*set, kPfTextureSetTemplate));
    // A file that cannot be found still takes its place in the set: the count stays 1 and the
    // entry is null, so indices keep matching the names array.
    EXPECT_EQ(set->count, 1);
    EXPECT_EQ(set->textures[0], nullptr);
    PfFreeTextureSet(set);
    PfFreeTextureSet(nullptr);
}

TEST_F(PfViewTest, SharedTextureSurvivesFreeingOneSet) {
    ASSERT_TRUE(ToolWriteTexture(dir_ / "snow.tex", ToolSolidImage(4, 4, 0x00FF00FF)));
    TexSetExtension("gwt");  // the set loads .tex whatever was set before
    const char* names[] = {"snow"};
    TextureSet* a = PfLoadTextureSet(names, 1);
    TextureSet* b = PfLoadTextureSet(names, 1);
    ASSERT_NE(a->textures[0], nullptr);
    EXPECT_EQ(a->textures[0], b->textures[0]);
    // Both sets point at one texture counted twice. Freeing the first takes the count from 2 to 1
    // and the GL object lives on; freeing the second takes it to 0 and deletes it.
    EXPECT_EQ(a->textures[0]->refCount, 2);
    // The id is copied now because the texture cannot be read through either set once both are
    // freed.
    const GLuint id = a->textures[0]->glId;
    ASSERT_TRUE(glIsTexture(id));
    DrawWithSet(b, 0);
    EXPECT_EQ(PixelTop(50, 50), kGreen);
    PfFreeTextureSet(a);
    EXPECT_TRUE(glIsTexture(id));
    DrawWithSet(b, 0);
    EXPECT_EQ(PixelTop(50, 50), kGreen);
    PfFreeTextureSet(b);
    EXPECT_FALSE(glIsTexture(id));
}

TEST_F(PfViewTest, ArchiveLoadsEveryImageAndAMissingOneIsEmpty) {
    ASSERT_TRUE(ToolWriteTexturePack(
        dir_ / "pack.tex", {ToolSolidImage(2, 2, 0xFF0000FF), ToolSolidImage(2, 2, 0x00FF00FF)}));
    TextureSet* set = PfLoadTextureArchive("pack");
    ASSERT_NE(set, nullptr);
    ASSERT_EQ(set->count, 2);
    EXPECT_NE(set->textures[1]->glId, kTexNoId);
    DrawWithSet(set, 1);
    EXPECT_EQ(PixelTop(50, 50), kGreen);
    // Past the count the quad is untextured: white.
    DrawWithSet(set, 2);
    EXPECT_EQ(PixelTop(50, 50), kWhite);
    PfFreeTextureSet(set);

    TextureSet* none = PfLoadTextureArchive("nothing");
    // A missing archive gives an empty set and not null, so the caller still has a set to free.
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->count, 0);
    EXPECT_EQ(none->textures, nullptr);
    DrawWithSet(none, 0);
    EXPECT_EQ(PixelTop(50, 50), kWhite);
    DrawWithSet(nullptr, 0);
    EXPECT_EQ(PixelTop(50, 50), kWhite);
    PfFreeTextureSet(none);
}

// Ambient is 1 + a * colour, diffuse is d * colour, and specular is a + d - 1 in all three
// channels, whatever the colour. With a = 0.5, d = 1 and green 0.5 that gives 1.25, 0.5 and 0.5.
// The order of the cases matters: the second (sum -0.2) and the fourth (sum 0) expect the specular
// left by the case before them.
TEST_F(PfViewTest, SetLightFormula) {
    PfInitLight();
    struct Case {
        float a, d;
        float colour[3];
        float ambient[3], diffuse[3], specular[3];
    };
    // Specular is set only when a + d - 1 > 0; otherwise the last value stays.
    const Case cases[] = {
        {0.3f, 0.9f, {1, 1, 1}, {1.3f, 1.3f, 1.3f}, {0.9f, 0.9f, 0.9f}, {0.2f, 0.2f, 0.2f}},
        {0.3f, 0.5f, {1, 1, 1}, {1.3f, 1.3f, 1.3f}, {0.5f, 0.5f, 0.5f}, {0.2f, 0.2f, 0.2f}},
        {0.5f, 1.0f, {1, 0.5f, 0}, {1.5f, 1.25f, 1}, {1, 0.5f, 0}, {0.5f, 0.5f, 0.5f}},
        {0, 1, {0.25f, 0.5f, 0.75f}, {1, 1, 1}, {0.25f, 0.5f, 0.75f}, {0.5f, 0.5f, 0.5f}},
    };
    const float dir[3] = {0, -1, 0.5f};
    for (const Case& c : cases) {
        PfSetLight(0, dir, c.colour, c.a, c.d);
        float v[4];
        for (int k = 0; k < 3; ++k) {
            glGetLightfv(GL_LIGHT0, GL_AMBIENT, v);
            EXPECT_NEAR(v[k], c.ambient[k], 1e-6) << c.a << " " << c.d;
            glGetLightfv(GL_LIGHT0, GL_DIFFUSE, v);
            EXPECT_NEAR(v[k], c.diffuse[k], 1e-6) << c.a << " " << c.d;
            glGetLightfv(GL_LIGHT0, GL_SPECULAR, v);
            EXPECT_NEAR(v[k], c.specular[k], 1e-6) << c.a << " " << c.d;
        }
        glGetLightfv(GL_LIGHT0, GL_POSITION, v);
        // The position is the negated direction with w = 0, which GL treats as a light at
        // infinity.
        EXPECT_EQ(std::vector<float>(v, v + 4), (std::vector<float>{0, 1, -0.5f, 0}));
        EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
    }
}

TEST_F(PfViewTest, CountsAreCappedAt32) {
    // Segment i is a short horizontal line at y = 2 + 3i.
    std::vector<float> p;
    for (int i = 0; i < 40; ++i) {
        // The extra half puts each line in the middle of its pixel row, so rounding cannot move it
        // to a neighbouring one.
        const float y = 2.5f + 3 * i;
        p.insert(p.end(), {10, y, 30, y});
    }
    glColor4f(1, 1, 1, 1);
    for (int n : {40, -1}) {
        ClearBlack();
        PfSetDrawFlags(kPrimNoDepth);
        PfDrawLines2D(p.data(), nullptr, n);
        const int last = 2 + 3 * 31, next = 2 + 3 * 32;
        EXPECT_EQ(PixelTop(20, last) == kWhite, n > 0) << n;
        EXPECT_EQ(PixelTop(20, next), 0u) << n;
    }
}

TEST_F(PfViewTest, RectStripTakesTextureAndAlphaFromTheDrawFlags) {
    ASSERT_TRUE(ToolWriteTexture(dir_ / "green.tex", ToolSolidImage(2, 2, 0x00FF00FF)));
    const char* names[] = {"green"};
    TextureSet* set = PfLoadTextureSet(names, 1);
    // Three floats a vertex in strip order: top left, bottom left, top right, bottom right. The uv
    // pairs follow the same order.
    const float p[12] = {0, 0, -1, 0, 50, -1, 50, 0, -1, 50, 50, -1};
    const float uv[8] = {0, 0, 0, 1, 1, 0, 1, 1};
    const float c[16] = {1, 1, 1, 0.5f, 1, 1, 1, 0.5f, 1, 1, 1, 0.5f, 1, 1, 1, 0.5f};
    struct Case {
        int flags;
        uint32_t colour;
    };
    // Alpha 0.5 reaches GL only with 16; texturing only with 8 and coordinates.
    const Case cases[] = {{0, kWhite}, {kPrimTextured, kGreen}, {kPrimNoAlphaTest, 0x808080},
                          {kPrimTextured | kPrimNoAlphaTest, 0x008000}};
    for (const Case& k : cases) {
        ClearBlack();
        PfBindTexture(set, 0);
        PfDrawQuad2D(p, nullptr, nullptr);  // leaves the 2-D matrices current
        // Wipes the quad that was drawn just for its matrices, since it covers the pixel sampled
        // below.
        ClearBlack();
        PfSetDrawFlags(k.flags);
        PfDrawRect2D(p, c, uv, 4);
        const uint32_t px = PixelTop(25, 25);
        // Channels are compared one by one with a tolerance of 2, because alpha 0.5 falls between
        // 127 and 128 in eight bits.
        for (int shift : {0, 8, 16})
            EXPECT_NEAR(int(px >> shift & 0xFF), int(k.colour >> shift & 0xFF), 2) << k.flags;
    }
    PfSetDrawFlags(0);
    PfFreeTextureSet(set);
}

TEST_F(PfViewTest, TwoDDepthReachesTheVertices) {
    const float p[8] = {0, 0, 50, 0, 50, 50, 0, 50};
    const auto drawAt = [&](float depth, float r, float g) {
        PfSetDepth2D(depth);
        const float c[16] = {r, g, 0, 1, r, g, 0, 1, r, g, 0, 1, r, g, 0, 1};
        PfDrawQuad2D(p, c, nullptr);
    };
    ClearBlack();
    // Flags are 0 here, so the depth test applies: -100 lies behind -50 and is rejected, while -1
    // lies in front and replaces the red.
    drawAt(-50, 1, 0);
    drawAt(-100, 0, 1);  // behind
    EXPECT_EQ(PixelTop(25, 25), kRed);
    drawAt(-1, 0, 1);  // the default depth, in front
    EXPECT_EQ(PixelTop(25, 25), kGreen);
}

TEST_F(PfViewTest, SheetEntryBecomesTheSpriteFrame) {
    // Entry 1 is 20 by 10 with its anchor at (10, 5), so a sprite at (100, 100) covers x 90 to 109
    // and y 95 to 104, 200 pixels. Entry 0 would give a 4 by 4 square.
    const SpriteShape sheet[2] = {{4, 4, 2, 2, 0, 0, 1, 1, 0}, {20, 10, 10, 5, 0, 0, 1, 1, 0}};
    const PfSprite s = {100, 100, 0, 1, 0, 0, 1, 1, 1, 0, nullptr, sheet};
    ClearBlack();
    PfSetDepth2D(-1);
    PfDrawSprite2D(&s, 1, 0);
    EXPECT_EQ(CountPixels(90, 95, 20, 10, kRed), 200);
    // The same total over the whole window shows that no red fell outside that rectangle.
    EXPECT_EQ(CountPixels(0, 0, 640, 480, kRed), 200);
}

TEST_F(PfViewTest, ProjectToScreenTruncatesAndClamps) {
    // Window coordinates equal to x and to the height minus y.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, 640, 0, 480, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float x, y;
        int16_t sx, sy;
    };
    // Truncation goes towards zero, so -3.7 gives -3 where rounding down would give -4. Values
    // outside the int16 range stop at its ends: y = -1e9 becomes 480 + 1e9 and is held at 32767.
    // NaN comes out as the lowest value.
    const Case cases[] = {
        {100.9f, 100, 100, 380},   {-3.7f, 480, -3, 0},        {1e6f, -1e9f, 32767, 32767},
        {-1e6f, 1e9f, -32768, -32768}, {nan, 0, -32768, -32768},  // NaN spreads through the divide
    };
    for (const Case& c : cases) {
        const float p[3] = {c.x, c.y, 0};
        // No case expects 1, so a coordinate left unwritten would fail the comparison.
        int16_t out[2] = {1, 1};
        PfProjectToScreen(out, p);
        EXPECT_EQ(out[0], c.sx) << c.x;
        EXPECT_EQ(out[1], c.sy) << c.y;
    }
}

TEST_F(PfViewTest, ViewportCameraRayAndViewMatrix) {
    const float v[4] = {320, 240, 200, 100};
    PfSetViewportCentred(v);
    GLint vp[4];
    glGetIntegerv(GL_VIEWPORT, vp);
    // The first two inputs are the centre: 320 - 200 / 2 = 220 and 240 - 100 / 2 = 190.
    EXPECT_EQ(std::vector<GLint>(vp, vp + 4), (std::vector<GLint>{220, 190, 200, 100}));
    PfSetCameraEye(0, 0, 10);
    // The target is 4 units down the z axis from the eye, so the ray's -1 shows that the direction
    // is normalised.
    PfSetCameraTarget(0, 0, 6);
    PfApplyCamera();
    float pos[3], dir[3], m[16];
    PfGetCameraRay(pos, dir);
    EXPECT_EQ(pos[2], 10.0f);
    EXPECT_EQ(dir[2], -1.0f);
    // Overwrites GL's current matrix, so the -10 read below must come from a copy kept when the
    // camera was applied.
    glLoadIdentity();
    PfGetViewMatrix(m);
    EXPECT_FLOAT_EQ(m[14], -10.0f);  // as it stood after the camera
}
}  // namespace
