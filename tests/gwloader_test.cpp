/*
 * Models, tracks, camera paths and light tracks are built in memory with the tool writers, turned
 * into bytes, read back by the loader and compared with what was written. Small builders at the
 * top make nodes whose ids and values can be predicted, and ExpectSameTree walks the loaded links
 * against them. A table of damaged models feeds both the direct loads and the pack reader. Both
 * fixtures put one texture file in a temporary folder, and its reference count then shows whether
 * a load, a failure or a free left a reference behind. The tests of display lists run on a second
 * fixture with a GL context.
 */
#include "gwlib/src/gwloader.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "fuzz/loader_input.h"
#include "gwlib/src/bytes.h"
#include "gwlib/src/tex.h"
#include "k3/shell/pf_data.h"
#include "tests/support/gl_fixture.h"
#include "tests/support/temp_dir.h"
#include "tools/lib/lightfile.h"
#include "tools/lib/modelwriter.h"
#include "tools/lib/packwriter.h"
#include "tools/lib/texfile.h"

namespace {
using Bytes = std::vector<uint8_t>;

// Only the first three components of ambient and diffuse are cleared; the fourth keeps the default
// of ToolModelSurface.
ToolModelSurface RedSurface(uint32_t id, const std::string& texture = "") {
    ToolModelSurface s;
    s.id = id;
    // Emission alone, so a lit draw shows exact red.
    for (int i = 0; i < 3; ++i) s.ambient[i] = s.diffuse[i] = 0;
    s.emission[0] = 1;
    s.texture = texture;
    s.blocks.push_back(ToolMeshQuad(2, 2));
    return s;
}

// Surface ids are id * 10 + i, so StaticNode(2, 2) carries surfaces 20 and 21. They stay distinct
// between nodes while a node has at most ten surfaces.
ToolModelNode StaticNode(uint32_t id, int surfaces = 1) {
    ToolModelNode n;
    n.id = id;
    for (int i = 0; i < surfaces; ++i) n.surfaces.push_back(RedSurface(id * 10 + i));
    return n;
}

// F frames of 3 vertices; gap g has g + 1 weight keys.
ToolModelNode MorphNode(uint32_t id, int frames, uint32_t format = kToolFmtN3fV3f) {
    ToolModelNode n;
    n.id = id;
    n.morph = true;
    ToolModelSurface s = RedSurface(id * 10);
    ToolModelBlock b;
    b.mode = GL_TRIANGLES;
    b.format = format;
    b.vertexIndex = {0, 1, 2};
    // The order is the reverse of vertexIndex, so a loader that swapped the two index arrays would
    // fail the comparison.
    b.normalIndex = {2, 1, 0};
    // Texture coordinates come as two floats for each index, so three indices need six.
    if (format == kToolFmtT2fN3fV3f) b.texCoords = {0, 0, 1, 0, 0, 1};
    s.blocks = {b};
    n.surfaces = {s};
    for (int f = 0; f < frames; ++f) {
        std::vector<float> p, nn;
        for (int v = 0; v < 9; ++v) {
            // The value tells frame and component: frame 1, component 4 is 104 here and -104 in
            // the normals. With nine components and a step of 100, no two frames share a position
            // value.
            p.push_back(float(f * 100 + v));
            nn.push_back(float(-f * 100 - v));
        }
        n.frames.positions.push_back(p);
        n.frames.normals.push_back(nn);
        // Weights belong to the gap between two frames, so the last frame adds none. Three frames
        // give gap 0 the keys {0} and gap 1 the keys {0.5, 0.5}.
        if (f + 1 < frames) n.frames.weights.push_back(std::vector<float>(size_t(f + 1), 0.5f * f));
    }
    return n;
}

ToolModel ModelOf(std::vector<ToolModelNode> nodes) {
    ToolModel m;
    m.nodes = std::move(nodes);
    return m;
}

// The caller owns the result and must hand it to LdrFree.
ModelObject* Load(const Bytes& b, size_t* used = nullptr) {
    return LdrLoadBuffer(b.data(), b.size(), used);
}

// Counts along the flat next list, not the child and sibling links, so a node that no tree link
// reaches is counted too. A null model gives 0.
size_t CountNodes(const ModelObject* m) {
    size_t n = 0;
    for (const ModelNode* p = m ? m->root : nullptr; p; p = p->next) ++n;
    return n;
}

// Compares bit patterns, so there is no tolerance, and 0 and -0 count as different.
void ExpectTransform(const Transform& a, const Transform& b) {
    EXPECT_EQ(0, std::memcmp(&a, &b, sizeof a));
}

// The loaded tree against the written one, in tree order along the links.
void ExpectSameTree(const std::vector<ToolModelNode>& level, const ModelNode* n,
                    const ModelNode* parent) {
    // The loaded pointer n moves along the siblings in step with the written level. The null check
    // on entry catches a chain that is too short, and the one after the loop a chain that is too
    // long.
    for (const ToolModelNode& w : level) {
        ASSERT_NE(n, nullptr);
        SCOPED_TRACE("node " + std::to_string(w.id));
        // The loaded id of a morph node has the morph bit set on top of the written id; a static
        // node keeps its id as written.
        EXPECT_EQ(n->id, w.id | (w.morph ? kObjMorphBit : 0));
        EXPECT_EQ(n->parent, parent);
        ExpectTransform(n->initialPose, w.pose);
        ExpectTransform(n->pose, w.pose);
        EXPECT_EQ(0, std::memcmp(n->pivot, w.pivot, sizeof w.pivot));
        // Loading leaves a written box pending, since its display list is built only by a later
        // compile. A node without a box gets the other marker.
        EXPECT_EQ(n->box, w.hasBox ? kObjBoxPending : kObjNoBox);
        if (w.hasBox) {
            EXPECT_EQ(0, std::memcmp(n->boxCorners, w.box, sizeof w.box));
        }
        const ModelSurface* s = n->pSurface;
        for (const ToolModelSurface& ws : w.surfaces) {
            ASSERT_NE(s, nullptr);
            EXPECT_EQ(s->id, ws.id);
            EXPECT_EQ(0, std::memcmp(s->emission, ws.emission, sizeof ws.emission));
            if (w.morph) {
                // Morph surfaces keep indexed blocks under pPrim, while static ones keep
                // interleaved vertex data under pVtx. The node's kind decides which list may be
                // read.
                const ModelPrimBlock* b = s->pPrim;
                for (const ToolModelBlock& wb : ws.blocks) {
                    ASSERT_NE(b, nullptr);
                    EXPECT_EQ(b->count, wb.vertexIndex.size());
                    EXPECT_EQ(std::vector<uint32_t>(b->iVertex, b->iVertex + b->count),
                              wb.vertexIndex);
                    EXPECT_EQ(std::vector<uint32_t>(b->iNormal, b->iNormal + b->count),
                              wb.normalIndex);
                    if (wb.format == kToolFmtT2fN3fV3f) {
                        // Two floats belong to each index, hence 2 * count. The other format must
                        // leave the pointer null.
                        EXPECT_EQ(std::vector<float>(b->texCoords, b->texCoords + 2 * b->count),
                                  wb.texCoords);
                    } else {
                        EXPECT_EQ(b->texCoords, nullptr);
                    }
                    b = b->next;
                }
                EXPECT_EQ(b, nullptr);
            } else {
                const ModelVertexBlock* b = s->pVtx;
                for (const ToolModelBlock& wb : ws.blocks) {
                    ASSERT_NE(b, nullptr);
                    EXPECT_EQ(b->mode, wb.mode);
                    EXPECT_EQ(b->format, wb.format);
                    // The length is taken from the written block, as the comparison reads straight
                    // from the loaded pointer.
                    EXPECT_EQ(std::vector<float>(b->data, b->data + wb.vertices.size()),
                              wb.vertices);
                    b = b->next;
                }
                EXPECT_EQ(b, nullptr);
            }
            s = s->next;
        }
        EXPECT_EQ(s, nullptr);
        if (w.morph) {
            const ToolModelMorph& f = w.frames;
            // These counts are asserted, not just expected, because the loops below index the
            // loaded arrays by the written sizes.
            ASSERT_EQ(n->frameCount, int32_t(f.positions.size()));
            // Positions are flat xyz triples: 9 floats make 3 vertices.
            ASSERT_EQ(n->vertexCount, int32_t(f.positions[0].size() / 3));
            for (size_t i = 0; i < f.positions.size(); ++i) {
                EXPECT_EQ(std::vector<float>(n->ppVertex[i], n->ppVertex[i] + f.positions[i].size()),
                          f.positions[i]);
                EXPECT_EQ(std::vector<float>(n->ppNormal[i], n->ppNormal[i] + f.normals[i].size()),
                          f.normals[i]);
            }
            for (size_t g = 0; g + 1 < f.positions.size(); ++g) {
                ASSERT_EQ(n->nbFrames[g], int32_t(f.weights[g].size()));
                EXPECT_EQ(std::vector<float>(n->weights[g], n->weights[g] + n->nbFrames[g]),
                          f.weights[g]);
            }
        } else {
            EXPECT_EQ(n->frameCount, 0);
            EXPECT_EQ(n->ppVertex, nullptr);
        }
        if (w.children.empty()) {
            EXPECT_EQ(n->child, nullptr);
        } else {
            // The current node becomes the parent expected for the whole level below. A fatal
            // failure in there ends only that call, and this level goes on.
            ExpectSameTree(w.children, n->child, n);
        }
        n = n->sibling;
    }
    EXPECT_EQ(n, nullptr);
}

class LoaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        TexSetExtension("tex");
        // The texture folder and extension are set by free functions, not held in the fixture, so
        // they are set again before each test to point at its own directory.
        TexSetFolder((dir_.path() + "/").c_str());
        ASSERT_TRUE(ToolWriteTexture(dir_ / "a.tex", ToolSolidImage(2, 2, 0xFF0000FF)));
    }
    // Each call overwrites the same file, so a stream from an earlier call should be closed first.
    // The caller checks the result for null and closes it. The write is checked with EXPECT
    // because gtest's ASSERT macros can't be used in a function that returns a value.
    FILE* OpenBytes(const Bytes& b) {
        const std::string path = dir_ / "stream.bin";
        EXPECT_TRUE(ToolWriteBytes(path, b));
        return std::fopen(path.c_str(), "rb");
    }
    TempDir dir_;
};

