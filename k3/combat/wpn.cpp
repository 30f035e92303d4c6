/*
 * Routes each weapon call to the code for the object's type and keeps what the weapons share:
 * effect textures and models, hit sparks, wall bursts and per-racer stun state. WpnCreate turns a
 * slot kind and weapon id into an object; fire, release, update and draw then switch on its type.
 * WpnApplyHit changes the struck racer's motion and stun and claims a spark, which WpnUpdatePools
 * and WpnDrawPools carry on. WpnApplyStunPose tilts a racer until WpnRestoreStunPose undoes it.
 * WpnLoadAssets has to run before effects are drawn. Types 15 and 16, the salvo and the ribbon,
 * are written out here in full.
 */
#include "k3/combat/wpn.h"

#include <GL/gl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "gwlib/src/cam.h"
#include "gwlib/src/mth.h"
#include "k3/combat/lock.h"
#include "k3/combat/pri.h"
#include "k3/combat/se.h"
#include "k3/combat/spc.h"
#include "k3/race/coll.h"
#include "k3/race/geom.h"
#include "k3/race/mdl.h"
#include "k3/race/race.h"
#include "k3/race/rcr.h"
#include "k3/shell/gameinfo.h"
#include "k3/shell/pf_data.h"
#include "k3/shell/pf_obj.h"
#include "k3/shell/pf_view.h"

namespace {

constexpr uint32_t kAlphaGreater = 516;
constexpr float kAlphaRef = 0.1f;
constexpr int32_t kRecentHitSteps = 30;
constexpr int kBillboardFlags = 17;  // camera-facing, blended
constexpr int kBurstDrawFlags = 24;

// Sound ids by weapon sound code: racer 0, every other racer. Code 4 has a
// second, looping row for the mechs with the long volleys.
struct SeRow {
    int32_t code;
    int32_t first, other;
};
constexpr SeRow kSeTable[] = {
    {1, 9, 30},
    {4, 12, 33},
    {5, 43, 46},
    {6, 0, 21},
    {12, 8, 29},
    {13, 8, 29},
    {14, 8, 29},
    {15, 17, 38},
};
// WpnStopSe stops ids 18 and 39 for the same two mechs by number, so a change here has to be made
// there too.
constexpr SeRow kSeLoopingVolley = {4, 18, 39};

// One 20 x 20 cell of the 4 x 4 atlas, pivot at its centre, per sheet frame.
template <int N>
struct SpriteSheet {
    SpriteShape frame[N];
};
template <int N>
constexpr SpriteSheet<N> MakeSheet(int framesPerCell, int32_t texture) {
    SpriteSheet<N> s{};
    for (int f = 0; f < N; ++f) {
        // Each cell serves framesPerCell frames. In the burst sheet, with 2 per cell, frame 5 is
        // cell 2: column 2, row 0, u from 0.5 to 0.75 and v from 0 to 0.25.
        const int cell = f / framesPerCell;
        const float c = float(cell % 4), r = float(cell / 4);
        s.frame[f] = {20, 20, 10, 10, c * 0.25f, r * 0.25f, (c + 1) * 0.25f, (r + 1) * 0.25f, texture};
    }
    return s;
}
constexpr SpriteSheet<32> kBurstSheet = MakeSheet<32>(2, 1);
constexpr SpriteSheet<16> kSparkSheet = MakeSheet<16>(1, 2);

TextureSet* g_effect2 = nullptr;
EffectPair g_pairs[kWpnEffectPairs] = {};
HitState g_hit[kWpnRacers] = {};
HitSpark g_sparks[kWpnRacers][kWpnHitSparks] = {};
HitSpark g_objectSparks[kWpnObjectSparks] = {};
Burst g_bursts[kWpnBursts] = {};

RaceContext* Ctx() { return RaceGetContext(); }
// The count is held to the size of the per-racer arrays, so an index that passes IsRacer is valid
// in g_hit and g_sparks. The race context has to exist by then.
int RacerCount() { return std::clamp(Ctx()->racerCount, 0, kWpnRacers); }
bool IsRacer(int32_t n) { return n >= 0 && n < RacerCount(); }

void Normalize(float v[3]) { MthNormalize3(v); }

void RollSubSpark(HitSpark* s, int i) {
    for (float& c : s->subOffset[i]) c = PfRandFloat(-20.0f, 20.0f);
    s->subAngle[i] = PfRandFloat(-180.0f, 180.0f);
}

// The ages at which a live spark gives one of its sub-sparks a new place.
void RerollByAge(HitSpark* s) {
    // Sub-spark i moves at the ages where DrawDamagingSpark starts its frames over, so the jump
    // falls on frame 0. At age 20 the remainder is 4: sub-spark 1 moves, and its frame is (20 - 4)
    // % 16 = 0.
    const int32_t a = s->age % 16;
    if (a == 0 || a == 4 || a == 8 || a == 12) RollSubSpark(s, a / 4);
}

// The spark rides on the racer, on the side the hit came from.
void RidePoint(int32_t racer, const float hitDir[3], float out[3]) {
    float aim[3];
    RcrGetBodyPoint(racer, 0, aim);
    const float r = RcrGetHitRadius(racer);
    // The offset is level, so the spark stays at body height. A steep hit has a short horizontal
    // part and puts it nearer the body than the full radius.
    out[0] = aim[0] + r * hitDir[0];
    out[1] = aim[1] + r * 0.0f;
    out[2] = aim[2] + r * hitDir[2];
}

void Billboard(const float pos[3], float scale, float angle, const SpriteShape* sheet, int frame) {
    WpnDrawEffectSprite(pos, scale, scale, angle, sheet, frame);
}

// A damaging spark: the flash (when asked for) then the sub-sparks as they
// come due.
void DrawDamagingSpark(const HitSpark& s, bool flash, float flashScale, float subScale) {
    if (flash) Billboard(s.pos, flashScale, 0.0f, kSparkSheet.frame, s.age % 16);
    // Sub-spark i joins at age 4 x i, so a spark of age 9 shows three, on frames 9, 5 and 1.
    for (int i = 0; i < 4 && s.age >= 4 * i; ++i) {
        float p[3];
        for (int k = 0; k < 3; ++k) p[k] = s.pos[k] + s.subOffset[i][k];
        Billboard(p, subScale, s.subAngle[i], kSparkSheet.frame, (s.age - 4 * i) % 16);
    }
}

const SeRow* FindSe(int32_t racer, int32_t code) {
    // Only the mechs whose loop WpnStopSe ends get the looping volley sound;
    // every other mech takes the one-shot row of mech 1.
    if (code == 4) {
        const int32_t mech = MdlGetMechId(racer);
        if (mech == 3 || mech == 7) return &kSeLoopingVolley;
    }
    for (const SeRow& row : kSeTable)
        if (row.code == code) return &row;
    return nullptr;
}

void FreePairs() {
    for (EffectPair& p : g_pairs) {
        if (p.textureSet) PfFreeTextureSet(p.textureSet);
        if (p.model) PfFreeModel(p.model);
        // Cleared as it is freed, so a second call finds nulls and frees nothing twice.
        p = EffectPair{};
    }
}

// Types of the weapon ids; 0 for an id without one.
int32_t TypeOf(int32_t slotKind, int32_t weaponId) {
    // Slot kind 0 maps ids 0..2 to types 1..3; slot kind 1 maps 0..7 to 4..11, and its two high
    // ids to 15 and 16. Types 12 to 14 do not arise.
    if (slotKind == 0) return weaponId >= 0 && weaponId <= 2 ? weaponId + 1 : 0;
    if (slotKind != 1) return 0;
    if (weaponId >= 0 && weaponId <= 7) return weaponId + 4;
    if (weaponId == 101) return 15;
    if (weaponId == 999) return 16;
    return 0;
}

bool IsKnownType(int32_t type) { return (type >= 1 && type <= 11) || type == 15 || type == 16; }

// hitCount and the saved pose stay as they are; WpnLoadAssets clears the count.
void ClearStun(HitState* h) { h->stunTimer = h->stunDuration = h->recentHits = h->recentHitTimer = 0; }

}  // namespace

