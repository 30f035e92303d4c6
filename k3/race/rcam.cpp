/*
 * Places the race cameras and answers questions about them. RcamInit stores the race context and
 * puts one chase eye behind the racer of each human, up to the camera limit; the per-camera
 * functions that read racers do nothing useful before it has run with a complete context.
 * RcamUpdateFollow then moves the chase eye in g_chase by distance, swing and height.
 * RcamApplyView picks the view, hands eye, target and field of view to the platform layer and
 * reads the result back into g_cams and g_views. The queries at the end read those copies, so they
 * answer for the last applied view.
 */
#include "k3/race/rcam.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>

#include "gwlib/src/cam.h"
#include "gwlib/src/gfx.h"
#include "gwlib/src/mth.h"
#include "k3/race/ai.h"
#include "k3/race/coll.h"
#include "k3/race/ctl.h"
#include "k3/race/geom.h"
#include "k3/race/race.h"
#include "k3/race/rcr.h"
#include "k3/shell/gameinfo.h"
#include "k3/shell/pf_obj.h"
#include "k3/shell/pf_view.h"

namespace {

// Radius of the line-of-sight tests by course class.
constexpr float kSightRadius[3] = {1.3f, 1.3f, 1.3f};

// Degrees the eye may swing in one step before the catch-up rule in SwingStep raises it.
constexpr float kSwingLimit = 2.4f;
constexpr float kSwingLimitNear = 38.4f;  // while racer 0 is in view 0

RaceContext* g_ctx = nullptr;
// The camera as last applied. It is kept apart from g_chase because views such as the orbit and
// fixed ones place the eye elsewhere, while the chase eye goes on following underneath.
RcamCamera g_cams[kRcamCameras] = {};
RcamChase g_chase[kRcamCameras] = {};
// Filled by RcamApplyView; the axes lie in elements 0 to 2, 4 to 6 and 8 to 10, which is how
// RcamTransformDir reads them.
float g_views[kRcamCameras][16] = {};
// The race field of view by course class and human count; each race writes
// its own entry, which stays for later races.
float g_fovTable[3][4] = {
    {0.0f, 85.0f, 85.0f, 0.0f},
    {0.0f, 70.0f, 80.0f, 0.0f},
    {0.0f, 95.0f, 95.0f, 0.0f},
};
// Resting field of view of the race, 25 in game mode 4 and 85 otherwise; the dash widening starts
// from it and returns to it.
float g_f0 = 85.0f;
// Racer index, 0 or 1, that the demo branches of RcamApplyView show; they flip it with an
// exclusive or, so it must stay one of these two.
int32_t g_demoToggle = 1;
uint32_t g_lastDemoView = 0;

bool ValidCamera(int n) { return n >= 0 && n < kRcamCameras; }
bool ValidRacer(int r) { return r >= 0 && r < kRaceMaxRacers; }

// The racer, entry and control arrays are reached through pointers in the context, so the helpers
// below may index them only after this has held.
bool Ready() {
    return g_ctx && g_ctx->racers && g_ctx->entries && g_ctx->controls;
}

int Mode() { return GameInfoGet(0, 0, 0); }
// Clamped because the result indexes tables of three rows.
int CourseClass() { return std::clamp(g_ctx ? g_ctx->courseClass : 0, 0, 2); }
float SightRadius() { return kSightRadius[CourseClass()]; }
// Mech ids outside the table are held to it.
const RcamChaseRow& Chase(int mech) { return RcamChaseTable[std::clamp(mech, 0, 11)]; }
int MechOf(int r) { return g_ctx->entries[r].mechId; }
RacerState* Racer(int r) { return &g_ctx->racers[r]; }
uint32_t ViewMode(int r) { return g_ctx->controls[r].viewMode; }

// x' = x cos a + z sin a, z' = z cos a - x sin a.
void Turn(float* x, float* z, float degrees) {
    // A turn of 90 degrees takes (1, 0) to (0, -1). Both results are worked out before either is
    // stored, since each needs the old x and z.
    const float c = PfCosDeg(degrees), s = PfSinDeg(degrees);
    const float nx = *x * c + *z * s;
    const float nz = *z * c - *x * s;
    *x = nx;
    *z = nz;
}

// Rounding can carry the dot product of two unit vectors just past 1, where the arc cosine has no
// value.
float Clamp1(float v) { return std::clamp(v, -1.0f, 1.0f); }

// Unit x/z bearing from the racer to the eye, and the distance. With the eye
// straight above the racer the bearing is behind it.
float Bearing(const float p[3], const float e[3], const float heading[3], float* ux, float* uz) {
    const float dx = e[0] - p[0], dz = e[2] - p[2];
    const float d = std::sqrt(dx * dx + dz * dz);
    if (d != 0.0f) {
        *ux = dx / d;
        *uz = dz / d;
        return d;
    }
    // If the heading has no x/z part either, z is set to 1 so that callers still get a direction
    // to place the eye along.
    float b[3] = {-heading[0], 0.0f, -heading[2]};
    if (MthNormalize3(b) == 0.0f) b[2] = 1.0f;
    *ux = b[0];
    *uz = b[2];
    return 0.0f;
}

// The chase step: the eye at the wanted distance, its sight line free of
// walls. True when a push-out hit a wall (eye kept, normal written).
bool ChaseStep(int n, int r, float wallNormal[3]) {
    // Distance and heights take their wanted values at once, without easing. A blocked push-out
    // below shortens the distance again, and the next call retries the full one.
    RcamChase& c = g_chase[n];
    c.targetHeight = c.wantedTargetHeight;
    c.height = c.wantedHeight;
    c.back = c.wantedBack;
    const RacerState* racer = Racer(r);
    const float* p = racer->pos;
    float* e = c.eye;
    const float e0[3] = {e[0], e[1], e[2]};
    float ux, uz;
    const float d = Bearing(p, e, racer->heading, &ux, &uz);
    const float radius = SightRadius();
    // Along the same bearing to exactly the distance in use.
    if (d != 0.0f) {
        // With the racer at x 100, the eye at x 150 and a distance of 40, the scale is 40 / 50 =
        // 0.8 and the eye moves to x 140. The height is left to HeightStep.
        const float scale = c.back / d;
        e[0] = p[0] + (e[0] - p[0]) * scale;
        e[2] = p[2] + (e[2] - p[2]) * scale;
    } else {
        e[0] = p[0] + ux * c.back;
        e[2] = p[2] + uz * c.back;
    }
    // Here the eye was pulled in or stayed at its distance, so the test is the sight line between
    // racer and eye. When the eye moves outwards, the test further down covers the path from the
    // old eye to the new one instead.
    if (d >= c.back) {
        float normal[3] = {0.0f, 0.0f, 0.0f};
        if (!CollHitWallSightBack(p, e, radius, normal)) return false;
        // Search round the racer, away from the wall, for a free sight line.
        Bearing(p, e, racer->heading, &ux, &uz);
        const float u[3] = {ux, 0.0f, uz};
        MthNormalize3(normal);
        float k[3];
        MthCrossNormalized(k, u, normal);
        // The sign of the vertical part of the cross product tells on which side of the bearing
        // the wall normal lies, and so which way to turn.
        const bool side1 = k[1] <= 0.0f;
        // Tries 1, 1.5, 2 and so on up to 45 degrees, and takes the first free place, which is the
        // smallest turn. If none is free the eye stays where the scaling put it.
        for (int i = 0; i < 89; ++i) {
            const float a = 1.0f + 0.5f * float(i);
            float tx = ux, tz = uz;
            Turn(&tx, &tz, side1 ? -a : a);
            const float cand[3] = {p[0] + tx * c.back, e[1], p[2] + tz * c.back};
            float unused[3];
            if (!CollHitWallSightBack(p, cand, radius, unused)) {
                std::memcpy(e, cand, sizeof cand);
                break;
            }
        }
        return false;
    }
    float normal[3] = {0.0f, 0.0f, 0.0f};
    // On course class 1 a wall does not stop the push-out.
    if (CollHitWallSight(e0, e, radius, normal) && CourseClass() != 1) {
        std::memcpy(wallNormal, normal, sizeof normal);
        std::memcpy(e, e0, sizeof e0);
        // The distance in use falls back to the real one, so RcamIsSettled can tell that the eye
        // is short of its wanted place.
        c.back = d;
        return true;
    }
    return false;
}

// The swing step: turns the eye round the racer towards straight behind it.
void SwingStep(int n, int r, bool blocked, const float wallNormal[3]) {
    // The step works on the bearing only: the distance is kept unless a wall blocks, and the
    // height is not touched.
    RcamChase& c = g_chase[n];
    const RacerState* racer = Racer(r);
    const float* p = racer->pos;
    float* e = c.eye;
    const float e0[3] = {e[0], e[1], e[2]};
    float h[3] = {racer->heading[0], 0.0f, racer->heading[2]};
    MthNormalize3(h);
    float d[3] = {p[0] - e[0], 0.0f, p[2] - e[2]};
    const float len = MthNormalize3(d);
    if (len == 0.0f) return;  // no bearing to swing from
    // The angle between the line from eye to racer and the heading; 0 means the eye is straight
    // behind.
    const float angle = PfAcosDeg(Clamp1(MthDot3(d, h)));
    float k[3];
    MthCrossNormalized(k, d, h);
    const float limit = ViewMode(0) == 0 ? kSwingLimitNear : kSwingLimit;

    float s = 0.0f;
    // swingLag is the angle left over after a step, and the step grows to keep that remainder from
    // growing. With a limit of 2.4 and an unchanged side, a first angle of 10 gives a step of 2.4
    // and a lag of 7.6. If the racer turns 3 degrees further, the angle is 10.6 and the step is
    // 10.6 - 7.6 = 3. A step may exceed the last one by at most the limit, and the lag rises when
    // that cap holds it back.
    if (c.swinging) {
        if (angle > limit) {
            if (angle - c.swingLag > limit) s = std::min(angle - c.swingLag, c.lastSwingStep + limit);
            else s = limit;
        } else {
            s = angle;
        }
        if (angle - s > c.swingLag) c.swingLag = angle - s;
    } else if (angle != 0.0f) {
        s = angle <= limit ? angle : limit;
        c.swingLag = angle - s;
        c.swinging = 1;
    }
    if (s == 0.0f) {
        c.lastSwingStep = 0.0f;
        c.swinging = 0;
        return;
    }
    c.lastSwingStep = s;
    const int side = k[1] <= 0.0f ? 1 : 0;
    const float turn = side == 1 ? -s : s;
    // A lag gathered on one side means nothing on the other, so it starts again from zero.
    if (side != c.swingSide) {
        c.swingSide = side;
        c.swingLag = 0.0f;
    }
    // d points from eye to racer, so its negative is the bearing from racer to eye that Turn
    // expects.
    float ux = -d[0], uz = -d[2];
    Turn(&ux, &uz, turn);
    if (!blocked) {
        e[0] = p[0] + len * ux;
        e[2] = p[2] + len * uz;
    } else {
        // Along the turned bearing up to where it meets the wall line through the eye.
        const float along[3] = {uz, -ux, -(uz * p[0] - ux * p[2])};
        const float wall[3] = {wallNormal[0], wallNormal[2],
                               -(wallNormal[0] * e[0] + wallNormal[2] * e[2])};
        float at[2];
        if (GeoIntersectLines2d(along, wall, at)) {
            e[0] = at[0];
            e[2] = at[1];
        }
    }
    // A swing that would carry the eye through a wall is undone and ended, so the next call starts
    // a fresh one. Course class 1 is exempt here too.
    if (CollHitWallSight(e0, e, SightRadius(), nullptr) && CourseClass() != 1) {
        c.lastSwingStep = 0.0f;
        c.swinging = 0;
        std::memcpy(e, e0, sizeof e0);
    }
}

// The height step: the eye at its height above the ground under it, or above
// the racer while it flies a jump.
void HeightStep(int n, int r) {
    RcamChase& c = g_chase[n];
    float g = 0.0f, normal[3];
    // With no ground under the eye, g is chosen so that adding the height back gives the present
    // eye height.
    if (CollProbeGround(0, c.eye, &g, nullptr, normal) == 0) g = c.eye[1] - c.height;
    c.eye[1] = g + c.height;
    const RacerState* racer = Racer(r);
    if (racer->jump) c.eye[1] = racer->pos[1] + c.height;
}

void SetOffsets(RcamChase* c, int mech, int preset) {
    // Only the wanted values change here; ChaseStep brings them into use. The preset indexes the
    // row directly and must be 0 to 3.
    const RcamChaseRow& row = Chase(mech);
    c->wantedBack = row.back[preset] * 10.0f;
    c->wantedHeight = row.height[preset] * 24.0f;
    c->wantedTargetHeight = row.targetHeight[preset] * 24.0f;
}

// Road height straight below the point, searched from far above; fallback
// where there is no road.
float RoadBelow(const float p[3], float fallback) {
    const float from[3] = {p[0], p[1] + 100000.0f, p[2]};
    float h = fallback;
    CollGetGroundHeight(from, &h);
    return h;
}

// The attract-demo camera of game mode 1 by race timer, after the first lap.
uint32_t DemoLapView(int32_t t) {
    // The results are view numbers for RcamApplyView: 0 and 1 are chase presets, 12 orbits the
    // racer, 17 and 18 look over its side, and 412 goes to the fixed camera lookup.
    if (t < 1214) return 0;
    if (t < 1360) return 12;
    if (t < 1700) return 18;
    if (t < 2040) return 1;
    if (t < 2130) return 412;
    if (t < 2250) return 17;
    return 1;
}

// Whether the point is seen from camera v; d is the x/z distance measure.
int32_t ConeLevel(int v, const float point[3], float d) {
    // Returns 0 for seen and 6 for not seen. Within 200 the direction is not tested, so even a
    // point behind the eye counts as seen.
    if (d <= 200.0f) return 0;
    const RcamCamera& c = g_cams[v];
    float q[3] = {point[0] - c.eye[0], point[1] - c.eye[1], point[2] - c.eye[2]};
    MthNormalize3(q);
    const float dot = MthDot3(q, c.dir);
    if (dot < 0.0f) return 6;
    // The full field of view plus 10 is used as the angle to one side: a field of 25 accepts
    // points up to 35 degrees off the axis. At 85 the limit of 95 is never reached, because the
    // dot test already rejects anything past 90.
    return PfAcosDeg(Clamp1(dot)) <= c.fov + 10.0f ? 0 : 6;
}

}  // namespace

