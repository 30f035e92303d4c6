// Weather: particles spawned in a ring around a point ahead of each human's
// camera. They keep their spawn position; the fall of 200 a step and the
// drift are applied when they are drawn.
#include "k3/combat/weather.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

#include "gwlib/src/mth.h"
#include "gwlib/src/prim.h"
#include "gwlib/src/tex.h"
#include "k3/race/ctl.h"
#include "k3/race/race.h"
#include "k3/race/rcam.h"
#include "k3/race/rcr.h"
#include "k3/shell/pf_data.h"
#include "k3/shell/pf_obj.h"
#include "k3/shell/pf_view.h"

namespace {
// One viewport's ring of particles. The counter picks the block of slots the next spawn writes,
// and viewMode lets a draw notice a cut in a recorded run.
struct View {
    int32_t counter;
    int32_t viewMode;  // seen last
    WeatherParticle particles[kWeatherParticles];
};

RaceContext* g_ctx = nullptr;
int32_t g_stage = 0;
int32_t g_kind = kWeatherNone;
TextureSet* g_set = nullptr;
View g_views[kWeatherViews];
int g_updates = 0;
int g_draws = 0;
int g_lastDrawViewport = -1;
int g_streaks = 0;

// Streak vertices of one draw.
float g_linePoints[2 * kWeatherParticles * 3];
float g_lineColours[2 * kWeatherParticles * 4];

const WeatherStageRow& Row() { return WeatherStage[g_stage]; }
bool HasWeather() { return Row().kind != kWeatherNone; }
// The clamp keeps the index inside the table even while g_kind is still kWeatherNone, which reads
// row 0.
const WeatherKindRow& Kind() { return WeatherKindTable[std::clamp(g_kind, 0, 2)]; }

int ViewCount() {
    if (!g_ctx) return 0;
    // More humans than views would index past g_views, so the count stops at 2; without a context
    // no view is valid.
    return std::clamp(g_ctx->humanCount, 0, kWeatherViews);
}
bool ValidView(int v) { return v >= 0 && v < ViewCount(); }

uint32_t ViewModeOf(int v) { return g_ctx->controls ? g_ctx->controls[v].viewMode : 0; }
const RacerState* RacerOf(int v) { return g_ctx->racers ? &g_ctx->racers[v] : nullptr; }
bool Recorded() { return g_ctx->kind == 1 || g_ctx->kind == 2; }

void Prewarm(int v, int steps) {
    for (int i = 0; i < steps; ++i) WeatherStep(v);
}

// The camera's velocity turned from the view onto the racer's heading.
void TurnOntoHeading(float v[3], const float heading[3]) {
    // The arc cosine needs -1..1. The sign test below picks the turning direction: a velocity of
    // (0, 0, 1) and a heading of (1, 0, 0) give +90 degrees, and the rotation returns (1, 0, 0).
    // The y part stays as it was.
    const float c = std::clamp(MthDot3(v, heading), -1.0f, 1.0f);
    float angle = PfAcosDeg(c);
    if (v[2] * heading[0] - v[0] * heading[2] < 0.0f) angle = -angle;
    const float sn = PfSinDeg(angle), cs = PfCosDeg(angle);
    const float x = v[2] * sn + v[0] * cs;
    const float z = v[2] * cs - v[0] * sn;
    v[0] = x;
    v[2] = z;
}

void Spawn(int v) {
    const WeatherKindRow& k = Kind();
    float eye[3] = {0, 0, 0}, dir[3] = {0, 0, 0}, vel[3] = {0, 0, 0};
    float speed = 0.0f;
    RcamGetEyeAndDir(v, eye, dir);
    RcamGetVelocity(v, &speed, vel);
    const uint32_t mode = ViewModeOf(v);
    const RacerState* r = RacerOf(v);
    // These modes ignore the camera's velocity and use the view direction at a fixed speed. With a
    // lead of 1 the centre lies 100 units ahead of the eye, or 100 behind it in mode 5.
    if (mode >= 100 || mode == 5) {
        for (int i = 0; i < 3; ++i) vel[i] = dir[i];
        speed = mode == 5 ? -10.0f : 10.0f;
    } else if (r) {
        TurnOntoHeading(vel, r->heading);
        if (Recorded()) speed = r->speed;
    }
    float centre[3];
    for (int i = 0; i < 3; ++i) centre[i] = eye[i] + k.lead * vel[i] * speed * 10.0f;
    View& view = g_views[v];
    // Each step fills its own block of slots: rain writes 30 from counter x 30, so counter 29 ends
    // at slot 899 and the next cycle overwrites from slot 0. Light rain uses the first 450 slots.
    const int base = view.counter * k.spawned;
    for (int i = 0; i < k.spawned && base + i < kWeatherParticles; ++i) {
        WeatherParticle& p = view.particles[base + i];
        // The radius is uniform, not the area, so drops crowd towards the centre.
        const float radius = PfRandFloat(0.0f, k.ring) * 10.0f;
        const float a = PfRandFloat(0.1f, 360.0f);
        // WeatherStep ages the array right after spawning, so a new particle ends its first step
        // at age 2.
        p.age = 1;
        p.flag = 0;
        p.pos[0] = centre[0] + PfCosDeg(a) * radius;
        p.pos[1] = centre[1] + k.height;
        p.pos[2] = centre[2] + PfSinDeg(a) * radius;
        const float m = PfRandFloat(0.0f, k.drift);
        const float b = PfRandFloat(0.1f, 360.0f);
        p.drift[0] = PfCosDeg(b) * m;
        p.drift[1] = PfSinDeg(b) * m;
    }
}
}  // namespace

