// Racer motion: the motion sub-step, ground following with grip and jumps,
// and wall and racer contact. The three share the pose saved at the start of
// each motion step.
#pragma once

#include <cstdint>

struct RacerState;

// ---- motion step ------------------------------------------------------------------
void MotMoveRacer(int n, RacerState* r, int rank, float steering);
void MotSavePose(const RacerState* r);
void MotRestorePose(RacerState* r);
float MotGetForwardSpeed(const RacerState* r, float throttle);
float MotGetSideSpeed(const RacerState* r);
float MotGetYawLand(const RacerState* r, float steering);
float MotGetYawSea(const RacerState* r, float steering);
float MotGetYawSky(const RacerState* r, float steering);
float MotGetCurveYawRate(const float a[3], const float b[3], float speed);
// Points are x/z pairs; out: centre x, centre y, radius. -1.0 when collinear.
float MotGetCircumcircle2d(const float p0[2], const float p1[2], const float p2[2], float* out);
float MotGetDrift(RacerState* r, float* yaw);
void MotIntegratePosition(const RacerState* r, float out[3]);
void MotClampStep(float p[3]);
void MotUpdateCapsule(RacerState* r);
// Kept for the interface; the game does not call them.
void MotStepForward(RacerState* r);
float MotProjectOnHeading(float x, float y, float z, const RacerState* r);
void MotRotateHeading(const RacerState* r, float out[3]);

// ---- ground following -------------------------------------------------------------
void MotFollowGroundLand(RacerState* r);
void MotFollowGroundLandFar(RacerState* r);
void MotFollowGroundSea();
void MotFollowGroundSeaFar();
void MotFollowGroundSky(RacerState* r);
void MotFollowGroundSkyFar(RacerState* r);
void MotGetFootprint(const RacerState* r, float out[4][3]);
// corners may be null: then the ground values are written.
void MotGetGripLand(uint8_t probeMode, float (*corners)[3], float* g0, float* g1, float* g2,
                    float* g3);
void MotGetGripSky(float* g0, float* g1, float* g2);
float MotUpdateJumpArc(RacerState* r, float startHeight, float groundHeight, float roadHeight);
int MotFitGroundPlane(const float corners[4][3], float out[3]);

// ---- wall and racer contact -------------------------------------------------------
bool MotHitWalls(RacerState* r, float yaw);
void MotSlideOnWall(RacerState* r, const float normal[3], float yaw);
void MotBounceOffWall(const RacerState* r, const float normal[3], float* forward, float* side);
bool MotHitRacers(RacerState* r, int rank, float yaw);
void MotExchangeImpulse(int zone, RacerState* a, RacerState* b);
void MotGetContactNormal(int zone, const float point[3], const RacerState* other, float out[3]);
void MotDeflectFromRacer(RacerState* r, const float normal[3]);
bool MotIsNearOnCourse(int a, int b, int window);
int MotGetCourseDistance(int a, int b);
// Kept for the interface; the game does not call them. Springs of body capsules
// 1 and 2: a push across the heading, damping and a move step; their layout
// words are offset[0] rest value, offset[1] damping, spare[0..2] velocity,
// spare[3..5] previous start point.
void MotPushCapsules(RacerState* r, float value);
void MotDampCapsules(RacerState* r, float factor);
void MotMoveCapsules(RacerState* r);
// Signed angles in degrees from the x/z direction to the axes of capsules 1 and 2.
void MotGetCapsuleAngles(const RacerState* r, const float direction[2], float out[2]);
void MotUnusedStub();
