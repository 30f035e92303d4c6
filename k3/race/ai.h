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

// ---- course cameras -----------------------------------------------------------------
// Keyed by the course row AiLoadRoad keeps. View values below 101 are race
// camera view modes; from 101 they name a fixed camera (FixedCameraTable key)
// or, in game mode 4, a camera cut (CameraCutTable id).

// Zones by line-0 node: value i from bound i - 1 (inclusive) to bound i.
struct AiZoneRow {
    int count;  // of bounds; 0: the row has no zones
    uint16_t bounds[19];
    uint16_t values[20];
};
inline constexpr AiZoneRow ZoneViewTable[8] = {
    {8, {21, 50, 77, 114, 145, 168, 210, 231}, {201, 11, 203, 204, 205, 206, 13, 208, 201}},
    {13, {10, 42, 74, 106, 138, 170, 202, 235, 265, 296, 328, 360, 392}, {301, 9, 303, 12, 305, 306, 307, 308, 13, 310, 13, 312, 313, 301}},
    {16, {18, 47, 75, 98, 121, 149, 179, 219, 261, 296, 326, 340, 372, 395, 419, 442}, {401, 402, 403, 404, 12, 406, 407, 408, 9, 411, 412, 413, 414, 415, 13, 417, 401}},
    {16, {20, 43, 66, 89, 102, 122, 142, 162, 188, 212, 242, 262, 282, 305, 325, 342}, {101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 9, 13, 111, 112, 113, 114, 101}},
    {19, {16, 48, 80, 123, 144, 176, 213, 240, 272, 303, 333, 364, 395, 422, 447, 475, 494, 544, 565}, {501, 502, 503, 504, 505, 506, 507, 508, 12, 510, 511, 512, 513, 15, 9, 516, 517, 518, 519, 501}},
    {5, {23, 53, 83, 113, 135}, {521, 522, 523, 524, 525, 521}},
    {5, {23, 53, 83, 113, 135}, {521, 522, 523, 524, 525, 521}},
    {5, {23, 53, 83, 113, 135}, {521, 522, 523, 524, 525, 521}},
};

