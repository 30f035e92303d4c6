// Sparks: short bursts of streaks where a racer scrapes a wall or a rival.
#pragma once

void SparkInit();
// Starts a burst at (x, y, z); the direction is not used.
void SparkSpawn(float x, float y, float z, float dx, float dy, float dz);
// Steps and draws every live burst; called after each racer drawn.
void SparkUpdateDraw();
