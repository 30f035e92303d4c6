/*
 * Moves one racer by one sub-step of a sixtieth of a second and keeps it on the course surface. A
 * step saves the pose, derives the speeds and the yaw, turns the heading, integrates the position,
 * then tests walls and other racers, which may put the racer back to the saved pose and redirect
 * it. The saved pose is a single record shared by the integration, the step limit and the contact
 * code, so it must belong to the racer being moved. Heights, surface normals and grip come from
 * the separate ground-following functions, and the motion step reads what they left in the racer
 * state.
 */
#include "k3/race/mot.h"

#include <cmath>
#include <cstdlib>

#include "gwlib/src/mth.h"
#include "k3/combat/hud.h"
#include "k3/combat/lock.h"
#include "k3/combat/spark.h"
#include "k3/combat/wpn.h"
#include "k3/race/ai.h"
#include "k3/race/coll.h"
#include "k3/race/mdl.h"
#include "k3/race/race.h"
#include "k3/race/rcr.h"
#include "k3/shell/dbg.h"
#include "k3/shell/gameinfo.h"
#include "k3/shell/pf_obj.h"

namespace {

// Taken at the start of every motion step; walls and racer contacts put the
// racer back to it.
struct MotPose {
    float pos[3];
    float heading[3];
    float poseWord[2];
};
// One record for all racers: MotSavePose must run before anything that reads it, and one racer's
// step must end before the next begins. Otherwise MotClampStep would measure the distance from
// another racer's position.
MotPose g_saved = {};

// By course class: land, sea, sky.
constexpr float kMotDriveK[3] = {110400.0f, 80000.0f, 180000.0f};
// Fraction of the forward speed lost per second, so the drag grows linearly with speed: on land a
// speed of 50 is slowed by 10 per second.
constexpr float kMotDrag[3] = {0.2f, 0.16f, 0.3f};
constexpr float kMotYawStep[3] = {0.05f, 0.1f, 0.1f};

constexpr float kMotGravity = 9.8f;
constexpr float kMotPivot = 40.0f;       // the racer turns about a point this far behind it
constexpr float kMotStepLimit = 50.0f;   // farthest a sub-step may move a racer
constexpr float kMotDashLimitCpu = 185.0f;
constexpr float kMotDashLimitHuman = 203.5f;
constexpr float kMotSideStepKick = 150.0f;

// Grip coefficients of land courses: ground (surface kinds 1 and 2) and other
// surface, each for stage column 0 and 1.
struct MotGripRow {
    float ground[2];
    float other[2];
};
// Indexed by course id divided by three, so ids 0 to 2 use the first row. MotGetGripLand limits
// the index, and every id from 9 up shares the last row.
constexpr MotGripRow kMotGrip0[4] = {
    {{0.04f, 0.03f}, {0.095f, 0.02f}},
    {{0.04f, 0.03f}, {0.32f, 0.02f}},
    {{0.04f, 0.03f}, {0.195f, 0.02f}},
    {{0.04f, 0.03f}, {1.0f, 1.0f}},
};
constexpr MotGripRow kMotGrip1 = {{0.6f, 0.5f}, {0.8f, 0.7f}};
constexpr MotGripRow kMotGrip2 = {{0.08f, 0.08f}, {0.06f, 0.06f}};
constexpr MotGripRow kMotGrip3[4] = {
    {{1.4f, 1.2f}, {1.4f, 1.2f}},
    {{1.4f, 1.2f}, {1.4f, 1.0f}},
    {{1.4f, 1.2f}, {1.15f, 1.0f}},
    {{1.4f, 1.2f}, {1.4f, 1.4f}},
};

// Lets NaN through, as the motion rules expect.
float Clamp(float x, float lo, float hi) {
    // Both comparisons are false for NaN, so it falls through to the last return. Swapping the
    // tests for std::min and std::max could turn NaN into a bound.
    if (x < lo) return lo;
    if (x > hi) return hi;
    return x;
}

int Class() {
    const int c = RaceGetCourseClass();
    // The result indexes the tables with one entry per class, so an out-of-range class is folded
    // to the nearest end: -1 counts as land, 5 as sky.
    return c < 0 ? 0 : c > 2 ? 2 : c;
}
bool LateStage() {
    const int s = RaceGetStage();
    return s == 6 || s == 7;
}
int Mode() { return GameInfoGet(0, 0, 0); }
int RacerCount() {
    const int n = RaceGetRacerCount();
    return n < 0 ? 0 : n > kRcrMax ? kRcrMax : n;
}

void Copy3(float* d, const float* s) {
    d[0] = s[0];
    d[1] = s[1];
    d[2] = s[2];
}

// v.x' = v.x cos a + v.z sin a, v.z' = v.z cos a - v.x sin a.
void Turn(float v[3], float a) {
    const float c = PfCosDeg(a), s = PfSinDeg(a);
    // Both components are computed before either is stored, because each needs the old x and z.
    // Turning (1, 0, 0) by 90 gives (0, 0, -1). The y component stays as it is.
    const float x = v[0] * c + v[2] * s;
    const float z = v[2] * c - v[0] * s;
    v[0] = x;
    v[2] = z;
}

// Angle in degrees between two unit vectors.
float AngleBetween(const float a[3], const float b[3]) {
    // Rounding can lift the dot product of two unit vectors slightly above 1, which lies outside
    // the domain of the arc cosine, hence the clamp.
    return PfAcosDeg(Clamp(MthDot3(a, b), -1.0f, 1.0f));
}

// Acceleration of a speed on a slope of angle th (degrees) with rolling or
// friction coefficient k, and the rule for a racer at rest.
float SlopeAccel(float speed, float th, float k) {
    // A positive th is a climb. While the racer moves, friction opposes the motion and gravity
    // acts along the slope. At rest friction can at most cancel gravity: at th = 10 and k = 0.04
    // the result is 9.8 * (0.039 - 0.174), about -1.3, so it rolls back, while k = 0.6 gives a
    // positive value that is cut to 0 and it stays put.
    const float s = PfSinDeg(th), c = PfCosDeg(th);
    if (speed > 0.0f) return -kMotGravity * (s + k * c);
    if (speed < 0.0f) return kMotGravity * (k * c - s);
    if (th > 0.0f) {
        const float v = kMotGravity * (k * c - s);
        return v > 0.0f ? 0.0f : v;
    }
    const float v = -kMotGravity * (s + k * c);
    return v < 0.0f ? 0.0f : v;
}

// The new speed never changes sign in one sub-step.
float NoSignChange(float from, float to) {
    // Keeps friction from pushing a racer backwards: a speed of 0.05 with a change of -0.16 stops
    // at 0. A start from exactly 0 passes in either direction, so a standing racer can still set
    // off.
    if (from > 0.0f && to < 0.0f) return 0.0f;
    if (from < 0.0f && to > 0.0f) return 0.0f;
    return to;
}

bool OppositeOrZero(float a, float d) {
    // True when the turn a does not follow the drift d. A nonzero a with d at zero gives false.
    return a == 0.0f || (a > 0.0f && d < 0.0f) || (a < 0.0f && d > 0.0f);
}

void Ease(float* value, float target, float step) {
    // Lands exactly on the target once it is within one step, so the value does not swing around
    // it: from 0 to 0.1 in steps of 0.04 it goes 0.04, 0.08, 0.1.
    const float d = target - *value;
    if (d > step) *value += step;
    else if (d < -step) *value -= step;
    else *value = target;
}

// Wall angle A signed by the side of the tangent, and hn = n . heading in x/z.
float SignedWallAngle(const RacerState* r, const float n[3], float t[3], float* hn) {
    float a = CollGetWallAngle(r->heading, n, t);
    *hn = n[0] * r->heading[0] + n[2] * r->heading[2];
    // The sign is that of the x/z cross product of tangent and heading, so t must already have
    // been filled by CollGetWallAngle. A negative hn means that the heading points against the
    // normal, into the surface.
    if (t[2] * r->heading[0] - t[0] * r->heading[2] < 0.0f) a = -a;
    return a;
}

void TurnHeading(RacerState* r, float a) {
    Turn(r->heading, a);
    MthNormalize3(r->heading);
}

// The push after a wall or racer response: L along dir, the side speed's
// step along n, then the step limit.
void Push(RacerState* r, const float dir[3], const float n[3]) {
    // One sub-step of travel at ten units of distance per unit of speed: speed 60 gives 10 units.
    // The floor of 0.1 also catches a negative speed, so the racer still moves a little along dir.
    float l = r->speed * 10.0f / 60.0f;
    if (l < 0.1f) l = 0.1f;
    r->pos[0] += l * dir[0];
    r->pos[2] += l * dir[2];
    // The absolute value makes the side part of the push go along n whichever way the racer
    // slides, never back into the surface.
    const float side = std::fabs(r->sideSpeed * 10.0f / 60.0f);
    r->pos[0] += side * n[0];
    r->pos[2] += side * n[2];
    MotClampStep(r->pos);
}

// Unit x/z direction from the racer's second newest history entry to its position.
void HistoryDirection(const RacerState* r, float out[3], bool nudgeZero) {
    // The double modulo keeps the slot in 0 to 3 even for a negative index: -3 gives slot 2.
    const int j = (((r->historyIndex + 1) % 4) + 4) % 4;
    out[0] = r->pos[0] - r->history[j][0];
    out[1] = 0.0f;
    out[2] = r->pos[2] - r->history[j][2];
    // Gives a racer that has not moved a direction to normalize, so that its zero vector does not
    // reach MthNormalize3.
    if (nudgeZero && out[0] == 0.0f && out[2] == 0.0f) out[0] = 0.0001f;
    MthNormalize3(out);
}

void ApplyGroundInfo(RacerState* r, const GroundInfo& gi) {
    // The flags are rewritten on each probe, so they drop as soon as the racer leaves the marked
    // surface. Only the area id, handled by TakeArea, persists.
    r->finishArea = gi.event2 ? 1 : 0;
    r->jumpRamp = gi.event4 ? 1 : 0;
    r->probeMode = gi.event16 ? 1 : 0;
    r->event32 = gi.event32 ? 1 : 0;
    r->event8 = gi.event8 ? 1 : 0;
}

void TakeArea(RacerState* r, const GroundInfo& gi) {
    // An id of -1 means that the probe met no area marker, and the racer keeps the area it was
    // last in.
    if (gi.areaId != -1) r->areaId = gi.areaId;
}

// A wall hit: back to the saved pose and along the wall's horizontal normal.
void PutBackAndSlide(RacerState* r, float n[3], float yaw) {
    r->sideSpeed = 0.0f;
    n[1] = 0.0f;
    MthNormalize3(n);
    // The pose goes back before the slide because MotSlideOnWall turns and pushes whatever pose it
    // finds. The other order would throw its result away. The caller's n is flattened and
    // normalized in place.
    MotRestorePose(r);
    MotSlideOnWall(r, n, yaw);
}

// Only flag 1 marks an open road; any other value is a loop.
bool RoadIsOpen() { return AiIsRoadOpen() == 1; }

// Combat-mode ram by a racer in its special action.
void Ram(int n, const RacerState* r) {
    // Treats the race as a duel: the opponent of racer 0 is racer 1, and that of any other index
    // is racer 0. The early returns come first, so a contact that is no ram leaves the dash
    // running.
    const int o = n == 0 ? 1 : 0;
    if (!MdlIsCrashing(n)) return;
    const int mech = MdlGetMechId(n);
    if (mech != 0 && mech != 8) return;
    RcrSetDash(n, 0);
    RcrDamage(o, mech == 0 ? 1.5f : 1.95f, 1);
    WpnHitRacer(o, 1, r->pos, r->pos, 15, 10.0f, 0.85f);
    LockCutCharge(o);
    HudStartCutIn(n, 1);
    HudStartCutIn(o, 0);
}

}  // namespace

