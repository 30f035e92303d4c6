/*
 * Places the racers on the starting grid, advances them one step at a time and gives other code
 * access to their state. RcrInit must come first: it publishes the shared racer array through the
 * race context, fills each record through RcrApplyParams and seeds its road nodes. RcrStep then
 * turns the controls into throttle and brake, moves a released racer, searches its nearest nodes
 * and finally counts laps from the node change. Ground following, history and contacts are
 * separate entry points on the same records. Contact flags stay set until RcrClearContacts, and
 * RcrRecordContacts turns them into sound cues and ghost data.
 */
#include "k3/race/rcr.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "k3/combat/hud.h"
#include "k3/combat/lock.h"
#include "k3/combat/se.h"
#include "k3/race/ai.h"
#include "k3/race/course.h"
#include "k3/race/ctl.h"
#include "k3/race/ghost.h"
#include "k3/race/mdl.h"
#include "k3/race/mot.h"
#include "k3/race/race.h"
#include "k3/shell/gameinfo.h"

namespace {

// Per-class constants.
struct RcrClassConsts {
    float massNumerator;  // P
    float speedScale;     // S
    float turnScale;      // T
    float massScale;      // M
};
// Indexed by the clamped course class: 0 land, 1 sea, 2 sky.
constexpr RcrClassConsts kRcrClass[3] = {
    {2.9f, 18.5f, 0.195f, 4.0f},
    {3.3f, 10.5f, 0.27f, 4.0f},
    {2.0f, 24.0f, 0.8f, 4.0f},
};

// Per mech: values A..D, then capsule height, spare, radius, length.
struct RcrHandlingRow {
    // RcrApplyParams uses a for the mass divisor, b for top speed, c for a human's turning, and d
    // for contact mass and wall factor.
    float a, b, c, d;
    float height, spare, radius, length;
};
constexpr RcrHandlingRow kRcrLand[12] = {
    {10.5f, 10.8f, 1.3f, 9.8f, 5.0f, 0.0f, 2.1f, 4.5f},      // edge_halcat
    {10.7f, 10.8f, 1.2f, 9.6f, 5.0f, 0.0f, 2.1f, 4.5f},      // thunder_vell
    {9.8f, 10.7f, 1.35f, 10.0f, 4.0f, 0.0f, 2.7f, 5.5f},     // orobull
    {10.3f, 10.7f, 1.35f, 9.7f, 5.0f, 0.0f, 2.1f, 4.5f},     // tusk_prowler_s
    {10.8f, 10.1f, 1.15f, 9.9f, 5.0f, 0.0f, 5.1f, 3.75f},    // vexibreaker
    {9.3f, 11.9f, 1.6f, 9.1f, 2.0f, 0.0f, 2.1f, 2.75f},      // long_marksman_lissa
    {9.6f, 11.9f, 1.7f, 9.0f, 2.0f, 0.0f, 2.1f, 2.75f},      // long_marksman_velia
    {10.1f, 11.0f, 1.5f, 9.5f, 4.5f, 0.0f, 1.95f, 4.0f},     // murk_vixen
    {10.3f, 10.8f, 1.35f, 9.7f, 5.0f, 0.0f, 2.1f, 4.5f},     // halcat_zero
    {10.8f, 11.0f, 1.4f, 9.9f, 5.0f, 0.0f, 3.75f, 3.25f},    // vexisaurer
    {10.1f, 11.0f, 1.5f, 9.5f, 3.5f, 0.0f, 2.25f, 2.5f},     // signal_jackal
    {10.3f, 10.7f, 1.35f, 9.7f, 5.0f, 0.0f, 2.1f, 4.5f},     // tusk_prowler
};
// Sea and sky never race in the game: their mechs 0..8 take the land rows,
// and 9..11 have zero rows.
constexpr RcrHandlingRow kRcrZeroRow = {0, 0, 0, 0, 0, 0, 0, 0};

// The mech id must already be within 0..11, as RcrApplyParams ensures; the land table is indexed
// without a check.
const RcrHandlingRow& HandlingRow(int courseClass, int mech) {
    if (courseClass != 0 && mech > 8) return kRcrZeroRow;
    return kRcrLand[mech];
}

// These records outlive a race, so whatever RcrInit and RcrApplyParams do not reset carries over
// into the next one.
RacerState g_racers[kRcrMax];
RaceContext* g_ctx = nullptr;
// Filled by RcrReplayContacts, indexed by racer and looked up by rank in
// RcrGetReplayContactByRank.
uint8_t g_replayed[kRcrMax];

// Before RcrInit has stored a context, the race module's own is used.
RaceContext* Ctx() { return g_ctx ? g_ctx : RaceGetContext(); }
int ClassOf(const RaceContext* c) { return std::clamp(c->courseClass, 0, 2); }

// With no control array, callers get a default record instead of null, so they can read it without
// a check.
const ControlRecord* ControlOf(int n) {
    static const ControlRecord kIdle{};
    const RaceContext* c = Ctx();
    return c->controls ? &c->controls[n] : &kIdle;
}

void Copy3(float* d, const float* s) {
    d[0] = s[0];
    d[1] = s[1];
    d[2] = s[2];
}

}  // namespace

