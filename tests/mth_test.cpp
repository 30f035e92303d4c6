/*
 * Checks the maths helpers in three ways: against tables of expected numbers, against the rule
 * that a matrix times its inverse is the identity, and against what OpenGL and GLU compute from
 * the same input. Matrices are 16 floats in column-major order, so row r of column c sits at c * 4
 * + r. The random generator keeps its state between calls, so those tests seed it before relying
 * on a value. Tests on the MthGlTest fixture work with GL's current matrices, and the projection
 * ones set up the camera and run CamApply before they project.
 */
#include "gwlib/src/mth.h"

#include <GL/gl.h>
#include <GL/glu.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "gwlib/src/cam.h"
#include "tests/support/float_expect.h"
#include "tests/support/gl_fixture.h"

namespace {

// ---- random generator -----------------------------------------------------

TEST(MthRandom, ReferenceSequences) {
    struct Case {
        uint32_t seed;
        std::vector<int> values;
    };
    const Case cases[] = {
        {1, {41, 18467, 6334, 26500, 19169}},
        {0, {38, 7719, 21238}},
    };
    for (const Case& c : cases) {
        // Seeding restarts the sequence, so no case depends on how many values an earlier one
        // drew.
        MthSeedRandom(c.seed);
        for (size_t i = 0; i < c.values.size(); ++i)
            EXPECT_EQ(MthRandom(), c.values[i]) << "seed " << c.seed << " value " << i;
    }
}

// Seeds whose next value is an end of the range; the last one also has bit 31
// of the state set, which the value must not show.
TEST(MthRandom, ExtremesScaleExactly) {
    // Raw values run from 0 to 32767, and both scalings divide by 32767, so the top value reaches
    // the upper end exactly. For 32767 the float is 2 + 2 * 1 = 4, and the int is 1 + 6 * 1 = 7,
    // one past the requested 6.
    struct Case {
        uint32_t seed;
        int raw;
        float floatValue;  // MthRandomFloat(2, 4)
        int intValue;      // MthRandomInt(1, 6)
    };
    const Case cases[] = {
        {2708534849u, 0, 2.0f, 1},
        {4028364353u, 32767, 4.0f, 7},  // hi + 1 at the top of the range
        {1880880705u, 32767, 4.0f, 7},
    };
    for (const Case& c : cases) {
        MthSeedRandom(c.seed);
        EXPECT_EQ(MthRandom(), c.raw) << c.seed;
        // Each draw advances the state, so the seed is set again to give all three functions the
        // same raw value.
        MthSeedRandom(c.seed);
        EXPECT_EQ(MthRandomFloat(2, 4), c.floatValue) << c.seed;
        MthSeedRandom(c.seed);
        EXPECT_EQ(MthRandomInt(1, 6), c.intValue) << c.seed;
    }
}

TEST(MthRandom, IntTruncatesTowardZeroAndSurvivesIntEnds) {
    MthSeedRandom(1);  // first value 41
    // Truncating -9.97 gives -9, where rounding down would give -10.
    EXPECT_EQ(MthRandomInt(-10, 10), -9);  // 41 * 21 / 32767 - 10 = -9.97
    MthSeedRandom(4028364353u);            // 32767: hi + 1 does not fit an int
    // The unclamped result would be INT32_MAX + 1, so it has to be held at INT32_MAX.
    EXPECT_EQ(MthRandomInt(0, INT32_MAX), INT32_MAX);
    MthSeedRandom(2708534849u);  // 0
    // The span of the full int range is 2^32, too wide for int arithmetic. A raw 0 must still give
    // exactly the low end.
    EXPECT_EQ(MthRandomInt(INT32_MIN, INT32_MAX), INT32_MIN);
}

// ---- vectors ----------------------------------------------------------------

TEST(MthVector, Normalize) {
    // The vector is scaled in place and its old length returned: (3, 0, -4) gives 5 and becomes
    // (0.6, 0, -0.8). A zero vector stays zero and returns 0, with no division by zero.
    struct Case {
        float v[3];
        float length;
        float unit[3];
    };
    const Case cases[] = {
        {{0, 0, 0}, 0, {0, 0, 0}},
        {{2, 0, 0}, 2, {1, 0, 0}},
        {{3, 0, -4}, 5, {0.6f, 0, -0.8f}},
        {{0, -0.5f, 0}, 0.5f, {0, -1, 0}},
    };
    for (const Case& c : cases) {
        float v3[3] = {c.v[0], c.v[1], c.v[2]};
        EXPECT_FLOAT_EQ(MthNormalize3(v3), c.length);
        ExpectFloatsNear(v3, c.unit, 3, 1e-6f, "3");
        // The same case in the x/z plane for the 2-component form.
        float v2[2] = {c.v[0], c.v[2]};
        // Dropping y from the unit vector is valid here because in each case y is either 0 or the
        // only non-zero component. The last case therefore becomes a second zero-length test for
        // the 2-component form.
        const float unit2[2] = {c.unit[0], c.unit[2]};
        const float len2 = std::hypot(c.v[0], c.v[2]);
        EXPECT_FLOAT_EQ(MthNormalize2(v2), len2);
        ExpectFloatsNear(v2, unit2, 2, 1e-6f, "2");
    }
}

TEST(MthVector, DotAndCross) {
    const float a2[2] = {1, 2}, b2[2] = {3, -4};
    EXPECT_EQ(MthDot2(a2, b2), -5);
    const float a[3] = {1, 2, 3}, b[3] = {-4, 5, 6};
    EXPECT_EQ(MthDot3(a, b), 24);

    struct Case {
        float a[3], b[3], out[3];
    };
    const Case cases[] = {
        {{2, 0, 0}, {0, 3, 0}, {0, 0, 1}},
        {{0, 3, 0}, {2, 0, 0}, {0, 0, -1}},
        {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},
        {{1, 1, 0}, {2, 2, 0}, {0, 0, 0}},  // parallel: zero stays zero
    };
    for (const Case& c : cases) {
        float out[3];
        // The result is scaled to unit length: (2, 0, 0) x (0, 3, 0) is (0, 0, 6) and comes out as
        // (0, 0, 1). Swapping the operands flips the sign.
        MthCrossNormalized(out, c.a, c.b);
        ExpectFloatsNear(out, c.out, 3, 1e-6f);
    }
    float inPlace[3] = {2, 0, 0};
    const float y[3] = {0, 1, 0}, z[3] = {0, 0, 1};
    // The output is also the first operand, so writing a component before all the inputs have been
    // read would spoil the later ones.
    MthCrossNormalized(inPlace, inPlace, y);
    ExpectFloatsNear(inPlace, z, 3, 1e-6f, "out aliasing a");
}

TEST(MthVector, RotateAboutAxisIsRightHanded) {
    // Makes (r, r, r) a unit vector, like the other axes in the table.
    const float r = 1 / std::sqrt(3.0f);
    struct Case {
        float v[3], axis[3], degrees, out[3];
    };
    const Case cases[] = {
        {{1, 0, 0}, {0, 0, 1}, 90, {0, 1, 0}},
        {{0, 0, 1}, {1, 0, 0}, 90, {0, -1, 0}},
        {{1, 0, 0}, {0, 1, 0}, 90, {0, 0, -1}},
        {{1, 0, 0}, {0, 1, 0}, -90, {0, 0, 1}},
        {{1, 2, 3}, {0, 0, 1}, 180, {-1, -2, 3}},
        {{1, 2, 3}, {1, 0, 0}, 0, {1, 2, 3}},
        {{1, 0, 0}, {r, r, r}, 120, {0, 1, 0}},  // cycles the axes
        {{2, 0, 0}, {1, 0, 0}, 45, {2, 0, 0}},   // along the axis: unchanged
    };
    for (const Case& c : cases) {
        float out[3];
        MthRotateVector(out, c.v, c.axis, c.degrees);
        ExpectFloatsNear(out, c.out, 3, 1e-5f);
    }
}

// A plane is a unit normal and an offset d, with normal . p + d = 0 for points on it. The normal
// follows (b - a) x (c - a), so the order of the points picks the side it faces. In the last case
// (0, 0, -4) x (7, 0, 0) is (0, -28, 0), which gives the normal (0, -1, 0) and d = 3.
TEST(MthVector, PlaneFromPoints) {
    struct Case {
        float a[3], b[3], c[3], plane[4];
    };
    const Case cases[] = {
        {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1, 0}},
        {{0, 0, 5}, {1, 0, 5}, {0, 1, 5}, {0, 0, 1, -5}},
        {{0, 0, 5}, {0, 1, 5}, {1, 0, 5}, {0, 0, -1, 5}},  // other winding
        {{2, 0, 0}, {2, 1, 0}, {2, 0, 1}, {1, 0, 0, -2}},
        {{0, 3, 0}, {0, 3, -4}, {7, 3, 0}, {0, -1, 0, 3}},
    };
    for (const Case& c : cases) {
        float plane[4];
        MthPlaneFromPoints(plane, c.a, c.b, c.c);
        ExpectFloatsNear(plane, c.plane, 4, 1e-6f);
    }
}

