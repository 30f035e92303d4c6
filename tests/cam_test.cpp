/*
 * Checks the shared camera against real OpenGL state: a test stores values through the Cam
 * setters, lets CamApply or a call that applies by itself load the matrices, then reads those back
 * and compares them with matrices built by GLU or GL. Stored fields come back through CamGet,
 * including the centre, half size and depth values derived from viewport and clip planes. The
 * camera outlives a single call, so tests that need a known start call CamReset first. The later
 * tests drive it along keyed paths, where a sample time picks and blends keys.
 */
#include "gwlib/src/cam.h"

#include <GL/gl.h>
#include <GL/glu.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "gwlib/src/mth.h"
#include "tests/support/float_expect.h"
#include "tests/support/gl_fixture.h"

namespace {

using CamTest = GlTest;

// The expected projection is built by gluPerspective itself, so a mismatch points at the arguments
// the camera passed or at its matrix, not at a second formula kept in this test.
Mat4 Perspective(double fovy, double aspect, double zNear, double zFar) {
    return GlBuild([&] { gluPerspective(fovy, aspect, zNear, zFar); });
}

// Takes a copy, so a snapshot held across later Cam calls keeps the old values and can be compared
// with a new one.
Camera Current() {
    Camera c;
    CamGet(&c);
    return c;
}

TEST_F(CamTest, ResetThenApplyGivesTheDefaultView) {
    // Every group of fields is made nonzero first; otherwise a reset that skipped one could still
    // pass on values that were zero already.
    CamSetEye(1, 2, 3);
    CamSetAngles(4, 5, 6);
    CamSetPosition(7, 8, 9);
    CamReset();
    const Camera c = Current();
    const float eye[3] = {0, 0, 0}, target[3] = {0, 0, -1}, up[3] = {0, 1, 0};
    ExpectFloatsNear(c.eye, eye, 3, 0, "eye");
    ExpectFloatsNear(c.target, target, 3, 0, "target");
    ExpectFloatsNear(c.up, up, 3, 0, "up");
    ExpectFloatsNear(c.extraPosition, eye, 3, 0, "extra position");
    ExpectFloatsNear(c.extraAngles, eye, 3, 0, "extra angles");
    EXPECT_EQ(c.fovy, 30);
    EXPECT_EQ(c.nearPlane, 1);
    EXPECT_EQ(c.farPlane, 65535);
    // Read as six consecutive floats from centerX, so this depends on the field order in Camera:
    // centre x and y, depthMid, then half width, half height and depthHalf. With planes 1 and
    // 65535 the depth pair is (65535 + 1) / 2 = 32768 and (65535 - 1) / 2 = 32767.
    const float derived[6] = {320, 240, 32768, 320, 240, 32767};
    ExpectFloatsNear(&c.centerX, derived, 6, 0, "derived");

    // Leaves another matrix mode selected, so the GL_MODELVIEW result below can only come from
    // CamApply switching to it.
    glMatrixMode(GL_PROJECTION);
    CamApply();
    GLint mode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(mode, GL_MODELVIEW);
    const Mat4 want = Perspective(30, 4.0 / 3.0, 1, 65535);
    ExpectFloatsNear(GlMatrix(GL_PROJECTION_MATRIX).data(), want.data(), 16, 1e-6f, "projection");
    ExpectFloatsNear(GlMatrix(GL_MODELVIEW_MATRIX).data(), kIdentity4.data(), 16, 1e-6f,
                     "modelview");
}

TEST_F(CamTest, ViewportSetsGlDerivedValuesAndTheNextAspect) {
    CamReset();
    CamApply();
    const Mat4 before = GlMatrix(GL_PROJECTION_MATRIX);
    // An offset, half-height viewport separates centre from half size: centerY is 240 + 240 / 2 =
    // 360 while halfHeight is 120.
    CamSetViewport(0, 240, 640, 240);

    GLint vp[4] = {};
    glGetIntegerv(GL_VIEWPORT, vp);
    EXPECT_EQ(vp[0], 0);
    EXPECT_EQ(vp[1], 240);
    EXPECT_EQ(vp[2], 640);
    EXPECT_EQ(vp[3], 240);
    const Camera c = Current();
    EXPECT_EQ(c.centerX, 320);
    EXPECT_EQ(c.centerY, 360);
    EXPECT_EQ(c.halfWidth, 320);
    EXPECT_EQ(c.halfHeight, 120);
    // The projection keeps its aspect until the camera is applied again.
    ExpectFloatsNear(GlMatrix(GL_PROJECTION_MATRIX).data(), before.data(), 16, 0, "unchanged");

    CamApply();
    const Mat4 want = Perspective(30, 640.0 / 240.0, 1, 65535);
    ExpectFloatsNear(GlMatrix(GL_PROJECTION_MATRIX).data(), want.data(), 16, 1e-6f, "640/240");
}

// No CamApply here: the setter has to load the projection by itself and leave GL_MODELVIEW
// selected, even when it starts from the texture matrix.
TEST_F(CamTest, PerspectiveStoresAndAppliesAtOnce) {
    CamReset();
    glMatrixMode(GL_TEXTURE);
    CamSetPerspective(60, 2, 1000);
    GLint mode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(mode, GL_MODELVIEW);
    const Mat4 want = Perspective(60, 4.0 / 3.0, 2, 1000);
    ExpectFloatsNear(GlMatrix(GL_PROJECTION_MATRIX).data(), want.data(), 16, 1e-6f);
    const Camera c = Current();
    EXPECT_EQ(c.fovy, 60);
    // Derived from the new planes at once: (1000 + 2) / 2 = 501 and (1000 - 2) / 2 = 499.
    EXPECT_EQ(c.depthMid, 501);
    EXPECT_EQ(c.depthHalf, 499);
}

// 640 / 0 would make the aspect infinite and spoil the matrix. Only finiteness is required, so the
// aspect used in its place may change without breaking this test.
TEST_F(CamTest, ZeroHeightViewportKeepsTheProjectionFinite) {
    CamReset();
    CamSetViewport(0, 0, 640, 0);
    CamApply();
    const Mat4 p = GlMatrix(GL_PROJECTION_MATRIX);
    for (float v : p) EXPECT_TRUE(std::isfinite(v));
}

// Eye-space position of world points after CamApply: the look-at first, then
// minus the extra position, then minus y, x and z.
TEST_F(CamTest, ExtraPlacementIsTheInverseInEyeSpace) {
    struct Case {
        const char* name;
        float eye[3], target[3], angles[3], position[3];
        float world[3], eyeSpace[3];
    };
    // Each case isolates one step or one ordering. In "move before turn" the origin first goes to
    // (0, 0, -5), and the -90 degree turn about y then takes it to (5, 0, 0); turning first would
    // leave it at (0, 0, -5). In "z after x" the x turn leaves (1, 0, 0) alone and the z turn
    // gives (0, -1, 0), where the other order would end at (0, 0, 1).
    const Case cases[] = {
        {"turn y", {0, 0, 0}, {0, 0, -1}, {0, 90, 0}, {0, 0, 0}, {1, 0, 0}, {0, 0, 1}},
        {"turn x", {0, 0, 0}, {0, 0, -1}, {90, 0, 0}, {0, 0, 0}, {0, 1, 0}, {0, 0, -1}},
        {"z after x", {0, 0, 0}, {0, 0, -1}, {90, 0, 90}, {0, 0, 0}, {1, 0, 0}, {0, -1, 0}},
        {"back along z", {0, 0, 0}, {0, 0, -1}, {0, 0, 0}, {0, 0, 5}, {0, 0, 0}, {0, 0, -5}},
        {"move before turn", {0, 0, 0}, {0, 0, -1}, {0, 90, 0}, {0, 0, 5}, {0, 0, 0}, {5, 0, 0}},
        {"look-at first", {0, 0, 10}, {0, 0, 0}, {0, 90, 0}, {0, 0, 0}, {0, 0, 0}, {10, 0, 0}},
        {"look-at", {3, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, -3}},
    };
    for (const Case& c : cases) {
        CamReset();
        CamSetEye(c.eye[0], c.eye[1], c.eye[2]);
        CamSetTarget(c.target[0], c.target[1], c.target[2]);
        CamSetAngles(c.angles[0], c.angles[1], c.angles[2]);
        CamSetPosition(c.position[0], c.position[1], c.position[2]);
        CamApply();
        float out[3];
        MthTransformPoint(out, GlMatrix(GL_MODELVIEW_MATRIX).data(), c.world);
        ExpectFloatsNear(out, c.eyeSpace, 3, 1e-5f, c.name);
    }
}

// After a reset the look-at is the identity, so the modelview is the extra rotation alone: 90
// degrees stored becomes -90 applied, because the camera's placement is inverted.
TEST_F(CamTest, AnglesMatchARotationAfterTheLookAt) {
    CamReset();
    CamSetAngles(0, 90, 0);
    CamApply();
    const Mat4 want = GlBuild([] { glRotatef(-90, 0, 1, 0); });
    ExpectFloatsNear(GlMatrix(GL_MODELVIEW_MATRIX).data(), want.data(), 16, 1e-6f);
}

TEST_F(CamTest, GetViewportTruncatesAndSkipsNullOutputs) {
    Camera c = Current();
    // Truncation is toward zero, so -0.5 gives 0 where rounding down would give -1, and 479.99
    // gives 479.
    c.viewport[0] = -0.5f;
    c.viewport[1] = 10.9f;
    c.viewport[2] = 639.7f;
    c.viewport[3] = 479.99f;
    // Stale derived values are handed in on purpose; CamSet must replace them from the viewport
    // instead of storing them.
    c.centerX = c.halfWidth = -1;
    CamSet(&c);
    int x = -9, y = -9, w = -9, h = -9;
    CamGetViewport(&x, &y, &w, &h);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 10);
    EXPECT_EQ(w, 639);
    EXPECT_EQ(h, 479);
    CamGetViewport(nullptr, nullptr, nullptr, nullptr);
    // Put back to a marker so that the next check shows w was written even though the other three
    // outputs are null.
    w = -9;
    CamGetViewport(nullptr, nullptr, &w, nullptr);
    EXPECT_EQ(w, 639);