// A fixed camera: eye and zoom.
struct AiCameraRecord {
    uint16_t key;
    float x, y, z;
    float zoom;
};
// Ascending keys; the closing 0 row is never matched.
inline constexpr int kAiFixedCameraCount = 80;
inline constexpr AiCameraRecord FixedCameraTable[kAiFixedCameraCount] = {
    {101, -1893.6f, 200.0f, -1763.2f, 8000.0f},
    {102, -1699.2f, 169.1f, -4172.9f, 20000.0f},
    {103, -163.4f, 450.4f, -5463.2f, 160000.0f},
    {104, 1657.8f, 84.899994f, -6461.4f, 500000.0f},
    {105, 3757.9f, 533.8f, -5794.5f, 15000.0f},
    {106, 3937.1f, 834.8f, -3856.3f, 20000.0f},
    {107, 2378.6f, 495.9f, -2486.6f, 10000.0f},
    {108, 1118.1f, 449.1f, -921.1f, 60000000.0f},
    {109, 1381.7f, 721.1f, 1065.4f, 10000.0f},
    {110, 2720.0f, 556.8f, 3957.3f, 100000.0f},
    {111, -3058.4f, 205.6f, 6099.8f, 100000.0f},
    {112, -3924.9f, 30.0f, 4321.7f, 2000000.0f},
    {113, -2791.5f, 200.0f, 2855.8f, 800000.0f},
    {114, -2384.4f, 10.0f, 701.2f, 10000000.0f},
    {201, -3150.0f, 238.0f, -2240.0f, 6000.0f},
    {202, -3200.0f, 237.0f, -5850.0f, 500000000.0f},
    {203, 300.0f, 67.0f, -5800.0f, 500000000.0f},
    {204, 900.0f, 176.0f, -3100.0f, 50000.0f},
    {205, 1850.0f, 51.0f, 400.0f, 5000.0f},
    {206, 1350.0f, 44.0f, 3550.0f, 500000000.0f},
    {207, -1450.0f, 537.0f, 4550.0f, 50000000.0f},
    {208, -3050.0f, 40.0f, 1950.0f, 5000000.0f},
    {209, -3400.0f, 40.0f, -950.0f, 500000.0f},
    {301, -7120.0f, -77.0f, -204.0f, 5000.0f},
    {302, -6800.0f, -181.0f, 3200.0f, 500000.0f},
    {303, -3910.0f, -15.0f, 5600.0f, 5000000.0f},
    {304, -800.0f, 4.0f, 4600.0f, 50000.0f},
    {305, 2600.0f, 200.0f, 3900.0f, 500000000.0f},
    {306, 4872.0f, -628.0f, 1442.0f, 10000.0f},
    {307, 6000.0f, -1491.0f, -1200.0f, 50000000.0f},
    {308, 5600.0f, -887.0f, -4806.0f, 5000000.0f},
    {309, 3299.0f, -98.0f, -7000.0f, 50000000.0f},
    {310, 100.0f, 340.0f, -6100.0f, 500000000.0f},
    {311, -2900.0f, -25.0f, -5000.0f, 50000.0f},
    {312, -6200.0f, -58.0f, -5000.0f, 50000000.0f},
    {313, -6700.0f, -171.0f, -1800.0f, 50000000.0f},
    {401, 2000.0f, 106.0f, 3500.0f, 6000.0f},
    {402, 6200.0f, 106.0f, 2800.0f, 500000.0f},
    {403, 8066.0f, 706.0f, 900.0f, 50000.0f},
    {404, 10139.0f, 106.0f, -750.0f, 50000000.0f},
    {405, 8942.0f, 8.0f, -3209.0f, 500000.0f},
    {406, 6229.0f, -24.0f, -4163.0f, 5000000.0f},
    {407, 3162.0f, -222.0f, -4446.0f, 5000.0f},
    {408, 0.0f, 309.0f, -4200.0f, 5000000.0f},
    {409, -3024.0f, 435.0f, -5486.0f, 50000.0f},
    {410, -6300.0f, 435.0f, -5300.0f, 50000000.0f},
    {411, -6100.0f, 933.0f, -4300.0f, 10000000.0f},
    {412, -6550.0f, 217.0f, 581.0f, 500000.0f},
    {413, -6348.0f, 8.0f, 3078.0f, 500000.0f},
    {414, -4451.0f, 206.0f, 4758.0f, 5000000.0f},
    {415, -2900.0f, 8.0f, 7100.0f, 50000000.0f},
    {416, -1500.0f, 506.0f, 5070.0f, 10000.0f},
    {417, 996.0f, 8.0f, 3859.0f, 500000000.0f},
    {418, 2750.0f, 8.0f, 3850.0f, 500000.0f},
    {501, 6500.0f, 570.0f, -300.0f, 6000.0f},
    {502, 5800.0f, 614.0f, -4017.0f, 500000.0f},
    {503, 4400.0f, 416.0f, -6700.0f, 50000.0f},
    {504, 2000.0f, 1214.0f, -6100.0f, 5000000.0f},
    {505, -1613.0f, 541.0f, -5313.0f, 500000.0f},
    {506, -4364.0f, 418.0f, -7055.0f, 5000.0f},
    {507, -7193.0f, 914.0f, -9500.0f, 50000000.0f},
    {508, -9341.0f, 515.0f, -6491.0f, 5000000.0f},
    {509, -8849.0f, 311.0f, -3194.0f, 50000.0f},
    {510, -6418.0f, 262.0f, -1484.0f, 5000000.0f},
    {511, -3400.0f, 376.0f, -400.0f, 10000.0f},
    {512, -3800.0f, 643.0f, 2700.0f, 50000000.0f},
    {513, -2600.0f, 418.0f, 5940.0f, 5000.0f},
    {514, -100.0f, 614.0f, 7856.0f, 5000000.0f},
    {515, -400.0f, 392.0f, 10387.0f, 50000.0f},
    {516, 2353.0f, 474.0f, 11500.0f, 500000.0f},
    {517, 5500.0f, 684.0f, 10459.0f, 5000000.0f},
    {518, 6300.0f, 450.0f, 7421.0f, 5000.0f},
    {519, 5200.0f, 675.0f, 4221.0f, 50000000000.0f},
    {520, 6080.0f, 442.0f, 600.0f, 500000.0f},
    {521, 1000.0f, 210.0f, -1000.0f, 10000.0f},
    {522, -2000.0f, 700.0f, -2000.0f, 30000.0f},
    {523, -3200.0f, 100.0f, -300.0f, 10000.0f},
    {524, -1200.0f, 50.0f, 900.0f, 50000.0f},
    {525, 800.0f, 200.0f, 800.0f, 80000.0f},
    {0, 0.0f, 0.0f, 0.0f, 0.0f},
};

