#include "tests/support/gl_fixture.h"

#include <GL/gl.h>

#include "gwlib/src/gfx.h"
#include "platform/plat.h"

void GlTest::SetUp() {
    ASSERT_EQ(PlatInit(), 0);
    window_ = PlatCreateWindow("test", PLAT_WINDOW_FRAMED, width_, height_);
    ASSERT_NE(window_, nullptr);
    GfxInit(window_);
}

void GlTest::TearDown() {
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

uint32_t GlTest::Pixel(int x, int y) {
    unsigned char px[4] = {0, 0, 0, 0};
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
    return uint32_t(px[0]) << 16 | uint32_t(px[1]) << 8 | px[2];
}