TEST(MthMatrix, TransformPointAndVec4UseColumnMajor) {
    // Columns: x scaled by 2, y by 3, z by 4, translation (10, 20, 30); the last
    // row (1, 0, 0, 1) makes w depend on x.
    const float m[16] = {2, 0, 0, 1, 0, 3, 0, 0, 0, 0, 4, 0, 10, 20, 30, 1};
    const float p[3] = {1, 2, 3};
    float out3[3];
    // The point form takes w as 1 and doesn't divide by the resulting w: x is 2 * 1 + 10 = 12,
    // although the last row gives w = 2 here.
    MthTransformPoint(out3, m, p);
    const float want3[3] = {12, 26, 42};
    ExpectFloatsNear(out3, want3, 3, 0);

    const float v[4] = {1, 2, 3, 2};
    float out4[4];
    // With w = 2 the translation counts twice, so x is 2 * 1 + 2 * 10 = 22, and w is 1 * 1 + 1 * 2
    // = 3. Small whole numbers are exact in float, which allows a tolerance of 0.
    MthTransformVec4(out4, m, v);
    const float want4[4] = {22, 46, 72, 3};
    ExpectFloatsNear(out4, want4, 4, 0);
}

// ---- inverses ---------------------------------------------------------------

Mat4 Multiply(const float a[16], const float b[16]) {
    Mat4 out{};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            // Summing in double keeps the check's own rounding well below the 1e-5 allowed for the
            // inverse.
            double s = 0;
            for (int k = 0; k < 4; ++k) s += double(a[k * 4 + r]) * b[c * 4 + k];
            out[c * 4 + r] = float(s);
        }
    return out;
}

