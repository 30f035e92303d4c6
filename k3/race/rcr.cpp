#pragma GCC diagnostic ignored "-Wunused-parameter"  // stand-ins
// Stand-in bodies until the module is built.
#include "k3/race/rcr.h"

// Stand-ins until the module is built.
void RcrInit(RaceContext* context, const uint32_t padMap[kRcrMax]) {}
void RcrApplyParams(int mechId, int type, const float position[3], const float direction[3], RacerState* r) {}
void RcrReleaseAll() {}
void RcrStep(int n) {}
void RcrUpdateThrottle(int n) {}
void RcrUpdateRoadNodes(int n) {}
void RcrCountLap(int n) {}
void RcrFollowGround(int n) {}
void RcrEaseAngle(int n) {}
void RcrPushHistory(int n) {}
void RcrClearContacts() {}
void RcrRecordContacts() {}
void RcrReplayContacts() {}
void RcrSetClassFlag(int n) {}
RacerState* RcrGetState(int n) { return nullptr; }
float RcrGetSpeed(int n) { return 0.0f; }
void RcrSetSpeed(int n, float v) {}
float RcrGetSideSpeed(int n) { return 0.0f; }
void RcrSetSideSpeed(int n, float v) {}
float RcrGetPoseWord(int n) { return 0.0f; }
void RcrGetPosition(int n, float out[3]) {}
void RcrSetPosition(int n, const float in[3]) {}
void RcrGetDirection(int n, float out[3]) {}
void RcrSetDirection(int n, const float in[3]) {}
void RcrGetNormal(int n, float out[3]) {}
void RcrSetNormal(int n, const float in[3]) {}
float RcrGetHeight(int n) { return 0.0f; }
void RcrSetHeight(int n, float y) {}
void RcrAddHeight(int n, float dy) {}
float RcrGetHitRadius(int n) { return 0.0f; }
float RcrGetEasedAngle(int n) { return 0.0f; }
void RcrSetBodyImpulse(int n, int c, const float in[3]) {}
void RcrGetBodyPoint(int n, int c, float out[3]) {}
float RcrGetBodyRadius(int n, int c) { return 0.0f; }
int32_t RcrGetArea(int n) { return 0; }
RacerState* RcrFindByEntry(int rank) { return nullptr; }
uint8_t RcrGetReplayContactByRank(int rank) { return 0; }
void RcrDamage(int n, float amount, int cutIn) {}
void RcrSetDash(int n, int32_t v) {}
int32_t RcrGetDash(int n) { return 0; }
void RcrRequestSideStep(int n, int32_t v) {}
int32_t RcrGetSideStepRequest(int n) { return 0; }
void RcrTickSideStepCooldown(int n) {}
int32_t RcrGetSideStepCooldown(int n) { return 0; }
void RcrPlaceAtFixedPose(int n) {}
