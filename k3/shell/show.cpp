/*
 * Keeps a record of loaded resources per mech and draws one mech turning under its own light.
 * ShowLoadMech fills a record, ShowSetMotion asks for a motion, ShowStepMotion advances time and
 * blending, and ShowDrawMech combines these into a pose. Motion state and turn angle are shared by
 * all mechs, not kept per record.
 */
#include "k3/shell/show.h"

#include <cstdio>

#include "gwlib/src/obj.h"
#include "k3/race/mdl.h"
#include "k3/shell/pf_data.h"
#include "k3/shell/pf_obj.h"
#include "k3/shell/pf_view.h"

namespace {
constexpr float kLightBase[3] = {-0.4f, -1.0f, -0.5f};
constexpr float kLightColour[3] = {1.0f, 1.0f, 1.0f};
constexpr float kAmbient = 0.4f, kDiffuse = 0.8f;
constexpr int kLandClass = 0;

ShowRecord g_records[kShowMechs] = {};
ShowMotion g_motion = {0, -1, 0.0f, 0.0f};
float g_angle = 0.0f;

bool IsMech(int32_t m) { return m >= 0 && m < kShowMechs; }

void FreeRecord(ShowRecord* r) { MdlFreeMechPack(r->textureSet, r->model, r->motion, r->extra); }

}  // namespace

void ShowFreeAll() {
    for (ShowRecord& r : g_records) FreeRecord(&r);
}

bool ShowLoadMech(int32_t mech) {
    // The motion restarts even when the load then fails.
    ShowResetMotion();
    if (!IsMech(mech) || !MechModelTable[mech][kLandClass]) return false;
    const char* name = MechModelTable[mech][kLandClass];
    ShowRecord* r = &g_records[mech];
    FreeRecord(r);
    if (!MdlReadMechPack(name, kShowModelScale, r->textureSet, r->model, r->motion)) return false;
    return true;
}

void ShowSetMotion(int32_t motion) {
    // Asking for the current motion is ignored, so a blend already under way towards another one
    // carries on.
    if (motion < 0 || motion >= kShowMotions || motion == g_motion.current) return;
    g_motion.requested = motion;
    g_motion.blend = 0.0f;
}

void ShowStepMotion() {
    g_motion.frame += 1.0f;
    if (g_motion.requested < 0) return;
    // Five steps of 0.2 complete a blend. The frame counter is not reset, so the new motion
    // continues from the same count.
    g_motion.blend += 0.2f;
    if (g_motion.blend >= 1.0f) {
        g_motion.current = g_motion.requested;
        g_motion.requested = -1;
        g_motion.blend = 0.0f;
    }
}

void ShowDrawMech(int32_t mech) {
    if (!IsMech(mech)) return;
    // This comes before the model check, so the angle advances even while nothing is loaded.
    ShowSetLightAndTurn(mech);
    ShowRecord* r = &g_records[mech];
    ModelObject* model = r->model[0];
    if (!model) return;
    PfSetObjectRot(model, 0.0f, g_angle, 0.0f);
    TrackTable* from = r->motion[g_motion.current];
    if (g_motion.requested >= 0) {
        const BlendPose pose = {from, r->motion[g_motion.requested], uint32_t(g_motion.frame), 0};
        PfDrawModelBlended(0, model, &pose, g_motion.blend);
    } else if (from) {
        PfDrawModelAnimated(0, model, from, g_motion.frame);
    } else {
        PfDrawModel(0, model);
    }
}

void ShowSetLightAndTurn(int32_t mech) {
    if (IsMech(mech)) {
        float direction[3];
        // Mech 1, for example, gets (-0.3, -1.0, -0.6).
        for (int i = 0; i < 3; ++i) direction[i] = kLightBase[i] + kShowLightOffsets[mech][i];
        PfSetLight(0, direction, kLightColour, kAmbient, kDiffuse);
    }
    // One degree per call, also for an invalid mech; 360 wraps to 0, so the angle stays below 360.
    g_angle += 1.0f;
    if (g_angle >= 360.0f) g_angle = 0.0f;
}

void ShowResetMotion() { g_motion = {0, -1, 0.0f, 0.0f}; }

const ShowRecord* ShowGetRecord(int32_t mech) { return IsMech(mech) ? &g_records[mech] : nullptr; }
const ShowMotion* ShowGetMotion() { return &g_motion; }
float ShowGetAngle() { return g_angle; }
