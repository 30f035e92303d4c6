// Special weapons, types 7 to 11: spin shots, fan shots, cluster shot, bending beams.
#include "k3/combat/spc_shots.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <iterator>
#include <type_traits>

#include "gwlib/src/mth.h"
#include "k3/combat/fx.h"
#include "k3/combat/lock.h"
#include "k3/combat/spc.h"
#include "k3/combat/wpn.h"
#include "k3/race/coll.h"
#include "k3/race/race.h"
#include "k3/race/rcr.h"
#include "k3/shell/pf_obj.h"
#include "k3/shell/pf_view.h"

namespace {

// Creates, fires, moves and draws five kinds of weapon record, and copies their state out for
// tests. Create calls set the mount offsets and, for projectiles, the speed limits. A fire call is
// ignored until the record is idle; then it stores the owner's target code, and each update call
// advances the record by one step. Projectiles move, test for racers and walls, then pay for the
// distance from a budget. Beams instead rebuild their stations from the owner's current place on
// each step, so they follow the owner. Draw calls only read what the last update left.
constexpr int kTrailSections = 14;
// Station k of a beam lies k times this far from the base along its own direction, so station 3 is
// 100 units out.
constexpr float kStationSpacing = 100.0f / 3.0f;
// The beam goes off once its frame count exceeds this, which makes 51 updates when counting from
// 0.
constexpr int kBeamLife = 50;
// Last age at which a fragment still blasts; reaching 31 ends it.
constexpr int kFragmentLife = 30;
constexpr int kUntexturedBlended = 16;
constexpr int kTexturedBlended = 24;
// Applied once, at creation: a fan shot given as x 4 and y 18.5 is stored as x 5 and y 23.125.
constexpr float kOffsetScale = 1.25f;

// Top speed and acceleration per step by course class.
constexpr float kTopSpeedByClass[3] = {6000.0f, 4500.0f, 8000.0f};
constexpr float kAccelByClass[3] = {200.0f, 150.0f, 350.0f};
constexpr float kSpeedUnit = 0.00926f;

struct SpinProjectile {
    float offset[3];
    int32_t active;
    // Updates left until launch. While it is above 0 the shot counts as active, which blocks a new
    // fire request, but it is neither moved nor drawn.
    int32_t delay;
    // Taken from the lock-on when fired and kept for the whole flight, so a later change of lock
    // does not redirect the shot.
    int32_t target;
    // Distance the shot may still fly. Each step takes off the speed it moved with, and the shot
    // ends once this drops below 0.
    float budget;
    float speed;
    float topSpeed;
    float accel;
    float pos[3];
    float dir[3];
    float up[3];  // leans into the turns
};

struct SpinShots {
    // Must stay the first member: the create functions hand out the address of head and cast it
    // back to the record type. The same holds for the other three record types.
    WeaponObject head;
    // One angle in degrees for all three shots, kept from -180 up to but not including 180.
    float spinAngle;
    SpinProjectile shot[3];
};

struct FanProjectile {
    float offset[3];
    int32_t active;
    int32_t target;
    int32_t frame;
    float budget;
    float speed;
    float topSpeed;
    float accel;
    float pos[3];
    float dir[3];
    int32_t trailSections;
    // One slot more than kTrailSections, so the shift in PushTrail has a place for the oldest
    // section. Corners 0 and 1 lie to the sides, 2 and 3 above and below. Only sections below
    // trailSections belong to the current flight.
    float trail[kTrailSections + 1][4][3];  // newest first
};

struct FanShots {
    WeaponObject head;
    FanProjectile shot[2];
};

struct Fragment {
    int32_t active;
    float pos[3];
    // 0 in the step of the burst, when the fragment neither hurts nor shows; afterwards both its
    // radius and its drawn size grow in proportion to the age.
    int32_t age;
};

// Holds either a shell in flight or burning fragments, not both: a fire request needs both to be
// over, and StartFragments clears inFlight before it lights the fragments.
struct ClusterShot {
    WeaponObject head;
    // Used for the direction at firing only; the shell does not steer afterwards.
    int32_t target;
    int32_t inFlight;
    int32_t frame;
    float offset[3];
    float pos[3];  // the ground track; the shell flies arcHeight above it
    float dir[3];
    float arcHeight;
    float speed;
    float topSpeed;
    float accel;
    float budget;
    int32_t trailSections;
    float trail[kTrailSections + 1][4][3];
    Fragment frag[kSpcClusterFragments];
};

struct BendBeam {
    WeaponObject head;
    int32_t target;
    int32_t on;
    // Set to 15 by a hit and counted down once per update. Above 0 the beam neither grows nor
    // tests for hits, though it still moves with its owner.
    int32_t hitPause;
    // Stations in use, 0 to kSpcBeamStations. Sections from this index on are not rebuilt and must
    // not be drawn.
    int32_t length;
    int32_t frame;
    float offset[3];
    float section[kSpcBeamStations][4][3];
    float dir[kSpcBeamStations][3];  // start direction k steps ago, bent towards the target
};

constexpr float kUpAxis[3] = {0.0f, 1.0f, 0.0f};
constexpr float kWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};

// One 2 x 2 cell of the atlas's bottom half per tip frame, two frames a cell.
struct TipSheet {
    SpriteShape frame[16];
};
constexpr TipSheet MakeTipSheet() {
    TipSheet s{};
    for (int f = 0; f < 16; ++f) {
        // Two frames share a cell: frame 5 uses cell 10, which is column 2 and row 2, so its
        // texture square runs from 0.5 to 0.75 both ways.
        const int cell = 8 + f / 2;
        const float c = float(cell % 4), r = float(cell / 4);
        s.frame[f] = {2, 2, 1, 1, c * 0.25f, r * 0.25f, (c + 1) * 0.25f, (r + 1) * 0.25f, 0};
    }
    return s;
}
constexpr TipSheet kTipSheet = MakeTipSheet();

