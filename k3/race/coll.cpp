/*
 * Answers the race's collision questions from two meshes, one of walls and one of ground, that
 * CollLoad puts into module pointers and CollFree clears. Height and surface questions probe the
 * ground mesh downwards; sphere, segment and capsule tests search the wall mesh, also when a
 * caller asks for road triangles there. The public hit tests mostly pack their arguments into flat
 * float arrays and go through two core functions, which copy out the normal of the triangle that
 * was hit. The racer tests at the end need no mesh: they build shapes from the racers' own state
 * and compare those.
 */
#include "k3/race/coll.h"

#include <cstdlib>

#include "k3/race/geom.h"
#include "k3/race/mesh.h"
#include "k3/race/rcr.h"
#include "k3/shell/pf_data.h"
#include "k3/shell/pf_obj.h"

namespace {

constexpr float kProbeRaise = 1000.0f;  // ground this far above the point is found

CollisionMesh* g_wall = nullptr;
CollisionMesh* g_ground = nullptr;

// A null out means the caller does not want the normal. The first three plane values are the
// normal.
void CopyNormal(float* out, const MeshTriangle* t) {
    if (!out) return;
    out[0] = t->plane[0];
    out[1] = t->plane[1];
    out[2] = t->plane[2];
}

}  // namespace

void CollLoad(int courseId) {
    if (courseId < 0) courseId = 0;
    if (courseId > 26) courseId = 26;
    CollFree();  // a second load without a free must not leak the first
    // The directory has to be set before the two loads, which pass bare file names.
    PfSetDataDir(PF_DIR_COLL);
    g_wall = MeshLoad(CollFileTable[courseId].wall);
    g_ground = MeshLoad(CollFileTable[courseId].ground);
}

// Clearing the pointers lets this run twice, or before any load, because free ignores null;
// CollLoad relies on that.
void CollFree() {
    std::free(g_wall);
    std::free(g_ground);
    g_wall = nullptr;
    g_ground = nullptr;
}

// The arguments pick the search: with info it covers road, secondary ground and markers; without
// info, mode 1 covers road and markers, and other modes take solid road. Secondary ground is
// therefore asked for only when info is given.
int CollProbeGround(uint8_t probeMode, const float point[3], float* height, GroundInfo* info,
                    float* normal) {
    if (info) *info = GroundInfo{-1, 0, 0, 0, 0, 0, 0};
    // A miss leaves the point's own y as the height, so the caller gets a usable value either way.
    if (height) *height = point[1];
    // For a point at y 20 the probe starts at y 1020, so a point that has sunk below the road
    // still finds it.
    const float from[3] = {point[0], point[1] + kProbeRaise, point[2]};
    uint32_t marker = 0, events = 0;
    float h = 0.0f;
    MeshTriangle* t;
    if (info) {
        const uint32_t mask = kCollRoad | kCollGround | kCollMarkers;
        t = probeMode == 1 ? MeshProbeDown(from, &h, &marker, &events, g_ground, mask)
                           : MeshProbeDownFirst(from, &h, &marker, &events, g_ground, mask);
    } else if (probeMode == 1) {
        t = MeshProbeDown(from, &h, nullptr, nullptr, g_ground, kCollRoad | kCollMarkers);
    } else {
        t = MeshProbeDownSolid(from, &h, g_ground, kCollRoad);
    }
    int kind = 0;
    if (t) {
        if (height) *height = h;
        CopyNormal(normal, t);
        // The flags are compared as a whole, not bit by bit: a triangle that carries road plus
        // another flag yields 0.
        kind = t->flags == kMeshRoad ? 1 : t->flags == kMeshGround ? 2 : 0;
    } else if (normal) {
        normal[0] = 0.0f;
        normal[1] = 1.0f;
        normal[2] = 0.0f;
    }
    if (info) {
        // Markers hold the area id plus one, so 0 can mean no marker: a masked value of 5 gives
        // area 4, and 0 gives -1.
        info->areaId = int32_t(marker & kMeshAreaIdMask) - 1;
        info->event1 = (events & kMeshEvent1) != 0;
        info->event2 = (events & kMeshEventFinish) != 0;
        info->event4 = (events & kMeshEventJump) != 0;
        info->event8 = (events & kMeshEvent8) != 0;
        info->event16 = (events & kMeshEventHighest) != 0;
        info->event32 = (events & kMeshEvent32) != 0;
    }
    return kind;
}

