// The water of course id 10. Each draw starts again from the base shapes and
// jitters the foam and the waterfall, so the jitter never accumulates; while
// paused the shapes stand and the scroll stops.
#include "k3/combat/water.h"

#include <GL/gl.h>

#include "gwlib/src/cam.h"
#include "gwlib/src/mth.h"
#include "gwlib/src/prim.h"
#include "gwlib/src/tex.h"
#include "k3/combat/hud.h"
#include "k3/race/race.h"
#include "k3/shell/pf_view.h"

namespace {
RaceContext* g_ctx = nullptr;
TextureSet* g_set = nullptr;
float g_scroll = 0.0f;
int g_draws = 0;
int g_exits = 0;

// Everything TexApply and the primitives change, handed back after the draw
// (the current colour by hand: the attribute stack does not keep it here).
constexpr GLbitfield kDrawState = GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT | GL_TEXTURE_BIT;

bool Moving() { return !g_ctx || g_ctx->paused != 1; }

void WaterLoadTex() {
    g_set = PfLoadTextureArchive("WATAR");
    if (g_set) g_set->wrapS = GL_REPEAT;
}

void WaterFreeTex() {
    PfFreeTextureSet(g_set);
    g_set = nullptr;
}

void SetAlpha(float* rgba, int vertex, float a) { rgba[4 * vertex + 3] = a; }

void Draw(const float* xyz, const float* rgba, const float* uv, int flags) {
    const PrimArray a = {4, xyz, rgba, uv};
    PrimDraw3DPolygon(&a, flags);
}
}  // namespace

void WaterInit(RaceContext* context) {
    g_ctx = context;
    // Loaded once: a replay sets the water up again without an exit.
    if (!g_set) WaterLoadTex();
}

void WaterExit() {
    ++g_exits;
    WaterFreeTex();
}

void WaterDraw() {
    ++g_draws;
    const float y = -15.0f - 3.0f * HudGetPulse(5);
    const float plane[12] = {-500, y, 3500, -500, y, -3500, 500, y, -3500, 500, y, 3500};
    float fall[12] = {-100, y + 580.0f, -3350, -130, y, -3290, 230, y, -3290, 200, y + 580.0f, -3350};
    float foot[12] = {-130, y, -3290, -230, y - 40.0f, -3220, 330, y - 40.0f, -3220, 230, y, -3290};
    float uv[8] = {0, 0, 0, 1, 1, 1, 1, 0};
    float rgba[16];
    for (int i = 0; i < 4; ++i) {
        rgba[4 * i] = rgba[4 * i + 1] = rgba[4 * i + 2] = 1.0f;
        rgba[4 * i + 3] = 0.3f;
    }
    const bool moving = Moving();

    GLfloat colour[4];
    glGetFloatv(GL_CURRENT_COLOR, colour);
    glPushAttrib(kDrawState);
    CamApply();
    TexApply(g_set, 0);

    // The foam at the waterfall's foot: three layers, each wider, longer and fainter.
    if (moving) {
        foot[0] -= MthRandomFloat(0, 10);
        foot[9] += MthRandomFloat(0, 10);
        foot[4] += MthRandomFloat(-10, 0);
        foot[7] += MthRandomFloat(-10, 0);
        foot[5] += MthRandomFloat(-10, 10);
        foot[8] += MthRandomFloat(-10, 10);
    }
    SetAlpha(rgba, 0, 0.5f);
    SetAlpha(rgba, 3, 0.5f);
    SetAlpha(rgba, 1, 0.05f);
    SetAlpha(rgba, 2, 0.05f);
    Draw(foot, rgba, uv, 0);
    const struct {
        float spreadLo, spreadHi, reachLo, reachHi, alpha;
    } layers[2] = {{0, 10, 30, 60, 0.025f}, {30, 60, 60, 190, 0.0f}};
    for (const auto& l : layers) {
        if (moving) {
            foot[3] -= MthRandomFloat(l.spreadLo, l.spreadHi);
            foot[6] += MthRandomFloat(l.spreadLo, l.spreadHi);
            foot[5] += MthRandomFloat(l.reachLo, l.reachHi);
            foot[8] += MthRandomFloat(l.reachLo, l.reachHi);
        }
        SetAlpha(rgba, 1, l.alpha);
        SetAlpha(rgba, 2, l.alpha);
        Draw(foot, rgba, uv, 0);
    }

    const float s = g_scroll;
    const float planeUv[8] = {0, s, 0, s + 5.0f, 1, s + 5.0f, 1, s};
    for (int i = 0; i < 4; ++i) SetAlpha(rgba, i, 0.5f);
    Draw(plane, rgba, planeUv, kPrimTextured | kPrimNoAlphaTest);

    if (moving) {
        fall[3] -= MthRandomFloat(0, 10);
        fall[6] += MthRandomFloat(0, 10);
        fall[5] += MthRandomFloat(-20, 20);
        fall[8] += MthRandomFloat(-20, 20);
    }
    const float fallAlpha[4] = {0.6f, 0.6f, 0.5f, 0.5f};
    for (int i = 0; i < 4; ++i) {
        rgba[4 * i] = 0.5f;
        rgba[4 * i + 1] = 0.5f;
        rgba[4 * i + 2] = 1.0f;
        rgba[4 * i + 3] = fallAlpha[i];
    }
    uv[1] = s + 0.25f;
    uv[3] = s;
    uv[5] = s;
    uv[7] = s + 0.25f;
    Draw(fall, rgba, uv, kPrimTextured);
    glPopAttrib();
    glColor4fv(colour);

    if (moving) {
        g_scroll += 0.003f;
        if (g_scroll > 1.0f) g_scroll -= 1.0f;
    }
}

const RaceContext* WaterGetContext() { return g_ctx; }
const TextureSet* WaterGetTexSet() { return g_set; }
float WaterGetScroll() { return g_scroll; }
int WaterGetDrawCount() { return g_draws; }
int WaterGetExitCount() { return g_exits; }
