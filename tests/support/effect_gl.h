// Looking at weapon and effect draws on the offscreen GL: a fixture with the
// generated effect art in a temporary working directory, the camera the
// effect suites share, the blend function and a pixel's brightness.
#pragma once

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "gwlib/src/cam.h"
#include "gwlib/src/tex.h"
#include "k3/shell/pf_data.h"
#include "tests/support/gl_fixture.h"
#include "tests/support/temp_dir.h"
#include "tools/lib/datadir.h"
#include "tools/lib/effectgen.h"

// 640 x 480, a 60-degree view from the eye onto the target; by default from
// (0, 0, 200) onto the origin.
inline void EffectGlCamera(float ex = 0, float ey = 0, float ez = 200, float tx = 0, float ty = 0, float tz = 0) {
    CamReset();
    CamSetViewport(0, 0, 640, 480);
    CamSetPerspective(60.0f, 1.0f, 5000.0f);
    CamSetEye(ex, ey, ez);
    CamSetTarget(tx, ty, tz);
    CamApply();
}

// The blend function's source and destination factors.
inline std::vector<GLint> EffectGlBlend() {
    GLint src = 0, dst = 0;
    glGetIntegerv(GL_BLEND_SRC, &src);
    glGetIntegerv(GL_BLEND_DST, &dst);
    return {src, dst};
}

// Sum of the three channels of 0xRRGGBB.
inline int EffectGlBrightness(uint32_t rgb) { return int(rgb >> 16) + int((rgb >> 8) & 255) + int(rgb & 255); }

// The data folders with "Effect2" and "Effect" written by the art's writer;
// the texture folder chosen, as the race's loaders before the weapons leave it.
class EffectGlTest : public GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        ASSERT_TRUE(ToolMakeDataDirs(dir_.path()));
        ASSERT_TRUE(ToolWriteEffectArt("Data/TEX", nullptr, nullptr));
        PfSetDataDir(PF_DIR_TEX);
        TexSetExtension("tex");  // as the system set-up chooses it
    }

    TempDir dir_;
    WorkingDir cwd_{dir_.path()};
};
