/*
 * Steers computer-driven racers along road nodes and answers camera lookups for the loaded course.
 * AiLoadRoad fills two node lines and sets the row, mirror flag and open flag that the node
 * accessors, the drivers and the camera lookups read later. A driver takes its racer's current
 * node, turns that line's stored speed into throttle and its direction and position into steering,
 * and hands both back through out pointers, mostly without touching the racer itself. The drivers
 * also need the context from AiInit, which supplies racers, ranks, level and course.
 */
#include "k3/race/ai.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "gwlib/src/bytes.h"
#include "gwlib/src/mth.h"
#include "k3/combat/trail.h"
#include "k3/race/coll.h"
#include "k3/race/race.h"
#include "k3/race/rcr.h"
#include "k3/shell/pf_data.h"
#include "k3/shell/pf_obj.h"

namespace {

// The header is a 4-byte open flag and a 4-byte node count; a record is six 4-byte floats.
// RoadNode holds one value more than a record, so records are converted one by one and not read
// straight into nodes.
constexpr int kHeaderSize = 8;
constexpr int kRecordSize = 24;

struct AiLine {
    int count;
    RoadNode* nodes;
};

// Borrowed from the caller of AiInit and not freed here, so it has to outlive the calls to the
// drivers.
RaceContext* g_context = nullptr;
int g_mirror = 0;
int g_row = 0;
// Shared by both lines: the line loaded last with a valid file decides it. A value of 1 keeps
// AiFindNearestNodeAround from wrapping past the ends.
uint32_t g_open = 0;
AiLine g_lines[2] = {};

// Rubber band by race level.
struct AiLevelRow {
    // A negative node gap to racer 0. At level 0 a racer 12 nodes behind has full throttle cut to
    // 0.6, while one 30 or more behind keeps 1.0 and can close up.
    int behindLimit;
    float closeThrottle;
    // Throttle lost per node of lead over racer 0. At level 1 a lead of 3 nodes turns 1.0 into 1.0
    // - 3 * 0.12 = 0.64.
    float leadDamping;
};
constexpr AiLevelRow kLevelTable[5] = {
    {-30, 0.6f, 0.2f},
    {-15, 0.85f, 0.12f},
    {-10, 0.9f, 0.08f},
    {-10, 0.95f, 0.046f},
    {-10, 1.0f, 0.01f},
};

// Speed scaling of the sea and sky drivers.
struct AiScaleRow {
    float positionStep;
    float divisor[3];   // by third course digit
    float levelFactor[5];
};
constexpr AiScaleRow kSeaScale = {0.2f, {5, 5, 5}, {0.7f, 0.8f, 0.9f, 0.9f, 0.0f}};
constexpr AiScaleRow kSkyScale = {0.1f, {5, 5, 5}, {0.6f, 0.8f, 0.85f, 0.95f, 0.0f}};

// Distance bounds of the line-offset gain.
struct AiGainBounds {
    // Compared with a distance already divided by 10, so a bound of 0.3 stands for 3 position
    // units.
    float near, mid, far;
};
constexpr AiGainBounds kLandGain = {0.3f, 1.0f, 2.0f};
constexpr AiGainBounds kSeaGain = {0.1f, 0.5f, 1.0f};
constexpr AiGainBounds kSeaBattleGain = {0.3f, 0.5f, 1.0f};

// Narrow sea look-ahead: above this km/h, this many nodes.
struct AiLookRow {
    float kmh;
    int nodes;
};
// Must stay in falling order of speed, because the search stops at the first row that the speed
// exceeds. Below the last row the driver keeps its default of 2 nodes.
constexpr AiLookRow kNarrowLook[6] = {
    {350.0f, 12},
    {300.0f, 10},
    {250.0f, 8},
    {200.0f, 7},
    {150.0f, 4},
    {100.0f, 3},
};

float Clamp(float v, float lo, float hi) {
    if (v < lo) v = lo;
    if (v > hi) v = hi;
    return v;
}

int ClampInt(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }

// An out-of-range line number reads as an empty line.
const AiLine& Line(int line) {
    static const AiLine kEmpty = {0, nullptr};
    return line == 0 || line == 1 ? g_lines[line] : kEmpty;
}

bool InLine(const AiLine& l, int node) { return node >= 0 && node < l.count; }

// The mirror is applied on reading, and the stored nodes stay as loaded. It never meets the sign
// flip done in LoadLine: mirrored courses use rows 0 to 4, and the flip is for rows from 5 up.
float NodeX(const RoadNode& n) { return g_mirror ? -n.x : n.x; }

// Squared x/z distance from the point to the node as the accessors return it.
double DistSq(const AiLine& l, int node, const float point[3]) {
    // No range check here: callers must have tested the index against the line first.
    const RoadNode& n = l.nodes[node];
    const double dx = double(point[0]) - double(NodeX(n));
    const double dz = double(point[2]) - double(n.z);
    return dx * dx + dz * dz;
}

void FreeLine(AiLine* l) {
    std::free(l->nodes);
    l->nodes = nullptr;
    l->count = 0;
}

// One line from its file; a missing or damaged file leaves it empty and the
// open-road flag as it was.
void LoadLine(AiLine* l, const char* name, bool negate) {
    // Freeing first means that each early return below leaves an empty line, not the nodes of the
    // previous course.
    FreeLine(l);
    FILE* f = PfOpenDataFile(name, "rb");
    if (!f) return;
    long len = -1;
    if (std::fseek(f, 0, SEEK_END) == 0) len = std::ftell(f);
    unsigned char head[kHeaderSize];
    if (len < kHeaderSize || std::fseek(f, 0, SEEK_SET) != 0 ||
        PfReadDataFile(head, 1, kHeaderSize, f) != size_t(kHeaderSize)) {
        PfCloseDataFile(f);
        return;
    }
    const uint32_t open = BytesU32(head);
    const int32_t count = BytesI32(head + 4);
    // The sum is done in 64 bits so that a huge count cannot wrap and slip through. A count of 100
    // needs 8 + 24 * 100 = 2408 bytes; a longer file is accepted.
    if (count < 0 || int64_t(kHeaderSize) + int64_t(kRecordSize) * count > int64_t(len)) {
        PfCloseDataFile(f);
        return;
    }
    const size_t bytes = size_t(count) * kRecordSize;
    // At least one byte is asked for, since malloc(0) may return null and an empty line would then
    // look like a failed allocation.
    unsigned char* data = static_cast<unsigned char*>(std::malloc(bytes ? bytes : 1));
    const size_t nodeBytes = count ? size_t(count) * sizeof(RoadNode) : 1;
    RoadNode* nodes = static_cast<RoadNode*>(std::malloc(nodeBytes));
    bool ok = data && nodes && PfReadDataFile(data, 1, bytes, f) == bytes;
    PfCloseDataFile(f);
    const float sx = negate ? -1.0f : 1.0f;
    for (int i = 0; ok && i < count; ++i) {
        const unsigned char* rec = data + size_t(i) * kRecordSize;
        float v[6];
        for (int k = 0; k < 6; ++k) {
            v[k] = BytesF32(rec + 4 * k);
            // One infinite or not-a-number value rejects the whole line, so the distance and
            // steering sums never start from such a node.
            if (!std::isfinite(v[k])) ok = false;
        }
        // Position and direction flip together in x, so the road and its headings stay in
        // agreement. The file has no fifth value, hence the zero.
        nodes[i] = RoadNode{v[0] * sx, v[1], v[2], v[3] * sx, 0.0f, v[4], v[5]};
    }
    std::free(data);
    if (!ok) {
        std::free(nodes);
        return;
    }
    // Stored only after the whole file has passed its checks. A valid file with no nodes still
    // sets it.
    g_open = open;
    if (count == 0) {
        std::free(nodes);
        return;
    }
    // The line now owns the array, and FreeLine releases it.
    l->nodes = nodes;
    l->count = count;
}

// Node accessors for the drivers: zero first, since an index outside the line
// leaves the out values unwritten.
void NodePos(int line, int node, float out[3]) {
    out[0] = out[1] = out[2] = 0.0f;
    AiGetNodePos(line, node, out);
}

void NodeDir(int line, int node, float out[3]) {
    out[0] = out[1] = out[2] = 0.0f;
    AiGetNodeDir(line, node, out);
}

RacerState* Racer(int n) { return &g_context->racers[n]; }
// Ranks count from 1 for the leader, so a smaller rank is further ahead.
int Rank(int n) { return g_context->entries[n].rank; }
int Level() { return ClampInt(g_context->level, 0, 4); }

// Throttle from the excess over the node speed; top is the throttle of the
// largest excess.
float SpeedThrottle(const RacerState* r, float s, float top) {
    // With a node speed of 50, a racer at 49 gets 1.0, at 52 gets 0.8, at 54 gets 0.6 and at 56
    // gets top. In the air the throttle is zero whatever the speed.
    if (r->airborne != 0) return 0.0f;
    if (r->speed < s) return 1.0f;
    const float excess = r->speed - s;
    if (excess < 2.7f) return 0.8f;
    if (excess < 5.4f) return 0.6f;
    return top;
}

// Steering that turns the heading onto the node direction.
float HeadingSteer(const RacerState* r, const float dir[3]) {
    // The clamp keeps rounding from pushing the cosine past 1, outside the range of the arc
    // cosine.
    const float c = Clamp(dir[0] * r->heading[0] + dir[2] * r->heading[2], -1.0f, 1.0f);
    const float angle = PfAcosDeg(c);
    // turnCoef is the angle in degrees that calls for full steering: with 30, an error of 15
    // degrees gives 0.5. The sign then comes from the side on which the direction lies.
    const float ratio = Clamp(angle / r->turnCoef, 0.0f, 1.0f);
    float k[3];
    MthCrossNormalized(k, r->heading, dir);
    return k[1] <= 0.0f ? ratio : -ratio;
}

// Pull back onto the line between the node's neighbours, always towards the node.
float ApplyLineGain(const RacerState* r, int line, int node, const AiGainBounds& b,
                    float steering) {
    const int last = AiGetNodeCount(line) - 1;
    // The neighbours wrap round the ends of the line, so the first node is joined to the last one
    // whatever the open flag says.
    int prev = node - 1, next = node + 1;
    if (node == 0) {
        prev = last;
        next = 1;
    } else if (node == last) {
        next = 0;
    }
    float p0[3], p1[3], at[3];
    NodePos(line, prev, p0);
    NodePos(line, next, p1);
    NodePos(line, node, at);
    const float point[2] = {r->pos[0], r->pos[2]};
    const float segment[4] = {p0[0], p0[2], p1[0], p1[2]};
    // When the racer's foot point falls outside the segment the helper returns -1, which becomes
    // -0.1 here and so takes the smallest gain, 0.12.
    const float d = AiGetDistanceToSegment(nullptr, point, segment) / 10.0f;
    float gain;
    // With the land bounds, 0.2 gives 0.12, 0.5 gives 0.2, 1.5 gives 0.4 + 0.6 * 0.5 = 0.7, and
    // 2.0 or more gives 1.0.
    if (d < b.near) gain = 0.12f;
    else if (d < b.mid) gain = 0.4f * d;
    else if (d < b.far) gain = 0.4f + 0.6f * (d - 1.0f);
    else gain = 1.0f;
    float t[3] = {at[0] - r->pos[0], 0.0f, at[2] - r->pos[2]};
    MthNormalize3(t);
    // Negative steering turns towards +x when heading along +z: a node at +x gives 1 * 1 - 0 > 0,
    // so the gain is negated and pulls that way.
    if (t[0] * r->heading[2] - t[2] * r->heading[0] > 0.0f) gain = -gain;
    return Clamp(steering + gain, -1.0f, 1.0f);
}

// Where the other racer lies and how large it looks; facing decides the time
// limit and the size factor.
struct AiAim {
    float d[3];
    float dist;
    float limit;
    float size;
};

AiAim AimAt(const RacerState* me, const RacerState* other) {
    AiAim a;
    for (int i = 0; i < 3; ++i) a.d[i] = other->pos[i] - me->pos[i];
    a.dist = std::sqrt(a.d[0] * a.d[0] + a.d[1] * a.d[1] + a.d[2] * a.d[2]) / 10.0f;
    // A dot product of zero or less means the headings are opposed or at right angles. Such a
    // racer is reacted to from twice the time away and treated as 1.4 times as wide.
    const float facing = other->heading[0] * me->heading[0] + other->heading[2] * me->heading[2];
    if (facing <= 0.0f) {
        a.limit = 6.0f;
        a.size = 1.4f * other->body[0].radius;
    } else {
        a.limit = 3.0f;
        a.size = 1.0f * other->body[0].radius;
    }
    return a;
}

// 1 when the other racer lies within its half-angle of the heading, with the
// angle left over and the side it lies on.
int AimInTheWay(const RacerState* me, AiAim* a, float* off, float* side) {
    // The half-angle must use the distance stored by AimAt, because d is flattened and normalised
    // just below. A size of 1 at distance 10 gives about 5.7 degrees; a racer 2 degrees off the
    // heading then leaves 3.7 in off.
    const float half = PfAtanDeg(a->size / a->dist);
    a->d[1] = 0.0f;
    MthNormalize3(a->d);
    const float c = Clamp(a->d[0] * me->heading[0] + a->d[2] * me->heading[2], -1.0f, 1.0f);
    const float angle = PfAcosDeg(c);
    if (std::fabs(angle) > half) return 0;
    *off = half - std::fabs(angle);
    *side = a->d[2] * me->heading[0] - a->d[0] * me->heading[2];
    return 1;
}

// The speed factor of the sea and sky drivers by place and level.
float SpeedFactor(int n, const AiScaleRow& t) {
    // Racer 0 is taken out of the count of places, so the others are scaled by their order among
    // themselves.
    const bool zeroAhead = Rank(0) < Rank(n);
    const float divisor = t.divisor[ClampInt(g_context->thirdDigit, 0, 2)];
    const float count = float(g_context->racerCount);
    if (!g_context->extra) {
        // With 8 sea racers at level 1, rank 3 behind racer 0 gives p = 2 and (8 - 2) * 0.2 / 5 +
        // 0.8 = 1.04. Better places get a larger factor.
        const int p = Rank(n) - (zeroAhead ? 1 : 0);
        return float(g_context->racerCount - p) * t.positionStep / divisor + t.levelFactor[Level()];
    }
    // In this mode place no longer matters, but racers behind racer 0 use the next level's factor.
    // The cap at 3 keeps the last table entry out of reach.
    const int l = ClampInt(g_context->level + (zeroAhead ? 1 : 0), 0, 3);
    return count * t.positionStep / divisor + t.levelFactor[l];
}

// The wall probe. True when a slow racer was turned off the wall and the
// remaining steering steps are skipped.
bool WallProbe(const RacerState* r, float scale, float minimum, float slowSteer, float* throttle,
               float* steering) {
    const RacerCapsule& c = r->body[0];
    // The probe sphere grows with the racer's capsule; minimum sets a floor under it.
    float radius = scale * (c.offset[1] - c.offset[0] + c.radius + c.length);
    if (radius < minimum) radius = minimum;
    float normal[3] = {0.0f, 0.0f, 0.0f};
    if (!CollHitWallSphere(r->pos, radius, normal)) return false;
    float k[3];
    MthCrossNormalized(k, r->heading, normal);
    // A slow racer has its steering replaced by a fixed turn along the wall normal, so that line
    // following cannot steer it back into the wall. A fast one merely gets 0.5 added to what it
    // was doing.
    if (std::fabs(r->speed) < 10.0f) {
        *steering = k[1] <= 0.0f ? slowSteer : -slowSteer;
        // Heading almost straight into the wall, throttle would only hold the racer there, so it
        // is cut while the racer turns.
        if (MthDot3(r->heading, normal) < -0.9f) *throttle = 0.0f;
        return true;
    }
    *steering += k[1] <= 0.0f ? 0.5f : -0.5f;
    return false;
}

// The shared sea and sky steering after the pass test: heading, wall, line.
float SteerOnLine(const RacerState* r, int line, int node, const AiGainBounds& b, float* throttle) {
    float dir[3];
    NodeDir(line, node, dir);
    float steering = HeadingSteer(r, dir);
    // The wall push may take steering past 1 for a moment; ApplyLineGain comes last and clamps the
    // sum.
    if (WallProbe(r, 1.2f, 50.0f, 1.0f, throttle, &steering)) return steering;
    return ApplyLineGain(r, line, node, b, steering);
}

float NodeDistance(const RacerState* r, int line, int node) {
    float p[3];
    NodePos(line, node, p);
    const float d[3] = {p[0] - r->pos[0], p[1] - r->pos[1], p[2] - r->pos[2]};
    return std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]) / 10.0f;
}