TEST_F(LoaderTest, SurfaceAndNodeFieldsMapAsTheLoaderDefines) {
    ToolModelSurface s = RedSurface(7, "a.tex");
    s.flags = 9;
    // Each colour gets its own step, so two colours stored in each other's place would show from
    // component 1 on; component 0 is 0 in all four.
    for (int i = 0; i < 4; ++i) {
        s.ambient[i] = 0.1f * i;
        s.diffuse[i] = 0.2f * i;
        s.specular[i] = 0.3f * i;
        s.emission[i] = 0.4f * i;
    }
    s.shininess = 12;
    s.alphaRef = 0.25f;
    s.alphaFunc = GL_GEQUAL;
    s.minFilter = GL_NEAREST;
    // Written as GL_NEAREST although GL_LINEAR is expected back: the loader doesn't take the
    // magnification filter from the file.
    s.magFilter = GL_NEAREST;
    s.wrapS = GL_CLAMP;
    s.wrapT = GL_REPEAT;
    s.texGen = 2;
    s.envMode = 2;
    s.texTransform = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
    ToolModelNode n = StaticNode(5, 0);
    n.surfaces = {s};
    n.pose = {{1, 2, 3}, {10, 20, 30}, {2, 2, 2}};
    n.pivot[1] = 4;
    n.hasBox = true;
    // Corner c has x = c, which makes corner 7 read back as 7 and shows any change in corner
    // order.
    for (int c = 0; c < 8; ++c) n.box[c][0] = float(c);
    ToolModelNode plain = StaticNode(6, 0);
    ModelObject* m = Load(ToolModelStream(ModelOf({n, plain})));
    ASSERT_NE(m, nullptr);
    ExpectTransform(m->placement, kIdentityTransform);
    const ModelNode* node = m->root;
    EXPECT_EQ(node->box, kObjBoxPending);
    EXPECT_EQ(node->boxCorners[7][0], 7.0f);
    EXPECT_EQ(node->drawFlags, 0u);
    EXPECT_EQ(node->next->box, kObjNoBox);
    const ModelSurface* r = node->pSurface;
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->id, 7u);
    EXPECT_EQ(r->flags, 9u);
    // The same float expression as in the setup, so exact equality holds without a tolerance.
    EXPECT_EQ(r->specular[3], 0.3f * 3);
    EXPECT_EQ(r->shininess, 12.0f);
    EXPECT_EQ(r->alphaFunc, uint32_t(GL_GEQUAL));  // the file has these two the other way round
    EXPECT_EQ(r->alphaRef, 0.25f);
    EXPECT_EQ(r->minFilter, uint32_t(GL_NEAREST));
    EXPECT_EQ(r->magFilter, uint32_t(GL_LINEAR));  // always
    EXPECT_EQ(r->wrapS, uint32_t(GL_CLAMP));
    EXPECT_EQ(r->wrapT, uint32_t(GL_REPEAT));
    EXPECT_EQ(r->texGen, 2u);
    EXPECT_EQ(r->envMode, 2u);
    ExpectTransform(r->texTransform, s.texTransform);
    for (float c : r->colorOffset) EXPECT_EQ(c, 0.0f);
    EXPECT_EQ(r->index, kObjNoList);
    ASSERT_NE(r->texture, nullptr);
    // The surface asked for "a.tex", but the texture is kept under the name without its extension.
    EXPECT_STREQ(r->texture->name, "a");
    EXPECT_EQ(r->texture2, nullptr);
    EXPECT_EQ(r->next, nullptr);
    ExpectSameTree({n, plain}, m->root, nullptr);
    LdrFree(m);
}

