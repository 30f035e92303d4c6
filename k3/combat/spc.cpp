/*
 * Flies and draws three homing weapons: a missile volley, a rocket swarm and a ground shot that
 * hugs the terrain. Each has a create, fire, update and draw function working on one record, which
 * is reached from its WeaponObject header by a type check. Firing only arms the record; the update
 * then launches or forms the projectiles, moves and steers them, tests racers before walls, and
 * spends a travel budget. The draw reads what the update left, and clears the hit flag that grants
 * a struck projectile one more draw. Speeds come from the course class, offsets and counts mostly
 * from tables keyed by mech.
 */
#include "k3/combat/spc.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "gwlib/src/mth.h"
#include "k3/combat/lock.h"
#include "k3/combat/se.h"
#include "k3/combat/wpn.h"
#include "k3/race/coll.h"
#include "k3/race/geom.h"
#include "k3/race/mdl.h"
#include "k3/race/race.h"
#include "k3/race/rcam.h"
#include "k3/race/rcr.h"
#include "k3/shell/gameinfo.h"
#include "k3/shell/pf_obj.h"
#include "k3/shell/pf_view.h"

// The plane is stored as normal and distance term, the latter being minus the dot product of
// normal and hit point: a hit at z = 5 with normal (0, 0, 1) gives {0, 0, 1, -5}.
void SpcIntersectSegmentPlane(float out[3], const float a[3], const float b[3], const float wallHit[6]) {
    const float* n = wallHit + 3;
    const float plane[4] = {n[0], n[1], n[2], -MthDot3(n, wallHit)};
    // A parallel segment leaves no crossing; the wall test's own point stands in.
    if (!GeoIntersectSegmentPlane(plane, a, b, out))
        for (int k = 0; k < 3; ++k) out[k] = wallHit[k];
}