// AiDriveSea and AiDriveSeaBattle.
void DriveSea(int n, bool battle, float* throttleOut, float* steeringOut, uint8_t* actionOut) {
    const RacerState* r = Racer(n);
    const int course = g_context->courseId;
    const int level = g_context->level;
    const int line = !battle && course == 11 ? 1 : n % 2 == 0 ? 1 : 0;
    const int raw = r->rawNode[line];
    const int last = AiGetNodeCount(line) - 1;
    // Aims two nodes ahead and stops at the last node instead of wrapping to the start.
    int node = raw + 2;
    if (node > last) node = last;

    float s = AiGetNodeSpeed(line, node);
    if (!battle) {
        // This floor comes before the scaling, so the final target may still drop under 66: a
        // factor of 0.9 makes it 59.4.
        if ((course == 10 || (course == 11 && r->event8)) && s < 66.0f) s = 66.0f;
        if (g_context->kind != 2) s *= SpeedFactor(n, kSeaScale);
    }
    if (battle || (!g_context->extra && course != 11)) {
        if (level == 0) s = Clamp(s, 0.0f, 62.0f);
        if (level == 1) s = Clamp(s, 0.0f, 70.0f);
    }
    // Runs after the level caps, so when extra is off the highest target here is 62 * 0.9 = 55.8
    // at level 0 and 70 * 0.9 = 63 at level 1.
    if (!battle && course == 13 && (level == 0 || level == 1)) s *= 0.9f;
    float throttle = SpeedThrottle(r, s, 0.0f);

    float steering = 0.0f;
    uint8_t action = 0;
    // The distance is in tens of position units. Beyond 50 the racer is too far off for passing or
    // line gain, and only the node direction or its own drift steers it.
    if (NodeDistance(r, line, node) <= 50.0f) {
        const bool noPass = !battle && course == 11 && raw > 599 && r->event8;
        const bool pass = !noPass && AiSteerToPassRacerAhead(n, &steering);
        if (!pass)
            steering = SteerOnLine(r, line, node, battle ? kSeaBattleGain : kSeaGain, &throttle);
        if (!battle && (course == 10 || course == 11) && level >= 2 && r->event32 &&
            throttle > 0.9f && std::fabs(steering) < 0.3f)
            action = 1;
        // Passing may use at most half of the steering range.
        if (pass) steering = Clamp(steering, -0.5f, 0.5f);
    } else if (std::fabs(r->drift) <= 10.0f) {
        // With little drift the racer just lines up with the road, gently. Past 10 either way it
        // gets full steering with the sign of the drift instead.
        float dir[3];
        NodeDir(line, node, dir);
        steering = Clamp(HeadingSteer(r, dir), -0.4f, 0.4f);
    } else if (r->drift < -10.0f) {
        steering = -1.0f;
    } else if (r->drift > 10.0f) {
        steering = 1.0f;
    }
    *throttleOut = throttle;
    *steeringOut = steering;
    // In battle the caller's action value is left as it was.
    if (!battle) *actionOut = action;
}