// ---- motion step ------------------------------------------------------------------

void MotSavePose(const RacerState* r) {
    Copy3(g_saved.pos, r->pos);
    Copy3(g_saved.heading, r->heading);
    g_saved.poseWord[0] = r->poseWord[0];
    g_saved.poseWord[1] = r->poseWord[1];
}

void MotRestorePose(RacerState* r) {
    // Speeds, drift and the capsules are not part of the saved pose. Callers that go on to use the
    // capsule must call MotUpdateCapsule afterwards.
    Copy3(r->pos, g_saved.pos);
    Copy3(r->heading, g_saved.heading);
    r->poseWord[0] = g_saved.poseWord[0];
    r->poseWord[1] = g_saved.poseWord[1];
}

// Runs one whole sub-step; the order matters. Speeds come before the yaw, which depends on them,
// the yaw rate before the drift it feeds, and the drift before the heading is turned, because it
// may alter the yaw. Contacts come last and work on the finished position against the pose saved
// at the start.
void MotMoveRacer(int n, RacerState* r, int rank, float steering) {
    const int cls = Class();
    bool hit = false;
    const float t = r->throttle;
    MotSavePose(r);
    const float s0 = r->speed;

    r->speed = MotGetForwardSpeed(r, t);
    r->speed *= (1.0f - 0.01f * r->brake);
    r->sideSpeed = MotGetSideSpeed(r);
    r->sideSpeed *= (1.0f - 0.01f * r->brake);

    // A side step kicks against the current slide.
    if (RcrGetSideStepRequest(n) != 0) {
        // The kick replaces the side speed instead of adding to it, and clearing the request makes
        // it a single kick. Being set after MotGetSideSpeed, it is not reduced by this step's
        // friction or brake.
        r->sideSpeed = r->sideSpeed > 0.0f ? -kMotSideStepKick : kMotSideStepKick;
        RcrRequestSideStep(n, 0);
    } else if (r->sideSpeed > 10.0f || r->sideSpeed < -10.0f) {
        // Fast slides lose a further 5 percent per sub-step; at 10 or below only the friction in
        // MotGetSideSpeed and the brake slow them.
        r->sideSpeed *= 0.95f;
    }
    if (RcrGetSideStepCooldown(n) != 0) RcrTickSideStepCooldown(n);

    // With a positive turnCoef, positive steering gives a negative yaw rate, so this adds to the
    // steering of a turn already under way: steering 1 at a yaw rate of -1 becomes 1.3. It also
    // lets a turn linger after the steering is released.
    if (cls == 0) steering -= Clamp(r->yawRate * 0.3f, -0.6f, 0.6f);

    // Stays 0 in the air: the racer cannot steer there, and the yaw rate eases back to 0.
    float a = 0.0f;
    if (r->airborne == 0) {
        if (cls == 0) a = MotGetYawLand(r, steering);
        else if (cls == 1) a = MotGetYawSea(r, steering);
        else a = MotGetYawSky(r, steering);
    }

    float c[3];
    Copy3(c, r->heading);
    Turn(c, a);
    // MotGetCurveYawRate returns a magnitude, so the sign of the turn is put back from a.
    float w = MotGetCurveYawRate(r->heading, c, r->speed);
    if (a < 0.0f) w = -w;
    Ease(&r->yawRate, w, kMotYawStep[cls]);

    // MotGetDrift may change a through the pointer, so it has to run before TurnHeading. Sky
    // courses have no drift of their own here.
    if (cls != 2) r->drift = MotGetDrift(r, &a);
    TurnHeading(r, a);

    // Integrated into a separate array, then copied, and the capsule rebuilt at once, because the
    // contact tests below read the capsule start.
    float p[3];
    MotIntegratePosition(r, p);
    Copy3(r->pos, p);
    MotUpdateCapsule(r);

    if (MotHitWalls(r, a)) {
        r->drift = 0.0f;
        hit = true;
    }
    const int mode = Mode();
    // Mode 8 skips contact between racers altogether. The call has side effects on both racers, so
    // it must stay behind the mode test.
    if (mode != 8 && MotHitRacers(r, rank, a)) {
        if (mode == 3 || mode == 4) Ram(n, r);
        HudStartCutIn(1, 0);
        HudStartCutIn(0, 0);
        r->drift = 0.0f;
        hit = true;
    }

    // Pitch follows the change of speed, bank the yaw rate.
    Ease(&r->pitch, Clamp((r->speed - s0) * 10.0f, -1.0f, 1.0f), 0.04f);
    r->pitch = Clamp(r->pitch, -1.0f, 1.0f);
    float b = 0.0f;
    // Yaw rates below 0.5 give no bank; above that it grows to full within 0.3: a rate of 0.65
    // asks for 0.5 and 0.8 for 1. Easing by 0.03 makes a full bank from level take over 30
    // sub-steps.
    if (!(std::fabs(r->yawRate) < 0.5f)) {
        b = r->yawRate > 0.0f ? (r->yawRate - 0.5f) / 0.3f : (r->yawRate + 0.5f) / 0.3f;
    }
    Ease(&r->bank, Clamp(b, -1.0f, 1.0f), 0.03f);
    r->bank = Clamp(r->bank, -1.0f, 1.0f);

    if (hit) r->contact = 1;
    // Tested after the move, so the racer has already travelled this step. As long as the energy
    // stays this low, each step ends with zero forward speed and another spark.
    if ((mode == 3 || mode == 4 || mode == 7) && r->energy <= -1.0f) {
        r->speed = 0.0f;
        SparkSpawn(r->pos[0], r->pos[1], r->pos[2], r->heading[0], r->heading[1],
                   r->heading[2]);
    }
}