void RcamSetDefaultProjection() {
    PfResetCamera();
    PfSetPerspective(20.0f, kRcamNear, kRcamFar);
}

void RcamInit(RaceContext* context) {
    g_ctx = context;
    PfResetCamera();
    g_f0 = Mode() == 4 ? 25.0f : 85.0f;
    const int humans = context ? context->humanCount : 0;
    // RcamSetOriginView reads this table later, so the entry must be written even when no camera
    // can be set up below.
    if (humans >= 0 && humans <= 3) g_fovTable[CourseClass()][humans] = g_f0;
    PfSetPerspective(g_f0, kRcamNear, kRcamFar);
    if (!Ready()) return;
    const int preset = context->kind == 1 || context->kind == 2 ? 2 : 1;
    const int count = std::min({humans, kRcamCameras, kRaceMaxRacers});
    for (int i = 0; i < count; ++i) {
        const RacerState* r = Racer(i);
        const float* p = r->pos;
        const float* h = r->heading;
        RcamChase& c = g_chase[i];
        SetOffsets(&c, MechOf(i), preset);
        c.back = c.wantedBack;
        c.height = c.wantedHeight;
        c.targetHeight = c.wantedTargetHeight;
        // Only the wanted values are widened, after the values in use were copied. The eye
        // therefore starts at the plain distance and the first follow step pushes it out.
        if (Mode() == 4) {
            c.wantedBack *= 3.6f;
            c.wantedHeight *= 0.875f;
        }
        MthSet3(c.eye, p[0] - h[0] * c.back, p[1] + c.height, p[2] - h[2] * c.back);
        float g = 0.0f;
        // Ground under the eye takes precedence over the racer's own height, as in HeightStep; the
        // racer's height remains when the probe finds none.
        if (CollProbeGround(0, c.eye, &g, nullptr, nullptr) != 0) c.eye[1] = g + c.height;
        c.swinging = 0;
        c.swingLag = 0.0f;
        c.lastSwingStep = 0.0f;
        c.swingSide = 0;
        c.spareFlag = 0;
        std::fill(std::begin(c.spare), std::end(c.spare), 0.0f);
        c.dashFov = g_f0;

        RcamCamera& cam = g_cams[i];
        std::memcpy(cam.eye, c.eye, sizeof cam.eye);
        MthSet3(cam.dir, p[0] - c.eye[0], p[1] + c.targetHeight - c.eye[1], p[2] - c.eye[2]);
        MthNormalize3(cam.dir);
        cam.followed = i;
        cam.fov = g_f0;
        MthSet3(cam.velocity, 0.0f, 0.0f, 0.0f);
        cam.speed = 0.0f;
        cam.covered = 0;
    }
}

