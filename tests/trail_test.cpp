// Blade trails: the sample shift and the switches, then the ribbons on the
// offscreen driver: fading segments at the newer sample's depth, a camera
// cut that empties them, and the ribbon a drawn blade leaves behind.
#include "k3/combat/trail.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "gwlib/src/tex.h"
#include "k3/race/ai.h"
#include "k3/race/course.h"
#include "k3/race/ctl.h"
#include "k3/race/mdl.h"
#include "k3/race/race.h"
#include "k3/race/rcr.h"
#include "k3/shell/pf_data.h"
#include "k3/shell/pf_view.h"
#include "tests/support/gl_fixture.h"
#include "tests/support/mech_fixture.h"
#include "tests/support/mot_fixture.h"
#include "tests/support/temp_dir.h"
#include "tools/lib/datadir.h"
#include "tools/lib/mechgen.h"

namespace {

// Every trail off and empty.
void ClearTrails() {
    for (int o = 0; o < kTrailOwners; ++o)
        for (int s = 0; s < kTrailSlots; ++s) {
            TrailDisable(o, s);
            TrailReset(o, s);
        }
}

// A sample whose points all carry the tag in x.
TrailSample Tagged(float tag) {
    TrailSample s{};
    for (auto& p : s.point) p[0] = tag;
    return s;
}

class TrailStateTest : public ::testing::Test {
protected:
    void SetUp() override { ClearTrails(); }
    void TearDown() override { ClearTrails(); }
    static const TrailRecord& Rec(int owner, int slot) { return *TrailGetRecord(owner, slot); }
};

TEST_F(TrailStateTest, PushShiftsTheNewestToTheFrontAndKeepsTen) {
    TrailEnable(1, 1);
    for (int i = 1; i <= 12; ++i) {
        const TrailSample s = Tagged(float(i));
        TrailPush(1, &s, 1);
        EXPECT_EQ(Rec(1, 1).count, uint32_t(std::min(i, kTrailSamples))) << i;
    }
    for (int k = 0; k < kTrailSamples; ++k)
        EXPECT_EQ(Rec(1, 1).sample[k].point[3][0], float(12 - k)) << "index " << k;
    // The other three trails are untouched.
    EXPECT_EQ(Rec(0, 0).count + Rec(0, 1).count + Rec(1, 0).count, 0u);
}

TEST_F(TrailStateTest, SwitchesKeepOrDropTheSamples) {
    const TrailSample a = Tagged(1), b = Tagged(2);
    TrailEnable(0, 0);
    TrailPush(0, &a, 0);
    TrailPush(0, &a, 0);
    TrailEnable(0, 0);
    EXPECT_EQ(Rec(0, 0).count, 2u) << "enabling an enabled trail keeps its samples";
    TrailDisable(0, 0);
    EXPECT_FALSE(TrailIsEnabled(0, 0));
    EXPECT_EQ(Rec(0, 0).count, 2u) << "disabling keeps them";
    TrailPush(0, &b, 0);
    EXPECT_EQ(Rec(0, 0).count, 2u) << "a push to a disabled trail changes nothing";
    EXPECT_EQ(Rec(0, 0).sample[0].point[0][0], 1.0f);
    TrailEnable(0, 0);
    EXPECT_TRUE(TrailIsEnabled(0, 0));
    EXPECT_EQ(Rec(0, 0).count, 0u) << "enabled again: it starts empty";
    TrailPush(0, &b, 0);
    TrailReset(0, 0);
    EXPECT_EQ(Rec(0, 0).count, 0u);
    EXPECT_TRUE(TrailIsEnabled(0, 0)) << "a reset leaves it on";
}

// The mech draw passes any racer of a blade mech and any viewer.
TEST_F(TrailStateTest, OtherOwnersAndSlotsAreIgnored) {
    const TrailSample s = Tagged(5);
    const int bad[][2] = {{-1, 0}, {2, 0}, {9, 1}, {0, -1}, {0, 2}, {1, 3}};
    for (const auto& b : bad) {
        TrailEnable(b[0], b[1]);
        TrailPush(b[0], &s, b[1]);
        EXPECT_FALSE(TrailIsEnabled(b[0], b[1])) << b[0] << ", " << b[1];
        EXPECT_EQ(TrailGetRecord(b[0], b[1]), nullptr);
        TrailDraw(b[0], b[1]);
        TrailReset(b[0], b[1]);
        TrailDisable(b[0], b[1]);
        EXPECT_EQ(TrailGetDrawCount(b[0], b[1]), 0);
    }
    for (int o = 0; o < kTrailOwners; ++o)
        for (int sl = 0; sl < kTrailSlots; ++sl) {
            EXPECT_FALSE(TrailIsEnabled(o, sl));
            EXPECT_EQ(Rec(o, sl).count, 0u);
        }
    TrailEnable(0, 1);
    TrailPush(0, nullptr, 1);
    EXPECT_EQ(Rec(0, 1).count, 0u) << "no sample, nothing pushed";
}

// ---- drawing -------------------------------------------------------------------------

constexpr float kTrailR = 0.925f * 255.0f;

// Window depth of a 2-D vertex at z (the 2-D projection spans 1..65535).
double WindowDepth(float z) {
    const double n = 1, f = 65535;
    const double ndc = -2.0 / (f - n) * z - (f + n) / (f - n);
    return (ndc + 1) / 2;
}

class TrailDrawTest : public GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        ClearTrails();
        ClearBlack();
    }
    void TearDown() override {
        ClearTrails();
        GlTest::TearDown();
    }
    // A point moving right 60 a push from x 100: ribbon 0 spans y 100..140
    // and ribbon 1 y 300..340; push i at eye depths -200 - 10 i and -300 - 10 i.
    static void PushMovingPoint(int owner, int slot, int pushes) {
        for (int i = 0; i < pushes; ++i) {
            const float x = 100.0f + 60.0f * float(i);
            const float d0 = -200.0f - 10.0f * float(i), d2 = -300.0f - 10.0f * float(i);
            const TrailSample s = {{{x, 100, d0}, {x, 140, d0}, {x, 300, d2}, {x, 340, d2}}};
            TrailPush(owner, &s, slot);
        }
    }
    int LitPixels() { return width_ * height_ - CountPixels(0, 0, width_, height_, 0); }
    float DepthAt(int x, int yTop) {
        float d = -1;
        glReadPixels(x, height_ - 1 - yTop, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &d);
        return d;
    }
};