struct InverseCase {
    const char* name;
    Mat4 m;
};

// Column-major matrices, each invertible.
const InverseCase kInvertible[] = {
    {"identity", kIdentity4},
    {"rotate, scale, move", {0, 2, 0, 0, -3, 0, 0, 0, 0, 0, 0.5f, 0, 7, -8, 9, 1}},
    {"shear", {1, 0, 0, 0, 0.5f, 1, 0, 0, 0.25f, -2, 1, 0, 1, 2, 3, 1}},
    {"perspective",
     {1.866f, 0, 0, 0, 0, 3.732f, 0, 0, 0, 0, -1.00003f, -1, 0, 0, -2.00003f, 0}},
    {"dense", {4, 1, 2, 0.5f, 3, 5, 1, 2, 0, 2, 6, 1, 1, 0, 3, 7}},
    // Upper-left 2x2 block singular: only an exact method gets these right.
    {"swap x and z", {0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1}},
    {"swap x and w", {0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0}},
};

struct InverseFn {
    const char* name;
    // The output comes first and the source second; InPlace passes the same array for both.
    void (*invert)(float[16], const float[16]);
};
// Both functions face the same cases, so the affine one is also held to matrices whose last row is
// not 0, 0, 0, 1, such as the perspective and dense ones.
const InverseFn kInverses[] = {{"general", MthInvertMatrix}, {"affine", MthInvertAffine}};