void RcamResetOffsets(int n) {
    if (!ValidCamera(n) || !Ready()) return;
    const int r = g_cams[n].followed;
    if (!ValidRacer(r)) return;
    const uint32_t k = ViewMode(r);
    // Other views leave the last preset in place, so the chase eye keeps its distance while they
    // are shown.
    if (k > 3) return;  // only the chase presets have offsets
    RcamChase& c = g_chase[n];
    SetOffsets(&c, MechOf(r), int(k));
    if (Mode() == 4 && k != 0) {
        // Presets 1 and 2 come to 1.8 * 2 = 3.6, the factor RcamInit uses, and preset 3 to 4.5.
        // Preset 0 is not widened.
        const float f = k == 1 || k == 2 ? 2.0f : k == 3 ? 2.5f : 1.0f;
        c.wantedBack *= 1.8f * f;
        c.wantedHeight *= 0.875f;
    }
}

void RcamUpdateFollow(int n) {
    if (!ValidCamera(n) || !Ready() || g_ctx->paused) return;
    const int r = g_cams[n].followed;
    if (!ValidRacer(r)) return;
    float normal[3] = {0.0f, 0.0f, 0.0f};
    const bool blocked = ChaseStep(n, r, normal);
    // In recorded runs and after the finish the eye keeps its bearing instead of swinging behind
    // the racer. HeightStep comes last because it probes the ground under the final x/z place.
    if (g_ctx->kind == 0 && !g_ctx->entries[r].finished) SwingStep(n, r, blocked, normal);
    HeightStep(n, r);
}

