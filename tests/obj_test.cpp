/*
 * Checks how a loaded model is posed and drawn by comparing node poses, rendered pixels and GL
 * state. A typical test builds a small tree of coloured squares, loads it through the fixture,
 * poses it from keyframe tracks, layered channels, a blend of two tables or direct setters, then
 * draws it and reads pixels back at the expected centres. Poses persist in the nodes between draws
 * and GL state persists between calls, so many steps clear the screen, reset flags or restore
 * state before the next check.
 */
#include "gwlib/src/obj.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "gwlib/src/gwloader.h"
#include "gwlib/src/tex.h"
#include "tests/support/obj_fixture.h"
#include "tests/support/temp_dir.h"
#include "tools/lib/modelwriter.h"
#include "tools/lib/texfile.h"

namespace {
// R (1) with children A (2) and B (3), and the top-level sibling S (4); the
// children sit one unit up from R.
ToolModel Tree() {
    // Child poses are relative to R, so as loaded A appears at (5, 5 + 10) = (5, 15) and B at (5,
    // 25), while S, being top-level, stays at (50, 5).
    ToolModelNode r = Node(1, kRed, 5, 5);
    r.children = {Node(2, kGreen, 0, 10), Node(3, kBlue, 0, 20)};
    return {{r, Node(4, kWhite, 50, 5)}};
}

// Track record i has one key at x = 10 i + offset, y = 5.
std::vector<ToolTrack> TracksPerRecord(int count, float offset = 0) {
    std::vector<ToolTrack> t;
    // Each record gets a different x, so a pose read back tells which record was used: with offset
    // 5, x = 25 can only be record 2.
    for (int i = 0; i < count; ++i) t.push_back({uint32_t(i + 1), {KeyAt(10.0f * float(i) + offset, 5)}});
    return t;
}

// The tree above with one key per track record (x = 10 i + 5).
void LoadTree(Loaded* l, int records) {
    // The ASSERT macros return only from this helper, not from the test, so callers wrap it in
    // ASSERT_NO_FATAL_FAILURE to stop before using a null model.
    l->model = LoadModel(Tree());
    l->tracks = LoadTracks(TracksPerRecord(records, 5));
    ASSERT_NE(l->model, nullptr);
    ASSERT_NE(l->tracks, nullptr);
}

// The pose x of R, A, B and S.
std::vector<float> PoseX(ModelObject* m) {
    std::vector<float> x;
    // The lookup result is dereferenced unchecked, so the model must contain ids 1 to 4, as the
    // tree above does. The order is also the order in which the walkers hand out track records.
    for (uint32_t id = 1; id <= 4; ++id) x.push_back(ObjFindNode(m, id)->pose.position[0]);
    return x;
}

// The whole part of the time picks a key modulo the key count and the fraction blends towards the
// next key, with the last key blending back to key 0. Negative and non-finite times fall to key 0.
TEST_F(ObjGlTest, KeyframeTrackInterpolatesAndWrapsFromTheLastKey) {
    Loaded l;
    l.model = LoadModel({{Node(1, kRed)}});
    l.tracks = LoadTracks({{1, {KeyAt(10, 10), KeyAt(20, 10), KeyAt(30, 30)}}});
    ASSERT_NE(l.model, nullptr);
    ASSERT_NE(l.tracks, nullptr);
    ModelNode* n = l.model->root;
    struct Case {
        float time;
        float x, y;
    };
    // For time 4.5 with three keys, 4 mod 3 = 1 and the fraction is 0.5, so the result lies
    // halfway between keys 1 and 2: x = (20 + 30) / 2 = 25 and y = (10 + 30) / 2 = 20.
    const Case cases[] = {
        {0.0f, 10, 10},
        {0.5f, 15, 10},
        {2.25f, 30.0f + (10.0f - 30.0f) * 0.25f, 30.0f + (10.0f - 30.0f) * 0.25f},  // wraps to key 0
        {3.0f, 10, 10},
        {4.5f, 25, 20},
        {-1.5f, 10, 10},
        {std::numeric_limits<float>::quiet_NaN(), 10, 10},
        {std::numeric_limits<float>::infinity(), 10, 10},
        {-std::numeric_limits<float>::infinity(), 10, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.time);
        // Without a clear, the square from the previous case could satisfy or spoil the pixel
        // checks of this one.
        ClearBlack();
        ObjDrawAnimated(l.model, l.tracks, c.time);
        EXPECT_EQ(n->pose.position[0], c.x);
        EXPECT_EQ(n->pose.position[1], c.y);
        EXPECT_EQ(At(c.x, c.y), kRed);
        EXPECT_EQ(At(c.x - 2, c.y), 0u);
    }
    // A huge time neither overflows nor leaves the keys: 3 * 2^40 is key 0.
    ObjDrawAnimated(l.model, l.tracks, 3.0f * 1099511627776.0f);
    EXPECT_EQ(n->pose.position[0], 10.0f);
    // Floats of this size are 2^18 apart, so adding 2^20 is exact and the wrapped key index can
    // still be predicted.
    ObjDrawAnimated(l.model, l.tracks, 3.0f * 1099511627776.0f + 1.0f * 262144.0f * 4.0f);
    EXPECT_EQ(n->pose.position[0], 20.0f);  // 2^20 mod 3 = 1
}

TEST_F(ObjGlTest, SamplingKeepsThePoseWithoutKeysAndAddsRotationWithFlag8) {
    Loaded l;
    l.model = LoadModel({{Node(1, kRed, 7, 7)}});
    Transform turned = kIdentityTransform;
    turned.rotation[1] = 10;
    l.tracks = LoadTracks({{1, {turned}}});
    ASSERT_NE(l.model, nullptr);
    ASSERT_NE(l.tracks, nullptr);
    ModelNode* n = l.model->root;
    // A starting rotation other than zero separates adding from overwriting: two samples of 10 on
    // top of 3 give 23, whereas plain sampling would leave 10.
    n->pose.rotation[1] = 3;
    ObjSetFlags(n, 0xFFFFFFFF, kObjAddRotation);
    ObjSampleTrack(n, l.tracks, 0);
    ObjSampleTrack(n, l.tracks, 0);
    EXPECT_EQ(n->pose.rotation[1], 23.0f);

    // No keys, or no record: the pose stays.
    const Transform before = n->pose;
    // The table holds a null pointer instead of data, so sampling has to notice that it is empty
    // before reading a key.
    TrackTable empty = {1, 0, nullptr, 1};
    ObjSampleTrack(n, &empty, 0.5f);
    ObjSampleTrack(n, nullptr, 0.5f);
    ObjDrawAnimated(l.model, &empty, 0.5f);
    // Comparing the whole Transform catches a change to position, rotation or scale in one check,
    // after three calls that must each do nothing.
    EXPECT_EQ(std::memcmp(&n->pose, &before, sizeof before), 0);
}

TEST_F(ObjGlTest, CameraPathsShareTheKeyIndex) {
    CameraKey keys[2] = {};
    keys[0].eye[0] = 1;
    keys[1].eye[0] = 3;
    // Both keys get the same fovy, abc and up values, so the eye x is the only thing that
    // interpolation can change.
    for (CameraKey& k : keys) {
        k.fovy = 30;
        k.abc[2] = -1;
        k.up[1] = 1;
    }
    const CameraPath path = {1, 2, keys, 1};
    Camera c;
    // With two keys, time 1.5 gives key 1, next key 0 and fraction 0.5, so eye x = 3 + (1 - 3) *
    // 0.5 = 2.
    CamSetFromPath(&path, 1.5f);  // halfway from the last key back to key 0
    CamGet(&c);
    EXPECT_EQ(c.eye[0], 2.0f);
    CamSetFromPath(&path, -std::numeric_limits<float>::infinity());
    CamGet(&c);
    EXPECT_EQ(c.eye[0], 1.0f);
    // The index alone, without a track: 7 mod 4 = 3 is the key, the next one wraps to (3 + 1) mod
    // 4 = 0, and the fraction 0.75 is kept.
    const ObjKeyPos p = ObjKeyIndex(7.75f, 4);
    EXPECT_EQ(p.k, 3u);
    EXPECT_EQ(p.n, 0u);
    EXPECT_EQ(p.frac, 0.75f);
}

// Records are handed out parent first, then children, then siblings: R, A, B and S take records 0
// to 3. A wrong order would swap the x values.
TEST_F(ObjGlTest, TreeOrderGivesEachNodeItsRecord) {
    Loaded l;
    ASSERT_NO_FATAL_FAILURE(LoadTree(&l, 4));
    ObjDrawAnimated(l.model, l.tracks, 0);
    EXPECT_EQ(PoseX(l.model), (std::vector<float>{5, 15, 25, 35}));
    // A and B sit under R (at x 5): A at 5 + 15, B at 5 + 25; S at 35.
    EXPECT_EQ(At(5, 5), kRed);
    EXPECT_EQ(At(20, 10), kGreen);
    EXPECT_EQ(At(30, 10), kBlue);
    EXPECT_EQ(At(35, 5), kWhite);
}

// With two records, R and A use them up. B and S must keep their loaded poses and still be drawn,
// rather than read past the end of the table.
TEST_F(ObjGlTest, ShortTrackTableLeavesLaterNodesPosed) {
    Loaded l;
    ASSERT_NO_FATAL_FAILURE(LoadTree(&l, 2));
    ObjDrawAnimated(l.model, l.tracks, 0);
    EXPECT_EQ(PoseX(l.model), (std::vector<float>{5, 15, 0, 50}));  // B and S as loaded
    EXPECT_EQ(At(50, 5), kWhite);
}

TEST_F(ObjGlTest, LayeredSkipEndsTheWalkAndShiftsTheCursor) {
    Loaded l;
    ASSERT_NO_FATAL_FAILURE(LoadTree(&l, 4));
    // The map is indexed by node id, so entry 0 belongs to no node here and the -1 at index 2 is
    // for A. B's own entry is 0, yet B is not drawn either, because the skip ends the walk along
    // A's siblings.
    const int32_t map[5] = {0, 0, -1, 0, 0};
    LayeredPose pose = {};
    pose.channel[0].trackA = l.tracks;
    pose.channelMap = map;
    pose.mapLength = 5;
    const LayeredPose copy = pose;
    ObjDrawLayered(l.model, &pose);
    // The walker has to keep its record cursor outside the caller's pose, so that the same pose
    // can be drawn again with the same result.
    EXPECT_EQ(std::memcmp(&pose, &copy, sizeof pose), 0);
    // The cursor moves on by only one record for A and B together, so S reads record 2 (x = 25)
    // instead of its usual record 3 (x = 35).
    EXPECT_EQ(PoseX(l.model), (std::vector<float>{5, 0, 0, 25}));  // A, B untouched; S record 2
    EXPECT_EQ(At(5, 5), kRed);
    EXPECT_EQ(At(25, 5), kWhite);
    EXPECT_EQ(CountPixels(0, 0, width_, height_, kGreen), 0);
    EXPECT_EQ(CountPixels(0, 0, width_, height_, kBlue), 0);
}

TEST_F(ObjGlTest, LayeredChannelsBlendSampleAndFallBackToChannel0) {
    Loaded l, other;
    ASSERT_NO_FATAL_FAILURE(LoadTree(&l, 4));
    other.tracks = LoadTracks(TracksPerRecord(4, 105));
    ASSERT_NE(other.tracks, nullptr);
    // R takes channel 1 (halfway to the other table); A's value above 1 and
    // the ids of B and S past the map take channel 0.
    const int32_t map[3] = {0, 1, 7};
    LayeredPose pose = {};
    pose.channel[0].trackA = l.tracks;
    pose.value[0] = 0;
    pose.channel[1] = {l.tracks, other.tracks, 0, 4};  // key b modulo 1
    pose.value[1] = 0.5f;
    pose.channelMap = map;
    pose.mapLength = 3;
    ObjDrawLayered(l.model, &pose);
    // R blends record 0 of both tables: 5 + (105 - 5) * 0.5 = 55. The other three show the plain
    // channel 0 values 5 + 10 i.
    EXPECT_EQ(PoseX(l.model), (std::vector<float>{55, 15, 25, 35}));
}

TEST_F(ObjGlTest, BlendFactorsPoseBetweenKeys) {
    Loaded l, a, b;
    l.model = LoadModel({{Node(1, kRed)}});
    a.tracks = LoadTracks({{1, {KeyAt(10, 10), KeyAt(20, 10)}}});
    b.tracks = LoadTracks({{1, {KeyAt(30, 30), KeyAt(50, 30)}}});
    ASSERT_NE(l.model, nullptr);
    ASSERT_NE(a.tracks, nullptr);
    ASSERT_NE(b.tracks, nullptr);
    ModelNode* n = l.model->root;
    struct Case {
        uint32_t keyA, keyB;
        float factor, x, y;
    };
    // Each table has two keys, so indices are taken modulo 2. In the last case key 0 of A (10, 10)
    // and key 2 mod 2 = 0 of B (30, 30) meet halfway at (20, 20); in the third, 20 and 50 give x =
    // 35.
    const Case cases[] = {
        {1, 1, 0.0f, 20, 10},
        {3, 1, 0.0f, 20, 10},  // key indices wrap
        {1, 1, 0.5f, 35, 20},
        {0, 2, 0.5f, 20, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.factor);
        ClearBlack();
        const BlendPose pose = {a.tracks, b.tracks, c.keyA, c.keyB};
        ObjDrawBlended(l.model, &pose, c.factor);
        EXPECT_EQ(n->pose.position[0], c.x);
        EXPECT_EQ(n->pose.position[1], c.y);
        EXPECT_EQ(At(c.x, c.y), kRed);
    }
    // Factor 0 needs no track B; otherwise without one the pose stays.
    BlendPose onlyA = {a.tracks, nullptr, 0, 0};
    ObjDrawBlended(l.model, &onlyA, 0);
    EXPECT_EQ(n->pose.position[0], 10.0f);
    // The pose left by the previous call must survive. Treating the missing track as the origin
    // would give x = 5 instead of 10.
    ObjDrawBlended(l.model, &onlyA, 0.5f);
    EXPECT_EQ(n->pose.position[0], 10.0f);
}

TEST_F(ObjGlTest, HiddenNodesMoveChildrenAndStoredMatricesStay) {
    Loaded l;
    ToolModelNode r = Node(1, kRed, 10, 10);
    r.children = {Node(2, kGreen, 0, 10)};
    l.model = LoadModel({{r}});
    ASSERT_NE(l.model, nullptr);
    // A hidden node draws nothing but still moves its children.
    ObjSetFlags(l.model->root, 0, kObjHidden);
    ObjDraw(l.model);
    EXPECT_EQ(CountPixels(0, 0, width_, height_, kRed), 0);
    EXPECT_EQ(At(10, 20), kGreen);
    // A child stored under its parent, then loaded, stays while the parent moves on.
    ObjSetFlags(l.model->root, 0, 0);
    ClearBlack();
    ModelNode* a = l.model->root->child;
    // This draw records A's matrix while R is still at (10, 10), so it has to come before R is
    // moved.
    ObjSetFlags(a, 0, kObjStoreMatrix);
    ObjDraw(l.model);
    EXPECT_EQ(At(10, 20), kGreen);
    // The zero mask drops the store flag as the load flag goes in, so the next draw uses the saved
    // matrix and does not overwrite it.
    ObjSetFlags(a, 0, kObjLoadMatrix);
    ObjSetNodePosition(l.model->root, 30, 10, 0);
    ClearBlack();
    ObjDraw(l.model);
    EXPECT_EQ(At(30, 10), kRed);
    EXPECT_EQ(At(10, 20), kGreen);
    // A would land at (30, 20) if its matrix were still built from R's new position.
    EXPECT_EQ(At(30, 20), 0u);
}

TEST_F(ObjGlTest, UnlitColourOffsetShowsLitAndUnlit) {
    Loaded l;
    ToolModelNode n = Node(1, kRed, 10, 10);
    ToolModelSurface& s = n.surfaces[0];
    // With no emission, red can come only from diffuse plus offset: 0.5 + 0.5 = 1, which is full
    // red. Neither half alone would match kRed.
    s.emission[0] = 0;
    s.diffuse[0] = 0.5f;
    l.model = LoadModel({{n}});
    ASSERT_NE(l.model, nullptr);
    const float offset[4] = {0.5f, 0, 0, 0};
    ObjSetColor(l.model->root, offset);
    // Unlit: glColor of diffuse + offset.
    glDisable(GL_LIGHTING);
    ObjSetSurfaceFlags(l.model->root, 0, kObjSurfUnlit);
    ObjDraw(l.model);
    EXPECT_EQ(At(10, 10), kRed);
    // Any flag without lighting sets the colour too; no flag leaves the current one.
    struct Unlit {
        uint32_t flags, rgb;
    };
    for (const Unlit& u : {Unlit{kObjSurfDrawMaterial, kRed}, Unlit{kObjSurfFlat, kRed},
                           Unlit{0, kBlue}}) {
        l.model->root->pSurface->flags = u.flags;
        // Drawing may change the current colour, so blue is set again for each case. It shows
        // through only where the surface leaves glColor alone.
        glColor3f(0, 0, 1);
        ClearBlack();
        ObjDraw(l.model);
        EXPECT_EQ(At(10, 10), u.rgb) << u.flags;
    }
    // The loop above ended with no flags set, so the unlit flag is put back before the mask check
    // below.
    l.model->root->pSurface->flags = kObjSurfUnlit;
    // Lit with the material taken at draw time: a light along the normal shows diffuse + offset.
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    // A w of 0 makes this a directional light towards +z, along the square's normal, so the
    // diffuse term is at full strength. GL transforms the position by the modelview matrix current
    // at the glLightfv call.
    const float dir[4] = {0, 0, 1, 0};
    glLightfv(GL_LIGHT0, GL_POSITION, dir);
    // The second argument is a mask of the flags to keep and the third is added to them. All ones
    // keeps the unlit flag, while the 0 passed earlier replaced whatever was set.
    ObjSetSurfaceFlags(l.model->root, 0xFFFFFFFF, kObjSurfDrawMaterial);
    EXPECT_EQ(l.model->root->pSurface->flags, kObjSurfUnlit | kObjSurfDrawMaterial);
    ClearBlack();
    ObjDraw(l.model);
    EXPECT_EQ(At(10, 10), kRed);
    // Without the offset the same light shows half red.
    const float none[4] = {0, 0, 0, 0};
    ObjSetColor(l.model->root, none);
    ClearBlack();
    ObjDraw(l.model);
    const uint32_t half = At(10, 10);
    // Half of 255 is 127.5, which may be rounded to 0x7F or 0x80, so both are accepted.
    EXPECT_TRUE(half == 0x7F0000 || half == 0x800000) << std::hex << half;
    glDisable(GL_LIGHT0);
}

TEST_F(ObjGlTest, TwoSidedAndAlphaTestedSurfaces) {
    Loaded l;
    // A back-facing quad (turned half round y) at x 10; a see-through one at x 30.
    ToolModelNode back = Node(1, kRed, 10, 10);
    // Half a turn about y points the quad's front away from the viewer, so it is visible only with
    // culling off.
    back.pose.rotation[1] = 180;
    ToolModelNode faint = Node(2, kGreen, 30, 10);
    faint.surfaces[0] = Emissive(kGreen, 0.25f);
    faint.surfaces[0].alphaRef = 0.5f;
    faint.surfaces[0].alphaFunc = GL_GREATER;
    l.model = LoadModel({{back, faint}});
    ASSERT_NE(l.model, nullptr);
    ModelSurface* bs = l.model->root->pSurface;
    ModelSurface* fs = l.model->root->sibling->pSurface;
    ObjDraw(l.model);
    EXPECT_EQ(At(10, 10), 0u);  // culled
    EXPECT_EQ(At(30, 10), 0u);  // alpha 0.25 fails "greater than 0.5"
    bs->flags = kObjSurfTwoSided;
    // For a lit surface GL takes the fragment alpha from the material's diffuse alpha, so raising
    // it to 1 passes the test against 0.5 with the reference unchanged.
    fs->diffuse[3] = 1;
    ClearBlack();
    ObjDraw(l.model);
    EXPECT_EQ(At(10, 10), kRed);
    EXPECT_EQ(At(30, 10), kGreen);
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));  // culling on again after a two-sided surface
    // A negative reference turns the test off: the faint quad shows.
    fs->diffuse[3] = 0.25f;
    fs->alphaRef = -1;
    ClearBlack();
    ObjDraw(l.model);
    // The quad is still at alpha 0.25, so blending may darken it. The check therefore asks for any
    // colour, not pure green.
    EXPECT_NE(At(30, 10), 0u);
    EXPECT_FALSE(glIsEnabled(GL_ALPHA_TEST));
}

