/*
 * Opens a window for GL drawing before each test, closes it afterwards, and reads pixels back as
 * 0xRRGGBB, flipping y where callers count from the top.
 */
#include "tests/support/gl_fixture.h"

#include <GL/gl.h>

#include <vector>

#include "gwlib/src/gfx.h"
#include "platform/plat.h"

void GlTest::SetUp() {
    ASSERT_EQ(PlatInit(), 0);
    window_ = PlatCreateWindow("test", PLAT_WINDOW_FRAMED, width_, height_);
    ASSERT_NE(window_, nullptr);
    GfxInit(window_);
}

void GlTest::TearDown() {
    // Still null if SetUp stopped before a window existed; GfxExit takes the window, so it runs
    // before the destroy.
    if (window_) {
        GfxExit(window_);
        PlatDestroyWindow(window_);
        window_ = nullptr;
    }
    PlatShutdown();
}

void GlTest::Reopen(int width, int height) {
    TearDown();
    width_ = width;
    height_ = height;
    SetUp();
}

void GlTest::ClearBlack() {
    GfxSetClearColor(0, 0, 0, 1);
    GfxClear();
}

uint32_t GlTest::Pixel(int x, int y) {
    unsigned char px[4] = {0, 0, 0, 0};
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
    return uint32_t(px[0]) << 16 | uint32_t(px[1]) << 8 | px[2];
}

// At height 480, top row 0 is GL row 479.
uint32_t GlTest::PixelTop(int x, int y) { return Pixel(x, height_ - 1 - y); }

int GlTest::CountPixels(int x, int y, int w, int h, uint32_t rgb) {
    if (w <= 0 || h <= 0) return 0;
    std::vector<unsigned char> px(size_t(w) * size_t(h) * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // GL starts at the block's bottom row: y 10 and h 20 at height 480 give 450.
    glReadPixels(x, height_ - y - h, w, h, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    int n = 0;
    for (size_t i = 0; i < px.size(); i += 4)
        n += (uint32_t(px[i]) << 16 | uint32_t(px[i + 1]) << 8 | px[i + 2]) == rgb;
    return n;
}