// ---- objects and assets --------------------------------------------------------------

void WpnLoadAssets() {
    // A second load without a free would lose what the pairs hold.
    FreePairs();
    PfSetDataDir(PF_DIR_MOD);
    FILE* pack = PfOpenModelFile("Effect");
    TextureSet* list[kWpnEffectPairs] = {};
    int count = 0;
    for (EffectPair& p : g_pairs) {
        p.textureSet = static_cast<TextureSet*>(PfReadModelChunk(pack, 0));
        // Packed without gaps, so count may be lower than the number of pairs. The sets are
        // gathered first because their textures are loaded from another data folder once the pack
        // is closed.
        if (p.textureSet) list[count++] = p.textureSet;
        p.model = static_cast<ModelObject*>(PfReadModelChunk(pack, PF_CHUNK_MODEL));
        if (p.model) PfPrepareModel(p.model, -16, 0);
    }
    PfCloseModelFile(pack);
    PfSetDataDir(PF_DIR_TEX);
    PfLoadPackTextures("Effect", list, count);
    if (!g_effect2) g_effect2 = PfLoadTextureArchive("Effect2");
    WpnResetHitState();
    if (g_effect2) {
        g_effect2->alphaFunc = kAlphaGreater;
        g_effect2->alphaRef = kAlphaRef;
    }
    for (HitState& h : g_hit) h.hitCount = 0;
}

void WpnFreeAssets() {
    PfFreeTextureSet(g_effect2);
    g_effect2 = nullptr;
    FreePairs();
}

void WpnResetHitState() {
    WpnInitBursts();
    WpnInitHitSparks();
    WpnInitObjectSparks();
}

WeaponObject* WpnCreate(int32_t slotKind, int32_t weaponId, int32_t racer) {
    // Checked against the array size and not the current number of racers. The caller owns the
    // result and hands it back to WpnFree; an unknown id gives null.
    if (racer < 0 || racer >= kWpnRacers) return nullptr;
    switch (TypeOf(slotKind, weaponId)) {
    case 1: return PriCreateRapidShot(racer);
    case 2: return PriCreateTwinBolt(racer);
    case 3: return PriCreateBeam(racer);
    case 4: return SpcCreateMissileVolley(racer);
    case 5: return SpcCreateRocketSwarm(racer);
    case 6: return SpcCreateGroundShot(racer);
    case 7: return SpcCreateSpinShots(racer);
    case 8: return SpcCreateFanShots(racer);
    case 9: return SpcCreateClusterShot(racer);
    case 10: return SpcCreateBendBeamA(racer);
    case 11: return SpcCreateBendBeamB(racer);
    case 15: return WpnCreateSalvo(racer);
    case 16: return WpnCreateRibbon(racer);
    default: return nullptr;
    }
}

bool WpnIsReady(const WeaponObject* object) {
    if (!object) return false;
    const int32_t type = object->type;
    if (type >= 4 && type <= 11) return SpcIsReady(object);
    // The salvo counts as ready even while its missiles fly; WpnFireSalvo makes its own check and
    // then does nothing. Types 1 to 3 answer false here.
    return type == 15 || type == 16;
}

void WpnFire(WeaponObject* object) {
    if (!object || RaceIsDecided()) return;
    const int32_t type = object->type;
    switch (type) {
    case 1: PriFireRapidShot(object); break;
    case 2: PriFireTwinBolt(object); break;
    case 3: PriFireBeam(object); break;
    case 4: SpcFireMissileVolley(object); break;
    case 5: SpcFireRocketSwarm(object); break;
    case 6: SpcFireGroundShot(object); break;
    case 7: SpcFireSpinShots(object); break;
    case 8: SpcFireFanShots(object); break;
    case 9: SpcFireClusterShot(object); break;
    case 10: SpcFireBendBeamA(object); break;
    case 11: SpcFireBendBeamB(object); break;
    case 15: WpnFireSalvo(object); break;
    // Type 16 has nothing to fire: WpnUpdateRibbon starts the ribbon from the lock state.
    default: break;
    }
    if (type == 4 || type == 5 || type == 6 || type == 15) MdlRequestClip(object->racer, kMdlActionClip);
}

void WpnRelease(WeaponObject* object) {
    if (!object) return;
    switch (object->type) {
    case 1: PriReleaseRapidShot(object); break;
    case 2: PriReleaseTwinBolt(object); break;
    case 3: PriReleaseBeam(object); break;
    default: break;
    }
}

void WpnUpdate(WeaponObject* object) {
    if (!object) return;
    switch (object->type) {
    case 1: PriUpdateRapidShot(object); break;
    case 2: PriUpdateTwinBolt(object); break;
    case 3: PriUpdateBeam(object); break;
    case 4: SpcUpdateMissileVolley(object); break;
    case 5: SpcUpdateRocketSwarm(object); break;
    case 6: SpcUpdateGroundShot(object); break;
    case 7: SpcUpdateSpinShots(object); break;
    case 8: SpcUpdateFanShots(object); break;
    case 9: SpcUpdateClusterShot(object); break;
    case 10: SpcUpdateBendBeamA(object); break;
    case 11: SpcUpdateBendBeamB(object); break;
    case 15: WpnUpdateSalvo(object); break;
    case 16: WpnUpdateRibbon(object); break;
    default: break;
    }
}