namespace {

constexpr int kTexturedBlended = 24;  // draw flags of the volley and the ground shot
constexpr int kRocketDrawFlags = 16;
constexpr int kModelDrawMode = 5;
constexpr int kEnvModulate = 1, kEnvBlendWhite = 2;
constexpr float kHitRadius = 2.0f;

// Weapon sound codes.
constexpr int32_t kSeVolley = 4, kSeSwarm = 5, kSeBlade = 6, kSeWall = 12, kSeHit = 13;
// The ground shot's flight loop: racer 0, any other owner.
constexpr int32_t kShotLoopFirst = 19, kShotLoopOther = 40;

// Top speed and acceleration by course class, in steps of kSpeedUnit per race step.
constexpr double kTopSpeedByClass[3] = {6000, 4500, 8000};
constexpr double kAccelByClass[3] = {200, 150, 350};
// For class 0 this gives a top speed of 6000 x 0.00926 = 55.56 units per step and an acceleration
// of 200 x 0.00926 = 1.852.
constexpr double kSpeedUnit = 0.00926;

// The volley by mech: launch step of missile i = stagger x i; the looping
// launch sound stops when the last missile's counter reaches stopAt.
struct VolleyRow {
    // A stopAt of -1 never matches, because counters run upwards from 0; those rows rely on the
    // missiles' ends to stop the sound. With stagger 5, the last of six missiles launches at step
    // 25 and stopAt 27 follows two steps later.
    int32_t mech, count, ribbonLength, stagger, stopAt;
    float offset[kSpcMissiles][3];
};
constexpr VolleyRow kVolleyTable[] = {
    {1, 2, 35, 0, -1, {{10, 60, -80}, {-10, 60, -80}}},
    {3, 6, 3, 5, 27, {{20, 70, -30}, {20, 70, -30}, {20, 70, -30}, {20, 70, -30}, {20, 70, -30}, {20, 70, -30}}},
    {7, 4, 3, 5, 22, {{0, 65, -40}, {0, 65, -40}, {0, 65, -40}, {0, 65, -40}}},
    {10, 2, 35, 0, -1, {{5, 60, -30}, {-5, 60, -30}}},
    {11, 2, 35, 0, -1, {{5, 90, -15}, {-5, 90, -15}}},
};
constexpr float kVolleyOffsetScale = 0.8f;

// The swarm by mech (x, y; z is the same for all): rocket i launches at step
// launchEvery x i, never for 0. The last row serves every other mech.
struct SwarmRow {
    int32_t mech, count, launchEvery;
    float offset[kSpcRockets][2];
};
constexpr SwarmRow kSwarmTable[] = {
    {5, 12, 3, {{-15, 30}, {15, 30}, {-20, 30}, {20, 30}, {-15, 40}, {15, 40}, {-10, 40}, {10, 40}, {-15, 50}, {15, 50}, {-20, 50}, {20, 50}}},
    {6, 8, 4, {{-10, 16}, {10, 16}, {-10, 16}, {10, 16}, {-10, 16}, {10, 16}, {-10, 16}, {10, 16}}},
    {-1, 2, 0, {{-4, 16}, {4, 16}}},
};
constexpr float kRocketZ = -25.25f;
constexpr float kSwarmOffsetScale = 1.25f;

// Already scaled, unlike the table offsets: the result is (0, 50, -125), and the 50 also serves as
// the riding height in flight.
constexpr float kShotOffset[3] = {0.0f * 1.25f, 40.0f * 1.25f, -100.0f * 1.25f};

// Sprite sheets of the "Effect2" atlas.
constexpr SpriteShape kMissileSheet[] = {
    {4, 4, 2, 2, 0.5f, 0, 0.75f, 0.25f, 0},
    {4, 4, 2, 2, 0.75f, 0, 1, 0.25f, 0},
    {2, 2, 1, 1, 0, 0.25f, 0.25f, 0.5f, 0},
};
constexpr SpriteShape kSmokeSheet[] = {
    {4, 4, 2, 2, 0.015f, 0.015f, 0.235f, 0.235f, 0},
};
constexpr SpriteShape kFormingSheet[] = {
    {4, 4, 2, 2, 0.25f, 0.25f, 0.5f, 0.5f, 0},
};
// The draw uses the body index as the frame, so this sheet needs a row for each of the
// kSpcShotBodies bodies.
constexpr SpriteShape kShotSheet[] = {
    {4, 4, 2, 2, 0, 0, 0.25f, 0.25f, 0},
    {4, 4, 2, 2, 0.5f, 0, 0.75f, 0.25f, 0},
    {4, 4, 2, 2, 0.75f, 0, 1, 0.25f, 0},
    {4, 4, 2, 2, 0.5f, 0, 0.75f, 0.25f, 0},
    {4, 4, 2, 2, 0.75f, 0, 1, 0.25f, 0},
};
constexpr float kRibbonUv[8] = {0.75f, 0.125f, 1, 0.125f, 1, 0.125f, 0.75f, 0.125f};
constexpr float kBladeTrailUv[8] = {0.5f, 0.75f, 1, 0.75f, 1, 0.75f, 0.5f, 0.75f};

// ---- shared pieces ------------------------------------------------------------------

int32_t Mode() { return GameInfoGet(0, 0, 0); }
// Clamped so that a racer number accepted by InRace also stays below kWpnRacers.
int32_t RacerCount() { return std::clamp(RaceGetContext()->racerCount, 0, kWpnRacers); }
bool InRace(int32_t n) { return n >= 0 && n < RacerCount(); }

// A class outside 0..2 falls back to row 0, which keeps the speed tables from being read out of
// bounds.
int CourseClass() {
    const int32_t c = RaceGetContext()->courseClass;
    return c >= 0 && c < 3 ? c : 0;
}
float TopSpeed() { return float(kTopSpeedByClass[CourseClass()] * kSpeedUnit); }
float Accel() { return float(kAccelByClass[CourseClass()] * kSpeedUnit); }

// The direction must have unit length for speed to be the distance covered; the updates normalise
// it again after steering for this reason.
void Step(float pos[3], const float dir[3], float speed) {
    for (int k = 0; k < 3; ++k) pos[k] = pos[k] + speed * dir[k];
}

// Where a target homes to; false when the code names no racer of the race.
bool TargetPos(int32_t target, float out[3]) {
    // On false the output is left unwritten, so callers set their target to -1 and read the
    // position only while a target remains.
    if (!InRace(target)) return false;
    LockGetTargetPos(target, out);
    return true;
}

// Sections move back one; section 0 is then written anew.
void ShiftSections(SpcSection* sections, int length) {
    // The ranges overlap, hence memmove. With length 35, 34 sections move and the oldest drops
    // off; section 0 still holds its old copy until WriteSection replaces it.
    if (length > 1) std::memmove(sections + 1, sections, sizeof(SpcSection) * size_t(length - 1));
}

// Section 0 around the point: s is the direction turned about the vertical.
void WriteSection(SpcSection* out, const float pos[3], const float dir[3], float half) {
    // Flying along (0, 0, -1) with half 10 gives s = (1, 0, 0): two points 10 to either side of
    // the position, then two 10 above and below it.
    const float s[3] = {-dir[2], dir[1], dir[0]};
    for (int k = 0; k < 3; ++k) {
        const float up = k == 1 ? half : 0.0f;
        (*out)[0][k] = pos[k] + half * s[k];
        (*out)[1][k] = pos[k] - half * s[k];
        (*out)[2][k] = pos[k] + up;
        (*out)[3][k] = pos[k] - up;
    }
}

void WallBurst(int32_t owner, const float from[3], const float to[3], const float hit[6]) {
    WpnSpawnBurst(from, to, hit, 0);
    WpnPlaySeAudible(owner, kSeWall);
}

// Energy and charge of the struck racer, then the hit reaction and its sound.
void Strike(int32_t j, float energy, const float from[3], const float at[3], int32_t effect,
            float damage, float speedFactor) {
    RcrDamage(j, energy, 1);
    LockCutCharge(j);
    WpnApplyHit(j, 1, from, at, effect, damage, speedFactor);
    WpnPlaySeAudible(j, kSeHit);
}

void Billboard(const float pos[3], float scale, const SpriteShape* sheet, int frame, float grey = 1.0f,
               float alpha = 1.0f) {
    WpnDrawEffectSprite(pos, scale, scale, 0.0f, sheet, frame, grey, alpha);
}

// Two quads per pair of sections, the pairs fading by decay after the second.
void DrawRibbon(const SpcSection* sections, int32_t count, float decay, const float uv[8]) {
    // Each pair starts at the alpha where the last one ended, so the ribbon has no visible steps.
    // With decay 0.92 the pairs run 1 to 1, 1 to 0.92, then 0.92 to 0.8464. Fewer than two
    // sections draw nothing.
    float alpha = 1.0f;
    for (int32_t k = 0; k + 1 < count; ++k) {
        const float a0 = alpha;
        const float a1 = k >= 1 ? alpha * decay : alpha;
        const float c0[4] = {1, 1, 1, a0}, c1[4] = {1, 1, 1, a1};
        WpnDrawSectionBands(sections[k], sections[k + 1], c0, c1, uv);
        alpha = a1;
    }
}

// Shown while alive and once more after a racer hit.
bool TakeDrawn(int32_t active, int32_t* hit) {
    // Asking also consumes the hit flag, so call this once per projectile in a draw: a second call
    // after a strike would answer false.
    if (active) return true;
    if (!*hit) return false;
    *hit = 0;
    return true;
}

const VolleyRow& VolleyRowOf(int32_t mech) {
    for (const VolleyRow& row : kVolleyTable)
        if (row.mech == mech) return row;
    return kVolleyTable[0];  // mech 1's row serves every unlisted mech
}

const SwarmRow& SwarmRowOf(int32_t mech) {
    for (const SwarmRow& row : kSwarmTable)
        if (row.mech == mech) return row;
    // The fallback is picked by index, so a row inserted before it means changing this number too.
    return kSwarmTable[2];
}

bool MissilesZeroToThreeDown(const SpcMissileVolley& v) {
    for (int i = 0; i < 4; ++i)
        if (v.missiles[i].active) return false;
    return true;
}

bool RocketsZeroAndOneDown(const SpcRocketSwarm& w) { return !w.rockets[0].active && !w.rockets[1].active; }

void EndRocket(SpcRocketSwarm* w, SpcRocket* k) {
    // Cleared before the test so that the ending rocket itself counts as down.
    k->active = 0;
    if (RocketsZeroAndOneDown(*w)) WpnStopSe(w->head.racer, kSeSwarm);
}

void StopShotLoop(const SpcGroundShot& g) {
    // The choice by owner must match the one made when SpcUpdateGroundShot starts the loop, or the
    // wrong sound would be stopped.
    SeStop(0, g.head.racer == 0 ? kShotLoopFirst : kShotLoopOther);
    WpnStopSe(g.head.racer, kSeBlade);
}

}  // namespace

