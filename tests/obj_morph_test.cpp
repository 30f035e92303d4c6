#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "gwlib/src/gwloader.h"
#include "gwlib/src/lit.h"
#include "gwlib/src/obj.h"
#include "gwlib/src/tex.h"
#include "tests/support/obj_fixture.h"
#include "tests/support/temp_dir.h"
#include "tools/lib/modelwriter.h"
#include "tools/lib/texfile.h"

namespace {
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr int kCapacity = MorphBuffers::kCapacity;

// A w x h quad as two GL_TRIANGLES, facing +z.
ToolModelBlock TrianglesQuad(float w, float h) {
    ToolModelBlock b;
    b.mode = GL_TRIANGLES;
    const float x = w / 2, y = h / 2;
    const float corners[6][2] = {{-x, -y}, {x, -y}, {x, y}, {-x, -y}, {x, y}, {-x, y}};
    for (const auto& c : corners) b.vertices.insert(b.vertices.end(), {0, 0, 1, c[0], c[1], 0});
    return b;
}

// Morph drawing writes into scratch arrays of the test's own.
class MorphTest : public ObjGlTest {
protected:
    MorphBuffers scratch_;
    std::vector<float>& positions_ = scratch_.positions;
    std::vector<float>& normals_ = scratch_.normals;
};

TEST_F(MorphTest, FramesBlendByTheFirstIncompleteGap) {
    struct Case {
        const char* name;
        std::vector<float> xs;
        std::vector<std::vector<float>> weights;
        float time;
        float x;       // where the square is drawn
        float normal;  // blended normal x
    };
    const Case cases[] = {
        {"two frames at 0", {10, 30}, {{0, 1}}, 0.0f, 10, 0},
        {"two frames halfway", {10, 30}, {{0, 1}}, 0.5f, 20, 0.5f},
        {"two frames at 1: frame 1", {10, 30}, {{0, 1}}, 1.0f, 30, 1},
        {"two frames at 2: keys wrap", {10, 30}, {{0, 1}}, 2.0f, 10, 0},
        {"two frames from the last key back", {10, 30}, {{0, 1}}, 1.5f, 20, 0.5f},
        {"negative time takes key 0", {10, 30}, {{0, 1}}, -3.5f, 10, 0},
        {"NaN takes key 0", {10, 30}, {{0, 1}}, kNaN, 10, 0},
        {"gap 0 complete: frames 1 and 2", {10, 30, 50}, {{1}, {0.25f}}, 0.0f, 35, 1.25f},
        {"gap 0 complete at any time", {10, 30, 50}, {{1}, {0.25f}}, 7.5f, 35, 1.25f},
        {"every gap complete: the last frame", {10, 30, 50}, {{1}, {1}}, 3.0f, 50, 2},
        {"each gap its own keys: gap 0 done", {10, 30, 50}, {{1, 0}, {0.5f}}, 0.0f, 40, 1.5f},
        {"each gap its own keys: gap 0 at 0", {10, 30, 50}, {{1, 0}, {0.5f}}, 1.0f, 10, 0},
        {"each gap its own keys: gap 0 halfway", {10, 30, 50}, {{1, 0}, {0.5f}}, 1.5f, 20, 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Loaded l;
        l.model = LoadModel({{MorphSquare(1, c.xs, c.weights)}});
        ASSERT_NE(l.model, nullptr);
        ClearBlack();
        ObjDrawMorph(l.model, nullptr, c.time);
        EXPECT_EQ(positions_[0], c.x - 1);
        EXPECT_EQ(normals_[0], c.normal);
        EXPECT_EQ(At(c.x, 10), kBlue);
        EXPECT_EQ(At(c.x - 1.5f, 10), 0u);
        EXPECT_EQ(At(c.x + 1.5f, 10), 0u);
    }
}

TEST_F(MorphTest, CapacityScratchArraysAndHiddenNodes) {
    // Morph square M (frames at x 10), its static child C, the static sibling S;
    // the tracks place M at x + 20, C 5 right and 20 up of M, S at (50, 30).
    ToolModelNode m = MorphSquare(1, {10, 10}, {{0, 1}});
    m.children = {Node(2, kGreen)};
    Loaded l;
    l.model = LoadModel({{m, Node(3, kWhite)}});
    l.tracks = LoadTracks({{1, {KeyAt(20, 0)}}, {2, {KeyAt(5, 20)}}, {3, {KeyAt(50, 30)}}});
    ASSERT_NE(l.model, nullptr);
    ASSERT_NE(l.tracks, nullptr);
    struct Case {
        const char* name;
        int capacity;
        bool positions, normals, hidden;
        bool square;   // M's surfaces drawn
        float childX;  // 25 under M's transform, 5 without it
    };
    const Case cases[] = {
        {"drawn", kCapacity, true, true, false, true, 25},
        {"capacity of exactly its 4 vertices", 12, true, true, false, true, 25},
        {"capacity 0: not even the transform", 0, true, true, false, false, 5},
        {"more vertices than capacity / 3", 11, true, true, false, false, 25},
        {"no position array", kCapacity, false, true, false, false, 25},
        {"no normal array", kCapacity, true, false, false, false, 25},
        {"hidden: still moves its child", kCapacity, true, true, true, false, 25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ObjSetMorphBuffers(c.positions ? positions_.data() : nullptr,
                           c.normals ? normals_.data() : nullptr, c.capacity);
        ObjSetFlags(l.model->root, 0, c.hidden ? uint32_t(kObjHidden) : 0u);
        ClearBlack();
        ObjDrawMorph(l.model, l.tracks, 0);
        EXPECT_EQ(At(30, 10) == kBlue, c.square);
        EXPECT_EQ(Count(kBlue) > 0, c.square);
        EXPECT_EQ(At(c.childX, 20), kGreen);
        EXPECT_EQ(At(50, 30), kWhite);  // static nodes draw whatever the capacity
    }
    // Every node was sampled from its record in tree order.
    EXPECT_EQ(l.model->root->pose.position[0], 20.0f);
    EXPECT_EQ(l.model->root->child->pose.position[0], 5.0f);
    EXPECT_EQ(l.model->root->sibling->pose.position[0], 50.0f);
    // The ordinary walkers apply a morph node's transform and draw none of its blocks.
    ObjSetMorphBuffers(positions_.data(), normals_.data(), kCapacity);
    ObjSetFlags(l.model->root, 0, 0);
    ClearBlack();
    ObjDraw(l.model);
    EXPECT_EQ(Count(kBlue), 0);
    EXPECT_EQ(At(25, 20), kGreen);
}

TEST_F(MorphTest, TextureCoordinatesOnlyFrom0x2A2B) {
    TempDir dir;
    TexSetExtension("tex");
    TexSetFolder((dir.path() + "/").c_str());
    // Texel 0 red, texel 1 green; s = 0.25 and 0.75 hit their centres.
    ASSERT_TRUE(ToolWriteTexture(dir / "m.tex", ToolCheckerImage(2, 1, 1, 0xFF0000FF, 0x00FF00FF)));
    ToolModelNode n = MorphSquare(1, {0, 0}, {{0}});
    std::vector<float> p;
    PutSquare(&p, 10, 10);
    PutSquare(&p, 30, 10);
    n.frames.positions = {p, p};
    std::vector<float> up;
    for (int v = 0; v < 8; ++v) up.insert(up.end(), {0, 0, 1});
    n.frames.normals = {up, up};
    ToolModelSurface s = Emissive(kWhite);
    s.texture = "m";
    ToolModelBlock other = n.surfaces[0].blocks[0];
    other.format = 0x2A27;  // neither format: no coordinates of its own
    ToolModelBlock textured = other;
    textured.format = kToolFmtT2fN3fV3f;
    textured.vertexIndex = textured.normalIndex = {4, 5, 6, 7};
    textured.texCoords = {0.75f, 0.5f, 0.75f, 0.5f, 0.75f, 0.5f, 0.75f, 0.5f};
    s.blocks = {other, textured};
    n.surfaces = {s};
    Loaded l;
    l.model = LoadModel({{n}});
    ASSERT_NE(l.model, nullptr);
    LdrCompile(l.model, 0);
    ASSERT_NE(l.model->root->pSurface->texture, nullptr);
    ASSERT_NE(l.model->root->pSurface->texture->glId, kTexNoId);
    glTexCoord2f(0.25f, 0.5f);
    ObjDrawMorph(l.model, nullptr, 0);
    EXPECT_EQ(At(10, 10), kRed);    // the current coordinate
    EXPECT_EQ(At(30, 10), kGreen);  // its own
    glDisable(GL_TEXTURE_2D);
}

// Light slots and the shadow plane z = 0, seen from the front.
class ShadowTest : public ObjGlTest {
protected:
    void SetUp() override {
        ObjGlTest::SetUp();
        ObjSetShadowPlane(0, 0, 1, 0);
        const float green[4] = {0, 1, 0, 1};
        ObjSetShadowColorArray(green);
    }
    void TearDown() override {
        const float plane[4] = {0, 1, 0, 0};
        ObjSetShadowPlaneArray(plane);
        ObjSetShadowColor(0, 0, 0, 1);
        if (slot_ >= 0) LitDestroy(slot_);
        ObjGlTest::TearDown();
    }
    // A light of the type pointing along v (position, or spot direction).
    void MakeLight(uint8_t type, const float v[3], bool enable) {
        if (slot_ >= 0) LitDestroy(slot_);
        slot_ = LitCreate(type);
        ASSERT_GE(slot_, 0);
        if (type == kLitSpot)
            LitSetSpotDirection(slot_, v[0], v[1], v[2]);
        else
            LitSetPosition(slot_, v[0], v[1], v[2]);
        if (enable) LitEnable(slot_);
    }
    int slot_ = -1;
};

TEST_F(ShadowTest, PlanarShadowInTheShadowColourAlongTheLight) {
    // A red unlit 2 x 2 quad placed at (10, 10, z).
    ToolModelNode n = Node(1, kRed);
    n.surfaces[0].flags = kObjSurfUnlit;
    n.surfaces[0].diffuse[0] = 1;
    Loaded l;
    l.model = LoadModel({{n}});
    ASSERT_NE(l.model, nullptr);
    const float red[4] = {1, 0, 0, 1};
    struct Case {
        const char* name;
        uint8_t type;
        float v[3];
        float z;
        bool enabled, lighting;
        float shadowX;  // 0: no shadow
    };
    const Case cases[] = {
        {"directional", kLitDirectional, {-1, 0, 1}, 5, true, true, 15},
        {"point: object minus light", kLitPoint, {5, 10, 10}, 5, true, true, 15},
        {"spot: its direction", kLitSpot, {1, 0, -1}, 5, true, true, 15},
        {"just below the plane", kLitDirectional, {-1, 0, 1}, -0.04f, true, true, 10},
        {"below the plane", kLitDirectional, {-1, 0, 1}, -0.06f, true, true, 0},
        {"parallel to the plane", kLitDirectional, {-1, 0, 0}, 5, true, true, 0},
        {"leaving the plane's front", kLitDirectional, {0, 0, -1}, 5, true, true, 0},
        {"slot not enabled", kLitDirectional, {-1, 0, 1}, 5, false, true, 0},
        {"lighting off", kLitDirectional, {-1, 0, 1}, 5, true, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(MakeLight(c.type, c.v, c.enabled));
        if (c.lighting)
            glEnable(GL_LIGHTING);
        else
            glDisable(GL_LIGHTING);
        ObjSetPosition(l.model, 10, 10, c.z);
        ClearBlack();
        ObjDrawPlanarShadow(l.model, slot_);
        if (c.shadowX != 0) {
            EXPECT_EQ(At(c.shadowX, 10), kGreen);
            EXPECT_EQ(Count(kGreen), 20 * 20);
            EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
        } else {
            EXPECT_EQ(Count(kGreen), 0);
        }
        EXPECT_EQ(Count(kRed), 0);  // the shadow only, not the model
        EXPECT_EQ(std::memcmp(l.model->root->pSurface->diffuse, red, sizeof red), 0);
        glEnable(GL_LIGHTING);
    }
    // The model keeps its own colour afterwards.
    glDisable(GL_LIGHTING);
    ObjSetPosition(l.model, 10, 10, 5);
    ClearBlack();
    ObjDraw(l.model);
    EXPECT_EQ(At(10, 10), kRed);
    EXPECT_EQ(Count(kGreen), 0);
}

TEST_F(ShadowTest, TriangleShadowIsClippedToItsTriangle) {
    // A 30 x 30 quad over the triangle's corner at (10, 5): the shadow fills
    // x >= 10, y >= 5 and x + y <= 55.
    const float triangle[9] = {10, 5, 0, 50, 5, 0, 10, 45, 0};
    const float blue[4] = {0, 0, 1, 1};
    ToolModelNode n;
    n.id = 1;
    ToolModelSurface s = Emissive(kRed);
    s.blocks = {TrianglesQuad(30, 30)};
    n.surfaces = {s};
    Loaded l;
    l.model = LoadModel({{n}});
    ASSERT_NE(l.model, nullptr);
    const float down[3] = {0, 0, 1};
    ASSERT_NO_FATAL_FAILURE(MakeLight(kLitDirectional, down, true));
    ObjSetPosition(l.model, 20, 20, 5);
    glDisable(GL_TEXTURE_2D);
    ObjDrawTriangleShadow(l.model, triangle, slot_, blue);
    EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
    EXPECT_EQ(At(15, 20), kBlue);
    EXPECT_EQ(At(25, 25), kBlue);
    EXPECT_EQ(At(20, 6), kBlue);
    EXPECT_EQ(At(7, 20), 0u);   // left of the triangle
    EXPECT_EQ(At(30, 30), 0u);  // past its long edge
    EXPECT_EQ(Count(kRed), 0);
    // The triangle's part under the quad: x 10..35, y 5..35 cut by x + y <= 55,
    // 300 + 337.5 square units, give or take the pixels of the long edge.
    EXPECT_NEAR(Count(kBlue), 63750, 300);
    // Tilting the model keeps the shadow inside the triangle.
    ObjSetRotation(l.model, 0, 0, 45);
    ClearBlack();
    ObjDrawTriangleShadow(l.model, triangle, slot_, blue);
    EXPECT_EQ(At(7, 20), 0u);
    EXPECT_EQ(At(20, 4), 0u);
    EXPECT_EQ(At(15, 15), kBlue);
    ObjSetRotation(l.model, 0, 0, 0);
    // Behind the receiver, or a light along it: nothing.
    ObjSetPosition(l.model, 20, 20, -1);
    ClearBlack();
    ObjDrawTriangleShadow(l.model, triangle, slot_, blue);
    EXPECT_EQ(Count(kBlue), 0);
    const float along[3] = {-1, 0, 0};
    ASSERT_NO_FATAL_FAILURE(MakeLight(kLitDirectional, along, true));
    ObjSetPosition(l.model, 20, 20, 5);
    ObjDrawTriangleShadow(l.model, triangle, slot_, blue);
    EXPECT_EQ(Count(kBlue), 0);
    ObjStubEmptyA();
    ObjStubEmptyB();
}

TEST(ShadowMatrix, ProjectsAlongTheDirectionOntoThePlane) {
    const float ground[4] = {0, 1, 0, 0};
    float m[16];
    const float down[3] = {0, -1, 0};
    ASSERT_EQ(ObjBuildShadowMatrix(m, ground, down), 1);
    const float flatten[16] = {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    for (int i = 0; i < 16; ++i) EXPECT_EQ(m[i], flatten[i]) << i;
    const float p[3] = {3, 5, 7};
    float out[3];
    MthTransformPoint(out, m, p);
    EXPECT_EQ(out[0], 3.0f);
    EXPECT_EQ(out[1], 0.0f);
    EXPECT_EQ(out[2], 7.0f);

    // The plane z = 2 along (1, 1, -1): (0, 0, 5) goes 3 along, a point on the plane stays.
    const float high[4] = {0, 0, 1, -2};
    const float slant[3] = {1, 1, -1};
    ASSERT_EQ(ObjBuildShadowMatrix(m, high, slant), 1);
    const float above[3] = {0, 0, 5}, on[3] = {4, 5, 2};
    MthTransformPoint(out, m, above);
    EXPECT_EQ(out[0], 3.0f);
    EXPECT_EQ(out[1], 3.0f);
    EXPECT_EQ(out[2], 2.0f);
    MthTransformPoint(out, m, on);
    EXPECT_EQ(out[0], 4.0f);
    EXPECT_EQ(out[1], 5.0f);
    EXPECT_EQ(out[2], 2.0f);
    EXPECT_EQ(m[3], 0.0f);
    EXPECT_EQ(m[15], 1.0f);

    // No matrix for directions along the plane or leaving its front; out untouched.
    struct Refused {
        const char* name;
        float d[3];
    };
    for (const Refused& r : {Refused{"along x", {1, 0, 0}}, Refused{"up", {0, 1, 0}},
                             Refused{"at the threshold", {0, -0.000001f, 0}}}) {
        SCOPED_TRACE(r.name);
        float kept[16];
        for (float& f : kept) f = 7;
        EXPECT_EQ(ObjBuildShadowMatrix(kept, ground, r.d), 0);
        for (float f : kept) EXPECT_EQ(f, 7.0f);
    }
    const float steep[3] = {0, -0.000002f, 0};
    EXPECT_EQ(ObjBuildShadowMatrix(m, ground, steep), 1);
}

}  // namespace
