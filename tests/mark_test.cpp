// Lock-on markers in a 640 x 480 window split into two 640 x 240 views, the
// way a two-player combat race draws them: pixels read back from GL.
#include "k3/combat/mark.h"

#include <GL/gl.h>
#include <GL/glu.h>
#include <gtest/gtest.h>

#include <cmath>

#include "gwlib/src/cam.h"
#include "k3/combat/lock.h"
#include "tests/support/gl_fixture.h"
#include "tests/support/mot_fixture.h"

namespace {

struct Px {
    int x, y;  // window pixels, origin top left
};

class MarkTest : public GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        // Two humans watching racer 2; racer 3 is a computer.
        MotTestContext(4, 0, 0, 0, 3);
        RaceContext* c = RaceGetContext();
        c->humanCount = 2;
        for (int i = 0; i < 4; ++i) {
            RacerState* r = RcrGetState(i);
            *r = RacerState{};
            Place(i, 0, 0, 5000);
        }
        LockInit(c);
        ClearBlack();
    }
    void TearDown() override {
        CamResetToClient();
        GlTest::TearDown();
    }
    // Racer n at (x, y, z) with its aim point 30 higher.
    static void Place(int n, float x, float y, float z) {
        RacerState* r = RcrGetState(n);
        r->pos[0] = x;
        r->pos[1] = y;
        r->pos[2] = z;
        r->body[0].start[0] = x;
        r->body[0].start[1] = y + 30.0f;
        r->body[0].start[2] = z;
    }
    static void Lock(int racer, int target, int lockFrames) {
        LockRecord* r = LockGetRecord(racer);
        r->targetKind = 0;
        r->targetIndex = target;
        r->lockFrames = lockFrames;
    }
    // Viewer 0 draws in the top half, viewer 1 in the bottom half; both look
    // down -z from the origin.
    static void ViewOf(int viewer) {
        CamReset();
        CamSetViewport(0, viewer == 0 ? 240 : 0, 640, 240);
        CamSetEye(0, 0, 0);
        CamSetTarget(0, 0, -100);
        CamSetUp(0, 1, 0);
        CamSetPerspective(60, 2, 65535);
        CamApply();
    }
    static void Draw(int viewer) {
        ViewOf(viewer);
        LockDraw(viewer);
    }
    // Where GLU puts the point in the viewer's view.
    static Px Projected(float x, float y, float z, int viewer) {
        ViewOf(viewer);
        double mv[16], pr[16], wx, wy, wz;
        int vp[4];
        glGetDoublev(GL_MODELVIEW_MATRIX, mv);
        glGetDoublev(GL_PROJECTION_MATRIX, pr);
        glGetIntegerv(GL_VIEWPORT, vp);
        gluProject(x, y, z, mv, pr, vp, &wx, &wy, &wz);
        return {int(std::floor(wx)), 480 - 1 - int(std::floor(wy))};
    }
    // Pixels that are not black in the (2r + 1)-square around p.
    int Lit(Px p, int r = 2) {
        const int side = 2 * r + 1;
        return side * side - CountPixels(p.x - r, p.y - r, side, side, 0x000000);
    }
    int LitInWindow() { return 640 * 480 - CountPixels(0, 0, 640, 480, 0x000000); }
};

TEST_F(MarkTest, LockedMarkerOnTheTargetInEachViewAtScaleTwoFour) {
    Place(2, -60, -20, -100);
    Lock(0, 2, 30);
    Lock(1, 2, 45);
    Draw(0);
    Draw(1);
    for (int viewer : {0, 1}) {
        // The aim point's height with the racer's x and z.
        const Px p = Projected(-60, 10, -100, viewer);
        EXPECT_GT(Lit(p, 1), 0) << viewer;
        EXPECT_EQ(Lit(Projected(-60, -20, -100, viewer), 2), 0) << viewer << ": not at its feet";
        // Blades 20 wide and 17 deep on the screen: (10, 8.5) units at (2, 4)
        // on a virtual screen twice the view's height.
        EXPECT_GT(Lit({p.x + 18, p.y}, 1), 0) << viewer;
        EXPECT_GT(Lit({p.x - 18, p.y}, 1), 0) << viewer;
        EXPECT_EQ(Lit({p.x + 25, p.y}, 1), 0) << viewer;
        EXPECT_GT(Lit({p.x, p.y + 17}, 1), 0) << viewer;
        EXPECT_EQ(Lit({p.x, p.y + 22}, 1), 0) << viewer;
        EXPECT_GT(Lit({p.x + 10, p.y - 17}, 1), 0) << viewer;
    }
    // White, the first vertex fully opaque.
    const Px p0 = Projected(-60, 10, -100, 0);
    EXPECT_EQ(CountPixels(p0.x + 10, p0.y, 1, 1, 0xFFFFFF), 1);
}

