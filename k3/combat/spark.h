// Sparks: short bursts of streaks where a racer scrapes a wall or a rival.
#pragma once

#include <cstdint>

inline constexpr int kSparkBursts = 6;
inline constexpr int kSparkStreaks = 75;

struct SparkStreak {
    float prev[3];
    float pos[3];
    float dir[3];  // unit length at the start; bends down as it flies
    float speed;
};

struct SparkBurst {
    int32_t active;
    float origin[3];
    int32_t life;  // frames left: 30..60, and 61 when the generator gives its top value
    SparkStreak streak[kSparkStreaks];
};

// At race start: every burst inactive.
void SparkInit();
// Starts a burst at (x, y, z) in the first free slot; the direction is not
// used. With all six slots alive nothing happens.
void SparkSpawn(float x, float y, float z, float dx, float dy, float dz);
// Steps and draws every live burst; called after each racer drawn.
void SparkUpdateDraw();
void SparkStartBurst(int slot, float x, float y, float z);
// 1 while the burst lives, 0 when it has just ended (and for a bad slot).
int SparkUpdateBurst(int slot);
void SparkDrawBurst(int slot);

// Test read access: the burst of a slot (null outside 0..5), and how many
// times SparkInit ran.
const SparkBurst* SparkGetBurst(int slot);
int SparkGetInitCount();
