// The attract demos' race set-ups.
#pragma once

#include <cstdint>

struct StDemoSetup {
    int32_t mode;
    int32_t playerMech;
    int32_t rivalMech;
    int32_t courseId;
    int32_t playerSpecial;
    int32_t rivalSpecial;
};

inline constexpr int kStDemoCount = 5;

// Demo n is row n - 1. All five race two humans, two racers, level 1.
inline constexpr StDemoSetup DemoSetups[kStDemoCount] = {
    {4, 4, 0, 12, 2, 100},
    {8, 8, 0, 0, 999, 100},
    {4, 5, 2, 10, 1, 101},
    {1, 1, 11, 2, 0, 0},
    {4, 10, 7, 11, 0, 0},
};

// Sets GameInfo up for attract demo `demoNumber` (1..5, the title's demo
// counter); demo 2 also loads the demo ghost. Any other number shows the
// "StSetMenu2GameInfo_Demo"/"バグです" box after keys 1, 22 and 5.
void StSetMenu2GameInfo_Demo(int32_t demoNumber);
