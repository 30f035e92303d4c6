/*
 * Vector, matrix and random arithmetic on OpenGL's column-major layout, where m[c * 4 + r] is row
 * r, column c. Several matrix functions work through the GL matrix state and need a current
 * context, while the inverses are computed on the CPU in double. The affine inverse passes a
 * matrix with another bottom row to the general one, which works by 2x2 blocks and turns to
 * elimination when a block is singular. The random functions share one state, so each draw shifts
 * the sequence for the others.
 */
#include "gwlib/src/mth.h"

#include <GL/gl.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <utility>

#include "gwlib/src/cam.h"
#include "gwlib/src/gfx.h"

namespace {
uint32_t g_randState = 1;

// 2x2 helpers on row-major blocks {a, b, c, d} = [[a, b], [c, d]].
struct M2 {
    double a, b, c, d;
};
M2 Mul(const M2& x, const M2& y) {
    return {x.a * y.a + x.b * y.c, x.a * y.b + x.b * y.d, x.c * y.a + x.d * y.c,
            x.c * y.b + x.d * y.d};
}
double Det(const M2& x) { return x.a * x.d - x.b * x.c; }
M2 Sub(const M2& x, const M2& y) { return {x.a - y.a, x.b - y.b, x.c - y.c, x.d - y.d}; }
// x must have a nonzero determinant; MthInvertMatrix tests it before each call.
M2 Inv(const M2& x) {
    const double det = Det(x);
    return {x.d / det, -x.b / det, -x.c / det, x.a / det};
}
// Block (row r0, column c0) of a column-major 4x4 matrix.
M2 Block(const float m[16], int r0, int c0) {
    return {m[c0 * 4 + r0], m[(c0 + 1) * 4 + r0], m[c0 * 4 + r0 + 1], m[(c0 + 1) * 4 + r0 + 1]};
}
void PutBlock(float out[16], int r0, int c0, const M2& x) {
    out[c0 * 4 + r0] = float(x.a);
    out[(c0 + 1) * 4 + r0] = float(x.b);
    out[c0 * 4 + r0 + 1] = float(x.c);
    out[(c0 + 1) * 4 + r0 + 1] = float(x.d);
}
void Identity(float out[16]) {
    for (int i = 0; i < 16; ++i) out[i] = (i % 5 == 0) ? 1.0f : 0.0f;
}
// Gauss-Jordan with partial pivoting, for the matrices the block partition
// cannot take (a singular upper-left block or Schur complement, as in an axis
// swap). A singular matrix gives the identity, like the affine inverse.
void InvertByElimination(float out[16], const float m[16]) {
    // The left half is m in row order, the right half the identity. The row steps that turn the
    // left into the identity turn the right into the inverse.
    double a[4][8];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            a[r][c] = m[c * 4 + r];
            a[r][c + 4] = r == c ? 1.0 : 0.0;
        }
    for (int col = 0; col < 4; ++col) {
        int pivot = col;
        // Dividing by the largest remaining entry limits rounding error, and the column counts as
        // singular only when that entry is exactly zero.
        for (int r = col + 1; r < 4; ++r)
            if (std::fabs(a[r][col]) > std::fabs(a[pivot][col])) pivot = r;
        if (a[pivot][col] == 0.0) {
            Identity(out);
            return;
        }
        for (int c = 0; c < 8; ++c) std::swap(a[col][c], a[pivot][c]);
        const double p = a[col][col];
        for (int c = 0; c < 8; ++c) a[col][c] /= p;
        for (int r = 0; r < 4; ++r) {
            if (r == col || a[r][col] == 0.0) continue;
            const double f = a[r][col];
            for (int c = 0; c < 8; ++c) a[r][c] -= f * a[col][c];
        }
    }
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) out[c * 4 + r] = float(a[r][c + 4]);
}
}  // namespace

float MthNormalize2(float v[2]) {
    float len = std::sqrt(v[0] * v[0] + v[1] * v[1]);
    if (len != 0.0f) {
        v[0] /= len;
        v[1] /= len;
    }
    return len;
}

float MthDot2(const float a[2], const float b[2]) { return a[0] * b[0] + a[1] * b[1]; }

float MthNormalize3(float v[3]) {
    float len = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (len != 0.0f) {
        v[0] /= len;
        v[1] /= len;
        v[2] /= len;
    }
    return len;
}

float MthDot3(const float a[3], const float b[3]) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