// The clamp keeps loops over racers, and target codes checked against this count, within 0 to
// kWpnRacers - 1.
int RacerCount() { return std::clamp(RaceGetContext()->racerCount, 0, kWpnRacers); }

// The clamp makes the class a valid index into the three-entry tables; a class outside the range
// takes the nearest entry.
int CourseClass() { return std::clamp(RaceGetContext()->courseClass, 0, 2); }
float TopSpeed() { return kTopSpeedByClass[CourseClass()] * kSpeedUnit; }
float Accel() { return kAccelByClass[CourseClass()] * kSpeedUnit; }

const RacerState* Owner(const WeaponObject* o) { return RcrGetState(o->racer); }
// A third of the owner's speed at the time of the call: 150 gives 50 per step.
float LaunchSpeed(const WeaponObject* o) { return RcrGetSpeed(o->racer) * 10.0f / 30.0f; }

template <class T>
WeaponObject* Allocate(int32_t type, int32_t racer) {
    T* w = SpcAllocRecord<T>(type, racer);
    return w ? &w->head : nullptr;
}

// The record of types 7 to 9 when a fire request may go ahead now; null otherwise.
template <class T>
T* ReadyToFire(WeaponObject* object, int32_t type) {
    T* w = SpcAs<T>(object, type);
    return w && SpcIsReadyShots(object) ? w : nullptr;
}

void Copy3(float out[3], const float v[3]) { std::memcpy(out, v, 3 * sizeof(float)); }
void Scale3(float out[3], const float v[3], float s) { MthSet3(out, v[0] * s, v[1] * s, v[2] * s); }

// Target codes that name no racer of the race count as none.
bool TargetPos(int32_t code, float out[3]) {
    // On false, out is left as it was, so callers read it only after a true result.
    if (code < 0 || code >= RacerCount()) return false;
    MthSet3(out, 0.0f, 0.0f, 0.0f);  // the lock-on writes nothing outside its race
    LockGetTargetPos(code, out);
    return true;
}

// dir := normalise(dir + gain x normalise(t - from + (0, lift, 0))).
void Home(float dir[3], const float from[3], const float t[3], float lift, float gain) {
    // The lift raises the aim point above the target's position. Callers pass the height of the
    // mount offset, so the shot flies at about that height over the ground.
    float u[3] = {t[0] - from[0], t[1] - from[1] + lift, t[2] - from[2]};
    MthNormalize3(u);
    // The gain sets how sharply the direction turns. With the target square to the side, 0.2 turns
    // by about 11 degrees a step and 0.3 by about 17, and the turn gets smaller as the two
    // directions come together.
    for (int k = 0; k < 3; ++k) dir[k] = dir[k] + gain * u[k];
    MthNormalize3(dir);
}

// The owner's offset point, turned with its heading.
void MountPoint(float out[3], const WeaponObject* o, const float offset[3]) {
    const RacerState* r = Owner(o);
    WpnRotateByHeading(out, offset, r->heading);
    for (int k = 0; k < 3; ++k) out[k] = out[k] + r->pos[k];
}

// (0, 1, 0) turned about the owner's heading.
void TurnedUp(float out[3], const WeaponObject* o, float degrees) {
    Copy3(out, kUpAxis);
    PfTransformVector(out, Owner(o)->heading, degrees);
}

// A racer hit with the table's values; true when one was struck.
bool StrikeRacer(int32_t owner, const float from[3], const float at[3], float radius, float damage,
                 float factor) {
    // Only the end point of the step is tested, within the radius; from is passed on to describe
    // the hit.
    const int32_t j = WpnFindStruckRacer(owner, at, radius);
    if (j < 0) return false;
    WpnApplyHit(j, 1, from, at, 15, damage, factor);
    WpnPlaySeAudible(j, 13);
    return true;
}

// A wall between from and to: burst and the owner's sound; true when struck.
bool StrikeWall(int32_t owner, const float from[3], const float to[3]) {
    // Filled by the collision call when it reports a hit, and then used to place the burst.
    float hit[6];
    if (!CollHitSegment(from, to, hit)) return false;
    WpnSpawnBurst(from, to, hit, 0);
    WpnPlaySeAudible(owner, 12);
    return true;
}

// A projectile's mount offset (scaled as the spin and fan shots scale it) and speed limits.
template <class P>
void SetUpProjectile(P* p, float x, float y, float z) {
    MthSet3(p->offset, x * kOffsetScale, y * kOffsetScale, z * kOffsetScale);
    p->topSpeed = TopSpeed();
    p->accel = Accel();
}

// A spin or fan record, each shot mounted at its own x and the shared y and z.
template <class T, std::size_t N>
WeaponObject* CreateProjectiles(int32_t type, int32_t racer, const float (&x)[N], float y, float z) {
    // Ties the number of x values to the number of shots in the record, so the loop below sets up
    // each shot and does not run past the array.
    static_assert(N == std::extent_v<decltype(T::shot)>);
    WeaponObject* o = Allocate<T>(type, racer);
    if (!o) return nullptr;
    T* w = reinterpret_cast<T*>(o);
    for (std::size_t i = 0; i < N; ++i) SetUpProjectile(&w->shot[i], x[i], y, z);
    return o;
}

// Trails: back one section, then section 0 around the point across the direction.
void PushTrail(float trail[][4][3], int32_t* sections, const float at[3], const float dir[3]) {
    // Goes from the oldest slot down, so each section is copied before it is overwritten. sizeof
    // trail[k] is one whole section of 4 x 3 floats, as only the outer dimension decays to a
    // pointer.
    for (int k = kTrailSections; k >= 1; --k) std::memcpy(trail[k], trail[k - 1], sizeof trail[k]);
    // For a level direction this is square to it: (0, 0, 1) gives (-1, 0, 0), so corners 0 and 1
    // sit 2 units to either side of the point. Corners 2 and 3 sit 2 units above and below it.
    const float s[3] = {-dir[2], dir[1], dir[0]};
    for (int q = 0; q < 2; ++q) {
        const float sign = q == 0 ? 2.0f : -2.0f;
        for (int k = 0; k < 3; ++k) trail[0][q][k] = at[k] + sign * s[k];
        Copy3(trail[0][2 + q], at);
        trail[0][2 + q][1] = at[1] + sign;
    }
    *sections = std::min(*sections + 1, kTrailSections);
}

