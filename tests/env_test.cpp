// The water of course 10, the ground shadows and the smoke puffs: their
// records step by step, and what they draw on the offscreen driver.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "gwlib/src/cam.h"
#include "gwlib/src/gfx.h"
#include "gwlib/src/mth.h"
#include "gwlib/src/prim.h"
#include "gwlib/src/tex.h"
#include "k3/combat/hud.h"
#include "k3/combat/shadow.h"
#include "k3/combat/smoke.h"
#include "k3/combat/water.h"
#include "k3/race/coll.h"
#include "k3/race/race.h"
#include "k3/race/rcr.h"
#include "k3/shell/gameinfo.h"
#include "k3/shell/pf_data.h"
#include "tests/support/gl_fixture.h"
#include "tests/support/temp_dir.h"
#include "tools/lib/clwriter.h"
#include "tools/lib/datadir.h"
#include "tools/lib/envart.h"

namespace {

// The GL state a draw may touch, to compare before and after it.
struct GlState {
    GLboolean texture2d, alphaTest, blend, depthTest, lighting;
    GLint alphaFunc, envMode, bound;
    GLfloat colour[4];
    // GoogleTest calls this to print both states when a comparison fails. GLboolean is a character
    // type, so the flags go through int to come out as 0 and 1 and not as raw bytes.
    friend std::ostream& operator<<(std::ostream& os, const GlState& s) {
        return os << "tex " << int(s.texture2d) << " alpha " << int(s.alphaTest) << " blend "
                  << int(s.blend) << " depth " << int(s.depthTest) << " light " << int(s.lighting)
                  << " func " << s.alphaFunc << " env " << s.envMode << " bound " << s.bound
                  << " colour " << s.colour[0] << "," << s.colour[1] << "," << s.colour[2] << ","
                  << s.colour[3];
    }
    // Colours are compared exactly, with no tolerance: a draw that restores the state puts back
    // the same floats, so even a tiny difference means that something was left changed.
    bool operator==(const GlState& o) const {
        for (int i = 0; i < 4; ++i)
            if (colour[i] != o.colour[i]) return false;
        return texture2d == o.texture2d && alphaTest == o.alphaTest && blend == o.blend &&
               depthTest == o.depthTest && lighting == o.lighting && alphaFunc == o.alphaFunc &&
               envMode == o.envMode && bound == o.bound;
    }
};
// Needs a current GL context. The struct starts zeroed, so a query that fails leaves 0 and not
// stack rubbish in the comparison.
GlState ReadGlState() {
    GlState s{};
    s.texture2d = glIsEnabled(GL_TEXTURE_2D);
    s.alphaTest = glIsEnabled(GL_ALPHA_TEST);
    s.blend = glIsEnabled(GL_BLEND);
    s.depthTest = glIsEnabled(GL_DEPTH_TEST);
    s.lighting = glIsEnabled(GL_LIGHTING);
    glGetIntegerv(GL_ALPHA_TEST_FUNC, &s.alphaFunc);
    glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &s.envMode);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &s.bound);
    glGetFloatv(GL_CURRENT_COLOR, s.colour);
    return s;
}
// A state no effect sets, so a leak shows.
void SetOddGlState() {
    // The colour parts are exact binary fractions, so they survive the trip through GL unrounded.
    // Blend, depth test and lighting are not touched here; for those the comparison is against
    // whatever was set before the draw.
    glEnable(GL_ALPHA_TEST);
    glAlphaFunc(GL_LEQUAL, 0.5f);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    glDisable(GL_TEXTURE_2D);
    glColor4f(0.25f, 0.5f, 0.75f, 1.0f);
}

// Every primitive call of one draw.
template <typename F>
std::vector<PrimRecord> Recorded(F draw) {
    // The recorder holds a pointer to this local vector. It has to be detached before the function
    // returns, or the next primitive would be logged into a vector that no longer exists.
    std::vector<PrimRecord> log;
    PrimSetRecorder(&log);
    draw();
    PrimSetRecorder(nullptr);
    return log;
}
// Vertex i of a record: position, colour and texture coordinates.
void ExpectVertex(const PrimRecord& r, int i, const float xyz[3], const float rgba[4], float tol,
                  const std::string& what) {
    // The size checks come first because the loops index without bounds: vertex 3 needs 12
    // position floats and 16 colour floats. A failed ASSERT leaves just this helper, and the
    // calling test carries on.
    ASSERT_GE(r.xyz.size(), size_t(3 * i + 3)) << what;
    ASSERT_GE(r.rgba.size(), size_t(4 * i + 4)) << what;
    // tol loosens the positions alone; colours are held to float rounding. A tol of 0 demands the
    // exact position.
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(r.xyz[size_t(3 * i + k)], xyz[k], tol) << what << " xyz " << k;
    for (int k = 0; k < 4; ++k) EXPECT_FLOAT_EQ(r.rgba[size_t(4 * i + k)], rgba[k]) << what << " rgba " << k;
}
// Texture coordinates are packed in pairs, so vertex 2 has u at index 4 and v at index 5. Neither
// accessor checks the range; callers assert a uv size of 8 first.
float U(const PrimRecord& r, int i) { return r.uv[size_t(2 * i)]; }
float V(const PrimRecord& r, int i) { return r.uv[size_t(2 * i + 1)]; }
// Gives 0 for a null set, an empty set or a null first texture, which is also GL's name for no
// texture. Tests that compare against the result assert that it is not 0 first, or an untextured
// draw would match a failed load.
uint32_t TextureOf(const TextureSet* set) {
    return set && set->count > 0 && set->textures[0] ? set->textures[0]->glId : 0u;
}

// Colours are packed as 0xRRGGBB, and the cast drops the bits above the wanted byte: 0x123456
// gives red 0x12 and blue 0x56.
uint8_t Red(uint32_t rgb) { return uint8_t(rgb >> 16); }
uint8_t Blue(uint32_t rgb) { return uint8_t(rgb); }

