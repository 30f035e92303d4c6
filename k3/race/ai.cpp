#pragma GCC diagnostic ignored "-Wunused-parameter"  // stand-ins
// Stand-in bodies until the module is built.
#include "k3/race/ai.h"

int AiGetRoadRowFor(int courseId, int* mirrored) { return 0; }
void AiInit(RaceContext* context) {}
void AiLoadRoad(int courseId) {}
void AiFreeRoad() {}
int AiGetNodeCount(int line) { return 0; }
uint32_t AiIsRoadOpen() { return 0; }
int AiGetRoadRow() { return 0; }
int AiGetMirrorFlag() { return 0; }
void AiGetNodePos(int line, int node, float out[3]) {}
void AiGetNodeDir(int line, int node, float out[3]) {}
float AiGetNodeSpeed(int line, int node) { return 0.0f; }
int AiFindNearestNode(int line, const float point[3], int first, int end) { return -1; }
int AiFindNearestNodeAround(int line, const float point[3], int centre, int reach) { return -1; }
int AiFindNearestNeighbourNode(int line, int node, const float point[3]) { return -1; }
int AiUpdateQuarterMark(int state, int node) { (void)node; return state; }
void AiUnusedStub() {}
void AiDriveLand(int n, float* throttle, float* steering, uint8_t* action) {}
void AiDriveLandBattle(int n, float* throttle, float* steering, uint8_t* action) {}
uint8_t AiSteerToPassRacerAhead(int n, float* steering) { return 0; }
uint8_t AiCanCatchRacerZero(int n, float* steering) { return 0; }
float AiGetDistanceToSegment(float* foot, const float point[2], const float segment[4]) { return 0.0f; }
void AiDriveSea(int n, float* throttle, float* steering, uint8_t* action) {}
void AiDriveSeaNarrow(int n, float* throttle, float* steering, uint8_t* action) {}
void AiDriveSeaBattle(int n, float* throttle, float* steering, uint8_t* action) {}
void AiDriveSky(int n, float* throttle, float* steering, uint8_t* action) {}
void AiDriveSkyBattle(int n, float* throttle, float* steering, uint8_t* action) {}
int AiGetZoneAtNode(int node) { return 0; }
int AiGetGridCellValue(const float point[3]) { return 0; }