float MotGetForwardSpeed(const RacerState* r, float throttle) {
    const int cls = Class();
    const float v = r->speed > 0.0f ? r->speed : 0.0f;
    // The drive force fades only above q = 350, by 0.0005 per unit: q = 550 leaves 0.9 of it. A
    // reversing racer counts as standing still here.
    const float q = v / (r->massDivisor - 0.05f) * 0.1f;
    float f = 1.0f;
    if (!(q <= 350.0f)) f = 1.0f - (q - 350.0f) * 0.0005f;
    f = Clamp(f, 0.0f, 1.0f);

    // Above 0 when the heading climbs against the surface normal, which is the sign SlopeAccel
    // expects.
    const float th = AngleBetween(r->heading, r->normal) - 90.0f;

    float a = f * kMotDriveK[cls] * throttle / (r->massDivisor * 150.0f);
    if (a < 0.0f) a = 0.0f;
    // Sliding sideways costs drive, one percent per unit of side speed up to 20: a slide of 10
    // leaves 90 percent.
    a *= 1.0f - Clamp(std::fabs(r->sideSpeed), 0.0f, 20.0f) / 100.0f;
    if (cls == 0 && LateStage()) a *= 0.9f;

    // In the air nothing rolls, so only drag and the slope term remain.
    const float k = r->airborne != 0 ? 0.0f : r->grip[0];
    const float drag = kMotDrag[cls];
    float acc;
    if (r->speed > 0.0f) {
        // For scale, full throttle on land with a massDivisor of 1 gives a = 110400 / 150 = 736,
        // and a / 150 is about 4.9 units of speed per second before drag and slope.
        acc = a / 150.0f - std::fabs(r->speed) * drag + SlopeAccel(r->speed, th, k);
    } else if (r->speed < 0.0f) {
        acc = a / 150.0f + std::fabs(r->speed) * drag + SlopeAccel(r->speed, th, k);
    } else if (a != 0.0f) {
        // With drive applied at rest the result is not cut at 0, so on a steep climb a weak drive
        // still lets the racer roll back.
        acc = a / 150.0f - kMotGravity * (PfSinDeg(th) + k * PfCosDeg(th));
    } else {
        acc = SlopeAccel(0.0f, th, k);
    }

    float s = NoSignChange(r->speed, r->speed + acc / 60.0f);
    // A dash swaps the racer's own limit for a fixed one. When it ends, any speed above maxSpeed
    // is cut in a single step. Neither limit applies to reverse speed.
    if (r->dash != 1) {
        if (s > r->maxSpeed) s = r->maxSpeed;
    } else {
        const float limit = r->computer ? kMotDashLimitCpu : kMotDashLimitHuman;
        if (s > limit) s = limit;
    }
    return s;
}

float MotGetSideSpeed(const RacerState* r) {
    const float s[3] = {-r->heading[2], r->heading[1], r->heading[0]};
    const float phi = 90.0f - AngleBetween(s, r->normal);
    // Nothing drives the side speed here: only the slope and the grip in slot 1 act on it. On
    // level ground a grip of 0.6 takes about 0.1 off per sub-step.
    const float acc = SlopeAccel(r->sideSpeed, phi, r->grip[1]);
    return NoSignChange(r->sideSpeed, r->sideSpeed + acc / 60.0f);
}

float MotGetYawLand(const RacerState* r, float steering) {
    const float v = std::sqrt(r->speed * r->speed + r->sideSpeed * r->sideSpeed);
    // Steering fades in with total speed: 3 or less gives 3/16 of turnCoef, 16 or more all of it.
    const float k = r->turnCoef * Clamp(v, 3.0f, 16.0f) / 16.0f;
    // The divisor grows with speed, so fast racers turn less per step. Pitch shifts it: at speed
    // 48 and pitch 0, w is 40 and the divisor 2.5; at pitch -1, which follows slowing down, w is
    // 32 and the divisor 2, a sharper turn. The lower bound of 16 keeps the divisor at 1 or more.
    const float w = Clamp(std::fabs(r->speed) * (5.0f + r->pitch) / 6.0f, 16.0f, 160.0f);
    float a = -k * steering / (0.0625f * w);
    if (r->computer) a *= 1.5f;
    return a;
}

float MotGetYawSea(const RacerState* r, float steering) {
    const float k = r->turnCoef;
    const float w = Clamp(std::fabs(r->speed), 16.0f, 160.0f);
    float a;
    if (r->assist == 1) {
        a = -k * steering / (0.125f * w);
    } else {
        // Easing off the throttle lowers f and sharpens the turn: at pitch 0, throttle 1 gives
        // about 0.071 and throttle 0 about 0.057. With pitch within -1 to 1 the bracket is at
        // least 3, so the division below cannot meet zero.
        const float f = (5.0f + r->pitch + Clamp(r->throttle - 1.0f, -1.0f, 2.0f)) * 0.085f / 6.0f;
        a = -k * steering / (f * w);
    }
    const int id = RaceGetCourseId();
    if (r->computer && (id == 10 || id == 11)) a *= 1.2f;
    return a;
}