void RcamApplyView(int n) {
    if (!ValidCamera(n) || !Ready()) return;
    int r = g_cams[n].followed;
    if (!ValidRacer(r)) return;
    uint32_t k = ViewMode(r);
    const int mode = Mode();
    const bool paused = g_ctx->paused != 0;
    const int32_t timer = g_ctx->raceTimer;
    // In a recorded run with several racers and no demo, the watched racer replaces the followed
    // one while racer 0's view mode is 6 or more.
    if (g_ctx->kind == 1 && g_ctx->racerCount > 1 && ViewMode(0) >= 6 && g_ctx->demoNumber == -1 &&
        ValidRacer(g_ctx->watched)) {
        r = g_ctx->watched;
        k = ViewMode(r);
    }

    // The countdown of a live race swings round from in front of the racer.
    float swingAngle = 0.0f, swingBack = 0.0f, swingHeight = 0.0f;
    if (g_ctx->kind == 0) {
        // The timer is negative before the start. At -210, t is 120 and the eye stands at 180
        // degrees, in front; at -150 it is at 270 with half the extra distance and height; at -90
        // it reaches 360, the chase place. The swing is thus over 90 counts before zero.
        const int32_t t = -timer - 90;
        if (t >= 0) {
            k = 4;
            const float a = mode == 4 ? 8.5f : 2.5f;
            const float b = mode == 4 ? 10.0f : -7.2f;
            const RcamChase& c = g_chase[n];
            if (t > 120) {
                swingAngle = 180.0f;
                swingBack = a * 10.0f + c.back;
                swingHeight = b * 10.0f + c.height;
            } else {
                const float ft = float(t);
                swingAngle = 360.0f - ft * 180.0f / 120.0f;
                swingBack = a * 10.0f * ft / 120.0f + c.back;
                swingHeight = b * 10.0f * ft / 120.0f + c.height;
            }
        }
    }

    // Taken before the view is applied, since the velocity below is the difference between the two
    // eyes.
    const float before[3] = {g_cams[n].eye[0], g_cams[n].eye[1], g_cams[n].eye[2]};

    if (k <= 3) {
        // Dashing widens the chase view; it narrows back afterwards.
        float& f = g_chase[n].dashFov;
        // Adds 2 degrees a call up to 30 above the base, so 85 reaches 115 after 15 calls, and
        // shrinks at the same rate. A pause freezes the value but still sets the projection.
        if (RcrGetDash(r) != 0) {
            if (!paused) f += 2.0f;
            if (f > g_f0 + 30.0f) f = g_f0 + 30.0f;
        } else if (f >= g_f0) {
            if (!paused) f -= 2.0f;
            if (f < g_f0) f = g_f0;
        }
        PfSetPerspective(f, kRcamNear, kRcamFar);
        g_cams[n].fov = f;
    } else {
        PfSetPerspective(g_f0, kRcamNear, kRcamFar);
        g_cams[n].fov = g_f0;
    }

    if (g_ctx->demoNumber != -1) {
        if (mode == 4) {
            int32_t watched = 0;
            k = uint32_t(AiGetCameraCut(timer, &watched));
            r = ValidRacer(watched) ? watched : 0;
        } else if (mode == 1) {
            // Flips at timer 170, 340 and so on. It relies on one call per timer value: a second
            // call at 170 would flip it back.
            if (timer < 0) g_demoToggle = 1;
            else if (timer > 0 && timer % 170 == 0) g_demoToggle ^= 1;
            r = g_demoToggle;
            k = g_ctx->entries[0].laps >= 1 ? DemoLapView(timer) : 12;
            n = 0;
            if (k <= 3) SetOffsets(&g_chase[0], MechOf(r), int(k));
        } else {
            // In the other modes the shown racer changes whenever the view number does.
            if (k != g_lastDemoView) {
                g_lastDemoView = k;
                g_demoToggle ^= 1;
            }
            r = g_demoToggle;
        }
    }

    const RacerState* racer = Racer(r);
    const float* p = racer->pos;
    const float* h = racer->heading;
    const float* gn = racer->normal;
    RcamChase& c = g_chase[n];
    const float* e = c.eye;
    // The tilt of views 16 to 18 must not stay on the next view.
    PfSetCameraAngles(0.0f, 0.0f, 0.0f);
    // The chase eye is the default; views 0 to 3 and 7 match no branch below and keep it.
    float eye[3] = {e[0], e[1], e[2]};
    float target[3] = {p[0], p[1] + c.targetHeight, p[2]};
    float ux, uz;
    if (k == 4) {
        Bearing(p, e, h, &ux, &uz);
        Turn(&ux, &uz, swingAngle);
        MthSet3(eye, p[0] + ux * swingBack, p[1] + swingHeight, p[2] + uz * swingBack);
        if (g_ctx->courseId == 10) eye[1] += RoadBelow(eye, 0.0f);
    } else if (k == 5) {
        const int mech = std::clamp(MechOf(r), 0, 11);
        int backPreset = 1, heightPreset = 0;
        if (mech == 2) backPreset = 2;
        if (mech == 4 || mech == 9) backPreset = 3, heightPreset = 1;
        const float back = RcamChaseTable[mech].back[backPreset] * 10.0f;
        const float height = RcamChaseTable[mech].height[heightPreset] * 10.0f;
        Bearing(p, e, h, &ux, &uz);
        // Half a turn puts the eye on the far side of the racer from the chase eye, looking back
        // at it.
        Turn(&ux, &uz, 180.0f);
        MthSet3(eye, p[0] + ux * back, racer->body[0].start[1] + height, p[2] + uz * back);
        MthSet3(target, p[0], p[1] + (CourseClass() == 2 ? 45.0f : 17.0f), p[2]);
    } else if (k >= 8 && k <= 15) {
        float distance = 0.0f, height = 0.0f;
        AiGetCameraDistance(&distance, &height);
        Bearing(p, e, h, &ux, &uz);
        // View 8 lies on the chase side and each further number adds 45 degrees, so view 12 is
        // straight opposite.
        Turn(&ux, &uz, float(k - 8) * 45.0f);
        MthSet3(eye, p[0] + ux * distance, p[1] + height, p[2] + uz * distance);
        // No road below counts as a height below every eye.
        const float ground = RoadBelow(eye, std::numeric_limits<float>::lowest());
        // The no-road value is negative, so a place without road takes the second branch too, and
        // the eye ends at twice the height above the racer.
        if (eye[1] < ground) eye[1] = ground + height;
        else if (ground < 0.0f) eye[1] += height;
    } else if (k >= 16 && k <= 18) {
        const float cosine = Clamp1(MthDot3(h, gn));
        if (k == 16) {
            MthSet3(eye, p[0] - 5.0f * h[0], p[1] + 2.0f + 5.0f * cosine, p[2] - 5.0f * h[2]);
        } else {
            MthSet3(eye, p[0] - 25.0f * h[0], p[1] + 7.0f + 25.0f * cosine, p[2] - 25.0f * h[2]);
            const float side = k == 17 ? 12.0f : -12.0f;
            eye[0] += side * h[2];
            eye[2] -= side * h[0];
        }
        // The target lies ahead at eye height, so the look itself is level and the road's slope
        // enters only through the camera angles.
        MthSet3(target, eye[0] + h[0], eye[1], eye[2] + h[2]);
        if (gn[0] != 0.0f || gn[2] != 0.0f) {
            // The lean of the normal from upright is shared between the x and z angles by its
            // direction. A lean of 20 degrees towards +z gives angles 20, 0, 0; towards +x it
            // gives 0, 0, -20. An upright normal is skipped because it has no direction to share
            // by.
            const float alpha = PfAcosDeg(Clamp1(gn[1]));
            float w[2] = {gn[0], gn[2]};
            MthNormalize2(w);
            PfSetCameraAngles(alpha * w[1], 0.0f, -alpha * w[0]);
        }
    } else if (k == 6 || k >= 19) {
        float at[3], zoom = 0.0f;
        // Not-a-number marks the position as unwritten, since an ordinary coordinate could be a
        // real camera place.
        const float unset = std::numeric_limits<float>::quiet_NaN();
        MthSet3(at, unset, unset, unset);
        uint8_t flag = 0;
        // The lookups take a signed key, and a larger view number would turn negative.
        const int key = int(std::min<uint32_t>(k, 0x7FFFFFFF));
        if (mode == 4) AiGetCameraCutPos(r, key, at, &flag, &zoom);
        else AiGetFixedCamera(key, at, &flag, &zoom);
        // A value naming no camera keeps the chase view.
        if (!std::isnan(at[0])) {
            std::memcpy(eye, at, sizeof at);
            MthSet3(target, p[0], p[1] + (CourseClass() == 2 ? 45.0f : 10.0f), p[2]);
            // The field narrows as the racer moves away, keeping its size on screen steadier. A
            // zoom of 300 at distance 100 gives 300 / 10^1.2, about 18.9 degrees; the result is
            // held to 3 to 50.
            const float dist = GeoGetDistance(eye, p) / 10.0f;
            float fov = zoom / std::pow(dist, 1.2f);
            if (fov < 3.0f) fov = 3.0f;
            if (fov > 50.0f) fov = 50.0f;
            PfSetPerspective(fov, kRcamNear, kRcamFar);
            g_cams[n].fov = fov;
        }
    }
    PfSetCameraEye(eye[0], eye[1], eye[2]);
    PfSetCameraTarget(target[0], target[1], target[2]);

    RcamCamera& cam = g_cams[n];
    // The ray and matrix are read back after applying, so g_cams and g_views match what the
    // platform layer uses.
    PfApplyCamera();
    PfGetCameraRay(cam.eye, cam.dir);
    PfGetViewMatrix(g_views[n]);
    // During a pause the velocity, speed and covered flag keep their last running values.
    if (!paused) {
        MthSet3(cam.velocity, cam.eye[0] - before[0], cam.eye[1] - before[1],
                cam.eye[2] - before[2]);
        cam.speed = 3.0f * std::sqrt(MthDot3(cam.velocity, cam.velocity));
        GroundInfo info;
        float g = 0.0f;
        CollProbeGround(0, cam.eye, &g, &info, nullptr);
        cam.covered = info.event32 ? 1 : 0;
    }
}