// Looks at every slot of the arrays, also those past the record's count; these start zeroed and
// are not launched by the updates here. A null object or a type outside 4..11 is never ready.
bool SpcIsReady(const WeaponObject* object) {
    if (!object) return false;
    if (const auto* v = SpcAs<SpcMissileVolley>(object, 4)) {
        for (const SpcMissile& m : v->missiles)
            if (m.active) return false;
        return true;
    }
    if (const auto* w = SpcAs<SpcRocketSwarm>(object, 5)) {
        for (const SpcRocket& k : w->rockets)
            if (k.active) return false;
        return true;
    }
    if (const auto* g = SpcAs<SpcGroundShot>(object, 6)) return !g->inFlight;
    if (object->type >= 7 && object->type <= 11) return SpcIsReadyShots(object);
    return false;
}

// ---- type 4, the missile volley -------------------------------------------------------

WeaponObject* SpcCreateMissileVolley(int32_t racer) {
    // Offsets and speeds are stored per missile here, once, and firing leaves them alone. The
    // header is the record's first member, which is what lets SpcAs turn the returned pointer back
    // into the record.
    auto* v = SpcAllocRecord<SpcMissileVolley>(4, racer);
    if (!v) return nullptr;
    const VolleyRow& row = VolleyRowOf(MdlGetMechId(racer));
    v->count = row.count;
    v->ribbonLength = row.ribbonLength;
    for (int i = 0; i < row.count; ++i) {
        SpcMissile& m = v->missiles[i];
        for (int k = 0; k < 3; ++k) m.offset[k] = row.offset[i][k] * kVolleyOffsetScale;
        m.topSpeed = TopSpeed();
        m.accel = Accel();
    }
    return &v->head;
}