TEST_F(LoaderTest, LinksFollowIdsWithoutBit31) {
    ToolModelNode r = StaticNode(1), a = StaticNode(2), b = StaticNode(3), s = StaticNode(4);
    // Only the top level and the children are stated here; the writer derives the link words from
    // this nesting.
    r.children = {a, b};
    ModelObject* m = Load(ToolModelStream(ModelOf({r, s})));
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(CountNodes(m), 4u);
    const ModelNode* root = m->root;
    EXPECT_EQ(root->child->id, 2u);
    EXPECT_EQ(root->child->sibling->id, 3u);
    EXPECT_EQ(root->child->sibling->parent, root);
    EXPECT_EQ(root->sibling->id, 4u);
    EXPECT_EQ(root->sibling->parent, nullptr);
    ExpectSameTree({r, s}, root, nullptr);
    LdrFree(m);

    // Raw links: a child id with bit 31 and an id naming nothing give null links.
    ToolModelNode x = StaticNode(1), y = StaticNode(2);
    // Node 2 does exist, so only the extra bit keeps this link from resolving. No node has the id
    // 99.
    x.rawChild = 0x80000002;
    x.rawSibling = 99;
    y.rawParent = 1;
    ToolModel raw = ModelOf({x, y});
    raw.rawLinks = true;
    m = Load(ToolModelStream(raw));
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->root->child, nullptr);
    EXPECT_EQ(m->root->sibling, nullptr);
    // The parent word is resolved on its own: node 2 finds its parent although node 1's child link
    // came out null.
    EXPECT_EQ(m->root->next->parent, m->root);
    LdrFree(m);
}

TEST_F(LoaderTest, ModelFileWithoutEndWordReadsEveryObject) {
    const std::string path = dir_ / "two.mdl";
    ASSERT_TRUE(ToolWriteModelFile(path, ModelOf({StaticNode(1), StaticNode(2)})));
    ModelObject* m = LdrLoadByName(path.c_str());
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->root->id, 1u);
    EXPECT_EQ(m->root->next->id, 2u);
    // The two top-level nodes are joined twice, by the flat list and by the sibling link, and both
    // must lead to the same node.
    EXPECT_EQ(m->root->sibling, m->root->next);
    LdrFree(m);
    EXPECT_EQ(LdrLoadByName((dir_ / "missing.mdl").c_str()), nullptr);
}

TEST_F(LoaderTest, FileIsLeftWhereEachStreamEnds) {
    ToolModelLayout l1, l2;
    const Bytes one = ToolModelStream(ModelOf({StaticNode(1, 0)}), true, &l1);
    ToolModelNode r = StaticNode(1);
    r.children = {MorphNode(2, 3)};
    const Bytes two = ToolModelStream(ModelOf({r}), true, &l2);
    const Bytes tracks = ToolTrackStream({{1, {kIdentityTransform}}});
    // Three streams lie end to end in one file. Each load has to stop at its own last byte, or the
    // next one would start in the wrong place and misread its first word.
    Bytes all = one;
    all.insert(all.end(), two.begin(), two.end());
    all.insert(all.end(), tracks.begin(), tracks.end());
    FILE* f = OpenBytes(all);
    ASSERT_NE(f, nullptr);
    ModelObject* m = LdrLoad(f);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(CountNodes(m), 1u);
    EXPECT_EQ(m->root->pSurface, nullptr);
    EXPECT_EQ(std::ftell(f), long(one.size()));  // just after the end word
    LdrFree(m);
    m = LdrLoad(f);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(CountNodes(m), 2u);
    EXPECT_EQ(std::ftell(f), long(one.size() + two.size()));
    LdrFree(m);
    TrackTable* t = LdrLoadTracks(f);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(std::ftell(f), long(all.size()));
    LdrFreeTracks(t);
    std::fclose(f);

    size_t used = 0;
    m = Load(two, &used);
    // The buffer loader reports the bytes it consumed, which must match the distance the file
    // loader moved for the same stream.
    EXPECT_EQ(used, two.size());
    LdrFree(m);
}