void RcrInit(RaceContext* context, const uint32_t padMap[kRcrMax]) {
    g_ctx = context;
    context->racers = g_racers;
    const int id = context->courseId;
    const int row = std::clamp(id, 0, 26);
    const float scale = CourseGetScale(id);
    const int cls = ClassOf(context);
    const int mode = GameInfoGet(0, 0, 0);
    float dir[3];
    Copy3(dir, RcrGridTable[row].dir);
    const int count = std::clamp(context->racerCount, 0, kRcrMax);
    for (int i = 0; i < count; ++i) {
        RacerState* r = &g_racers[i];
        // The sign flips on each pass and dir is kept between passes, so on courses 10 and up odd
        // racers face against the grid direction and even ones along it.
        if (id >= 10 && i > 0) {
            dir[0] = -dir[0];
            dir[2] = -dir[2];
        }
        // Kind 2 has no human racers, whatever the human count says.
        const bool human = context->kind != 2 && i < context->humanCount;
        r->computer = human ? 0 : 1;
        // On land only humans get the drift assist. At sea a human's value comes from padMap and
        // computer racers have it on; in the sky it is off for all.
        if (cls == 0) r->assist = human ? 1 : 0;
        else if (cls == 1) r->assist = human ? padMap[i] : 1;
        else r->assist = 0;

        float p[3];
        // Course scale applies to x and z but not to the start height. The extra 100 units put the
        // racer behind the start point along its own direction.
        p[0] = RcrGridTable[row].start[0] * scale - 100.0f * dir[0];
        p[1] = RcrGridTable[row].start[1];
        p[2] = RcrGridTable[row].start[2] * scale - 100.0f * dir[2];
        if (mode != 8) {
            const int rank = context->entry[i].rank;
            // Each rank stands 400 units behind the one before. On course 0, facing (0, 0, -1),
            // rank 2 gets z = -1050 x scale + 100 + 400.
            p[0] -= float(rank - 1) * 400.0f * dir[0];
            p[2] -= float(rank - 1) * 400.0f * dir[2];
            if (context->racerCount > 1) {
                float side = 50.0f;
                if (cls == 1 && context->humanCount == 2) side = 80.0f;
                if (cls == 2) side = 150.0f;
                // Even and odd ranks go to opposite sides of the line. (dir[2], -dir[0]) is the
                // grid direction turned a quarter turn, so on course 0 rank 2 on land moves 50
                // towards negative x and rank 1 moves 50 the other way.
                if (rank % 2 == 0) {
                    p[0] += side * dir[2];
                    p[2] -= side * dir[0];
                } else {
                    p[0] -= side * dir[2];
                    p[2] += side * dir[0];
                }
            }
        }
        // On course 10 this replaces the grid position worked out above; only the flipped
        // direction still counts.
        if (i > 0 && id == 10) {
            p[0] = 400.0f;
            p[1] = 0.0f;
            p[2] = 50.0f;
        }
        RcrApplyParams(context->entry[i].mechId, context->entry[i].racerType, p, dir, r);
        // A side step asked for in the race before is not this race's.
        r->sideStepRequest = 0;
        r->sideStepCooldown = 0;
        if (cls == 0) MotFollowGroundLand(r);
        else if (cls == 1) MotFollowGroundSea();
        else MotFollowGroundSky(r);
        const int reach = (id == 9 || id == 12) ? 10 : 100;
        for (int l = 0; l < 2; ++l) {
            // The searches have to follow RcrApplyParams, which sets the node fields to 0.
            // Previous and current nodes start equal, so no lap crossing is seen at the start.
            r->node[l] = AiFindNearestNode(l, r->pos, 0, reach);
            r->rawNode[l] = AiFindNearestNodeAround(l, r->pos, 0, 30);
            r->prevNode[l] = r->node[l];
            r->prevRawNode[l] = r->rawNode[l];
        }
        // Energy is set here and not in RcrApplyParams, so placing a racer again with
        // RcrPlaceAtFixedPose keeps its energy.
        r->energy = 1.0f;
    }
}

