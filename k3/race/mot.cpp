#pragma GCC diagnostic ignored "-Wunused-parameter"  // stand-ins
// Stand-in bodies until the module is built.
#include "k3/race/mot.h"

void MotMoveRacer(int n, RacerState* r, int rank, float steering) {}
void MotSavePose(const RacerState* r) {}
void MotRestorePose(RacerState* r) {}
float MotGetForwardSpeed(const RacerState* r, float throttle) { return 0.0f; }
float MotGetSideSpeed(const RacerState* r) { return 0.0f; }
float MotGetYawLand(const RacerState* r, float steering) { return 0.0f; }
float MotGetYawSea(const RacerState* r, float steering) { return 0.0f; }
float MotGetYawSky(const RacerState* r, float steering) { return 0.0f; }
float MotGetCurveYawRate(const float a[3], const float b[3], float speed) { return 0.0f; }
float MotGetCircumcircle2d(const float p0[2], const float p1[2], const float p2[2], float* out) { return 0.0f; }
float MotGetDrift(RacerState* r, float* yaw) { return 0.0f; }
void MotIntegratePosition(const RacerState* r, float out[3]) {}
void MotClampStep(float p[3]) {}
void MotUpdateCapsule(RacerState* r) {}
void MotStepForward(RacerState* r) {}
float MotProjectOnHeading(float x, float y, float z, const RacerState* r) { return 0.0f; }
void MotRotateHeading(const RacerState* r, float out[3]) {}
void MotFollowGroundLand(RacerState* r) {}
void MotFollowGroundLandFar(RacerState* r) {}
void MotFollowGroundSea() {}
void MotFollowGroundSeaFar() {}
void MotFollowGroundSky(RacerState* r) {}
void MotFollowGroundSkyFar(RacerState* r) {}
void MotGetFootprint(const RacerState* r, float out[4][3]) {}
void MotGetGripLand(uint8_t probeMode, float (*corners)[3], float* g0, float* g1, float* g2, float* g3) {}
void MotGetGripSky(float* g0, float* g1, float* g2) {}
float MotUpdateJumpArc(RacerState* r, float startHeight, float groundHeight, float roadHeight) { return 0.0f; }
int MotFitGroundPlane(const float corners[4][3], float out[3]) { return 0; }
bool MotHitWalls(RacerState* r, float yaw) { return false; }
void MotSlideOnWall(RacerState* r, const float normal[3], float yaw) {}
void MotBounceOffWall(const RacerState* r, const float normal[3], float* forward, float* side) {}
bool MotHitRacers(RacerState* r, int rank, float yaw) { return false; }
void MotExchangeImpulse(int zone, RacerState* a, RacerState* b) {}
void MotGetContactNormal(int zone, const float point[3], const RacerState* other, float out[3]) {}
void MotDeflectFromRacer(RacerState* r, const float normal[3]) {}
bool MotIsNearOnCourse(int a, int b, int window) { return false; }
int MotGetCourseDistance(int a, int b) { return 0; }
