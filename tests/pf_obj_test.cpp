#include "k3/shell/pf_obj.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "gwlib/src/gwloader.h"
#include "gwlib/src/mth.h"
#include "gwlib/src/obj.h"
#include "gwlib/src/tex.h"
#include "k3/shell/pf_data.h"
#include "k3/shell/pf_view.h"
#include "tests/support/obj_fixture.h"
#include "tests/support/temp_dir.h"
#include "tools/lib/datadir.h"
#include "tools/lib/modelwriter.h"
#include "tools/lib/packwriter.h"
#include "tools/lib/texfile.h"

namespace {

// R (1) with children A (2), B (3) and D (4), A with child A1 (5); the
// top-level sibling S (6).
ToolModel PathTree() {
    ToolModelNode r = Node(1, kRed, 5, 5);
    ToolModelNode a = Node(2, kGreen, 10, 20);
    a.children = {Node(5, kBlue)};
    r.children = {a, Node(3, kBlue), Node(4, kBlue)};
    return {{r, Node(6, kWhite)}};
}

// The path as a heap block of its exact length, so a read past the 0 shows.
std::unique_ptr<char[]> ExactPath(const std::string& s) {
    std::unique_ptr<char[]> p(new char[s.size() + 1]);
    std::memcpy(p.get(), s.c_str(), s.size() + 1);
    return p;
}

std::string Repeat(const std::string& s, int n) {
    std::string r;
    for (int i = 0; i < n; ++i) r += s;
    return r;
}

TEST(PfFindModelNode, PathsOfCommandAndCountPairs) {
    Loaded l;
    l.model = LoadModel(PathTree());
    ASSERT_NE(l.model, nullptr);
    struct Case {
        std::string path;
        uint32_t id;  // 0: null
    };
    const Case cases[] = {
        {"", 1},
        {"C0", 1},
        {"C1", 2},
        {"c1s1", 3},
        {"C1S2", 4},  // the second next sibling of the root's first child
        {"C2", 5},
        {"X9C1", 2},  // other commands move nothing
        {"S1", 6},
        {"C1S3", 0},  // past the last sibling
        {"C1S3C0", 0},  // and null stays null
        {"C3", 0},
        {"C/", 1},   // count -1
        {"C1C", 2},  // odd length: the last command has no count
        {"C", 1},
        {Repeat("X0", 127) + "C1", 2},  // 256 characters: all read
        {Repeat("X0", 128) + "C1", 1},  // past 256: not read
        {Repeat("X0", 127) + "XC1", 1},  // character 256 is a command, 257 its count
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.substr(0, 40));
        const std::unique_ptr<char[]> path = ExactPath(c.path);
        const ModelNode* n = PfFindModelNode(l.model, path.get());
        if (c.id == 0) {
            EXPECT_EQ(n, nullptr);
        } else {
            ASSERT_NE(n, nullptr);
            EXPECT_EQ(n->id, c.id);
        }
    }
    EXPECT_EQ(PfFindModelNode(l.model, nullptr), nullptr);
    EXPECT_EQ(PfFindModelNode(nullptr, ""), nullptr);
}

// The generator seed whose next value is v: the state must become v << 16.
uint32_t SeedFor(int v) {
    uint32_t inverse = 214013u;  // Newton's iteration for the inverse mod 2^32
    for (int i = 0; i < 5; ++i) inverse *= 2u - 214013u * inverse;
    return ((uint32_t(v) << 16) - 2531011u) * inverse;
}