// Resets motion, nodes, laps and flags and derives the handling values from class and mech.
// r->computer must be set before the call because the turn coefficient depends on it. Assist,
// energy, side-step state and position history are left as they were.
void RcrApplyParams(int mechId, int /*type*/, const float position[3], const float direction[3],
                    RacerState* r) {
    const int cls = ClassOf(Ctx());
    const RcrClassConsts& k = kRcrClass[cls];
    const RcrHandlingRow& h = HandlingRow(cls, std::clamp(mechId, 0, 11));

    // Capsule 0 starts afresh (an impulse of the race before must not reach a
    // replay); capsules 1 and 2 keep theirs.
    r->body[0] = RacerCapsule{};
    r->capHeight = 10.0f * h.height;
    r->body[0].radius = 10.0f * h.radius;
    r->body[0].length = 10.0f * h.length;
    r->capHalfLength = r->body[0].length / 2.0f;
    // Reach from the capsule's middle to its tip. Mech 0 has radius 21 and length 45, which gives
    // 22.5 + 21 = 43.5.
    r->hitRadius = r->capHalfLength + r->body[0].radius;

    // The added 10 keeps the divisor above zero even for a zero row. Mech 0 on land gets 2.9 /
    // 20.5, about 0.141.
    r->massDivisor = k.massNumerator / (10.0f + h.a);
    // Mech 0 on land: 18.5 x 10.8 = 199.8.
    r->maxSpeed = k.speedScale * h.b;
    // Computer racers turn alike whatever their mech, 0.195 x 24 = 4.68 on land. A human's value
    // depends on the mech: 0.195 x 17 x 1.3, about 4.31, for mech 0.
    r->turnCoef = r->computer ? k.turnScale * 24.0f : k.turnScale * 17.0f * h.c;

    r->driftScale = 1.0f;
    r->contactMassA = k.massScale * h.d - 35.0f;
    r->contactMassB = 5.0f;
    // Grows with the square of d: 9.8 gives 0.9604, 9.0 gives 0.81.
    r->wallFactor = 0.01f * h.d * h.d;

    Copy3(r->heading, direction);
    r->normal[0] = 0.0f;
    r->normal[1] = 1.0f;
    r->normal[2] = 0.0f;
    Copy3(r->pos, position);
    r->speed = r->sideSpeed = 0.0f;
    std::memset(r->grip, 0, sizeof r->grip);
    r->lap = 0;
    for (int l = 0; l < 2; ++l) r->node[l] = r->prevNode[l] = r->rawNode[l] = r->prevRawNode[l] = 0;
    r->nodeGap = 0;
    r->areaId = 0;
    r->wrongWay = 0;
    r->yawRate = 0.0f;
    r->poseWord[0] = r->poseWord[1] = 0.0f;
    r->throttle = 0.0f;
    r->subStepFlag = 0;
    r->spare0 = 0;
    r->dashFrames = 0;
    r->bank = 0.0f;
    r->contact = 0;
    r->startSpeed = 0.0f;
    r->spare1[0] = r->spare1[1] = 0.0f;
    r->pitch = 0.0f;
    r->spare2 = 0.0f;
    r->jump = 0;
    r->arcFrames = 0;
    r->arcBase = r->arcUpSpeed = 0.0f;
    r->airborne = r->lastFlight = 0;
    r->jumpRamp = 0;
    r->easedAngle = 0.0f;
    r->released = 0;
    r->finishArea = r->event8 = r->probeMode = r->event32 = 0;
    r->spare3 = 0;
    r->contactHold = 0;
    r->drift = r->prevDrift = 0.0f;
    r->dash = 0;
    // The body capsule follows the new pose now, not at the first motion
    // step: contact tests read every racer's capsule from the first step on.
    MotUpdateCapsule(r);
    MotGetFootprint(r, r->footprint);
}