// Fixture for the effects: a temporary data tree with generated textures, and a race of one racer
// at the origin. The effects read the race through ctx_, which points at racers_, so a test
// changes those two directly and the next update or draw sees it.
class EnvTest : public GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        // The directories must exist before the art is written into them. A failed ASSERT in SetUp
        // makes GoogleTest skip the test body, so no test runs on half a data tree.
        ASSERT_TRUE(ToolMakeDataDirs(dir_.path()));
        ASSERT_TRUE(ToolWriteEnvArt(dir_ / "Data/TEX", nullptr, nullptr));
        PfSetDataDir(PF_DIR_TEX);
        GameInfoReset();
        ctx_ = RaceContext{};
        ctx_.racerCount = 1;
        ctx_.humanCount = 1;
        ctx_.ghostViewMode = 2;
        // ctx_ was just overwritten with an empty context, so the pointer to the racers has to be
        // set after that.
        ctx_.racers = racers_;
        for (RacerState& r : racers_) {
            r = RacerState{};
            // Facing +z with a unit heading. The shadow's corners are laid out along the heading
            // and across it, so a zero heading would shrink the quad to a point.
            r.heading[2] = 1.0f;
            // With these sizes the shadow is 10 x 1.7 = 17 to each side and reaches 30 x 1.35 =
            // 40.5 ahead of the racer.
            r.body[0].radius = 10.0f;
            r.body[0].length = 30.0f;
        }
    }
    void TearDown() override {
        // Every module is shut down whether or not the test started it; an exit with nothing
        // loaded does no harm. This comes before the base TearDown, because the textures are GL
        // objects and should go while the GL set-up still stands.
        WaterExit();
        ShadowExit();
        SmokeExit();
        CollFree();
        GameInfoReset();
        GlTest::TearDown();
    }
    // A camera at eye looking at target, over the whole window.
    static void Look(float ex, float ey, float ez, float tx, float ty, float tz, float ux = 0,
                     float uy = 1, float uz = 0) {
        // Starts from a reset camera so nothing of an earlier view carries over, and ends with
        // CamApply, after all the values are in place.
        CamReset();
        CamSetViewport(0, 0, 640, 480);
        CamSetPerspective(60.0f, 1.0f, 20000.0f);
        CamSetEye(ex, ey, ez);
        CamSetTarget(tx, ty, tz);
        CamSetUp(ux, uy, uz);
        CamApply();
    }
    // Up is -z because the default +y would be parallel to the line of sight and leave the
    // picture's turn undefined. +x then points right on screen. From 300 up, half the window
    // height spans 300 x tan 30 = 173 units, so one unit is about 1.39 pixels.
    static void LookDown(float height) { Look(0, height, 0, 0, 0, 0, 0, 0, -1); }
    static void Clear(float grey) {
        GfxSetClearColor(grey, grey, grey, 1);
        GfxClear();
    }
    static std::vector<uint8_t> Frame() {
        // Four bytes per pixel, rows from the bottom up as GL reads them. Rows of 2560 bytes are a
        // multiple of 4, so GL's default pack alignment adds no padding.
        std::vector<uint8_t> px(640 * 480 * 4);
        glReadPixels(0, 0, 640, 480, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
        return px;
    }
    // Course 0's road: a flat floor at height y.
    void WriteFloor(float y) {
        // The file number is one above the course index: course 0 reads K2_C1.dat. The floor spans
        // 2000 each way from the origin, so the racers of these tests stand well inside it.
        std::vector<ToolClTriangle> t;
        ToolClAddFloor(&t, -2000, -2000, 2000, 2000, y, y, kClRoad);
        ASSERT_TRUE(ToolWriteClFile(dir_ / "Data/DAT/K2_C1.dat", t, 200, kToolClCourseMargin));
        CollLoad(0);
    }
    // Window depth runs from 0 at the near plane to 1 at the far plane, so a result below 1 shows
    // that something was drawn at that pixel.
    static float DepthAt(int x, int y) {
        float d = 0;
        glReadPixels(x, y, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &d);
        return d;
    }
    // Whether the generator moved since it was seeded with seed.
    static bool RandomMoved(uint32_t seed) {
        // If nothing was drawn since the seed, the next number is the first of the sequence, which
        // is what a fresh seed gives again. The call leaves the generator one number past the
        // seed, so a test must seed again before it asks a second time.
        const int next = MthRandom();
        MthSeedRandom(seed);
        return MthRandom() != next;
    }

    // The order of these two matters: members are initialised as declared, and cwd_ takes its path
    // from dir_.
    TempDir dir_;
    WorkingDir cwd_{dir_.path()};
    RaceContext ctx_{};
    RacerState racers_[kRaceMaxRacers];
};

// ---- water -------------------------------------------------------------------------

TEST_F(EnvTest, WaterLoadsItsPackOnceAndFreesIt) {
    WaterInit(&ctx_);
    const TextureSet* set = WaterGetTexSet();
    ASSERT_NE(set, nullptr);
    ASSERT_EQ(set->count, 1);
    ASSERT_NE(set->textures[0], nullptr);
    // Repeat is needed because the plane's v runs over five repeats of the texture; clamping would
    // smear its edge texel over most of the water.
    EXPECT_EQ(set->wrapS, uint32_t(GL_REPEAT));
    EXPECT_EQ(WaterGetContext(), &ctx_);
    // A replay sets the water up again: the loaded set stays, nothing leaks.
    RaceContext other{};
    WaterInit(&other);
    EXPECT_EQ(WaterGetTexSet(), set);
    // The context is replaced even though the textures are kept. Holding on to the old one would
    // leave the water reading the paused flag of an earlier race.
    EXPECT_EQ(WaterGetContext(), &other);
    const int exits = WaterGetExitCount();
    WaterExit();
    EXPECT_EQ(WaterGetTexSet(), nullptr);
    WaterExit();  // nothing loaded
    // The counter counts calls, not releases, so the exit that had nothing to free adds one as
    // well.
    EXPECT_EQ(WaterGetExitCount(), exits + 2);
}

TEST_F(EnvTest, WaterDrawsATranslucentBluePlane) {
    WaterInit(&ctx_);
    LookDown(300);
    Clear(0);
    // Set after the clear, so that the draw is the one thing that runs between the two state
    // readings.
    SetOddGlState();
    const GlState before = ReadGlState();
    WaterDraw();
    EXPECT_EQ(ReadGlState(), before) << "the water hands the GL state back";
    const uint32_t c = Pixel(320, 240);
    EXPECT_GT(Blue(c), Red(c)) << std::hex << c;
    EXPECT_GT(Blue(c), 30) << std::hex << c;
    // At alpha 0.5 over black, even a texel with blue 255 gives about 128; an opaque plane could
    // go beyond the limit.
    EXPECT_LT(Blue(c), 200) << "blended at alpha 0.5 over black: " << std::hex << c;
    // Beyond the plane's edge (x 500) nothing is drawn.
    Look(0, 300, 0, 900, -18, 0);
    // The line of sight falls 318 over 900 units, so above the edge at x 500 it is still about 123
    // high. It meets the water's level only at x 900, where there is no plane.
    Clear(0);
    WaterDraw();
    EXPECT_EQ(Pixel(320, 240), 0u);
}