void WpnDraw(WeaponObject* object) {
    if (!object || !IsKnownType(object->type)) return;
    const int32_t type = object->type;
    // These types add their colour to the screen; the reset after the switch keeps the additive
    // mode from reaching later draws.
    if (type == 1 || type == 4 || type == 15) glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    switch (type) {
    case 1: PriDrawRapidShot(object); break;
    case 2: PriDrawTwinBolt(object); break;
    case 3: PriDrawBeam(object); break;
    case 4: SpcDrawMissileVolley(object); break;
    case 5: SpcDrawRocketSwarm(object); break;
    case 6: SpcDrawGroundShot(object); break;
    case 7: SpcDrawSpinShots(object); break;
    case 8: SpcDrawFanShots(object); break;
    case 9: SpcDrawClusterShot(object); break;
    case 10: SpcDrawBendBeamA(object); break;
    case 11: SpcDrawBendBeamB(object); break;
    case 15: WpnDrawSalvo(object); break;
    case 16: WpnDrawRibbon(object); break;
    default: break;
    }
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

// Objects are plain memory released with std::free, so a type must come from the malloc family and
// hold nothing that needs a destructor.
void WpnFree(WeaponObject* object) { std::free(object); }

void WpnDispatchHook(WeaponObject* object) {
    if (!object) return;
    if (object->type == 1) PriHookRapidShot(object);
    else if (object->type == 2) PriHookTwinBolt(object);
}

void WpnUpdatePools() {
    WpnUpdateBursts();
    WpnUpdateHitSparks();
    WpnUpdateObjectSparks();
}

void WpnDrawPools() {
    WpnDrawBursts();
    WpnDrawHitSparks();
    WpnDrawObjectSparks();
}

bool WpnIsFireLocked() { return false; }

void WpnUpdateHitTimers() {
    for (HitState& h : g_hit) {
        if (h.stunTimer != 0) h.stunTimer -= 1;
        // Every 30 steps take one off recentHits. Code that raises it must set a positive timer
        // with it: from 0 the timer would go to -1 and miss the test for 0.
        if (h.recentHits != 0) {
            h.recentHitTimer -= 1;
            if (h.recentHitTimer == 0) {
                h.recentHitTimer = kRecentHitSteps;
                h.recentHits -= 1;
            }
        }
    }
}

// ---- hit state and stun pose -----------------------------------------------------------

int32_t WpnGetStunTimer(int32_t racer) { return IsRacer(racer) ? g_hit[racer].stunTimer : 0; }
int32_t WpnGetStunDuration(int32_t racer) { return IsRacer(racer) ? g_hit[racer].stunDuration : 0; }
int32_t WpnGetHitCount(int32_t racer) { return IsRacer(racer) ? g_hit[racer].hitCount : 0; }
int32_t WpnGetHitCountLimit() { return kWpnHitCountLimit; }

void WpnApplyStunPose(int32_t racer) {
    if (!IsRacer(racer)) return;
    HitState& h = g_hit[racer];
    // Saved before the early return, so WpnRestoreStunPose has valid values whether or not the
    // racer is stunned. Calls have to come in pairs: a second apply without a restore would save
    // the tilted pose as the upright one.
    h.savedHeight = RcrGetHeight(racer);
    RcrGetNormal(racer, h.savedUp);
    if (h.stunTimer == 0) {
        // Without a stun the tilt follows the real normal, so the next stun starts from the
        // current slope.
        std::copy(h.savedUp, h.savedUp + 3, h.tiltedUp);
        return;
    }
    const int32_t t = h.stunTimer, d = h.stunDuration;
    const int32_t m = racer == 0 ? 2 : 5;
    if (!RaceIsPaused()) {
        // The tilt falls with the square of the time left. With d = 40, racer 0 gets 80 degrees at
        // t = 40 and 20 at t = 20; other racers, with m = 5, get 200, held to 90, and then 50.
        float angle = d > 0 ? float(t) / float(d) * float(m * t) : 90.0f;
        angle = std::clamp(angle, 0.0f, 90.0f);
        if (RcrGetPoseWord(racer) > 0.0f) angle = -angle;
        float v[3] = {h.savedUp[0], h.savedUp[1], h.savedUp[2]};
        float axis[3];
        RcrGetDirection(racer, axis);
        PfTransformVector(v, axis, angle);
        // Moves a little towards the target each time and is normalised below, so the racer leans
        // over several steps instead of snapping. While paused this is skipped and the last tilt
        // stands.
        for (int k = 0; k < 3; ++k) h.tiltedUp[k] = h.tiltedUp[k] + 0.1f * v[k];
    }
    Normalize(h.tiltedUp);
    RcrSetNormal(racer, h.tiltedUp);
    if (Ctx()->courseClass == 0) {
        // Zero at t = 0, so the racer is back at its own height as the stun ends. At t = 30 the
        // bracket is 0.5, which lifts racer 0 by one hit radius and the others by 2.5.
        const float hop = (1.0f - PfCosDeg(float(2 * t))) * float(m) * RcrGetHitRadius(racer);
        RcrAddHeight(racer, hop);
    }
}

void WpnRestoreStunPose(int32_t racer) {
    if (!IsRacer(racer)) return;
    RcrSetNormal(racer, g_hit[racer].savedUp);
    RcrSetHeight(racer, g_hit[racer].savedHeight);
}

// ---- hit reaction ----------------------------------------------------------------------

void WpnApplyHit(int32_t target, int32_t, const float from[3], const float at[3], int32_t,
                 float damage, float speedFactor) {
    if (!IsRacer(target) || !from || !at) return;
    HitSpark* s = nullptr;
    for (HitSpark& c : g_sparks[target])
        if (!c.active) {
            s = &c;
            break;
        }
    if (!s) return;  // a full spark set drops the whole hit
    HitState& h = g_hit[target];
    s->active = 1;
    s->slowed = speedFactor < 1.0f ? 1 : 0;
    if (damage > 0.0f) {
        // Large damage is capped before the conversion can overflow.
        const int32_t add = damage >= 23.0f ? 2 * kWpnStunCap : 2 * int32_t(damage);
        // Stuns add up to the cap, two steps for each whole point: damage 5.9 adds 10. The
        // duration restarts at the new total, so the pose begins again from t / d = 1.
        h.stunTimer += add;
        if (h.stunTimer >= kWpnStunCap) h.stunTimer = kWpnStunCap;
        h.stunDuration = h.stunTimer;
    }
    for (int k = 0; k < 3; ++k) s->hitDir[k] = from[k] - at[k];
    Normalize(s->hitDir);
    if (damage > 0.0f) {
        s->noDamage = 0;
        // The push goes level and away from the source. With heading (0, 0, 1) and d (1, 0, 0),
        // side is -1, so damage 5 takes 50 off the side speed; a hit straight from behind gives 0
        // and pushes neither way.
        float d[3] = {at[0] - from[0], 0.0f, at[2] - from[2]};
        Normalize(d);
        RcrSetSpeed(target, RcrGetSpeed(target) * speedFactor);
        float head[3];
        RcrGetDirection(target, head);
        const float side = d[2] * head[0] - d[0] * head[2];
        RcrSetSideSpeed(target, RcrGetSideSpeed(target) + 10.0f * damage * side);
        RidePoint(target, s->hitDir, s->pos);
        h.recentHits = 0;
        h.recentHitTimer = 0;
    } else {
        // The position is not set here: WpnUpdateHitSparks places the spark, and the draw skips
        // age 0, so the slot's old place is not shown.
        s->noDamage = 1;
    }
    s->age = 0;
    // The other three get their places from RerollByAge at ages 4, 8 and 12, just as they come
    // due.
    RollSubSpark(s, 0);
    if (WpnIsSeAudible(target) == 1) WpnPlaySe(target, 13, s->noDamage);
}

void WpnHitRacer(int32_t target, int32_t hitFlag, const float from[3], const float at[3],
                 int32_t effectCode, float damage, float speedFactor) {
    WpnApplyHit(target, hitFlag, from, at, effectCode, damage, speedFactor);
}

// ---- pools -----------------------------------------------------------------------------

void WpnInitBursts() {
    for (Burst& b : g_bursts) b.active = 0;
}

void WpnSpawnBurst(const float segStart[3], const float segEnd[3], const float wallHit[6], int32_t) {
    if (!segStart || !segEnd || !wallHit) return;
    for (Burst& b : g_bursts) {
        if (b.active) continue;
        b.active = 1;
        b.life = kWpnBurstLife;
        SpcIntersectSegmentPlane(b.pos, segStart, segEnd, wallHit);
        // The last three floats of wallHit act as the wall's normal; the small step along it keeps
        // the sprite off the wall's plane. With every slot busy the loop ends and no burst
        // appears.
        for (int k = 0; k < 3; ++k) b.pos[k] = b.pos[k] + 0.1f * wallHit[3 + k];
        return;
    }
}

void WpnUpdateBursts() {
    for (Burst& b : g_bursts) {
        if (!b.active) continue;
        b.life -= 1;
        if (b.life < 1) b.active = 0;
    }
}

void WpnDrawBursts() {
    PfSetDrawFlags(kBurstDrawFlags);
    PfBindTexture(g_effect2, 1);
    for (const Burst& b : g_bursts) {
        if (!b.active) continue;
        // Counts up from 0 as life runs down, one sheet frame a step, so kWpnBurstLife must not
        // pass the 32 frames of kBurstSheet.
        const int frame = kWpnBurstLife - b.life;
        if (frame < 0 || frame >= kWpnBurstLife) continue;
        const float p[3] = {b.pos[0], b.pos[1] + 10.0f, b.pos[2]};
        Billboard(p, 9.0f, 0.0f, kBurstSheet.frame, frame);
    }
}

void WpnClearStuns() {
    for (HitState& h : g_hit) ClearStun(&h);
}

void WpnInitHitSparks() {
    for (int n = 0; n < RacerCount(); ++n) {
        for (HitSpark& s : g_sparks[n]) s.active = 0;
        ClearStun(&g_hit[n]);
    }
}

void WpnUpdateHitSparks() {
    for (int n = 0; n < RacerCount(); ++n) {
        for (HitSpark& s : g_sparks[n]) {
            if (!s.active) continue;
            RidePoint(n, s.hitDir, s.pos);
            s.age += 1;
            if (s.noDamage) {
                // One pass through the 16 frames, against four passes, 64 steps, for a hit that
                // did damage.
                if (s.age >= 16) s.active = 0;
                continue;
            }
            RerollByAge(&s);
            if (s.age >= 64) s.active = 0;
        }
    }
}

void WpnDrawHitSparks() {
    CamApply();
    for (int n = 0; n < RacerCount(); ++n) {
        for (const HitSpark& s : g_sparks[n]) {
            if (!s.active || s.age <= 0) continue;
            if (s.noDamage)
                Billboard(s.pos, 2.5f, 0.0f, kSparkSheet.frame, s.age % 16);
            else
                DrawDamagingSpark(s, s.age < 16 && s.slowed, 9.0f, 2.5f);
        }
    }
}

void WpnInitObjectSparks() {
    for (HitSpark& s : g_objectSparks) s.active = 0;
}

void WpnSpawnObjectSparks(int32_t slot, const float point[3]) {
    if (slot < 0 || slot >= kWpnObjectSparks || !point) return;
    HitSpark& s = g_objectSparks[slot];
    // A slot still playing is not restarted; its 16 steps have to run out first.
    if (s.active) return;
    s.active = 1;
    s.pos[0] = point[0];
    s.pos[1] = point[1] + 15.0f;
    s.pos[2] = point[2];
    RollSubSpark(&s, 0);
    s.age = 0;
}

void WpnUpdateObjectSparks() {
    for (HitSpark& s : g_objectSparks) {
        if (!s.active) continue;
        s.age += 1;
        RerollByAge(&s);
        if (s.age >= 16) s.active = 0;
    }
}

void WpnDrawObjectSparks() {
    for (const HitSpark& s : g_objectSparks)
        if (s.active && s.age > 0) DrawDamagingSpark(s, true, 15.0f, 10.0f);
}

int32_t WpnHasHitSpark(int32_t racer) {
    if (racer < 0 || racer >= kWpnRacers) return 0;
    for (const HitSpark& s : g_sparks[racer])
        if (s.active) return 1;
    return 0;
}

void WpnDrawEffectSprite(const float pos[3], float scaleX, float scaleY, float angle,
                         const SpriteShape* sheet, int frame, float grey, float alpha) {
    PfSprite s{};
    s.x = pos[0];
    s.y = pos[1];
    s.z = pos[2];
    s.r = s.g = s.b = grey;
    s.a = alpha;
    s.scaleX = scaleX;
    s.scaleY = scaleY;
    s.angle = angle;
    s.textureSet = g_effect2;
    s.sheet = sheet;
    PfDrawBillboard(&s, frame, kBillboardFlags);
}

void WpnDrawSectionBands(const float a[4][3], const float b[4][3], const float colA[4],
                         const float colB[4], const float* uv) {
    float col[16];
    for (int c = 0; c < 4; ++c) {
        col[c] = col[4 + c] = colA[c];
        col[8 + c] = col[12 + c] = colB[c];
    }
    for (int p = 0; p < 4; p += 2) {
        // The corner order goes round the quad: along a, then back along b. Corners 0 and 1 take
        // colA, 2 and 3 take colB. Swapping the b points would cross the edges.
        const float* q[4] = {a[p], a[p + 1], b[p + 1], b[p]};
        float pts[12];
        for (int c = 0; c < 4; ++c) std::copy(q[c], q[c] + 3, pts + 3 * c);
        PfDrawQuad3D(pts, col, uv);
    }
}

// ---- geometry --------------------------------------------------------------------------

void WpnRotateByHeading(float out[3], const float offset[3], const float dir[3]) {
    // Rounding can take a unit z past 1.
    float a = PfAcosDeg(std::clamp(-dir[2], -1.0f, 1.0f));
    // The angle takes -z onto dir: for dir (1, 0, 0) a is -90, and offset (0, 0, -1) becomes (1,
    // 0, 0). It is exact for a level unit dir; the offset's height passes through unchanged.
    if (dir[0] > 0.0f) a = -a;
    const float c = PfCosDeg(a), s = PfSinDeg(a);
    const float x = c * offset[0] + s * offset[2];
    const float z = c * offset[2] - s * offset[0];
    out[0] = x;
    out[1] = offset[1];
    out[2] = z;
}

void WpnGetSideVectors(float out[3], const float dir[3], const float up[3]) {
    float h[3] = {dir[0], 0.0f, dir[2]};
    Normalize(h);
    constexpr float kY[3] = {0.0f, 1.0f, 0.0f};
    // Two quarter turns: the level heading becomes the side axis, and up turned about that axis
    // becomes the forward direction along the ground. With dir (0, 0, 1) and up (0, 1, 0) the
    // result is (0, 0, 1); on a slope it tilts with up.
    PfTransformVector(h, kY, 90.0f);
    std::copy(up, up + 3, out);
    PfTransformVector(out, h, 90.0f);
}

void WpnGetMuzzle(float outPoint[3], float outDir[3], const float offset[3], int32_t racer) {
    if (!IsRacer(racer)) return;
    const RacerState* r = RcrGetState(racer);
    WpnGetSideVectors(outDir, r->heading, r->normal);
    const int32_t other = racer == 0 ? 1 : 0;
    // When GameInfoGet gives 3, the shot goes backwards if the other racer is behind. The flip
    // comes before WpnRotateByHeading, so the muzzle offset swings round with the direction.
    if (GameInfoGet(0, 0, 0) == 3 && IsRacer(other)) {
        const RacerState* o = RcrGetState(other);
        float h[3] = {r->heading[0], 0.0f, r->heading[2]};
        float to[3] = {o->pos[0] - r->pos[0], 0.0f, o->pos[2] - r->pos[2]};
        Normalize(h);
        Normalize(to);
        if (MthDot3(h, to) < 0.0f)
            for (int k = 0; k < 3; ++k) outDir[k] = -outDir[k];
    }
    WpnRotateByHeading(outPoint, offset, outDir);
    for (int k = 0; k < 3; ++k) outPoint[k] = outPoint[k] + r->pos[k];
}

void WpnGetRacerFrame(int32_t racer, float outPoint[3], float outForward[3], float outUp[3]) {
    if (!IsRacer(racer)) return;
    const RacerState* r = RcrGetState(racer);
    outForward[0] = r->heading[0];
    outForward[1] = 0.0f;
    outForward[2] = r->heading[2];
    Normalize(outForward);
    std::copy(r->normal, r->normal + 3, outUp);
    const float k = std::clamp(MthDot3(outForward, outUp), -1.0f, 1.0f);
    const float axis[3] = {outForward[2], 0.0f, -outForward[0]};
    // Tilts the level forward until it is square to up: a dot product of 0.5 is an angle of 60, so
    // it turns the missing 30.
    PfTransformVector(outForward, axis, 90.0f - PfAcosDeg(k));
    Normalize(outForward);
    for (int i = 0; i < 3; ++i) outPoint[i] = r->pos[i] - r->capHeight * outForward[i];
}

int32_t WpnTestRacerSphere(int32_t racer, const float point[3], float radius) {
    if (!IsRacer(racer) || !point) return 0;
    float aim[3];
    RcrGetBodyPoint(racer, 0, aim);
    return GeoGetDistance(aim, point) < radius + RcrGetHitRadius(racer) ? 1 : 0;
}

int32_t WpnFindStruckRacer(int32_t owner, const float point[3], float radius) {
    for (int32_t n = 0; n < RacerCount(); ++n)
        if (n != owner && WpnTestRacerSphere(n, point, radius)) return n;
    return -1;
}

int32_t WpnTestNeighbourHit(int32_t shooterRank, const float*, const float point[3], float radius,
                            int32_t mask, int32_t* outHit) {
    // Bit 1 must be set for any test. Bits 4 and 8 together test the racer one rank lower in
    // number, 4 and 16 the one higher, so a mask of 29 tests both and the first one struck is
    // returned. outHit holds the result for the last racer tested and stays untouched when there
    // was none.
    if (!(mask & 1)) return -1;
    const auto test = [&](int32_t rank) {
        const int32_t n = RaceFindRacerByRank(rank);
        if (n < 0) return -1;
        const int32_t hit = WpnTestRacerSphere(n, point, radius);
        if (outHit) *outHit = hit;
        return hit ? n : -1;
    };
    if ((mask & 8) && (mask & 4)) {
        const int32_t n = test(shooterRank - 1);
        if (n >= 0) return n;
    }
    if ((mask & 16) && (mask & 4)) return test(shooterRank + 1);
    return -1;
}

// ---- sounds ----------------------------------------------------------------------------

void WpnPlaySe(int32_t racer, int32_t code, int32_t) {
    if (code < 1 || code > 15) return;
    const SeRow* row = FindSe(racer, code);
    if (row) SePlay(0, racer == 0 ? row->first : row->other);
}

void WpnStopSe(int32_t racer, int32_t code) {
    if (code == 1) {
        SeStop(0, racer == 0 ? 9 : 30);
    } else if (code == 4) {
        const int32_t mech = MdlGetMechId(racer);
        if (mech == 3 || mech == 7) SeStop(0, racer == 0 ? 18 : 39);
    }
}

int32_t WpnIsSeAudible(int32_t) { return 1; }

void WpnPlaySeAudible(int32_t racer, int32_t code) {
    if (WpnIsSeAudible(racer) == 1) WpnPlaySe(racer, code, 0);
}
void WpnHookNotify(int32_t, int32_t) {}

int32_t WpnStubZero() { return 0; }
void WpnStubA() {}
void WpnStubB() {}
void WpnSeStubA() {}
void WpnSeStubB() {}

// ---- state for tests -------------------------------------------------------------------

HitState* WpnGetHitRow(int32_t racer) {
    return racer >= 0 && racer < kWpnRacers ? &g_hit[racer] : nullptr;
}
const HitState* WpnGetHitState(int32_t racer) { return WpnGetHitRow(racer); }
const HitSpark* WpnGetHitSpark(int32_t racer, int32_t slot) {
    if (racer < 0 || racer >= kWpnRacers || slot < 0 || slot >= kWpnHitSparks) return nullptr;
    return &g_sparks[racer][slot];
}
const Burst* WpnGetBurst(int32_t slot) {
    return slot >= 0 && slot < kWpnBursts ? &g_bursts[slot] : nullptr;
}
const HitSpark* WpnGetObjectSpark(int32_t slot) {
    return slot >= 0 && slot < kWpnObjectSparks ? &g_objectSparks[slot] : nullptr;
}
TextureSet* WpnGetEffectSet() { return g_effect2; }
const EffectPair* WpnGetEffectPair(int32_t pair) {
    return pair >= 0 && pair < kWpnEffectPairs ? &g_pairs[pair] : nullptr;
}

// ---- types 15 and 16 -------------------------------------------------------------------

namespace {

constexpr float kSalvoMaxSpeed = 6000.0f * 0.00926f;
constexpr float kSalvoAccel = 200.0f * 0.00926f;
// The distance a split missile may fly, about 180 steps at top speed; the lead is not charged.
constexpr float kSalvoBudget = 10000.0f;
constexpr int32_t kSalvoSplitAge = 20;
constexpr int kSalvoDrawFlags = 24;
constexpr int kRibbonDrawFlags = 16;

// Entry 1 is the missile head; entry 0 is never drawn.
constexpr SpriteShape kSalvoSheet[2] = {
    {4, 4, 2, 2, 0.75f, 0.0f, 1.0f, 0.25f, 0},
    {4, 4, 2, 2, 0.75f, 0.0f, 1.0f, 0.25f, 0},
};

// The ribbon starts on a change of target to racer 1, so it keeps each
// owner's last code; kept across races like the game does.
int32_t g_ribbonPrevCode[kWpnRacers] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1};

bool IsGameMode4() { return GameInfoGet(0, 0, 0) == 4; }

void CopyVec(float out[3], const float v[3]) { std::copy(v, v + 3, out); }

// Sample i raised by rise x i.
void RaiseSample(float out[4][3], const float in[4][3], float dy) {
    for (int p = 0; p < 4; ++p) {
        out[p][0] = in[p][0];
        out[p][1] = in[p][1] + dy;
        out[p][2] = in[p][2];
    }
}

// Both bands of a strip of samples; alpha falls by f per sample, and sample i
// is raised by rise x i.
void DrawStrip(const float (*samples)[4][3], int count, float alpha, float f, float rise,
               const float rgb[3], const float* uv) {
    float a = alpha;
    // A section joins two samples, so a count below 2 draws nothing. For the ribbon, alpha goes
    // from 0.85 to 0.7225 over the first section and starts there for the second; sample 3 is
    // raised by 6.
    for (int i = 0; i + 1 < count; ++i) {
        float s[4][3], t[4][3];
        RaiseSample(s, samples[i], rise * float(i));
        RaiseSample(t, samples[i + 1], rise * float(i + 1));
        const float c0[4] = {rgb[0], rgb[1], rgb[2], a}, c1[4] = {rgb[0], rgb[1], rgb[2], a * f};
        WpnDrawSectionBands(s, t, c0, c1, uv);
        a = a * f;
    }
}

void SplitSalvo(SalvoWeapon* w) {
    SalvoMissile& lead = w->missile[0];
    lead.active = 0;
    for (int k = 1; k < kWpnSalvoMissiles; ++k) {
        SalvoMissile& c = w->missile[k];
        float d[3] = {0.0f, 1.0f, 0.0f};
        // Child 1 sits at -120 degrees around the lead's path, child 2 at -72, and so on in steps
        // of 48. Adding three times the lead's direction narrows the fan: from a level lead each
        // child leaves about 18 degrees off the path.
        PfTransformVector(d, lead.dir, float((k - 1) * 48 - 120));
        for (int i = 0; i < 3; ++i) d[i] = d[i] + 3.0f * lead.dir[i];
        Normalize(d);
        CopyVec(c.dir, d);
        CopyVec(c.pos, lead.pos);
        // The age carries over, so the time spent as the lead counts against the homing time in
        // SteerSalvoMissile.
        c.age = lead.age;
        CopyVec(c.launchHeading, lead.launchHeading);
        c.targetCode = lead.targetCode;
        c.speed = lead.speed * 1.5f;
        c.active = 1;
        // The trail array may still hold samples from an earlier volley; a zero count hides them
        // until new ones are pushed.
        c.trailCount = 0;
        c.budget = kSalvoBudget;
    }
}

void SteerSalvoMissile(SalvoMissile& m) {
    if (m.targetCode != -1) {
        // A code naming no racer writes nothing: no pull.
        float v[3];
        CopyVec(v, m.pos);
        LockGetTargetPos(m.targetCode, v);
        for (int i = 0; i < 3; ++i) v[i] = v[i] - m.pos[i];
        Normalize(v);
        const float g = IsGameMode4() ? 0.3f : 0.2f;
        // A pull, not a full turn. For a target at right angles, 0.2 turns the missile about 11
        // degrees in a step and 0.3 about 17.
        for (int i = 0; i < 3; ++i) m.dir[i] = m.dir[i] + g * v[i];
        const int32_t life = IsGameMode4() ? 120 : 90;
        // Homing ends in the step that starts at age 100, or 130 in game mode 4; from the next
        // step the missile takes the other branch.
        const int32_t before = m.age;
        m.age += 1;
        if (before >= life + 10) m.targetCode = -1;
    } else {
        // Without a target it bends back to the heading it was fired on, and its nose drops a
        // little each step.
        for (int i = 0; i < 3; ++i) m.dir[i] = m.dir[i] + 0.3f * m.launchHeading[i];
        m.dir[1] -= 0.025f;
    }
    Normalize(m.dir);
}

// Racers other than the owner in index order; the first hit counts.
void HitRacersWithSalvo(int32_t owner, SalvoMissile& m, const float from[3]) {
    const int32_t n = WpnFindStruckRacer(owner, m.pos, 2.0f);
    if (n < 0) return;
    m.active = 0;
    m.hitMark = 1;
    RcrDamage(n, IsGameMode4() ? 0.01f * 12.0f : 0.01f * 3.0f, 1);
    // Separate from the amount given to RcrDamage: the 5 sets the side push and 10 steps of stun,
    // and 0.95 leaves 95 percent of the speed.
    WpnApplyHit(n, 1, from, m.pos, 6, 5.0f, 0.95f);
    LockCutCharge(n);
    WpnPlaySe(n, 13, 0);
}

}  // namespace

