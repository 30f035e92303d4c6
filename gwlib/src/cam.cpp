/*
 * Keeps one global camera record and turns it into OpenGL's projection and modelview matrices. The
 * small setters, moves and turns change only the record, so they show after the next CamApply,
 * while CamSetPerspective and CamSetViewport also call OpenGL at once. The values derived from the
 * viewport and the clip planes are worked out again by the functions that change those.
 * CamSetFromPath fills the record from a key path and applies it itself.
 */
#include "gwlib/src/cam.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <cmath>

#include "gwlib/src/gfx.h"
#include "gwlib/src/mth.h"
#include "gwlib/src/obj.h"
#include "gwlib/src/prim.h"

namespace {
// The centres build on the half sizes, so those come first. A 640 by 480 viewport at 0, 0 gives
// halves and centre of 320 and 240; planes 1 and 65535 give depthHalf 32767 and depthMid 32768.
constexpr Camera Derived(Camera c) {
    c.halfWidth = 0.5f * c.viewport[2];
    c.halfHeight = 0.5f * c.viewport[3];
    c.depthHalf = (c.farPlane - c.nearPlane) * 0.5f;
    c.centerX = c.viewport[0] + c.halfWidth;
    c.centerY = c.viewport[1] + c.halfHeight;
    c.depthMid = (c.farPlane + c.nearPlane) * 0.5f;
    return c;
}

// Derived values filled in, so the record is whole from program start.
constexpr Camera kDefaultCamera = Derived({.reserved = 0,
                                           .eye = {0, 0, 0},
                                           .target = {0, 0, -1},
                                           .up = {0, 1, 0},
                                           .fovy = 30,
                                           .nearPlane = 1,
                                           .farPlane = 65535,
                                           .viewport = {0, 0, 640, 480},
                                           .centerX = 0,
                                           .centerY = 0,
                                           .depthMid = 0,
                                           .halfWidth = 0,
                                           .halfHeight = 0,
                                           .depthHalf = 0,
                                           .extraPosition = {0, 0, 0},
                                           .extraAngles = {0, 0, 0}});
Camera g_cam = kDefaultCamera;

// Turns (a, b) of p relative to centre (ca, cb) by c, s.
void Turn(float& a, float& b, float ca, float cb, float c, float s) {
    // Both differences are taken before a is written, since b's result needs the old a. With c = 0
    // and s = 1 about the origin, (1, 0) becomes (0, 1).
    const float da = a - ca, db = b - cb;
    a = ca + da * c - db * s;
    b = cb + da * s + db * c;
}

// Turns `moving` about `pivot` and the up vector with it.
void TurnAbout(float moving[3], const float pivot[3], float degrees, int axis) {
    // A zero angle returns early so the stored floats stay exactly as they were; an unknown axis
    // changes nothing.
    if (degrees == 0.0f || axis < 0 || axis > 2) return;
    const double th = degrees * kMthPi / 180.0;
    const float c = float(std::cos(th)), s = float(std::sin(th));
    // Up is a direction, so it turns about the origin and not about the pivot. Turning it by the
    // same angle keeps its relation to the line of sight.
    float* up = g_cam.up;
    switch (axis) {
    case 0:  // about x: (y, z)
        Turn(moving[1], moving[2], pivot[1], pivot[2], c, s);
        Turn(up[1], up[2], 0, 0, c, s);
        break;
    case 1:  // about y: x' = x c + z s, z' = -x s + z c
        // The pair goes in as (z, x), which gives the signs above: 90 degrees carries +z to +x.
        // Passing (x, z) would turn the other way.
        Turn(moving[2], moving[0], pivot[2], pivot[0], c, s);
        Turn(up[2], up[0], 0, 0, c, s);
        break;
    case 2:  // about z: (x, y)
        Turn(moving[0], moving[1], pivot[0], pivot[1], c, s);
        Turn(up[0], up[1], 0, 0, c, s);
        break;
    }
}
}  // namespace

void CamReset() {
    g_cam = kDefaultCamera;
    CamUpdateDerived();
}