    // CamSet recomputes what it derives.
    const Camera got = Current();
    // Half of 639.7 is 319.85 and the centre adds the left edge, giving 319.35. The derived values
    // use the unrounded viewport, not the integers returned by CamGetViewport.
    EXPECT_FLOAT_EQ(got.halfWidth, 319.85f);
    EXPECT_FLOAT_EQ(got.centerX, -0.5f + 319.85f);
}

TEST_F(CamTest, ResetToClientTakesTheClientSize) {
    CamSetViewport(0, 240, 640, 240);
    Reopen(320, 200);
    // A viewport that differs from the client area in all four values, so the reset has to rewrite
    // each of them.
    CamSetViewport(10, 10, 50, 50);
    CamResetToClient();
    int x, y, w, h;
    CamGetViewport(&x, &y, &w, &h);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    EXPECT_EQ(w, 320);
    EXPECT_EQ(h, 200);
    EXPECT_EQ(Current().centerX, 160);
}

// Axis 0 is x, 1 is y and 2 is z. Turning the target rotates target minus eye, so (0, 0, -5)
// turned 90 degrees about y becomes (-5, 0, 0) and the target lands at (-5, 0, 5); orbiting
// rotates eye minus target instead. Up turns along in both, and an unknown axis leaves the camera
// as it was.
TEST_F(CamTest, MoveTurnOrbitAndRoll) {
    struct Case {
        const char* name;
        void (*op)();
        float eye[3], target[3], up[3];
    };
    // Each starts from eye (0, 0, 5), target (0, 0, 0), up (0, 1, 0).
    const Case cases[] = {
        {"move", [] { CamMove(1, 2, 3); }, {1, 2, 8}, {1, 2, 3}, {0, 1, 0}},
        {"turn target about y", [] { CamTurnTarget(90, 1); }, {0, 0, 5}, {-5, 0, 5}, {0, 1, 0}},
        {"turn target about x", [] { CamTurnTarget(90, 0); }, {0, 0, 5}, {0, 5, 5}, {0, 0, 1}},
        {"turn target about z", [] { CamTurnTarget(90, 2); }, {0, 0, 5}, {0, 0, 0}, {-1, 0, 0}},
        {"orbit eye about y", [] { CamOrbitEye(90, 1); }, {5, 0, 0}, {0, 0, 0}, {0, 1, 0}},
        {"orbit eye about x", [] { CamOrbitEye(90, 0); }, {0, -5, 0}, {0, 0, 0}, {0, 0, 1}},
        {"roll", [] { CamRoll(90); }, {0, 0, 5}, {0, 0, 0}, {-1, 0, 0}},
        {"zero angle", [] { CamTurnTarget(0, 1); }, {0, 0, 5}, {0, 0, 0}, {0, 1, 0}},
        {"unknown axis", [] { CamOrbitEye(90, 3); }, {0, 0, 5}, {0, 0, 0}, {0, 1, 0}},
    };
    for (const Case& c : cases) {
        // The operations change the shared camera relative to its present state, so without this
        // reset a turned up vector would carry over into the next case.
        CamReset();
        CamSetEye(0, 0, 5);
        CamSetTarget(0, 0, 0);
        c.op();
        const Camera got = Current();
        ExpectFloatsNear(got.eye, c.eye, 3, 1e-5f, c.name);
        ExpectFloatsNear(got.target, c.target, 3, 1e-5f, c.name);
        ExpectFloatsNear(got.up, c.up, 3, 1e-5f, c.name);
    }
}

