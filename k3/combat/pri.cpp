/*
 * Runs the three primary weapons. A create call sets up launcher or emitter offsets, fire and
 * release switch the held trigger, update moves shots and applies hits, and draw shows what update
 * left. The rapid shot and the twin bolt share templates: each launcher owns a ring of shots that
 * fly step by step and move up one slot per cooldown period. The beam instead keeps a history of
 * directions and is rebuilt from it in each update while the trigger is held. Hit counts live in
 * the target's hit state, so hits from different shooters add up there.
 */
#include "k3/combat/pri.h"

#include <algorithm>

#include "gwlib/src/mth.h"
#include "k3/combat/lock.h"
#include "k3/combat/spc.h"
#include "k3/race/coll.h"
#include "k3/race/mdl.h"
#include "k3/race/race.h"
#include "k3/race/rcr.h"
#include "k3/shell/gameinfo.h"
#include "k3/shell/pf_obj.h"
#include "k3/shell/pf_view.h"

namespace {

constexpr int32_t kNeighbourMask = 29;  // the ranks just ahead and just behind
constexpr int32_t kRecentHitSteps = 30;
constexpr int32_t kStreakHits = 10;     // the hit of a streak that does damage
constexpr int32_t kSeGun = 1, kSeWall = 12, kSeHit = 13;
constexpr int kBoltDrawFlags = 8;       // textured, not blended
constexpr int kBeamDrawFlags = 24;      // textured, blended
constexpr float kBeamSpacing = 40.0f;
constexpr float kBoltRadius = 2.0f, kBoltLength = 40.0f;
constexpr int kBoltSides = 9;

// Launcher offsets of type 1, as stored: per mech a count and its first row.
constexpr float kRapidOffsets[27][3] = {
    {15, 20, -20},  {-15, 20, -20},
    {15, 20, -20},  {-15, 20, -20},
    {20, 40, -20},  {0, 40, -20},   {-20, 40, -20},
    {20, 20, -20},  {0, 20, -20},   {-20, 20, -20},
    {50, 20, -20},  {-50, 20, -20},
    {15, 10, -20},  {-15, 10, -20},
    {15, 10, -20},  {-15, 10, -20},
    {15, 15, -20},  {-15, 15, -20},
    {15, 15, -20},  {-15, 15, -20},
    {50, 40, -80},  {-50, 40, -80},
    {15, 20, -20},  {-15, 20, -20},
    {20, 20, -20},  {0, 20, -20},   {-20, 20, -20},
};
// The first row equals the sum of the counts before it, so inserting a launcher shifts the later
// entries: mech 2 has {3, 4} and uses offset rows 4 to 6, and mech 3 starts at 7.
struct LauncherRow {
    int32_t count, first;
};
constexpr LauncherRow kRapidLaunchers[12] = {
    {2, 0},
    {2, 2},
    {3, 4},
    {3, 7},
    {2, 10},
    {2, 12},
    {2, 14},
    {2, 16},
    {2, 18},
    {2, 20},
    {2, 22},
    {3, 24},
};
// Applied once, on creation: a stored {15, 20, -20} becomes {12, 16, -16}.
constexpr float kRapidOffsetScale = 0.8f;

constexpr float kBoltOffsets[kPriBoltLaunchers][3] = {
    {-6, 8, -36.6f},
    {6, 8, -36.6f},
};
constexpr float kBeamOffsets[kPriBeamEmitters][3] = {
    {-4, 8, -36.6f},
    {4, 8, -36.6f},
};
constexpr float kOffsetScale = 1.25f;

// The rapid shot's glow: atlas cell 0.
constexpr SpriteShape kRapidSheet[1] = {{6, 6, 3, 3, 0.0f, 0.0f, 0.25f, 0.25f, 0}};
constexpr float kWhite[4][4] = {{1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}};
// The u coordinate runs across each side of the tube and v stays at 0.125, so a bolt's colour does
// not change along its length.
constexpr float kBoltUv[8] = {0.117f, 0.125f, 0.16f, 0.125f, 0.16f, 0.125f, 0.117f, 0.125f};
constexpr float kBeamUv[8] = {0.5f, 0.5f, 1, 0.5f, 1, 1, 0.5f, 1};

bool InRace(int32_t racer) {
    return racer >= 0 && racer < std::min(RaceGetContext()->racerCount, kWpnRacers);
}

// Mech 0's launchers serve a mech outside the table.
int32_t MechRow(int32_t racer) {
    const int32_t mech = MdlGetMechId(racer);
    return mech >= 0 && mech < 12 ? mech : 0;
}

void Copy3(float out[3], const float in[3]) { std::copy(in, in + 3, out); }

void Scaled(float out[3], const float in[3], float s) {
    for (int k = 0; k < 3; ++k) out[k] = in[k] * s;
}

// A rapid shot or a bolt leaves its launcher: the muzzle, the owner's speed plus the
// type's boost within its limit.
template <class P>
void Launch(P* p, const float offset[3], int32_t owner, float boost, float limit) {
    p->active = 1;
    WpnGetMuzzle(p->pos, p->dir, offset, owner);
    p->speed = std::clamp(RcrGetSpeed(owner) + boost, 0.0f, limit);
}
// A racer at speed 80 would send a shot off at 106, which the limit cuts to 100.
void LaunchShot(PriShot* p, const float offset[3], int32_t owner) { Launch(p, offset, owner, 26.0f, 100.0f); }
void LaunchBolt(PriBolt* p, const float offset[3], int32_t owner) {
    Launch(p, offset, owner, 6.0f, 9.0f);
    // The owner's normal is saved at launch because drawing needs a vector to turn about the
    // bolt's path, whatever the owner does later.
    RcrGetNormal(owner, p->up);
}

// The two overloads hide that the arrays have different names, so that the templates below serve
// both weapons.
PriShot* Ring(PriShotLauncher& l) { return l.shots; }
PriBolt* Ring(PriBoltLauncher& l) { return l.bolts; }

// A ring's shots fly one step in slot order; a racer or a wall hit keeps the rest
// of the ring where it is until the next step. onHit gets the shot, the racer
// and hit flag, and the point before the step.
template <class P, class OnHit>
void FlyRing(P* ring, int32_t owner, int32_t rank, float radius, OnHit onHit) {
    for (int i = 0; i < kPriRingSlots; ++i) {
        P& p = ring[i];
        if (!p.active) continue;
        float from[3];
        Copy3(from, p.pos);
        // The shot moves first and the whole stretch is then tested, not just its end point, which
        // matters for a shot covering 100 units in a step. Racers come before walls: a stretch
        // that meets both counts as a racer hit.
        for (int k = 0; k < 3; ++k) p.pos[k] = p.pos[k] + p.speed * p.dir[k];
        int32_t flag = 0;
        const int32_t t = WpnTestNeighbourHit(rank, from, p.pos, radius, kNeighbourMask, &flag);
        if (t >= 0) {
            p.active = 0;
            onHit(p, t, flag, from);
            return;
        }
        float wall[6];
        if (CollHitSegment(from, p.pos, wall)) {
            p.active = 0;
            WpnSpawnBurst(from, p.pos, wall, 0);
            WpnPlaySeAudible(owner, kSeWall);
            return;
        }
    }
}

// The launchers' rings move on every period steps, held or not; slot 0 takes a
// new shot while the trigger is held, the last slot's shot is dropped.
template <class W, class LaunchFn>
void StepCooldown(W* w, int32_t period, LaunchFn launch) {
    const int32_t owner = w->head.racer;
    if (w->cooldown > 0) w->cooldown -= 1;
    if (w->cooldown == 0) {
        for (int n = 0; n < w->launcherCount; ++n) {
            auto* ring = Ring(w->launchers[n]);
            // Copying runs from the last slot down; the other direction would overwrite each slot
            // before it was read and fill the ring with slot 0.
            for (int k = kPriRingSlots - 1; k >= 1; --k) ring[k] = ring[k - 1];
            if (w->firing == 1)
                launch(&ring[0], w->launchers[n].offset, owner);
            else
                ring[0].active = 0;
        }
        w->cooldown = period;
    }
    // While the trigger is held, the hook is told on the step a volley leaves and on the one
    // after, when the count stands at period - 1.
    if (w->firing == 1 && w->cooldown >= period - 1) WpnHookNotify(owner, w->head.type);
}

// The first press of a held trigger: the volley goes at once unless the rings are
// still cooling down.
template <class W, class LaunchFn>
void FireVolley(W* w, int32_t period, int32_t seCode, LaunchFn launch) {
    const int32_t owner = w->head.racer;
    w->firing = 1;
    WpnPlaySeAudible(owner, seCode);
    WpnHookNotify(owner, w->head.type);
    // StepCooldown reloads the count in the same step it reaches 0, so on a weapon that is being
    // updated a press usually finds it above 0; the volley then comes from StepCooldown, within
    // one period.
    if (w->cooldown != 0) return;
    for (int n = 0; n < w->launcherCount; ++n) launch(&Ring(w->launchers[n])[0], w->launchers[n].offset, owner);
    w->cooldown = period;
}

// The trigger let go; only the gun has a loop to stop.
template <class W>
void LetGo(W* w, int32_t seCode) {
    if (!w) return;
    // Shots already in flight go on, because the ring updates look at this flag just for launching
    // and the hook; the beam's update and draw stop on it at once.
    w->firing = 0;
    WpnStopSe(w->head.racer, seCode);
}

// A primary hit in a streak: light until the streak's tenth hit, which does damage.
void StreakHit(int32_t t, int32_t flag, const float from[3], const float at[3], int32_t code) {
    const HitState* h = WpnGetHitState(t);
    if (!h) return;
    // Callers must count the hit first: the tenth hit then reads 10 here and takes the heavier
    // branch, as do later ones while the count stays that high.
    if (h->recentHits < kStreakHits)
        WpnApplyHit(t, flag, from, at, 0, -1.0f, 1.0f);
    else
        WpnApplyHit(t, flag, from, at, code, 5.0f, 0.95f);
}

// Counts a type 1 or 2 shot hit into the target's streak.
void CountShotHit(int32_t t) {
    HitState* h = WpnGetHitRow(t);
    if (!h) return;
    h->recentHits += 1;
    h->recentHitTimer = kRecentHitSteps;
}

void RapidHit(PriShot& p, int32_t t, int32_t flag, const float from[3]) {
    p.impact = 1;
    CountShotHit(t);
    HitState* h = WpnGetHitRow(t);
    if (!h) return;
    const bool mode4 = GameInfoGet(0, 0, 0) == 4;
    h->hitCount += 1;
    // The count is per target and shared by its shooters. One hit more than the limit triggers the
    // heavy branch, which starts the count again, does 1.5 times the damage (0.009 against 0.006)
    // and also cuts the target's special-weapon charge.
    if (h->hitCount > kWpnHitCountLimit) {
        h->hitCount = 0;
        RcrDamage(t, mode4 ? 0.0675f : 0.009f, 1);
        WpnApplyHit(t, flag, from, p.pos, 15, 10.0f, 0.5f);
        LockCutCharge(t);
    } else {
        RcrDamage(t, mode4 ? 0.045f : 0.006f, mode4 ? 1 : 0);
        WpnApplyHit(t, flag, from, p.pos, 2, 0.0001f, 1.0f);
    }
    WpnPlaySeAudible(t, kSeHit);
}

void BoltHit(PriBolt& p, int32_t t, int32_t flag, const float from[3]) {
    // Counting comes before StreakHit, which reads the count; swapped, the eleventh hit would be
    // the first heavy one.
    CountShotHit(t);
    StreakHit(t, flag, from, p.pos, 5);
    WpnPlaySeAudible(t, kSeHit);
}

// Four corner points per quad, in the given order of the two stations.
void DrawQuad(const float a[3], const float b[3], const float c[3], const float d[3], const float* colours,
              const float* uv) {
    float q[12];
    Copy3(q, a);
    Copy3(q + 3, b);
    Copy3(q + 6, c);
    Copy3(q + 9, d);
    PfDrawQuad3D(q, colours, uv);
}

}  // namespace