TEST_F(TrailDrawTest, NoSegmentBeforeTwoSamples) {
    TrailEnable(0, 0);
    TrailDraw(0, 0);
    PushMovingPoint(0, 0, 1);
    TrailDraw(0, 0);
    EXPECT_EQ(LitPixels(), 0);
    PushMovingPoint(1, 0, 5);  // owner 1 is off
    TrailDraw(1, 0);
    EXPECT_EQ(LitPixels(), 0) << "a disabled trail draws nothing";
    EXPECT_GT(TrailGetDrawCount(1, 0), 0);
}

TEST_F(TrailDrawTest, SegmentsFadeBehindTheMovingPoint) {
    TrailEnable(0, 1);
    PushMovingPoint(0, 1, 5);
    TrailDraw(0, 1);
    // Segment k lies between the newer sample k - 1 and sample k; its alpha
    // runs from 0.8^k at the newer edge to 0.8^(k+1) at the older one.
    float last = 1e9f;
    for (int k = 1; k <= 4; ++k) {
        const int centre = 340 - 60 * k + 30;
        const float a = std::pow(0.8f, float(k));
        for (int ribbon = 0; ribbon < 2; ++ribbon) {
            const int y = ribbon == 0 ? 120 : 320;
            const uint32_t p = PixelTop(centre, y);
            const float r = float(p >> 16), b = float(p & 255);
            EXPECT_NEAR(r, kTrailR * 0.9f * a, 3.0f) << "segment " << k << " ribbon " << ribbon;
            EXPECT_NEAR(b, 0.5f * 255.0f * 0.9f * a, 3.0f) << "segment " << k;
            EXPECT_EQ(p >> 8 & 255, p >> 16) << "green as red";
            if (ribbon == 0) {
                EXPECT_LT(r, last) << "older segments are fainter";
                last = r;
            }
            // The newer edge is brighter than the older one.
            EXPECT_GT(PixelTop(centre + 26, y) >> 16, PixelTop(centre - 26, y) >> 16) << k;
        }
        // Depth: the newer sample's point 0 (ribbon 0) or point 2 (ribbon 1) x 50.
        const int newer = 5 - k;  // push index of sample k - 1
        EXPECT_NEAR(DepthAt(centre, 120), WindowDepth((-200.0f - 10.0f * float(newer)) * 50.0f),
                    1e-4)
            << "segment " << k;
        EXPECT_NEAR(DepthAt(centre, 320), WindowDepth((-300.0f - 10.0f * float(newer)) * 50.0f),
                    1e-4)
            << "segment " << k;
    }
    // Nothing outside the ribbons: between them, before the oldest, past the newest.
    EXPECT_EQ(CountPixels(0, 150, width_, 140, 0), width_ * 140);
    EXPECT_EQ(CountPixels(0, 0, 98, height_, 0), 98 * height_);
    EXPECT_EQ(CountPixels(342, 0, width_ - 342, height_, 0), (width_ - 342) * height_);
    // Another slot's trail is its own.
    ClearBlack();
    TrailDraw(0, 0);
    EXPECT_EQ(LitPixels(), 0);
}