TEST_F(LoaderTest, MorphAndStaticNodesRoundTrip) {
    ToolModelNode r = StaticNode(1, 2);
    // Two blocks on one surface, the first with texture coordinates, exercise the chain of blocks
    // and a change of format within it.
    r.surfaces[1].blocks = {ToolMeshBox(1, 2, 3, kToolFmtT2fN3fV3f), ToolMeshCylinder(1, 2, 6)};
    ToolModelNode three = MorphNode(2, 3, kToolFmtT2fN3fV3f);
    r.children = {three, MorphNode(3, 2)};
    ModelObject* m = Load(ToolModelStream(ModelOf({r, StaticNode(4)})));
    ASSERT_NE(m, nullptr);
    ExpectSameTree({r, StaticNode(4)}, m->root, nullptr);
    // F = 3: two weight-key blocks, the last frame has none.
    const ModelNode* morph = m->root->child;
    ASSERT_EQ(morph->frameCount, 3);
    EXPECT_EQ(morph->nbFrames[0], 1);
    EXPECT_EQ(morph->nbFrames[1], 2);
    EXPECT_EQ(morph->weights[1][1], 0.5f);
    LdrFree(m);
}

TEST_F(LoaderTest, MechLikeTreeWithRootIdZero) {
    // Three levels with two children per node give 1 + 2 + 4 = 7 nodes, numbered from 0.
    ToolModelNode root = ToolMeshTree(3, 2, 0);
    ASSERT_EQ(root.id, 0u);
    const Bytes b = ToolModelStream(ModelOf({root}));
    // The root's children carry parent word 0: none.
    ModelObject* m = Load(b);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(CountNodes(m), 7u);
    EXPECT_EQ(m->root->id, 0u);
    ASSERT_NE(m->root->child, nullptr);
    EXPECT_EQ(m->root->child->parentId, 0u);
    // A parent word of 0 reads as no parent, so this link stays null even though the root has id 0
    // and its own child link works. ExpectSameTree would demand the root here, so this test walks
    // the links itself.
    EXPECT_EQ(m->root->child->parent, nullptr);
    // Walk by child and sibling links: every node once, in tree order.
    std::vector<uint32_t> ids;
    // The walk is held in a std::function because it has to call itself by name. It records a node
    // before its children, then moves to the sibling.
    std::function<void(const ModelNode*)> walk = [&](const ModelNode* n) {
        for (; n; n = n->sibling) {
            ids.push_back(n->id);
            walk(n->child);
        }
    };
    walk(m->root);
    EXPECT_EQ(ids, (std::vector<uint32_t>{0, 1, 2, 3, 4, 5, 6}));
    // One level further down the parent word is 1, an ordinary id, so the link resolves as usual.
    EXPECT_EQ(m->root->child->child->parent, m->root->child);
    LdrFree(m);
}

TEST_F(LoaderTest, TrackTables) {
    const Transform k0 = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
    const Transform k1 = {{-1, -2, -3}, {0, 90, 0}, {1, 1, 1}};
    const Bytes b = ToolTrackStream({{5, {k0, k1}}, {6, {}}});
    size_t used = 0;
    TrackTable* t = LdrLoadTracksBuffer(b.data(), b.size(), &used);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(used, b.size());
    // The result is an array, and each entry repeats the number of entries, so its length can be
    // read from the first one.
    EXPECT_EQ(t[0].trackCount, 2u);
    EXPECT_EQ(t[1].trackCount, 2u);
    EXPECT_EQ(t[0].id, 5u);
    ASSERT_EQ(t[0].keyCount, 2u);
    EXPECT_EQ(t[0].keys[1].header, 1u);
    ExpectTransform(t[0].keys[0].pose, k0);
    ExpectTransform(t[0].keys[1].pose, k1);
    EXPECT_EQ(t[1].keyCount, 0u);  // K = 0 loads
    LdrFreeTracks(t);
    // Freeing null must be harmless.
    LdrFreeTracks(nullptr);

    const std::string path = dir_ / "t.trk";
    // Two levels with three children make 1 + 3 = 4 nodes, hence four tracks, the last with id 4.
    ASSERT_TRUE(ToolWriteTrackFile(path, ToolTracksForModel(ModelOf({ToolMeshTree(2, 3)}), {k0})));
    t = LdrLoadTrackFile(path.c_str());
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t[0].trackCount, 4u);
    EXPECT_EQ(t[3].id, 4u);
    LdrFreeTracks(t);
}

TEST_F(LoaderTest, CameraPathsAndLightTracksByName) {
    CameraKey k{};
    k.header = 3;
    k.eye[2] = 5;
    k.kind = 1;
    k.abc[1] = 45;
    k.up[1] = 1;
    k.fovy = 60;
    const std::string cam = dir_ / "c.cam";
    // The paths have different ids and key counts, two and one, so entries that were mixed up
    // would be noticed.
    ASSERT_TRUE(ToolWriteCameraPathFile(cam, {{7, {k, k}}, {8, {k}}}));
    CameraPath* p = LdrLoadCameraPath(cam.c_str());
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p[0].pathCount, 2u);
    EXPECT_EQ(p[1].pathCount, 2u);
    EXPECT_EQ(p[1].id, 8u);
    ASSERT_EQ(p[0].keyCount, 2u);
    // Whole keys are compared byte for byte, so fields that aren't named in this test have to
    // survive as well.
    EXPECT_EQ(0, std::memcmp(&p[0].keys[1], &k, sizeof k));
    LdrFreeCameraPath(p);
    EXPECT_EQ(LdrLoadCameraPath((dir_ / "none").c_str()), nullptr);

    const std::string lit = dir_ / "l.lit";
    LightTrackKey lk{};
    lk.position[0] = 2;
    ASSERT_TRUE(ToolWriteLightTracks(lit, {{4, 1, {lk}}}));
    LightTrack* lt = LdrLoadExtTracks(lit.c_str());
    ASSERT_NE(lt, nullptr);
    EXPECT_EQ(lt[0].keyCount, 1u);
    EXPECT_EQ(lt[0].type, 1u);
    LdrFreeExtTracks(lt);
}