TEST_F(EnvTest, WaterScrollsWhileRunningAndStandsWhilePaused) {
    WaterInit(&ctx_);
    LookDown(300);
    float s = WaterGetScroll();
    std::vector<uint8_t> last;
    // 400 steps of 0.003 add up to 1.2, so the scroll wraps at least once wherever in 0..1 it
    // starts.
    for (int i = 0; i < 400; ++i) {
        Clear(0);
        WaterDraw();
        // The same float steps as the scroll itself, so the values can be compared exactly. The
        // wrap subtracts 1 and does not reset to 0, which keeps the motion even: 0.999 goes to
        // 1.002 and then 0.002. Exactly 1.0 is left standing, hence the inclusive upper bound
        // below.
        float want = s + 0.003f;
        if (want > 1.0f) want -= 1.0f;
        ASSERT_EQ(WaterGetScroll(), want) << "draw " << i;
        ASSERT_GE(WaterGetScroll(), 0.0f);
        ASSERT_LE(WaterGetScroll(), 1.0f);
        s = want;
        if (i == 0) last = Frame();
    }
    // This draw is 400 steps after the saved frame, a shift of 1.2 repeats. A whole number of
    // repeats would have put the texture back where it was.
    Clear(0);
    WaterDraw();
    EXPECT_NE(Frame(), last) << "the surface moved";

    // Paused: base shapes, no scroll, no random numbers drawn.
    ctx_.paused = 1;
    s = WaterGetScroll();
    Look(0, 400, 2000, 0, 0, -3300);  // the waterfall and its foam in view
    // Seeded before both paused draws, so the check after them covers the two together.
    MthSeedRandom(77);
    Clear(0);
    WaterDraw();
    const std::vector<uint8_t> a = Frame();
    Clear(0);
    WaterDraw();
    EXPECT_EQ(Frame(), a);
    EXPECT_EQ(WaterGetScroll(), s);
    EXPECT_FALSE(RandomMoved(77));
    ctx_.paused = 0;
    // Seeded again because the check above has already moved the generator on.
    MthSeedRandom(77);
    WaterDraw();
    EXPECT_TRUE(RandomMoved(77)) << "the foam jitters while the race runs";
}

