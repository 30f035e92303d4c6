// Ground shadows: two textured quads under each racer, their corners on the
// road. The u values past 0..1 widen the clamped soft edge, and the jitter
// makes the shadow shimmer while the racer moves.
#include "k3/combat/shadow.h"

#include <GL/gl.h>

#include "gwlib/src/cam.h"
#include "gwlib/src/mth.h"
#include "gwlib/src/prim.h"
#include "gwlib/src/tex.h"
#include "k3/race/coll.h"
#include "k3/race/race.h"
#include "k3/race/rcr.h"
#include "k3/shell/gameinfo.h"
#include "k3/shell/pf_view.h"

namespace {
RaceContext* g_ctx = nullptr;
TextureSet* g_set = nullptr;
int g_draws = 0;

// Everything TexApply and the primitives change, handed back after the draw
// (the current colour by hand: the attribute stack does not keep it here).
constexpr GLbitfield kDrawState = GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT | GL_TEXTURE_BIT;
constexpr int kFlags = kPrimTextured | kPrimNoAlphaTest;

void ShadowLoadTex() {
    g_set = PfLoadTextureArchive("_k2_shadow");
    if (g_set) g_set->wrapS = GL_CLAMP;
}

void ShadowFreeTex() {
    PfFreeTextureSet(g_set);
    g_set = nullptr;
}

// A corner at (x, z) on the road below the racer at height y. With no road
// below, the corner stays at the racer's height.
void Corner(float* out, float x, float z, float y) {
    const float probe[3] = {x, y + 1000.0f, z};
    float h = y;
    CollGetGroundHeight(probe, &h);
    out[0] = x;
    out[1] = h + 2.5f;
    out[2] = z;
}

void Draw(const float* xyz, const float* rgba, const float* uv) {
    const PrimArray a = {4, xyz, rgba, uv};
    PrimDraw3DPolygon(&a, kFlags);
}
}  // namespace

void ShadowInit(RaceContext* context) {
    g_ctx = context;
    if (!g_set) ShadowLoadTex();
}

void ShadowExit() { ShadowFreeTex(); }

void ShadowDraw() {
    ++g_draws;
    if (!g_ctx || !g_ctx->racers) return;
    GLfloat colour[4];
    glGetFloatv(GL_CURRENT_COLOR, colour);
    glPushAttrib(kDrawState);
    CamApply();
    TexApply(g_set, 0);
    // One set of coordinates for every racer: a racer at rest keeps the v
    // values the racer before it left.
    float uv[8] = {0, 0, 0, 1, 1, 1, 1, 0};
    float rgba[16];
    for (int i = 0; i < 16; ++i) rgba[i] = (i % 4 == 3) ? 0.8f : 1.0f;
    const bool noGhost = GameInfoGet(0, 0, 0) == 8 && g_ctx->ghostViewMode == 2;
    const int count = g_ctx->racerCount < kRaceMaxRacers ? g_ctx->racerCount : kRaceMaxRacers;
    for (int i = 0; i < count; ++i) {
        if (noGhost && i == 1) continue;
        const RacerState& r = g_ctx->racers[i];
        const float* h = r.heading;
        const float* p = r.pos;
        const float sx = -h[2] * r.body[0].radius * 1.7f;
        const float sz = h[0] * r.body[0].radius * 1.7f;
        const float len = r.body[0].length * 1.35f;
        const float back = 1.2f * len;
        const bool still = r.speed <= 0.0f || g_ctx->paused == 1;

        float left[12];
        Corner(left + 0, p[0] + len * h[0] - sx, p[2] + len * h[2] - sz, p[1]);
        Corner(left + 3, p[0] - back * h[0] - sx, p[2] - back * h[2] - sz, p[1]);
        Corner(left + 6, p[0] - back * h[0], p[2] - back * h[2], p[1]);
        Corner(left + 9, p[0] + len * h[0], p[2] + len * h[2], p[1]);
        if (still) {
            uv[0] = -0.06f;
            uv[2] = -0.06f;
        } else {
            uv[0] = -MthRandomFloat(0, 0.05f) - 0.06f;
            uv[2] = -MthRandomFloat(0, 0.05f) - 0.06f;
            uv[1] = uv[7] = MthRandomFloat(0, 0.05f);
            uv[3] = uv[5] = MthRandomFloat(0.95f, 1.0f);
        }
        uv[4] = 0.5f;
        uv[6] = 0.5f;
        Draw(left, rgba, uv);

        // The right half reaches back only 1.0 x len.
        float right[12];
        for (int k = 0; k < 3; ++k) {
            right[k] = left[9 + k];
            right[3 + k] = left[6 + k];
        }
        Corner(right + 6, p[0] + sx - len * h[0], p[2] + sz - len * h[2], p[1]);
        Corner(right + 9, p[0] + sx + len * h[0], p[2] + sz + len * h[2], p[1]);
        uv[0] = 0.5f;
        uv[2] = 0.5f;
        if (still) {
            uv[4] = 1.06f;
            uv[6] = 1.06f;
        } else {
            uv[4] = MthRandomFloat(0.95f, 1.0f) + 0.06f;
            uv[6] = MthRandomFloat(0.95f, 1.0f) + 0.06f;
        }
        Draw(right, rgba, uv);
    }
    glPopAttrib();
    glColor4fv(colour);
}

const RaceContext* ShadowGetContext() { return g_ctx; }
const TextureSet* ShadowGetTexSet() { return g_set; }
int ShadowGetDrawCount() { return g_draws; }
