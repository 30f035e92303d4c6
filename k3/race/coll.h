// Course collision service: the wall and ground meshes of the running course
// and every question the race asks about its solid world.
#pragma once

#include <cstdint>

#include "k3/race/mesh.h"

// Filled by the ground probe besides height, normal and surface kind.
struct GroundInfo {
    int32_t areaId;  // -1 when no area marker lies under the point
    uint8_t event1;
    int32_t event2;   // finish area
    int32_t event4;   // jump ramp
    int32_t event8;
    int32_t event16;  // highest surface on the next probe
    int32_t event32;
};

// Surface masks: the mesh's flag classes.
inline constexpr uint32_t kCollRoad = kMeshRoad;
inline constexpr uint32_t kCollGround = kMeshGround;
inline constexpr uint32_t kCollWall = kMeshWall;
inline constexpr uint32_t kCollMarkers = kMeshMarkers;  // area and event markers
inline constexpr uint32_t kCollAllSurfaces = kMeshAllSurfaces;

// Wall and ground mesh files of each course id, in "DATA\DAT\". Where both
// name the same file it is loaded twice.
struct CollFileRow {
    const char* wall;
    const char* ground;
};
inline constexpr CollFileRow CollFileTable[27] = {
    {"K2_C1.dat", "K2_C1.dat"},
    {"K2_C2.dat", "K2_C2.dat"},
    {"K2_C3.dat", "K2_C3.dat"},
    {"vorksrace_hantei.dat", "vorksrace_hantei.dat"},
    {"K2_C4.dat", "K2_C4.dat"},
    {"K2_C1_M.dat", "K2_C1_M.dat"},
    {"K2_C2_M.dat", "K2_C2_M.dat"},
    {"K2_C3_M.dat", "K2_C3_M.dat"},
    {"vorksrace_hantei_M.dat", "vorksrace_hantei_M.dat"},
    {"K2_C4_M.dat", "K2_C4_M.dat"},
    {"K2D_COL1_W.dat", "K2D_COL1_R.dat"},
    {"keldrus3hantei.dat", "keldrus3hantei.dat"},
    {"field2.dat", "field2.dat"},
    {"c5s_wall.col", "c5s_ground.col"},
    {"c5m_wall.col", "c5m_ground.col"},
    {"c5ss_hantei.col", "c5ss_hantei.col"},
    {"C1_hanteiM.col", "C1_hanteiM.col"},
    {"C1_hanteiL.col", "C1_hanteiL.col"},
    {"C7_wallS.col", "C7_groundS.col"},
    {"C7_wallM.col", "C7_groundM.col"},
    {"C7_hanteiL.col", "C7_hanteiL.col"},
    {"sky2_S_hantei.col", "sky2_S_hantei.col"},
    {"8hantei_M.col", "8hantei_M.col"},
    {"sky3_hantei.col", "sky3_hantei.col"},
    {"C1_hanteiM.col", "C1_hanteiM.col"},
    {"C1_hanteiM.col", "C1_hanteiM.col"},
    {"C1_hanteiL.col", "C1_hanteiL.col"},
};

// Loads the course's meshes from "DATA\DAT\"; ids outside 0..26 are clamped.
void CollLoad(int courseId);
void CollFree();

// Surface kind under the point: 0 none or other, 1 road, 2 secondary ground.
int CollProbeGround(uint8_t probeMode, const float point[3], float* height, GroundInfo* info,
                    float* normal);
void CollGetGroundHeight(const float point[3], float* height);

int CollHitWallSphere(const float centre[3], float radius, float* normal);
int CollHitWallSight(const float a[3], const float b[3], float radius, float* normal);
int CollHitWallSightBack(const float a[3], const float b[3], float radius, float* normal);
int CollHitWallSegment(const float start[3], const float end[3], uint8_t oneSided, float* normal);
int CollHitRoadSegment(const float start[3], const float end[3], uint8_t oneSided, float* normal);
// hit: hit point x, y, z, then the triangle's normal.
bool CollHitSegment(const float start[3], const float end[3], float* hit);
// segment: start then end.
int CollHitSegmentCore(const float* segment, uint32_t mask, uint8_t oneSided, float* normal,
                       float* hitPoint);
int CollHitSphereCore(const float centre[3], float radius, uint32_t mask, float* normal);
int CollSweepCapsule(const float direction[3], const float start[3], const float axis[3],
                     float radius, float length, float* normal);

// Circles in x/z (the centres' x and z).
int CollTestCircles(const float a[3], float radiusA, const float b[3], float radiusB);
// Angle in degrees, 0..90, between the direction and the wall; the wall's
// horizontal tangent, turned to the direction's side, goes to tangent.
float CollGetWallAngle(const float direction[3], const float wallNormal[3], float tangent[3]);

// ---- racer shapes ------------------------------------------------------------------
struct RacerState;

// capsule: start, end, radius; sphere: centre, radius.
void CollGetRacerCapsule(const RacerState* r, float capsule[7], float sphere[4]);
bool CollTestRacersOverlap(const RacerState* a, const RacerState* b);
// 1 when the two racers touch, with contact set to 1; else 0 with contact 0.
int CollTestRacersContact(const RacerState* a, const RacerState* b, int* contact);