// Only the record takes the client size here; glViewport is not called.
void CamResetToClient() {
    g_cam = kDefaultCamera;
    int w, h;
    GfxGetClientSize(&w, &h);
    g_cam.viewport[0] = 0;
    g_cam.viewport[1] = 0;
    g_cam.viewport[2] = float(w);
    g_cam.viewport[3] = float(h);
    CamUpdateDerived();
}

void CamGet(Camera* out) {
    if (out) *out = g_cam;
}

// The caller's derived fields are overwritten, so they need not be right, but its viewport and
// planes must be. OpenGL sees the new camera at the next CamApply.
void CamSet(const Camera* in) {
    if (!in) return;
    g_cam = *in;
    CamUpdateDerived();
}

// None of the setters from here to CamAddAnglesArray touches a field that Derived reads, so they
// skip CamUpdateDerived.
void CamSetEye(float x, float y, float z) { MthSet3(g_cam.eye, x, y, z); }
void CamSetEyeArray(const float v[3]) { MthSet3(g_cam.eye, v[0], v[1], v[2]); }
void CamSetTarget(float x, float y, float z) { MthSet3(g_cam.target, x, y, z); }
void CamSetTargetArray(const float v[3]) { MthSet3(g_cam.target, v[0], v[1], v[2]); }
void CamSetUp(float x, float y, float z) { MthSet3(g_cam.up, x, y, z); }
void CamSetUpArray(const float v[3]) { MthSet3(g_cam.up, v[0], v[1], v[2]); }
void CamSetPosition(float x, float y, float z) { MthSet3(g_cam.extraPosition, x, y, z); }
void CamSetPositionArray(const float v[3]) { MthSet3(g_cam.extraPosition, v[0], v[1], v[2]); }
void CamAddPosition(float x, float y, float z) { MthAdd3(g_cam.extraPosition, x, y, z); }
void CamAddPositionArray(const float v[3]) { MthAdd3(g_cam.extraPosition, v[0], v[1], v[2]); }
void CamSetAngles(float x, float y, float z) { MthSet3(g_cam.extraAngles, x, y, z); }
void CamSetAnglesArray(const float v[3]) { MthSet3(g_cam.extraAngles, v[0], v[1], v[2]); }
void CamAddAngles(float x, float y, float z) { MthAdd3(g_cam.extraAngles, x, y, z); }
void CamAddAnglesArray(const float v[3]) { MthAdd3(g_cam.extraAngles, v[0], v[1], v[2]); }

// Eye and target shift by the same amount, which keeps the viewing direction and distance.
void CamMove(float x, float y, float z) {
    MthAdd3(g_cam.eye, x, y, z);
    MthAdd3(g_cam.target, x, y, z);
}
void CamMoveArray(const float v[3]) { CamMove(v[0], v[1], v[2]); }

// Looks around from a fixed eye; CamOrbitEye swaps the roles and circles a fixed target. Both keep
// the distance between the two points.
void CamTurnTarget(float degrees, int axis) { TurnAbout(g_cam.target, g_cam.eye, degrees, axis); }
void CamOrbitEye(float degrees, int axis) { TurnAbout(g_cam.eye, g_cam.target, degrees, axis); }

// Turns up about the world's z axis, whatever the line of sight.
void CamRoll(float degrees) {
    if (degrees == 0.0f) return;
    const double th = degrees * kMthPi / 180.0;
    Turn(g_cam.up[0], g_cam.up[1], 0, 0, float(std::cos(th)), float(std::sin(th)));
}

void CamSetPerspective(float fovy, float nearPlane, float farPlane) {
    PrimSet3DMode();
    glMatrixMode(GL_PROJECTION);
    // gluPerspective multiplies onto the current matrix, so without this reset repeated calls
    // would pile up.
    glLoadIdentity();
    // A zero-height viewport (a minimised window) would give an infinite or NaN aspect.
    const double aspect =
        g_cam.viewport[3] != 0.0f ? double(g_cam.viewport[2]) / double(g_cam.viewport[3]) : 1.0;
    gluPerspective(fovy, aspect, nearPlane, farPlane);
    // Leaves the modelview matrix selected, so matrix calls that follow do not land on the
    // projection.
    glMatrixMode(GL_MODELVIEW);
    g_cam.fovy = fovy;
    g_cam.nearPlane = nearPlane;
    g_cam.farPlane = farPlane;
    CamUpdateDerived();
}

