// Element-wise float comparisons and GL matrix read-back for the math, camera
// and GL suites.
#pragma once

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <array>

using Mat4 = std::array<float, 16>;

inline void ExpectFloatsNear(const float* got, const float* want, int n, float tol,
                             const char* what = "") {
    for (int i = 0; i < n; ++i)
        EXPECT_NEAR(got[i], want[i], tol) << what << " element " << i;
}

// The current matrix of a stack (GL_MODELVIEW_MATRIX, GL_PROJECTION_MATRIX).
inline Mat4 GlMatrix(GLenum which) {
    Mat4 m{};
    glGetFloatv(which, m.data());
    return m;
}

// What GL builds from a sequence of matrix calls, on a scratch modelview level.
template <typename F>
Mat4 GlBuild(F&& calls) {
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    calls();
    const Mat4 m = GlMatrix(GL_MODELVIEW_MATRIX);
    glPopMatrix();
    return m;
}

inline constexpr Mat4 kIdentity4 = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
