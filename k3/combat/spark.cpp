/*
 * Keeps a fixed pool of spark bursts that are claimed, flown and drawn as additive lines.
 * SparkSpawn fills the first inactive slot; SparkUpdateDraw then steps each active burst and draws
 * it only if it still lives. The pool is state shared by all these functions, and a slot becomes
 * free again through its own countdown or through SparkInit.
 */
#include "k3/combat/spark.h"

#include <GL/gl.h>

#include "gwlib/src/cam.h"
#include "gwlib/src/mth.h"
#include "gwlib/src/prim.h"
#include "k3/shell/pf_obj.h"

namespace {

constexpr int kSparkLifeMin = 30, kSparkLifeMax = 60;
constexpr float kSparkSpeedMin = 50.0f, kSparkSpeedMax = 100.0f;
constexpr float kSparkDrag = 0.85f;
constexpr float kSparkFall = 0.2f;
constexpr float kSparkHead[4] = {0.925f, 0.925f, 0.5f, 1.0f};
constexpr int kSparkLineFlags = 16;

SparkBurst g_burst[kSparkBursts];
int g_initCount = 0;

bool IsSlot(int slot) { return slot >= 0 && slot < kSparkBursts; }

}  // namespace

void SparkInit() {
    for (SparkBurst& b : g_burst) {
        b.active = 0;
        b.life = 0;
    }
    ++g_initCount;
}

void SparkSpawn(float x, float y, float z, float, float, float) {
    for (int i = 0; i < kSparkBursts; ++i) {
        if (g_burst[i].active) continue;
        SparkStartBurst(i, x, y, z);
        return;
    }
}

void SparkUpdateDraw() {
    for (int i = 0; i < kSparkBursts; ++i)
        if (g_burst[i].active && SparkUpdateBurst(i)) SparkDrawBurst(i);
}

void SparkStartBurst(int slot, float x, float y, float z) {
    if (!IsSlot(slot)) return;
    SparkBurst& b = g_burst[slot];
    b.active = 1;
    b.origin[0] = x;
    b.origin[1] = y;
    b.origin[2] = z;
    b.life = PfRandInt(kSparkLifeMin, kSparkLifeMax);
    for (SparkStreak& s : b.streak) {
        for (int k = 0; k < 3; ++k) s.prev[k] = s.pos[k] = b.origin[k];
        // One draw per statement: the generator's order is part of the burst.
        s.dir[0] = PfRandFloat(-1.0f, 1.0f);
        s.dir[1] = PfRandFloat(-1.0f, 1.0f);
        s.dir[2] = PfRandFloat(-1.0f, 1.0f);
        MthNormalize3(s.dir);
        s.speed = PfRandFloat(kSparkSpeedMin, kSparkSpeedMax);
    }
}

int SparkUpdateBurst(int slot) {
    if (!IsSlot(slot)) return 0;
    SparkBurst& b = g_burst[slot];
    // A burst started with life 30 is drawn on 30 calls, while life runs from 29 down to 0; the
    // 31st call takes it to -1 and frees the slot.
    b.life = b.life - 1;
    if (b.life < 0) {
        b.active = 0;
        return 0;
    }
    for (SparkStreak& s : b.streak) {
        for (int k = 0; k < 3; ++k) {
            s.prev[k] = s.pos[k];
            s.pos[k] = s.pos[k] + s.dir[k] * s.speed;
        }
        // Drag acts after the move, so a speed of 100 is followed by 85, then 72.25. The direction
        // is not normalised again, so its downward part grows by 0.2 each step.
        s.speed = s.speed * kSparkDrag;
        s.dir[1] = s.dir[1] - kSparkFall;
    }
    return 1;
}

void SparkDrawBurst(int slot) {
    if (!IsSlot(slot)) return;
    CamApply();
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    for (const SparkStreak& s : g_burst[slot].streak) {
        const float points[6] = {s.pos[0], s.pos[1], s.pos[2], s.prev[0], s.prev[1], s.prev[2]};
        float colours[8] = {kSparkHead[0], kSparkHead[1], kSparkHead[2], kSparkHead[3], 1.0f};
        // The tail keeps full red while green, blue and alpha are drawn anew each time, so drawing
        // advances the generator too.
        colours[5] = PfRandFloat(0.0f, 1.0f);
        colours[6] = PfRandFloat(0.0f, 1.0f);
        colours[7] = PfRandFloat(0.0f, 1.0f);
        const PrimArray line = {2, points, colours, nullptr};
        PrimDraw3DLines(&line, kSparkLineFlags);
    }
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

const SparkBurst* SparkGetBurst(int slot) { return IsSlot(slot) ? &g_burst[slot] : nullptr; }

int SparkGetInitCount() { return g_initCount; }
