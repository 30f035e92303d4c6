#include "k3/combat/wpn.h"

#include <GL/gl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "gwlib/src/cam.h"
#include "gwlib/src/mth.h"
#include "k3/combat/se.h"
#include "k3/combat/pri.h"
#include "k3/combat/spc.h"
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
int RacerCount() { return std::clamp(Ctx()->racerCount, 0, kWpnRacers); }
bool IsRacer(int32_t n) { return n >= 0 && n < RacerCount(); }

void Normalize(float v[3]) { MthNormalize3(v); }

void RollSubSpark(HitSpark* s, int i) {
    for (float& c : s->subOffset[i]) c = PfRandFloat(-20.0f, 20.0f);
    s->subAngle[i] = PfRandFloat(-180.0f, 180.0f);
}

// The ages at which a live spark gives one of its sub-sparks a new place.
void RerollByAge(HitSpark* s) {
    const int32_t a = s->age % 16;
    if (a == 0 || a == 4 || a == 8 || a == 12) RollSubSpark(s, a / 4);
}

// The spark rides on the racer, on the side the hit came from.
void RidePoint(int32_t racer, const float hitDir[3], float out[3]) {
    float aim[3];
    RcrGetBodyPoint(racer, 0, aim);
    const float r = RcrGetHitRadius(racer);
    out[0] = aim[0] + r * hitDir[0];
    out[1] = aim[1] + r * 0.0f;
    out[2] = aim[2] + r * hitDir[2];
}

void Billboard(const float pos[3], float scale, float angle, const SpriteShape* sheet, int frame) {
    PfSprite s{};
    s.x = pos[0];
    s.y = pos[1];
    s.z = pos[2];
    s.r = s.g = s.b = s.a = 1.0f;
    s.scaleX = s.scaleY = scale;
    s.angle = angle;
    s.textureSet = g_effect2;
    s.sheet = sheet;
    PfDrawBillboard(&s, frame, kBillboardFlags);
}

// A damaging spark: the flash (when asked for) then the sub-sparks as they
// come due.
void DrawDamagingSpark(const HitSpark& s, bool flash, float flashScale, float subScale) {
    if (flash) Billboard(s.pos, flashScale, 0.0f, kSparkSheet.frame, s.age % 16);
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
        p = EffectPair{};
    }
}

// Types of the weapon ids; 0 for an id without one.
int32_t TypeOf(int32_t slotKind, int32_t weaponId) {
    if (slotKind == 0) return weaponId >= 0 && weaponId <= 2 ? weaponId + 1 : 0;
    if (slotKind != 1) return 0;
    if (weaponId >= 0 && weaponId <= 7) return weaponId + 4;
    if (weaponId == 101) return 15;
    if (weaponId == 999) return 16;
    return 0;
}

bool IsKnownType(int32_t type) { return (type >= 1 && type <= 11) || type == 15 || type == 16; }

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
    h.savedHeight = RcrGetHeight(racer);
    RcrGetNormal(racer, h.savedUp);
    if (h.stunTimer == 0) {
        std::copy(h.savedUp, h.savedUp + 3, h.tiltedUp);
        return;
    }
    const int32_t t = h.stunTimer, d = h.stunDuration;
    const int32_t m = racer == 0 ? 2 : 5;
    if (!RaceIsPaused()) {
        float angle = d > 0 ? float(t) / float(d) * float(m * t) : 90.0f;
        angle = std::clamp(angle, 0.0f, 90.0f);
        if (RcrGetPoseWord(racer) > 0.0f) angle = -angle;
        float v[3] = {h.savedUp[0], h.savedUp[1], h.savedUp[2]};
        float axis[3];
        RcrGetDirection(racer, axis);
        PfTransformVector(v, axis, angle);
        for (int k = 0; k < 3; ++k) h.tiltedUp[k] = h.tiltedUp[k] + 0.1f * v[k];
    }
    Normalize(h.tiltedUp);
    RcrSetNormal(racer, h.tiltedUp);
    if (Ctx()->courseClass == 0) {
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
        h.stunTimer += add;
        if (h.stunTimer >= kWpnStunCap) h.stunTimer = kWpnStunCap;
        h.stunDuration = h.stunTimer;
    }
    for (int k = 0; k < 3; ++k) s->hitDir[k] = from[k] - at[k];
    Normalize(s->hitDir);
    if (damage > 0.0f) {
        s->noDamage = 0;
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
        s->noDamage = 1;
    }
    s->age = 0;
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
        const int frame = kWpnBurstLife - b.life;
        if (frame < 0 || frame >= kWpnBurstLife) continue;
        const float p[3] = {b.pos[0], b.pos[1] + 10.0f, b.pos[2]};
        Billboard(p, 9.0f, 0.0f, kBurstSheet.frame, frame);
    }
}