// The five calls of a draw: three foam layers untextured, the plane and the
// waterfall textured. Paused, they are the base shapes; running, each
// layer's jitter stays in its ranges, on top of the layer before.
TEST_F(EnvTest, WaterCallsAsRecorded) {
    WaterInit(&ctx_);
    LookDown(300);
    const uint32_t water = TextureOf(WaterGetTexSet());
    // Without this a failed load would give 0, and the texture comparisons below would pass for an
    // untextured plane.
    ASSERT_NE(water, 0u);
    for (uint8_t paused : {1, 0}) {
        SCOPED_TRACE(paused ? "paused" : "running");
        ctx_.paused = paused;
        // Both are read before the draw: a running draw advances the scroll, and the recorded v
        // values come from before that step. With a pulse of 0 the surface lies at -15, with a
        // pulse of 1 at -18.
        const float y = -15.0f - 3.0f * HudGetPulse(5), s = WaterGetScroll();
        const std::vector<PrimRecord> log = Recorded([] { WaterDraw(); });
        ASSERT_EQ(log.size(), 5u);
        for (const PrimRecord& r : log) {
            EXPECT_EQ(r.mode, uint32_t(GL_POLYGON));
            EXPECT_FALSE(r.twoD);
            ASSERT_EQ(r.count(), 4u);
            ASSERT_EQ(r.uv.size(), 8u);
        }
        // The foam: flags 0, alpha 0.5 at the top edge, fading at the far one.
        const float farAlpha[3] = {0.05f, 0.025f, 0.0f};
        for (int layer = 0; layer < 3; ++layer) {
            const PrimRecord& r = log[size_t(layer)];
            const std::string what = "foam layer " + std::to_string(layer);
            EXPECT_EQ(r.flags, 0) << what;
            EXPECT_EQ(r.texture, 0u) << what;
            for (int v = 0; v < 4; ++v) {
                // Vertices 0 and 3 are the edge at the waterfall's foot, 1 and 2 the far edge.
                const bool top = v == 0 || v == 3;
                const float rgba[4] = {1, 1, 1, top ? 0.5f : farAlpha[layer]};
                for (int k = 0; k < 4; ++k) EXPECT_FLOAT_EQ(r.rgba[size_t(4 * v + k)], rgba[k]) << what << " " << v;
            }
        }
        // Left top, left far, right far, right top. The top edge is the waterfall's unjittered
        // foot, x -130 to 230 at z -3290, so at rest foam and fall meet without a gap. The far
        // edge lies 40 lower and 70 further out.
        const float base[4][3] = {{-130, y, -3290}, {-230, y - 40, -3220}, {330, y - 40, -3220}, {230, y, -3290}};
        if (paused) {
            for (int layer = 0; layer < 3; ++layer)
                for (int v = 0; v < 4; ++v)
                    for (int k = 0; k < 3; ++k)
                        EXPECT_EQ(log[size_t(layer)].xyz[size_t(3 * v + k)], base[v][k]) << layer << " " << v;
        } else {
            // Layer 0: the top corners spread by 0..10, the far ones sink by
            // 0..10 and shift by -10..10 in z.
            const std::vector<float>& a = log[0].xyz;
            // Index 0 is the x of vertex 0 and index 9 the x of vertex 3. Outward is towards
            // smaller x on the left and larger x on the right, so the ranges lie on opposite sides
            // of the base values.
            EXPECT_GE(a[0], -140.0f);
            EXPECT_LE(a[0], -130.0f);
            EXPECT_GE(a[9], 230.0f);
            EXPECT_LE(a[9], 240.0f);
            for (int v : {1, 2}) {
                EXPECT_EQ(a[size_t(3 * v)], base[v][0]);
                EXPECT_GE(a[size_t(3 * v + 1)], y - 50.0f);
                EXPECT_LE(a[size_t(3 * v + 1)], y - 40.0f);
                EXPECT_GE(a[size_t(3 * v + 2)], -3230.0f);
                EXPECT_LE(a[size_t(3 * v + 2)], -3210.0f);
            }
            // Layers 1 and 2 widen and lengthen the far corners of the one before.
            const float spread[2][2] = {{0, 10}, {30, 60}}, reach[2][2] = {{30, 60}, {60, 190}};
            for (int layer = 1; layer < 3; ++layer) {
                const std::vector<float>& was = log[size_t(layer - 1)].xyz;
                const std::vector<float>& is = log[size_t(layer)].xyz;
                // The tables start at layer 1, hence the index layer - 1. The shifts add up: layer
                // 2's far edge ends between -3230 + 30 + 60 = -3140 and -3210 + 60 + 190 = -2960
                // in z.
                const float* sp = spread[layer - 1];
                const float* re = reach[layer - 1];
                // The left corner moves towards smaller x, so the difference is taken the other
                // way round from the right corner's. The 1e-3 allows for rounding: floats near
                // 3300 are about 0.00024 apart.
                EXPECT_GE(was[3] - is[3], sp[0] - 1e-3f) << layer;
                EXPECT_LE(was[3] - is[3], sp[1] + 1e-3f) << layer;
                EXPECT_GE(is[6] - was[6], sp[0] - 1e-3f) << layer;
                EXPECT_LE(is[6] - was[6], sp[1] + 1e-3f) << layer;
                for (int v : {1, 2}) {
                    const size_t z = size_t(3 * v + 2);
                    EXPECT_GE(is[z] - was[z], re[0] - 1e-3f) << layer << " " << v;
                    EXPECT_LE(is[z] - was[z], re[1] + 1e-3f) << layer << " " << v;
                    EXPECT_EQ(is[size_t(3 * v + 1)], was[size_t(3 * v + 1)]) << layer << " " << v;
                }
                // The top corners are jittered once and shared by all three layers, so they must
                // match exactly and the layers stay joined along the fall.
                for (int k = 0; k < 3; ++k) {
                    EXPECT_EQ(is[size_t(k)], was[size_t(k)]) << layer;
                    EXPECT_EQ(is[size_t(9 + k)], was[size_t(9 + k)]) << layer;
                }
            }
        }

        // The plane: flags 24, alpha 0.5, v scrolled by s over five repeats.
        const PrimRecord& plane = log[3];
        EXPECT_EQ(plane.flags, kPrimTextured | kPrimNoAlphaTest);
        EXPECT_EQ(plane.texture, water);
        const float corners[4][3] = {{-500, y, 3500}, {-500, y, -3500}, {500, y, -3500}, {500, y, 3500}};
        // Five repeats over 7000 units make one repeat 1400 long. v grows towards -z, so as s
        // rises the pattern moves towards +z, away from the waterfall, by 0.003 x 1400 = 4.2 units
        // a draw.
        const float planeUv[4][2] = {{0, s}, {0, s + 5}, {1, s + 5}, {1, s}};
        const float half[4] = {1, 1, 1, 0.5f};
        for (int v = 0; v < 4; ++v) {
            ExpectVertex(plane, v, corners[v], half, 0.0f, "plane " + std::to_string(v));
            EXPECT_EQ(U(plane, v), planeUv[v][0]);
            EXPECT_EQ(V(plane, v), planeUv[v][1]);
        }

        // The waterfall: flags 8, bluish, its foot jittered while running.
        const PrimRecord& fall = log[4];
        EXPECT_EQ(fall.flags, kPrimTextured);
        EXPECT_EQ(fall.texture, water);
        const float top[2][3] = {{-100, y + 580, -3350}, {200, y + 580, -3350}};
        // The left edge, vertices 0 and 1, is slightly denser than the right, vertices 2 and 3.
        const float fallRgba[4][4] = {{0.5f, 0.5f, 1, 0.6f}, {0.5f, 0.5f, 1, 0.6f}, {0.5f, 0.5f, 1, 0.5f}, {0.5f, 0.5f, 1, 0.5f}};
        ExpectVertex(fall, 0, top[0], fallRgba[0], 0.0f, "waterfall 0");
        ExpectVertex(fall, 3, top[1], fallRgba[3], 0.0f, "waterfall 3");
        const float footOf[2][3] = {{-130, y, -3290}, {230, y, -3290}};
        // The tolerance is the same in both directions and on each axis; the checks on x after it
        // add that the foot does not move inwards.
        const float jitter = paused ? 0.0f : 20.0f;
        ExpectVertex(fall, 1, footOf[0], fallRgba[1], jitter, "waterfall 1");
        ExpectVertex(fall, 2, footOf[1], fallRgba[2], jitter, "waterfall 2");
        EXPECT_LE(fall.xyz[3], -130.0f) << "the foot only widens";
        EXPECT_GE(fall.xyz[6], 230.0f);
        // A quarter of the texture covers the 580 units of height, with the larger v at the top.
        // As s rises, a given texel comes lower: v 0.25 is at the top when s is 0 and at the foot
        // when s is 0.25.
        const float fallV[4] = {s + 0.25f, s, s, s + 0.25f};
        for (int v = 0; v < 4; ++v) {
            EXPECT_EQ(U(fall, v), v < 2 ? 0.0f : 1.0f) << v;
            EXPECT_EQ(V(fall, v), fallV[v]) << v;
        }
    }
}

TEST_F(EnvTest, WaterWithoutItsPackDrawsUntextured) {
    // Removed before the water is set up, since a set that is already loaded is kept. The ASSERT
    // catches a wrong file name, which would leave the pack in place.
    ASSERT_EQ(std::remove((dir_ / "Data/TEX/WATAR.tex").c_str()), 0);
    WaterInit(&ctx_);
    // A missing pack still gives a set, but an empty one, so code that holds the set has to look
    // at its count before it takes a texture.
    ASSERT_NE(WaterGetTexSet(), nullptr);
    EXPECT_EQ(WaterGetTexSet()->count, 0);
    LookDown(300);
    Clear(0);
    WaterDraw();
    const uint32_t c = Pixel(320, 240);
    EXPECT_EQ(Red(c), Blue(c)) << "white at alpha 0.5: " << std::hex << c;
    EXPECT_GT(Red(c), 100) << std::hex << c;
}