// The cameras of the combat-mode demo cuts, three groups of sixteen.
struct AiCameraCut {
    uint32_t id;
    float x, y, z;
    float zoom;
};
inline constexpr int kAiCameraCutCount = 48;
inline constexpr AiCameraCut CameraCutTable[kAiCameraCutCount] = {
    {1000, -2100.0f, 400.0f, -1900.0f, 5000.0f},
    {1001, -1000.0f, 400.0f, -2300.0f, 150000.0f},
    {1002, 650.0f, 400.0f, -2300.0f, 1000000.0f},
    {1003, 2000.0f, 400.0f, -2000.0f, 50000.0f},
    {1004, -2400.0f, 400.0f, -850.0f, 500000.0f},
    {1005, -650.0f, 400.0f, -900.0f, 5000.0f},
    {1006, 700.0f, 400.0f, -900.0f, 90000.0f},
    {1007, 2300.0f, 400.0f, -900.0f, 5000000.0f},
    {1008, -2400.0f, 400.0f, 850.0f, 80000.0f},
    {1009, -1300.0f, 300.0f, 850.0f, 200000.0f},
    {1010, 700.0f, 300.0f, 1500.0f, 30000000.0f},
    {1011, 2250.0f, 400.0f, 750.0f, 8000.0f},
    {1012, -2050.0f, 400.0f, 2200.0f, 500000.0f},
    {1013, -850.0f, 400.0f, 2650.0f, 100000000.0f},
    {1014, 750.0f, 100.0f, 2400.0f, 100000.0f},
    {1015, 1900.0f, 400.0f, 2300.0f, 50000.0f},
    {2000, -2100.0f, 400.0f, -1900.0f, 5000.0f},
    {2001, -1000.0f, 400.0f, -2300.0f, 150000.0f},
    {2002, 650.0f, 400.0f, -2300.0f, 1000000.0f},
    {2003, 2000.0f, 400.0f, -2000.0f, 50000.0f},
    {2004, -2400.0f, 400.0f, -850.0f, 500000.0f},
    {2005, -650.0f, 400.0f, -900.0f, 5000.0f},
    {2006, 700.0f, 400.0f, -900.0f, 90000.0f},
    {2007, 2300.0f, 400.0f, -900.0f, 1000000.0f},
    {2008, -2400.0f, 400.0f, 850.0f, 80000.0f},
    {2009, -1300.0f, 300.0f, 850.0f, 200000.0f},
    {2010, 300.0f, 300.0f, 1500.0f, 15000.0f},
    {2011, 2250.0f, 50.0f, 750.0f, 8000.0f},
    {2012, -2050.0f, 400.0f, 2200.0f, 500000.0f},
    {2013, -850.0f, 400.0f, 2650.0f, 100000000.0f},
    {2014, 750.0f, 100.0f, 2400.0f, 100000.0f},
    {2015, 1900.0f, 400.0f, 2300.0f, 50000.0f},
    {3000, -2100.0f, 400.0f, -1900.0f, 5000.0f},
    {3001, -1000.0f, 400.0f, -2300.0f, 150000.0f},
    {3002, 650.0f, 400.0f, -2300.0f, 1000000.0f},
    {3003, 2000.0f, 400.0f, -2000.0f, 50000.0f},
    {3004, -2400.0f, 400.0f, -850.0f, 500000.0f},
    {3005, -650.0f, 400.0f, -900.0f, 5000.0f},
    {3006, 700.0f, 400.0f, -900.0f, 90000.0f},
    {3007, 2300.0f, 400.0f, -900.0f, 5000000.0f},
    {3008, -2400.0f, 400.0f, 850.0f, 80000.0f},
    {3009, -1300.0f, 300.0f, 850.0f, 200000.0f},
    {3010, 700.0f, 300.0f, 1500.0f, 10000.0f},
    {3011, 2250.0f, 400.0f, 750.0f, 8000.0f},
    {3012, -2050.0f, 400.0f, 2200.0f, 500000.0f},
    {3013, -850.0f, 400.0f, 2650.0f, 100000000.0f},
    {3014, 750.0f, 100.0f, 2400.0f, 100000.0f},
    {3015, 1900.0f, 400.0f, 2300.0f, 50000.0f},
};