TEST_F(LoaderTest, ObjectById) {
    ToolModelNode r = StaticNode(1), a = StaticNode(2, 2);
    r.children = {a, MorphNode(3, 2)};
    const std::string path = dir_ / "m.mdl";
    ASSERT_TRUE(ToolWriteModelFile(path, ModelOf({r})));
    // Node 2 is the second record, so the search has to step over node 1 first.
    ModelNode* n = LdrLoadObjectById(path.c_str(), 2);
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->id, 2u);
    ASSERT_NE(n->pSurface, nullptr);
    // Surface ids are 2 * 10 + i, so the second one is 21.
    EXPECT_EQ(n->pSurface->next->id, 21u);
    // The node comes back alone, cut from the list it had in the file. It has no ModelObject
    // around it, so it is released with LdrFreeNodes.
    EXPECT_EQ(n->next, nullptr);
    LdrFreeNodes(n);
    EXPECT_EQ(LdrLoadObjectById(path.c_str(), 3), nullptr);  // morph
    EXPECT_EQ(LdrLoadObjectById(path.c_str(), 9), nullptr);  // no match
    // A length word past the end gives null instead of a loop.
    ToolModelLayout l;
    Bytes b = ToolModelStream(ModelOf({r}), false, &l);
    // This is the high byte of the little-endian length word at record + 4. The length becomes at
    // least 0x7F000000, far past the end of the file, and the search needs it to get from node 1
    // to node 2.
    b[l.objects[0].record + 7] = 0x7F;
    ASSERT_TRUE(ToolWriteBytes(path, b));
    EXPECT_EQ(LdrLoadObjectById(path.c_str(), 2), nullptr);
}

TEST_F(LoaderTest, TextureNamesThatLeaveTheFolderStayUntextured) {
    // The first three names hold a parent folder, a separator or a drive; the last is a plain name
    // with no file behind it. In each case the model still loads and only the texture is null.
    for (const char* name : {"../a.tex", "sub\\a", "c:a", "missing"}) {
        SCOPED_TRACE(name);
        ToolModelNode n = StaticNode(1, 0);
        n.surfaces = {RedSurface(1, name)};
        ModelObject* m = Load(ToolModelStream(ModelOf({n})));
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->root->pSurface->texture, nullptr);
        LdrFree(m);
    }
}

TEST_F(LoaderTest, FreeingDropsTextureReferences) {
    Texture* held = TexLoad("a");
    ASSERT_NE(held, nullptr);
    ToolModelNode n = StaticNode(1, 0);
    // Both spellings lead to the same texture, so each surface adds one reference to it.
    n.surfaces = {RedSurface(1, "a.tex"), RedSurface(2, "a")};
    ToolModelNode morph = MorphNode(2, 2);
    morph.surfaces[0].texture = "a";
    n.children = {morph};
    ModelObject* m = Load(ToolModelStream(ModelOf({n})));
    ASSERT_NE(m, nullptr);
    // One reference is held here, two come from the static surfaces and one from the morph
    // surface.
    EXPECT_EQ(held->refCount, 4);
    LdrFree(m);
    LdrFree(nullptr);
    EXPECT_EQ(held->refCount, 1);
    TexFree(held);
}

// A two-object stream with a morph child, damaged by each case.
struct BadCase {
    // Used only as a trace message, so it needn't be unique: two cases speak of a vertex count
    // beyond the bytes.
    const char* name;
    // May be empty when a case changes only bytes; BadStream tests both functions before calling
    // them.
    std::function<void(ToolModel*)> model;                            // change before writing
    std::function<void(Bytes*, const ToolModelLayout&)> bytes = {};  // change after
};

// Writes the low byte first: 0x10000000 becomes 00 00 00 10. The vector isn't grown, so at + 3
// must lie inside it.
void Put32(Bytes* b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) (*b)[at + i] = uint8_t(v >> (8 * i));
}

// The cases address this exact shape: nodes[0] is static, its only child is a morph node with
// three frames, and their records are objects[0] and objects[1] of the layout. Each node has one
// textured surface, so a successful load takes two references.
ToolModel BadBase() {
    ToolModelNode r = StaticNode(1);
    r.surfaces[0].texture = "a";
    ToolModelNode m = MorphNode(2, 3);
    m.surfaces[0].texture = "a";
    r.children = {m};
    return ModelOf({r});
}

// Ids count down to 1, so Chain(3) is 3, 2, 1 from the root. None is 0, which would read as no
// link.
ToolModelNode Chain(int depth) {
    ToolModelNode n = StaticNode(uint32_t(depth), 0);
    if (depth > 1) n.children = {Chain(depth - 1)};
    return n;
}