PriRapidShot* PriGetRapidShot(WeaponObject* object) { return SpcAs<PriRapidShot>(object, 1); }
PriTwinBolt* PriGetTwinBolt(WeaponObject* object) { return SpcAs<PriTwinBolt>(object, 2); }
PriBeam* PriGetBeam(WeaponObject* object) { return SpcAs<PriBeam>(object, 3); }

// ---- type 1: rapid shot ----------------------------------------------------------------

WeaponObject* PriCreateRapidShot(int32_t racer) {
    PriRapidShot* w = SpcAllocRecord<PriRapidShot>(1, racer);
    if (!w) return nullptr;
    const LauncherRow& row = kRapidLaunchers[MechRow(racer)];
    w->launcherCount = row.count;
    for (int n = 0; n < row.count; ++n) Scaled(w->launchers[n].offset, kRapidOffsets[row.first + n], kRapidOffsetScale);
    return &w->head;
}

void PriFireRapidShot(WeaponObject* object) {
    PriRapidShot* w = PriGetRapidShot(object);
    if (!w || !InRace(w->head.racer)) return;
    // A stunned racer cannot start firing, but the update does not test for stun, so a trigger
    // already held keeps launching until it is released. The twin bolt and the beam make no stun
    // test here.
    if (w->firing == 1 || WpnGetStunTimer(w->head.racer) > 0) return;
    FireVolley(w, kPriRapidCooldown, kSeGun, LaunchShot);
}

