/*
 * Opens and closes the GL context of one window and sets the GL state that drawing starts from.
 * The window and context are kept in file variables, which the size queries, the buffer swap and
 * GfxExit use, so GfxInit has to run before them. The clear colour and global ambient are stored
 * here as well as sent to GL, and the getters answer from the stored copies.
 */
#include "gwlib/src/gfx.h"

#include <GL/gl.h>

#include "gwlib/src/cam.h"
#include "gwlib/src/lit.h"
#include "gwlib/src/mth.h"
#include "gwlib/src/prim.h"
#include "gwlib/src/tex.h"
#include "platform/plat.h"

namespace {
PlatWindow* g_window = nullptr;
PlatGLContext* g_context = nullptr;
constexpr float kBlack[4] = {0, 0, 0, 0};
float g_clearColor[4] = {0, 0, 0, 0};
float g_ambient[4] = {0, 0, 0, 0};

void Copy4(float dst[4], const float src[4]) {
    for (int i = 0; i < 4; ++i) dst[i] = src[i];
}
}  // namespace

void GfxInit(PlatWindow* window) {
    // A context that cannot be made leaves the later GL calls without effect.
    g_context = PlatGLCreateContext(window);
    // A new context clears with black and has no ambient set by us yet.
    Copy4(g_clearColor, kBlack);
    Copy4(g_ambient, kBlack);

    glEnable(GL_DEPTH_TEST);
    glEnable(GL_ALPHA_TEST);
    glEnable(GL_BLEND);
    glEnable(GL_CULL_FACE);
    glShadeModel(GL_SMOOTH);
    // Scaling in the modelview matrix also scales normals; GL_NORMALIZE brings them back to unit
    // length so that lighting keeps its strength.
    glEnable(GL_NORMALIZE);
    glCullFace(GL_BACK);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);

    CamReset();
    int w, h;
    PlatGetClientSize(window, &w, &h);
    CamSetViewport(0, 0, w, h);
    LitInit();
    PrimSet3DMode();
    MthSeedRandom(PlatGetTicks());
    g_window = window;

    // Against a reference of 0, GL_GEQUAL holds for every alpha value, so the alpha test enabled
    // above rejects nothing until stricter settings arrive.
    TexSetAlphaTest(GL_GEQUAL, 0.0f);
    TexSetFilters(GL_NEAREST, GL_NEAREST);
    TexSetWraps(GL_REPEAT, GL_REPEAT);
    TexSetEnvMode(2);
    TexSetTexGen(0);
    TexSetMatrix(&kIdentityTransform);
}

void GfxExit(PlatWindow*) {
    PlatGLDeleteContext(g_context);
    g_context = nullptr;
    g_window = nullptr;
}

void GfxGetClientSize(int* width, int* height) { PlatGetClientSize(g_window, width, height); }
void GfxGetWindowSize(int* width, int* height) { PlatGetWindowSize(g_window, width, height); }
PlatWindow* GfxGetWindow() { return g_window; }
PlatGLContext* GfxGetDC() { return g_context; }

void GfxClear() { glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT); }
void GfxClearDepth() { glClear(GL_DEPTH_BUFFER_BIT); }
void GfxClearColorBuffer() { glClear(GL_COLOR_BUFFER_BIT); }

void GfxEndFrame() {
    glFlush();
    PlatGLSwap(g_window);
    // Leaves an identity modelview as the current matrix, so the next frame does not build on this
    // frame's transforms.
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

void GfxSetClearColor(float r, float g, float b, float a) {
    const float c[4] = {r, g, b, a};
    Copy4(g_clearColor, c);
    glClearColor(r, g, b, a);
}
void GfxSetClearColorArray(const float c[4]) { GfxSetClearColor(c[0], c[1], c[2], c[3]); }
void GfxGetClearColor(float out[4]) { Copy4(out, g_clearColor); }

void GfxSetAmbient(const float c[4]) {
    Copy4(g_ambient, c);
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, g_ambient);
}
void GfxSetAmbientRgba(float r, float g, float b, float a) {
    const float c[4] = {r, g, b, a};
    GfxSetAmbient(c);
}
void GfxGetAmbient(float out[4]) { Copy4(out, g_ambient); }
