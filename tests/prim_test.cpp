/*
 * Draws polygons, lines, sprites, billboards and tile layers through GL and checks the outcome by
 * reading pixels back, querying GL state or inspecting the calls kept by the recorder. MakeRect
 * builds the vertices and DrawRect sends them to PrimDraw2DPolygon, usually after Clear has given
 * a known background. 2-D coordinates are client pixels counted from the top left, and the
 * expected numbers assume a 640 by 480 window unless the test reopens it. GL enables, the alpha
 * test, the projection and the camera carry over from one draw to the next, so the order of calls
 * within a test matters.
 */
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>

#include "gwlib/src/cam.h"
#include "gwlib/src/gfx.h"
#include "gwlib/src/prim.h"
#include "gwlib/src/tex.h"
#include "tests/support/gl_fixture.h"
#include "tests/support/temp_dir.h"
#include "tools/lib/texfile.h"

namespace {
// Packed as 0xRRGGBB, the form PixelTop results are compared in.
constexpr uint32_t kRed = 0xFF0000, kGreen = 0x00FF00, kWhite = 0xFFFFFF, kBlack = 0;

struct Rect2D {
    float xyz[12];
    float rgba[16];
};
// The corners go round the outline, (x0,y0), (x1,y0), (x1,y1), (x0,y1), because they are drawn as
// one polygon; another order would cross the edges. The one colour is repeated for each of the
// four vertices.
Rect2D MakeRect(float x0, float y0, float x1, float y1, float r, float g, float b, float a) {
    Rect2D q = {{x0, y0, 0, x1, y0, 0, x1, y1, 0, x0, y1, 0}, {}};
    for (int i = 0; i < 4; ++i) {
        q.rgba[4 * i] = r;
        q.rgba[4 * i + 1] = g;
        q.rgba[4 * i + 2] = b;
        q.rgba[4 * i + 3] = a;
    }
    return q;
}
// The array holds pointers into q, so q has to stay alive for the duration of the call. The null
// last member means no texture coordinates are passed.
void DrawRect(const Rect2D& q, float depth, int flags) {
    const PrimArray a = {4, q.xyz, q.rgba, nullptr};
    PrimDraw2DPolygon(&a, depth, flags);
}

class PrimTest : public GlTest {
protected:
    void Clear(float r, float g, float b) {
        GfxSetClearColor(r, g, b, 1);
        GfxClear();
    }
};

TEST_F(PrimTest, PolygonCoversItsClientPixelsWithYDown) {
    Clear(0, 0, 0);
    // With y running upwards the same rectangle would land on rows 330 to 430 from the top, and
    // the first count would be 0. Equal counts for the block and the whole window show that
    // nothing spills outside, and the pixels at 99 and 49 pin the left and top edges.
    DrawRect(MakeRect(100, 50, 200, 150, 1, 0, 0, 1), -1, kPrimNoDepth);
    EXPECT_EQ(CountPixels(100, 50, 100, 100, kRed), 100 * 100);
    EXPECT_EQ(CountPixels(0, 0, 640, 480, kRed), 100 * 100);
    EXPECT_EQ(PixelTop(100, 50), kRed);
    EXPECT_EQ(PixelTop(99, 50), kBlack);
    EXPECT_EQ(PixelTop(100, 49), kBlack);
}

TEST_F(PrimTest, ProjectionFollowsTheClientSize) {
    Reopen(320, 200);
    Clear(0, 0, 0);
    // The rectangle ends exactly at the client's far corner, so it keeps its 20 by 20 pixels only
    // if the projection uses the new size; one still set for 640 by 480 would shrink it.
    DrawRect(MakeRect(300, 180, 320, 200, 0, 1, 0, 1), -1, kPrimNoDepth);
    EXPECT_EQ(CountPixels(0, 0, 320, 200, kGreen), 20 * 20);
    EXPECT_EQ(PixelTop(319, 199), kGreen);
}

TEST_F(PrimTest, DepthFlagDecidesAgainstEarlierDrawing) {
    Clear(0, 0, 0);
    DrawRect(MakeRect(0, 0, 100, 100, 0, 1, 0, 1), -50, 0);
    DrawRect(MakeRect(0, 0, 100, 100, 1, 0, 0, 1), -100, 0);
    EXPECT_EQ(PixelTop(50, 50), kGreen);  // behind, depth-tested
    DrawRect(MakeRect(0, 0, 100, 100, 1, 0, 0, 1), -100, kPrimNoDepth);
    EXPECT_EQ(PixelTop(50, 50), kRed);  // depth test off
    // Switching the depth test off must not outlast the call that asked for it.
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
}

TEST_F(PrimTest, LineModesFollowTheFlags) {
    // (10,10) -> (100,10) -> (100,100); a loop closes back along the diagonal.
    const float xyz[9] = {10.5f, 10.5f, 0, 100.5f, 10.5f, 0, 100.5f, 100.5f, 0};
    // The half-pixel coordinates put the lines through pixel centres, so which pixels they light
    // does not depend on rounding at an edge.
    const PrimArray a = {3, xyz, nullptr, nullptr};
    struct Case {
        int flags;
        bool second, diagonal;
    };
    // Flags 0 draws separate pairs, so three vertices give one segment and the last is left over.
    // Flags 1 is a strip and 2 a loop; with both bits set the strip wins, hence no diagonal for 3.
    const Case cases[] = {{0, false, false}, {1, true, false}, {2, true, true}, {3, true, false}};
    for (const Case& c : cases) {
        Clear(0, 0, 0);
        // The array has no colours, so the lines take the current GL colour.
        glColor4f(1, 1, 1, 1);
        PrimDraw2DLines(&a, -1, c.flags | kPrimNoDepth);
        EXPECT_EQ(PixelTop(50, 10), kWhite) << c.flags;
        EXPECT_EQ(PixelTop(100, 55) == kWhite, c.second) << c.flags;
        EXPECT_EQ(PixelTop(55, 55) == kWhite, c.diagonal) << c.flags;
    }
}

TEST_F(PrimTest, TwoDProjectionIsLoadedOnceUntilTheCameraIsSet) {
    const Rect2D q = MakeRect(0, 0, 1, 1, 1, 1, 1, 1);
    // Column-major: m[0] is the x scale and m[5] the y scale.
    float m[16];
    DrawRect(q, -1, 0);
    glGetFloatv(GL_PROJECTION_MATRIX, m);
    EXPECT_FLOAT_EQ(m[0], 2.0f / 640);
    // A projection changed between two 2-D calls is not reloaded ...
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    DrawRect(q, -1, 0);
    glGetFloatv(GL_PROJECTION_MATRIX, m);
    EXPECT_FLOAT_EQ(m[0], 1.0f);
    // ... but after a camera set-up it is.
    CamSetPerspective(30, 1, 1000);
    DrawRect(q, -1, 0);
    glGetFloatv(GL_PROJECTION_MATRIX, m);
    EXPECT_FLOAT_EQ(m[0], 2.0f / 640);
    // Negative because y runs down the screen.
    EXPECT_FLOAT_EQ(m[5], -2.0f / 480);
}

TEST_F(PrimTest, BlendAndAlphaTestFlags) {
    struct Case {
        unsigned alphaFunc;  // set before the draw, reference 0.6
        int flags;
        int expectRed;  // red channel over a black background, -1: not drawn
    };
    // Blending an alpha of 0.5 over black leaves about 255 * 0.5 = 128 in red. Against the
    // reference 0.6, GL_GREATER rejects 0.5, so the third case leaves the background.
    const Case cases[] = {
        {GL_ALWAYS, kPrimNoDepth, 255},                      // blending off: opaque
        {GL_ALWAYS, kPrimNoDepth | kPrimNoAlphaTest, 128},   // blended
        {GL_GREATER, kPrimNoDepth, -1},                      // alpha 0.5 fails the test
        {GL_GREATER, kPrimNoDepth | kPrimNoAlphaTest, 128},  // test off
    };
    for (const Case& c : cases) {
        Clear(0, 0, 0);
        TexSetAlphaTest(c.alphaFunc, 0.6f);
        DrawRect(MakeRect(0, 0, 10, 10, 1, 0, 0, 0.5f), -1, c.flags);
        const int red = int(PixelTop(5, 5) >> 16);
        if (c.expectRed < 0)
            EXPECT_EQ(red, 0) << c.flags;
        else
            EXPECT_NEAR(red, c.expectRed, 2) << c.flags;
        // The enables come back as they were.
        EXPECT_TRUE(glIsEnabled(GL_BLEND));
        EXPECT_TRUE(glIsEnabled(GL_ALPHA_TEST));
        EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
    }
}

TEST_F(PrimTest, SpriteFrameIsPlacedByHotSpotScaleAndAngle) {
    // A 32 by 16 frame with its hot spot at (16, 8), the centre. Scaled by 2 and 1 around (100,
    // 50) it spans x from 100 - 32 to 100 + 32 and y from 50 - 8 to 50 + 8; a quarter turn swaps
    // the two extents.
    const SpriteFrame frame = {0, 32, 16, 16, 8, 0, 0, 1, 1};
    struct Case {
        int flags;
        float angle;
        int x0, y0, x1, y1;
    };
    const Case cases[] = {
        {0, 0, 68, 42, 132, 58},
        {kSpriteRotate, 90, 92, 18, 108, 82},  // clockwise on screen
    };
    for (const Case& c : cases) {
        Clear(0, 0, 0);
        const Sprite s = {100, 50, 0, 0, 1, 0, 1, 2, 1, c.angle, nullptr, &frame, 1};
        PrimDrawSprite(&s, 0, -1, c.flags);
        const int w = c.x1 - c.x0, h = c.y1 - c.y0;
        EXPECT_EQ(CountPixels(c.x0, c.y0, w, h, kGreen), w * h) << c.flags;
        EXPECT_EQ(CountPixels(0, 0, 640, 480, kGreen), w * h) << c.flags;
    }
}

TEST_F(PrimTest, BillboardFacesTheCamera) {
    const SpriteFrame frame = {0, 20, 20, 10, 10, 0, 0, 1, 1};
    // Puts the eye on a circle of radius 100 around the sprite, in the x-z plane, and returns how
    // many pixels the white sprite covers. The scale comes after CamApply so that it acts on top
    // of the camera's matrix.
    const auto drawnFrom = [&](float angle, int flags, float scale) {
        Clear(0, 0, 0);
        CamReset();
        CamSetViewport(0, 0, 640, 480);
        const double a = angle * kMthPi / 180;
        CamSetEye(float(100 * std::sin(a)), 0, float(100 * std::cos(a)));
        CamSetTarget(0, 0, 0);
        CamApply();
        glScalef(scale, scale, scale);
        const Sprite s = {0, 0, 0, 1, 1, 1, 1, 1, 1, 0, nullptr, &frame, 1};
        PrimDrawBillboard(&s, 0, flags);
        return CountPixels(0, 0, 640, 480, kWhite);
    };
    const int front = drawnFrom(0, kSpriteFaceCamera, 1);
    EXPECT_GT(front, 1000);
    EXPECT_NEAR(drawnFrom(60, kSpriteFaceCamera, 1), front, front / 50);
    // A camera-facing sprite ignores the scale in the matrix: three times the scale must not
    // change its area.
    EXPECT_NEAR(drawnFrom(0, kSpriteFaceCamera, 3), front, front / 50);
    // A quad lying in the x-y plane shrinks to half when seen from 60 degrees.
    EXPECT_NEAR(drawnFrom(0, 0, 1), front, front / 50);
    // cos 60 is 0.5. The margin is wider here because perspective enlarges the nearer half of the
    // tilted quad and shrinks the farther one.
    EXPECT_NEAR(drawnFrom(60, 0, 1), front / 2, front / 20);
}

TEST_F(PrimTest, TileLayerWrapsItsColumnsFromTheScroll) {
    TempDir dir;
    ASSERT_TRUE(ToolWriteTexture(dir / "r.tex", ToolSolidImage(2, 2, 0xFF0000FF)));
    ASSERT_TRUE(ToolWriteTexture(dir / "g.tex", ToolSolidImage(2, 2, 0x00FF00FF)));
    TexSetFolder((dir.path() + "/").c_str());
    TexSetExtension("tex");
    Texture* list[2] = {TexLoad("r"), TexLoad("g")};
    TexUpload(list[0]);
    TexUpload(list[1]);
    const TextureSet set = {list, 2, GL_ALWAYS, 0, GL_NEAREST, GL_NEAREST, GL_REPEAT, GL_REPEAT, 0, 1,
                            kIdentityTransform};
    // The first member of a cell picks the texture from the set, so columns 0 and 2 are red and
    // column 1 is green. On screen that gives column 1 up to x = 150, column 2 up to 350, column 0
    // up to 550, then column 1 again.
    const PrimTileCell cells[3] = {{0, 0, 0, 1, 1}, {1, 0, 0, 1, 1}, {0, 0, 0, 1, 1}};
    // Three columns of 200 pixels scrolled by 250: column 1 starts at -50.
    const PrimTileLayer layer = {3, 1, 200, &set, cells, 200, 0, 50, 0, -1};
    Clear(0, 0, 0);
    PrimDrawTiledLayer(&layer);
    EXPECT_EQ(PixelTop(0, 10), kGreen);
    EXPECT_EQ(PixelTop(149, 10), kGreen);
    EXPECT_EQ(PixelTop(150, 470), kRed);   // column 2; rows wrap to row 0
    EXPECT_EQ(PixelTop(350, 10), kRed);    // column 0 after the last
    EXPECT_EQ(PixelTop(600, 300), kGreen);
    TexFree(list[0]);
    TexFree(list[1]);
    TexSetFolder("");
}

TEST_F(PrimTest, TexturedFlagOnlyLastsForTheCall) {
    const Rect2D q = MakeRect(0, 0, 10, 10, 1, 1, 1, 1);
    // Texturing is asked for without texture coordinates; what counts is the state left behind.
    DrawRect(q, -1, kPrimTextured);
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
}
}  // namespace

