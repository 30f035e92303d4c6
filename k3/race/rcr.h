// Racer records and the racer step: the simulation state of every racer, the
// starting grid, release, road-node tracking, laps, history and contacts.
#pragma once

#include <cstdint>

struct RaceContext;

// A body capsule. Capsule 0 is the racer's collision body; capsules 1 and 2
// only ever receive impulses.
struct RacerCapsule {
    float radius;
    float length;
    float offset[2];     // spare
    float axis[3];       // capsule 0: the heading
    float start[3];      // capsule 0: the lock-on aim point too
    float spare[6];
    float impulse[3];    // written by hit reactions
    float spare2[2];
};
static_assert(sizeof(RacerCapsule) == 84);

// One racer. Subsystem 4 reads it directly and changes it only through the
// accessors below.
struct RacerState {
    uint8_t computer;        // 1 driven by the computer or a replay
    uint32_t assist;         // drift counter-steer on while 1
    float massDivisor;
    float turnCoef;
    float maxSpeed;
    float contactMassA;
    float contactMassB;      // always 5.0
    float heading[3];
    float normal[3];         // ground normal
    float pos[3];
    float speed;
    float sideSpeed;
    float footprint[4][3];
    float grip[4];
    int32_t lap;
    int32_t node[2];         // filtered nearest node on lines 0 and 1
    int32_t prevNode[2];
    int32_t rawNode[2];      // nearest node by neighbour search
    int32_t prevRawNode[2];
    int32_t nodeGap;         // written by the land driver
    int32_t areaId;
    uint8_t wrongWay;
    float yawRate;
    float poseWord[2];
    float throttle;          // effective throttle of the sub-step
    uint8_t subStepFlag;
    int32_t spare0;
    int32_t dashFrames;
    float bank;
    uint8_t contact;         // racer-contact flag of the sub-step
    float startSpeed;        // speed at the start of the sub-step
    float spare1[2];         // [1]: height of the sea airborne test
    float pitch;
    float spare2;
    uint8_t jump;            // flying a jump arc
    int32_t arcFrames;
    float arcBase;
    float arcUpSpeed;
    int32_t airborne;        // frames of the current flight
    int32_t lastFlight;      // length of the flight that ended this frame
    uint8_t jumpRamp;
    float easedAngle;        // body twist, -55..55 degrees
    float capHeight;         // capsule height offset
    float capHalfLength;
    RacerCapsule body[3];
    float hitRadius;
    uint8_t released;
    uint8_t finishArea;
    uint8_t event8;
    uint8_t probeMode;
    uint8_t event32;
    int32_t spare3;
    int32_t contactHold;
    float drift;
    float prevDrift;
    float brake;
    float driftScale;        // always 1.0
    float wallFactor;        // speed kept after a wall hit
    int32_t historyIndex;    // slot of the newest history entry
    float history[4][3];
    float capHistory[3][4][3];
    float energy;
    int32_t dash;
    int32_t sideStepRequest;
    int32_t sideStepCooldown;
};
static_assert(sizeof(RacerState) == 784);

inline constexpr int kRcrMax = 10;

// Starting grid of each course id: start point and grid direction.
struct RcrGridRow {
    float start[3];
    float dir[3];
};
inline constexpr RcrGridRow RcrGridTable[27] = {
    {{-3400, 0, -1050}, {0, 0, -1}},
    {{-7000, 100, -670}, {0, 0, 1}},
    {{2850, 100, 3850}, {1, 0, 0}},
    {{-2400, 0, -100}, {0, 0, -1}},
    {{6080, 0, 500}, {0, 0, -1}},
    {{3400, 0, -1050}, {0, 0, -1}},
    {{7000, 100, -670}, {0, 0, 1}},
    {{-2850, 100, 3850}, {-1, 0, 0}},
    {{2400, 0, -100}, {0, 0, -1}},
    {{-6080, 0, 500}, {0, 0, -1}},
    {{150, 1000, 50}, {1, 0, 0}},
    {{500, 0, 0}, {-1, 0, 0}},
    {{0, 0, 50}, {0, 0, 1}},
    {{-1900, 100, 4450}, {1, 0, 0}},
    {{0, 100, 4520}, {1, 0, 0}},
    {{-1000, 100, -1000}, {-1, 0, 0}},
    {{0, 100, 0}, {1, 0, 0}},
    {{0, 100, 0}, {-1, 0, 0}},
    {{0, 300, 0}, {1, 0, 0}},
    {{0, 300, 0}, {1, 0, 0}},
    {{0, 300, -8430}, {0, 0, -1}},
    {{-9240, 4000, -4480}, {1, 0, 0}},
    {{1180, 2000, -7360}, {0, 0, -1}},
    {{-13800, 1000, 13937}, {-1, 0, 0}},
    {{0, 100, 0}, {-1, 0, 0}},
    {{0, 100, 0}, {1, 0, 0}},
    {{0, 100, 0}, {0, 0, 0}},
};

// Set-up and step.
void RcrInit(RaceContext* context, const uint32_t padMap[kRcrMax]);
void RcrApplyParams(int mechId, int type, const float position[3], const float direction[3],
                    RacerState* r);
void RcrReleaseAll();
void RcrStep(int n);
void RcrUpdateThrottle(int n);
void RcrUpdateRoadNodes(int n);
void RcrCountLap(int n);
void RcrFollowGround(int n);
void RcrEaseAngle(int n);
void RcrPushHistory(int n);
void RcrClearContacts();
void RcrRecordContacts();
void RcrReplayContacts();
void RcrSetClassFlag(int n);

// Accessors; none checks the racer index.
RacerState* RcrGetState(int n);
float RcrGetSpeed(int n);
void RcrSetSpeed(int n, float v);
float RcrGetSideSpeed(int n);
void RcrSetSideSpeed(int n, float v);
float RcrGetPoseWord(int n);
void RcrGetPosition(int n, float out[3]);
void RcrSetPosition(int n, const float in[3]);
void RcrGetDirection(int n, float out[3]);
void RcrSetDirection(int n, const float in[3]);
void RcrGetNormal(int n, float out[3]);
void RcrSetNormal(int n, const float in[3]);
float RcrGetHeight(int n);
void RcrSetHeight(int n, float y);
void RcrAddHeight(int n, float dy);
float RcrGetHitRadius(int n);
float RcrGetEasedAngle(int n);
void RcrSetBodyImpulse(int n, int c, const float in[3]);
void RcrGetBodyPoint(int n, int c, float out[3]);
float RcrGetBodyRadius(int n, int c);
int32_t RcrGetArea(int n);
RacerState* RcrFindByEntry(int rank);
uint8_t RcrGetReplayContactByRank(int rank);
void RcrDamage(int n, float amount, int cutIn);
void RcrSetDash(int n, int32_t v);
int32_t RcrGetDash(int n);
void RcrRequestSideStep(int n, int32_t v);
int32_t RcrGetSideStepRequest(int n);
void RcrTickSideStepCooldown(int n);
int32_t RcrGetSideStepCooldown(int n);
void RcrPlaceAtFixedPose(int n);