void WeatherInit(RaceContext* context) {
    g_ctx = context;
    g_updates = 0;
    g_stage = context ? std::clamp(context->stage, 0, kWeatherStages - 1) : 0;
    // A stage without weather leaves the kind, the textures and the particles untouched.
    if (HasWeather()) WeatherSetKind(Row().kind);
}

void WeatherReset() {
    g_updates = 0;
    if (HasWeather()) WeatherResetParticles();
}

void WeatherExit() {
    if (HasWeather()) WeatherFreeTex();
}

void WeatherUpdate(int viewport) {
    ++g_updates;
    if (HasWeather() && ValidView(viewport)) WeatherStep(viewport);
}

void WeatherDraw(int viewport) {
    ++g_draws;
    g_streaks = 0;
    g_lastDrawViewport = viewport;
    if (HasWeather() && ValidView(viewport)) WeatherDrawViewport(viewport);
}

uint8_t WeatherGetDomeFlag() { return Row().domeFlag; }
uint8_t WeatherGetPartFlag() { return Row().partFlag; }

void WeatherSetKind(int32_t kind) {
    g_kind = kind;
    // The set is loaded once and kept until WeatherFreeTex, so a change of kind reuses it.
    if (!g_set) {
        // The data folder is left at the texture kind.
        PfSetDataDir(PF_DIR_TEX);
        const char* const names[1] = {"snow"};
        g_set = PfLoadTextureSet(names, 1);
    }
    WeatherResetParticles();
}

void WeatherResetParticles() {
    if (!g_ctx) return;
    for (int v = 0; v < ViewCount(); ++v) {
        View& view = g_views[v];
        // Taken here so that the first draw after a reset is not mistaken for a cut.
        view.viewMode = int32_t(ViewModeOf(v));
        view.counter = 0;
        for (WeatherParticle& p : view.particles) {
            p.age = 0;
            p.flag = 0;
        }
    }
    // Runs the steps in advance so that the race opens with particles already in the air: 30 steps
    // for rain, 90 for light rain and snow.
    for (int v = 0; v < ViewCount(); ++v) Prewarm(v, Kind().prewarmReset);
}

void WeatherFreeTex() {
    PfFreeTextureSet(g_set);
    g_set = nullptr;
}

void WeatherStep(int v) {
    if (!ValidView(v)) return;
    // In zone 1 nothing new appears, but older particles go on ageing and the counter still moves
    // to the next block.
    if (RcamGetZone(v) != 1) Spawn(v);
    View& view = g_views[v];
    for (WeatherParticle& p : view.particles) {
        if (p.age == 0) continue;
        if (++p.age > kWeatherMaxAge) p.age = 0;
    }
    if (++view.counter >= Kind().cycle) view.counter = 0;
}