// ---- ground shadows ----------------------------------------------------------------

TEST_F(EnvTest, ShadowLoadsItsPackOnce) {
    ShadowInit(&ctx_);
    const TextureSet* set = ShadowGetTexSet();
    ASSERT_NE(set, nullptr);
    ASSERT_EQ(set->count, 1);
    EXPECT_NE(set->textures[0], nullptr);
    // The shadow's u runs a little past 0..1, from about -0.06 to 1.06. With repeat, the opposite
    // edge of the picture would show there.
    EXPECT_EQ(set->wrapS, uint32_t(GL_CLAMP));
    ShadowInit(&ctx_);
    ShadowInit(&ctx_);  // a replay sets up three times before it ends
    EXPECT_EQ(ShadowGetTexSet(), set);
    EXPECT_EQ(ShadowGetContext(), &ctx_);
    ShadowExit();
    EXPECT_EQ(ShadowGetTexSet(), nullptr);
    ShadowExit();
}

TEST_F(EnvTest, ShadowDarkensTheRoadUnderTheRacer) {
    WriteFloor(0);
    ShadowInit(&ctx_);
    LookDown(300);
    Clear(0.5f);
    SetOddGlState();
    const GlState before = ReadGlState();
    ShadowDraw();
    EXPECT_EQ(ReadGlState(), before) << "the shadow hands the GL state back";
    // A corner pixel, far outside the shadow, shows that the background is still the cleared grey
    // and that the dark middle is the shadow's work.
    const uint32_t grey = Pixel(5, 5);
    const uint32_t under = Pixel(320, 240);
    EXPECT_EQ(grey, 0x808080u) << std::hex << grey;
    // The limit leaves room: a black texel of alpha 180 out of 255, drawn at 0.8, keeps 128 x (1 -
    // 0.565), about 56, of the grey. 0x50 is 80.
    EXPECT_LT(Red(under), 0x50) << std::hex << under;
    EXPECT_EQ(Red(under), Blue(under));
    // Soft: a point halfway out to the side edge is lighter than the middle.
    EXPECT_GT(Red(Pixel(320 + 18, 240)), Red(under));
}

TEST_F(EnvTest, ShadowCornersWithoutRoadStayAtTheRacersHeight) {
    // Over a road at the racer's height and over no road at all, the quad
    // lies at the same depth: 2.5 above the racer.
    racers_[0].pos[1] = 100.0f;
    ShadowInit(&ctx_);
    WriteFloor(100);
    LookDown(400);
    Clear(0.5f);
    ShadowDraw();
    const float onRoad = DepthAt(320, 240);
    // Takes the road away while racer and camera stay the same, so the depth can differ only
    // through the height chosen for the corners.
    CollFree();
    LookDown(400);
    Clear(0.5f);
    ShadowDraw();
    // Shows that the shadow covers this pixel. If neither draw had, both depths would be the
    // cleared value and the comparison below would prove nothing.
    EXPECT_LT(onRoad, 1.0f);
    EXPECT_EQ(DepthAt(320, 240), onRoad);
}

TEST_F(EnvTest, ShadowShimmersOnlyWhileMoving) {
    WriteFloor(0);
    ShadowInit(&ctx_);
    LookDown(300);
    struct Case {
        float speed;
        uint8_t paused;
        bool moved;
    } cases[] = {{0.0f, 0, false}, {-3.0f, 0, false}, {10.0f, 1, false}, {10.0f, 0, true}};
    // Jitter needs a positive speed and a running race: standing still, reversing and being paused
    // each leave the random sequence alone.
    for (const Case& c : cases) {
        racers_[0].speed = c.speed;
        ctx_.paused = c.paused;
        MthSeedRandom(5);
        ShadowDraw();
        EXPECT_EQ(RandomMoved(5), c.moved) << "speed " << c.speed << " paused " << int(c.paused);
    }
}

TEST_F(EnvTest, GhostShadowByViewModeInMode8) {
    WriteFloor(0);
    ctx_.racerCount = 2;
    racers_[1].pos[0] = 100.0f;
    ShadowInit(&ctx_);
    struct Case {
        // Only mode 8 with view 2 hides the shadow. The last case has view 2 in another mode,
        // which shows that the view by itself is not enough.
        int mode, ghostView;
        bool ghostShadow;
    } cases[] = {{8, 2, false}, {8, 1, true}, {8, 0, true}, {1, 2, true}};
    for (const Case& c : cases) {
        GameInfoSet(0, 0, 0, c.mode);
        ctx_.ghostViewMode = c.ghostView;
        LookDown(300);
        Clear(0.5f);
        ShadowDraw();
        EXPECT_LT(Red(Pixel(320, 240)), 0x50) << "racer 0 always";
        // Racer 1 is 100 to the right of racer 0.
        const int x = 320 + int(100.0f / (300.0f * std::tan(30.0f * kMthPi / 180.0f)) * 240.0f);
        // 100 units are 100 / 173.2 x 240, about 138 pixels, so the sample is at x 458. The
        // shadows are 17 to a side, so racer 0's cannot reach it.
        EXPECT_EQ(Red(Pixel(x, 240)) < 0x50, c.ghostShadow)
            << "mode " << c.mode << " ghost view " << c.ghostView;
    }
}