void PriReleaseRapidShot(WeaponObject* object) {
    LetGo(PriGetRapidShot(object), kSeGun);
}

void PriUpdateRapidShot(WeaponObject* object) {
    PriRapidShot* w = PriGetRapidShot(object);
    if (!w || !InRace(w->head.racer)) return;
    const int32_t owner = w->head.racer;
    const float radius = MdlGetMechId(owner) == 9 ? 4.2f : 1.4f;
    const int32_t rank = RaceGetRank(owner);
    // Flying comes before StepCooldown, so a shot launched in this step stays at the muzzle until
    // the next one. A hit holds back the ring it happened in, not the other launchers.
    for (int n = 0; n < w->launcherCount; ++n) FlyRing(w->launchers[n].shots, owner, rank, radius, RapidHit);
    StepCooldown(w, kPriRapidCooldown, LaunchShot);
}

void PriDrawRapidShot(WeaponObject* object) {
    PriRapidShot* w = PriGetRapidShot(object);
    if (!w || !InRace(w->head.racer)) return;
    const bool big = MdlGetMechId(w->head.racer) == 9;
    for (int n = 0; n < w->launcherCount; ++n) {
        // The loop goes from the last slot to slot 0, so the newest shot is drawn last.
        for (int i = kPriRingSlots - 1; i >= 0; --i) {
            PriShot& p = w->launchers[n].shots[i];
            if (!p.active && !p.impact) continue;
            // An impact shows once, where the shot hit.
            p.impact = 0;
            WpnDrawEffectSprite(p.pos, big ? 15.0f : 5.0f, big ? 13.0f : 4.0f, 0.0f, kRapidSheet, 0);
        }
    }
}