// A textured surface leaves its texture in GL with its own filters, wraps,
// coordinate generation and environment, its alpha test and its texture
// placement: drawn without lists, through its surface list, or from a
// whole-node list. A texture that never reached GL turns texturing off.
TEST_F(ObjGlTest, SurfaceTextureStateReachesGlHoweverDrawn) {
    TempDir dir;
    // The surface names its texture only as "t". The extension and the folder, with its closing
    // slash, lead to t.tex in the temporary directory, so both are set before a model is loaded.
    TexSetExtension("tex");
    TexSetFolder((dir.path() + "/").c_str());
    ASSERT_TRUE(ToolWriteTexture(dir / "t.tex", ToolSolidImage(2, 2, 0xFFFFFFFF)));
    ToolModelNode n = Node(1, kWhite, 10, 10);
    ToolModelSurface& s = n.surfaces[0];
    s.texture = "t";
    s.minFilter = GL_NEAREST;
    s.wrapS = GL_CLAMP;
    s.wrapT = GL_REPEAT;
    s.texGen = 2;   // eye linear
    s.envMode = 2;  // blend
    s.alphaRef = 0.25f;
    s.alphaFunc = GL_GEQUAL;
    s.texTransform.position[0] = 0.5f;
    struct Case {
        const char* name;
        int compile;  // LdrCompile mode, -1: upload the texture only
    };
    for (const Case& c : {Case{"immediate", -1}, Case{"surface lists", 0}, Case{"whole-node list", 1}}) {
        SCOPED_TRACE(c.name);
        // A fresh model for each case keeps lists compiled for one way of drawing from serving the
        // next.
        Loaded l;
        l.model = LoadModel({{n}});
        ASSERT_NE(l.model, nullptr);
        Texture* t = l.model->root->pSurface->texture;
        ASSERT_NE(t, nullptr);
        if (c.compile < 0)
            TexUpload(t);
        else
            LdrCompile(l.model, c.compile);
        ASSERT_NE(t->glId, kTexNoId);
        // Binding, enables, coordinate generation and environment are all moved away from the
        // surface's values, so the checks after the draw can pass only if the draw itself set
        // them.
        glBindTexture(GL_TEXTURE_2D, 0);
        glDisable(GL_TEXTURE_2D);
        glDisable(GL_ALPHA_TEST);
        TexSetTexGen(0);
        TexSetEnvMode(1);
        ClearBlack();
        // Compile mode 1 builds whole-node lists, which ObjDrawLists calls. Mode 0 lists belong to
        // surfaces and are reached through ObjDraw, as is the case without lists.
        if (c.compile == 1)
            ObjDrawLists(l.model);
        else
            ObjDraw(l.model);
        EXPECT_NE(At(10, 10), 0u);  // drawn, half blended with the clamp border
        EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
        GLint v = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &v);
        EXPECT_EQ(GLuint(v), t->glId);
        const GLenum params[][2] = {{GL_TEXTURE_MIN_FILTER, GL_NEAREST},
                                    {GL_TEXTURE_MAG_FILTER, GL_LINEAR},
                                    {GL_TEXTURE_WRAP_S, GL_CLAMP},
                                    {GL_TEXTURE_WRAP_T, GL_REPEAT}};
        for (const auto& p : params) {
            glGetTexParameteriv(GL_TEXTURE_2D, p[0], &v);
            EXPECT_EQ(GLenum(v), p[1]) << std::hex << p[0];
        }
        EXPECT_TRUE(glIsEnabled(GL_TEXTURE_GEN_S));
        EXPECT_TRUE(glIsEnabled(GL_TEXTURE_GEN_T));
        glGetTexGeniv(GL_S, GL_TEXTURE_GEN_MODE, &v);
        EXPECT_EQ(v, GL_EYE_LINEAR);
        glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &v);
        EXPECT_EQ(v, GL_BLEND);
        EXPECT_TRUE(glIsEnabled(GL_ALPHA_TEST));
        glGetIntegerv(GL_ALPHA_TEST_FUNC, &v);
        EXPECT_EQ(v, GL_GEQUAL);
        GLfloat ref = 0;
        glGetFloatv(GL_ALPHA_TEST_REF, &ref);
        EXPECT_EQ(ref, 0.25f);
        float m[16];
        glGetFloatv(GL_TEXTURE_MATRIX, m);
        // GL matrices are stored by column, so element 12 is the x translation, here the 0.5 of
        // the surface's texture placement.
        EXPECT_EQ(m[12], 0.5f);
        glGetIntegerv(GL_MATRIX_MODE, &v);
        // The mode must be back on the modelview matrix, or the next node's transform would be
        // applied to the texture matrix.
        EXPECT_EQ(v, GL_MODELVIEW);
    }
    Loaded l;
    l.model = LoadModel({{n}});
    ASSERT_NE(l.model, nullptr);
    ASSERT_EQ(l.model->root->pSurface->texture->glId, kTexNoId);
    // Texturing is switched on first so that the draw has something to turn off.
    glEnable(GL_TEXTURE_2D);
    ObjDraw(l.model);
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    // Coordinate generation and the texture folder outlive this model, so they are reset for
    // whatever is drawn or loaded next.
    TexSetTexGen(0);
    TexSetFolder("");
}