// AiDriveSky and AiDriveSkyBattle.
void DriveSky(int n, bool battle, float* throttleOut, float* steeringOut) {
    const RacerState* r = Racer(n);
    const int line = n % 2 == 0 ? 1 : 0;
    const int node = r->rawNode[line];
    float s = AiGetNodeSpeed(line, node);
    if (!battle && g_context->kind != 2) s *= SpeedFactor(n, kSkyScale);
    float throttle = SpeedThrottle(r, s, 0.0f);
    float steering = 0.0f;
    if (!AiSteerToPassRacerAhead(n, &steering))
        steering = SteerOnLine(r, line, node, kLandGain, &throttle);
    if (std::fabs(steering) > 0.75f) throttle = 0.0f;
    if (!battle) {
        // Sharper steering lowers the ceiling: 0.5 allows 0.75 throttle. Above 0.75 steering the
        // throttle is already zero.
        const float limit = 1.0f - 0.5f * std::fabs(steering);
        if (throttle > limit) throttle = limit;
        throttle = Clamp(throttle, 0.0f, 1.0f);
    }
    *throttleOut = throttle;
    *steeringOut = steering;
}

// Without a context the drivers give a still pad.
bool NoContext(float* throttle, float* steering) {
    if (g_context && g_context->racers && g_context->entries) return false;
    *throttle = 0.0f;
    *steering = 0.0f;
    return true;
}

}  // namespace