// Does no launching itself: it rewinds the counters, and SpcUpdateMissileVolley launches each
// missile when its counter reaches the scheduled step. The fired flag is not lowered afterwards,
// but counters keep growing past their launch step, so a missile launches once per fire.
void SpcFireMissileVolley(WeaponObject* object) {
    auto* v = SpcAs<SpcMissileVolley>(object, 4);
    if (!v || !SpcIsReady(object) || WpnGetStunTimer(v->head.racer) > 0) return;
    for (int i = 0; i < std::clamp(v->count, 0, kSpcMissiles); ++i) v->missiles[i].frameCounter = 0;
    v->fired = 1;
}

void SpcUpdateMissileVolley(WeaponObject* object) {
    auto* v = SpcAs<SpcMissileVolley>(object, 4);
    if (!v || !v->fired || !InRace(v->head.racer)) return;
    const int32_t owner = v->head.racer;
    const int32_t mech = MdlGetMechId(owner);
    const VolleyRow& row = VolleyRowOf(mech);
    const bool mode4 = Mode() == 4;
    // The cone is the largest angle between flight direction and target that keeps the lock. Mode
    // 4 widens 15 to 60 degrees and 30 to 120, whose cosine is -0.5, so even a target somewhat
    // behind stays locked.
    float cone = mech == 3 || mech == 7 ? 15.0f : 30.0f;
    if (mode4) cone = 4.0f * cone;
    const float coneCos = PfCosDeg(cone);
    const float gain = mode4 ? 0.6f : 0.3f;
    // At least 1, since the strike below divides by n; the ribbon length likewise must leave room
    // for section 0.
    const int32_t n = std::clamp(v->count, 1, kSpcMissiles);
    const int32_t length = std::clamp(v->ribbonLength, 1, kSpcRibbonSections);
    for (int32_t i = 0; i < n; ++i) {
        SpcMissile& m = v->missiles[i];
        // The launch test comes before the increment, so missile 0 starts on the first update
        // after the fire, and it also flies its first step in that same update if the launch made
        // it active.
        if (m.frameCounter == row.stagger * i) WpnLaunchMissile(object, i);
        if (i == n - 1 && m.frameCounter == row.stopAt) WpnStopSe(owner, kSeVolley);
        if (i == 0 && m.frameCounter == 0) WpnPlaySeAudible(owner, kSeVolley);
        m.frameCounter += 1;
        if (!m.active) continue;
        ShiftSections(m.ribbon, length);
        float from[3];
        // The old position is kept for the wall test, which checks the whole path of the step; at
        // some 55 units a step, testing the end point alone could skip a thin wall.
        std::memcpy(from, m.pos, sizeof from);
        Step(m.pos, m.dir, m.speed);
        WriteSection(&m.ribbon[0], m.pos, m.dir, 10.0f);
        float t[3];
        if (m.target != -1 && !TargetPos(m.target, t)) m.target = -1;
        if (m.target != -1) {
            float u[3] = {t[0] - m.pos[0], t[1] - m.pos[1], t[2] - m.pos[2]};
            MthNormalize3(u);
            // Turned away past the cone: the target is gone for good, but
            // this step still steers towards it.
            if (MthDot3(u, m.dir) < coneCos) m.target = -1;
            // The pull is added and the sum normalised below. For a target exactly to the side,
            // gain 0.3 turns the missile by about 16.7 degrees in one step, and 0.6 in mode 4 by
            // about 31.
            for (int k = 0; k < 3; ++k) m.dir[k] = m.dir[k] + gain * u[k];
        }
        MthNormalize3(m.dir);
        const int32_t j = WpnFindStruckRacer(owner, m.pos, kHitRadius);
        if (j >= 0) {
            m.active = 0;
            m.hit = 1;
            if (MissilesZeroToThreeDown(*v)) WpnStopSe(owner, kSeVolley);
            // The volley's totals are shared out among its missiles. With n = 6 outside mode 4,
            // each takes 3 x 0.06 / 6 = 0.03 energy and deals 11 / 6 = 1.83 damage, while the
            // integer effect 11 / 6 is cut to 1.
            Strike(j, (mode4 ? 9.0f : 3.0f) * 0.06f / float(n), from, m.pos, 11 / n, 11.0f / float(n), 0.85f);
        }
        float hit[6];
        // Returning from here also leaves the later missiles' counters untouched, so one that has
        // not launched yet starts a step later.
        if (CollHitSegment(from, m.pos, hit)) {
            m.active = 0;
            WallBurst(owner, from, m.pos, hit);
            return;  // the rest of the volley waits for the next step
        }
        // Counts the sections that may be drawn, which hides ones not yet written in this flight.
        // The cap is one below the ribbon length: 34 for 35, and 2 for 3, which leaves a single
        // pair.
        if (m.ribbonSections < length - 1) m.ribbonSections += 1;
        m.budget = m.budget - m.speed;
        if (m.budget < 0.0f) {
            m.active = 0;
            if (MissilesZeroToThreeDown(*v)) WpnStopSe(owner, kSeVolley);
        }
        // Speed may pass the top by less than one acceleration step: 55 is below 55.56 and becomes
        // 56.852, after which it stays.
        SpcAccelerate(&m.speed, m.topSpeed, m.accel);
    }
}