const std::vector<BadCase>& BadCases() {
    // Replaces the whole node list with three flat nodes, so a case must call it before it sets
    // its own raw links.
    auto raw = [](ToolModel* m) {
        m->rawLinks = true;
        m->nodes = {StaticNode(1), StaticNode(2), StaticNode(3)};
    };
    // The table is built once and lives until the program ends, while the helper above is a local.
    // The lambdas therefore capture the helper by copy.
    static const std::vector<BadCase> cases = {
        {"negative surface count", [](ToolModel* m) { m->nodes[0].rawSurfaceCount = 0x80000000; }},
        {"surface count beyond the bytes", [](ToolModel* m) { m->nodes[0].rawSurfaceCount = 9; }},
        {"block count beyond the bytes", {},
         [](Bytes* b, const ToolModelLayout& l) { Put32(b, l.objects[0].geometry[0], 0xFFFFFFFF); }},
        {"vertex count whose size overflows", [](ToolModel* m) {
             // 0x80000000 times any even vertex size wraps to 0 in 32 bits, so a size check done
             // in 32 bits would let this count through.
             m->nodes[0].surfaces[0].blocks[0].count = 0x80000000; }},
        {"vertex count beyond the bytes", [](ToolModel* m) {
             m->nodes[0].surfaces[0].blocks[0].count = 5; }},
        {"morph index count beyond the bytes", [](ToolModel* m) {
             // Indices take four bytes, and 0x40000000 * 4 is 2^32, which is 0 again in 32 bits.
             m->nodes[0].children[0].surfaces[0].blocks[0].count = 0x40000000; }},
        {"mode past GL_POLYGON", [](ToolModel* m) { m->nodes[0].surfaces[0].blocks[0].mode = 10; }},
        {"morph mode past GL_POLYGON", [](ToolModel* m) {
             // GL_POLYGON is 9, so the static case above uses 10, the first value past it. With
             // all bits set, this one would also slip under a signed comparison.
             m->nodes[0].children[0].surfaces[0].blocks[0].mode = 0xFFFFFFFF; }},
        {"texture name without a 0", {},
         [](Bytes* b, const ToolModelLayout& l) {
             std::memset(b->data() + l.objects[0].names[0], 'a', 1024); }},
        {"one frame", [](ToolModel* m) { m->nodes[0].children[0].frames.frameCount = 1; }},
        {"no frames", [](ToolModel* m) { m->nodes[0].children[0].frames.frameCount = 0; }},
        {"frames beyond the bytes", [](ToolModel* m) {
             // The largest positive int32: a test for negative or small counts doesn't catch it,
             // only a comparison with the bytes left.
             m->nodes[0].children[0].frames.frameCount = 0x7FFFFFFF; }},
        {"vertex count beyond the bytes", [](ToolModel* m) {
             m->nodes[0].children[0].frames.vertexCount = 0x7FFFFFFF; }},
        {"gap without weight keys", [](ToolModel* m) {
             // Three frames have two gaps, and this empties the second, so the rule is tested
             // beyond the first gap.
             m->nodes[0].children[0].frames.weights[1].clear(); }},
        {"weight keys beyond the bytes", {},
         [](Bytes* b, const ToolModelLayout& l) {
             // F, V, frame 0 (2 x 9 floats), then gap 0's key count.
             Put32(b, l.objects[1].frames + 8 + 72, 0x10000000); }},
        {"vertex index = V", [](ToolModel* m) {
             // V is 3, so valid indices are 0 to 2 and 3 is the first one outside.
             m->nodes[0].children[0].surfaces[0].blocks[0].vertexIndex[1] = 3; }},
        {"normal index = V", [](ToolModel* m) {
             m->nodes[0].children[0].surfaces[0].blocks[0].normalIndex[0] = 0xFFFFFFFF; }},
        {"child names itself", [=](ToolModel* m) { raw(m); m->nodes[0].rawChild = 1; }},
        {"sibling names an ancestor", [=](ToolModel* m) {
             // Going from node 1 down to its child 2 and across to the sibling leads back to node
             // 1, so a walk over the tree would never end.
             raw(m); m->nodes[0].rawChild = 2; m->nodes[1].rawSibling = 1; }},
        {"two children name one node", [=](ToolModel* m) {
             // There is no loop here, but node 3 is both the child and the sibling of node 2, so a
             // walk would visit it twice.
             raw(m); m->nodes[0].rawChild = 2; m->nodes[1].rawChild = 3; m->nodes[1].rawSibling = 3; }},
        {"parent chain loops", [=](ToolModel* m) {
             // Nodes 2 and 3 name each other as parent. The case sets no child or sibling link, so
             // only following the parents reveals the loop.
             raw(m); m->nodes[1].rawParent = 3; m->nodes[2].rawParent = 2; }},
        {"parent names itself", [=](ToolModel* m) { raw(m); m->nodes[0].rawParent = 1; }},
        {"children nest 25 deep", [](ToolModel* m) { m->nodes = {Chain(25)}; }},
        {"no object", [](ToolModel* m) { m->nodes.clear(); }},
        {"a partial record after an object", {},
         [](Bytes* b, const ToolModelLayout& l) { b->resize(l.endWord + 3); }},
    };
    return cases;
}

// The order matters: the layout is taken from the changed model as it is written, so the byte
// changes land at offsets that fit this very stream.
Bytes BadStream(const BadCase& c) {
    ToolModel m = BadBase();
    if (c.model) c.model(&m);
    ToolModelLayout l;
    Bytes b = ToolModelStream(m, true, &l);
    if (c.bytes) c.bytes(&b, l);
    return b;
}

TEST_F(LoaderTest, BadStreamsAreNullAndTakeNoTextureReference) {
    Texture* held = TexLoad("a");
    ASSERT_NE(held, nullptr);
    ModelObject* good = Load(ToolModelStream(BadBase()));
    ASSERT_NE(good, nullptr);  // the base itself is sound
    // One reference is held by the test, and the two textured surfaces of the base add two.
    EXPECT_EQ(held->refCount, 3);
    LdrFree(good);
    good = Load(ToolModelStream(ModelOf({Chain(24)})));
    EXPECT_NE(good, nullptr);  // 24 levels are fine
    LdrFree(good);
    for (const BadCase& c : BadCases()) {
        SCOPED_TRACE(c.name);
        const Bytes b = BadStream(c);
        // Starts at a value other than 0, so the check below proves that a failed load really
        // stores 0.
        size_t used = 1;
        EXPECT_EQ(LdrLoadBuffer(b.data(), b.size(), &used), nullptr);
        EXPECT_EQ(used, 0u);
        // The count is back at 1 even where the damage sits behind a texture name that was read
        // earlier.
        EXPECT_EQ(held->refCount, 1);
        // The same bytes go through the file loader too, which has to refuse them as well.
        FILE* f = OpenBytes(b);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(LdrLoad(f), nullptr);
        std::fclose(f);
    }
    EXPECT_EQ(LdrLoadBuffer(nullptr, 0, nullptr), nullptr);
    EXPECT_EQ(LdrLoad(nullptr), nullptr);
    TexFree(held);
}