TEST(MthInverse, InverseTimesMatrixIsIdentity) {
    for (const InverseFn& f : kInverses)
        for (const InverseCase& c : kInvertible) {
            float inv[16];
            f.invert(inv, c.m.data());
            const Mat4 p = Multiply(c.m.data(), inv);
            ExpectFloatsNear(p.data(), kIdentity4.data(), 16, 1e-5f, c.name);
        }
}

// A matrix with no inverse must yield the identity exactly, hence the tolerance of 0. The first
// two cases keep a usable translation, which must not leak into the result.
TEST(MthInverse, SingularGivesIdentity) {
    const InverseCase cases[] = {
        {"zero 3x3 with translation", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 5, 6, 7, 1}},
        {"flat in z", {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1, 2, 3, 1}},
        {"zero", {}},
    };
    for (const InverseFn& f : kInverses)
        for (const InverseCase& c : cases) {
            float inv[16];
            f.invert(inv, c.m.data());
            ExpectFloatsNear(inv, kIdentity4.data(), 16, 0, c.name);
        }
}

TEST(MthInverse, InPlace) {
    // The rotate, scale and move case is neither symmetric nor diagonal, so reading an element
    // that has already been overwritten would show up. The identity would hide it.
    const Mat4 m = kInvertible[1].m;
    for (const InverseFn& f : kInverses) {
        Mat4 inv = m;
        f.invert(inv.data(), inv.data());
        ExpectFloatsNear(Multiply(m.data(), inv.data()).data(), kIdentity4.data(), 16, 1e-5f,
                         f.name);
    }
}

// ---- GL-based helpers ---------------------------------------------------------

using MthGlTest = GlTest;

// Where the current modelview carries a point.
void ModelviewPoint(float out[3], const float p[3]) {
    const Mat4 mv = GlMatrix(GL_MODELVIEW_MATRIX);
    MthTransformPoint(out, mv.data(), p);
}

// A point is scaled first, then turned about z, x and y in that order, and moved last. In "move
// last", (1, 0, 0) doubles to (2, 0, 0), turns about y to (0, 0, -2), and moves by (1, 2, 3) to
// (1, 2, 1).
TEST_F(MthGlTest, ApplyTransformOrder) {
    struct Case {
        const char* name;
        Transform t;
        float p[3], out[3];
    };
    const Case cases[] = {
        {"rx then ry", {{0, 0, 0}, {90, 90, 0}, {1, 1, 1}}, {0, 0, 1}, {0, -1, 0}},
        {"rz before rx", {{0, 0, 0}, {90, 0, 90}, {1, 1, 1}}, {1, 0, 0}, {0, 0, 1}},
        {"rx before ry", {{0, 0, 0}, {90, 90, 0}, {1, 1, 1}}, {0, 1, 0}, {1, 0, 0}},
        {"scale before turn", {{0, 0, 0}, {0, 0, 90}, {2, 1, 1}}, {1, 0, 0}, {0, 2, 0}},
        {"move last", {{1, 2, 3}, {0, 90, 0}, {2, 2, 2}}, {1, 0, 0}, {1, 2, 1}},
    };
    glMatrixMode(GL_MODELVIEW);
    for (const Case& c : cases) {
        glLoadIdentity();
        MthApplyTransform(&c.t);
        float out[3];
        ModelviewPoint(out, c.p);
        ExpectFloatsNear(out, c.out, 3, 1e-5f, c.name);

        float built[16];
        MthBuildTransformMatrix(built, &c.t);
        // The modelview is read only after the build call, so this also fails if building the
        // matrix disturbs it. Starting from the identity, the two must agree bit for bit in value.
        ExpectFloatsNear(built, GlMatrix(GL_MODELVIEW_MATRIX).data(), 16, 0, c.name);
    }
}

