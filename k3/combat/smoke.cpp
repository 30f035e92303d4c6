// Smoke: up to 15 puffs per racer, started 60 units behind it while it runs
// faster than 5.5; each rises, widens and fades, and is drawn as a billboard
// sorted far to near from racer 0's camera.
#include "k3/combat/smoke.h"

#include <GL/gl.h>

#include <cmath>

#include "gwlib/src/mth.h"
#include "gwlib/src/tex.h"
#include "k3/race/race.h"
#include "k3/race/rcam.h"
#include "k3/race/rcr.h"
#include "k3/shell/gameinfo.h"

namespace {
RaceContext* g_ctx = nullptr;
Texture* g_tex = nullptr;
TextureSet g_set{};
constexpr SpriteFrame kFrame = {0, 1.0f, 1.0f, 0.5f, 0.5f, 0.0f, 0.0f, 1.0f, 1.0f};
// An age of 0 marks a free slot. The draw list links entries of this array, so clearing the puffs
// must also drop g_head.
SmokePuff g_puffs[kSmokeRacers][kSmokePuffs];
SmokePuff* g_head = nullptr;
int g_draws = 0;

// Everything TexApply and the primitives change, handed back after the draw
// (the current colour by hand: the attribute stack does not keep it here).
constexpr GLbitfield kDrawState = GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT | GL_TEXTURE_BIT;

void ClearPuff(SmokePuff* p) {
    *p = SmokePuff{};
    p->sprite.r = p->sprite.g = p->sprite.b = p->sprite.a = 1.0f;
    p->sprite.scaleX = p->sprite.scaleY = 1.0f;
    p->sprite.textureSet = &g_set;
    p->sprite.frames = &kFrame;
    p->sprite.frameCount = 1;
}

void FillSet() {
    g_set.textures = &g_tex;
    g_set.count = 1;
    g_set.alphaFunc = GL_GREATER;
    g_set.alphaRef = 0.01f;
    g_set.minFilter = GL_LINEAR;
    g_set.magFilter = GL_LINEAR;
    g_set.wrapS = GL_CLAMP;
    g_set.wrapT = GL_CLAMP;
    g_set.texGen = 0;
    g_set.envMode = 2;
    g_set.transform = Transform{{0, 0, 0}, {0, 0, 0}, {1, 1, 1}};
}

// 8 steps of life at no side speed, up to 15 when sliding sideways fast.
int32_t LifeSteps(float sideSpeed) {
    if (sideSpeed <= 0.0f) return 8;
    const float extra = 0.2f * sideSpeed;
    // Past 7 (and NaN) the clamp decides; the conversion would overflow.
    if (!(extra < 7.0f)) return 15;
    // A side speed of 12 gives an extra of 2.4 and so 10 steps. The result must stay below 16:
    // SmokeUpdate starts a puff at age 16 minus this, and 0 would mean a free slot.
    return 8 + int32_t(extra);
}

// Any non-zero view mode hides racer 1's smoke, whereas its shadow goes only in mode 2.
bool GhostHidden() { return GameInfoGet(0, 0, 0) == 8 && g_ctx->ghostViewMode != 0; }
}  // namespace

void SmokeClearPuffs() {
    for (auto& racer : g_puffs)
        for (SmokePuff& p : racer) ClearPuff(&p);
    g_head = nullptr;
}

void SmokeInit(RaceContext* context) {
    g_ctx = context;
    SmokeClearPuffs();
    if (!g_tex) {
        // The name carries its extension; the library would put its own in place.
        TexSetExtension("tex");
        g_tex = TexLoad("wvk2.tex");
        TexUpload(g_tex);
    }
    FillSet();
}

void SmokeClear() { SmokeClearPuffs(); }

void SmokeExit() {
    if (!g_tex) return;
    TexUnload(g_tex);
    TexFree(g_tex);
    g_tex = nullptr;
}

void SmokeStartPuff(SmokePuff* p) {
    p->sprite.r = p->sprite.g = p->sprite.b = p->sprite.a = 1.0f;
    SmokeStepPuff(p);
}

// Works everything out from the origin and the two counters, so no error builds up between calls:
// steps sets height and size, age sets the fade. At step 1, k is 1.5, which puts the puff 4 units
// up and scales it 73.5 by 43.5; each further step adds 3 to the height and 13.5 to both scales.
void SmokeStepPuff(SmokePuff* p) {
    const float k = float(p->steps) * 1.5f;
    p->sprite.x = p->origin[0];
    p->sprite.y = p->origin[1] + (0.2f * k + 0.1f) * 10.0f;
    p->sprite.z = p->origin[2];
    p->sprite.a = float(16 - p->age) / 16.0f;
    p->sprite.scaleX = (0.9f * k + 6.0f) * 10.0f;
    p->sprite.scaleY = (0.9f * k + 3.0f) * 10.0f;
}