void WpnClearStuns() {
    for (HitState& h : g_hit) h.stunTimer = h.stunDuration = h.recentHits = h.recentHitTimer = 0;
}

void WpnInitHitSparks() {
    for (int n = 0; n < RacerCount(); ++n) {
        for (HitSpark& s : g_sparks[n]) s.active = 0;
        HitState& h = g_hit[n];
        h.stunTimer = h.stunDuration = h.recentHits = h.recentHitTimer = 0;
    }
}

void WpnUpdateHitSparks() {
    for (int n = 0; n < RacerCount(); ++n) {
        for (HitSpark& s : g_sparks[n]) {
            if (!s.active) continue;
            RidePoint(n, s.hitDir, s.pos);
            s.age += 1;
            if (s.noDamage) {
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

// ---- geometry --------------------------------------------------------------------------

void WpnRotateByHeading(float out[3], const float offset[3], const float dir[3]) {
    // Rounding can take a unit z past 1.
    float a = PfAcosDeg(std::clamp(-dir[2], -1.0f, 1.0f));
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
    PfTransformVector(h, kY, 90.0f);
    std::copy(up, up + 3, out);
    PfTransformVector(out, h, 90.0f);
}

void WpnGetMuzzle(float outPoint[3], float outDir[3], const float offset[3], int32_t racer) {
    if (!IsRacer(racer)) return;
    const RacerState* r = RcrGetState(racer);
    WpnGetSideVectors(outDir, r->heading, r->normal);
    const int32_t other = racer == 0 ? 1 : 0;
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

int32_t WpnTestNeighbourHit(int32_t shooterRank, const float*, const float point[3], float radius,
                            int32_t mask, int32_t* outHit) {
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
void WpnHookNotify(int32_t, int32_t) {}

int32_t WpnStubZero() { return 0; }
void WpnStubA() {}
void WpnStubB() {}
void WpnSeStubA() {}
void WpnSeStubB() {}

// ---- state for tests -------------------------------------------------------------------

const HitState* WpnGetHitState(int32_t racer) {
    return racer >= 0 && racer < kWpnRacers ? &g_hit[racer] : nullptr;
}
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
const TextureSet* WpnGetEffectSet() { return g_effect2; }
const EffectPair* WpnGetEffectPair(int32_t pair) {
    return pair >= 0 && pair < kWpnEffectPairs ? &g_pairs[pair] : nullptr;
}

// ---- types 15 and 16 (stand-ins until they land: no object is made) ----------------

WeaponObject* WpnCreateSalvo(int32_t) { return nullptr; }
void WpnFireSalvo(WeaponObject*) {}
void WpnUpdateSalvo(WeaponObject*) {}
void WpnDrawSalvo(WeaponObject*) {}
WeaponObject* WpnCreateRibbon(int32_t) { return nullptr; }
void WpnUpdateRibbon(WeaponObject*) {}
void WpnStartRibbon(WeaponObject*) {}
void WpnStopRibbon(WeaponObject*) {}
void WpnDrawRibbon(WeaponObject*) {}

// ---- launch and blade helpers of types 4 to 6 (stand-ins until those types land) ----

void WpnLaunchRocket(WeaponObject*, int32_t) {}
void WpnLaunchMissile(WeaponObject*, int32_t) {}
void WpnGetBladePoints(WeaponObject*) {}