int32_t RcamGetLodLevel(int v, const float point[3], const float heading[3]) {
    (void)heading;
    if (!ValidCamera(v) || !Ready()) return 0;
    const RcamCamera& c = g_cams[v];
    const float dx = std::fabs(point[0] - c.eye[0]), dz = std::fabs(point[2] - c.eye[2]);
    // A cheap distance without a square root: offsets of 300 and 400 give 400 + 150 = 550, where
    // the true distance is 500.
    float d = std::max(dx, dz) + 0.5f * std::min(dx, dz);
    const bool zoomed = g_ctx->kind != 0 && ViewMode(v) > 100;
    if (!zoomed) {
        const float far = g_ctx->stage == 6 || g_ctx->stage == 12 ? 2500.0f : 4000.0f;
        if (d > far) return 6;
    } else if (c.fov < 70.0f) {
        // ConeLevel uses the distance only for its near limit of 200. A field of 20 doubles it, so
        // the near zone shrinks to 100; at 70 the factor is 1. Zoomed views also skip the far cut
        // above.
        d *= 2.4f - 0.02f * c.fov;
    }
    return ConeLevel(v, point, d);
}

void RcamSetViewport(int32_t count, int32_t number) {
    int w = 0, h = 0;
    GfxGetClientSize(&w, &h);
    // Other combinations of count and number leave the viewport as it was.
    if (count == 1) {
        CamSetViewport(0, 0, w, h);
    } else if (count == 2 && number == 1) {
        CamSetViewport(0, h / 2, w, h / 2);
    } else if (count == 2 && number == 2) {
        CamSetViewport(0, 0, w, h / 2);
    }
}