// Heading about y: arccos of the z component, negated when x is negative.
float YawOf(const float dir[3]) {
    // The clamp keeps a component that rounding pushed just past 1 within the range of arccos.
    // Arccos alone gives 0 to 180, so the sign of x picks the side: (-1, 0, 0) gives -90.
    const float a = PfAcosDeg(std::clamp(dir[2], -1.0f, 1.0f));
    return dir[0] < 0.0f ? -a : a;
}

const EffectPair* Pair(int n) { return WpnGetEffectPair(n); }

void DrawPairModel(int pair, const float pos[3], float rx, float ry, float rz, int mode) {
    // Without a loaded pair nothing is bound or drawn, so callers need no check of their own
    // unless they touch the model.
    const EffectPair* p = Pair(pair);
    if (!p) return;
    PfBindTexture(p->textureSet, 0);
    PfSetObjectPos(p->model, pos[0], pos[1], pos[2]);
    PfSetObjectRot(p->model, rx, ry, rz);
    PfDrawModel(mode, p->model);
}

// Alpha 0.9 for sections 0 and 1, each further one 0.9 times the one before.
void TrailAlphas(float alpha[kTrailSections + 1]) {
    alpha[0] = alpha[1] = 0.9f;
    // The fade is fixed by position, not by time: section 2 has 0.81 and section 14 about 0.23.
    for (int k = 2; k <= kTrailSections; ++k) alpha[k] = alpha[k - 1] * 0.9f;
}

void WhiteWithAlpha(float out[4], float a) {
    out[0] = out[1] = out[2] = 1.0f;
    out[3] = a;
}

// ---- type 7 ----------------------------------------------------------------------------

void LaunchSpin(SpinShots* w, int i) {
    SpinProjectile& p = w->shot[i];
    float t[3];
    if (!TargetPos(p.target, t)) {
        // With no target the shot leaves along the muzzle direction, and as nothing homes it later
        // it flies straight with its up vector unchanged.
        WpnGetMuzzle(p.pos, p.dir, p.offset, w->head.racer);
        Copy3(p.up, kUpAxis);
    } else if (i == 0) {
        const RacerState* r = Owner(&w->head);
        MountPoint(p.pos, &w->head, p.offset);
        // The sum of heading and normal points halfway between forward and up, so the first shot
        // climbs away before Home pulls it towards the target.
        for (int k = 0; k < 3; ++k) p.dir[k] = r->heading[k] + r->normal[k];
        MthNormalize3(p.dir);
        TurnedUp(p.up, &w->head, 90.0f);
    } else {
        // The second and third shots leave to opposite sides, 45 degrees from the vertical.
        // Turning the up vector by the opposite angle puts it 90 degrees from the direction when
        // the heading is level.
        const float angle = i == 1 ? -45.0f : 45.0f;
        MountPoint(p.pos, &w->head, p.offset);
        TurnedUp(p.dir, &w->head, angle);
        TurnedUp(p.up, &w->head, -angle);
    }
    // Read at launch, so a delayed shot takes the speed its owner has then and not the one it had
    // when firing.
    p.speed = LaunchSpeed(&w->head);
}

// ---- types 10 and 11 -------------------------------------------------------------------

void FireBeam(BendBeam* w, int32_t startLength, float turnWithout, int32_t sound) {
    // A request while the beam is on changes nothing: the running beam keeps its target, length
    // and frame.
    if (w->on) return;
    const RacerState* r = Owner(&w->head);
    w->on = 1;
    w->target = LockGetTargetCode(w->head.racer);
    w->length = startLength;
    w->hitPause = 0;
    w->frame = 0;
    // Only station 0 gets a direction here. The first update moves it to station 1, and further
    // stations are filled one per step in the same way.
    WpnGetSideVectors(w->dir[0], r->heading, r->normal);
    float t[3];
    if (TargetPos(w->target, t)) {
        // Adding the normal tips the start direction upwards; the stations further out are then
        // bent towards the target by UpdateBeam.
        for (int k = 0; k < 3; ++k) w->dir[0][k] = w->dir[0][k] + r->normal[k];
        MthNormalize3(w->dir[0]);
    } else if (turnWithout != 0.0f) {
        // Only beam A comes here, with -3 degrees about the normal; beam B passes 0 and keeps the
        // direction as it is.
        PfTransformVector(w->dir[0], r->normal, turnWithout);
    }
    WpnPlaySeAudible(w->head.racer, sound);
}