void PriHookRapidShot(WeaponObject*) {}

// ---- type 2: twin bolt -----------------------------------------------------------------

WeaponObject* PriCreateTwinBolt(int32_t racer) {
    PriTwinBolt* w = SpcAllocRecord<PriTwinBolt>(2, racer);
    if (!w) return nullptr;
    w->launcherCount = kPriBoltLaunchers;
    for (int n = 0; n < kPriBoltLaunchers; ++n) Scaled(w->launchers[n].offset, kBoltOffsets[n], kOffsetScale);
    return &w->head;
}

void PriFireTwinBolt(WeaponObject* object) {
    PriTwinBolt* w = PriGetTwinBolt(object);
    if (!w || !InRace(w->head.racer) || w->firing == 1) return;
    FireVolley(w, kPriBoltCooldown, 2, LaunchBolt);
}

void PriReleaseTwinBolt(WeaponObject* object) {
    LetGo(PriGetTwinBolt(object), 2);
}

void PriUpdateTwinBolt(WeaponObject* object) {
    PriTwinBolt* w = PriGetTwinBolt(object);
    if (!w || !InRace(w->head.racer)) return;
    const int32_t owner = w->head.racer;
    const int32_t rank = RaceGetRank(owner);
    for (int n = 0; n < w->launcherCount; ++n) FlyRing(w->launchers[n].bolts, owner, rank, 0.2f, BoltHit);
    StepCooldown(w, kPriBoltCooldown, LaunchBolt);
}