// ---- road-node lines ------------------------------------------------------------

int AiGetRoadRowFor(int courseId, int* mirrored) {
    // Courses 5 to 9 reuse rows 0 to 4 mirrored, and later ones close the gap: course 7 gives row
    // 2 mirrored, course 12 gives row 7 unmirrored.
    const int id = ClampInt(courseId, 0, 26);
    const int mirror = id >= 5 && id <= 9 ? 1 : 0;
    if (mirrored) *mirrored = mirror;
    return id >= 5 ? id - 5 : id;
}

void AiInit(RaceContext* context) { g_context = context; }

void AiLoadRoad(int courseId) {
    // Sets row and mirror together before loading, since both the sign flip below and later node
    // reads depend on them.
    g_row = AiGetRoadRowFor(courseId, &g_mirror);
    PfSetDataDir(PF_DIR_ROAD);
    for (int line = 0; line < 2; ++line)
        LoadLine(&g_lines[line], AiRoadFileTable[g_row][line], g_row >= 5);
}

void AiFreeRoad() {
    // Row, mirror and open flag survive, so camera lookups still work while node lookups find
    // empty lines.
    FreeLine(&g_lines[0]);
    FreeLine(&g_lines[1]);
}

int AiGetNodeCount(int line) { return Line(line).count; }
uint32_t AiIsRoadOpen() { return g_open; }
int AiGetRoadRow() { return g_row; }
int AiGetMirrorFlag() { return g_mirror; }