// ---- camera paths -------------------------------------------------------------

// {header, eye, kind, a b c, up, fovy}
CameraKey kKeys[] = {
    {0, {0, 0, 10}, 0, {0, 0, 0}, {0, 1, 0}, 30},
    {0, {10, 0, 0}, 1, {0, 90, 0}, {7, 7, 7}, 40},
    {0, {0, 10, 0}, 0, {0, 0, -2}, {1, 0, 0}, 50},
};
// The 3 is the key count, and sample times wrap by it: 3 gives key 0 again and 7 gives key 1.
const CameraPath kPath = {1, 3, kKeys, 1};

TEST_F(CamTest, PathSamplesAndInterpolatesKeys) {
    struct Case {
        float t;
        float eye[3], target[3], up[3], angles[3], fovy;
    };
    // The earlier key's kind decides how a blend is read. From key 0 at 0.25, the next key's a b c
    // and up are blended as plain numbers, so the target y is 0.25 * 90 = 22.5 and up x is 0.25 *
    // 7 = 1.75. From key 1 at 1.5, a b c are angles, (0, 45, -1), while the target is the eye
    // minus one in z and up is (0, 1, 0). Negative, infinite and NaN times give key 0.
    const Case cases[] = {
        {0, {0, 0, 10}, {0, 0, 0}, {0, 1, 0}, {0, 0, 0}, 30},
        {2.5f, {0, 5, 5}, {0, 0, -1}, {0.5f, 0.5f, 0}, {0, 0, 0}, 40},  // keys 2 and 0
        {3, {0, 0, 10}, {0, 0, 0}, {0, 1, 0}, {0, 0, 0}, 30},           // wraps to key 0
        {0.25f, {2.5f, 0, 7.5f}, {0, 22.5f, 0}, {1.75f, 2.5f, 1.75f}, {0, 0, 0}, 32.5f},
        {1, {10, 0, 0}, {10, 0, -1}, {0, 1, 0}, {0, 90, 0}, 40},  // angle key
        {1.5f, {5, 5, 0}, {5, 5, -1}, {0, 1, 0}, {0, 45, -1}, 45},
        {7, {10, 0, 0}, {10, 0, -1}, {0, 1, 0}, {0, 90, 0}, 40},
        {1e10f, {10, 0, 0}, {10, 0, -1}, {0, 1, 0}, {0, 90, 0}, 40},  // 10^10 mod 3 = 1
        {-1.5f, {0, 0, 10}, {0, 0, 0}, {0, 1, 0}, {0, 0, 0}, 30},     // before the start
        {INFINITY, {0, 0, 10}, {0, 0, 0}, {0, 1, 0}, {0, 0, 0}, 30},
        {NAN, {0, 0, 10}, {0, 0, 0}, {0, 1, 0}, {0, 0, 0}, 30},
    };
    for (const Case& c : cases) {
        CamReset();
        // Position, angles and up start away from their expected values, so a sample that failed
        // to clear or write them would show.
        CamSetPosition(1, 2, 3);
        CamSetAngles(4, 5, 6);
        CamSetUp(1, 0, 0);
        CamSetFromPath(&kPath, c.t);
        const Camera got = Current();
        ExpectFloatsNear(got.eye, c.eye, 3, 1e-4f, "eye");
        ExpectFloatsNear(got.target, c.target, 3, 1e-4f, "target");
        ExpectFloatsNear(got.up, c.up, 3, 1e-4f, "up");
        ExpectFloatsNear(got.extraAngles, c.angles, 3, 1e-4f, "angles");
        const float zero[3] = {0, 0, 0};
        ExpectFloatsNear(got.extraPosition, zero, 3, 0, "position");
        EXPECT_NEAR(got.fovy, c.fovy, 1e-4f) << c.t;

        // The camera was applied.
        const Mat4 want = Perspective(c.fovy, 4.0 / 3.0, 1, 65535);
        ExpectFloatsNear(GlMatrix(GL_PROJECTION_MATRIX).data(), want.data(), 16, 1e-5f, "proj");
        float eyeSpace[3];
        // With no extra position, the eye must map to the origin whatever the angles are, which
        // shows that the modelview was loaded from the sampled camera.
        MthTransformPoint(eyeSpace, GlMatrix(GL_MODELVIEW_MATRIX).data(), got.eye);
        ExpectFloatsNear(eyeSpace, zero, 3, 1e-4f, "eye at the origin");
    }
}

