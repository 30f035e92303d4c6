// Course collision service: the wall and ground meshes of the running course
// and every question the race asks about its solid world.
#pragma once

#include <cstdint>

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

// Surface masks.
inline constexpr uint32_t kCollRoad = 1;
inline constexpr uint32_t kCollGround = 2;
inline constexpr uint32_t kCollWall = 4;
inline constexpr uint32_t kCollMarkers = 0xC0000000u;  // area and event markers
inline constexpr uint32_t kCollAllSurfaces = 255;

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