// The probe starts at the point itself, without the raise CollProbeGround adds, and height gets no
// default beforehand.
void CollGetGroundHeight(const float point[3], float* height) {
    MeshProbeDownSolid(point, height, g_ground, kCollRoad);
}

int CollHitSphereCore(const float centre[3], float radius, uint32_t mask, float* normal) {
    const float sphere[4] = {centre[0], centre[1], centre[2], radius};
    MeshTriangle* t = nullptr;
    if (!MeshHitSphere(sphere, g_wall, &t, mask)) return 0;
    CopyNormal(normal, t);
    return 1;
}

int CollHitWallSphere(const float centre[3], float radius, float* normal) {
    return CollHitSphereCore(centre, radius, kCollWall, normal);
}

// The hit point is worked out afterwards, by cutting the segment with the plane of the triangle
// found. On a miss neither output is written.
int CollHitSegmentCore(const float* segment, uint32_t mask, uint8_t oneSided, float* normal,
                       float* hitPoint) {
    MeshTriangle* t = nullptr;
    if (!MeshHitSegment(segment, segment + 3, oneSided, g_wall, &t, mask)) return 0;
    CopyNormal(normal, t);
    if (hitPoint) GeoIntersectSegmentPlane(t->plane, segment, segment + 3, hitPoint);
    return 1;
}

int CollHitWallSegment(const float start[3], const float end[3], uint8_t oneSided, float* normal) {
    const float seg[6] = {start[0], start[1], start[2], end[0], end[1], end[2]};
    return CollHitSegmentCore(seg, kCollWall, oneSided, normal, nullptr);
}

int CollHitRoadSegment(const float start[3], const float end[3], uint8_t oneSided, float* normal) {
    const float seg[6] = {start[0], start[1], start[2], end[0], end[1], end[2]};
    return CollHitSegmentCore(seg, kCollRoad, oneSided, normal, nullptr);
}

bool CollHitSegment(const float start[3], const float end[3], float* hit) {
    const float seg[6] = {start[0], start[1], start[2], end[0], end[1], end[2]};
    // hit must have room for six floats and cannot be null, since hit + 3 is passed on as the
    // normal.
    return CollHitSegmentCore(seg, kCollAllSurfaces, 0, hit + 3, hit) == 1;
}

// The sphere at b is tried first, so its normal wins when both tests would hit.
int CollHitWallSight(const float a[3], const float b[3], float radius, float* normal) {
    if (CollHitWallSphere(b, radius, normal)) return 1;
    return CollHitWallSegment(a, b, 1, normal);
}

int CollHitWallSightBack(const float a[3], const float b[3], float radius, float* normal) {
    if (radius != 0.0f && CollHitWallSphere(b, radius, normal)) return 1;
    // The segment runs from b to a, so the one-sided test sees the opposite faces from
    // CollHitWallSight.
    return CollHitWallSegment(b, a, 1, normal);
}