WeaponObject* WpnCreateSalvo(int32_t racer) {
    auto* w = static_cast<SalvoWeapon*>(std::calloc(1, sizeof(SalvoWeapon)));
    if (!w) return nullptr;
    w->header.type = 15;
    w->header.racer = racer;
    // Without a mech model the mount point stays at the origin.
    float m[3] = {0.0f, 0.0f, 0.0f};
    MdlGetMountPoint(racer, m);
    for (SalvoMissile& s : w->missile) {
        s.launchOffset[0] = -0.0035794f * m[0];
        s.launchOffset[1] = 1.2518f * m[1];
        s.launchOffset[2] = -0.6689246f * m[2];
        s.maxSpeed = kSalvoMaxSpeed;
        s.accel = kSalvoAccel;
        s.active = 0;
        s.hitMark = 0;
    }
    // WpnFree passes this pointer to std::free, so header has to stay the first member of the
    // weapon.
    return &w->header;
}

void WpnFireSalvo(WeaponObject* object) {
    auto* w = SpcAs<SalvoWeapon>(object, 15);
    if (!w) return;
    const int32_t owner = object->racer;
    if (!IsRacer(owner)) return;
    // One volley at a time: any missile still flying, lead or split, blocks the next.
    for (const SalvoMissile& m : w->missile)
        if (m.active) return;
    if (WpnGetStunTimer(owner) > 0) return;
    SalvoMissile& lead = w->missile[0];
    float h[3];
    RcrGetDirection(owner, h);
    constexpr float kUp[3] = {0.0f, 1.0f, 0.0f};
    float s[3];
    MthCrossNormalized(s, h, kUp);
    CopyVec(lead.dir, h);
    // The lead leaves 15 degrees off the heading, turned about the side axis, while launchHeading
    // keeps the plain heading for missiles without a target.
    PfTransformVector(lead.dir, s, 15.0f);
    WpnRotateByHeading(lead.pos, lead.launchOffset, h);
    const RacerState* r = RcrGetState(owner);
    for (int i = 0; i < 3; ++i) lead.pos[i] = lead.pos[i] + r->pos[i];
    CopyVec(lead.launchHeading, h);
    lead.speed = RcrGetSpeed(owner) * 11.0f / 30.0f;
    lead.targetCode = LockGetTargetCode(owner);
    lead.active = 1;
    lead.trailCount = 0;
    lead.age = 0;
    lead.budget = kSalvoBudget;
    WpnPlaySeAudible(owner, 15);
}

