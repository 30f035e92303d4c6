/*
 * Wraps the library's model, random and math calls for game code, adding null checks to the model
 * calls, and draws and frees display objects. The draw functions choose between compiled lists and
 * direct drawing by mode. PfDrawDisplayObject turns a record's kind into such a mode and one of
 * those draw functions, and PfFreeDisplayObject releases what the record holds. Setters ignore a
 * null object, and getters then leave their outputs unchanged.
 */
#include "k3/shell/pf_obj.h"

#include <cmath>

#include "gwlib/src/gwloader.h"
#include "gwlib/src/mth.h"
#include "gwlib/src/obj.h"
#include "k3/shell/pf_view.h"

namespace {

// Bounds the walk to 128 pairs, even for a longer string.
constexpr int kPathLimit = 256;
// Morph display objects are drawn at this fixed time; their own time field is not used.
constexpr float kMorphDisplayTime = 89.0f;

}  // namespace

// Walks from the root by letter and digit: C goes to the child, S to the next sibling. "C1S2"
// takes the root's child, then moves two siblings on. An empty path gives the root, and a path
// that leaves the tree gives null.
ModelNode* PfFindModelNode(ModelObject* model, const char* path) {
    if (!path || !model) return nullptr;
    ModelNode* node = model->root;
    // Pairs of command and count; an odd last character is a command without a count.
    for (int i = 0; i + 1 < kPathLimit && path[i] && path[i + 1]; i += 2) {
        const char command = path[i];
        const int count = path[i + 1] - '0';
        // Stops as soon as the node is null, so the library is not asked for the relatives of a
        // missing node.
        for (int n = 0; n < count && node; ++n) {
            if (command == 'C' || command == 'c') node = ObjGetChild(node);
            else if (command == 'S' || command == 's') node = ObjGetSibling(node);
        }
        if (!node) return nullptr;
    }
    return node;
}

void PfDrawModel(int mode, ModelObject* model) {
    if (!model) return;
    if (mode == kPfDrawLists) ObjDrawLists(model);
    else ObjDraw(model);
}

// Without tracks the model is still drawn, unanimated, through PfDrawModel.
void PfDrawModelAnimated(int mode, ModelObject* model, TrackTable* tracks, float time) {
    if (!model) return;
    if (!tracks) PfDrawModel(mode, model);
    else if (mode == kPfDrawLists) ObjDrawAnimatedLists(model, tracks, time);
    else ObjDrawAnimated(model, tracks, time);
}

// A missing pose falls back to the plain model. With a pose, mode 6 draws nothing.
void PfDrawModelBlended(int mode, ModelObject* model, const BlendPose* pose, float factor) {
    if (!model) return;
    if (!pose) PfDrawModel(mode, model);
    else if (mode != kPfDrawLists) ObjDrawBlended(model, pose, factor);
}

// The mode and the second track table are ignored. Unlike the animated draw there is no fallback:
// without tracks nothing is drawn.
void PfDrawModelMorph(int, ModelObject* model, TrackTable* tracks, TrackTable*, float time) {
    if (model && tracks) ObjDrawMorph(model, tracks, time);
}

void PfSetModelNodeRotation(ModelNode* node, float x, float y, float z) {
    if (node) ObjSetNodeRotation(node, x, y, z);
}

void PfSetObjectPos(ModelObject* model, float x, float y, float z) {
    if (model) ObjSetPosition(model, x, y, z);
}
void PfSetObjectRot(ModelObject* model, float x, float y, float z) {
    if (model) ObjSetRotation(model, x, y, z);
}
void PfSetObjectScale(ModelObject* model, float x, float y, float z) {
    if (model) ObjSetScale(model, x, y, z);
}
void PfAddObjectPos(ModelObject* model, float x, float y, float z) {
    if (model) ObjAddPosition(model, x, y, z);
}
void PfAddObjectRot(ModelObject* model, float x, float y, float z) {
    if (model) ObjAddRotation(model, x, y, z);
}
void PfAddObjectScale(ModelObject* model, float x, float y, float z) {
    if (model) ObjAddScale(model, x, y, z);
}

namespace {

// Each output may be null, so a caller can ask for a single component.
void PfReadTriple(const float v[3], float* x, float* y, float* z) {
    if (x) *x = v[0];
    if (y) *y = v[1];
    if (z) *z = v[2];
}

}  // namespace