int CollSweepCapsule(const float direction[3], const float start[3], const float axis[3],
                     float radius, float length, float* normal) {
    float capsule[7], sphere[4];
    for (int i = 0; i < 3; ++i) {
        capsule[i] = start[i];
        capsule[3 + i] = start[i] + length * axis[i];
        sphere[i] = start[i] + axis[i] * length * 0.5f;
    }
    capsule[6] = radius;
    // Sphere round the whole capsule: length 10 and radius 2 give 5 + 2 = 7. This holds only for
    // an axis of unit length.
    sphere[3] = length * 0.5f + radius;
    MeshTriangle* first = nullptr;
    if (!MeshHitCapsule(capsule, sphere, g_wall, &first, kCollWall)) return 0;
    for (MeshTriangle* const* h = MeshGetHitList(); *h; ++h) {
        const float* n = (*h)->plane;
        // A wall counts when its normal opposes the motion in x/z or is square to it. Moving along
        // (-1, 0, 0) into normal (1, 0, 0) gives -1 and blocks; moving away gives 1, so a racer
        // already touching a wall can leave it.
        if (n[0] * direction[0] + n[2] * direction[2] <= 0.0f) {
            // The first hit's normal, not necessarily the wall that faced the motion.
            CopyNormal(normal, first);
            return 1;
        }
    }
    return 0;
}

int CollTestCircles(const float a[3], float radiusA, const float b[3], float radiusB) {
    const float dx = a[0] - b[0], dz = a[2] - b[2];
    const float r = radiusA + radiusB;
    // Comparing squares avoids a root, and exact touching counts: radii 3 and 4 at distance 7 give
    // 49 >= 49.
    return r * r >= dx * dx + dz * dz ? 1 : 0;
}

float CollGetWallAngle(const float direction[3], const float wallNormal[3], float tangent[3]) {
    // The normal turned a quarter in x/z. Normal (1, 0, 0) gives (0, 0, 1); for direction (0, 0,
    // -1) the tangent is flipped to (0, 0, -1) and the angle is 0 degrees.
    float t[3] = {-wallNormal[2], 0.0f, wallNormal[0]};
    float c = t[0] * direction[0] + t[2] * direction[2];
    if (c < 0.0f) {
        t[0] = -t[0];
        t[2] = -t[2];
        c = -c;
    }
    tangent[0] = t[0];
    tangent[1] = t[1];
    tangent[2] = t[2];
    if (c < -1.0f) c = -1.0f;
    // Rounding can carry the cosine just past 1, where an arc cosine has no value.
    if (c > 1.0f) c = 1.0f;
    return PfAcosDeg(c);
}

// ---- racer shapes ------------------------------------------------------------------

void CollGetRacerCapsule(const RacerState* r, float capsule[7], float sphere[4]) {
    // The capsule reaches backwards from the racer's position: at z 0 with heading z 1 and length
    // 4 it ends at z -4. Both ends share the racer's y.
    const float len = r->body[0].length;
    capsule[0] = r->pos[0];
    capsule[1] = r->pos[1];
    capsule[2] = r->pos[2];
    capsule[3] = r->pos[0] - r->heading[0] * len;
    capsule[4] = r->pos[1];
    capsule[5] = r->pos[2] - r->heading[2] * len;
    capsule[6] = r->body[0].radius;
    sphere[0] = (capsule[0] + capsule[3]) * 0.5f;
    sphere[1] = r->pos[1];
    sphere[2] = (capsule[2] + capsule[5]) * 0.5f;
    sphere[3] = r->hitRadius;
}

bool CollTestRacersOverlap(const RacerState* a, const RacerState* b) {
    int contact = 0;
    return CollTestRacersContact(a, b, &contact) == 1;
}

int CollTestRacersContact(const RacerState* a, const RacerState* b, int* contact) {
    *contact = 0;
    Capsule ca, cb;
    Sphere sa, sb;
    CollGetRacerCapsule(a, ca, sa);
    CollGetRacerCapsule(b, cb, sb);
    // The spheres are a cheap first test, so hitRadius has to enclose the capsule or real contacts
    // would be dropped here.
    if (GeoTestSpheres(sa, sb) != 1) return 0;
    if (GeoTestCapsules(ca, cb) <= 0) return 0;
    *contact = 1;
    return 1;
}