float MotGetYawSky(const RacerState* r, float steering) {
    const float w = Clamp(std::fabs(r->speed), 45.0f, 200.0f);
    return -r->turnCoef * steering / (0.0625f * w);
}

// Puts a circle through three points: one step back along the old heading, the origin, and one
// step ahead along the new one. Speed squared over its radius equals 2 * speed * sin(angle / 2),
// so a turn of 1 degree at speed 60 gives about 1.05. The result has no sign.
float MotGetCurveYawRate(const float a[3], const float b[3], float speed) {
    float u[2] = {a[0], -a[2]};
    float w[2] = {b[0], -b[2]};
    MthNormalize2(u);
    MthNormalize2(w);
    const float p0[2] = {-u[0] * speed, -u[1] * speed};
    const float p1[2] = {0.0f, 0.0f};
    const float p2[2] = {w[0] * speed, w[1] * speed};
    float circle[3];
    const float radius = MotGetCircumcircle2d(p0, p1, p2, circle);
    // Collinear points, and a radius that is not a number, count as straight.
    if (!(radius > 0.1f)) return 0.0f;
    return speed * speed / radius;
}

float MotGetCircumcircle2d(const float p0[2], const float p1[2], const float p2[2], float* out) {
    const float det = (p0[0] - p1[0]) * (p0[1] - p2[1]) - (p0[0] - p2[0]) * (p0[1] - p1[1]);
    // Points on one line have no circle. The -1 tells the caller so, and out is left unwritten.
    if (det == 0.0f) return -1.0f;
    const float q0 = p0[0] * p0[0] + p0[1] * p0[1];
    // Subtracting the circle equations of two points cancels the squared center and leaves one
    // linear equation; k1 and k2 are the right sides of two such. For (-1, 0), (0, 0) and (0, 1)
    // they are 1 and 0, giving the center (-0.5, 0.5) and a radius of about 0.707.
    const float k1 = q0 - (p1[0] * p1[0] + p1[1] * p1[1]);
    const float k2 = q0 - (p2[0] * p2[0] + p2[1] * p2[1]);
    const float cy = -0.5f * ((p0[0] - p2[0]) * k1 - (p0[0] - p1[0]) * k2) / det;
    const float cx = (k1 - 2.0f * (p0[1] - p1[1]) * cy) / (2.0f * (p0[0] - p1[0]));
    const float dx = cx - p0[0], dy = cy - p0[1];
    const float radius = std::sqrt(dx * dx + dy * dy);
    out[0] = cx;
    out[1] = cy;
    out[2] = radius;
    return radius;
}

// Returns the next drift angle, which the caller stores, and with the assist on also changes *yaw.
// A recovery g pulls the drift toward zero, a push p from the turn builds it up, and the
// difference is then limited per sub-step.
float MotGetDrift(RacerState* r, float* yaw) {
    const int cls = Class();
    const int id = RaceGetCourseId();
    const float d = r->drift;
    float& a = *yaw;

    // Recovery toward no drift.
    float g;
    if (d == 0.0f) {
        // Without drift, g is a threshold: it takes the sign of p below, and unless the push
        // exceeds grip[3] + 0.8 the result is cut back to 0.
        g = r->grip[3] + 0.8f;
    } else {
        const float ad = std::fabs(d);
        g = ad > 25.0f ? ad / 10.0f : ad / 20.0f;
        if (r->computer == 0 && LateStage()) g *= 0.7f;
        // Steering against the drift, or straight, speeds the recovery by 0.8 at full throttle and
        // by 1.3 with none.
        if (OppositeOrZero(a, d)) g += (1.0f - Clamp(r->throttle, 0.0f, 1.0f)) * 0.5f + 0.8f;
        g += 0.8f;
    }

    // Push out of the turn.
    float p = 0.0f;
    if (r->yawRate != 0.0f) {
        const float t = Clamp(r->throttle, 0.0f, 1.0f);
        const float yr = std::fabs(r->yawRate);
        if (cls == 0) {
            p = r->computer ? 0.6f * t + 0.6f * yr : 0.8f * t - 0.3f * r->pitch + yr;
        } else {
            p = 0.8f * t - 0.3f * r->pitch + Clamp(std::fabs(d) / 30.0f, 0.0f, 1.5f) + 2.0f * yr;
        }
        if (p < 0.0f) p = 0.0f;
        if (r->yawRate < 0.0f) p = -p;
    }

    g = std::fabs(g);
    if (d < 0.0f || (d == 0.0f && p < 0.0f)) g = -g;
    float n = d - g + p;
    // With no push at all, either test cuts n to 0, so the drift aims straight at zero and the
    // limits below spread the way there: a drift of 10 becomes 9.5.
    if ((p >= 0.0f && n < 0.0f) || (p <= 0.0f && n > 0.0f)) n = 0.0f;
    n *= r->driftScale;

    // Grows by at most G, shrinks by at most 0.5 per sub-step.
    const float big = (id >= 0 && id <= 8) ? 0.75f : 0.5f;
    const float delta = d - n;
    if (d > 0.0f) {
        if (delta > 0.5f) n = d - 0.5f;
        else if (delta < -big) n = d + big;
    } else {
        if (delta > big) n = d - big;
        else if (delta < -0.5f) n = d + 0.5f;
    }
    // A drift has to pass through exactly 0 before it can build to the other side: 0.3 less a step
    // of 0.5 stops at 0, not -0.2.
    if ((d > 0.0f && n < 0.0f) || (d < 0.0f && n > 0.0f)) n = 0.0f;

    if (r->assist == 1) {
        const float share = (id >= 0 && id <= 5) ? 0.012f : (id >= 6 && id <= 8) ? 0.014f : 0.024f;
        // Feeds part of the old drift into the turn. While the drift shrinks and the steering does
        // not follow it, some of that is taken back, less for larger drifts and nothing from 20
        // up.
        a += d * share;
        const bool sameSign = (n > 0.0f && d > 0.0f) || (n < 0.0f && d < 0.0f);
        if (sameSign && std::fabs(n) < std::fabs(d) && OppositeOrZero(a, d)) {
            const float ad = std::fabs(d);
            if (ad < 5.0f) a -= d * 0.01f;
            else if (ad < 10.0f) a -= d * 0.005f;
            else if (ad < 20.0f) a -= d * 0.001f;
        }
    }
    return Clamp(n, -360.0f, 360.0f);
}