TEST_F(ObjGlTest, FlatShadingAndCompiledListsDrawTheSame) {
    Loaded l;
    ToolModelNode n = Node(1, kBlue, 10, 10);
    n.surfaces[0].flags = kObjSurfFlat;
    l.model = LoadModel({{n}});
    ASSERT_NE(l.model, nullptr);
    LdrCompile(l.model, 0);
    // Without this check the draw could quietly take the path without lists and the test would
    // prove nothing about compiled ones.
    ASSERT_NE(l.model->root->pSurface->index, kObjNoList);
    ObjDraw(l.model);
    EXPECT_EQ(At(10, 10), kBlue);
    GLint shade = 0;
    glGetIntegerv(GL_SHADE_MODEL, &shade);
    // Flat shading has to be undone after the surface, because the GL shade model would otherwise
    // carry over to later smooth surfaces.
    EXPECT_EQ(shade, GL_SMOOTH);
}

TEST_F(ObjGlTest, MorphNodeAppliesItsTransformAndDrawsNoSurfaces) {
    // With no scratch arrays and capacity 0 the morph has nowhere to blend. ObjDrawMorph would
    // then leave out the node's transform too, but the ordinary walker must still apply it.
    ObjSetMorphBuffers(nullptr, nullptr, 0);
    Loaded l;
    ToolModelNode r = Node(1, kRed, 10, 10);
    ToolModelNode m;
    m.id = 2;
    m.morph = true;
    ToolModelSurface s = Emissive(kBlue);
    ToolModelBlock b;
    b.vertexIndex = {0, 1, 2};
    b.normalIndex = {0, 1, 2};
    s.blocks = {b};
    m.surfaces = {s};
    m.frames.positions = {{-1, -1, 0, 1, -1, 0, 0, 1, 0}, {-1, -1, 0, 1, -1, 0, 0, 1, 0}};
    m.frames.normals = {{0, 0, 1, 0, 0, 1, 0, 0, 1}, {0, 0, 1, 0, 0, 1, 0, 0, 1}};
    m.frames.weights = {{0, 1}};
    m.pose.position[0] = 10;
    m.children = {Node(3, kGreen, 0, 10)};
    r.children = {m};
    l.model = LoadModel({{r}});
    ASSERT_NE(l.model, nullptr);
    ObjDraw(l.model);
    EXPECT_EQ(CountPixels(0, 0, width_, height_, kBlue), 0);
    // R (10, 10), the morph node (10, 0) and the child (0, 10) add up to (20, 20). Without the
    // morph node's transform the green square would be at (10, 20).
    EXPECT_EQ(At(20, 20), kGreen);
}