void MthCrossNormalized(float out[3], const float a[3], const float b[3]) {
    // The product goes through x, y and z so that out may be a or b. A zero product stays zero,
    // since MthNormalize3 does not divide by a zero length.
    float x = a[1] * b[2] - a[2] * b[1];
    float y = a[2] * b[0] - a[0] * b[2];
    float z = a[0] * b[1] - a[1] * b[0];
    out[0] = x;
    out[1] = y;
    out[2] = z;
    MthNormalize3(out);
}

// Takes p with w = 1 and ignores the bottom row of m, so it suits affine matrices. The copy in r
// lets out and p be the same array.
void MthTransformPoint(float out[3], const float m[16], const float p[3]) {
    float r[3];
    for (int i = 0; i < 3; ++i) r[i] = m[12 + i] + m[i] * p[0] + m[4 + i] * p[1] + m[8 + i] * p[2];
    for (int i = 0; i < 3; ++i) out[i] = r[i];
}

void MthTransformVec4(float out[4], const float m[16], const float v[4]) {
    float r[4];
    for (int i = 0; i < 4; ++i) {
        double s = 0;
        for (int j = 0; j < 4; ++j) s += double(m[i + 4 * j]) * v[j];
        r[i] = float(s);
    }
    for (int i = 0; i < 4; ++i) out[i] = r[i];
}

// Gives a * b, so b acts on a vector first. The caller's modelview is kept by the push and pop,
// but the matrix mode stays GL_MODELVIEW.
void MthMultiplyMatrix(float out[16], const float a[16], const float b[16]) {
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadMatrixf(a);
    glMultMatrixf(b);
    glGetFloatv(GL_MODELVIEW_MATRIX, out);
    glPopMatrix();
}

// GL multiplies on the right, so a vertex meets these calls from last to first: scaled, turned
// about z, x and y, then moved.
void MthApplyTransform(const Transform* t) {
    glTranslatef(t->position[0], t->position[1], t->position[2]);
    glRotatef(t->rotation[1], 0, 1, 0);
    glRotatef(t->rotation[0], 1, 0, 0);
    glRotatef(t->rotation[2], 0, 0, 1);
    glScalef(t->scale[0], t->scale[1], t->scale[2]);
}

// The pivot is subtracted before the rest acts, so the model point at pivot lands on t->position.
void MthApplyTransformPivot(const Transform* t, const float pivot[3]) {
    MthApplyTransform(t);
    glTranslatef(-pivot[0], -pivot[1], -pivot[2]);
}

void MthBuildTransformMatrix(float out[16], const Transform* t) {
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    MthApplyTransform(t);
    glGetFloatv(GL_MODELVIEW_MATRIX, out);
    glPopMatrix();
}

void MthGetModelview(float out[16]) { glGetFloatv(GL_MODELVIEW_MATRIX, out); }
void MthGetProjection(float out[16]) { glGetFloatv(GL_PROJECTION_MATRIX, out); }

// Composes W * P, the viewport step after the projection, so one product and a divide by w take an
// eye-space point to window coordinates.
void MthGetWindowMatrix(float out[16]) {
    Camera cam;
    CamGet(&cam);
    float p[16];
    MthGetProjection(p);
    // W has rows (hw, 0, 0, cx), (0, hh, 0, cy), (0, 0, dh, dm), (0, 0, 0, 1).
    const double w[4][4] = {{cam.halfWidth, 0, 0, cam.centerX},
                            {0, cam.halfHeight, 0, cam.centerY},
                            {0, 0, cam.depthHalf, cam.depthMid},
                            {0, 0, 0, 1}};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            double s = 0;
            for (int k = 0; k < 4; ++k) s += w[r][k] * p[c * 4 + k];
            out[c * 4 + r] = float(s);
        }
}

float MthProjectToScreen(float out[2], const float p[3]) {
    int cw, ch;
    GfxGetClientSize(&cw, &ch);
    float mv[16], wp[16];
    MthGetModelview(mv);
    MthGetWindowMatrix(wp);
    const float p4[4] = {p[0], p[1], p[2], 1.0f};
    float e[4], c[4];
    MthTransformVec4(e, mv, p4);
    MthTransformVec4(c, wp, e);
    out[0] = c[0] / c[3];
    // GL counts window y from the bottom; this counts from the top. In a client area 480 high, 100
    // becomes 380.
    out[1] = float(ch) - c[1] / c[3];
    return e[2];
}