void UpdateBeam(BendBeam* w, bool sweep, bool widening) {
    if (!w->on) return;
    const int32_t owner = w->head.racer;
    float base[3] = {}, d[3] = {}, n[3] = {};
    WpnGetRacerFrame(owner, base, d, n);
    // Runs from the far end so no direction is lost. Each station takes over the direction of the
    // one before it, bend included, so a turn of the owner travels outwards by one station per
    // step.
    for (int k = kSpcBeamStations - 1; k >= 1; --k) Copy3(w->dir[k], w->dir[k - 1]);
    WpnGetSideVectors(w->dir[0], d, n);
    float t[3] = {};
    // Looked up again on every step, so a beam whose code no longer names a racer falls back to
    // flying without a target.
    const bool target = TargetPos(w->target, t);
    if (target) {
        for (int k = 0; k < 3; ++k) w->dir[0][k] = w->dir[0][k] + n[k];
        MthNormalize3(w->dir[0]);
    } else if (sweep) {
        // -5, 3, -1, -1, 3 degrees in turn.
        const int32_t m = w->frame % 5;
        PfTransformVector(w->dir[0], n, float(m % 2 == 0 ? 2 * m - 5 : 5 - 2 * m));
    }
    // Grows by one station at most, in pace with the shift of the directions above. This is what
    // ensures that each station below length holds a direction from the current firing.
    if (w->hitPause == 0 && w->length < kSpcBeamStations) w->length += 1;
    w->length = std::clamp(w->length, 0, kSpcBeamStations);
    float point[kSpcBeamStations][3];
    const float* o = w->offset;
    for (int k = 0; k < w->length; ++k) {
        float* dk = w->dir[k];
        // Bends the stored direction in place, seen from the station before, which is why the
        // stations must be worked out in rising order. After the shift it is bent again at the
        // next station, so the curve gets stronger with distance.
        if (k > 0 && target) Home(dk, point[k - 1], t, o[1], 0.2f);
        float c[3];
        // Each station is measured straight from the base along its own direction, not chained to
        // its neighbour; the beam looks curved because the directions differ.
        for (int i = 0; i < 3; ++i) c[i] = base[i] + kStationSpacing * float(k) * dk[i];
        WpnRotateByHeading(point[k], o, dk);
        for (int i = 0; i < 3; ++i) point[k][i] = point[k][i] + c[i];
        // Half the width of the cross-section: always 4 for beam A, but 4 at station 0 and 40 at
        // station 9 for beam B.
        const float h = widening ? 4.0f * float(k + 1) : 4.0f;
        const float corner[4][3] = {{o[0] - h, o[1], o[2]},
                                    {o[0] + h, o[1], o[2]},
                                    {o[0], o[1] - h, o[2]},
                                    {o[0], o[1] + h, o[2]}};
        // The corners are turned by the same direction as the centre point, which keeps the
        // section square to its part of the beam.
        for (int q = 0; q < 4; ++q) {
            WpnRotateByHeading(w->section[k][q], corner[q], dk);
            for (int i = 0; i < 3; ++i) w->section[k][q][i] = w->section[k][q][i] + c[i];
        }
    }
    // Segments are tested from the owner outwards, the racer before the wall, and the first hit
    // ends the search, so nothing behind it is struck in the same step.
    if (w->hitPause == 0) {
        for (int k = 0; k + 1 < w->length; ++k) {
            if (StrikeRacer(owner, point[k], point[k + 1], 1.5f, 40.0f, 0.7f)) {
                w->hitPause = 15;
                // Cuts the beam off before the struck segment: a hit between stations 4 and 5
                // leaves length 4, that is stations 0 to 3. A hit on the first segment leaves 0.
                w->length = k;
                break;
            }
            if (StrikeWall(owner, point[k], point[k + 1])) {
                w->hitPause = 15;
                w->length = k;
                break;
            }
        }
    }
    // Also runs in the step of the hit, so 15 becomes 14 at once. The length then stays fixed for
    // 14 more updates, and the next one grows and tests again.
    if (w->hitPause > 0) w->hitPause -= 1;
    w->frame += 1;
    if (w->frame > kBeamLife) {
        w->on = 0;
        // The type doubles as the sound number here: the fire functions start sounds 10 and 11 for
        // types 10 and 11, and the two must stay equal.
        WpnStopSe(owner, w->head.type);
    }
}

// The atlas cell's texture coordinates, corners in the order given.
void CellUv(float uv[8], int cell, bool quarterTurn) {
    // The atlas has 4 x 4 cells of a quarter each: cell 6 is column 2 and row 1, so it starts at
    // 0.5, 0.25.
    const float s0 = float(cell % 4) * 0.25f, t0 = float(cell / 4) * 0.25f;
    const float s1 = s0 + 0.25f, t1 = t0 + 0.25f;
    const float straight[8] = {s0, t0, s1, t0, s1, t1, s0, t1};
    const float turned[8] = {s0, t0, s0, t1, s1, t1, s1, t0};
    std::memcpy(uv, quarterTurn ? turned : straight, 8 * sizeof(float));
}

void DrawBeam(const BendBeam* w, bool typeB) {
    if (!w->on) return;
    PfSetDrawFlags(kTexturedBlended);
    PfBindTexture(WpnGetEffectSet(), 0);
    const int32_t length = std::clamp(w->length, 0, kSpcBeamStations);
    for (int k = 0; k + 1 < length; ++k) {
        float uv[8];
        // Beam B uses cells 0 to 7, each for two frames, and the pattern runs outwards, as segment
        // k + 1 shows next frame what segment k shows now. The 30 keeps the left side of % from
        // going negative for k up to 30.
        if (typeB) CellUv(uv, ((30 - k + w->frame) % 16) / 2, true);
        else CellUv(uv, (w->frame + k) % 16, false);
        WpnDrawSectionBands(w->section[k], w->section[k + 1], kWhite, kWhite, uv);
    }
    // The length check also protects the index length - 1 below; beam A has no tip sprite.
    if (!typeB || length == 0) return;
    const float(*tip)[3] = w->section[length - 1];
    float at[3];
    // The midpoint of the two side corners is the station's centre, since they lie equally far
    // from it.
    for (int k = 0; k < 3; ++k) at[k] = (tip[0][k] + tip[1][k]) * 0.5f;
    // Matches the half width UpdateBeam gives the last station, so the tip grows with the beam: 5
    // stations give 20.
    const float scale = 4.0f * float(length);
    WpnDrawEffectSprite(at, scale, scale, 0.0f, kTipSheet.frame, w->frame % 16);
}

