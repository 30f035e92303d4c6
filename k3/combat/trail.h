// Blade trails: fading ribbons of screen points, per owner (racer 0, 1) and
// slot (the viewport the points were taken in).
#pragma once

#include <cstdint>

inline constexpr int kTrailOwners = 2;
inline constexpr int kTrailSlots = 2;
inline constexpr int kTrailSamples = 10;

// Four screen points {x, y, depth}: 0 and 1 edge the first ribbon, 2 and 3
// the second.
struct TrailSample {
    float point[4][3];
};

// One owner's trail in one slot; sample 0 is the newest.
struct TrailRecord {
    uint8_t enabled;
    uint32_t count;  // 0..10
    TrailSample sample[kTrailSamples];
};

// Owners and slots outside 0..1 are ignored (reads give false or null).
void TrailEnable(int owner, int slot);
void TrailDisable(int owner, int slot);
void TrailReset(int owner, int slot);
bool TrailIsEnabled(int owner, int slot);
void TrailPush(int owner, const TrailSample* sample, int slot);
void TrailDraw(int owner, int slot);
// Hooks around a course part or the dome when the weather asks for them.
void TrailBeginCoursePart();
void TrailEndCoursePart();
void TrailHookA();
void TrailHookB();
void TrailHookC();
void TrailHookD();

// Test read access: the record of owner and slot (null outside 0..1), and
// how often TrailDraw was asked for it.
const TrailRecord* TrailGetRecord(int owner, int slot);
int TrailGetDrawCount(int owner, int slot);
