/*
 * Exercises the graphics module against a live GL context and compares its own getters with what
 * GL reports for the same state. The tests start with what initialisation leaves behind:
 * capabilities, blend and alpha settings, viewport and camera. They then cover the matrix state
 * after a frame ends, the colours that are kept and forwarded to GL, and which buffers the clear
 * calls write. All of them act on the context that is current, so a test that needs a fresh one or
 * another size reopens the window first.
 */
#include "gwlib/src/gfx.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include "gwlib/src/cam.h"
#include "tests/support/float_expect.h"
#include "tests/support/gl_fixture.h"

namespace {

using GfxTest = GlTest;

// GL writes nothing when a query fails, so an unknown name comes back as 0 here.
GLint GetInt(GLenum e) {
    GLint v = 0;
    glGetIntegerv(e, &v);
    return v;
}

TEST_F(GfxTest, InitSetsTheDefaultState) {
    for (GLenum cap : {GL_DEPTH_TEST, GL_ALPHA_TEST, GL_BLEND, GL_CULL_FACE, GL_NORMALIZE})
        EXPECT_TRUE(glIsEnabled(cap)) << "capability 0x" << std::hex << cap;
    EXPECT_EQ(GetInt(GL_CULL_FACE_MODE), GL_BACK);
    EXPECT_EQ(GetInt(GL_BLEND_SRC), GL_SRC_ALPHA);
    EXPECT_EQ(GetInt(GL_BLEND_DST), GL_ONE_MINUS_SRC_ALPHA);
    EXPECT_EQ(GetInt(GL_SHADE_MODEL), GL_SMOOTH);
    // An impossible start value keeps a query that wrote nothing from passing as the expected 0.
    GLfloat alphaRef = -1;
    glGetFloatv(GL_ALPHA_TEST_REF, &alphaRef);
    EXPECT_EQ(alphaRef, 0.0f);

    GLint vp[4] = {-1, -1, -1, -1};
    glGetIntegerv(GL_VIEWPORT, vp);
    EXPECT_EQ(vp[0], 0);
    EXPECT_EQ(vp[1], 0);
    EXPECT_EQ(vp[2], 640);
    EXPECT_EQ(vp[3], 480);

    EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
    // With the master switch off, an enabled light would have no visible effect yet, so the lights
    // are asked one by one.
    for (GLint i = 0; i < GetInt(GL_MAX_LIGHTS); ++i)
        EXPECT_FALSE(glIsEnabled(GL_LIGHT0 + i)) << "light " << i;
    // GL holds an error flag until it is read, so this also covers the queries made above.
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(GfxTest, InitFitsTheViewportAndCameraToTheClientArea) {
    Reopen(320, 200);
    GLint vp[4] = {};
    glGetIntegerv(GL_VIEWPORT, vp);
    EXPECT_EQ(vp[2], 320);
    EXPECT_EQ(vp[3], 200);
    Camera cam;
    CamGet(&cam);
    const float wantViewport[4] = {0, 0, 320, 200};
    ExpectFloatsNear(cam.viewport, wantViewport, 4, 0);
    // The centre is half the client size: 320 / 2 = 160 and 200 / 2 = 100.
    EXPECT_EQ(cam.centerX, 160);
    EXPECT_EQ(cam.centerY, 100);
}

TEST_F(GfxTest, SizesAndHandles) {
    int w = 0, h = 0;
    GfxGetClientSize(&w, &h);
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 480);
    int ow = 0, oh = 0;
    GfxGetWindowSize(&ow, &oh);
    // A window's outer size takes in its frame and title bar, so it can equal the client area but
    // not be smaller.
    EXPECT_GE(ow, w);
    EXPECT_GE(oh, h);
    EXPECT_EQ(GfxGetWindow(), window_);
    EXPECT_NE(GfxGetDC(), nullptr);
}

TEST_F(GfxTest, EndFrameLeavesTheModelviewAtIdentity) {
    struct Case {
        const char* name;
        // Lambdas without captures convert to this plain function pointer, which lets the table
        // hold them.
        void (*leave)();
    };
    const Case cases[] = {
        {"changed", [] { glTranslatef(1, 2, 3); }},
        {"pushed and changed",
         [] {
             // Leaves the stack one level deeper with a rotated top; the loop after the checks
             // pops the surplus so the next case starts level.
             glPushMatrix();
             glRotatef(30, 0, 1, 0);
         }},
        {"projection mode current",
         [] {
             // With the projection current, loading an identity without first choosing the
             // modelview would wipe the projection instead.
             glRotatef(30, 0, 1, 0);
             glMatrixMode(GL_PROJECTION);
         }},
    };
    for (const Case& c : cases) {
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        // A projection that differs from the identity makes an accidental reset show in the
        // comparison below.
        glOrtho(0, 640, 0, 480, -1, 1);
        const Mat4 projection = GlMatrix(GL_PROJECTION_MATRIX);
        glMatrixMode(GL_MODELVIEW);
        c.leave();
        GfxEndFrame();
        EXPECT_EQ(GetInt(GL_MATRIX_MODE), GL_MODELVIEW) << c.name;
        ExpectFloatsNear(GlMatrix(GL_MODELVIEW_MATRIX).data(), kIdentity4.data(), 16, 0, c.name);
        ExpectFloatsNear(GlMatrix(GL_PROJECTION_MATRIX).data(), projection.data(), 16, 0, c.name);
        while (GetInt(GL_MODELVIEW_STACK_DEPTH) > 1) glPopMatrix();
    }
}

// The clear colour and the global ambient are kept by the module and passed to GL.
struct KeptColour {
    const char* name;
    void (*set4)(float, float, float, float);
    void (*setArray)(const float[4]);
    void (*get)(float[4]);
    // Name under which GL returns its own copy of the same four floats.
    GLenum glQuery;
};
const KeptColour kKeptColours[] = {
    {"clear colour", GfxSetClearColor, GfxSetClearColorArray, GfxGetClearColor,
     GL_COLOR_CLEAR_VALUE},
    {"ambient", GfxSetAmbientRgba, GfxSetAmbient, GfxGetAmbient, GL_LIGHT_MODEL_AMBIENT},
};

TEST_F(GfxTest, ColoursAreKeptAndPassedToGl) {
    const float zero[4] = {0, 0, 0, 0};
    // These fractions are exact in binary, so they can be compared with no tolerance. The two
    // colours differ in all four components, so the array setter cannot pass on what the first
    // setter left.
    const float a[4] = {0.25f, 0.5f, 0.75f, 1}, b[4] = {1, 0, 0.125f, 0.5f};
    for (const KeptColour& k : kKeptColours) {
        float got[4] = {-1, -1, -1, -1}, gl[4] = {-1, -1, -1, -1};
        k.get(got);
        ExpectFloatsNear(got, zero, 4, 0, k.name);
        k.set4(a[0], a[1], a[2], a[3]);
        k.get(got);
        glGetFloatv(k.glQuery, gl);
        ExpectFloatsNear(got, a, 4, 0, k.name);
        ExpectFloatsNear(gl, a, 4, 0, k.name);
        k.setArray(b);
        k.get(got);
        glGetFloatv(k.glQuery, gl);
        ExpectFloatsNear(got, b, 4, 0, k.name);
        ExpectFloatsNear(gl, b, 4, 0, k.name);
    }
    // GL's own clear colour is black too before any set.
    Reopen(640, 480);
    float gl[4] = {-1, -1, -1, -1};
    glGetFloatv(GL_COLOR_CLEAR_VALUE, gl);
    ExpectFloatsNear(gl, zero, 4, 0, "GL clear colour");
    // A new context starts from nothing kept.
    for (const KeptColour& k : kKeptColours) {
        float got[4] = {-1, -1, -1, -1};
        k.get(got);
        ExpectFloatsNear(got, zero, 4, 0, k.name);
    }
}

// Each clear touches only its own buffers: colour starts green, depth at 0.5.
TEST_F(GfxTest, ClearsTouchTheirOwnBuffers) {
    struct Case {
        const char* name;
        void (*clear)();
        // Whether the call is expected to replace that buffer's contents.
        bool colour, depth;
    };
    const Case cases[] = {
        {"both", GfxClear, true, true},
        {"depth", GfxClearDepth, false, true},
        {"colour", GfxClearColorBuffer, true, false},
    };
    for (const Case& c : cases) {
        glClearColor(0, 1, 0, 1);
        glClearDepth(0.5);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        // Puts the clear depth back to 1, so a depth of 0.5 afterwards means the buffer was left
        // alone.
        glClearDepth(1.0);
        GfxSetClearColor(1, 0, 0, 1);
        c.clear();
        // Red means the colour buffer was cleared by the call, green that it kept the prepared
        // contents.
        EXPECT_EQ(Pixel(10, 10), c.colour ? 0xFF0000u : 0x00FF00u) << c.name;
        float depth = -1;
        glReadPixels(10, 10, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
        // A fixed-point depth buffer cannot hold 0.5 exactly, hence the tolerance.
        EXPECT_NEAR(depth, c.depth ? 1.0f : 0.5f, 1e-3f) << c.name;
    }
}

}  // namespace