WeaponObject* CreateBeam(int32_t type, int32_t racer, float y, float z) {
    WeaponObject* o = Allocate<BendBeam>(type, racer);
    // Writes through the record only when the allocation succeeded; a null goes back to the
    // caller.
    if (o) MthSet3(reinterpret_cast<BendBeam*>(o)->offset, 0.0f, y * kOffsetScale, z * kOffsetScale);
    return o;
}

// ---- type 9 ----------------------------------------------------------------------------

void StartFragments(ClusterShot* w, const float at[3]) {
    w->inFlight = 0;
    WpnPlaySeAudible(w->head.racer, 9);
    for (int k = 0; k < kSpcClusterFragments; ++k) {
        Fragment& f = w->frag[k];
        const float a = 72.0f * float(k);
        f.active = 1;
        f.age = 0;
        // Spreads the fragments on a level circle of radius 80 around the burst, 72 degrees apart.
        // Fragment 0 lies 80 units down z, fragment 1 about 76 down x and 25 down z.
        MthSet3(f.pos, at[0] - 80.0f * PfSinDeg(a), at[1], at[2] - 80.0f * PfCosDeg(a));
    }
}

void FlyShell(ClusterShot* w) {
    const int32_t owner = w->head.racer;
    const float c = float(w->frame);
    // A parabola over the frame count: 0 at frame 0, highest at 51 around frame 15, 3 at frame 30
    // and -3.72 at frame 31, from where the shell sinks below its track.
    const float arc = (6.7f - 0.22f * c) * c;
    // Must be taken before pos moves: it is the start of the segment tested for hits in this step.
    const float from[3] = {w->pos[0], w->pos[1] + w->arcHeight, w->pos[2]};
    for (int k = 0; k < 3; ++k) w->pos[k] = w->pos[k] + w->speed * w->dir[k];
    const float to[3] = {w->pos[0], w->pos[1] + arc, w->pos[2]};
    PushTrail(w->trail, &w->trailSections, to, w->dir);
    // The older sections spread as they fall behind.
    const float s[3] = {-w->dir[2], w->dir[1], w->dir[0]};
    // Starts at 1 to leave the new section at its 2 unit half width. As each step adds 0.5,
    // section k is 2 + 0.5 x k wide to each side in straight flight, so section 14 has 9.
    for (int k = 1; k <= kTrailSections; ++k) {
        for (int i = 0; i < 3; ++i) {
            w->trail[k][0][i] = w->trail[k][0][i] + 0.5f * s[i];
            w->trail[k][1][i] = w->trail[k][1][i] - 0.5f * s[i];
        }
        w->trail[k][2][1] = w->trail[k][2][1] + 0.5f;
        w->trail[k][3][1] = w->trail[k][3][1] - 0.5f;
    }
    // Kept for the next step, which needs it for its start point, and for drawing the shell.
    w->arcHeight = arc;
    // A racer hit ends the flight, yet a wall or the budget still bursts the shell.
    if (StrikeRacer(owner, from, to, 2.0f, 30.0f, 0.75f)) w->inFlight = 0;
    float hit[6];
    if (CollHitSegment(from, to, hit)) {
        float p[3];
        // The burst is centred on the point where the path meets the wall, not on the end of the
        // step, which may lie behind it.
        SpcIntersectSegmentPlane(p, from, to, hit);
        StartFragments(w, p);
        return;
    }
    // Takes off the speed used for this step's move, so it must come before the speed is raised.
    w->budget = w->budget - w->speed;
    if (w->budget < 0.0f) StartFragments(w, to);
    SpcAccelerate(&w->speed, w->topSpeed, w->accel);
    w->frame += 1;
}

void BlastFragments(ClusterShot* w) {
    const int32_t owner = w->head.racer;
    for (Fragment& f : w->frag) {
        if (!f.active) continue;
        // At age 0 the radius would be 0, so the step of the burst only raises the age.
        if (f.age > 0) {
            for (int32_t j = 0; j < RacerCount(); ++j) {
                if (j == owner) continue;
                // The radius grows by 5 a step, from 5 at age 1 to 150 at age 30. No list of
                // racers already struck is kept, so one who stays inside is passed to WpnApplyHit
                // again on each step and by each fragment that reaches it.
                const int32_t hit = WpnTestRacerSphere(j, f.pos, 5.0f * float(f.age));
                if (!hit) continue;
                float at[3];
                RcrGetPosition(j, at);
                WpnApplyHit(j, hit, f.pos, at, 15, 30.0f, 0.75f);
                WpnPlaySeAudible(j, 13);
            }
        }
        f.age += 1;
        if (f.age > kFragmentLife) f.active = 0;
    }
}

}  // namespace

bool SpcIsReadyShots(const WeaponObject* object) {
    // Each type has its own idle test: no projectile active, no shell or fragment left, or the
    // beam off. A record of any other type is never ready.
    if (const SpinShots* w = SpcAs<SpinShots>(object, 7))
        return std::none_of(std::begin(w->shot), std::end(w->shot), [](const auto& p) { return p.active; });
    if (const FanShots* w = SpcAs<FanShots>(object, 8))
        return std::none_of(std::begin(w->shot), std::end(w->shot), [](const auto& p) { return p.active; });
    if (const ClusterShot* w = SpcAs<ClusterShot>(object, 9))
        return !w->inFlight &&
               std::none_of(std::begin(w->frag), std::end(w->frag), [](const Fragment& f) { return f.active; });
    if (const BendBeam* w = SpcAs<BendBeam>(object, 10)) return !w->on;
    if (const BendBeam* w = SpcAs<BendBeam>(object, 11)) return !w->on;
    return false;
}

// ---- type 7, spin shots ----------------------------------------------------------------

WeaponObject* SpcCreateSpinShots(int32_t racer) {
    constexpr float kX[3] = {0.0f, 0.0f, 0.0f};
    return CreateProjectiles<SpinShots>(7, racer, kX, 25.0f, -30.0f);
}