TEST_F(MarkTest, TargetBelowTheViewDrawsAtFourForty) {
    // Far below the view's bottom edge but still in front of the camera.
    Place(2, 0, -205, -100);
    Lock(0, 2, 30);
    Lock(1, 2, 30);
    Draw(0);
    Draw(1);
    // 440 of the 480 virtual rows: row 220 of each 240-row view.
    EXPECT_GT(Lit({320, 220}, 1), 0);
    EXPECT_GT(Lit({320, 460}, 1), 0);
    EXPECT_EQ(Lit({320, 239}, 1), 0);
}

TEST_F(MarkTest, LockingBladesCloseFromTheReferencePoints) {
    Place(2, -60, -20, -100);
    const Px target = Projected(-60, 10, -100, 0);
    // Lock frames 0: t = 30, the first copy on the reference points (the
    // view's width and height taken on the 640 x 480 screen: the bottom
    // middle is the view's centre).
    Lock(0, 2, 0);
    ClearBlack();
    Draw(0);
    // The other two reference points are the top corners, where the first
    // copy turns off the screen.
    EXPECT_GT(Lit({320, 120}, 2), 0) << "bottom middle";
    EXPECT_EQ(Lit(target, 3), 0) << "not yet on the target";
    EXPECT_EQ(CountPixels(0, 240, 640, 240, 0), 640 * 240) << "only in the top view";
    // Lock frames 29: t = 1, both copies closing on the target.
    Lock(0, 2, 29);
    ClearBlack();
    Draw(0);
    EXPECT_GT(Lit(target, 3), 0);
    EXPECT_EQ(Lit({320, 120}, 4), 0);
    // Mode 4 shows the full marker at once.
    GameInfoSet(0, 0, 0, 4);
    Lock(0, 2, 0);
    ClearBlack();
    Draw(0);
    EXPECT_GT(Lit(target, 1), 0);
    EXPECT_GT(Lit({target.x + 18, target.y}, 1), 0);
    EXPECT_EQ(Lit({320, 120}, 2), 0);
}

TEST_F(MarkTest, NoMarkerForATargetBehindTheCamera) {
    Place(2, 0, 0, 100);
    Lock(0, 2, 30);
    Lock(1, 2, 10);
    Draw(0);
    Draw(1);
    EXPECT_EQ(LitInWindow(), 0);
}

TEST_F(MarkTest, RivalMarkerOnTheViewer) {
    // Racer 3 holds viewer 1, racer 2 holds viewer 0.
    Place(0, 40, -20, -150);
    Place(1, -30, 10, -120);
    Lock(3, 1, 30);
    Lock(2, 0, 30);
    Draw(1);
    // On the viewer's position, not its aim point.
    const Px p1 = Projected(-30, 10, -120, 1);
    EXPECT_GT(Lit(p1, 1), 0);
    EXPECT_GT(Lit({p1.x + 18, p1.y}, 1), 0);
    EXPECT_EQ(Lit(Projected(-30, 40, -120, 1), 2), 0) << "not on its aim point";
    Draw(0);
    const Px p0 = Projected(40, -20, -150, 0);
    EXPECT_GT(Lit(p0, 1), 0);
    // Only the first racer that targets the viewer draws.
    LockRecord* r = LockGetRecord(1);
    r->targetKind = 0;
    r->targetIndex = 0;
    r->lockFrames = 0;  // would draw the blades at the reference points
    ClearBlack();
    Draw(0);
    EXPECT_GT(Lit({320, 120}, 2), 0) << "racer 1 comes first";
    EXPECT_EQ(Lit(p0, 1), 0) << "racer 2's marker is not drawn";
    // A decided race draws no rival markers; viewer 0 has no target of its own.
    RaceGetContext()->decided = 1;
    ClearBlack();
    Draw(0);
    EXPECT_EQ(LitInWindow(), 0);
}

TEST_F(MarkTest, SpareLockingVariantAndDirectTriangle) {
    // The unused variant: at t = 30 on the reference points too, at its smaller scale.
    ViewOf(0);
    const float at[3] = {-60, 10, -100};
    EXPECT_EQ(MarkDrawLockingAlt(at, 30, 0), 1);
    EXPECT_GT(Lit({320, 120}, 2), 0);
    ClearBlack();
    ViewOf(0);
    EXPECT_EQ(MarkDrawLocking(at, -1, 0), 1) << "no copies below t = 0";
    EXPECT_EQ(LitInWindow(), 0);
    // A triangle placed by hand: 640 x 480 screen units over the whole window.
    CamSetViewport(0, 0, 640, 480);
    const MarkPlacement place = {100, 100, 0, 1, 1, 1};
    MarkDrawTriangle(MarkLockedShape[1], &place, 1.0f, 0);
    EXPECT_GT(Lit({108, 100}, 1), 0);
    EXPECT_GT(Lit({105, 92}, 1), 0);
    MarkDrawTriangle(nullptr, &place, 1.0f, 0);
    MarkDrawTriangle(MarkLockedShape[1], nullptr, 1.0f, 0);
}

}  // namespace