TEST(PfRandom, IntegerAndFloatRangesAtTheGeneratorEnds) {
    struct Case {
        int value;
        int lo, hi, integer;
        float flo, fhi, real;
    };
    const Case cases[] = {
        {0, 0, 2, 0, 50, 100, 50},
        {32767, 0, 2, 3, 50, 100, 100},  // hi + 1 at the maximum
        {16384, 0, 2, 1, 50, 100, 16384.0f * 50 / 32767 + 50},
        {32767, -5, 5, 6, -1, 1, 1},
        {0, -5, 5, -5, -1, 1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        PfSeedRandom(SeedFor(c.value));
        EXPECT_EQ(PfRandom(), c.value);
        PfSeedRandom(SeedFor(c.value));
        EXPECT_EQ(PfRandInt(c.lo, c.hi), c.integer);
        PfSeedRandom(SeedFor(c.value));
        EXPECT_EQ(PfRandFloat(c.flo, c.fhi), c.real);
    }
}

TEST(PfDegrees, TrigonometryAndVectorRotation) {
    EXPECT_NEAR(PfSinDeg(30), 0.5f, 1e-6f);
    EXPECT_NEAR(PfCosDeg(60), 0.5f, 1e-6f);
    EXPECT_NEAR(PfTanDeg(45), 1.0f, 1e-6f);
    EXPECT_NEAR(PfAsinDeg(0.5f), 30.0f, 1e-4f);
    EXPECT_NEAR(PfAcosDeg(0.5f), 60.0f, 1e-4f);
    EXPECT_NEAR(PfAtanDeg(1), 45.0f, 1e-4f);
    float v[3] = {1, 0, 0};
    const float z[3] = {0, 0, 1};
    PfTransformVector(v, z, 90);
    EXPECT_NEAR(v[0], 0.0f, 1e-6f);
    EXPECT_NEAR(v[1], 1.0f, 1e-6f);
    EXPECT_NEAR(v[2], 0.0f, 1e-6f);
}

class PfObjGlTest : public ObjGlTest {
protected:
    MorphBuffers scratch_;
};

TEST_F(PfObjGlTest, AModelPlacedAtAFoundNodeLandsThere) {
    Loaded tree, marker;
    tree.model = LoadModel(PathTree());
    // A's track moves it to (12, 30); the others keep their places.
    tree.tracks = LoadTracks({{1, {KeyAt(5, 5)}}, {2, {KeyAt(12, 30)}}});
    marker.model = LoadModel({{Node(1, kWhite)}});
    ASSERT_NE(tree.model, nullptr);
    ASSERT_NE(tree.tracks, nullptr);
    ASSERT_NE(marker.model, nullptr);
    PfDrawModelAnimated(0, tree.model, tree.tracks, 0);
    const ModelNode* a = PfFindModelNode(tree.model, "C1");
    float x = 0, y = 0, z = 0;
    // The node's own pose position, relative to its parent.
    PfGetObjectWorldPos(a, &x, &y, &z);
    EXPECT_EQ(x, 12.0f);
    EXPECT_EQ(y, 30.0f);
    float sx = 0, sy = 0, sz = 0;
    PfGetObjectWorldVec(a, &sx, &sy, &sz);
    EXPECT_EQ(sx, 1.0f);
    PfGetObjectWorldPos(nullptr, &x, &y, &z);  // leaves them
    EXPECT_EQ(x, 12.0f);

    PfSetObjectPos(marker.model, x, y, z);
    PfSetObjectScale(marker.model, 2, 2, 1);
    ClearBlack();
    PfDrawModel(0, marker.model);
    EXPECT_EQ(At(x, y), kWhite);
    EXPECT_EQ(At(x + 1.5f, y + 1.5f), kWhite);  // twice the size
    EXPECT_EQ(At(x + 2.5f, y), 0u);
    float gx, gy, gz;
    PfGetObjectPos(marker.model, &gx, &gy, &gz);
    EXPECT_EQ(gx, 12.0f);
    PfAddObjectPos(marker.model, 1, 0, 0);
    PfAddObjectScale(marker.model, -1, -1, 0);
    PfSetObjectRot(marker.model, 0, 0, 10);
    PfAddObjectRot(marker.model, 0, 0, 5);
    PfGetObjectRot(marker.model, &gx, &gy, &gz);
    EXPECT_EQ(gz, 15.0f);
    PfGetObjectScale(marker.model, &gx, &gy, &gz);
    EXPECT_EQ(gx, 1.0f);
    PfGetObjectPos(marker.model, &gx, &gy, &gz);
    EXPECT_EQ(gx, 13.0f);
    PfSetObjectPos(nullptr, 1, 2, 3);  // null objects are ignored
    PfGetObjectPos(nullptr, &gx, &gy, &gz);
    EXPECT_EQ(gx, 13.0f);

    ModelNode* b = PfFindModelNode(tree.model, "C1S1");
    PfSetModelNodeRotation(b, 0, 90, 0);
    EXPECT_EQ(b->pose.rotation[1], 90.0f);
    PfSetObjectFlagsAll(b);
    EXPECT_EQ(b->drawFlags, uint32_t(kObjAddRotation));
    PfSetModelNodeRotation(nullptr, 0, 0, 0);
    PfSetObjectFlagsAll(nullptr);
}

TEST_F(PfObjGlTest, DrawModesAndBlendedDrawing) {
    Loaded l, a, b;
    l.model = LoadModel({{Node(1, kRed, 10, 10)}});
    a.tracks = LoadTracks({{1, {KeyAt(20, 10)}}});
    b.tracks = LoadTracks({{1, {KeyAt(40, 10)}}});
    ASSERT_NE(l.model, nullptr);
    ASSERT_NE(a.tracks, nullptr);
    ASSERT_NE(b.tracks, nullptr);
    LdrCompile(l.model, 1);  // whole-node lists for mode 6
    const BlendPose pose = {a.tracks, b.tracks, 0, 0};
    struct Case {
        int mode;
        float x;  // 0: nothing drawn
    };
    for (const Case& c : {Case{0, 30}, Case{3, 30}, Case{4, 30}, Case{5, 30}, Case{6, 0}}) {
        SCOPED_TRACE(c.mode);
        ObjResetNodeTransform(l.model->root);
        ClearBlack();
        PfDrawModelBlended(c.mode, l.model, &pose, 0.5f);
        if (c.x != 0) {
            EXPECT_EQ(At(c.x, 10), kRed);
        } else {
            EXPECT_EQ(Count(kRed), 0);
            EXPECT_EQ(l.model->root->pose.position[0], 10.0f);  // not even posed
        }
    }
    // Without a pose, the static drawing; mode 6 through the lists.
    for (int mode : {0, 6}) {
        ObjResetNodeTransform(l.model->root);
        ClearBlack();
        PfDrawModelBlended(mode, l.model, nullptr, 0.5f);
        EXPECT_EQ(At(10, 10), kRed) << mode;
        ClearBlack();
        PfDrawModelAnimated(mode, l.model, a.tracks, 0);
        EXPECT_EQ(At(20, 10), kRed) << mode;
        ClearBlack();
        PfDrawModelAnimated(mode, l.model, nullptr, 0);
        EXPECT_EQ(At(20, 10), kRed) << mode;  // the pose the last draw left
    }
    PfDrawModel(0, nullptr);
    PfDrawModelAnimated(0, nullptr, a.tracks, 0);
    PfDrawModelBlended(0, nullptr, &pose, 0);
    PfDrawModelMorph(0, nullptr, a.tracks, nullptr, 0);
}

// The game's data folders as the working directory, with a green texture
// Data/TEX/skin.tex; textures are read from there.
class PfDataGlTest : public PfObjGlTest {
protected:
    void SetUp() override {
        PfObjGlTest::SetUp();
        ASSERT_TRUE(ToolMakeDataDirs(dir_.path()));
        ASSERT_TRUE(ToolWriteTexture("Data/TEX/skin.tex", ToolSolidImage(2, 2, 0x00FF00FF)));
        TexSetExtension("tex");
        PfSetDataDir(PF_DIR_TEX);
    }
    TempDir dir_;
    WorkingDir cwd_{dir_.path()};
};

// A static red quad R (loaded at (10, 30)) and a morph square M at y 10 whose
// frames sit at x 10 and 50 (keys 0, 1); track table A moves R between x 20
// and 40.
struct Scene {
    Loaded l, b;
    TextureSet* set = nullptr;
    DisplayObject object() { return {0, 0.5f, set, l.model, l.tracks, b.tracks}; }
};

void LoadScene(Scene* s) {
    s->l.model = LoadModel({{Node(1, kRed, 10, 30), MorphSquare(2, {10, 50}, {{0, 1}})}});
    s->l.tracks = LoadTracks({{1, {KeyAt(20, 30), KeyAt(40, 30)}}, {2, {KeyAt(0, 0)}}});
    s->b.tracks = LoadTracks({{1, {KeyAt(60, 30)}}});
    ASSERT_NE(s->l.model, nullptr);
    ASSERT_NE(s->l.tracks, nullptr);
    ASSERT_NE(s->b.tracks, nullptr);
}

TEST_F(PfDataGlTest, EveryDisplayObjectKind) {
    const char* names[] = {"skin"};
    TextureSet* set = PfLoadTextureSet(names, 1);
    ASSERT_NE(set, nullptr);
    ASSERT_NE(set->textures[0], nullptr);
    const GLint bound = GLint(set->textures[0]->glId);
    enum Draw { kNothing, kStatic, kAnimated, kMorph };
    struct Case {
        int kind;
        Draw draw;
    };
    const Case cases[] = {
        {-1, kNothing}, {0, kNothing},    {1, kStatic},    {2, kAnimated}, {3, kMorph},
        {4, kStatic},   {5, kAnimated},   {6, kMorph},     {7, kStatic},   {8, kAnimated},
        {9, kMorph},    {10, kStatic},    {11, kAnimated}, {12, kMorph},   {13, kNothing},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        Scene s;
        ASSERT_NO_FATAL_FAILURE(LoadScene(&s));
        s.set = set;
        DisplayObject o = s.object();
        o.kind = c.kind;
        glBindTexture(GL_TEXTURE_2D, 0);
        ClearBlack();
        PfDrawDisplayObject(&o);
        GLint now = -1;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &now);
        EXPECT_EQ(now, bound);  // every kind binds the set's first texture
        // Static: R as loaded. Animated: R at time 0.5, halfway. Morph: time
        // 89, R on key 1 and M on its last frame.
        EXPECT_EQ(At(10, 30) == kRed, c.draw == kStatic);
        EXPECT_EQ(At(30, 30) == kRed, c.draw == kAnimated);
        EXPECT_EQ(At(40, 30) == kRed, c.draw == kMorph);
        EXPECT_EQ(At(50, 10) == kBlue, c.draw == kMorph);
        EXPECT_EQ(Count(kBlue) > 0, c.draw == kMorph);
        if (c.draw == kNothing) {
            EXPECT_EQ(Count(kRed), 0);
        }
    }
    // The morph kinds need track table A; the model alone draws nothing.
    Scene s;
    ASSERT_NO_FATAL_FAILURE(LoadScene(&s));
    DisplayObject o = s.object();
    o.kind = 3;
    o.tracksA = nullptr;
    ClearBlack();
    PfDrawDisplayObject(&o);
    EXPECT_EQ(Count(kBlue), 0);
    EXPECT_EQ(Count(kRed), 0);
    o.model = nullptr;
    o.tracksA = s.l.tracks;
    PfDrawDisplayObject(&o);
    PfDrawDisplayObject(nullptr);
    PfFreeTextureSet(set);
}

