// Blade trails: fading ribbons of screen points, per owner (racer 0, 1) and
// slot (the viewport the points were taken in).
#pragma once

// Four screen points {x, y, depth}: 0 and 1 edge the first ribbon, 2 and 3
// the second.
struct TrailSample {
    float point[4][3];
};

void TrailEnable(int owner, int slot);
void TrailDisable(int owner, int slot);
void TrailReset(int owner, int slot);
bool TrailIsEnabled(int owner, int slot);
void TrailPush(int owner, const TrailSample* sample, int slot);
void TrailDraw(int owner, int slot);
// Hooks around a course part or the dome when the weather asks for them.
void TrailBeginCoursePart();
void TrailEndCoursePart();