void WpnUpdateSalvo(WeaponObject* object) {
    auto* w = SpcAs<SalvoWeapon>(object, 15);
    if (!w) return;
    const int32_t owner = object->racer;
    // The lead comes first, so the missiles it splits into are already active when the loop
    // reaches them and move in the same step.
    for (int k = 0; k < kWpnSalvoMissiles; ++k) {
        SalvoMissile& m = w->missile[k];
        if (!m.active) continue;
        const bool lead = k == 0;
        float* trail = &m.trail[0][0][0];
        // Moves each sample, 12 floats, one place older and drops the last. The ranges overlap
        // upwards, so the copy has to run from the end.
        std::copy_backward(trail, trail + 12 * (kWpnSalvoTrail - 1), trail + 12 * kWpnSalvoTrail);
        float from[3];
        CopyVec(from, m.pos);
        for (int i = 0; i < 3; ++i) m.pos[i] = m.pos[i] + m.dir[i] * m.speed;
        const float hw = lead ? 45.0f : 25.0f;
        const float s[3] = {-m.dir[2], m.dir[1], m.dir[0]};
        float (&t)[4][3] = m.trail[0];
        // Points 0 and 1 lie to the sides and 2 and 3 above and below, so the two bands form a
        // cross along the path.
        for (int i = 0; i < 3; ++i) {
            t[0][i] = m.pos[i] + hw * s[i];
            t[1][i] = m.pos[i] - hw * s[i];
            t[2][i] = m.pos[i];
            t[3][i] = m.pos[i];
        }
        t[2][1] = m.pos[1] + hw;
        t[3][1] = m.pos[1] - hw;
        // Steering follows the move, so the new direction takes effect in the next step.
        SteerSalvoMissile(m);
        HitRacersWithSalvo(owner, m, from);
        float wall[6];
        if (CollHitSegment(from, m.pos, wall)) {
            // The rest of the list waits for the next step.
            m.active = 0;
            WpnSpawnBurst(from, m.pos, wall, 0);
            WpnPlaySe(owner, 12, 0);
            return;
        }
        if (m.trailCount < kWpnSalvoTrail - 1) m.trailCount += 1;
        if (!lead) {
            m.budget -= m.speed;
            if (m.budget < 0.0f) m.active = 0;
        } else {
            // A homing lead has already gained one in SteerSalvoMissile, so it ages by two a step
            // and splits after 10 steps; without a target it takes 20.
            m.age += 1;
            // A lead that hit a racer in this step still splits.
            if (m.age >= kSalvoSplitAge) SplitSalvo(w);
        }
        // Tested before adding, so the speed can end a little over the limit; a missile split off
        // faster than that keeps its speed.
        if (m.speed < m.maxSpeed) m.speed += m.accel;
    }
}