// Each racer's two halves as recorded: corners on the road below (not at the
// racer's height), the left half reaching back 1.2 x L and the right 1.0 x L;
// u fixed at rest, jittered in its ranges while moving, and the v values of
// a moving racer kept by a racer at rest drawn after it.
TEST_F(EnvTest, ShadowHalvesAsRecorded) {
    WriteFloor(20);
    ctx_.racerCount = 2;
    RacerState& a = racers_[0];
    a.pos[0] = 100;
    a.pos[1] = 50;
    a.pos[2] = 60;
    // A turned heading of unit length. With one straight along an axis, swapped x and z terms or a
    // wrong sign could go unnoticed.
    a.heading[0] = 0.6f;
    a.heading[2] = 0.8f;
    a.speed = 10.0f;
    RacerState& b = racers_[1];
    b.pos[0] = -300;
    b.pos[1] = 50;
    b.pos[2] = -200;
    b.body[0].radius = 20.0f;
    ShadowInit(&ctx_);
    LookDown(600);
    const uint32_t shadow = TextureOf(ShadowGetTexSet());
    ASSERT_NE(shadow, 0u);
    const std::vector<PrimRecord> log = Recorded([] { ShadowDraw(); });
    // Two halves per racer in racer order, left before right, so a half is found at index 2 x i +
    // half.
    ASSERT_EQ(log.size(), 4u);
    const float rgba[4] = {1, 1, 1, 0.8f};
    for (int i = 0; i < 2; ++i) {
        const RacerState& r = racers_[i];
        const std::string who = "racer " + std::to_string(i);
        const float* h = r.heading;
        // The heading turned by a quarter and scaled to the half-width. For racer 0 that is
        // (-13.6, 10.2), which is 17 long.
        const float sx = -h[2] * r.body[0].radius * 1.7f, sz = h[0] * r.body[0].radius * 1.7f;
        const float len = r.body[0].length * 1.35f, back = 1.2f * len;
        // along is measured on the heading from the racer's position, side in half-widths with -1
        // on the left. Racer 0's left front corner is at x 100 + 24.3 + 13.6 = 137.9 and z 60 +
        // 32.4 - 10.2 = 82.2. The height is the road's 20 plus 2.5, although the racer is at 50.
        auto at = [&](float along, float side, float out[3]) {
            out[0] = r.pos[0] + along * h[0] + side * sx;
            out[1] = 22.5f;
            out[2] = r.pos[2] + along * h[2] + side * sz;
        };
        // The halves share the two points on the centre line, so no gap opens between them. The
        // right half's rear edge slants: for racer 0 it lies 48.6 back at the centre and 40.5 back
        // at the outer corner.
        float left[4][3], right[4][3];
        at(len, -1, left[0]);
        at(-back, -1, left[1]);
        at(-back, 0, left[2]);
        at(len, 0, left[3]);
        at(len, 0, right[0]);
        at(-back, 0, right[1]);
        at(-len, 1, right[2]);
        at(len, 1, right[3]);
        for (int half = 0; half < 2; ++half) {
            const PrimRecord& q = log[size_t(2 * i + half)];
            const std::string what = who + (half ? " right" : " left");
            EXPECT_EQ(q.mode, uint32_t(GL_POLYGON)) << what;
            EXPECT_EQ(q.flags, kPrimTextured | kPrimNoAlphaTest) << what;
            EXPECT_EQ(q.texture, shadow) << what;
            ASSERT_EQ(q.count(), 4u) << what;
            ASSERT_EQ(q.uv.size(), 8u) << what;
            for (int v = 0; v < 4; ++v)
                ExpectVertex(q, v, half ? right[v] : left[v], rgba, 1e-3f, what + " corner " + std::to_string(v));
        }
        const PrimRecord &l = log[size_t(2 * i)], &rt = log[size_t(2 * i + 1)];
        // Both halves have u 0.5 on the shared line, so the picture runs on across the seam even
        // while the outer edges shimmer.
        EXPECT_EQ(U(l, 2), 0.5f) << who;
        EXPECT_EQ(U(l, 3), 0.5f) << who;
        EXPECT_EQ(U(rt, 0), 0.5f) << who;
        EXPECT_EQ(U(rt, 1), 0.5f) << who;
        for (int v = 0; v < 4; ++v) EXPECT_EQ(V(rt, v), V(l, v)) << who << " v as the left half's";
        if (i == 0) {
            // Jitter takes up to 0.05 off the resting u on both sides: -0.06 goes down to -0.11,
            // and 1.06 on the right down to 1.01.
            for (int v : {0, 1}) {
                EXPECT_GE(U(l, v), -0.11f - 1e-6f) << v;
                EXPECT_LE(U(l, v), -0.06f) << v;
            }
            for (int v : {2, 3}) {
                EXPECT_GE(U(rt, v), 1.01f - 1e-6f) << v;
                EXPECT_LE(U(rt, v), 1.06f + 1e-6f) << v;
            }
            // One v for the front edge and one for the rear, so the jitter stretches the picture
            // lengthwise without skewing it.
            EXPECT_EQ(V(l, 0), V(l, 3));
            EXPECT_EQ(V(l, 1), V(l, 2));
            EXPECT_GE(V(l, 0), 0.0f);
            EXPECT_LE(V(l, 0), 0.05f);
            EXPECT_GE(V(l, 1), 0.95f);
            EXPECT_LE(V(l, 1), 1.0f);
            EXPECT_NE(V(l, 0), 0.0f) << "jittered";
        } else {
            EXPECT_EQ(U(l, 0), -0.06f);
            EXPECT_EQ(U(l, 1), -0.06f);
            EXPECT_EQ(U(rt, 2), 1.06f);
            EXPECT_EQ(U(rt, 3), 1.06f);
            // The v values are kept from one racer to the next within a draw, so what a resting
            // racer shows depends on who was drawn before it.
            for (int v = 0; v < 4; ++v) EXPECT_EQ(V(l, v), V(log[0], v)) << "racer 0's v values";
        }
    }
}

TEST_F(EnvTest, ShadowWithoutItsPackDrawsUntextured) {
    ASSERT_EQ(std::remove((dir_ / "Data/TEX/_k2_shadow.tex").c_str()), 0);
    WriteFloor(0);
    ShadowInit(&ctx_);
    LookDown(300);
    Clear(0.5f);
    ShadowDraw();
    // White at 0.8 over the grey gives 204 + 26, about 230, well above 0xC0, which is 192.
    EXPECT_GT(Red(Pixel(320, 240)), 0xC0) << "white at alpha 0.8 over grey";
}

// ---- smoke -------------------------------------------------------------------------