void SpcFireSpinShots(WeaponObject* object) {
    SpinShots* w = ReadyToFire<SpinShots>(object, 7);
    if (!w) return;
    for (int i = 0; i < 3; ++i) {
        SpinProjectile& p = w->shot[i];
        p.active = 1;
        p.target = LockGetTargetCode(w->head.racer);
        // Delays of 0, 10 and 20: the first shot leaves now, the others in the 10th and 20th
        // update after this.
        p.delay = 10 * i;
        // The delayed shots get their position and direction from LaunchSpin later, so until then
        // those fields must not be taken as a place in the world.
        if (i == 0) LaunchSpin(w, 0);
        p.speed = LaunchSpeed(object);
        p.budget = 5000.0f;
    }
    w->spinAngle = 0.0f;
    WpnPlaySeAudible(w->head.racer, 7);
}

void SpcUpdateSpinShots(WeaponObject* object) {
    SpinShots* w = SpcAs<SpinShots>(object, 7);
    if (!w) return;
    const int32_t owner = w->head.racer;
    for (int i = 0; i < 3; ++i) {
        SpinProjectile& p = w->shot[i];
        if (!p.active) continue;
        float t[3];
        if (TargetPos(p.target, t)) {
            // The old direction is needed after Home has changed it, to find the axis of the turn.
            float old[3];
            Copy3(old, p.dir);
            Home(p.dir, p.pos, t, p.offset[1], 0.3f);
            float c[3];
            MthCrossNormalized(c, old, p.dir);
            MthNormalize3(c);
            // The cross product is the axis of the turn, so up drifts towards it by 0.3 per step
            // and the shot tilts gradually.
            for (int k = 0; k < 3; ++k) p.up[k] = p.up[k] + 0.3f * c[k];
            MthNormalize3(p.up);
            // Keeps up in the upper half, so the tilt worked out when drawing does not pass 90
            // degrees.
            if (p.up[1] < 0.0f) Scale3(p.up, p.up, -1.0f);
        }
        if (p.delay > 0) {
            p.delay -= 1;
            if (p.delay != 0) continue;
            // Overwrites the direction and up vector that were steered while waiting, then goes
            // on, so the shot makes its first move in this same step.
            LaunchSpin(w, i);
        }
        float from[3];
        Copy3(from, p.pos);
        for (int k = 0; k < 3; ++k) p.pos[k] = p.pos[k] + p.speed * p.dir[k];
        // Does not leave the loop: the wall test and the budget still run for a shot that has just
        // struck a racer.
        if (StrikeRacer(owner, from, p.pos, 2.0f, 15.0f, 0.9f)) p.active = 0;
        if (StrikeWall(owner, from, p.pos)) {
            p.active = 0;
            return;  // the later shots wait and the spin pauses
        }
        p.budget = p.budget - p.speed;
        if (p.budget < 0.0f) p.active = 0;
        SpcAccelerate(&p.speed, p.topSpeed, p.accel);
    }
    // 44 degrees per step, wrapped into range: 176 becomes 220 and then -140.
    w->spinAngle = w->spinAngle + 44.0f;
    if (w->spinAngle >= 180.0f) w->spinAngle = w->spinAngle - 360.0f;
}

void SpcDrawSpinShots(WeaponObject* object) {
    const SpinShots* w = SpcAs<SpinShots>(object, 7);
    if (!w) return;
    for (const SpinProjectile& p : w->shot) {
        if (!p.active || p.delay != 0) continue;
        float a = w->spinAngle;
        // The heading is flattened and normalised again because YawOf expects a level unit vector.
        // For a shot flying straight up or down nothing is left to normalise, so only the spin
        // angle is used.
        float h[3] = {p.dir[0], 0.0f, p.dir[2]};
        if (h[0] != 0.0f || h[2] != 0.0f) {
            MthNormalize3(h);
            a = a + YawOf(h);
        }
        float rx = 0.0f, rz = 0.0f;
        float lean[3] = {p.up[0], 0.0f, p.up[2]};
        if (lean[0] != 0.0f || lean[2] != 0.0f) {
            const float r = PfAcosDeg(std::clamp(p.up[1], -1.0f, 1.0f));
            // The lean is turned back by the model's own yaw, so that it can be split into
            // rotations about the model's x and z axes and stays fixed in the world while the
            // model spins.
            PfTransformVector(lean, kUpAxis, -a);
            MthNormalize3(lean);
            // With no yaw, an up vector of (0.5, 0.866, 0) gives r = 30 and a lean of (1, 0, 0),
            // hence rx = 0 and rz = -30.
            rx = r * lean[2];
            rz = -r * lean[0];
        }
        DrawPairModel(1, p.pos, rx, a, rz, 5);
    }
}

// ---- type 8, fan shots -----------------------------------------------------------------

WeaponObject* SpcCreateFanShots(int32_t racer) {
    constexpr float kX[2] = {-4.0f, 4.0f};
    return CreateProjectiles<FanShots>(8, racer, kX, 18.5f, -38.0f);
}

void SpcFireFanShots(WeaponObject* object) {
    FanShots* w = ReadyToFire<FanShots>(object, 8);
    if (!w) return;
    for (int i = 0; i < 2; ++i) {
        FanProjectile& p = w->shot[i];
        p.target = LockGetTargetCode(w->head.racer);
        float t[3];
        if (TargetPos(p.target, t)) {
            MountPoint(p.pos, object, p.offset);
            // With a target the two shots leave to opposite sides, 45 degrees from the vertical,
            // and Home brings them round from there.
            TurnedUp(p.dir, object, i == 0 ? -45.0f : 45.0f);
        } else {
            WpnGetMuzzle(p.pos, p.dir, p.offset, w->head.racer);
        }
        p.budget = 10000.0f;
        p.speed = LaunchSpeed(object);
        p.active = 1;
        p.frame = 0;
        // Hides the sections of an earlier flight, which are still in the array, until new ones
        // have replaced them.
        p.trailSections = 0;
    }
    WpnPlaySeAudible(w->head.racer, 8);
}