void WpnDrawSalvo(WeaponObject* object) {
    auto* w = SpcAs<SalvoWeapon>(object, 15);
    if (!w) return;
    PfSetDrawFlags(kSalvoDrawFlags);
    constexpr float kWhite[3] = {1.0f, 1.0f, 1.0f};
    constexpr float kUv[8] = {0.75f, 0.125f, 1.0f, 0.125f, 1.0f, 0.125f, 0.75f, 0.125f};
    for (int k = 0; k < kWpnSalvoMissiles; ++k) {
        SalvoMissile& m = w->missile[k];
        if (!m.active && !m.hitMark) continue;
        // The mark keeps a missile that struck a racer visible for one more draw, which clears it.
        m.hitMark = 0;
        const bool lead = k == 0;
        Billboard(m.pos, lead ? 45.0f : 15.0f, 0.0f, kSalvoSheet, 1);
        PfBindTexture(g_effect2, 0);
        const int count = std::clamp(m.trailCount, 0, kWpnSalvoTrail);
        DrawStrip(m.trail, count, 1.0f, lead ? 0.99f : 0.8f, 0.0f, kWhite, kUv);
    }
}

WeaponObject* WpnCreateRibbon(int32_t racer) {
    auto* w = static_cast<RibbonWeapon*>(std::calloc(1, sizeof(RibbonWeapon)));
    if (!w) return nullptr;
    w->header.type = 16;
    w->header.racer = racer;
    w->running = 0;
    return &w->header;
}