void AiGetNodePos(int line, int node, float out[3]) {
    const AiLine& l = Line(line);
    if (!InLine(l, node)) return;
    const RoadNode& n = l.nodes[node];
    out[0] = NodeX(n);
    out[1] = n.y;
    out[2] = n.z;
}

void AiGetNodeDir(int line, int node, float out[3]) {
    const AiLine& l = Line(line);
    if (!InLine(l, node)) return;
    const RoadNode& n = l.nodes[node];
    out[0] = g_mirror ? -n.dirX : n.dirX;
    out[1] = n.dirY;
    out[2] = n.dirZ;
}

float AiGetNodeSpeed(int line, int node) {
    const AiLine& l = Line(line);
    return InLine(l, node) ? l.nodes[node].speed : 0.0f;
}

int AiFindNearestNode(int line, const float point[3], int first, int end) {
    const AiLine& l = Line(line);
    // The range is half open and -1 as end means the whole line. An empty range gives -1, and on
    // equal distance the lower index wins.
    if (first < 0) first = 0;
    if (end == -1 || end > l.count) end = l.count;
    if (first >= end) return -1;
    int best = first;
    double bestD = DistSq(l, first, point);
    for (int i = first + 1; i < end; ++i) {
        const double d = DistSq(l, i, point);
        if (d < bestD) {
            bestD = d;
            best = i;
        }
    }
    return best;
}

int AiFindNearestNodeAround(int line, const float point[3], int centre, int reach) {
    const AiLine& l = Line(line);
    const int count = l.count;
    if (!InLine(l, centre) || reach < 0) return -1;
    const bool open = g_open == 1;
    int64_t lo, hi;
    if (!open && int64_t(count) < 2 * int64_t(reach) + 1) {
        // Shorter than the window: every node once, from centre - reach round.
        lo = ((int64_t(centre) - reach) % count + count) % count;
        hi = lo + count - 1;
    } else {
        lo = int64_t(centre) - reach;
        if (lo < 0) lo = open ? 0 : lo + count;
        hi = int64_t(centre) + reach;
        if (hi >= count) hi = open ? count - 1 : hi - count;
        // A window over the seam is unrolled past count: with 100 nodes, centre 1 and reach 3, lo
        // is 98 and hi goes from 4 to 104. The loop subtracts count to get real indices.
        if (hi <= lo) hi += count;
    }
    int best = -1;
    double bestD = 0.0;
    for (int64_t k = lo; k <= hi; ++k) {
        const int i = int(k < count ? k : k - count);
        const double d = DistSq(l, i, point);
        if (best < 0 || d < bestD) {
            bestD = d;
            best = i;
        }
    }
    return best;
}

int AiFindNearestNeighbourNode(int line, int node, const float point[3]) {
    const AiLine& l = Line(line);
    if (!InLine(l, node)) return -1;
    if (l.count == 1) return 0;
    // The neighbours wrap even on an open road, unlike in AiFindNearestNodeAround.
    int c[3] = {node - 1, node, node + 1};
    if (node == 0) c[0] = l.count - 1;
    if (node == l.count - 1) c[2] = 0;
    const double d0 = DistSq(l, c[0], point);
    const double d1 = DistSq(l, c[1], point);
    const double d2 = DistSq(l, c[2], point);
    // Ties favour the current node, then the previous one, so a racer midway between nodes does
    // not flip forward.
    if (d0 >= d1) return d1 <= d2 ? c[1] : c[2];
    return d0 <= d2 ? c[0] : c[2];
}

int AiUpdateQuarterMark(int state, int node) {
    const int n = AiGetNodeCount(0);
    switch (state) {
        case 0: return node == n / 4 ? 1 : 0;
        case 1: return node == (2 * n) / 4 ? 2 : 1;
        case 2: return node == (3 * n) / 4 ? 3 : 2;
        default: return state;
    }
}

void AiUnusedStub() {}

// ---- land driver ----------------------------------------------------------------