void SpcDrawMissileVolley(WeaponObject* object) {
    auto* v = SpcAs<SpcMissileVolley>(object, 4);
    if (!v) return;
    PfSetDrawFlags(kTexturedBlended);
    for (int32_t i = 0; i < std::clamp(v->count, 0, kSpcMissiles); ++i) {
        SpcMissile& m = v->missiles[i];
        if (!TakeDrawn(m.active, &m.hit)) continue;
        Billboard(m.pos, 15.0f, kMissileSheet, 1);
        DrawRibbon(m.ribbon, std::clamp(m.ribbonSections, 0, kSpcRibbonSections), 0.92f, kRibbonUv);
    }
}

// ---- type 5, the rocket swarm ---------------------------------------------------------

WeaponObject* SpcCreateRocketSwarm(int32_t racer) {
    auto* w = SpcAllocRecord<SpcRocketSwarm>(5, racer);
    if (!w) return nullptr;
    const SwarmRow& row = SwarmRowOf(MdlGetMechId(racer));
    w->count = row.count;
    for (int i = 0; i < row.count; ++i) {
        SpcRocket& k = w->rockets[i];
        k.offset[0] = row.offset[i][0] * kSwarmOffsetScale;
        k.offset[1] = row.offset[i][1] * kSwarmOffsetScale;
        k.offset[2] = kRocketZ * kSwarmOffsetScale;
        k.topSpeed = TopSpeed();
        // Three times the missiles' acceleration: 5.556 instead of 1.852 for class 0.
        k.accel = float(3.0 * kAccelByClass[CourseClass()] * kSpeedUnit);
    }
    return &w->head;
}

void SpcFireRocketSwarm(WeaponObject* object) {
    auto* w = SpcAs<SpcRocketSwarm>(object, 5);
    if (!w) return;
    const int32_t owner = w->head.racer;
    const int32_t n = std::clamp(w->count, 0, kSpcRockets);
    // Every rocket must be down before any is rearmed, because the loop below resets counters and
    // budgets that a flying rocket still uses.
    for (int32_t i = 0; i < n; ++i)
        if (w->rockets[i].active) return;
    if (WpnGetStunTimer(owner) > 0) return;
    w->fired = 1;
    for (int32_t i = 0; i < n; ++i) {
        SpcRocket& k = w->rockets[i];
        // All rockets get the target the owner has at the moment of firing, even those that launch
        // many steps later.
        k.target = LockGetTargetCode(owner);
        k.frameCounter = 0;
        k.budget = kSpcTravelBudget;
        k.trailSections = 0;
    }
    WpnPlaySeAudible(owner, kSeSwarm);
}