TEST_F(PfDataGlTest, FreeingADisplayObjectTwiceFreesOnce) {
    Texture* held = TexLoad("skin");
    ASSERT_NE(held, nullptr);
    const char* names[] = {"skin"};
    Scene s;
    ASSERT_NO_FATAL_FAILURE(LoadScene(&s));
    s.set = PfLoadTextureSet(names, 1);
    EXPECT_EQ(held->refCount, 2);
    DisplayObject o = s.object();
    o.kind = 2;
    s.l.model = nullptr;  // the record owns them now
    s.l.tracks = nullptr;
    s.b.tracks = nullptr;
    PfFreeDisplayObject(&o);
    EXPECT_EQ(o.kind, 2);
    EXPECT_EQ(o.textureSet, nullptr);
    EXPECT_EQ(o.model, nullptr);
    EXPECT_EQ(o.tracksA, nullptr);
    EXPECT_EQ(o.tracksB, nullptr);
    EXPECT_EQ(held->refCount, 1);
    PfFreeDisplayObject(&o);  // nothing left to free
    PfFreeDisplayObject(nullptr);
    EXPECT_EQ(held->refCount, 1);
    TexFree(held);
}

// A mech-like pack in Data/MOD: a textured root (green skin) with an
// untextured blue arm, then the arm's tracks.
class PfPackTest : public PfDataGlTest {
protected:
    void SetUp() override {
        PfDataGlTest::SetUp();
        ToolModelNode root = Node(0, kWhite);
        root.surfaces[0].texture = "skin";
        // A second white quad 4 units left of the first.
        root.surfaces.push_back(Emissive(kWhite));
        root.surfaces[1].id = 2;
        std::vector<float>& v = root.surfaces[1].blocks[0].vertices;
        for (size_t i = 3; i < v.size(); i += 6) v[i] -= 4;
        root.hasBox = true;
        ToolModelNode arm = Node(1, kBlue, 4, 0);
        root.children = {arm};
        ToolPack pack;
        ToolPackAddModel(&pack, {{root}});
        ToolPackAddTracks(&pack, {{0, {KeyAt(20, 20)}}, {1, {KeyAt(10, 0), KeyAt(10, 10)}}});
        ToolPackAddEnd(&pack);
        ASSERT_TRUE(ToolWritePack("Data/MOD/mech.mod", pack));
    }
    // The model and the tracks, read through the pack reader.
    void Read(ModelObject** model, TrackTable** tracks) {
        PfSetDataDir(PF_DIR_MOD);
        FILE* f = PfOpenModelFile("mech");
        ASSERT_NE(f, nullptr);
        *model = static_cast<ModelObject*>(PfReadModelChunk(f, PF_CHUNK_MODEL));
        if (tracks) *tracks = static_cast<TrackTable*>(PfReadModelChunk(f, PF_CHUNK_TRACKS));
        PfCloseModelFile(f);
        ASSERT_NE(*model, nullptr);
        if (tracks) {
            ASSERT_NE(*tracks, nullptr);
        }
        PfSetDataDir(PF_DIR_TEX);
    }
};