void AiDriveLand(int n, float* throttleOut, float* steeringOut, uint8_t* actionOut) {
    if (NoContext(throttleOut, steeringOut)) return;
    RacerState* r = Racer(n);
    const RacerState* r0 = Racer(0);
    const int line = n % 2 == 0 ? 1 : 0;
    const int node = r->rawNode[line];
    float dir[3];
    NodeDir(line, node, dir);
    const float s = AiGetNodeSpeed(line, node);
    float throttle = SpeedThrottle(r, s, 0.1f);

    float steering = 0.0f;
    const bool pass = AiSteerToPassRacerAhead(n, &steering);
    int gap = 0;
    if (!pass) {
        steering = HeadingSteer(r, dir);
        steering = ApplyLineGain(r, line, node, kLandGain, steering);
        // Small corrections are dropped so that the racer does not weave on a straight.
        if (-0.1f < steering && steering < 0.1f) steering = 0.0f;
        // Hard turns shed throttle: steering of 0.9 leaves a fifth of it, full steering leaves
        // none.
        if (steering > 0.85f || steering < -0.85f)
            throttle = 2.0f * (1.0f - std::fabs(steering)) * throttle;

        const int last = AiGetNodeCount(line) - 1;
        // Positive means ahead of racer 0. With last at 100, one lap up but 10 nodes further back
        // gives 90.
        gap = (node - r0->rawNode[line]) + (r->lap - r0->lap) * last;
        r->nodeGap = gap;
        const AiLevelRow& row = kLevelTable[Level()];
        if (Rank(n) > Rank(0)) {
            if (gap < 0 && gap > row.behindLimit && throttle == 1.0f) throttle = row.closeThrottle;
        } else if (gap > 0 && throttle != 0.0f) {
            // The lead costs throttle down to a floor of 0.6, and the level tests then override
            // that floor for long leads. With last at 100, leads of 60, 150 and 250 give 0.4, 0.2
            // and 0.05; level 4 skips this. Zero throttle is left alone, so an airborne racer
            // stays at zero.
            throttle = throttle - float(gap) * row.leadDamping;
            if (throttle < 0.6f) throttle = 0.6f;
            if (throttle > 1.0f) throttle = 1.0f;
            if (Level() != 4) {
                if (gap > 2 * last) throttle = 0.05f;
                else if (gap > last) throttle = 0.2f;
                else if (gap > last / 2) throttle = 0.4f;
            }
        }
    }
    // While passing, gap was not computed and stays 0, hence the separate test. A racer in front
    // of racer 0 gets no boost unless it is passing.
    if (RcrGetDash(n) != 0 && (pass || gap < 1)) {
        AiCanCatchRacerZero(n, &steering);
        // Ranges from 3.0 when going straight to 1.0 at full steering. If racer 0 cannot be aimed
        // at, the steering found above stands.
        throttle = 1.0f + 2.0f * (1.0f - std::fabs(steering));
    }
    *throttleOut = throttle;
    *steeringOut = steering;
    if (!pass) *actionOut = 0;
}

void AiDriveLandBattle(int n, float* throttle, float* steering, uint8_t* action) {
    AiDriveLand(n, throttle, steering, action);
}

uint8_t AiSteerToPassRacerAhead(int n, float* steering) {
    if (!g_context || !g_context->racers || !g_context->entries) return 0;
    const int rank = Rank(n);
    // Rank 1 has nobody ahead; a rank outside the field has no slot.
    if (rank < 2 || rank - 2 >= kRaceMaxRacers) return 0;
    // runningOrder starts at 0 for the leader: rank 3 looks at index 1, the racer in second place.
    const int ahead = g_context->runningOrder[rank - 2];
    if (ahead < 0 || ahead >= kRaceMaxRacers) return 0;
    const RacerState* me = Racer(n);
    const RacerState* other = Racer(ahead);
    const float closing = me->speed - other->speed;
    // Not gaining means there is nothing to pass, and this also keeps the division below from a
    // zero or negative speed. The steering is written only when 1 is returned.
    if (closing <= 0.0f) return 0;
    AiAim a = AimAt(me, other);
    const float time = a.dist / closing;
    if (time >= a.limit || time >= 12000.0f) return 0;
    float off, side;
    if (!AimInTheWay(me, &a, &off, &side)) return 0;
    // Turns away from the other racer by just the angle needed to clear its edge: 4 degrees with a
    // turnCoef of 20 gives 0.2.
    const float s = side <= 0.0f ? off / me->turnCoef : -off / me->turnCoef;
    *steering = Clamp(s, -1.0f, 1.0f);
    return 1;
}

uint8_t AiCanCatchRacerZero(int n, float* steering) {
    if (!g_context || !g_context->racers || !g_context->entries) return 0;
    if (Rank(n) == 1) return 0;
    const RacerState* me = Racer(n);
    const RacerState* zero = Racer(0);
    const float closing = me->speed - zero->speed;
    AiAim a = AimAt(me, zero);
    const float time = a.dist / closing;
    // Reaches five times further than passing does. Written as a negated test so that 0 / 0, from
    // equal place and speed, is turned down too.
    if (!(time < 5.0f * a.limit)) return 0;
    float off, side;
    if (!AimInTheWay(me, &a, &off, &side)) return 0;
    // The signs are the reverse of those in AiSteerToPassRacerAhead, so this one steers at the
    // racer instead of round it.
    const float s = side > 0.0f ? off / me->turnCoef : -off / me->turnCoef;
    *steering = Clamp(s, -1.0f, 1.0f);
    return 1;
}