TEST_F(MthGlTest, ApplyTransformMultipliesTheCurrentMatrixOfTheCurrentMode) {
    const Transform t = {{1, 0, 0}, {0, 0, 0}, {1, 1, 1}};
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glScalef(2, 2, 2);
    MthApplyTransform(&t);
    // The transform multiplies on the right of the existing scale, so the x translation ends up as
    // 2 * 1 = 2. Replacing the current matrix instead would leave it at 1.
    const Mat4 want = GlBuild([] {
        glScalef(2, 2, 2);
        glTranslatef(1, 0, 0);
    });
    ExpectFloatsNear(GlMatrix(GL_PROJECTION_MATRIX).data(), want.data(), 16, 0, "projection");
    ExpectFloatsNear(GlMatrix(GL_MODELVIEW_MATRIX).data(), kIdentity4.data(), 16, 0, "modelview");
}

// The pivot is subtracted before scale and turn and is not added back afterwards. In the third
// case (2, 0, 0) less the pivot is (1, 0, 0), which a quarter turn about z takes to (0, 1, 0).
TEST_F(MthGlTest, PivotIsTakenOffFirst) {
    struct Case {
        Transform t;
        float pivot[3], p[3], out[3];
    };
    const Case cases[] = {
        {kIdentityTransform, {1, 0, 0}, {0, 0, 0}, {-1, 0, 0}},
        {kIdentityTransform, {1, 0, 0}, {3, 4, 5}, {2, 4, 5}},
        {{{0, 0, 0}, {0, 0, 90}, {1, 1, 1}}, {1, 0, 0}, {2, 0, 0}, {0, 1, 0}},
        {{{5, 0, 0}, {0, 0, 0}, {2, 2, 2}}, {1, 1, 1}, {1, 1, 1}, {5, 0, 0}},
    };
    glMatrixMode(GL_MODELVIEW);
    for (const Case& c : cases) {
        glLoadIdentity();
        MthApplyTransformPivot(&c.t, c.pivot);
        float out[3];
        ModelviewPoint(out, c.p);
        ExpectFloatsNear(out, c.out, 3, 1e-5f);
    }
}

TEST_F(MthGlTest, MatrixHelpersLeaveTheModelviewStackAlone) {
    GLint depthBefore = 0, depthAfter = 0;
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // Gives the modelview a value other than the identity, so a helper that resets it is noticed.
    glTranslatef(0, 0, -7);
    const Mat4 before = GlMatrix(GL_MODELVIEW_MATRIX);
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depthBefore);

    const Mat4 a = GlBuild([] { glTranslatef(1, 0, 0); });
    const Mat4 b = GlBuild([] { glScalef(2, 2, 2); });
    float ab[16], built[16];
    MthMultiplyMatrix(ab, a.data(), b.data());
    const Transform t = {{1, 2, 3}, {10, 20, 30}, {1, 2, 3}};
    // The result isn't compared here; the call is made for its effect on the stack depth and the
    // current matrix.
    MthBuildTransformMatrix(built, &t);

    // Scaling first gives 1 * 2 + 1 = 3; the other order would give (1 + 1) * 2 = 4.
    const float p[3] = {1, 0, 0}, want[3] = {3, 0, 0};  // a x b scales first
    float out[3];
    MthTransformPoint(out, ab, p);
    ExpectFloatsNear(out, want, 3, 0, "a x b");

    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depthAfter);
    EXPECT_EQ(depthAfter, depthBefore);
    ExpectFloatsNear(GlMatrix(GL_MODELVIEW_MATRIX).data(), before.data(), 16, 0, "modelview");
}

// ---- projection to the screen ---------------------------------------------------

struct ProjectCase {
    const char* name;
    // x, y, width and height as GL takes them, with y measured from the bottom: y = 240 is the top
    // half of a 480-high window.
    int viewport[4];
    float eye[3], target[3], angles[3];
};

const ProjectCase kProjectCases[] = {
    {"default", {0, 0, 640, 480}, {0, 0, 0}, {0, 0, -1}, {0, 0, 0}},
    {"placed", {0, 0, 640, 480}, {10, 5, 20}, {1, 2, 3}, {0, 0, 0}},
    {"top half", {0, 240, 640, 240}, {-3, 8, 2}, {4, 0, -9}, {0, 0, 0}},
    {"offset", {100, 50, 300, 200}, {0, 2, 10}, {0, 0, 0}, {5, -20, 10}},
};