TEST_F(ObjGlTest, QueriesAccessorsAndStoredMatrices) {
    Loaded l, copy;
    l.model = LoadModel(Tree());
    copy.model = LoadModel(Tree());
    ASSERT_NE(l.model, nullptr);
    ASSERT_NE(copy.model, nullptr);
    ModelObject* m = l.model;
    EXPECT_EQ(ObjFindNode(m, 3), m->root->child->sibling);
    EXPECT_EQ(ObjFindNode(m, 9), nullptr);
    EXPECT_EQ(ObjGetChild(nullptr), nullptr);
    EXPECT_EQ(ObjGetSibling(m->root), ObjFindNode(m, 4));
    EXPECT_EQ(ObjFindSurface(m->root, m->root->pSurface->id), m->root->pSurface);
    EXPECT_EQ(ObjFindSurface(m->root, 12345), nullptr);

    ModelNode* a = ObjFindNode(m, 2);
    const float v[3] = {1, 2, 3};
    ObjAddNodePositionArray(a, v);
    // A starts at y = 10 and the array adds 2. The later checks work alike: scale z is 3 + 1 = 4
    // and rotation z is 90 + 3 = 93.
    EXPECT_EQ(a->pose.position[1], 12.0f);
    ObjSetNodeScaleArray(a, v);
    ObjAddNodeScale(a, 1, 1, 1);
    EXPECT_EQ(a->pose.scale[2], 4.0f);
    ObjAddNodeRotation(a, 0, 0, 90);
    ObjAddNodeRotationArray(a, v);
    EXPECT_EQ(a->pose.rotation[2], 93.0f);
    // Going back to the loaded pose also matters further down, where the matrix check counts on A
    // being at (0, 10) again.
    ObjResetNodeTransform(a);
    EXPECT_EQ(std::memcmp(&a->pose, &a->initialPose, sizeof(Transform)), 0);

    ObjSetPosition(m, 1, 1, 0);
    ObjAddPositionArray(m, v);
    ObjSetScale(m, 2, 2, 2);
    EXPECT_EQ(m->placement.position[0], 2.0f);
    EXPECT_EQ(m->placement.position[2], 3.0f);
    // ObjGetNodeMatrix reads stored matrices, so they are computed after the placement changes and
    // before the query.
    ObjComputeMatrices(m);
    float out[16] = {};
    ObjGetNodeMatrix(out, m, 2);
    // A at placement (2, 3, 3) scaled 2 then R (5, 5) then A (0, 10).
    EXPECT_EQ(out[12], 2.0f + 2 * 5);
    // The placement's scale also multiplies the offsets below it: y = 3 + 2 * (5 + 10) = 33.
    EXPECT_EQ(out[13], 3.0f + 2 * 15);
    EXPECT_EQ(out[0], 2.0f);
    float untouched[16] = {7};
    // An unknown id must leave the caller's array as it was, so the 7 stays.
    ObjGetNodeMatrix(untouched, m, 99);
    EXPECT_EQ(untouched[0], 7.0f);

    ObjSetNodePosition(ObjFindNode(m, 4), 77, 0, 0);
    // Both models come from the same tree, so their nodes correspond. The copy must carry the
    // model's placement as well as the pose of each node, down to the last sibling.
    ObjCopyPose(copy.model, m);
    EXPECT_EQ(copy.model->placement.scale[0], 2.0f);
    EXPECT_EQ(ObjFindNode(copy.model, 4)->pose.position[0], 77.0f);
}
TEST_F(ObjGlTest, ListWalkersDrawWholeNodeListsAndIgnoreDrawFlags) {
    Loaded l;
    ToolModel tree = Tree();
    tree.nodes[0].children[1].surfaces.clear();  // B has no list
    l.model = LoadModel(tree);
    l.tracks = LoadTracks(TracksPerRecord(4, 5));
    ASSERT_NE(l.model, nullptr);
    ASSERT_NE(l.tracks, nullptr);
    LdrCompile(l.model, 1);
    // The list walkers do not look at this flag, so R is expected to appear even though it is
    // marked hidden.
    ObjSetFlags(l.model->root, 0, kObjHidden);
    ObjDrawAnimatedLists(l.model, l.tracks, 0);
    EXPECT_EQ(At(5, 5), kRed);
    EXPECT_EQ(At(20, 10), kGreen);
    EXPECT_EQ(At(35, 5), kWhite);
    // B draws nothing but still uses up record 2. If it were passed over, S would take that record
    // and appear at x = 25 instead of 35.
    EXPECT_EQ(ObjFindNode(l.model, 3)->pose.position[0], 25.0f);
    ClearBlack();
    // The nodes keep the poses sampled above, so this placement only lifts the whole model by 10,
    // taking R from (5, 5) to (5, 15).
    ObjSetPosition(l.model, 0, 10, 0);
    ObjDrawLists(l.model);
    EXPECT_EQ(At(5, 15), kRed);
    EXPECT_EQ(At(35, 15), kWhite);
}