float AiGetDistanceToSegment(float* foot, const float point[2], const float segment[4]) {
    const float u[2] = {segment[2] - segment[0], segment[3] - segment[1]};
    const float w[2] = {point[0] - segment[0], point[1] - segment[1]};
    const float t = MthDot2(w, u) / MthDot2(u, u);
    // The foot point must lie within the segment, otherwise -1 is returned and foot is left
    // unwritten. For (0,0) to (10,0), the point (3,4) gives t = 0.3 and a distance of 4, while
    // (-2,1) gives t = -0.2 and so -1.
    if (t < 0.0f || t > 1.0f) return -1.0f;
    if (foot) {
        foot[0] = segment[0] + t * u[0];
        foot[1] = segment[1] + t * u[1];
    }
    const float e[2] = {t * u[0] - w[0], t * u[1] - w[1]};
    return std::sqrt(e[0] * e[0] + e[1] * e[1]);
}

// ---- sea and sky drivers -------------------------------------------------------

void AiDriveSea(int n, float* throttle, float* steering, uint8_t* action) {
    if (NoContext(throttle, steering)) return;
    DriveSea(n, false, throttle, steering, action);
}

void AiDriveSeaBattle(int n, float* throttle, float* steering, uint8_t* action) {
    if (NoContext(throttle, steering)) return;
    DriveSea(n, true, throttle, steering, action);
}

void AiDriveSeaNarrow(int n, float* throttleOut, float* steeringOut, uint8_t* action) {
    (void)action;
    if (NoContext(throttleOut, steeringOut)) return;
    const RacerState* r = Racer(n);
    const int course = g_context->courseId;
    const int line = 1;
    const int raw = r->rawNode[line];
    // Throttle follows the node the racer is at, while steering below aims at one further ahead.
    float throttle = SpeedThrottle(r, AiGetNodeSpeed(line, raw), 0.0f);

    const float kmh = r->speed * 3.6f;
    int ahead = 2;
    for (const AiLookRow& row : kNarrowLook) {
        if (kmh > row.kmh) {
            ahead = row.nodes;
            break;
        }
    }
    // Truncated: a speed of 62 is 223 km/h, so 7 nodes, which becomes 4 at level 0 and 5 at level
    // 1.
    if (course == 9 && g_context->level == 0) ahead = int(float(ahead) * 0.7f);
    if (course == 9 && g_context->level == 1) ahead = int(float(ahead) * 0.85f);
    const int count = AiGetNodeCount(line);
    int node = raw + ahead;
    // Wraps round the lap, unlike DriveSea. The count test avoids a modulo by zero on an empty
    // line.
    if (count > 0 && node >= count) node %= count;
    float target[3];
    NodePos(line, node, target);
    // Early in the first lap, in this quarter of the map, a fixed point replaces the node as the
    // target.
    if (course == 9 && g_context->raceTimer < 480 && r->pos[0] < 0.0f && r->pos[2] > 0.0f &&
        r->lap < 1) {
        target[0] = 1000.0f;
        target[2] = 500.0f;
    }

    // The heading is turned by 30 percent of the drift before aiming, so a drift of 20 shifts the
    // aim by 6 degrees.
    const float a = 0.3f * r->drift;
    const float ca = PfCosDeg(a), sa = PfSinDeg(a);
    const float h[3] = {r->heading[0] * ca + r->heading[2] * sa, r->heading[1],
                        r->heading[2] * ca - r->heading[0] * sa};
    float to[3] = {target[0] - r->pos[0], 0.0f, target[2] - r->pos[2]};
    MthNormalize3(to);
    const float c = Clamp(h[0] * to[0] + h[2] * to[2], -1.0f, 1.0f);
    const float turn = PfAcosDeg(c) / r->turnCoef;
    float k[3];
    MthCrossNormalized(k, h, to);
    float steering = k[1] <= 0.0f ? turn : -turn;

    // The lowest float as minimum switches the size floor off, leaving the plain capsule size. The
    // result is ignored because no line gain follows that would have to be skipped.
    if (kmh < 70.0f)
        WallProbe(r, 1.1f, std::numeric_limits<float>::lowest(), 0.5f, &throttle, &steering);

    int level = g_context->level;
    // Being behind racer 0 counts as one level higher here, so on course 12 level 1 gets a cap of
    // 0.85 instead of 0.75.
    if (g_context->extra) level = ClampInt(level + (Rank(0) < Rank(n) ? 1 : 0), 0, 3);
    float cap = 1.0f;
    if (course == 9) cap = level == 0 ? 0.6f : level == 1 ? 0.75f : 1.0f;
    if (course == 12) cap = level == 0 ? 0.65f : level == 1 ? 0.75f : level == 2 ? 0.85f : 1.0f;
    if (throttle > cap) throttle = cap;
    *throttleOut = throttle;
    *steeringOut = steering;
}

void AiDriveSky(int n, float* throttle, float* steering, uint8_t* action) {
    (void)action;
    if (NoContext(throttle, steering)) return;
    DriveSky(n, false, throttle, steering);
}

void AiDriveSkyBattle(int n, float* throttle, float* steering, uint8_t* action) {
    (void)action;
    if (NoContext(throttle, steering)) return;
    DriveSky(n, true, throttle, steering);
}

// ---- course cameras -------------------------------------------------------------