void WpnUpdateRibbon(WeaponObject* object) {
    auto* w = SpcAs<RibbonWeapon>(object, 16);
    if (!w) return;
    const int32_t owner = object->racer;
    if (!IsRacer(owner)) return;
    if (!MdlIsCrashing(owner)) {
        const int32_t code = LockGetTargetCode(owner);
        if (code != 1) WpnStopRibbon(object);
        // Starts on the change to code 1, not while it lasts. If the charge is too low at that
        // moment, WpnStartRibbon refuses and the next chance comes after the code has left 1.
        if (code == 1 && g_ribbonPrevCode[owner] != 1) WpnStartRibbon(object);
        g_ribbonPrevCode[owner] = code;
    } else {
        // The previous code is left as it was, so a racer still locked on 1 after the crash does
        // not start the ribbon again until the code changes.
        WpnStopRibbon(object);
    }
    if (!w->running) return;
    float* samples = &w->sample[0][0][0];
    std::copy_backward(samples, samples + 12 * (kWpnRibbonSamples - 1),
                       samples + 12 * kWpnRibbonSamples);
    const RacerState* r = RcrGetState(owner);
    float aim[3];
    RcrGetBodyPoint(owner, 0, aim);
    w->anchor[0] = r->pos[0];
    w->anchor[1] = aim[1];
    w->anchor[2] = r->pos[2];
    float h[3];
    RcrGetDirection(owner, h);
    const float s[3] = {-h[2], 0.0f, h[0]};
    // Two bands, one on each side of the racer, from 20 to 46 units out; their height is set
    // separately, 25 under the body point.
    constexpr float kReach[4] = {46.0f, 20.0f, -46.0f, -20.0f};
    for (int p = 0; p < 4; ++p) {
        for (int i = 0; i < 3; ++i) w->sample[0][p][i] = w->anchor[i] + kReach[p] * s[i];
        w->sample[0][p][1] = aim[1] - 25.0f;
    }
    if (w->sampleCount < kWpnRibbonSamples - 1) w->sampleCount += 1;
}

