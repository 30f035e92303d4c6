// Models written by the stream writer and drawn on the offscreen driver in an
// orthographic view of ten pixels a unit, for the model suites.
#pragma once

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "gwlib/src/gwloader.h"
#include "gwlib/src/obj.h"
#include "tests/support/gl_fixture.h"
#include "tools/lib/modelwriter.h"

inline constexpr uint32_t kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF, kWhite = 0xFFFFFF;

// Emission alone, so a lit draw shows the exact colour.
inline ToolModelSurface Emissive(uint32_t rgb, float alpha = 1) {
    ToolModelSurface s;
    for (int i = 0; i < 3; ++i) {
        s.ambient[i] = s.diffuse[i] = 0;
        s.emission[i] = float((rgb >> (16 - 8 * i)) & 0xFF) / 255.0f;
    }
    s.diffuse[3] = alpha;
    s.blocks.push_back(ToolMeshQuad(2, 2));
    return s;
}

// A node with one emissive 2 x 2 quad at (x, y).
inline ToolModelNode Node(uint32_t id, uint32_t rgb, float x = 0, float y = 0) {
    ToolModelNode n;
    n.id = id;
    n.pose.position[0] = x;
    n.pose.position[1] = y;
    n.surfaces.push_back(Emissive(rgb));
    return n;
}

// The four corners of a 2 x 2 square centred on (x, y), as a strip.
inline void PutSquare(std::vector<float>* p, float x, float y) {
    for (float c : {y - 1, y + 1})
        for (float r : {x - 1, x + 1}) p->insert(p->end(), {r, c, 0});
}

// A morph node whose frame f is a square at (xs[f], 10) with normals (f, 0, 1).
inline ToolModelNode MorphSquare(uint32_t id, const std::vector<float>& xs,
                          const std::vector<std::vector<float>>& weights) {
    ToolModelNode n;
    n.id = id;
    n.morph = true;
    ToolModelSurface s = Emissive(kBlue);
    ToolModelBlock b;
    b.mode = GL_TRIANGLE_STRIP;
    b.vertexIndex = {0, 1, 2, 3};
    b.normalIndex = {0, 1, 2, 3};
    s.blocks = {b};
    n.surfaces = {s};
    for (size_t f = 0; f < xs.size(); ++f) {
        std::vector<float> p, nn;
        PutSquare(&p, xs[f], 10);
        for (int v = 0; v < 4; ++v) nn.insert(nn.end(), {float(f), 0, 1});
        n.frames.positions.push_back(p);
        n.frames.normals.push_back(nn);
    }
    n.frames.weights = weights;
    return n;
}

inline Transform KeyAt(float x, float y) {
    Transform t = kIdentityTransform;
    t.position[0] = x;
    t.position[1] = y;
    return t;
}

// What a test loaded, freed when it ends.
struct Loaded {
    ModelObject* model = nullptr;
    TrackTable* tracks = nullptr;
    Loaded() = default;
    Loaded(const Loaded&) = delete;
    Loaded& operator=(const Loaded&) = delete;
    ~Loaded() {
        LdrFree(model);
        LdrFreeTracks(tracks);
    }
};

inline ModelObject* LoadModel(const ToolModel& m) {
    const std::vector<uint8_t> b = ToolModelStream(m);
    return LdrLoadBuffer(b.data(), b.size(), nullptr);
}

inline TrackTable* LoadTracks(const std::vector<ToolTrack>& t) {
    const std::vector<uint8_t> b = ToolTrackStream(t);
    return LdrLoadTracksBuffer(b.data(), b.size(), nullptr);
}

// Scratch arrays for morph drawing, registered while the object lives.
struct MorphBuffers {
    static constexpr int kCapacity = 18000;
    std::vector<float> positions = std::vector<float>(kCapacity);
    std::vector<float> normals = std::vector<float>(kCapacity);
    MorphBuffers() { ObjSetMorphBuffers(positions.data(), normals.data(), kCapacity); }
    MorphBuffers(const MorphBuffers&) = delete;
    MorphBuffers& operator=(const MorphBuffers&) = delete;
    ~MorphBuffers() { ObjSetMorphBuffers(nullptr, nullptr, 0); }
};

// One unit is ten pixels; depth in [-10, 10]; lighting on, no light.
class ObjGlTest : public GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(0, 64, 0, 48, -10, 10);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glEnable(GL_LIGHTING);
        ClearBlack();
    }
    void TearDown() override {
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        GlTest::TearDown();
    }
    // The pixel at the centre of unit point (x, y).
    uint32_t At(float x, float y) { return Pixel(int(x * 10), int(y * 10)); }
    int Count(uint32_t rgb) { return CountPixels(0, 0, width_, height_, rgb); }
};
