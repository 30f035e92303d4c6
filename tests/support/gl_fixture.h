// A real window and GL context on SDL's offscreen driver, set up the way the
// program's system set-up does it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

struct PlatWindow;

class GlTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Opens the window at another client size (closes the current one).
    void Reopen(int width, int height);
    // Clears colour and depth to opaque black.
    static void ClearBlack();
    // RGB of the pixel at (x, y), origin bottom left.
    uint32_t Pixel(int x, int y);
    // RGB of the pixel at (x, y) in window coordinates, origin top left.
    uint32_t PixelTop(int x, int y);
    // How many pixels of the block (window coordinates, origin top left) are rgb.
    int CountPixels(int x, int y, int w, int h, uint32_t rgb);

    PlatWindow* window_ = nullptr;
    int width_ = 640, height_ = 480;
};