TEST_F(EnvTest, SmokeLoadsItsTextureOnce) {
    SmokeInit(&ctx_);
    const Texture* t = SmokeGetTexture();
    ASSERT_NE(t, nullptr);
    SmokeInit(&ctx_);
    EXPECT_EQ(SmokeGetTexture(), t);
    const SmokePuff* p = SmokeGetPuff(0, 0);
    ASSERT_NE(p, nullptr);
    ASSERT_NE(p->sprite.textureSet, nullptr);
    const TextureSet& set = *p->sprite.textureSet;
    // The sprites' set refers to the same texture object that SmokeGetTexture returns, so there is
    // one texture to free.
    EXPECT_EQ(set.count, 1);
    EXPECT_EQ(set.textures[0], t);
    EXPECT_EQ(set.alphaFunc, uint32_t(GL_GREATER));
    EXPECT_EQ(set.alphaRef, 0.01f);
    EXPECT_EQ(set.wrapS, uint32_t(GL_CLAMP));
    EXPECT_EQ(set.wrapT, uint32_t(GL_CLAMP));
    EXPECT_EQ(set.envMode, 2);
    // The first index past each end: racers run from 0 to 9 and puffs from 0 to 14.
    EXPECT_EQ(SmokeGetPuff(10, 0), nullptr);
    EXPECT_EQ(SmokeGetPuff(0, 15), nullptr);
    SmokeExit();
    EXPECT_EQ(SmokeGetTexture(), nullptr);
    SmokeExit();
}

TEST_F(EnvTest, SmokeLiveCountBySpeedAndSideSpeed) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // A puff needs a speed above 5.5 in either direction. One starts per update and stays for 9
    // updates, so straight driving settles at 9. Side speed to the positive side raises that, up
    // to the 15 puffs a racer has; a negative one adds nothing. A huge or NaN side speed must end
    // at 15 too, not overrun the puffs.
    struct Case {
        float speed, side;
        int updates, live;
    } cases[] = {
        {5.5f, 0, 30, 0},     {5.6f, 0, 1, 1},     {5.6f, 0, 30, 9},   {-5.6f, 0, 30, 9},
        {5.6f, -4, 30, 9},    {5.6f, 30, 40, 15},  {5.6f, 10, 40, 11}, {5.6f, 1e30f, 40, 15},
        {5.6f, nan, 40, 15},
    };
    for (const Case& c : cases) {
        SmokeInit(&ctx_);
        racers_[0].speed = c.speed;
        racers_[0].sideSpeed = c.side;
        for (int i = 0; i < c.updates; ++i) SmokeUpdate(0);
        EXPECT_EQ(SmokeCountLive(0), c.live) << "speed " << c.speed << " side " << c.side;
    }
}

TEST_F(EnvTest, SmokePuffRisesWidensFadesAndIsFreed) {
    SmokeInit(&ctx_);
    racers_[0].pos[0] = 100.0f;
    racers_[0].pos[1] = 20.0f;
    racers_[0].pos[2] = 50.0f;
    racers_[0].heading[0] = 0.6f;
    racers_[0].heading[2] = 0.8f;
    racers_[0].speed = 6.0f;
    SmokeUpdate(0);
    // Stops further puffs from starting, so the rest of the test follows this one alone.
    racers_[0].speed = 0.0f;
    const SmokePuff& p = *SmokeGetPuff(0, 0);
    EXPECT_EQ(p.age, 8);
    EXPECT_EQ(p.steps, 1);
    // Puffs start 60 behind the racer along its heading, here at x 100 - 36 = 64 and z 50 - 48 =
    // 2.
    EXPECT_EQ(p.origin[0], 100.0f - 60.0f * 0.6f);
    EXPECT_EQ(p.origin[2], 50.0f - 60.0f * 0.8f);
    EXPECT_FLOAT_EQ(p.sprite.y, 24.0f);
    EXPECT_FLOAT_EQ(p.sprite.scaleX, 73.5f);
    EXPECT_FLOAT_EQ(p.sprite.scaleY, 43.5f);
    EXPECT_EQ(p.sprite.a, 0.5f);
    for (int i = 1; i <= 8; ++i) {
        // Each update adds 3 to the height and 13.5 to the width. After eight, the puff is at 48,
        // is 181.5 wide and has faded to alpha 0, though it still holds its place.
        SmokeUpdate(0);
        ASSERT_EQ(p.age, 8 + i);
        EXPECT_FLOAT_EQ(p.sprite.y, 24.0f + 3.0f * float(i));
        EXPECT_FLOAT_EQ(p.sprite.scaleX, 73.5f + 13.5f * float(i));
    }
    EXPECT_EQ(p.sprite.a, 0.0f);
    SmokeUpdate(0);  // the ninth update frees it
    // An age of 0 marks a free puff. The next start takes this same slot again, as the paused
    // check below relies on.
    EXPECT_EQ(p.age, 0);
    EXPECT_EQ(p.steps, 0);

    // Paused: nothing ages and nothing starts.
    racers_[0].speed = 6.0f;
    SmokeUpdate(0);
    ctx_.paused = 1;
    SmokeUpdate(0);
    SmokeUpdate(0);
    EXPECT_EQ(SmokeCountLive(0), 1);
    EXPECT_EQ(SmokeGetPuff(0, 0)->age, 8);
    // Out-of-range racers are ignored.
    ctx_.paused = 0;
    SmokeUpdate(-1);
    SmokeUpdate(10);
    SmokeClear();
    EXPECT_EQ(SmokeCountLive(0), 0);
}

TEST_F(EnvTest, SmokeListFarthestFirstAndEqualKeysLaterFirst) {
    SmokePuff p[4] = {};
    const float keys[4] = {5, 3, 5, 7};
    SmokePuff* head = nullptr;
    for (int i = 0; i < 4; ++i) {
        p[i].depthKey = keys[i];
        // An equal key goes in front of those already there. The list grows as p0; p0 p1; p2 p0
        // p1; p3 p2 p0 p1. Links run through the puffs themselves, so they must outlive the list.
        SmokeInsertSorted(&head, &p[i]);
    }
    std::vector<const SmokePuff*> order;
    for (const SmokePuff* q = head; q; q = q->next) order.push_back(q);
    EXPECT_EQ(order, (std::vector<const SmokePuff*>{&p[3], &p[2], &p[0], &p[1]}));
}