// The flag lets RcrStep move the racer and makes RcrUpdateRoadNodes drop its grid hold.
void RcrReleaseAll() {
    const RaceContext* c = Ctx();
    for (int i = 0; i < std::clamp(c->racerCount, 0, kRcrMax); ++i) g_racers[i].released = 1;
}

void RcrUpdateThrottle(int n) {
    RacerState* r = &g_racers[n];
    // The dash throttle of 5.0 needs both a dash state and a lock target; losing either resets the
    // frame count and goes back to the control throttle.
    if (r->dash != 0 && LockHasTarget(n)) {
        r->dashFrames += 1;
        r->throttle = 5.0f;
    } else {
        r->dashFrames = 0;
        r->throttle = ControlOf(n)->throttle;
    }
}

void RcrStep(int n) {
    RacerState* r = &g_racers[n];
    const ControlRecord* ctl = ControlOf(n);
    r->startSpeed = r->speed;
    // Kept from before the move, so prevDrift below holds the drift this step started with.
    const float drift = r->drift;
    RcrUpdateThrottle(n);
    r->subStepFlag = 0;
    r->brake = ctl->brake;
    // Brake weighs ten times as much as throttle, so a brake of 0.1 already cancels full throttle.
    // Dash state 1 skips this and keeps what RcrUpdateThrottle set, which may be 5.0; in other
    // states that value is overwritten here.
    if (r->dash != 1) r->throttle = std::clamp(ctl->throttle - 10.0f * ctl->brake, 0.0f, 1.0f);
    if (r->released) MotMoveRacer(n, r, Ctx()->entry[n].rank, ctl->steering);
    // The lap count compares the previous and current raw nodes, so the node update must run first
    // and once per count, or a crossing is missed or counted twice.
    RcrUpdateRoadNodes(n);
    RcrCountLap(n);
    r->prevDrift = drift;
}

void RcrUpdateRoadNodes(int n) {
    RacerState* r = &g_racers[n];
    for (int l = 0; l < 2; ++l) {
        r->prevRawNode[l] = r->rawNode[l];
        r->rawNode[l] = AiFindNearestNeighbourNode(l, r->rawNode[l], r->pos);
        // Once released, the filtered node simply copies the raw one. Before that it is searched
        // from its own last value, so the hold at node 0 does not disturb the raw node.
        if (r->released) {
            r->prevNode[l] = r->prevRawNode[l];
            r->node[l] = r->rawNode[l];
        } else {
            r->prevNode[l] = r->node[l];
            r->node[l] = AiFindNearestNeighbourNode(l, r->node[l], r->pos);
            // Waiting on the grid at node 0: forward to node 1, never back.
            if (r->prevNode[l] == 0 && r->node[l] != 1) r->node[l] = 0;
        }
    }
    // Zeroed first, so if no direction is written the product is 0 and the racer is not marked as
    // going the wrong way.
    float d[3] = {0.0f, 0.0f, 0.0f};
    AiGetNodeDir(0, r->rawNode[0], d);
    // Compares heading and road direction on the ground plane. For unit vectors, -0.5 means more
    // than 120 degrees apart, so driving sideways does not count.
    r->wrongWay = (d[0] * r->heading[0] + d[2] * r->heading[2] < -0.5f) ? 1 : 0;
}

void RcrCountLap(int n) {
    RacerState* r = &g_racers[n];
    const int last = AiGetNodeCount(0) - 1;
    // A line of one node has no lap to cross.
    if (last <= 0) return;
    // Only a direct step between the last node and node 0 counts. On a line of 40 nodes, 39 to 0
    // adds a lap and 0 to 39 takes it back, so crossing to and fro gains nothing and the count can
    // go below zero.
    if (r->prevRawNode[0] == last && r->rawNode[0] == 0) r->lap += 1;
    else if (r->prevRawNode[0] == 0 && r->rawNode[0] == last) r->lap -= 1;
}