// The arena grids of course rows 5, 6 and 7: cell = column + row x columns.
struct AiCameraGrid {
    int32_t columns, rows;
    float xMin, xMax, zMin, zMax;
    int32_t cells[35];
};
inline constexpr AiCameraGrid CameraGridTable[3] = {
    {5, 5, -3300.0f, 3100.0f, -3450.0f, 3500.0f, {1011, 1005, 1005, 1007, 1007, 1011, 8, 1010, 13, 1007, 1012, 1010, 1011, 9, 1010, 1012, 11, 12, 1009, 1010, 1012, 1012, 1011, 1011, 1011}},
    {5, 5, -4100.0f, 4100.0f, -4100.0f, 4100.0f, {1005, 1005, 1005, 1007, 1007, 1011, 8, 1005, 13, 1007, 1011, 9, 1010, 2011, 1007, 1012, 11, 1010, 12, 1011, 1012, 1012, 1011, 1011, 1011}},
    {7, 5, -3850.0f, 3800.0f, -5800.0f, 5400.0f, {1005, 1005, 1005, 1005, 2007, 2007, 2007, 1011, 1011, 8, 3010, 9, 2007, 2007, 1011, 1011, 1010, 3010, 3010, 2007, 2007, 1012, 1012, 11, 1010, 15, 1011, 1011, 1012, 1012, 1012, 1011, 1011, 1011, 1011}},
};

// The cuts of the combat-mode demo by race timer: the step holds below its
// end (the last step runs on).
struct AiCutStep {
    int32_t below;
    int32_t value;
    int32_t racer;
};
inline constexpr int32_t kAiCutEnd = 0x7FFFFFFF;
inline constexpr int kAiCutRows = 4;  // course rows 5, 6, 7, then every other row
inline constexpr AiCutStep CameraCutSchedule[kAiCutRows][17] = {
    {{150, 1011, 0}, {300, 1011, 1}, {450, 8, 0}, {600, 10, 1}, {750, 1011, 0}, {900, 1002, 1}, {1050, 1002, 0}, {1200, 8, 1}, {1350, 14, 0}, {1440, 14, 1}, {1530, 10, 0}, {1620, 10, 1}, {1710, 1011, 0}, {1800, 7, 1}, {1890, 12, 0}, {kAiCutEnd, 1009, 1}},
    {{60, 2011, 0}, {120, 1005, 1}, {180, 1007, 0}, {240, 1011, 1}, {300, 1007, 0}, {360, 12, 1}, {450, 1005, 0}, {540, 1007, 1}, {630, 7, 0}, {720, 7, 1}, {780, 2011, 0}, {840, 1011, 1}, {900, 10, 0}, {960, 1005, 1}, {1020, 1005, 0}, {1080, 1011, 1}, {kAiCutEnd, 13, 0}},
    {{90, 3010, 0}, {180, 3010, 1}, {330, 8, 0}, {390, 8, 1}, {450, 3010, 0}, {540, 3010, 1}, {630, 3010, 0}, {kAiCutEnd, 3010, 1}},
    {{300, 1001, 0}, {600, 8, 1}, {900, 1002, 0}, {1200, 8, 1}, {1500, 1003, 0}, {1650, 12, 1}, {1830, 1005, 0}, {kAiCutEnd, 0, 0}},
};

// Orbit distance and height by course row (rows past the list: the last pair).
struct AiOrbitRow {
    float distance, height;
};
inline constexpr AiOrbitRow CameraDistanceTable[9] = {
    {150.0f, 30.0f},
    {150.0f, 80.0f},
    {220.0f, 130.0f},
    {90.0f, 30.0f},
    {300.0f, 120.0f},
    {500.0f, 50.0f},
    {1500.0f, 30.0f},
    {1200.0f, 60.0f},
    {90.0f, 30.0f},
};

// View value of the zone holding a line-0 node; below 0 counts as below the
// first bound. 0 on a row without zones.
int AiGetZoneAtNode(int node);
// Eye and zoom of a fixed camera (flag always 0); unchanged for a key not in
// the table. A cut to another camera resets the trails of racers 0 and 1.
void AiGetFixedCamera(int key, float eye[3], uint8_t* flag, float* zoom);
// Eye and zoom of a demo cut camera; unchanged for an id not in the table.
void AiGetCameraCutPos(int racer, int id, float eye[3], uint8_t* flag, float* zoom);
// View value of the demo cut at race timer t; the watched racer when asked.
int AiGetCameraCut(int32_t t, int32_t* racer);
uint8_t AiGetCameraDistance(float* distance, float* height);
// View value of the arena grid cell under the point (x, z); 0 on a row
// without a grid.
int AiGetGridCellValue(const float point[3]);
int AiFindKeyU16(int value, const uint16_t* table, int length);
// How many of the n ascending bounds are not above the value.
int AiFindIntervalU16(int value, const uint16_t* bounds, int n);
