// Lock-on markers: the small three-bladed mark on a locked target and the
// locking animation of three blades closing on it, drawn in 2-D over one
// viewport.
#pragma once

#include <cstdint>

// Triangles in marker units (x right, y down), three vertices {x, y, z} each;
// z is not drawn.
inline constexpr float MarkLockedShape[3][9] = {
    {0.0f, 0.0f, -1.0f, 5.0f, 8.5f, -1.0f, -5.0f, 8.5f, -1.0f},
    {0.0f, 0.0f, -1.0f, 10.0f, 0.0f, -1.0f, 5.0f, -8.5f, -1.0f},
    {0.0f, 0.0f, -1.0f, -10.0f, 0.0f, -1.0f, -5.0f, -8.5f, -1.0f},
};
inline constexpr float MarkLockingShape[3][9] = {
    {0.0f, 0.0f, -1.0f, 10.0f, -17.0f, -1.0f, -10.0f, -17.0f, -1.0f},
    {0.0f, 0.0f, -1.0f, 20.0f, 0.0f, -1.0f, 10.0f, 17.0f, -1.0f},
    {0.0f, 0.0f, -1.0f, -20.0f, 0.0f, -1.0f, -10.0f, 17.0f, -1.0f},
};

// Where one triangle goes on the 640 x 480 marker screen.
struct MarkPlacement {
    float x, y;
    float angle;  // radians
    float scaleX, scaleY;
    float alpha;
};

void MarkDrawLocked(const float point[3], int viewer);
// t: frames left until the lock holds (1..30). Returns 1.
int32_t MarkDrawLocking(const float point[3], int32_t t, int viewer);
// One white line loop; the flag is not used.
void MarkDrawTriangle(const float triangle[9], const MarkPlacement* placement, float alpha,
                      int32_t flag);
// A locking animation the game does not use: 75-degree steps, the blades
// closing with the square of the progress, at scale (w / 640, h / 480).
// Returns 1.
int32_t MarkDrawLockingAlt(const float point[3], int32_t t, int viewer);