// Every display list of the model: boxes and surface lists.
std::vector<uint32_t> Lists(const ModelObject* m) {
    std::vector<uint32_t> lists;
    for (const ModelNode* n = m->root; n; n = n->next) {
        if (n->box != kObjNoBox) lists.push_back(n->box);
        for (const ModelSurface* s = n->pSurface; s; s = s->next) lists.push_back(s->index);
    }
    return lists;
}

TEST_F(PfPackTest, RootSurfacesTakeFlag4AndDrawPosed) {
    Loaded l;
    ASSERT_NO_FATAL_FAILURE(Read(&l.model, &l.tracks));
    const ModelNode* root = l.model->root;
    for (const ModelSurface* s = root->pSurface; s; s = s->next)
        EXPECT_EQ(s->flags, uint32_t(kObjSurfDrawMaterial));
    EXPECT_EQ(root->child->pSurface->flags, 0u);
    ClearBlack();
    PfDrawModelAnimated(0, l.model, l.tracks, 0.5f);
    EXPECT_EQ(At(20, 20), kGreen);  // the skin, modulating white
    EXPECT_EQ(At(16, 20), kWhite);  // its second surface
    EXPECT_EQ(At(30, 25), kBlue);   // the arm halfway up its track
    EXPECT_EQ(At(30, 23), 0u);
    EXPECT_EQ(At(30, 27), 0u);

    // A second compile compiles nothing.
    const std::vector<uint32_t> lists = Lists(l.model);
    ASSERT_EQ(lists.size(), 4u);  // the root's box and three surfaces
    const Texture* skin = root->pSurface->texture;
    ASSERT_NE(skin, nullptr);
    const uint32_t glId = skin->glId, refs = uint32_t(skin->refCount);
    const GLuint next = glGenLists(1);
    LdrCompile(l.model, 0);
    EXPECT_EQ(Lists(l.model), lists);
    for (uint32_t list : lists) EXPECT_TRUE(glIsList(list));
    EXPECT_EQ(glGenLists(1), next + 1);  // no list was taken in between
    glDeleteLists(next, 2);
    EXPECT_EQ(skin->glId, glId);
    EXPECT_EQ(uint32_t(skin->refCount), refs);
    glDisable(GL_TEXTURE_2D);
}

