// The race camera: a chase eye per human player that follows its racer, and
// the view of each viewport (chase, start swing, finish, orbit, low and side
// views, course cameras) loaded into the library camera.
#pragma once

#include <cstdint>

struct RaceContext;

inline constexpr int kRcamCameras = 4;

// Near and far planes of every race view.
inline constexpr float kRcamNear = 2.0f;
inline constexpr float kRcamFar = 65535.0f;

// Chase presets by mech id 0..11 and preset 0..3: back (used x 10), height and
// target height (both used x 24).
struct RcamChaseRow {
    float back[4];
    float height[4];
    float targetHeight[4];
};
inline constexpr RcamChaseRow RcamChaseTable[12] = {
    {{0.5f, 9.5f, 13.0f, 14.0f}, {2.0f, 4.1f, 5.2f, 6.5f}, {2.0f, 3.0f, 3.0f, 3.5f}},     // 0
    {{0.5f, 9.5f, 13.0f, 14.0f}, {2.0f, 4.1f, 5.2f, 6.5f}, {2.0f, 3.0f, 3.0f, 3.5f}},     // 1
    {{0.5f, 9.5f, 16.0f, 17.0f}, {3.0f, 5.1f, 6.2f, 7.5f}, {3.0f, 4.0f, 4.0f, 4.5f}},     // 2
    {{0.5f, 9.0f, 12.5f, 13.0f}, {2.0f, 4.1f, 5.2f, 6.5f}, {2.0f, 2.7f, 2.7f, 3.2f}},     // 3
    {{0.5f, 10.5f, 16.0f, 17.0f}, {4.0f, 6.1f, 7.2f, 8.5f}, {4.0f, 5.0f, 5.0f, 5.5f}},    // 4
    {{0.5f, 6.8f, 12.5f, 13.5f}, {1.4f, 3.1f, 4.7f, 6.0f}, {1.4f, 2.6f, 3.5f, 4.5f}},     // 5
    {{0.5f, 6.8f, 12.5f, 13.5f}, {1.4f, 3.1f, 4.7f, 6.0f}, {1.4f, 2.6f, 3.5f, 4.5f}},     // 6
    {{0.5f, 9.5f, 13.0f, 14.0f}, {2.5f, 4.1f, 5.2f, 6.5f}, {2.5f, 3.0f, 3.0f, 3.5f}},     // 7
    {{0.5f, 9.5f, 13.0f, 14.0f}, {2.5f, 4.1f, 5.2f, 6.5f}, {2.5f, 3.0f, 3.0f, 3.5f}},     // 8
    {{0.5f, 10.5f, 16.0f, 17.0f}, {4.0f, 6.1f, 7.2f, 8.5f}, {4.0f, 5.0f, 5.0f, 5.5f}},    // 9
    {{0.5f, 9.5f, 13.0f, 14.0f}, {2.0f, 4.1f, 5.2f, 6.5f}, {2.0f, 3.0f, 3.0f, 3.5f}},     // 10
    {{0.5f, 9.5f, 13.0f, 14.0f}, {2.0f, 4.1f, 5.2f, 6.5f}, {2.0f, 3.0f, 3.0f, 3.5f}},     // 11
};

// A camera: what the last view application read back.
struct RcamCamera {
    float eye[3];
    float dir[3];  // unit view direction
    int32_t followed;  // racer index
    float velocity[3];  // change of the eye over the last unpaused view
    float speed;        // 3 x its length
    float fov;          // degrees, as last given to the perspective
    uint8_t covered;    // event flag 32 of the ground under the eye
};

// The working chase eye of a camera and its offsets.
struct RcamChase {
    float eye[3];
    float wantedBack, back;  // horizontal distance behind the racer
    float wantedHeight, height;  // above the ground under the eye
    float wantedTargetHeight, targetHeight;  // of the look-at point above the racer
    uint8_t swinging;
    float swingLag;       // degrees: the largest angle left over in this swing
    float lastSwingStep;  // degrees
    int32_t swingSide;    // 0 or 1: the way the last step turned
    uint8_t spareFlag;
    float spare[4];
    float dashFov;  // degrees, widened while the racer dashes
};

// Copies of camera n's records (zeros for n outside 0..3), for tests and tools.
struct RcamState {
    RcamCamera camera;
    RcamChase chase;
};

// Program start: the library camera reset with a 20-degree projection.
void RcamSetDefaultProjection();
void RcamInit(RaceContext* context);
// The chase eye of camera n follows its racer (race step, each human).
void RcamUpdateFollow(int camera);
// Eye, target and field of view of camera n's viewport, loaded and read back.
void RcamApplyView(int camera);
// The wanted chase offsets of camera n's racer's view mode 0..3.
void RcamResetOffsets(int camera);
// 0 draw the racer at that point, 6 do not. The heading is not read.
int32_t RcamGetLodLevel(int viewport, const float point[3], const float heading[3]);
// Viewport number 1..count (1-based) of a layout of count 1 or 2; number 1 of
// two is the upper half.
void RcamSetViewport(int32_t count, int32_t number);
// By racer: the first camera following it. Untouched outputs when none does.
void RcamGetEyeAndDir(int racer, float eye[3], float dir[3]);
// Speed 0 and the velocity untouched when no camera follows the racer.
void RcamGetVelocity(int racer, float* speed, float velocity[3]);
// Whether the ground under the eye is covered (event flag 32); 0 when no
// camera follows the racer.
uint8_t RcamGetZone(int racer);
// 1 while camera n's chase offsets hold their wanted values.
uint8_t RcamIsSettled(int camera);

// Unused by the game.
int32_t RcamGetFollowedRacer(int camera);
int32_t RcamGetFollowedNode(int camera);
void RcamGetCameraDir(int camera, float dir[3]);
void RcamGetCameraEyeAndDir(int camera, float eye[3], float dir[3]);
void RcamTransformPoint(int camera, const float point[3], float out[3]);
void RcamTransformDir(int camera, const float dir[3], float out[3]);
void RcamSetOriginView();
void RcamSetFixedView();

// A copy of camera n's records (zeros for n outside 0..3).
RcamState RcamGetState(int camera);
// Places camera n's chase eye (tests set up a step from a known eye).
void RcamSetChaseEye(int camera, const float eye[3]);
