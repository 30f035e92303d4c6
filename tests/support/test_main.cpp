// Entry point of every test program: the offscreen video and dummy audio
// drivers unless the caller chose others, so a plain ctest run works too.
#include <gtest/gtest.h>

#include <cstdlib>

extern "C" const char* __asan_default_options() {
    // Mesa keeps a few allocations until exit; they are not ours to report.
    return "detect_leaks=0";
}

int main(int argc, char** argv) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