TEST_F(EnvTest, SmokeDrawListSkipsAirborneRacersAndTheHiddenGhost) {
    ctx_.racerCount = 3;
    SmokeInit(&ctx_);
    for (int r = 0; r < 3; ++r) {
        racers_[r].speed = 8.0f;
        racers_[r].pos[0] = 100.0f * float(r);
        // Two updates give each racer two puffs, six in all, so every racer left out takes two off
        // the count.
        SmokeUpdate(r);
        SmokeUpdate(r);
    }
    // Walks the list left by the last SmokeDraw, so it has to be called after the draw.
    auto listed = [] {
        int n = 0;
        for (const SmokePuff* q = SmokeGetDrawList(); q; q = q->next) ++n;
        return n;
    };
    // Smoke is stricter than the ground shadow: in mode 8, view 1 already hides the ghost's puffs
    // while its shadow stays. In the last case the ghost and the airborne racer 2 are both left
    // out, which leaves 6 - 2 - 2 = 2.
    struct Case {
        int mode, ghostView, airborne2, puffs;
    } cases[] = {
        {1, 2, 0, 6}, {8, 0, 0, 6}, {8, 1, 0, 4}, {8, 2, 0, 4}, {1, 2, 1, 4}, {8, 1, 1, 2},
    };
    for (const Case& c : cases) {
        GameInfoSet(0, 0, 0, c.mode);
        ctx_.ghostViewMode = c.ghostView;
        racers_[2].airborne = c.airborne2;
        SmokeDraw();
        EXPECT_EQ(listed(), c.puffs) << "mode " << c.mode << " ghost view " << c.ghostView
                                     << " airborne " << c.airborne2;
        // Starting from infinity lets the first puff pass. After it the keys may not rise, because
        // blended puffs have to be drawn from the farthest to the nearest.
        float last = std::numeric_limits<float>::infinity();
        for (const SmokePuff* q = SmokeGetDrawList(); q; q = q->next) {
            EXPECT_LE(q->depthKey, last);
            last = q->depthKey;
        }
    }
}

TEST_F(EnvTest, SmokeBillboardsFaceTheCamera) {
    racers_[0].heading[0] = 1.0f;
    // SetUp leaves the heading at +z, so z has to be cleared for a unit heading along +x.
    racers_[0].heading[2] = 0.0f;
    racers_[0].speed = 8.0f;
    for (bool textured : {true, false}) {
        if (!textured) {
            // The exit is needed first: setting up again keeps a loaded texture, so removing the
            // file alone would change nothing.
            SmokeExit();
            ASSERT_EQ(std::remove((dir_ / "Data/TEX/wvk2.tex").c_str()), 0);
        }
        SmokeInit(&ctx_);
        SmokeUpdate(0);  // a puff at (-60, 4, 0)
        ASSERT_EQ(SmokeCountLive(0), 1);
        // From along x, from along z and from above: a quad in any one plane
        // would be edge-on to one of them.
        const float eyes[3][6] = {{200, 4, 0, 0, 1, 0}, {-60, 4, 260, 0, 1, 0}, {-60, 264, 0, 0, 0, -1}};
        for (const auto& e : eyes) {
            Look(e[0], e[1], e[2], -60, 4, 0, e[3], e[4], e[5]);
            Clear(0);
            SetOddGlState();
            const GlState before = ReadGlState();
            SmokeDraw();
            EXPECT_EQ(ReadGlState(), before) << "the smoke hands the GL state back";
            int lit = 0;
            const std::vector<uint8_t> px = Frame();
            // Counts one byte in four, the red one. Over the black background a puff seen edge-on
            // would light next to nothing.
            for (size_t i = 0; i < px.size(); i += 4) lit += px[i] > 40;
            EXPECT_GT(lit, 2000) << "textured " << textured << " eye " << e[0] << "," << e[2];
            EXPECT_GT(Red(Pixel(320, 240)), 40) << "the middle of the puff";
        }
    }
}

// ---- generated art -----------------------------------------------------------------

TEST(EnvArt, PowerOfTwoImagesWithSoftEdges) {
    const ToolImage images[] = {ToolMakeWaterImage(128), ToolMakeShadowImage(64),
                                ToolMakeSmokeImage(64), ToolMakeSnowImage(64)};
    for (const ToolImage& im : images) {
        // A power of two has a single bit set, so taking 1 away leaves no bit in common: 64 & 63
        // is 0, while 96 & 95 is 64.
        EXPECT_EQ(im.width & (im.width - 1), 0u);
        EXPECT_EQ(im.height & (im.height - 1), 0u);
        // The format sets the bytes per pixel: a 64 x 64 luminance and alpha image takes 8192
        // bytes, one with four channels 16384.
        EXPECT_EQ(im.pixels.size(), size_t(im.width) * im.height * TexPixelSize(im.format));
    }
    // The shadow and the puff fade out to nothing at their border and are
    // densest in the middle; the water tiles without a seam.
    const ToolImage& shadow = images[1];
    EXPECT_EQ(shadow.pixels[3], 0);
    // Row 32, column 32, four bytes per pixel, and 3 for the alpha byte. The smoke below has two
    // bytes per pixel, so its alpha is at offset 1.
    EXPECT_GT(shadow.pixels[(32 * 64 + 32) * 4 + 3], 180);
    const ToolImage& smoke = images[2];
    EXPECT_EQ(smoke.format, uint32_t(GL_LUMINANCE_ALPHA));
    EXPECT_EQ(smoke.pixels[1], 0);
    EXPECT_GT(smoke.pixels[(32 * 64 + 32) * 2 + 1], 60);
    const ToolImage& water = images[0];
    // Columns 0 and 127 become neighbours when the texture repeats sideways. The largest blue step
    // between them over all rows has to stay small, or a line would show at each repeat.
    int seam = 0;
    for (uint32_t y = 0; y < 128; ++y)
        seam = std::max(seam, std::abs(int(water.pixels[(y * 128) * 4 + 2]) -
                                       int(water.pixels[(y * 128 + 127) * 4 + 2])));
    EXPECT_LT(seam, 40);
    // Flakes: some opaque, most of the field clear.
    const ToolImage& snow = images[3];
    int clear = 0, opaque = 0;
    // Starts at the first alpha byte and steps by whole pixels. Values between the two tests, the
    // soft edges of flakes, count as neither.
    for (size_t i = 3; i < snow.pixels.size(); i += 4) {
        clear += snow.pixels[i] == 0;
        opaque += snow.pixels[i] > 200;
    }
    EXPECT_GT(clear, 64 * 64 / 2);
    EXPECT_GT(opaque, 20);
}

}  // namespace