// Keeps the largest depth first, since blending needs far puffs drawn before near ones. Walking by
// the address of each link lets an insert at the head and one further down share the same code. A
// puff with an equal key goes in front of the one already there.
void SmokeInsertSorted(SmokePuff** head, SmokePuff* puff) {
    SmokePuff** at = head;
    while (*at && (*at)->depthKey > puff->depthKey) at = &(*at)->next;
    puff->next = *at;
    *at = puff;
}

void SmokeUpdate(int racer) {
    if (!g_ctx || !g_ctx->racers || racer < 0 || racer >= kSmokeRacers) return;
    if (g_ctx->paused == 1) return;
    SmokePuff* puffs = g_puffs[racer];
    // Ageing comes before the speed test, so puffs go on fading after the racer slows down, and a
    // slot freed here can be used again in the same call.
    for (int i = 0; i < kSmokePuffs; ++i) {
        SmokePuff& p = puffs[i];
        if (p.age == 0) continue;
        if (p.age < 16) {
            ++p.age;
            ++p.steps;
            SmokeStepPuff(&p);
        } else {
            p.age = 0;
            p.steps = 0;
        }
    }
    const RacerState& r = g_ctx->racers[racer];
    if (!(std::fabs(r.speed) > 5.5f)) return;
    for (int i = 0; i < kSmokePuffs; ++i) {
        SmokePuff& p = puffs[i];
        if (p.age != 0) continue;
        // A longer life means a lower starting age and a denser puff: 8 steps start at age 8 with
        // alpha 0.5, 15 steps at age 1 with about 0.94.
        p.age = 16 - LifeSteps(r.sideSpeed);
        p.steps = 1;
        p.origin[0] = r.pos[0] - 60.0f * r.heading[0];
        p.origin[1] = r.pos[1];
        p.origin[2] = r.pos[2] - 60.0f * r.heading[2];
        SmokeStartPuff(&p);
        // One puff at most starts per call; when no slot is free, none does.
        return;
    }
}

void SmokeDraw() {
    ++g_draws;
    g_head = nullptr;
    if (!g_ctx || !g_ctx->racers) return;
    // Racer 0's camera sorts the puffs in every viewport.
    float eye[3] = {0, 0, 0}, dir[3] = {0, 0, 0};
    RcamGetEyeAndDir(0, eye, dir);
    const int count = g_ctx->racerCount < kSmokeRacers ? g_ctx->racerCount : kSmokeRacers;
    for (int i = 0; i < count; ++i) {
        // Only the drawing stops in the air; SmokeUpdate goes on ageing and starting puffs.
        if (g_ctx->racers[i].airborne != 0) continue;
        if (i == 1 && GhostHidden()) continue;
        for (SmokePuff& p : g_puffs[i]) {
            p.depthKey = 0.0f;
            p.next = nullptr;
            if (p.age == 0) continue;
            float d[3] = {p.sprite.x - eye[0], p.sprite.y - eye[1], p.sprite.z - eye[2]};
            const float len = MthNormalize3(d);
            // This is the depth along the view direction: a puff 100 units away and 60 degrees off
            // it gets 50. Puffs behind the camera come out negative and sort last.
            p.depthKey = len * MthDot3(d, dir);
            SmokeInsertSorted(&g_head, &p);
        }
    }
    if (!g_head) return;
    GLfloat colour[4];
    glGetFloatv(GL_CURRENT_COLOR, colour);
    glPushAttrib(kDrawState);
    for (const SmokePuff* p = g_head; p; p = p->next)
        PrimDrawBillboard(&p->sprite, 0, kSpriteFaceCamera | kSpriteBlend);
    glPopAttrib();
    glColor4fv(colour);
}

const RaceContext* SmokeGetContext() { return g_ctx; }
const Texture* SmokeGetTexture() { return g_tex; }
const SmokePuff* SmokeGetPuff(int racer, int puff) {
    if (racer < 0 || racer >= kSmokeRacers || puff < 0 || puff >= kSmokePuffs) return nullptr;
    return &g_puffs[racer][puff];
}
int SmokeCountLive(int racer) {
    int n = 0;
    for (int i = 0; racer >= 0 && racer < kSmokeRacers && i < kSmokePuffs; ++i)
        n += g_puffs[racer][i].age != 0;
    return n;
}
const SmokePuff* SmokeGetDrawList() { return g_head; }
int SmokeGetDrawCount() { return g_draws; }