// The recorder sees each call as sent: mode, flags, 2-D depth, state met and
// the vertex arrays, in call order; it stops when cleared and never changes
// what is drawn.
TEST_F(PrimTest, RecorderKeepsEveryCallInOrder) {
    Clear(0, 0, 0);
    std::vector<PrimRecord> log;
    // The recorder writes into the caller's vector, so it has to be cleared before log goes out of
    // scope.
    PrimSetRecorder(&log);
    DrawRect(MakeRect(10, 20, 30, 40, 1, 0, 0, 1), 0.5f, kPrimNoDepth);
    const float line[6] = {0, 0, 0, 1, 2, 3};
    const PrimArray l = {2, line, nullptr, nullptr};
    // The line array carries no colours, so the record must take this current colour and leave its
    // rgba empty.
    glColor4f(0, 1, 0, 0.25f);
    PrimDraw3DLines(&l, kPrimStrip);
    const PrimRectVertex strip[3] = {{1, 2, 3, 1, 1, 1, 0.5f}, {4, 5, 6, 0, 0, 0, 1}, {7, 8, 9, 1, 0, 0, 1}};
    PrimDrawRect(strip, 3, 1);
    PrimSetRecorder(nullptr);
    DrawRect(MakeRect(0, 0, 5, 5, 1, 1, 1, 1), -1, kPrimNoDepth);
    ASSERT_EQ(log.size(), 3u);

    EXPECT_EQ(log[0].mode, uint32_t(GL_POLYGON));
    EXPECT_TRUE(log[0].twoD);
    EXPECT_EQ(log[0].flags, kPrimNoDepth);
    EXPECT_EQ(log[0].depth, -1.0f);  // no depth: every vertex at -1
    EXPECT_FALSE(log[0].depthTest);
    EXPECT_FALSE(log[0].blend);
    ASSERT_EQ(log[0].count(), 4u);
    EXPECT_EQ(log[0].xyz[3], 30.0f);
    // The z of the second vertex: the record holds the depth that was applied, not the 0 from
    // MakeRect.
    EXPECT_EQ(log[0].xyz[5], -1.0f);
    EXPECT_EQ(log[0].rgba.size(), 16u);
    EXPECT_TRUE(log[0].uv.empty());
    EXPECT_EQ(log[0].texture, 0u);

    EXPECT_EQ(log[1].mode, uint32_t(GL_LINE_STRIP));
    EXPECT_FALSE(log[1].twoD);
    EXPECT_EQ(log[1].count(), 2u);
    EXPECT_EQ(log[1].xyz[5], 3.0f);
    EXPECT_TRUE(log[1].rgba.empty());
    EXPECT_EQ(log[1].colour[1], 1.0f);
    EXPECT_EQ(log[1].colour[3], 0.25f);

    EXPECT_EQ(log[2].mode, uint32_t(GL_TRIANGLE_STRIP));
    EXPECT_EQ(log[2].count(), 3u);
    // The interleaved vertices are split into separate arrays: this is the first vertex's alpha,
    // and xyz[8] below is the third vertex's z.
    EXPECT_EQ(log[2].rgba[3], 0.5f);
    EXPECT_EQ(log[2].xyz[8], 9.0f);
    // Drawn as without a recorder.
    EXPECT_EQ(CountPixels(10, 20, 20, 20, kRed), 20 * 20);
}