void RcrFollowGround(int n) {
    RacerState* r = &g_racers[n];
    // The flight length before this call, needed below to notice the landing after the counter has
    // dropped to 0.
    const int a = r->airborne;
    const int cls = ClassOf(Ctx());
    // Computer racers get the full ground check only near racer 0, judged by raw nodes; the others
    // use the far version. At sea only the computer flag decides.
    const bool near = r->computer == 0 ||
                      MotIsNearOnCourse(g_racers[0].rawNode[0], r->rawNode[0], 20);
    if (cls == 0) {
        if (near) MotFollowGroundLand(r);
        else MotFollowGroundLandFar(r);
    } else if (cls == 1) {
        if (r->computer == 0) MotFollowGroundSea();
        else MotFollowGroundSeaFar();
    } else {
        if (near) MotFollowGroundSky(r);
        else MotFollowGroundSkyFar(r);
    }
    // At sea a jump counts as flight only while the height in spare1[1] is above 10.
    if (cls == 1) r->airborne = (r->jump && r->spare1[1] > 10.0f) ? r->airborne + 1 : 0;
    else r->airborne = r->jump == 1 ? r->airborne + 1 : 0;
    if (r->airborne == 1) MdlRequestClip(n, 5);
    // A landing shows for one call only: after 12 airborne calls lastFlight is 12, and the next
    // call sets it back to 0.
    if (a != 0 && r->airborne == 0) {
        r->lastFlight = a;
        if (r->computer == 0) SeCueCrashA(n);
        MdlRequestClip(n, 0);
    } else {
        r->lastFlight = 0;
    }
    RcrEaseAngle(n);
}

void RcrEaseAngle(int n) {
    RacerState* r = &g_racers[n];
    const float steer = ControlOf(n)->steering;
    // Racer 0 twists up to 25 degrees from steering and the others up to 50, both with the drift
    // angle added.
    const float target = (n == 0 ? -steer * 25.0f : -steer * 50.0f) + r->drift;
    // Snapping within one step stops the angle from swinging around its target. From 0 to -50
    // takes 20 calls.
    if (std::fabs(r->easedAngle - target) <= 2.5f) r->easedAngle = target;
    else if (r->easedAngle < target) r->easedAngle += 2.5f;
    else r->easedAngle -= 2.5f;
    r->easedAngle = std::clamp(r->easedAngle, -55.0f, 55.0f);
}

void RcrPushHistory(int n) {
    RacerState* r = &g_racers[n];
    // Adding 3 modulo 4 steps the slot back by one and overwrites the oldest entry, so the entry
    // from k pushes ago is at (historyIndex + k) & 3, for k up to 3.
    r->historyIndex = (r->historyIndex + 3) & 3;
    const int i = r->historyIndex;
    Copy3(r->history[i], r->pos);
    for (int c = 0; c < 3; ++c) Copy3(r->capHistory[c][i], r->body[c].start);
}

void RcrClearContacts() {
    const RaceContext* c = Ctx();
    for (int i = 0; i < std::clamp(c->racerCount, 0, kRcrMax); ++i) g_racers[i].contact = 0;
}

void RcrRecordContacts() {
    const RaceContext* c = Ctx();
    uint8_t flags[kRcrMax] = {};
    for (int i = 0; i < std::clamp(c->racerCount, 0, kRcrMax); ++i) {
        RacerState* r = &g_racers[i];
        if (r->contact == 1) {
            flags[i] = 1;
            // The cue sounds only when the hold has run out. Lasting contact keeps renewing the
            // hold to 20, so a new cue needs 20 calls without contact first.
            if (r->contactHold == 0) SeCueCrashB(i);
            r->contactHold = 20;
        } else if (r->contactHold > 0) {
            r->contactHold -= 1;
        }
    }
    // Only races of kind 0 pass their contact flags to the ghost.
    if (c->kind == 0) GhostRecordContacts(flags);
}

void RcrReplayContacts() { GhostReadContacts(g_replayed); }

// Gives the racer the assist value that RcrInit gives computer racers on land and at sea; in the
// sky it changes nothing.
void RcrSetClassFlag(int n) {
    const int cls = ClassOf(Ctx());
    if (cls == 0) g_racers[n].assist = 0;
    else if (cls == 1) g_racers[n].assist = 1;
}

// ---- accessors ---------------------------------------------------------------------

