// The library's one camera: look-at, perspective, viewport, and an extra
// placement in the camera's own frame.
#pragma once

#include <cstdint>

struct Camera {
    uint32_t reserved;
    float eye[3];
    float target[3];
    float up[3];
    float fovy;
    float nearPlane;
    float farPlane;
    float viewport[4];  // x, y, width, height; origin bottom left
    float centerX, centerY;
    float depthMid;
    float halfWidth, halfHeight;
    float depthHalf;
    float extraPosition[3];
    float extraAngles[3];
};

// One key of a camera path, 48 bytes as stored.
struct CameraKey {
    uint32_t header;
    float eye[3];
    uint32_t kind;  // 0 look-at key, 1 angle key
    float abc[3];   // kind 0: target; kind 1: extra angles
    float up[3];
    float fovy;
};
static_assert(sizeof(CameraKey) == 48);

struct CameraPath {
    uint32_t id;
    uint32_t keyCount;
    CameraKey* keys;
    uint32_t pathCount;
};

void CamReset();
void CamResetToClient();
void CamGet(Camera* out);
void CamSet(const Camera* in);
void CamSetEye(float x, float y, float z);
void CamSetEyeArray(const float v[3]);
void CamSetTarget(float x, float y, float z);
void CamSetTargetArray(const float v[3]);
void CamSetUp(float x, float y, float z);
void CamSetUpArray(const float v[3]);
void CamSetPosition(float x, float y, float z);
void CamSetPositionArray(const float v[3]);
void CamAddPosition(float x, float y, float z);
void CamAddPositionArray(const float v[3]);
void CamSetAngles(float x, float y, float z);
void CamSetAnglesArray(const float v[3]);
void CamAddAngles(float x, float y, float z);
void CamAddAnglesArray(const float v[3]);
void CamMove(float x, float y, float z);
void CamMoveArray(const float v[3]);
void CamTurnTarget(float degrees, int axis);
void CamOrbitEye(float degrees, int axis);
void CamRoll(float degrees);
void CamSetPerspective(float fovy, float nearPlane, float farPlane);
void CamSetViewport(int x, int y, int width, int height);
void CamGetViewport(int* x, int* y, int* width, int* height);
void CamApply();
void CamUpdateDerived();
void CamSetFromPath(const CameraPath* path, float t);