namespace {

// The fixed camera used last: a cut to another resets the trails. Kept
// across races.
int g_lastFixedCamera = -1;

// The keys of the fixed cameras, for the key search.
constexpr auto kFixedCameraKeys = [] {
    std::array<uint16_t, kAiFixedCameraCount> keys{};
    // Keys keep the index of their table row, so a hit in this array is also the row in
    // FixedCameraTable.
    for (int i = 0; i < kAiFixedCameraCount; ++i) keys[size_t(i)] = FixedCameraTable[i].key;
    return keys;
}();
// The closing 0 key breaks the order: the search covers the ascending ones.
constexpr int kFixedCameraSearched = kAiFixedCameraCount - 1;

int CameraRow() { return ClampInt(g_row, 0, 26); }

// Cell of a value on a grid axis, truncated and held on the grid; a value
// that is not a number lands in cell 0.
int GridCell(float v, float lo, float hi, int cells) {
    const float f = (v - lo) / ((hi - lo) / float(cells));
    // Both ends are tested before the conversion, since turning a huge or not-a-number float into
    // an int is undefined. On 0 to 100 with 10 cells, 37 gives 3.7 and so cell 3.
    if (!(f >= 1.0f)) return 0;
    if (f >= float(cells)) return cells - 1;
    return int(f);
}

}  // namespace

int AiFindKeyU16(int value, const uint16_t* table, int length) {
    // Needs ascending keys. A length of zero skips the loop and gives -1.
    int lo = 0, hi = length - 1;
    while (lo <= hi) {
        const int mid = lo + (hi - lo) / 2;
        if (table[mid] == value) return mid;
        if (table[mid] < value) lo = mid + 1;
        else hi = mid - 1;
    }
    return -1;
}

int AiFindIntervalU16(int value, const uint16_t* bounds, int n) {
    // The result is the number of bounds at or below the value, so n bounds make n + 1 intervals:
    // with 10, 20, 30, the value 5 gives 0, 10 gives 1, 25 gives 2 and 30 gives 3.
    if (n <= 0 || value < bounds[0]) return 0;
    if (value >= bounds[n - 1]) return n;
    // bounds[lo] <= value < bounds[hi]
    int lo = 0, hi = n - 1;
    while (hi - lo > 1) {
        const int mid = lo + (hi - lo) / 2;
        if (bounds[mid] <= value) lo = mid;
        else hi = mid;
    }
    return hi;
}

int AiGetZoneAtNode(int node) {
    const int row = CameraRow();
    if (row >= 8) return 0;
    const AiZoneRow& z = ZoneViewTable[row];
    // The index may equal count, so values needs one more entry than bounds.
    return z.values[AiFindIntervalU16(node, z.bounds, z.count)];
}

void AiGetFixedCamera(int key, float eye[3], uint8_t* flag, float* zoom) {
    if (flag) *flag = 0;
    const int k = AiFindKeyU16(key, kFixedCameraKeys.data(), kFixedCameraSearched);
    // An unknown key clears the flag but leaves eye and zoom as the caller had them.
    if (k < 0) return;
    if (k != g_lastFixedCamera) {
        TrailReset(0, 0);
        TrailReset(0, 1);
        TrailReset(1, 0);
        TrailReset(1, 1);
        g_lastFixedCamera = k;
    }
    const AiCameraRecord& c = FixedCameraTable[k];
    eye[0] = g_mirror ? -c.x : c.x;
    eye[1] = CameraRow() == 5 ? c.y + 500.0f : c.y;
    eye[2] = c.z;
    *zoom = c.zoom;
}

void AiGetCameraCutPos(int racer, int id, float eye[3], uint8_t* flag, float* zoom) {
    (void)racer;
    if (flag) *flag = 0;
    for (const AiCameraCut& c : CameraCutTable) {
        // Compared in 64 bits so that a negative id is not converted to a large unsigned one. The
        // first match wins, and without one eye and zoom stay unwritten.
        if (int64_t(c.id) != id) continue;
        eye[0] = c.x;
        eye[1] = c.y;
        eye[2] = c.z;
        *zoom = c.zoom;
        return;
    }
}

int AiGetCameraCut(int32_t t, int32_t* racer) {
    const int row = CameraRow();
    // Rows 5 to 7 have schedules of their own; the others share the fourth. Each must close with
    // kAiCutEnd, which ends the search and supplies the result for late times. A step ends at its
    // limit: with a limit of 100, t = 100 already takes the next one.
    const AiCutStep* steps = CameraCutSchedule[row >= 5 && row <= 7 ? row - 5 : 3];
    int i = 0;
    while (steps[i].below != kAiCutEnd && t >= steps[i].below) ++i;
    if (racer) *racer = steps[i].racer;
    return steps[i].value;
}

uint8_t AiGetCameraDistance(float* distance, float* height) {
    // Rows from 8 up share the last entry used here.
    const AiOrbitRow& o = CameraDistanceTable[std::min(CameraRow(), 8)];
    *distance = o.distance;
    *height = o.height;
    return 1;
}

int AiGetGridCellValue(const float point[3]) {
    const int row = CameraRow();
    if (row < 5 || row > 7) return 0;
    const AiCameraGrid& g = CameraGridTable[row - 5];
    const int cz = GridCell(point[2], g.zMin, g.zMax, g.rows);
    const int cx = GridCell(point[0], g.xMin, g.xMax, g.columns);
    // Cells are stored row by row along z: with 10 columns, cx 3 and cz 2 read index 23.
    return g.cells[cx + cz * g.columns];
}