RacerState* RcrGetState(int n) { return &g_racers[n]; }
float RcrGetSpeed(int n) { return g_racers[n].speed; }
void RcrSetSpeed(int n, float v) { g_racers[n].speed = v; }
float RcrGetSideSpeed(int n) { return g_racers[n].sideSpeed; }
void RcrSetSideSpeed(int n, float v) { g_racers[n].sideSpeed = v; }
float RcrGetPoseWord(int n) { return g_racers[n].poseWord[1]; }
void RcrGetPosition(int n, float out[3]) { Copy3(out, g_racers[n].pos); }
void RcrSetPosition(int n, const float in[3]) { Copy3(g_racers[n].pos, in); }
void RcrGetDirection(int n, float out[3]) { Copy3(out, g_racers[n].heading); }
void RcrSetDirection(int n, const float in[3]) { Copy3(g_racers[n].heading, in); }
void RcrGetNormal(int n, float out[3]) { Copy3(out, g_racers[n].normal); }
void RcrSetNormal(int n, const float in[3]) { Copy3(g_racers[n].normal, in); }
float RcrGetHeight(int n) { return g_racers[n].pos[1]; }
void RcrSetHeight(int n, float y) { g_racers[n].pos[1] = y; }
void RcrAddHeight(int n, float dy) { g_racers[n].pos[1] += dy; }
float RcrGetHitRadius(int n) { return g_racers[n].hitRadius; }
float RcrGetEasedAngle(int n) { return g_racers[n].easedAngle; }

void RcrSetBodyImpulse(int n, int c, const float in[3]) {
    if (c >= 0 && c <= 2) Copy3(g_racers[n].body[c].impulse, in);
}
// For a capsule outside 0..2 the output is left untouched, so the caller should set it beforehand.
void RcrGetBodyPoint(int n, int c, float out[3]) {
    if (c >= 0 && c <= 2) Copy3(out, g_racers[n].body[c].start);
}
// A result of -1 means there is no such capsule.
float RcrGetBodyRadius(int n, int c) {
    return (c >= 0 && c <= 2) ? g_racers[n].body[c].radius : -1.0f;
}
int32_t RcrGetArea(int n) { return g_racers[n].areaId; }

// Returns a pointer into the shared array, or null when no racer has the rank, so callers must
// check it.
RacerState* RcrFindByEntry(int rank) {
    const RaceContext* c = Ctx();
    for (int i = 0; i < std::clamp(c->racerCount, 0, kRcrMax); ++i)
        if (c->entry[i].rank == rank) return &g_racers[i];
    return nullptr;
}

// An unknown rank reads as no contact.
uint8_t RcrGetReplayContactByRank(int rank) {
    const RaceContext* c = Ctx();
    for (int i = 0; i < std::clamp(c->racerCount, 0, kRcrMax); ++i)
        if (c->entry[i].rank == rank) return g_replayed[i];
    return 0;
}

void RcrDamage(int n, float amount, int cutIn) {
    // Once the race is decided, neither energy nor the cut-in changes.
    if (Ctx()->decided) return;
    RacerState* r = &g_racers[n];
    // The amount is limited to 0..1, so a negative one cannot restore energy. Energy may fall
    // below zero, down to -1: 0.2 less 0.5 leaves -0.3.
    r->energy = std::clamp(r->energy - std::clamp(amount, 0.0f, 1.0f), -1.0f, 1.0f);
    if (cutIn) HudStartCutIn(n == 0 ? 0 : 1, 0);
}

void RcrSetDash(int n, int32_t v) { g_racers[n].dash = v; }
int32_t RcrGetDash(int n) { return g_racers[n].dash; }

// A nonzero request is dropped while the cooldown runs; an accepted one starts 20 ticks of it.
// Passing 0 clears the request but leaves the cooldown running.
void RcrRequestSideStep(int n, int32_t v) {
    RacerState* r = &g_racers[n];
    if (v == 0) {
        r->sideStepRequest = 0;
        return;
    }
    if (r->sideStepCooldown != 0) return;
    r->sideStepCooldown = 20;
    r->sideStepRequest = v;
}
int32_t RcrGetSideStepRequest(int n) { return g_racers[n].sideStepRequest; }
void RcrTickSideStepCooldown(int n) {
    if (g_racers[n].sideStepCooldown > 0) g_racers[n].sideStepCooldown -= 1;
}
int32_t RcrGetSideStepCooldown(int n) { return g_racers[n].sideStepCooldown; }

// Goes through RcrApplyParams, so it also resets lap, nodes, speed and the released flag. The
// position is picked by course class.
void RcrPlaceAtFixedPose(int n) {
    static constexpr float kPos[3][3] = {{0, -10, -100}, {0, -10, -130}, {0, -45, -150}};
    static constexpr float kDir[3] = {0, 0, 1};
    const int cls = ClassOf(Ctx());
    RcrApplyParams(Ctx()->entry[n].mechId, 0, kPos[cls], kDir, &g_racers[n]);
}