void SpcUpdateFanShots(WeaponObject* object) {
    FanShots* w = SpcAs<FanShots>(object, 8);
    if (!w) return;
    const int32_t owner = w->head.racer;
    for (FanProjectile& p : w->shot) {
        if (!p.active) continue;
        float from[3];
        Copy3(from, p.pos);
        for (int k = 0; k < 3; ++k) p.pos[k] = p.pos[k] + p.speed * p.dir[k];
        // Recorded before the steering below, so the section lies across the direction the shot
        // has just flown.
        PushTrail(p.trail, &p.trailSections, p.pos, p.dir);
        float t[3];
        // The new direction takes effect with the next move; this step's hit tests still use the
        // path already flown.
        if (TargetPos(p.target, t)) Home(p.dir, p.pos, t, p.offset[1], 0.2f);
        if (StrikeRacer(owner, from, p.pos, 2.0f, 15.0f, 0.9f)) {
            p.active = 0;
            // Leaves the whole update, not just this shot: when the first one strikes, the second
            // stands still for this step.
            return;
        }
        // Course objects are never hit.
        if (p.target > 5) (void)FxTestObjectHit(p.target, p.pos, 2.0f);
        if (StrikeWall(owner, from, p.pos)) {
            p.active = 0;
            return;
        }
        p.budget = p.budget - p.speed;
        if (p.budget < 0.0f) p.active = 0;
        SpcAccelerate(&p.speed, p.topSpeed, p.accel);
        p.frame += 1;
    }
}

void SpcDrawFanShots(WeaponObject* object) {
    const FanShots* w = SpcAs<FanShots>(object, 8);
    if (!w) return;
    PfSetDrawFlags(kUntexturedBlended);
    float alpha[kTrailSections + 1];
    TrailAlphas(alpha);
    for (const FanProjectile& p : w->shot) {
        if (!p.active) continue;
        DrawPairModel(2, p.pos, 0.0f, YawOf(p.dir), 0.0f, 4);
        // A band needs two sections, so nothing is drawn until the second step of the flight.
        for (int k = 0; k + 1 < p.trailSections; ++k) {
            float a[4], b[4];
            WhiteWithAlpha(a, alpha[k]);
            WhiteWithAlpha(b, alpha[k + 1]);
            WpnDrawSectionBands(p.trail[k], p.trail[k + 1], a, b, nullptr);
        }
    }
}

// ---- type 9, cluster shot --------------------------------------------------------------

WeaponObject* SpcCreateClusterShot(int32_t racer) {
    WeaponObject* o = Allocate<ClusterShot>(9, racer);
    if (!o) return nullptr;
    ClusterShot* w = reinterpret_cast<ClusterShot*>(o);
    MthSet3(w->offset, 0.0f, 20.0f * kOffsetScale, -21.8f * kOffsetScale);
    // Twice the limits of the other projectiles: in class 0 the shell reaches 111.12 per step and
    // gains 3.704.
    w->topSpeed = 2.0f * TopSpeed();
    w->accel = 2.0f * Accel();
    return o;
}

void SpcFireClusterShot(WeaponObject* object) {
    ClusterShot* w = ReadyToFire<ClusterShot>(object, 9);
    if (!w) return;
    w->target = LockGetTargetCode(w->head.racer);
    w->inFlight = 1;
    w->frame = 0;
    w->trailSections = 0;
    WpnGetMuzzle(w->pos, w->dir, w->offset, w->head.racer);
    float t[3];
    if (TargetPos(w->target, t)) {
        const float* at = Owner(object)->pos;
        // Aims from the owner's position and not from the muzzle, replacing the muzzle direction;
        // the muzzle position is kept.
        MthSet3(w->dir, t[0] - at[0], t[1] - at[1], t[2] - at[2]);
        MthNormalize3(w->dir);
    }
    // Unlike the spin and fan shots, the shell starts at a fixed speed, 55.56 in class 0, whatever
    // the owner's own speed is.
    w->speed = 0.5f * w->topSpeed;
    w->budget = 5000.0f;
    WpnPlaySeAudible(w->head.racer, 9);
}

void SpcUpdateClusterShot(WeaponObject* object) {
    ClusterShot* w = SpcAs<ClusterShot>(object, 9);
    if (!w) return;
    if (w->inFlight) FlyShell(w);
    // Checked again after FlyShell, which may have cleared inFlight: fresh fragments then get from
    // age 0 to 1 in the step of the burst and can be drawn straight away.
    if (!w->inFlight) BlastFragments(w);
}

void SpcDrawClusterShot(WeaponObject* object) {
    const ClusterShot* w = SpcAs<ClusterShot>(object, 9);
    if (!w) return;
    PfSetDrawFlags(kUntexturedBlended);
    if (w->inFlight) {
        const float at[3] = {w->pos[0], w->pos[1] + w->arcHeight, w->pos[2]};
        const EffectPair* shell = Pair(3);
        // The model is used directly here, so the pair needs its own null check before
        // DrawPairModel makes one.
        if (shell) PfSetObjectScale(shell->model, 2.0f, 2.0f, 2.0f);
        DrawPairModel(3, at, 0.0f, YawOf(w->dir), 0.0f, 4);
        float alpha[kTrailSections + 1];
        TrailAlphas(alpha);
        for (int k = 0; k + 1 < w->trailSections; ++k) {
            float pts[4][2][3], col[4][2][4];
            for (int q = 0; q < 4; ++q) {
                // Each line joins the same corner of two neighbouring sections, so the trail is
                // four separate lines and not closed bands.
                Copy3(pts[q][0], w->trail[k][q]);
                Copy3(pts[q][1], w->trail[k + 1][q]);
                WhiteWithAlpha(col[q][0], alpha[k]);
                WhiteWithAlpha(col[q][1], alpha[k + 1]);
            }
            PfDrawLines3D(&pts[0][0][0], &col[0][0][0], 4);
        }
    }
    const EffectPair* blast = Pair(4);
    for (const Fragment& f : w->frag) {
        if (!f.active || f.age <= 0 || !blast) continue;
        const float s = 1.2f * float(f.age);
        // The scale belongs to the model, which all fragments share, so it is set for each one and
        // put back to 1 after drawing.
        PfSetObjectScale(blast->model, s, s, s);
        DrawPairModel(4, f.pos, 0.0f, 0.0f, 0.0f, 5);
        PfSetObjectScale(blast->model, 1.0f, 1.0f, 1.0f);
    }
}