// On a null model the outputs keep their old values, so callers should set them beforehand. The
// same holds for the other getters.
void PfGetObjectPos(const ModelObject* model, float* x, float* y, float* z) {
    if (model) PfReadTriple(model->placement.position, x, y, z);
}
void PfGetObjectRot(const ModelObject* model, float* x, float* y, float* z) {
    if (model) PfReadTriple(model->placement.rotation, x, y, z);
}
void PfGetObjectScale(const ModelObject* model, float* x, float* y, float* z) {
    if (model) PfReadTriple(model->placement.scale, x, y, z);
}
void PfGetObjectWorldPos(const ModelNode* node, float* x, float* y, float* z) {
    if (node) PfReadTriple(node->pose.position, x, y, z);
}
// Despite the name, this gives the scale of the node's pose, not a direction.
void PfGetObjectWorldVec(const ModelNode* node, float* x, float* y, float* z) {
    if (node) PfReadTriple(node->pose.scale, x, y, z);
}

void PfSetObjectFlagsAll(ModelNode* node) {
    if (node) ObjSetFlags(node, 0xFFFFFFFFu, kObjAddRotation);
}

void PfFreeModel(ModelObject* model) { LdrFree(model); }
void PfFreeTracks(TrackTable* tracks) { LdrFreeTracks(tracks); }

void PfPrepareModel(void*, int, int) {}
void PfBeginPartDraw() {}
void PfEndPartDraw() {}
void PfDrawHookA() {}
void PfDrawHookB() {}
void PfStubEmptyC() {}
void PfStubEmptyD() {}

void PfSeedRandom(uint32_t seed) { MthSeedRandom(seed); }
int PfRandom() { return MthRandom(); }
int PfRandInt(int lo, int hi) { return MthRandomInt(lo, hi); }
float PfRandFloat(float lo, float hi) { return MthRandomFloat(lo, hi); }

float PfSinDeg(float degrees) { return float(std::sin(double(degrees) * kMthPi / 180.0)); }
float PfCosDeg(float degrees) { return float(std::cos(double(degrees) * kMthPi / 180.0)); }
float PfTanDeg(float degrees) { return float(std::tan(double(degrees) * kMthPi / 180.0)); }
// The input must lie in -1..1; outside it acos, like asin below, yields NaN. Results run from 0 to
// 180 degrees.
float PfAcosDeg(float x) { return float(std::acos(double(x)) * 180.0 / kMthPi); }
float PfAsinDeg(float x) { return float(std::asin(double(x)) * 180.0 / kMthPi); }
// Results lie between -90 and 90 degrees, so a ratio passed here has already lost its quadrant.
float PfAtanDeg(float x) { return float(std::atan(double(x)) * 180.0 / kMthPi); }

void PfTransformVector(float v[3], const float axis[3], float degrees) {
    // The result is written over v, so the rotation reads from a copy.
    const float in[3] = {v[0], v[1], v[2]};
    MthRotateVector(v, in, axis, degrees);
}

void PfDrawDisplayObject(const DisplayObject* object) {
    if (!object) return;
    // Bound before the kind is checked, so a record of an undrawn kind still changes the bound
    // texture.
    if (object->textureSet) PfBindTexture(object->textureSet, 0);
    const int kind = object->kind;
    if (kind < 1 || kind > 12) return;
    static constexpr int kModeByGroup[4] = {5, 4, 3, 0};
    // Kinds come in groups of three: the group gives the mode, the place within it the way of
    // drawing. Kind 5 gives (5 - 1) / 3 = 1, mode 4, and (5 - 1) % 3 = 1, keyframed. None of the
    // four modes is 6, so compiled lists are not used here.
    const int mode = kModeByGroup[(kind - 1) / 3];
    switch ((kind - 1) % 3) {
        case 0: PfDrawModel(mode, object->model); break;
        case 1: PfDrawModelAnimated(mode, object->model, object->tracksA, object->time); break;
        default:
            PfDrawModelMorph(mode, object->model, object->tracksA, object->tracksB, kMorphDisplayTime);
            break;
    }
}

// The record must be the sole owner of what it points to, since everything is freed here. Clearing
// the pointers lets a second call find nothing to free. Kind and time stay, but with a null model
// the record draws nothing.
void PfFreeDisplayObject(DisplayObject* object) {
    if (!object) return;
    if (object->textureSet) PfFreeTextureSet(object->textureSet);
    object->textureSet = nullptr;
    if (object->model) PfFreeModel(object->model);
    object->model = nullptr;
    if (object->tracksA) PfFreeTracks(object->tracksA);
    object->tracksA = nullptr;
    if (object->tracksB) PfFreeTracks(object->tracksB);
    object->tracksB = nullptr;
}