void PriDrawTwinBolt(WeaponObject* object) {
    PriTwinBolt* w = PriGetTwinBolt(object);
    if (!w || !InRace(w->head.racer)) return;
    PfSetDrawFlags(kBoltDrawFlags);
    PfBindTexture(WpnGetEffectSet(), 0);
    for (int n = 0; n < w->launcherCount; ++n) {
        for (const PriBolt& b : w->launchers[n].bolts) {
            if (!b.active) continue;
            // A nine-sided tube along the bolt: ten edges round its up vector.
            float start[kBoltSides + 1][3], end[kBoltSides + 1][3];
            for (int k = 0; k <= kBoltSides; ++k) {
                float u[3];
                Copy3(u, b.up);
                // Ten edges 40 degrees apart, from -20 to 340; the last falls on the first again
                // and closes the tube.
                PfTransformVector(u, b.dir, float(-20 + 40 * k));
                for (int i = 0; i < 3; ++i) {
                    start[k][i] = b.pos[i] + kBoltRadius * u[i];
                    end[k][i] = start[k][i] + kBoltLength * b.dir[i];
                }
            }
            for (int k = 0; k < kBoltSides; ++k)
                DrawQuad(start[k], start[k + 1], end[k + 1], end[k], &kWhite[0][0], kBoltUv);
        }
    }
}

void PriHookTwinBolt(WeaponObject*) {}

// ---- type 3: held beam -----------------------------------------------------------------

WeaponObject* PriCreateBeam(int32_t racer) {
    PriBeam* w = SpcAllocRecord<PriBeam>(3, racer);
    if (!w) return nullptr;
    w->width = 5.0f;
    for (int n = 0; n < kPriBeamEmitters; ++n) Scaled(w->emitters[n].offset, kBeamOffsets[n], kOffsetScale);
    return &w->head;
}

void PriFireBeam(WeaponObject* object) {
    PriBeam* w = PriGetBeam(object);
    if (!w || !InRace(w->head.racer) || w->firing == 1) return;
    const int32_t owner = w->head.racer;
    w->firing = 1;
    // Counter 0 keeps PriDrawBeam from drawing until an update has built the cross-sections.
    w->counter = 0;
    WpnPlaySeAudible(owner, 3);
    WpnHookNotify(owner, 3);
    // Every fire starts the beam straight ahead.
    float heading[3], up[3], f[3];
    RcrGetDirection(owner, heading);
    RcrGetNormal(owner, up);
    WpnGetSideVectors(f, heading, up);
    for (PriBeamEmitter& e : w->emitters) {
        // The whole history is overwritten, since directions from an earlier burst would bend the
        // new beam.
        for (auto& d : e.dirs) Copy3(d, f);
        e.length = kPriBeamSegments;
        e.hitPause = 0;
    }
}

void PriReleaseBeam(WeaponObject* object) {
    LetGo(PriGetBeam(object), 3);
}