// ---- types 10 and 11, bending beams ------------------------------------------------------

WeaponObject* SpcCreateBendBeamA(int32_t racer) { return CreateBeam(10, racer, 17.2f, -46.7f); }
void SpcFireBendBeamA(WeaponObject* object) {
    // Starts with one station, so the first update already has two and can test and draw a
    // segment.
    if (BendBeam* w = SpcAs<BendBeam>(object, 10)) FireBeam(w, 1, -3.0f, 10);
}
void SpcUpdateBendBeamA(WeaponObject* object) {
    if (BendBeam* w = SpcAs<BendBeam>(object, 10)) UpdateBeam(w, true, false);
}
void SpcDrawBendBeamA(WeaponObject* object) {
    if (const BendBeam* w = SpcAs<BendBeam>(object, 10)) DrawBeam(w, false);
}

WeaponObject* SpcCreateBendBeamB(int32_t racer) { return CreateBeam(11, racer, 16.6f, -34.3f); }
void SpcFireBendBeamB(WeaponObject* object) {
    // Starts with no station: the first update makes one, which shows only the tip sprite, and the
    // second makes the first segment.
    if (BendBeam* w = SpcAs<BendBeam>(object, 11)) FireBeam(w, 0, 0.0f, 11);
}
void SpcUpdateBendBeamB(WeaponObject* object) {
    if (BendBeam* w = SpcAs<BendBeam>(object, 11)) UpdateBeam(w, false, true);
}
void SpcDrawBendBeamB(WeaponObject* object) {
    if (const BendBeam* w = SpcAs<BendBeam>(object, 11)) DrawBeam(w, true);
}

// ---- views for tests -------------------------------------------------------------------

bool SpcShotsGetShot(const WeaponObject* object, int index, SpcShotView* out) {
    // On false the view is left untouched; a negative index is turned away here, one that is too
    // high in the branch for the type.
    if (!out || index < 0) return false;
    // The fields both projectile kinds have.
    const auto common = [out](const auto& p) {
        *out = SpcShotView{};
        // The view was cleared just before, so fields that only the other projectile kind has read
        // as 0.
        out->active = p.active;
        out->target = p.target;
        out->budget = p.budget;
        out->speed = p.speed;
        out->topSpeed = p.topSpeed;
        out->accel = p.accel;
        Copy3(out->pos, p.pos);
        Copy3(out->dir, p.dir);
        Copy3(out->offset, p.offset);
    };
    if (const SpinShots* w = SpcAs<SpinShots>(object, 7)) {
        if (index >= 3) return false;
        common(w->shot[index]);
        out->delay = w->shot[index].delay;
        Copy3(out->up, w->shot[index].up);
        return true;
    }
    if (const FanShots* w = SpcAs<FanShots>(object, 8)) {
        if (index >= 2) return false;
        common(w->shot[index]);
        out->frame = w->shot[index].frame;
        out->trailSections = w->shot[index].trailSections;
        return true;
    }
    return false;
}

float SpcShotsGetSpinAngle(const WeaponObject* object) {
    const SpinShots* w = SpcAs<SpinShots>(object, 7);
    // Other records give 0, which is also a valid angle, so the result alone does not tell the two
    // apart.
    return w ? w->spinAngle : 0.0f;
}

bool SpcShotsGetCluster(const WeaponObject* object, SpcClusterView* out) {
    const ClusterShot* w = SpcAs<ClusterShot>(object, 9);
    if (!w || !out) return false;
    out->target = w->target;
    out->inFlight = w->inFlight;
    out->frame = w->frame;
    out->trailSections = w->trailSections;
    Copy3(out->pos, w->pos);
    Copy3(out->dir, w->dir);
    out->arcHeight = w->arcHeight;
    out->speed = w->speed;
    out->topSpeed = w->topSpeed;
    out->accel = w->accel;
    out->budget = w->budget;
    for (int k = 0; k < kSpcClusterFragments; ++k) {
        out->fragActive[k] = w->frag[k].active;
        Copy3(out->fragPos[k], w->frag[k].pos);
        out->fragAge[k] = w->frag[k].age;
    }
    return true;
}

bool SpcShotsGetBeam(const WeaponObject* object, SpcBeamView* out) {
    const BendBeam* w = SpcAs<BendBeam>(object, 10);
    // Both beam types share one record layout, so a single view serves them.
    if (!w) w = SpcAs<BendBeam>(object, 11);
    if (!w || !out) return false;
    out->target = w->target;
    out->on = w->on;
    out->hitPause = w->hitPause;
    out->length = w->length;
    out->frame = w->frame;
    Copy3(out->offset, w->offset);
    // The size comes from the view, so its arrays must have the same shape as those of the record.
    std::memcpy(out->section, w->section, sizeof out->section);
    std::memcpy(out->dir, w->dir, sizeof out->dir);
    return true;
}

size_t SpcShotsGetRecordSize(const WeaponObject* object) {
    if (!object) return 0;
    switch (object->type) {
    case 7: return sizeof(SpinShots);
    case 8: return sizeof(FanShots);
    case 9: return sizeof(ClusterShot);
    case 10:
    case 11: return sizeof(BendBeam);
    default: return 0;
    }
}