void MotIntegratePosition(const RacerState* r, float out[3]) {
    // On a slope only the cosine of the climb shows up as travel in x and z. Height is not
    // integrated; the ground-following functions set it.
    const float th = 90.0f - AngleBetween(r->heading, r->normal);
    const float c = PfCosDeg(std::fabs(th));
    const float l = r->speed * 10.0f / 60.0f;

    float m[3] = {r->heading[0], 0.0f, r->heading[2]};
    float h0[3] = {g_saved.heading[0], 0.0f, g_saved.heading[2]};
    if (r->drift != 0.0f) {
        // The drift swings the direction of travel off the heading, not the heading itself. Both
        // vectors must turn by the same angle, or the pivot terms below would no longer cancel.
        Turn(m, -r->drift);
        Turn(h0, -r->drift);
    }
    // Goes back 40 units along the old heading and forward 40 plus the step along the new one, so
    // a turn swings the racer around a point behind it. With the heading unchanged the 40s cancel:
    // speed 60 on level ground moves it 10 units. The old heading comes from the saved pose, which
    // must therefore be from before TurnHeading.
    out[0] = r->pos[0] - kMotPivot * c * h0[0] + (l + kMotPivot) * c * m[0];
    out[2] = r->pos[2] - kMotPivot * c * h0[2] + (l + kMotPivot) * c * m[2];

    const float s[3] = {-r->heading[2], 0.0f, r->heading[0]};
    const float phi = 90.0f - AngleBetween(s, r->normal);
    const float cs = PfCosDeg(std::fabs(phi));
    out[0] += s[0] * r->sideSpeed * 10.0f / 60.0f * cs;
    out[2] += s[2] * r->sideSpeed * 10.0f / 60.0f * cs;

    out[1] = r->pos[1];
    MotClampStep(out);
}

void MotClampStep(float p[3]) {
    float d[3] = {p[0] - g_saved.pos[0], p[1] - g_saved.pos[1], p[2] - g_saved.pos[2]};
    const float len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    // Straight travel reaches the limit at speed 300. The negated test also returns for a NaN
    // length, leaving p as it is.
    if (!(len > kMotStepLimit)) return;
    MthNormalize3(d);
    for (int i = 0; i < 3; ++i) p[i] = g_saved.pos[i] + d[i] * kMotStepLimit;
}

void MotUpdateCapsule(RacerState* r) {
    // The start lies capHalfLength behind the position along the heading and is raised by
    // capHeight. It is derived data: call this after a change of position or heading, before a
    // test that reads it.
    RacerCapsule& c = r->body[0];
    Copy3(c.axis, r->heading);
    for (int i = 0; i < 3; ++i) c.start[i] = r->pos[i] - r->heading[i] * r->capHalfLength;
    c.start[1] += r->capHeight;
}

void MotStepForward(RacerState* r) {
    // Sets the speed to 30 and moves exactly one sub-step, 5 units, along the heading without
    // saving a pose or testing contacts.
    r->speed = 30.0f;
    r->pos[0] += r->heading[0] * 30.0f * 10.0f / 60.0f;
    r->pos[2] += r->heading[2] * 30.0f * 10.0f / 60.0f;
    MotUpdateCapsule(r);
}

float MotProjectOnHeading(float x, float /*y*/, float z, const RacerState* r) {
    // Gives the speed of the racer along the direction (x, z), with the side speed adding its own
    // share. The direction should have unit length, as longer dot products are clamped.
    float v = Clamp(x * r->heading[0] + z * r->heading[2], -1.0f, 1.0f) * r->speed;
    if (r->sideSpeed != 0.0f) {
        float s[3] = {-r->heading[2], 0.0f, r->heading[0]};
        MthNormalize3(s);
        v += Clamp(x * s[0] + z * s[2], -1.0f, 1.0f) * r->sideSpeed;
    }
    return v;
}

void MotRotateHeading(const RacerState* r, float out[3]) {
    Copy3(out, r->heading);
    // The second pose word is an extra turn in degrees. Only out is turned; the racer's heading
    // stays.
    if (r->poseWord[1] != 0.0f) {
        Turn(out, r->poseWord[1]);
        MthNormalize3(out);
    }
}

// ---- ground following -------------------------------------------------------------

void MotGetFootprint(const RacerState* r, float out[4][3]) {
    const float rad = r->body[0].radius, len = r->body[0].length;
    const float sx = -r->heading[2] * rad, sz = r->heading[0] * rad;
    const float bx = r->pos[0] - len * r->heading[0], bz = r->pos[2] - len * r->heading[2];
    // The corners run around the rectangle, which MotFitGroundPlane relies on. At the origin,
    // heading along +z with radius 5 and length 20, they are (5, 0), (5, -20), (-5, -20), (-5, 0)
    // in x and z.
    const float x[4] = {r->pos[0] - sx, bx - sx, bx + sx, r->pos[0] + sx};
    const float z[4] = {r->pos[2] - sz, bz - sz, bz + sz, r->pos[2] + sz};
    const float y = r->pos[1];
    for (int i = 0; i < 4; ++i) {
        out[i][0] = x[i];
        out[i][1] = y;
        out[i][2] = z[i];
    }
}