void WpnStartRibbon(WeaponObject* object) {
    auto* w = SpcAs<RibbonWeapon>(object, 16);
    if (!w) return;
    if (!(LockGetChargeRatio(object->racer) >= 1.0f)) return;
    w->running = 1;
    w->sampleCount = 0;
}

void WpnStopRibbon(WeaponObject* object) {
    if (auto* w = SpcAs<RibbonWeapon>(object, 16)) w->running = 0;
}

void WpnDrawRibbon(WeaponObject* object) {
    const auto* w = SpcAs<RibbonWeapon>(static_cast<const WeaponObject*>(object), 16);
    if (!w || !w->running) return;
    PfSetDrawFlags(kRibbonDrawFlags);
    constexpr float kBand[3] = {0.925f, 0.925f, 0.5f};
    const int count = std::clamp(w->sampleCount, 0, kWpnRibbonSamples);
    DrawStrip(w->sample, count, 0.85f, 0.85f, 2.0f, kBand, nullptr);
}

// ---- launch and blade helpers of types 4 to 6 ------------------------------------------

void WpnLaunchRocket(WeaponObject* rocketWeapon, int32_t n) {
    SpcRocketSwarm* w = SpcAs<SpcRocketSwarm>(rocketWeapon, 5);
    if (!w || !IsRacer(w->head.racer) || n < 0 || n >= kSpcRockets) return;
    const int32_t owner = w->head.racer;
    SpcRocket& k = w->rockets[n];
    k.active = 1;
    WpnGetMuzzle(k.pos, k.dir, k.offset, owner);
    // The swarms fan out: up about the side vector, then apart to the sides.
    const bool odd = n % 2 != 0;
    float up = 0.0f, apart = 0.0f;
    // Angles in degrees. Eight rockets turn up 60 and part by 20 with a target, 40 and 2 without;
    // twelve use 30 and 5 with a target and fly straight without.
    if (w->count == 8) {
        up = k.target == -1 ? 40.0f : 60.0f;
        apart = k.target == -1 ? 2.0f : 20.0f;
    } else if (w->count == 12 && k.target != -1) {
        up = 30.0f;
        apart = 5.0f;
    }
    if (up != 0.0f) {
        constexpr float kY[3] = {0.0f, 1.0f, 0.0f};
        float s[3];
        MthCrossNormalized(s, k.dir, kY);
        // The side vector comes from the direction before any turn, and the climb goes first;
        // turning about y afterwards keeps that climb and sends even and odd rockets to opposite
        // sides.
        PfTransformVector(k.dir, s, up);
        PfTransformVector(k.dir, kY, odd ? -apart : apart);
    }
    k.speed = RcrGetSpeed(owner) * 15.0f / 30.0f;
    if (n == 0 && WpnIsSeAudible(owner) == 1) WpnPlaySe(owner, 5, 0);
}

void WpnLaunchMissile(WeaponObject* missileWeapon, int32_t n) {
    SpcMissileVolley* v = SpcAs<SpcMissileVolley>(missileWeapon, 4);
    if (!v || !IsRacer(v->head.racer) || n < 0 || n >= kSpcMissiles) return;
    const int32_t owner = v->head.racer;
    SpcMissile& m = v->missiles[n];
    const RacerState* r = RcrGetState(owner);
    WpnRotateByHeading(m.pos, m.offset, r->heading);
    for (int k = 0; k < 3; ++k) {
        m.pos[k] = m.pos[k] + r->pos[k];
        m.dir[k] = m.launchHeading[k] = r->heading[k];
    }
    // The long volleys leave faster; every other mech flies as mech 1's.
    const int32_t mech = MdlGetMechId(owner);
    // The missile takes 25 / 30 or 15 / 30 of the racer's speed: at 60 a long volley's missile
    // starts at 50, another at 30.
    m.speed = RcrGetSpeed(owner) * (mech == 3 || mech == 7 ? 25.0f : 15.0f) / 30.0f;
    // Read at each launch, so missiles of one volley can follow different targets.
    m.target = LockGetTargetCode(owner);
    m.active = 1;
    m.ribbonSections = 0;
    m.budget = kSpcTravelBudget;
}

void WpnGetBladePoints(WeaponObject* bladeWeapon) {
    SpcGroundShot* g = SpcAs<SpcGroundShot>(bladeWeapon, 6);
    if (!g || !IsRacer(g->head.racer)) return;
    const RacerState* r = RcrGetState(g->head.racer);
    std::copy(r->heading, r->heading + 3, g->dir);
    float* centre = g->bodies[0].pos;
    WpnRotateByHeading(centre, g->offset, g->dir);
    for (int k = 0; k < 3; ++k) centre[k] = centre[k] + r->pos[k];
    for (int i = 0; i < 4; ++i) {
        float v[3] = {r->normal[0], r->normal[1], r->normal[2]};
        // The four outer bodies stand 90 degrees apart and turn about dir by 60 degrees for each
        // count of frameCounter. At kSpcShotFormSteps the first one points along the racer's
        // normal.
        PfTransformVector(v, g->dir, float((g->frameCounter - kSpcShotFormSteps) * 60 + 90 * i));
        for (int k = 0; k < 3; ++k) g->bodies[i + 1].pos[k] = centre[k] + 5.0f * v[k];
    }
}