TEST_F(MthGlTest, ProjectToScreenMatchesGluProject) {
    const float points[][3] = {{0, 0, 0}, {1, 2, 3}, {-5, 1, -10}, {3, -2, 0.5f}, {40, 30, -200}};
    for (const ProjectCase& c : kProjectCases) {
        // Clears the previous case's camera, so each case depends only on its own values.
        CamReset();
        CamSetViewport(c.viewport[0], c.viewport[1], c.viewport[2], c.viewport[3]);
        CamSetEye(c.eye[0], c.eye[1], c.eye[2]);
        CamSetTarget(c.target[0], c.target[1], c.target[2]);
        CamSetAngles(c.angles[0], c.angles[1], c.angles[2]);
        CamApply();

        double mv[16], pr[16];
        GLint vp[4];
        glGetDoublev(GL_MODELVIEW_MATRIX, mv);
        glGetDoublev(GL_PROJECTION_MATRIX, pr);
        glGetIntegerv(GL_VIEWPORT, vp);
        for (const auto& p : points) {
            // The third row of the column-major modelview, giving the point's eye-space z. It is
            // negative in front of the camera.
            const double eyeZ = mv[2] * p[0] + mv[6] * p[1] + mv[10] * p[2] + mv[14];
            if (eyeZ > -1) continue;  // only points in front of the near plane
            double wx, wy, wz;
            ASSERT_EQ(gluProject(p[0], p[1], p[2], mv, pr, vp, &wx, &wy, &wz), GL_TRUE);
            float px[2];
            const float z = MthProjectToScreen(px, p);
            EXPECT_NEAR(px[0], wx, 0.02) << c.name;
            // gluProject measures y up from the bottom, while MthProjectToScreen measures it down
            // from the top. The flip uses the full window height of 480 even when the viewport is
            // smaller.
            EXPECT_NEAR(px[1], 480 - wy, 0.02) << c.name;
            EXPECT_NEAR(z, eyeZ, 1e-3) << c.name;
        }
    }
}

TEST_F(MthGlTest, CameraTargetProjectsToTheCentre) {
    CamReset();
    CamSetEye(10, 5, 20);
    CamSetTarget(1, 2, 3);
    CamApply();
    const float target[3] = {1, 2, 3};
    float px[2];
    const float z = MthProjectToScreen(px, target);
    EXPECT_NEAR(px[0], 320, 1e-3);
    EXPECT_NEAR(px[1], 240, 1e-3);
    // The target lies (-9, -3, -17) from the eye, a distance of sqrt(379), about 19.47. The
    // returned depth is eye-space z, so it is negative in front.
    EXPECT_NEAR(z, -std::sqrt(81.0f + 9 + 289), 1e-3);

    // The eye plus (9, 3, 17). A positive return value is how a caller can tell that a point is
    // behind the camera.
    const float behind[3] = {19, 8, 37};  // mirror of the target through the eye
    EXPECT_GT(MthProjectToScreen(px, behind), 0);
}

TEST_F(MthGlTest, WindowMatrixUsesTheCameraViewport) {
    CamReset();
    CamSetViewport(0, 240, 640, 240);
    CamApply();
    float w[16];
    MthGetWindowMatrix(w);
    // A point on the view axis lands at the viewport centre, depth by the camera's range.
    const float e[4] = {0, 0, -10, 1};
    float c[4];
    MthTransformVec4(c, w, e);
    EXPECT_NEAR(c[0] / c[3], 320, 1e-3);
    // The viewport starts at y = 240 and is 240 high, so its centre is 240 + 120 = 360, counted
    // from the bottom.
    EXPECT_NEAR(c[1] / c[3], 360, 1e-3);
    const Mat4 p = GlMatrix(GL_PROJECTION_MATRIX);
    float pe[4];
    MthTransformVec4(pe, p.data(), e);
    // Depth after the divide runs from -1 to 1 and is mapped to 1 up to 65535: -32767 + 32768 = 1
    // and 32767 + 32768 = 65535. The wider tolerance suits values of that size in float.
    EXPECT_NEAR(c[2] / c[3], 32767 * pe[2] / pe[3] + 32768, 1e-1);
}

}  // namespace