// Compares bytes, not nearness: a time that falls on a key, even after wrapping from 3 to 0, must
// return its numbers with no rounding from the blend.
TEST_F(CamTest, PathExactKeyMatchesTheKey) {
    CamReset();
    CamSetFromPath(&kPath, 3);
    const Camera a = Current();
    EXPECT_EQ(std::memcmp(a.eye, kKeys[0].eye, sizeof a.eye), 0);
    EXPECT_EQ(std::memcmp(a.target, kKeys[0].abc, sizeof a.target), 0);
    EXPECT_EQ(std::memcmp(a.up, kKeys[0].up, sizeof a.up), 0);
    EXPECT_EQ(a.fovy, kKeys[0].fovy);
}

TEST_F(CamTest, PathWithUnknownKindKeepsTargetUpAndAngles) {
    // Kind 9 is neither target nor angles. Eye and field of view are still taken from the key, and
    // the fives must not reach the target, up or angles.
    CameraKey keys[] = {{0, {1, 2, 3}, 9, {5, 5, 5}, {5, 5, 5}, 45}};
    const CameraPath path = {1, 1, keys, 1};
    CamReset();
    CamSetTarget(0, 0, -5);
    CamSetAngles(0, 10, 0);
    CamSetFromPath(&path, 0);
    const Camera got = Current();
    const float eye[3] = {1, 2, 3}, target[3] = {0, 0, -5}, up[3] = {0, 1, 0}, ang[3] = {0, 10, 0};
    ExpectFloatsNear(got.eye, eye, 3, 0, "eye");
    ExpectFloatsNear(got.target, target, 3, 0, "target");
    ExpectFloatsNear(got.up, up, 3, 0, "up");
    ExpectFloatsNear(got.extraAngles, ang, 3, 0, "angles");
    EXPECT_EQ(got.fovy, 45);
}

TEST_F(CamTest, PathWithoutKeysChangesNothing) {
    // Three ways to have nothing to sample: a zero count with a valid array, a count with a null
    // array, and a null path.
    const CameraPath empty = {1, 0, kKeys, 1};
    const CameraPath noKeys = {1, 3, nullptr, 1};
    CamReset();
    CamSetEye(1, 2, 3);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // A modelview the camera would not produce, so an unwanted CamApply inside the path call would
    // be visible.
    glTranslatef(4, 5, 6);
    const Mat4 mv = GlMatrix(GL_MODELVIEW_MATRIX);
    const Camera before = Current();
    for (const CameraPath* p : {&empty, &noKeys, static_cast<const CameraPath*>(nullptr)}) {
        CamSetFromPath(p, 1.5f);
        const Camera after = Current();
        EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);
        ExpectFloatsNear(GlMatrix(GL_MODELVIEW_MATRIX).data(), mv.data(), 16, 0, "not applied");
    }
}

}  // namespace