void MotGetGripLand(uint8_t probeMode, float (*corners)[3], float* g0, float* g1, float* g2,
                    float* g3) {
    int g = RaceGetCourseId() / 3;
    if (g > 3) g = 3;
    if (g < 0) g = 0;
    const int s = LateStage() ? 1 : 0;
    const MotGripRow* rows[4] = {&kMotGrip0[g], &kMotGrip1, &kMotGrip2, &kMotGrip3[g]};
    float* outs[4] = {g0, g1, g2, g3};
    // Without corners the racer is taken to be fully on ground surface and no probe is made, which
    // is what the far variant uses.
    if (!corners) {
        for (int i = 0; i < 4; ++i) *outs[i] = rows[i]->ground[s];
        return;
    }
    float sum[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    for (int c = 0; c < 4; ++c) {
        float h = corners[c][1];
        const int kind = CollProbeGround(probeMode, corners[c], &h, nullptr, nullptr);
        const bool ground = kind == 1 || kind == 2;
        // Writes the height found back into the corner, so the caller can fit a plane afterwards.
        // A corner off the ground keeps its height and counts as other surface. On course 0 in the
        // first column, two corners on ground and two off give a first grip of 0.5 * 0.04 + 0.5 *
        // 0.095 = 0.0675.
        if (ground) corners[c][1] = h;
        for (int i = 0; i < 4; ++i)
            sum[i] += 0.25f * (ground ? rows[i]->ground[s] : rows[i]->other[s]);
    }
    for (int i = 0; i < 4; ++i) *outs[i] = sum[i];
}

void MotGetGripSky(float* g0, float* g1, float* g2) {
    *g0 = 0.03f;
    *g1 = 1.8f;
    *g2 = 0.08f;
}

void MotFollowGroundLand(RacerState* r) {
    const float y0 = r->pos[1];
    // The footprint must be rebuilt first, since MotGetGripLand reads its corners and replaces
    // their heights, and the plane fit at the end uses those heights.
    MotGetFootprint(r, r->footprint);
    MotGetGripLand(r->probeMode, r->footprint, &r->grip[0], &r->grip[1], &r->grip[2], &r->grip[3]);
    // The first height includes secondary ground, the second only road.
    float h = 0.0f, h2 = 0.0f;
    GroundInfo gi;
    CollProbeGround(r->probeMode, r->pos, &h, &gi, nullptr);
    CollProbeGround(r->probeMode, r->pos, &h2, nullptr, nullptr);
    TakeArea(r, gi);
    // The arc reads the ramp flag of the frame before; it is rewritten below.
    if (r->released) h = MotUpdateJumpArc(r, y0, h, h2);
    ApplyGroundInfo(r, gi);
    r->pos[1] = h;
    if (r->airborne != 0) {
        r->normal[0] = 0.0f;
        r->normal[1] = 1.0f;
        r->normal[2] = 0.0f;
    } else {
        float n[3];
        // When the corners give no usable plane, the normal of the step before stays in force.
        if (MotFitGroundPlane(r->footprint, n)) Copy3(r->normal, n);
    }
}

void MotFollowGroundLandFar(RacerState* r) {
    const float y0 = r->pos[1];
    MotGetGripLand(0, nullptr, &r->grip[0], &r->grip[1], &r->grip[2], &r->grip[3]);
    float h = 0.0f, n[3];
    GroundInfo gi;
    CollProbeGround(r->probeMode, r->pos, &h, &gi, n);
    TakeArea(r, gi);
    // One probe serves as both heights, so the separate road rule of the arc has no effect here.
    if (r->released) h = MotUpdateJumpArc(r, y0, h, h);
    ApplyGroundInfo(r, gi);
    r->pos[1] = h;
    if (r->airborne == 0) Copy3(r->normal, n);
}

// Sea courses keep their height: nothing to follow.
void MotFollowGroundSea() {}
void MotFollowGroundSeaFar() {}

void MotFollowGroundSky(RacerState* r) {
    MotGetFootprint(r, r->footprint);
    for (int c = 0; c < 4; ++c)
        CollProbeGround(0, r->footprint[c], &r->footprint[c][1], nullptr, nullptr);
    MotGetGripSky(&r->grip[0], &r->grip[1], &r->grip[2]);
    float h = 0.0f;
    GroundInfo gi;
    CollProbeGround(r->probeMode, r->pos, &h, &gi, nullptr);
    TakeArea(r, gi);
    ApplyGroundInfo(r, gi);
    r->pos[1] = h;
    float n[3];
    if (MotFitGroundPlane(r->footprint, n)) Copy3(r->normal, n);
    // Lifts a banked racer by up to 20 units, 10 at half bank, whichever side it leans to.
    if (r->bank != 0.0f) r->pos[1] += 20.0f * std::fabs(r->bank);
}

void MotFollowGroundSkyFar(RacerState* r) {
    MotGetGripSky(&r->grip[0], &r->grip[1], &r->grip[2]);
    float h = 0.0f, n[3];
    GroundInfo gi;
    CollProbeGround(r->probeMode, r->pos, &h, &gi, n);
    TakeArea(r, gi);
    ApplyGroundInfo(r, gi);
    r->pos[1] = h;
    Copy3(r->normal, n);
    if (r->bank != 0.0f) r->pos[1] += 20.0f * std::fabs(r->bank);
}

// Returns the height to use this step and owns the flight state. On the ground it starts a flight
// only from a ramp; in flight it advances the arc until it meets the surface, then clears the
// state. Each call counts as one frame, so it must run once per step.
float MotUpdateJumpArc(RacerState* r, float startHeight, float groundHeight, float roadHeight) {
    if (r->jump == 0) {
        if (r->jumpRamp == 0) return groundHeight;
        // World velocity from forward and side speed together. Its climb is measured against the
        // surface normal left by the step before.
        float v[3] = {r->heading[0] * r->speed + -r->heading[2] * r->sideSpeed, 0.0f,
                      r->heading[2] * r->speed + r->heading[0] * r->sideSpeed};
        const float speed = MthNormalize3(v);
        const float th = AngleBetween(v, r->normal) - 90.0f;
        const float up = PfSinDeg(th) * speed;
        // The take-off test predicts the first frame with its own constants.
        const float dt = 1.0f / 30.0f;
        // An upward speed of 6 predicts a rise of about 1.84, so the flight starts only if the
        // ground is now lower than the start height plus 0.84. Otherwise the racer stays on the
        // ramp.
        const float y1 = (-29.4f * 0.5f * (dt * dt) + up / 30.0f) * 10.0f;
        if (groundHeight + 1.0f < startHeight + y1) {
            r->jump = 1;
            r->arcFrames = 1;
            r->arcBase = startHeight;
            r->arcUpSpeed = up;
            return startHeight + y1;
        }
        return groundHeight;
    }
    r->arcFrames += 1;
    const float t = float(r->arcFrames);
    const float tt = t / 30.0f;
    // The height is computed afresh from the take-off values, not summed up, so errors do not pile
    // up. With an upward speed of 6, frame 2 lies about 0.8 above the base.
    const float y = (-53.9f * 0.5f * (tt * tt) + t * r->arcUpSpeed / 60.0f) * 10.0f;
    const float at = r->arcBase + y;
    // A road above the ground surface ends the flight only after frame 5.
    if (at <= groundHeight || (at <= roadHeight && t > 5.0f)) {
        r->jump = 0;
        r->arcFrames = 0;
        r->arcBase = 0.0f;
        r->arcUpSpeed = 0.0f;
        for (int i = 0; i < 3; ++i)
            SparkSpawn(r->pos[0], r->pos[1], r->pos[2], r->heading[0], r->heading[1],
                       r->heading[2]);
        return groundHeight;
    }
    return at;
}

int MotFitGroundPlane(const float corners[4][3], float out[3]) {
    // Each triple takes three neighbouring corners in the same sense of rotation, so all four
    // normals point to the same side on ordinary ground.
    static constexpr int kTriples[4][3] = {{0, 1, 2}, {1, 2, 3}, {2, 3, 0}, {3, 0, 1}};
    float n[4][3];
    for (int i = 0; i < 4; ++i) {
        const float* a = corners[kTriples[i][0]];
        const float* b = corners[kTriples[i][1]];
        const float* c = corners[kTriples[i][2]];
        float e1[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
        float e2[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
        MthNormalize3(e1);
        MthNormalize3(e2);
        MthCrossNormalized(n[i], e1, e2);
    }
    for (int i = 0; i < 4; ++i)
        for (int j = i + 1; j < 4; ++j)
            if (MthDot3(n[i], n[j]) < 0.0f) return 0;
    // Reached only if no two normals point more than 90 degrees apart. On refusal out is
    // untouched, and the callers rely on that to keep the old normal.
    for (int k = 0; k < 3; ++k) out[k] = (n[0][k] + n[1][k] + n[2][k] + n[3][k]) * 0.25f;
    MthNormalize3(out);
    return 1;
}

// ---- wall and racer contact -------------------------------------------------------

bool MotHitWalls(RacerState* r, float yaw) {
    // Whole km/h of three quarters of the speed; compared as a float so a
    // speed that is not a number gives no spark rather than a bad conversion.
    const float kmh = std::trunc(0.75f * r->speed * 3.6f);
    bool hit = false;
    int h1 = 0, h2 = 0, h3 = 0;
    float n[3] = {0.0f, 0.0f, 0.0f};

    // The path of the step is tested first, since a fast racer can end beyond a wall without
    // touching it at its final position.
    h1 = CollHitWallSegment(g_saved.pos, r->pos, 1, n);
    if (h1) {
        // Through the wall in one sub-step: back and slid, no speed factor.
        hit = true;
        PutBackAndSlide(r, n, yaw);
    } else {
        const float radius = r->body[0].radius, len = r->body[0].length;
        // The sphere is a first filter: the capsule sweep, which also supplies the normal, runs
        // only after it touches.
        h2 = CollHitWallSphere(r->pos, radius, nullptr);
        if (h2) {
            const float rear[3] = {r->pos[0] - r->heading[0] * len, r->pos[1],
                                   r->pos[2] - r->heading[2] * len};
            float d[3] = {r->pos[0] - g_saved.pos[0], 0.0f, r->pos[2] - g_saved.pos[2]};
            // A racer that did not move has no direction of travel, so the sweep uses its heading.
            if (d[0] == 0.0f && d[2] == 0.0f) {
                d[0] = r->heading[0];
                d[2] = r->heading[2];
            }
            MthNormalize3(d);
            h3 = CollSweepCapsule(d, rear, r->heading, radius, len, n);
            if (h3) {
                hit = true;
                PutBackAndSlide(r, n, yaw);
                MotUpdateCapsule(r);
                // The speed was taken before the slide reduced it. Truncation makes the threshold
                // 151, a speed of about 56. The spark point uses the capsule start, so
                // MotUpdateCapsule has to come first.
                if (kmh > 150.0f) {
                    const float* st = r->body[0].start;
                    float q[3] = {rear[0] - st[0], rear[1] - st[1], rear[2] - st[2]};
                    MthNormalize3(q);
                    SparkSpawn(st[0] + q[0] * radius, st[1] + q[1] * radius,
                               st[2] + q[2] * radius, r->heading[0], r->heading[1],
                               r->heading[2]);
                }
            }
            // Any touch costs speed, confirmed by the sweep or not.
            r->speed *= r->wallFactor;
            r->sideSpeed *= r->wallFactor;
        }
    }
    DbgAddText(50, 330, "%d, %d, %d", h1, h2, h3);
    return hit;
}

// Expects the racer back at its saved pose and a horizontal unit normal. It cuts the speed, splits
// it into forward and side parts through MotBounceOffWall, turns the heading and pushes the racer
// off.
void MotSlideOnWall(RacerState* r, const float normal[3], float yaw) {
    float t[3], hn;
    const float angle = SignedWallAngle(r, normal, t, &hn);
    const float ahn = std::fabs(hn);
    // The loss grows with how squarely the wall is met: 0.5 keeps about 94 percent, a head-on 1
    // keeps 62.5 percent. It must precede the bounce, which reads r->speed.
    r->speed *= ahn > 0.707f ? (0.75f - ahn / 8.0f) : (1.0f - ahn / 8.0f);

    float f, q;
    MotBounceOffWall(r, normal, &f, &q);
    if (f > r->maxSpeed) f = r->maxSpeed;
    r->speed = f;

    if (hn < 0.0f) {
        r->sideSpeed = Class() == 2 ? q : q * 0.5f;
    } else {
        // When already heading away, a slow racer keeps all of the side speed and one at 30 or
        // more keeps half; 15 keeps three quarters.
        r->sideSpeed = ((30.0f - Clamp(std::fabs(r->speed), 0.0f, 30.0f)) / 60.0f + 0.5f) * q;
    }

    if (hn < 0.0f) {
        // The saved heading lacks this step's turn. A steep hit, beyond 45 degrees, turns it by
        // the step's own yaw, doubled from speed 20 up. A shallow hit turns it by the wall angle
        // instead, in full from speed 50.
        const float turn = hn < -0.707f ? -yaw * Clamp(std::fabs(r->speed) / 10.0f, 0.0f, 2.0f)
                                        : angle * Clamp(std::fabs(r->speed) / 50.0f, 0.0f, 1.0f);
        TurnHeading(r, -turn);
    }

    // A steep hit backs off along the normal, a shallow one follows the wall, and a racer already
    // heading away keeps its heading.
    const float* along = hn < -0.707f ? normal : hn < 0.0f ? t : r->heading;
    Push(r, along, normal);
}

void MotBounceOffWall(const RacerState* r, const float normal[3], float* forward, float* side) {
    float v = r->speed;
    float h[3];
    Copy3(h, r->heading);
    // Reversing is handled as driving forward along the flipped heading; both results change sign
    // again at the end.
    if (r->speed < 0.0f) {
        v = -r->speed;
        h[0] = -h[0];
        h[2] = -h[2];
    }
    float t[3];
    float a = Clamp(CollGetWallAngle(h, normal, t), 0.0f, 90.0f);
    // Gives the angle at which the racer leaves the wall: 30 becomes 15, 60 becomes 40 and 90
    // stays 90. Both branches meet at 22.5 for 45. The clamp after it keeps at least 15, so that
    // even a grazing hit leads off the wall.
    a = a < 45.0f ? a * 0.5f : a * (1.0f - (90.0f - a) / 90.0f);
    a = Clamp(a, 15.0f, 90.0f);

    const float dn = MthDot3(normal, h);
    const float c = t[2] * h[0] - t[0] * h[2];
    if (dn > 0.0f) {
        if (c < 0.0f) a = -a;
    } else if (c > 0.0f) {
        a = -a;
    }

    float u[3];
    Copy3(u, t);
    Turn(u, a);
    MthNormalize3(u);
    // Splits the new direction into parts along and across the old heading. Both unit vectors
    // being horizontal, no speed is lost here; the losses are applied by MotSlideOnWall.
    float f = (h[0] * u[0] + h[2] * u[2]) * v;
    float q = (-h[2] * u[0] + h[0] * u[2]) * v;
    if (r->speed < 0.0f) {
        f = -f;
        q = -q;
    }
    *forward = f;
    *side = q;
}

// Handles at most one contact per sub-step, the first found in rank order. The tests run from
// cheap to exact: course distance, circles, then the contact test that also gives the zone.
bool MotHitRacers(RacerState* r, int rank, float /*yaw*/) {
    const int count = RacerCount();
    // Nobody collides while anyone is stunned.
    for (int i = 0; i < count; ++i)
        if (WpnGetStunTimer(i) > 0) return false;

    const bool field = Mode() == 4;
    bool hit = false;
    for (int k = 1; k <= count; ++k) {
        if (k == rank) continue;
        RacerState* other = RcrFindByEntry(k);
        // No racer holds that rank, or ranks are shared: nothing to touch.
        if (!other || other == r) continue;
        // Nodes must lie within 8 of each other along the course, which keeps racers on different
        // stretches apart. Mode 4 skips this test.
        if (!field && !MotIsNearOnCourse(r->rawNode[0], other->rawNode[0], 8)) continue;
        if (!CollTestCircles(r->body[0].start, r->hitRadius, other->body[0].start,
                             other->hitRadius))
            continue;
        int zone = 0;
        if (!CollTestRacersContact(r, other, &zone)) continue;

        const float* a = r->body[0].start;
        float q[3] = {other->body[0].start[0] - a[0], other->body[0].start[1] - a[1],
                      other->body[0].start[2] - a[2]};
        MthNormalize3(q);
        SparkSpawn(a[0] + q[0] * r->hitRadius, a[1] + q[1] * r->hitRadius,
                   a[2] + q[2] * r->hitRadius, r->heading[0], r->heading[1], r->heading[2]);
        hit = true;
        // Only the other racer is marked here; MotMoveRacer marks the moving one from the return
        // value.
        other->contact = 1;
        // A dashing racer is neither slowed nor pushed.
        if (r->dash != 0) return true;

        // Changes the speeds of both racers, and reads their current positions and history, so it
        // has to run before the pose is restored.
        MotExchangeImpulse(zone, r, other);
        const int i = ((r->historyIndex % 4) + 4) % 4;
        const int j = (i + 1) % 4;
        // A racer that stood still the sub-step before is not put back.
        if (!(r->history[i][0] == r->history[j][0] && r->history[i][2] == r->history[j][2]))
            MotRestorePose(r);
        if (zone > 0 && zone <= 9) {
            float n[3];
            // The saved position decides the side, so the racer is deflected toward the flank it
            // came from even if this step carried it across.
            MotGetContactNormal(zone, g_saved.pos, other, n);
            MotDeflectFromRacer(r, n);
        }
        MotUpdateCapsule(r);
        return true;
    }
    return hit;
}

void MotExchangeImpulse(int zone, RacerState* a, RacerState* b) {
    // The zone picks the mass of each racer, 1 to 3 for a and 1, 4, 7 for b. Only their ratio
    // counts, but their sum must not be zero.
    float ma = (zone >= 1 && zone <= 3) ? a->contactMassA : a->contactMassB;
    float mb = (zone == 1 || zone == 4 || zone == 7) ? b->contactMassA : b->contactMassB;
    ma *= 0.5f;
    mb *= 0.5f;

    float va[3], vb[3];
    HistoryDirection(a, va, false);
    HistoryDirection(b, vb, true);
    const float sa = std::sqrt(a->speed * a->speed + a->sideSpeed * a->sideSpeed) / 30.0f * 10.0f;
    const float sb = std::sqrt(b->speed * b->speed + b->sideSpeed * b->sideSpeed) / 30.0f * 10.0f;
    for (int i = 0; i < 3; ++i) {
        va[i] *= sa;
        vb[i] *= sb;
    }

    constexpr float e = 0.8f;
    float na[3] = {0.0f, 0.0f, 0.0f}, nb[3] = {0.0f, 0.0f, 0.0f};
    for (int i = 0; i < 3; i += 2) {
        // Keeps the total momentum and leaves 0.8 of the closing speed as separation. With equal
        // masses, 10 against 0 becomes 1 and 9. The y component stays out of it.
        nb[i] = (ma * va[i] + mb * vb[i] - ma * e * (vb[i] - va[i])) / (ma + mb);
        na[i] = nb[i] + e * (vb[i] - va[i]);
    }

    float c[3] = {b->pos[0] - a->pos[0], 0.0f, b->pos[2] - a->pos[2]};
    MthNormalize3(c);
    const float ka = 1.0f - Clamp(std::fabs(c[0] * a->heading[0] + c[2] * a->heading[2]), 0.0f,
                                  1.0f);
    const float kb = 1.0f - Clamp(std::fabs(c[0] * b->heading[0] + c[2] * b->heading[2]), 0.0f,
                                  1.0f);
    for (int i = 0; i < 3; i += 2) {
        // Extra separation along the line between the racers, strongest side by side and none when
        // they are in line with the heading. The factor 3 then undoes the 10 / 30 scaling of the
        // speeds above.
        na[i] -= ka * c[i];
        nb[i] += kb * c[i];
        na[i] *= 3.0f;
        nb[i] *= 3.0f;
    }
    b->speed = nb[0] * b->heading[0] + nb[2] * b->heading[2];
    b->sideSpeed = nb[0] * -b->heading[2] + nb[2] * b->heading[0];
    a->speed = na[0] * a->heading[0] + na[2] * a->heading[2];
    a->sideSpeed = na[0] * -a->heading[2] + na[2] * a->heading[0];
}

void MotGetContactNormal(int /*zone*/, const float point[3], const RacerState* other,
                         float out[3]) {
    const float* h = other->heading;
    const float dx = point[0] - other->pos[0], dz = point[2] - other->pos[2];
    // Takes the side vector of the other racer that points toward the given point: with a heading
    // of +z and a point at larger x, that is +x.
    if (h[2] * dx - h[0] * dz > 0.0f) {
        out[0] = h[2];
        out[1] = h[1];
        out[2] = -h[0];
    } else {
        out[0] = -h[2];
        out[1] = h[1];
        out[2] = h[0];
    }
    MthNormalize3(out);
}

void MotDeflectFromRacer(RacerState* r, const float normal[3]) {
    float t[3], hn;
    const float angle = SignedWallAngle(r, normal, t, &hn);
    // A heading that runs into the other racer at more than 30 degrees gets neither turn nor push;
    // the exchanged speeds alone part the two.
    if (hn < 0.0f && std::fabs(angle) > 30.0f) return;
    if (hn < 0.0f) TurnHeading(r, -(angle * Clamp(std::fabs(r->speed) / 50.0f, 0.0f, 1.0f)));
    Push(r, hn < 0.0f ? t : r->heading, normal);
}

bool MotIsNearOnCourse(int a, int b, int window) {
    const long long d = std::llabs(static_cast<long long>(a) - b);
    if (d <= window) return true;
    if (RoadIsOpen()) return false;
    const long long last = static_cast<long long>(AiGetNodeCount(0)) - 1;
    // On a loop the way across the start is short when d is large: with 100 nodes, 2 and 97 differ
    // by 95, which reaches 92, so they are near. The wide type keeps the subtraction from
    // overflowing.
    return d >= last - window + 1;
}

int MotGetCourseDistance(int a, int b) {
    const long long d = std::llabs(static_cast<long long>(a) - b);
    if (RoadIsOpen()) return int(d);
    const long long last = static_cast<long long>(AiGetNodeCount(0)) - 1;
    // Takes the shorter way round a loop: with 100 nodes, 2 and 97 are 99 - 95 + 1 = 5 apart. On
    // an open road the plain difference stands.
    if (d > last / 2) return int(last - d + 1);
    return int(d);
}

// ---- capsule springs (not used by the game) ------------------------------------------

void MotPushCapsules(RacerState* r, float value) {
    const float s[3] = {-r->heading[2], 0.0f, r->heading[0]};
    for (int c = 1; c <= 2; ++c) {
        RacerCapsule& cap = r->body[c];
        // The difference from the first offset is limited to 0.3, and the push accumulates in
        // impulse along the racer's side direction.
        const float push = Clamp(value - cap.offset[0], -0.3f, 0.3f);
        for (int i = 0; i < 3; ++i) cap.impulse[i] += s[i] * push;
    }
}

void MotDampCapsules(RacerState* r, float factor) {
    for (int c = 1; c <= 2; ++c) {
        RacerCapsule& cap = r->body[c];
        // The second offset scales the damping. The clamp keeps the factor from turning negative,
        // which would reverse the motion instead of slowing it.
        const float k = Clamp(1.0f - factor * cap.offset[1], 0.0f, 1.0f);
        for (int i = 0; i < 3; ++i) cap.spare[i] *= k;
    }
}

void MotMoveCapsules(RacerState* r) {
    for (int c = 1; c <= 2; ++c) {
        RacerCapsule& cap = r->body[c];
        for (int i = 0; i < 3; ++i) {
            // The old start is kept in the upper half of spare before the move; the lower half is
            // the velocity that MotDampCapsules reduces.
            cap.spare[3 + i] = cap.start[i];
            cap.start[i] += cap.spare[i] + cap.impulse[i];
        }
    }
}

void MotGetCapsuleAngles(const RacerState* r, const float direction[2], float out[2]) {
    float d[2] = {direction[0], direction[1]};
    MthNormalize2(d);
    for (int c = 1; c <= 2; ++c) {
        float ax[2] = {r->body[c].axis[0], r->body[c].axis[2]};
        MthNormalize2(ax);
        const float angle = PfAcosDeg(Clamp(MthDot2(d, ax), -1.0f, 1.0f));
        // Capsules 1 and 2 fill out[0] and out[1]. The sign of the cross product tells on which
        // side of the direction the axis lies.
        out[c - 1] = d[0] * ax[1] - d[1] * ax[0] < 0.0f ? -angle : angle;
    }
}

void MotUnusedStub() {}