// Drawn at a depth the 3-D scene can cover: a nearer quad hides it.
TEST_F(TrailDrawTest, ANearerSurfaceHidesTheRibbon) {
    TrailEnable(1, 0);
    PushMovingPoint(1, 0, 3);  // x 100, 160, 220
    PfSetDrawFlags(0);
    PfSetDepth2D(-100.0f);  // nearer than -9800 and beyond
    const float cover[8] = {0, 0, 150, 0, 150, 480, 0, 480};
    const float grey[16] = {0.2f, 0.2f, 0.2f, 1, 0.2f, 0.2f, 0.2f, 1,
                            0.2f, 0.2f, 0.2f, 1, 0.2f, 0.2f, 0.2f, 1};
    PfDrawQuad2D(cover, grey, nullptr);
    const uint32_t covered = PixelTop(130, 120);
    TrailDraw(1, 0);
    EXPECT_EQ(PixelTop(130, 120), covered) << "behind the nearer quad";
    EXPECT_GT(PixelTop(190, 120) >> 16, 100u) << "in the open";
}

TEST_F(TrailDrawTest, ACutToAnotherFixedCameraEmptiesTheRibbons) {
    AiLoadRoad(0);
    float eye[3], zoom;
    AiGetFixedCamera(201, eye, nullptr, &zoom);
    for (int o = 0; o < kTrailOwners; ++o)
        for (int s = 0; s < kTrailSlots; ++s) {
            TrailEnable(o, s);
            PushMovingPoint(o, s, 4);
        }
    AiGetFixedCamera(201, eye, nullptr, &zoom);
    TrailDraw(0, 0);
    EXPECT_GT(LitPixels(), 1000) << "the same camera keeps the ribbons";
    AiGetFixedCamera(204, eye, nullptr, &zoom);
    for (int o = 0; o < kTrailOwners; ++o)
        for (int s = 0; s < kTrailSlots; ++s) {
            EXPECT_EQ(TrailGetRecord(o, s)->count, 0u);
            EXPECT_TRUE(TrailIsEnabled(o, s));
        }
    ClearBlack();
    PushMovingPoint(0, 0, 1);
    TrailDraw(0, 0);
    EXPECT_EQ(LitPixels(), 0) << "the ribbon starts again from the cut";
    AiFreeRoad();
}

// The blade of mech 0 in its special action, drawn while the racer moves:
// the mech draw pushes a sample a pass and the ribbon follows the blade.
class TrailBladeTest : public MechGlTest {
protected:
    void SetUp() override {
        ClearTrails();
        MechGlTest::SetUp();
    }
    void TearDown() override {
        MechGlTest::TearDown();
        ClearTrails();
    }
    ControlRecord controls_[kRaceMaxRacers] = {};
};

TEST_F(TrailBladeTest, ARibbonFollowsTheMovingBlade) {
    MotTestContext(1, 0, 0, 0, 1);
    RaceContext* c = RaceGetContext();
    c->controls = controls_;
    controls_[0].viewMode = 1;
    c->kind = 1;  // one viewport: samples in window coordinates
    RacerState* r = MotTestRacer(0, 0, 0, 0, 0, 0, 1);
    MdlLoad(c);
    MdlRequestClip(0, 3);
    MdlGetAnim(0)->actionFrame = 6;
    constexpr int kPasses = 6;
    for (int f = 0; f < kPasses; ++f) {
        r->pos[0] = 8.0f * float(f);
        PfResetCamera();
        PfSetPerspective(40, 2, 65535);
        PfSetCameraEye(0, 60, 220);
        PfSetCameraTarget(0, 40, 0);
        PfApplyCamera();
        ClearBlack();
        MdlDraw(0, 1);
    }
    const TrailRecord& t = *TrailGetRecord(0, 1);
    ASSERT_EQ(t.count, uint32_t(kPasses));
    EXPECT_GT(t.sample[0].point[0][0], t.sample[kPasses - 1].point[0][0] + 40)
        << "the blade moved across the screen";
    float x0 = 1e9f, x1 = -1e9f, y0 = 1e9f, y1 = -1e9f;
    for (uint32_t k = 0; k < t.count; ++k)
        for (const auto& p : t.sample[k].point) {
            x0 = std::min(x0, p[0]), x1 = std::max(x1, p[0]);
            y0 = std::min(y0, p[1]), y1 = std::max(y1, p[1]);
        }
    ClearBlack();
    TrailDraw(0, 1);
    const int lit = width_ * height_ - CountPixels(0, 0, width_, height_, 0);
    EXPECT_GT(lit, 100);
    const int ix0 = int(x0) - 1, iy0 = int(y0) - 1, ix1 = int(x1) + 2, iy1 = int(y1) + 2;
    const int inside = (ix1 - ix0) * (iy1 - iy0) - CountPixels(ix0, iy0, ix1 - ix0, iy1 - iy0, 0);
    EXPECT_EQ(inside, lit) << "every lit pixel lies where the blade went";
    // The ribbon's colour at most 0.8 of its full brightness.
    std::vector<unsigned char> px(size_t(width_) * size_t(height_) * 4);
    glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    int brightest = 0;
    for (size_t i = 0; i < px.size(); i += 4) brightest = std::max(brightest, int(px[i]));
    EXPECT_LE(brightest, int(kTrailR * 0.8f) + 2);
    EXPECT_GT(brightest, int(kTrailR * 0.64f));
}

}  // namespace
