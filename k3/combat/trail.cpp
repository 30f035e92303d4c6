/*
 * Keeps the newest ten samples of each blade trail in a fixed table and draws them as two fading
 * ribbons of screen quads. A caller enables a trail, pushes one sample at a time and asks for a
 * draw; pushes to a disabled trail are dropped. The calls that touch a record go through Find,
 * whose null answer turns a bad owner or slot into a no-op. The hooks near the end are empty.
 */
#include "k3/combat/trail.h"

#include "k3/shell/pf_view.h"

namespace {

constexpr float kTrailColour[3] = {0.925f, 0.925f, 0.5f};
constexpr float kTrailAlpha = 0.8f;
constexpr float kTrailFade = 0.8f;
constexpr float kTrailDepthScale = 50.0f;
constexpr int kTrailDrawFlags = 16;  // blended

TrailRecord g_trail[kTrailOwners][kTrailSlots];
int g_drawCount[kTrailOwners][kTrailSlots];

// The mech draw passes any racer of a blade mech and any viewer; only racers
// 0 and 1 in viewports 0 and 1 have trails.
TrailRecord* Find(int owner, int slot) {
    if (owner < 0 || owner >= kTrailOwners || slot < 0 || slot >= kTrailSlots) return nullptr;
    return &g_trail[owner][slot];
}

// The ribbon quad between edges (a, b) of the newer sample and of the older.
void DrawSegment(const TrailSample& newer, const TrailSample& older, int a, int b,
                 const float* colours) {
    // The whole quad takes one depth, that of the newer sample's point a, scaled by 50.
    PfSetDepth2D(newer.point[a][2] * kTrailDepthScale);
    const float quad[8] = {newer.point[a][0], newer.point[a][1], newer.point[b][0],
                           newer.point[b][1], older.point[b][0], older.point[b][1],
                           older.point[a][0], older.point[a][1]};
    PfDrawQuad2D(quad, colours, nullptr);
}

}  // namespace

void TrailEnable(int owner, int slot) {
    TrailRecord* t = Find(owner, slot);
    // A trail that is already on keeps its samples. One that was off starts empty, or the next
    // draw would join new points to those left from before.
    if (!t || t->enabled) return;
    t->enabled = 1;
    t->count = 0;
}

void TrailDisable(int owner, int slot) {
    if (TrailRecord* t = Find(owner, slot)) t->enabled = 0;
}

void TrailReset(int owner, int slot) {
    if (TrailRecord* t = Find(owner, slot)) t->count = 0;
}

bool TrailIsEnabled(int owner, int slot) {
    const TrailRecord* t = Find(owner, slot);
    return t && t->enabled;
}

void TrailPush(int owner, const TrailSample* sample, int slot) {
    TrailRecord* t = Find(owner, slot);
    if (!t || !sample || !t->enabled) return;
    // Shifts from the old end down; going up from 0 would copy the newest sample into every place.
    for (int i = kTrailSamples - 1; i > 0; --i) t->sample[i] = t->sample[i - 1];
    t->sample[0] = *sample;
    if (t->count < uint32_t(kTrailSamples)) ++t->count;
}

void TrailDraw(int owner, int slot) {
    TrailRecord* t = Find(owner, slot);
    if (!t) return;
    ++g_drawCount[owner][slot];
    if (!t->enabled) return;
    PfSetDrawFlags(kTrailDrawFlags);
    float a = kTrailAlpha;
    float colours[16];
    for (int c = 0; c < 4; ++c)
        for (int i = 0; i < 3; ++i) colours[4 * c + i] = kTrailColour[i];
    // A section needs two samples, so a count of 0 or 1 draws nothing and 10 gives nine sections.
    // Alpha runs from 0.8 to 0.64 over the first and from 0.64 to 0.512 over the second.
    for (uint32_t k = 1; k < t->count && k < uint32_t(kTrailSamples); ++k) {
        // The newer edge at a, the older at a x 0.8.
        for (int c = 0; c < 4; ++c) colours[4 * c + 3] = c < 2 ? a : a * kTrailFade;
        const TrailSample& newer = t->sample[k - 1];
        const TrailSample& older = t->sample[k];
        DrawSegment(newer, older, 0, 1, colours);
        DrawSegment(newer, older, 2, 3, colours);
        a = a * kTrailFade;
    }
}

void TrailBeginCoursePart() {}
void TrailEndCoursePart() {}
void TrailHookA() {}
void TrailHookB() {}
void TrailHookC() {}
void TrailHookD() {}

const TrailRecord* TrailGetRecord(int owner, int slot) { return Find(owner, slot); }

int TrailGetDrawCount(int owner, int slot) {
    return Find(owner, slot) ? g_drawCount[owner][slot] : 0;
}