void PriUpdateBeam(WeaponObject* object) {
    PriBeam* w = PriGetBeam(object);
    if (!w || !InRace(w->head.racer) || w->firing != 1) return;
    const int32_t owner = w->head.racer;
    const int32_t rank = RaceGetRank(owner);
    float base[3], forward[3], up[3], f[3];
    WpnGetRacerFrame(owner, base, forward, up);
    WpnGetSideVectors(f, forward, up);
    // The history lags the owner's turns: the beam bends behind them.
    for (PriBeamEmitter& e : w->emitters) {
        // Slot k then holds the direction from k updates ago, so a turn reaches the far stations
        // last.
        for (int k = kPriBeamStations - 1; k >= 1; --k) Copy3(e.dirs[k], e.dirs[k - 1]);
        Copy3(e.dirs[0], f);
    }
    // This is the width the previous update left, or 5 after creation; the pulse at the end sets
    // the one for the next update.
    const float width = w->width;
    float points[kPriBeamEmitters][kPriBeamStations][3];
    for (int n = 0; n < kPriBeamEmitters; ++n) {
        PriBeamEmitter& e = w->emitters[n];
        const float* o = e.offset;
        // Four points round the emitter, two along each axis, give the drawn bands their size; the
        // hit test uses the centre points instead.
        const float corners[4][3] = {
            {o[0] - width, o[1], o[2]},
            {o[0] + width, o[1], o[2]},
            {o[0], o[1] - width, o[2]},
            {o[0], o[1] + width, o[2]},
        };
        for (int k = 0; k < kPriBeamStations; ++k) {
            float unit[3], centre[3];
            Copy3(unit, e.dirs[k]);
            MthNormalize3(unit);
            // Each station lies on its own ray from the owner: station 2 is 80 units out along the
            // direction of two updates ago.
            for (int i = 0; i < 3; ++i) centre[i] = base[i] + kBeamSpacing * float(k) * unit[i];
            WpnRotateByHeading(points[n][k], o, e.dirs[k]);
            for (int i = 0; i < 3; ++i) points[n][k][i] = points[n][k][i] + centre[i];
            for (int c = 0; c < 4; ++c) {
                WpnRotateByHeading(e.cross[k][c], corners[c], e.dirs[k]);
                for (int i = 0; i < 3; ++i) e.cross[k][c][i] = e.cross[k][c][i] + centre[i];
            }
        }
    }
    for (int n = 0; n < kPriBeamEmitters; ++n) {
        PriBeamEmitter& e = w->emitters[n];
        // After a hit the beam keeps its cut length and skips its tests for kPriBeamHitPause
        // updates, so one emitter scores at most once in kPriBeamHitPause + 1 updates. The points
        // above are rebuilt even then, so the beam still follows its owner.
        if (e.hitPause != 0) {
            e.hitPause -= 1;
            continue;
        }
        e.length = kPriBeamSegments;
        // The test reads point k + 1, so there must be at least one station more than there are
        // segments.
        for (int32_t k = 0; k < e.length; ++k) {
            const float* a = points[n][k];
            const float* b = points[n][k + 1];
            int32_t flag = 0;
            const int32_t t = WpnTestNeighbourHit(rank, a, b, width, kNeighbourMask, &flag);
            if (t >= 0) {
                e.hitPause = kPriBeamHitPause;
                // Segments before the hit stay visible: a hit in segment 2 leaves segments 0 and
                // 1, and one in segment 0 leaves nothing to draw.
                e.length = k;
                // The beam adds to the streak without restarting its decay timer.
                if (HitState* h = WpnGetHitRow(t)) h->recentHits += 1;
                StreakHit(t, flag, a, b, 2);
                break;
            }
            float wall[6];
            if (CollHitSegment(a, b, wall)) {
                e.hitPause = kPriBeamHitPause;
                e.length = k;
                WpnSpawnBurst(a, b, wall, 0);
                break;
            }
        }
    }
    // The width swings between 2 and 6: counter 0 gives 4 - 2 = 2, and a full swing takes about 26
    // updates.
    w->width = 4.0f - 2.0f * PfCosDeg(14.0f * float(w->counter));
    w->counter += 1;
}

void PriDrawBeam(WeaponObject* object) {
    PriBeam* w = PriGetBeam(object);
    if (!w || !InRace(w->head.racer) || w->firing != 1 || w->counter == 0) return;
    PfSetDrawFlags(kBeamDrawFlags);
    PfBindTexture(WpnGetEffectSet(), 0);
    // The pulse runs past 1 as a colour: the beam stays opaque.
    const float alpha = 192.0f + 63.0f * PfCosDeg(14.0f * float(w->counter));
    const float colour[4] = {1, 1, 1, alpha};
    for (const PriBeamEmitter& e : w->emitters) {
        const int32_t length = std::clamp(e.length, 0, kPriBeamSegments);
        for (int32_t k = 0; k < length; ++k) WpnDrawSectionBands(e.cross[k], e.cross[k + 1], colour, colour, kBeamUv);
    }
}