namespace {
// The first camera following the racer, or -1.
int CameraOf(int racer) {
    for (int i = 0; i < kRcamCameras; ++i)
        if (g_cams[i].followed == racer) return i;
    return -1;
}
}  // namespace

void RcamGetEyeAndDir(int racer, float eye[3], float dir[3]) {
    const int i = CameraOf(racer);
    if (i >= 0) RcamGetCameraEyeAndDir(i, eye, dir);
}

void RcamGetVelocity(int racer, float* speed, float velocity[3]) {
    const int i = CameraOf(racer);
    // Without a camera only the speed is written, so the caller's velocity keeps whatever it held.
    if (i < 0) {
        *speed = 0.0f;
        return;
    }
    *speed = g_cams[i].speed;
    std::memcpy(velocity, g_cams[i].velocity, sizeof g_cams[i].velocity);
}

uint8_t RcamGetZone(int racer) {
    const int i = CameraOf(racer);
    return i < 0 ? 0 : g_cams[i].covered;
}

uint8_t RcamIsSettled(int n) {
    if (!ValidCamera(n)) return 0;
    const RcamChase& c = g_chase[n];
    // Exact comparison works because ChaseStep copies the wanted values unchanged. They differ
    // after new offsets until the next follow step, or while a wall holds the eye in.
    return c.wantedBack == c.back && c.wantedTargetHeight == c.targetHeight ? 1 : 0;
}