TEST_F(ObjGlTest, SingleNodesDrawAloneInPlaceAndAnimated) {
    Loaded l;
    l.model = LoadModel(Tree());
    l.tracks = LoadTracks({{2, {KeyAt(0, 20)}}});
    ASSERT_NE(l.model, nullptr);
    ASSERT_NE(l.tracks, nullptr);
    ModelNode* a = ObjFindNode(l.model, 2);
    ObjDrawSingleNode(a);
    EXPECT_EQ(At(0, 10), kGreen);  // its own pose only
    ClearBlack();
    ObjDrawNodeInPlace(a);
    EXPECT_EQ(At(5, 15), kGreen);  // under R
    EXPECT_EQ(At(5, 5), 0u);
    ClearBlack();
    ObjDrawNodeAnimated(a, l.tracks, 0);
    // The sampled key replaces A's own (0, 10) and R is left out; with R applied the square would
    // be at (5, 25).
    EXPECT_EQ(At(0, 20), kGreen);
    ClearBlack();
    ObjDrawNoDepth(l.model);
    // The depth test is off only during the walk and must be on again afterwards, or later models
    // would be drawn without regard to depth.
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_EQ(At(50, 5), kWhite);
    float m[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, m);
    EXPECT_EQ(m[12], 0.0f);  // every walk restores the matrix
}

}  // namespace