void WeatherDrawViewport(int v) {
    if (!ValidView(v)) return;
    View& view = g_views[v];
    const int32_t mode = int32_t(ViewModeOf(v));
    if (Recorded() && mode != view.viewMode) {
        // A cut to another view: fill the new view's ring and show nothing yet.
        Prewarm(v, Kind().prewarmView);
        // Without this the next draw would see the same cut and prewarm again.
        view.viewMode = mode;
        return;
    }
    view.viewMode = mode;
    if (Kind().rain)
        WeatherDrawRain(v);
    else
        WeatherDrawSnow(v);
}

void WeatherDrawRain(int v) {
    if (!ValidView(v)) return;
    float eye[3] = {0, 0, 0}, dir[3] = {0, 0, 0}, vel[3] = {0, 0, 0};
    float speed = 0.0f;
    RcamGetEyeAndDir(v, eye, dir);
    RcamGetVelocity(v, &speed, vel);
    float d2[2] = {dir[0], dir[2]}, v2[2] = {vel[0], vel[2]};
    MthNormalize2(d2);
    MthNormalize2(v2);  // a camera at rest stays (0, 0)
    // This is 1 when looking along the motion, forwards or backwards, and 0 when looking across
    // it. It sets the height of the vanishing point q above the eye: 1000 units at 1, 7000 at 0.
    const float f = std::min(std::fabs(MthDot2(d2, v2)), 1.0f);
    const float q[3] = {eye[0] + 5.0f * vel[0] * speed * 10.0f, eye[1] + (700.0f - 600.0f * f) * 10.0f,
                        eye[2] + 5.0f * vel[2] * speed * 10.0f};
    const RacerState* r = RacerOf(v);
    const float ground = r ? r->pos[1] : 0.0f;
    int n = 0;
    for (const WeatherParticle& p : g_views[v].particles) {
        if (p.age == 0) continue;
        const float t = float(p.age);
        const float at[3] = {p.pos[0] + t * p.drift[0], p.pos[1] - 200.0f * t, p.pos[2] + t * p.drift[1]};
        // Drops below the racer's height are skipped, and the negated test also skips a NaN.
        if (!(at[1] >= ground)) continue;
        // A drop at or above the vanishing point has no streak direction.
        if (q[1] <= at[1]) continue;
        // Extends the line from q through the drop until it is 200 lower, one step's fall. With q
        // 1000 above the drop, k is 0.2, and a drop 50 to the side of q ends its streak 10 further
        // out.
        const float k = 200.0f / (q[1] - at[1]);
        float* line = g_linePoints + 6 * n;
        line[0] = at[0];
        line[1] = at[1];
        line[2] = at[2];
        line[3] = at[0] + (at[0] - q[0]) * k;
        line[4] = at[1] - 200.0f;
        line[5] = at[2] + (at[2] - q[2]) * k;
        float* c = g_lineColours + 8 * n;
        for (int i = 0; i < 2; ++i) {
            c[4 * i] = c[4 * i + 1] = c[4 * i + 2] = 0.75f;
            c[4 * i + 3] = i == 0 ? 0.125f : 0.625f;
        }
        ++n;
    }
    g_streaks = n;
    GLfloat colour[4];
    glGetFloatv(GL_CURRENT_COLOR, colour);
    PfSetDrawFlags(kPrimNoAlphaTest);
    PfDrawLines3D(g_linePoints, g_lineColours, n);
    glColor4fv(colour);
}

void WeatherDrawSnow(int) {}

const RaceContext* WeatherGetContext() { return g_ctx; }
int32_t WeatherGetStage() { return g_stage; }
int32_t WeatherGetKind() { return g_kind; }
const TextureSet* WeatherGetTexSet() { return g_set; }
const WeatherParticle* WeatherGetParticle(int v, int i) {
    if (v < 0 || v >= kWeatherViews || i < 0 || i >= kWeatherParticles) return nullptr;
    return &g_views[v].particles[i];
}
int32_t WeatherGetCounter(int v) { return v >= 0 && v < kWeatherViews ? g_views[v].counter : 0; }
int WeatherGetUpdateCount() { return g_updates; }
int WeatherGetDrawCount() { return g_draws; }
int WeatherGetLastDrawViewport() { return g_lastDrawViewport; }
int WeatherGetStreakCount() { return g_streaks; }