int32_t RcamGetFollowedRacer(int n) { return ValidCamera(n) ? g_cams[n].followed : -1; }

int32_t RcamGetFollowedNode(int n) {
    if (!ValidCamera(n) || !Ready() || !ValidRacer(g_cams[n].followed)) return -1;
    return Racer(g_cams[n].followed)->node[0];
}

void RcamGetCameraDir(int n, float dir[3]) {
    if (ValidCamera(n)) std::memcpy(dir, g_cams[n].dir, sizeof g_cams[n].dir);
}

void RcamGetCameraEyeAndDir(int n, float eye[3], float dir[3]) {
    if (!ValidCamera(n)) return;
    std::memcpy(eye, g_cams[n].eye, sizeof g_cams[n].eye);
    std::memcpy(dir, g_cams[n].dir, sizeof g_cams[n].dir);
}

void RcamTransformPoint(int n, const float point[3], float out[3]) {
    if (ValidCamera(n)) MthTransformPoint(out, g_views[n], point);
}

void RcamTransformDir(int n, const float dir[3], float out[3]) {
    if (!ValidCamera(n)) return;
    const float* m = g_views[n];
    float r[3];
    // The translation is left out because a direction has no position. The local result allows dir
    // and out to be the same array.
    for (int i = 0; i < 3; ++i) r[i] = m[i] * dir[0] + m[4 + i] * dir[1] + m[8 + i] * dir[2];
    MthNormalize3(r);
    std::memcpy(out, r, sizeof r);
}

void RcamSetOriginView() {
    PfResetCamera();
    // Uses the one-human entry whatever the present count, so after a race with two humans it is
    // still the table's start value or that of an earlier race.
    PfSetPerspective(g_fovTable[CourseClass()][1], kRcamNear, kRcamFar);
    PfSetCameraEye(0.0f, 0.0f, 0.0f);
    PfSetCameraTarget(0.0f, 0.0f, -1.0f);
    PfApplyCamera();
}

void RcamSetFixedView() {
    PfResetCamera();
    PfSetPerspective(20.0f, kRcamNear, kRcamFar);
    PfSetCameraEye(0.0f, 29.0f, 71.0f);
    PfSetCameraTarget(0.0f, 0.0f, -150.0f);
    PfApplyCamera();
}

RcamState RcamGetState(int n) {
    RcamState s{};
    if (!ValidCamera(n)) return s;
    s.camera = g_cams[n];
    s.chase = g_chase[n];
    return s;
}

void RcamSetChaseEye(int n, const float eye[3]) {
    // Moves the chase eye alone; the applied camera follows at the next RcamApplyView, and the
    // next follow step corrects distance and height.
    if (ValidCamera(n)) std::memcpy(g_chase[n].eye, eye, sizeof g_chase[n].eye);
}