TEST_F(PfPackTest, ATextureSharedWithATextureSetGoesWithTheLastHolder) {
    for (bool modelFirst : {true, false}) {
        SCOPED_TRACE(modelFirst ? "model freed first" : "set freed first");
        ModelObject* model = nullptr;
        ASSERT_NO_FATAL_FAILURE(Read(&model, nullptr));
        const char* names[] = {"skin"};
        TextureSet* set = PfLoadTextureSet(names, 1);
        ASSERT_NE(set, nullptr);
        Texture* skin = model->root->pSurface->texture;
        ASSERT_EQ(set->textures[0], skin);
        EXPECT_EQ(skin->refCount, 2);
        const GLuint id = skin->glId;
        ASSERT_TRUE(glIsTexture(id));
        if (modelFirst) {
            PfFreeModel(model);
            EXPECT_TRUE(glIsTexture(id));
            EXPECT_EQ(set->textures[0]->glId, id);
            PfFreeTextureSet(set);
        } else {
            PfFreeTextureSet(set);
            EXPECT_TRUE(glIsTexture(id));
            EXPECT_EQ(model->root->pSurface->texture->glId, id);
            // The model still draws with it.
            ClearBlack();
            PfDrawModel(0, model);
            EXPECT_EQ(At(0.5f, 0.5f), kGreen);
            PfFreeModel(model);
        }
        EXPECT_FALSE(glIsTexture(id));
    }
    PfFreeModel(nullptr);
    PfFreeTracks(nullptr);
    glDisable(GL_TEXTURE_2D);
}

}  // namespace
