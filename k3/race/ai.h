// Road-node lines and the computer drivers.
#pragma once

#include <cstdint>

struct RaceContext;

// One node in memory.
struct RoadNode {
    float x, y, z;
    float dirX, dirY, dirZ;  // dir y is 0
    float speed;             // target speed of a computer driver
};

// Road-node files by road row, line 0 then line 1.
inline constexpr const char* AiRoadFileTable[27][2] = {
    {"road_K2_C1.dat", "road_K2_C1.dat"},
    {"road_K2_C2.dat", "road_K2_C2.dat"},
    {"road_K2_C3.dat", "road_K2_C3.dat"},
    {"road_Kzz.dat", "road_Kzz.dat"},
    {"road_K2_C5.dat", "road_K2_C5.dat"},
    {"road_Kzz_C.dat", "road_Kzz_C.dat"},
    {"road_Kzz_C.dat", "road_Kzz_C.dat"},
    {"road_Kzz_C.dat", "road_Kzz_C.dat"},
    {"roadC3M.tvl", "roadC3M.tvl"},
    {"roadC4SS.tvl", "roadC4SS_2.tvl"},
    {"roadC4M.tvl", "roadC4M.tvl"},
    {"roadC4L.tvl", "roadC4L_2.tvl"},
    {"roadC5SS.tvl", "roadC5SS.tvl"},
    {"roadC5S.tvl", "roadC5S.tvl"},
    {"roadC5M.tvl", "roadC5M.tvl"},
    {"roadC1M.tvl", "roadC1M.tvl"},
    {"roadC1M.tvl", "roadC1M.tvl"},
    {"roadC1M.tvl", "roadC1M.tvl"},
    {"roadC7S.tvl", "roadC7S.tvl"},
    {"roadC7M.tvl", "roadC7M.tvl"},
    {"roadC7L.tvl", "roadC7L.tvl"},
    {"roadC8S.tvl", "roadC8S.tvl"},
    {"roadC8M.tvl", "roadC8M.tvl"},
    {"roadC8L.tvl", "roadC8L.tvl"},
    {"roadC1M.tvl", "roadC1M.tvl"},
    {"roadC1M.tvl", "roadC1M.tvl"},
    {"roadC1M.tvl", "roadC1M.tvl"},
};

// Road row of a course id (clamped to 0..26) and whether it is mirrored on access.
int AiGetRoadRowFor(int courseId, int* mirrored);

void AiInit(RaceContext* context);
void AiLoadRoad(int courseId);
void AiFreeRoad();
int AiGetNodeCount(int line);
uint32_t AiIsRoadOpen();
int AiGetRoadRow();
int AiGetMirrorFlag();
void AiGetNodePos(int line, int node, float out[3]);
void AiGetNodeDir(int line, int node, float out[3]);
float AiGetNodeSpeed(int line, int node);
int AiFindNearestNode(int line, const float point[3], int first, int end);
int AiFindNearestNodeAround(int line, const float point[3], int centre, int reach);
int AiFindNearestNeighbourNode(int line, int node, const float point[3]);
int AiUpdateQuarterMark(int state, int node);
void AiUnusedStub();

// Drivers: throttle, steering and action out.
void AiDriveLand(int n, float* throttle, float* steering, uint8_t* action);
void AiDriveLandBattle(int n, float* throttle, float* steering, uint8_t* action);
uint8_t AiSteerToPassRacerAhead(int n, float* steering);
uint8_t AiCanCatchRacerZero(int n, float* steering);
// point: x, z; segment: x0, z0, x1, z1. -1 when the foot is off the segment.
float AiGetDistanceToSegment(float* foot, const float point[2], const float segment[4]);
void AiDriveSea(int n, float* throttle, float* steering, uint8_t* action);
void AiDriveSeaNarrow(int n, float* throttle, float* steering, uint8_t* action);
void AiDriveSeaBattle(int n, float* throttle, float* steering, uint8_t* action);
void AiDriveSky(int n, float* throttle, float* steering, uint8_t* action);
void AiDriveSkyBattle(int n, float* throttle, float* steering, uint8_t* action);

// Course camera tables (the automatic view reads them).
int AiGetZoneAtNode(int node);
int AiGetGridCellValue(const float point[3]);