void SpcUpdateRocketSwarm(WeaponObject* object) {
    auto* w = SpcAs<SpcRocketSwarm>(object, 5);
    if (!w || !w->fired || !InRace(w->head.racer)) return;
    const int32_t owner = w->head.racer;
    const int32_t mech = MdlGetMechId(owner);
    const SwarmRow& row = SwarmRowOf(mech);
    const bool mode4 = Mode() == 4;
    // Outside mode 4, mech 6 gets 75 x 12 / 10 = 90 steps; in mode 4, integer division makes it
    // 540 / 10 = 54.
    int32_t window = mode4 ? 45 : 75;
    if (mech == 6) window = window * 12 / 10;
    const int32_t n = std::clamp(w->count, 1, kSpcRockets);
    // The homing window runs from each rocket's launch step.
    const int32_t dropEvery = n == 12 ? 3 : n == 8 ? 4 : -1;
    for (int32_t i = 0; i < n; ++i) {
        SpcRocket& k = w->rockets[i];
        if (row.launchEvery > 0 && k.frameCounter == row.launchEvery * i) WpnLaunchRocket(object, i);
        k.frameCounter += 1;
        if (!k.active) continue;
        ShiftSections(k.trail, kSpcRocketTrail);
        float from[3];
        std::memcpy(from, k.pos, sizeof from);
        Step(k.pos, k.dir, k.speed);
        WriteSection(&k.trail[0], k.pos, k.dir, 2.0f);
        float r[3];
        // One random shift is applied to all four points, so the section keeps its shape and only
        // jumps as a whole. The rocket's own position is untouched, but each active rocket takes
        // three numbers from the generator every step.
        for (float& c : r) c = PfRandFloat(-10.0f, 10.0f);
        for (auto& point : k.trail[0])
            for (int c = 0; c < 3; ++c) point[c] = point[c] + r[c];
        float t[3];
        if (k.target != -1 && !TargetPos(k.target, t)) k.target = -1;
        if (k.target == -1) {
            // Without a target the rocket sinks.
            k.dir[1] = k.dir[1] - (n == 8 ? 0.05f : 0.001f);
        } else {
            float u[3] = {t[0] - k.pos[0], t[1] - k.pos[1], t[2] - k.pos[2]};
            MthNormalize3(u);
            // For mech 6 outside mode 4, rocket 2 launches at step 8 and loses its target once the
            // counter passes 4 x 2 + 90 = 98. The direction to the target is already computed, so
            // this step still steers. A swarm of two has dropEvery -1 and no time limit.
            if (dropEvery > 0 && k.frameCounter > dropEvery * i + window) k.target = -1;
            // Sideways and vertical pull differ: mech 6 turns harder than it climbs, 0.5 against
            // 0.25, while the others favour height slightly, 0.4 against 0.35.
            const float gx = mech == 6 ? 0.5f : 0.35f, gy = mech == 6 ? 0.25f : 0.4f;
            k.dir[0] = k.dir[0] + gx * u[0];
            k.dir[1] = k.dir[1] + gy * u[1];
            k.dir[2] = k.dir[2] + gx * u[2];
        }
        MthNormalize3(k.dir);
        const int32_t j = WpnFindStruckRacer(owner, k.pos, kHitRadius);
        if (j >= 0) {
            k.hit = 1;
            EndRocket(w, &k);
            // Shared out as in the volley, but the integer effect 5 / n becomes 0 for 8 or 12
            // rockets and 2 for a pair. The damage is 25 / n, so 12.5 each for a pair.
            Strike(j, 0.06f / float(n) * (mode4 ? 9.0f : 3.0f), from, k.pos, 5 / n, 2.0f * 12.5f / float(n), 0.95f);
        }
        float hit[6];
        if (CollHitSegment(from, k.pos, hit)) {
            EndRocket(w, &k);
            WallBurst(owner, from, k.pos, hit);
            return;
        }
        // The step is charged at the speed it was flown with, before acceleration. At a steady
        // 55.56 the budget of 10000 goes negative on the 180th step.
        k.budget = k.budget - k.speed;
        if (k.budget < 0.0f) EndRocket(w, &k);
        SpcAccelerate(&k.speed, k.topSpeed, k.accel);
        if (k.trailSections < kSpcRocketTrail) k.trailSections += 1;
    }
}