TEST_F(LoaderTest, EveryTruncationAndByteDamageIsHandled) {
    Texture* held = TexLoad("a");
    ToolModelLayout l;
    const Bytes full = ToolModelStream(BadBase(), true, &l);
    // A cut exactly after an object is a whole stream; any other is short.
    for (size_t n = 0; n < full.size(); ++n) {
        // The cut after the first object leaves node 1 alone, and its child id then names nothing,
        // which gives a null link and no failure. The cut at the end word keeps both objects. A
        // cut inside the end word counts as a partial record.
        const bool whole = n == l.objects[0].end || n == l.endWord;
        EXPECT_EQ((FuzzLoadBuffers(full.data(), n) & kFuzzModelAccepted) != 0, whole)
            << "cut at " << n;
    }
    EXPECT_EQ(held->refCount, 1);
    // Inverts one byte at a time, at every third offset. Some results may still load, so nothing
    // is expected of the return value; the run must only survive and leave the reference count at
    // 1.
    for (size_t i = 0; i < full.size(); i += 3) {
        Bytes b = full;
        b[i] ^= 0xFF;
        FuzzLoadBuffers(b.data(), b.size());
    }
    const Bytes tracks = ToolTrackStream({{1, {kIdentityTransform, kIdentityTransform}}, {2, {}}});
    // A track stream states its number of tracks up front, so unlike a model it has no shorter
    // prefix that is whole.
    for (size_t n = 0; n < tracks.size(); ++n)
        EXPECT_EQ(FuzzLoadBuffers(tracks.data(), n) & kFuzzTracksAccepted, 0) << "cut at " << n;
    for (size_t i = 0; i < tracks.size(); ++i) {
        Bytes b = tracks;
        b[i] ^= 0xFF;
        FuzzLoadBuffers(b.data(), b.size());
    }
    const Bytes none = ToolTrackStream({});
    EXPECT_EQ(LdrLoadTracksBuffer(none.data(), none.size(), nullptr), nullptr);  // N = 0
    EXPECT_EQ(held->refCount, 1);
    TexFree(held);
}

TEST_F(LoaderTest, PackWalkGoesOnAfterABadChunk) {
    Texture* held = TexLoad("a");
    ASSERT_NE(held, nullptr);
    const Bytes tracks = ToolTrackStream({{1, {kIdentityTransform}}});
    std::vector<std::pair<std::string, std::pair<int32_t, Bytes>>> chunks;
    // The table of damaged models is used again, this time wrapped in pack chunks.
    for (const BadCase& c : BadCases()) chunks.push_back({c.name, {PF_CHUNK_MODEL, BadStream(c)}});
    Bytes cut = tracks;
    cut.resize(cut.size() - 1);
    chunks.push_back({"short track stream", {PF_CHUNK_TRACKS, cut}});
    const Bytes good = ToolModelStream(BadBase());
    // Declared sizes that the stream does not fill, or that it runs past.
    Bytes longer = good;
    // Eight zero bytes after the stream count towards the declared size, so a sound model ends
    // before its chunk does.
    longer.insert(longer.end(), 8, 0);
    chunks.push_back({"model ends short of its chunk", {PF_CHUNK_MODEL, longer}});
    Bytes padded = tracks;
    padded.push_back(0);
    chunks.push_back({"tracks end short of their chunk", {PF_CHUNK_TRACKS, padded}});
    for (const auto& [name, chunk] : chunks) {
        SCOPED_TRACE(name);
        ToolPack pack;
        ToolPackAddChunk(&pack, chunk.first, chunk.second.data(), chunk.second.size());
        // A sound chunk behind the bad one, with an id of its own, proves that reading picks up
        // again at the right place.
        ToolPackAddTracks(&pack, {{9, {kIdentityTransform}}});
        ToolPackAddEnd(&pack);
        FILE* f = OpenBytes(pack.bytes);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(PfReadModelChunk(f, PF_CHUNK_TRACKS), nullptr);
        // A chunk is an 8-byte header and its payload. Null must leave the file at the end of that
        // chunk, wherever the reading of its contents stopped.
        EXPECT_EQ(std::ftell(f), long(8 + chunk.second.size()));
        auto* t = static_cast<TrackTable*>(PfReadModelChunk(f, PF_CHUNK_TRACKS));
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->id, 9u);
        LdrFreeTracks(t);
        std::fclose(f);
        EXPECT_EQ(held->refCount, 1);
    }
    TexFree(held);
    // A stream running past its declared size.
    ToolPack pack;
    // The header declares four bytes fewer than the stream needs, though the bytes do follow in
    // the file. The reader must go by the declared size and not borrow from what comes next.
    ToolPackAddRawChunk(&pack, PF_CHUNK_TRACKS, int32_t(tracks.size() - 4), tracks.data(),
                        tracks.size());
    FILE* f = OpenBytes(pack.bytes);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(PfReadModelChunk(f, PF_CHUNK_TRACKS), nullptr);
    // The position follows the declared size too, four bytes before the real end of the data.
    EXPECT_EQ(std::ftell(f), long(8 + tracks.size() - 4));
    std::fclose(f);
}

// Compiling needs GL.
class LoaderGlTest : public GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        TexSetExtension("tex");
        TexSetFolder((dir_.path() + "/").c_str());
        ASSERT_TRUE(ToolWriteTexture(dir_ / "a.tex", ToolSolidImage(2, 2, 0xFF0000FF)));
    }
    TempDir dir_;
};