void MthInvertMatrix(float out[16], const float m[16]) {
    const M2 a = Block(m, 0, 0), b = Block(m, 0, 2), c = Block(m, 2, 0), d = Block(m, 2, 2);
    if (Det(a) == 0.0) {
        InvertByElimination(out, m);
        return;
    }
    const M2 ai = Inv(a);
    const M2 x = Mul(ai, b);
    // This is the Schur complement with its sign turned, c * a^-1 * b - d. That is why its inverse
    // is negated for the lower right block while the two off-diagonal blocks need no minus.
    const M2 s = Sub(Mul(c, x), d);
    if (Det(s) == 0.0) {
        InvertByElimination(out, m);
        return;
    }
    const M2 si = Inv(s);
    const M2 lowerLeft = Mul(si, Mul(c, ai));
    float r[16];
    PutBlock(r, 2, 2, {-si.a, -si.b, -si.c, -si.d});
    PutBlock(r, 0, 2, Mul(x, si));
    PutBlock(r, 2, 0, lowerLeft);
    PutBlock(r, 0, 0, Sub(ai, Mul(x, lowerLeft)));
    for (int i = 0; i < 16; ++i) out[i] = r[i];
}

void MthInvertAffine(float out[16], const float m[16]) {
    if (!(m[3] == 0.0f && m[7] == 0.0f && m[11] == 0.0f && m[15] == 1.0f)) {
        MthInvertMatrix(out, m);
        return;
    }
    auto e = [&](int r, int c) { return double(m[c * 4 + r]); };
    double cof[3][3];
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            // Cyclic indices carry the cofactor's sign, so no alternating factor is needed. For r
            // = 0, c = 1 the result is e(1,2) * e(2,0) - e(1,0) * e(2,2).
            int r1 = (r + 1) % 3, r2 = (r + 2) % 3, c1 = (c + 1) % 3, c2 = (c + 2) % 3;
            cof[r][c] = e(r1, c1) * e(r2, c2) - e(r1, c2) * e(r2, c1);
        }
    double det = e(0, 0) * cof[0][0] + e(0, 1) * cof[0][1] + e(0, 2) * cof[0][2];
    if (det == 0.0) {
        Identity(out);
        return;
    }
    float r[16];
    // Inverse (row i, column j) = cofactor (j, i) / det.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) r[j * 4 + i] = float(cof[j][i] / det);
    // The inverse of x -> Rx + t is x -> R^-1 x - R^-1 t, so the translation needs the 3x3 part
    // found above.
    for (int i = 0; i < 3; ++i) {
        double s = 0;
        for (int j = 0; j < 3; ++j) s += double(r[j * 4 + i]) * m[12 + j];
        r[12 + i] = float(-s);
    }
    r[3] = r[7] = r[11] = 0.0f;
    r[15] = 1.0f;
    for (int i = 0; i < 16; ++i) out[i] = r[i];
}

// The normal points to the side from which a, b, c run counter-clockwise: (0,0,0), (1,0,0),
// (0,1,0) give the normal (0,0,1). Three points on one line define no plane.
void MthPlaneFromPoints(float out[4], const float a[3], const float b[3], const float c[3]) {
    const float ab[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    const float ac[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
    float n[3];
    MthCrossNormalized(n, ab, ac);
    out[0] = n[0];
    out[1] = n[1];
    out[2] = n[2];
    out[3] = -MthDot3(n, a);
}

// axis must have unit length for this to be a pure rotation. Turning (1,0,0) by 90 degrees about z
// gives (0,1,0).
void MthRotateVector(float out[3], const float v[3], const float axis[3], float degrees) {
    const double th = degrees * kMthPi / 180.0;
    const float c = float(std::cos(th)), s = float(std::sin(th)), t = 1.0f - c;
    const float x = axis[0], y = axis[1], z = axis[2];
    const float rows[3][3] = {{x * x * t + c, x * y * t - z * s, x * z * t + y * s},
                              {x * y * t + z * s, y * y * t + c, y * z * t - x * s},
                              {x * z * t - y * s, y * z * t + x * s, z * z * t + c}};
    const float in[3] = {v[0], v[1], v[2]};
    for (int i = 0; i < 3; ++i) out[i] = MthDot3(rows[i], in);
}

void MthSeedRandom(uint32_t seed) { g_randState = seed; }

int MthRandom() {
    // Unsigned arithmetic wraps modulo 2^32, and the result is taken from the upper half. State 1
    // becomes 2745024, which returns 41.
    g_randState = g_randState * 214013u + 2531011u;
    return int((g_randState >> 16) & 0x7FFF);
}

float MthRandomFloat(float lo, float hi) {
    return float(MthRandom()) * (hi - lo) / 32767.0f + lo;
}

int MthRandomInt(int lo, int hi) {
    // Can give hi + 1 when the generator answers 32767; callers allow for it.
    const double v = double(MthRandom()) * (double(hi) - lo + 1) / 32767.0 + lo;
    // A range at the ends of int must not overflow the conversion.
    return int(std::clamp(v, double(INT_MIN), double(INT_MAX)));
}