namespace {

// All rockets share one model object, so it is placed, scaled and turned anew just before each
// draw.
void DrawRocketModel(const SpcRocket& k) {
    const EffectPair* pair = WpnGetEffectPair(0);
    if (!pair || !pair->model) return;
    float h[3] = {k.dir[0], 0.0f, k.dir[2]};
    MthNormalize3(h);
    // Rounding can take a unit component past 1.
    float a = PfAcosDeg(std::clamp(h[2], -1.0f, 1.0f));
    // The arccosine gives only 0 to 180 degrees, so the sign of x tells left from right: flying
    // along (-1, 0, 0) gives 90, turned into -90.
    if (k.dir[0] < 0.0f) a = -a;
    // Elevation above the horizontal: a y part of 0.5 has an arccosine of 60 degrees, which leaves
    // 30.
    const float e = 90.0f - PfAcosDeg(std::clamp(k.dir[1], -1.0f, 1.0f));
    PfSetObjectPos(pair->model, k.pos[0], k.pos[1], k.pos[2]);
    PfSetObjectScale(pair->model, 2.0f, 2.0f, 2.0f);
    PfSetObjectRot(pair->model, -e, a, 0.0f);
    PfBindTexture(pair->textureSet, 0);
    PfDrawModel(kModelDrawMode, pair->model);
}

// The smoke puffs back to front as racer 0's camera sees them, in every viewport.
void DrawRocketSmoke(const SpcRocket& k) {
    const int32_t m = std::clamp(k.trailSections, 0, kSpcRocketTrail);
    if (m < 2) return;
    float eye[3] = {0, 0, 0}, view[3] = {0, 0, -1};
    RcamGetEyeAndDir(0, eye, view);
    float centre[kSpcRocketTrail][3], dist[kSpcRocketTrail];
    int order[kSpcRocketTrail];
    for (int j = 0; j < m; ++j) {
        // Points 0 and 1 are the section's side pair, so their midpoint is the jittered centre of
        // the trail at that step.
        for (int c = 0; c < 3; ++c) centre[j][c] = (k.trail[j][0][c] + k.trail[j][1][c]) * 0.5f;
        dist[j] = GeoGetDistance(eye, centre[j]);
        order[j] = j;
    }
    // Sorts indices instead of sections, farthest first, because the trail's own order is age and
    // the puff size below still depends on it.
    for (int a = 0; a < m; ++a)
        for (int b = a + 1; b < m; ++b)
            if (dist[order[a]] < dist[order[b]]) std::swap(order[a], order[b]);
    for (int a = 0; a + 1 < m; ++a) {
        const int j = order[a], n = order[a + 1];
        float step[3];
        // Quarter steps towards the next centre in drawing order give four puffs per gap. Five
        // sections make four gaps and 16 puffs; the last centre only ends a gap and gets no puff
        // of its own.
        for (int c = 0; c < 3; ++c) step[c] = (centre[n][c] - centre[j][c]) / 4.0f;
        const float alpha = j == 0 ? 1.0f : 0.8f;
        // Index j is the section's age, so puffs swell as they get older: with five sections the
        // newest has scale 3 and the oldest 25 x 4 / 5 + 3 = 23.
        const float scale = 25.0f * float(j) / float(m) + 3.0f;
        static constexpr int kAlong[4] = {0, 1, 2, 3}, kBack[4] = {0, 3, 2, 1};
        // Both orders cover the same four points and begin at the centre itself; only the sequence
        // of the other three is reversed when the next section is a newer one.
        const int* ts = n <= j ? kBack : kAlong;
        for (int q = 0; q < 4; ++q) {
            float p[3];
            for (int c = 0; c < 3; ++c) p[c] = centre[j][c] + float(ts[q]) * step[c];
            Billboard(p, scale, kSmokeSheet, 0, 0.9f, alpha);
        }
    }
}

// The sets' environment mode is their state, so the shared set is changed in place.
void SetEffectEnv(int mode) { PfSetTextureParam(WpnGetEffectSet(), 2, uint32_t(mode)); }

}  // namespace

void SpcDrawRocketSwarm(WeaponObject* object) {
    auto* w = SpcAs<SpcRocketSwarm>(object, 5);
    if (!w) return;
    PfSetDrawFlags(kRocketDrawFlags);
    for (int32_t i = 0; i < std::clamp(w->count, 0, kSpcRockets); ++i) {
        SpcRocket& k = w->rockets[i];
        if (!TakeDrawn(k.active, &k.hit)) continue;
        DrawRocketModel(k);
        SetEffectEnv(kEnvBlendWhite);
        DrawRocketSmoke(k);
    }
    // Put back after the loop because the environment mode belongs to the shared set and would
    // otherwise carry over into later draws with it.
    SetEffectEnv(kEnvModulate);
}

// ---- type 6, the ground shot ----------------------------------------------------------

WeaponObject* SpcCreateGroundShot(int32_t racer) {
    auto* g = SpcAllocRecord<SpcGroundShot>(6, racer);
    if (!g) return nullptr;
    std::memcpy(g->offset, kShotOffset, sizeof g->offset);
    g->topSpeed = TopSpeed();
    g->accel = Accel();
    return &g->head;
}

void SpcFireGroundShot(WeaponObject* object) {
    auto* g = SpcAs<SpcGroundShot>(object, 6);
    if (!g || g->inFlight || !InRace(g->head.racer)) return;
    const int32_t owner = g->head.racer;
    if (WpnGetStunTimer(owner) > 0) return;
    RcrGetDirection(owner, g->dir);
    // Starts at two thirds of the owner's speed, so a racer at 30 fires at 20; acceleration begins
    // only once the forming steps are over.
    g->speed = RcrGetSpeed(owner) * 20.0f / 30.0f;
    g->target = LockGetTargetCode(owner);
    g->inFlight = 1;
    g->trailSections = 0;
    g->budget = kSpcTravelBudget;
    g->frameCounter = 0;
}