void CamSetViewport(int x, int y, int width, int height) {
    glViewport(x, y, width, height);
    g_cam.viewport[0] = float(x);
    g_cam.viewport[1] = float(y);
    g_cam.viewport[2] = float(width);
    g_cam.viewport[3] = float(height);
    CamUpdateDerived();
}

void CamGetViewport(int* x, int* y, int* width, int* height) {
    if (x) *x = int(g_cam.viewport[0]);
    if (y) *y = int(g_cam.viewport[1]);
    if (width) *width = int(g_cam.viewport[2]);
    if (height) *height = int(g_cam.viewport[3]);
}

// OpenGL applies the last matrix call to a vertex first: the look-at, then the extra shift, then
// the turns about y, x and z. The extra placement therefore acts in the camera's own frame, and
// its signs are negated because moving the camera one way moves the scene the other.
void CamApply() {
    CamSetPerspective(g_cam.fovy, g_cam.nearPlane, g_cam.farPlane);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glRotatef(-g_cam.extraAngles[2], 0, 0, 1);
    glRotatef(-g_cam.extraAngles[0], 1, 0, 0);
    glRotatef(-g_cam.extraAngles[1], 0, 1, 0);
    glTranslatef(-g_cam.extraPosition[0], -g_cam.extraPosition[1], -g_cam.extraPosition[2]);
    gluLookAt(g_cam.eye[0], g_cam.eye[1], g_cam.eye[2], g_cam.target[0], g_cam.target[1],
              g_cam.target[2], g_cam.up[0], g_cam.up[1], g_cam.up[2]);
}

void CamUpdateDerived() { g_cam = Derived(g_cam); }

void CamSetFromPath(const CameraPath* path, float t) {
    // A path without keys cannot be sampled; leave the camera as it is.
    if (!path || path->keyCount == 0 || !path->keys) return;
    // Sampled like a model's keyframe track.
    const ObjKeyPos p = ObjKeyIndex(t, path->keyCount);
    // The sample lies between keys k and n. A zero frac takes key k's values as stored, without
    // any rounding from the blend.
    const float frac = p.frac;
    const CameraKey& a = path->keys[p.k];
    const CameraKey& b = path->keys[p.n];
    float eye[3];
    for (int j = 0; j < 3; ++j) eye[j] = frac != 0.0f ? MthLerp(a.eye[j], b.eye[j], frac) : a.eye[j];
    MthSet3(g_cam.eye, eye[0], eye[1], eye[2]);
    g_cam.fovy = frac != 0.0f ? MthLerp(a.fovy, b.fovy, frac) : a.fovy;
    // A path key holds no extra position, so one left from earlier would shift the sampled view.
    MthSet3(g_cam.extraPosition, 0, 0, 0);
    // The first key's kind decides how both keys are read. With any other kind, target, up and
    // angles keep their old values, while eye and fovy still follow the path.
    if (a.kind == 0) {
        for (int j = 0; j < 3; ++j) {
            g_cam.target[j] = frac != 0.0f ? MthLerp(a.abc[j], b.abc[j], frac) : a.abc[j];
            g_cam.up[j] = frac != 0.0f ? MthLerp(a.up[j], b.up[j], frac) : a.up[j];
        }
        MthSet3(g_cam.extraAngles, 0, 0, 0);
    } else if (a.kind == 1) {
        // A target one unit along -z gives a look-at without rotation, so the extra angles alone
        // set the direction.
        MthSet3(g_cam.target, eye[0], eye[1], eye[2] - 1.0f);
        MthSet3(g_cam.up, 0, 1, 0);
        for (int j = 0; j < 3; ++j)
            g_cam.extraAngles[j] = frac != 0.0f ? MthLerp(a.abc[j], b.abc[j], frac) : a.abc[j];
    }
    CamApply();
}