TEST_F(LoaderGlTest, SurfaceListsDrawAndLeaveNoClientArrays) {
    ToolModelNode n = StaticNode(1, 2);
    n.hasBox = true;
    n.surfaces[1].blocks = {ToolMeshQuad(2, 2, kToolFmtT2fN3fV3f)};
    n.children = {MorphNode(2, 2)};
    ModelObject* m = Load(ToolModelStream(ModelOf({n})));
    ASSERT_NE(m, nullptr);
    // With 0 as the second argument each static surface gets a list of its own; with 1, a node
    // gets a single list.
    LdrCompile(m, 0);
    ModelSurface* s = m->root->pSurface;
    ASSERT_NE(s->index, kObjNoList);
    EXPECT_TRUE(glIsList(s->index));
    EXPECT_TRUE(glIsList(s->next->index));
    // The same field that held the pending marker now holds the name of the box's display list.
    EXPECT_NE(m->root->box, kObjBoxPending);
    EXPECT_TRUE(glIsList(m->root->box));
    EXPECT_EQ(m->root->child->pSurface->index, kObjNoList);  // morph nodes get no lists
    EXPECT_FALSE(glIsEnabled(GL_VERTEX_ARRAY));
    EXPECT_FALSE(glIsEnabled(GL_NORMAL_ARRAY));
    // Starts non-null, so a null afterwards must have come from GL and shows that no pointer into
    // the model's vertex data is left behind.
    GLvoid* pointer = reinterpret_cast<GLvoid*>(1);
    glGetPointerv(GL_VERTEX_ARRAY_POINTER, &pointer);
    EXPECT_EQ(pointer, nullptr);
    // A second compile compiles nothing.
    const uint32_t first = s->index, box = m->root->box;
    LdrCompile(m, 0);
    EXPECT_EQ(s->index, first);
    EXPECT_EQ(m->root->box, box);

    // The list holds the emission-red material and the quad.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // Without culling the quad shows whichever way it is wound.
    glDisable(GL_CULL_FACE);
    // Emission counts only while lighting is on; without it the material's red wouldn't reach the
    // pixel.
    glEnable(GL_LIGHTING);
    ClearBlack();
    glCallList(s->index);
    EXPECT_EQ(Pixel(320, 240), 0xFF0000u);
    glDisable(GL_LIGHTING);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    LdrFree(m);
    // The list names were copied to locals earlier because the surfaces and nodes are gone after
    // LdrFree.
    EXPECT_FALSE(glIsList(first));
    EXPECT_FALSE(glIsList(box));
}

TEST_F(LoaderGlTest, PackChunksLoadWithinTheirSize) {
    ToolModelNode r = StaticNode(1);
    r.surfaces[0].texture = "a";
    r.children = {MorphNode(2, 2)};
    ToolPack pack;
    ToolPackAddModel(&pack, ModelOf({r}));
    ToolPackAddTracks(&pack, {{1, {kIdentityTransform}}, {2, {kIdentityTransform}}});
    ToolPackAddEnd(&pack);
    ASSERT_TRUE(ToolWritePack(dir_ / "p.mod", pack));
    FILE* f = std::fopen((dir_ / "p.mod").c_str(), "rb");
    ASSERT_NE(f, nullptr);
    auto* m = static_cast<ModelObject*>(PfReadModelChunk(f, PF_CHUNK_MODEL));
    ASSERT_NE(m, nullptr);
    // No LdrCompile is called here: reading the chunk from the pack already compiles the model and
    // uploads its texture.
    EXPECT_TRUE(glIsList(m->root->pSurface->index));
    ASSERT_NE(m->root->pSurface->texture, nullptr);
    EXPECT_NE(m->root->pSurface->texture->glId, kTexNoId);
    auto* t = static_cast<TrackTable*>(PfReadModelChunk(f, PF_CHUNK_TRACKS));
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t[1].trackCount, 2u);
    EXPECT_EQ(PfReadModelChunk(f, PF_CHUNK_MODEL), nullptr);  // the end
    std::fclose(f);
    LdrFreeTracks(t);
    LdrFree(m);
}

TEST_F(LoaderGlTest, WholeNodeListsSkipNodesWithoutSurfaces) {
    ToolModelNode r = StaticNode(1, 0);
    r.children = {StaticNode(2, 2)};
    ModelObject* m = Load(ToolModelStream(ModelOf({r})));
    ASSERT_NE(m, nullptr);
    LdrCompile(m, 1);
    EXPECT_EQ(m->root->pSurface, nullptr);
    // The node's single list is stored on its first surface, and the second keeps the no-list
    // marker. A node without surfaces has no place for one, so the root is passed over.
    const ModelSurface* s = m->root->child->pSurface;
    EXPECT_TRUE(glIsList(s->index));
    EXPECT_EQ(s->next->index, kObjNoList);
    EXPECT_FALSE(glIsEnabled(GL_VERTEX_ARRAY));
    LdrCompile(m, 1);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    LdrFree(m);
}

TEST_F(LoaderGlTest, UncompileKeepsSharedTexturesAndResetsTheBox) {
    ToolModelNode n = StaticNode(1, 0);
    n.hasBox = true;
    // Two surfaces share one texture, so this model alone accounts for two references to it.
    n.surfaces = {RedSurface(1, "a"), RedSurface(2, "a")};
    ModelObject* m = Load(ToolModelStream(ModelOf({n})));
    ASSERT_NE(m, nullptr);
    Texture* t = m->root->pSurface->texture;
    ASSERT_NE(t, nullptr);
    LdrCompile(m, 0);
    ASSERT_NE(t->glId, kTexNoId);
    // Another holder: its GL object stays.
    Texture* other = TexLoad("a");
    // The count is now 3, one more than the model's own two, so the texture must stay in GL. The
    // lists go regardless.
    LdrUncompile(m);
    EXPECT_NE(t->glId, kTexNoId);
    // The box returns to pending instead of no box, which is what lets the next compile build its
    // list again.
    EXPECT_EQ(m->root->box, kObjBoxPending);
    EXPECT_EQ(m->root->pSurface->index, kObjNoList);
    LdrCompile(m, 0);
    EXPECT_TRUE(glIsList(m->root->box));
    // This model alone: unloaded.
    TexFree(other);
    LdrUncompile(m);
    // Uncompiling removes the GL object but keeps the model's references, so t is still valid here
    // and must be read before LdrFree.
    EXPECT_EQ(t->glId, kTexNoId);
    LdrFree(m);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}
}  // namespace