void SpcUpdateGroundShot(WeaponObject* object) {
    auto* g = SpcAs<SpcGroundShot>(object, 6);
    if (!g || !g->inFlight || !InRace(g->head.racer)) return;
    const int32_t owner = g->head.racer;
    const bool mode4 = Mode() == 4;
    // Holds the count before this step: values 0 to 24 are the forming steps. The blade sound
    // plays on the first of them and the flight loop starts on the last, when the counter becomes
    // 25.
    const int32_t f = g->frameCounter;
    g->frameCounter = f + 1;
    if (f < kSpcShotFormSteps) {
        WpnGetBladePoints(object);
        if (g->frameCounter == 1) WpnPlaySeAudible(owner, kSeBlade);
        if (g->frameCounter == kSpcShotFormSteps) SePlay(0, owner == 0 ? kShotLoopFirst : kShotLoopOther);
        return;
    }
    for (SpcShotBody& b : g->bodies) ShiftSections(b.trail, kSpcShotTrail);
    float* pos = g->bodies[0].pos;
    float from[3];
    std::memcpy(from, pos, sizeof from);
    Step(pos, g->dir, g->speed);
    float ground = pos[1], normal[3] = {0, 1, 0};
    CollProbeGround(0, pos, &ground, nullptr, normal);
    // Height is set from the ground every step, so the vertical part of the direction never lifts
    // the shot; it only takes a share of the unit length away from the horizontal speed.
    pos[1] = ground + g->offset[1];
    for (int i = 0; i < 4; ++i) {
        float v[3] = {normal[0], normal[1], normal[2]};
        // The blades sit 90 degrees apart at 30 units from the shot. The counter rises by two per
        // flight step, here and at the end of the function, so the angle goes 30, 90, 150 and the
        // ring turns 60 degrees a step.
        PfTransformVector(v, g->dir, float(90 * i + (g->frameCounter - kSpcShotFormSteps) * 30));
        for (int c = 0; c < 3; ++c) g->bodies[i + 1].pos[c] = pos[c] + 30.0f * v[c];
    }
    for (int b = 0; b < kSpcShotBodies; ++b)
        WriteSection(&g->bodies[b].trail[0], g->bodies[b].pos, g->dir, b == 0 ? 40.0f : 15.0f);
    float t[3];
    if (g->target != -1 && !TargetPos(g->target, t)) g->target = -1;
    if (g->target != -1) {
        // Aims at a point above the target by the riding height, 50 units.
        float u[3] = {t[0] - pos[0], t[1] - pos[1] + g->offset[1], t[2] - pos[2]};
        MthNormalize3(u);
        for (int c = 0; c < 3; ++c) g->dir[c] = g->dir[c] + 0.3f * u[c];
    }
    MthNormalize3(g->dir);
    const int32_t j = WpnFindStruckRacer(owner, pos, kHitRadius);
    if (j >= 0) {
        g->inFlight = 0;
        g->hit = 1;
        StopShotLoop(*g);
        // There is one shot, so nothing is divided: 0.27 energy, or 1.08 in mode 4.
        Strike(j, mode4 ? 12.0f * 0.09f : 3.0f * 0.09f, from, pos, 7, 12.0f, 0.85f);
    }
    float hit[6];
    if (CollHitSegment(from, pos, hit)) {
        g->inFlight = 0;
        StopShotLoop(*g);
        WallBurst(owner, from, pos, hit);
        return;
    }
    if (g->trailSections < kSpcShotTrail - 1) g->trailSections += 1;
    g->budget = g->budget - g->speed;
    if (g->budget < 0.0f) {
        g->inFlight = 0;
        StopShotLoop(*g);
    }
    SpcAccelerate(&g->speed, g->topSpeed, g->accel);
    // The second increment of a flight step. From 25 the counter ends flight steps at 27, 29 and
    // so on, so it first exceeds 145 on the 61st, and homing stops there while the shot flies on.
    g->frameCounter += 1;
    if (g->frameCounter > 145) g->target = -1;
}

void SpcDrawGroundShot(WeaponObject* object) {
    auto* g = SpcAs<SpcGroundShot>(object, 6);
    if (!g || !TakeDrawn(g->inFlight, &g->hit)) return;
    PfSetDrawFlags(kTexturedBlended);
    if (g->frameCounter < kSpcShotFormSteps) {
        // The glow grows with the counter, to 24 x 2 = 48 at its largest, or 96 for mech 9; at 25
        // the formed shot and its blades take over.
        const float grow = MdlGetMechId(g->head.racer) == 9 ? 4.0f : 2.0f;
        Billboard(g->bodies[0].pos, float(g->frameCounter) * grow, kFormingSheet, 0);
        return;
    }
    const int32_t sections = std::clamp(g->trailSections, 0, kSpcShotTrail);
    for (int b = 0; b < kSpcShotBodies; ++b) {
        Billboard(g->bodies[b].pos, b == 0 ? 20.0f : 10.0f, kShotSheet, b);
        if (b > 0) DrawRibbon(g->bodies[b].trail, sections, 0.9f, kBladeTrailUv);
    }
}
