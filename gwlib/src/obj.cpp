/*
 * Draws trees of model nodes with fixed-function OpenGL and casts flat shadows from them. One
 * pre-order walk follows the child and sibling links; small walk types plug into it to pose a
 * node, draw it and step through a track table with one record per node in the same order.
 * Sampling writes into the node's own pose, so a model keeps the last pose it was given. Drawing a
 * node leaves its transform on the modelview for its children, and the walk does the push and pop.
 * Morph buffers, shadow plane and shadow colour are shared file state.
 */
#include "gwlib/src/obj.h"

#include <GL/gl.h>

#include <cmath>
#include <vector>

#include "gwlib/src/lit.h"
#include "gwlib/src/tex.h"

namespace {
// The scratch arrays belong to the caller of ObjSetMorphBuffers. The capacity counts floats in
// each array, so a vertex takes three.
float* g_morphPositions = nullptr;
float* g_morphNormals = nullptr;
int g_morphCapacity = 0;
// Until it is set, the receiver is the plane y = 0 facing up and the shadow is opaque black.
float g_shadowPlane[4] = {0, 1, 0, 0};
float g_shadowColour[4] = {0, 0, 0, 1};

// A walk's place in one track table: records are counted so a table shorter
// than the tree runs out instead of being read past its end.
struct ObjCursor {
    const TrackTable* table;
    uint32_t index;
    uint32_t count;
};

ObjCursor ObjCursorOf(const TrackTable* table) {
    return {table, 0, table ? table->trackCount : 0};
}

// Null once the table has run out, which the sampling functions take as "leave the pose alone".
const TrackTable* ObjCursorRecord(const ObjCursor& c) {
    return c.table && c.index < c.count ? c.table + c.index : nullptr;
}

// Stops at count, so a walk over a larger tree stays at the end instead of stepping on.
void ObjCursorMove(ObjCursor* c) {
    if (c->table && c->index < c->count) ++c->index;
}

bool ObjHasKeys(const TrackTable* record) {
    return record && record->keyCount != 0 && record->keys;
}

// Blends key a of record A towards key b of record B.
void ObjBlendRecords(ModelNode* node, const TrackTable* a, const TrackTable* b, uint32_t keyA,
                     uint32_t keyB, float factor) {
    if (!ObjHasKeys(a)) return;
    // With factor 0 record B is not read, so it may be missing or empty.
    if (factor != 0.0f && !ObjHasKeys(b)) return;
    // Key numbers wrap at the record's own length: key 12 of a record with 10 keys is key 2. A and
    // B may therefore differ in length.
    const Transform from = a->keys[keyA % a->keyCount].pose;
    if (factor == 0.0f) {
        node->pose = from;
        return;
    }
    ObjLerpTransform(&node->pose, &from, &b->keys[keyB % b->keyCount].pose, factor);
}

void ObjOffsetDiffuse(float out[4], const ModelSurface* s) {
    for (int i = 0; i < 4; ++i) out[i] = s->diffuse[i] + s->colorOffset[i];
}

void ObjDrawSurfaceGeometry(const ModelSurface* s) {
    if (s->index != kObjNoList)
        glCallList(s->index);
    else
        ObjDrawSurfaceImmediate(s);
}

// The node's pose, or its stored matrix; false when its surfaces are hidden.
bool ObjApplyNodeTransform(ModelNode* node) {
    if (!node) return false;
    // Loading replaces the whole modelview, parents and camera included, so the stored matrix must
    // already hold the full product. Otherwise the pose is multiplied onto the parent's matrix.
    if (node->drawFlags & kObjLoadMatrix) {
        glLoadMatrixf(node->matrix);
    } else {
        MthApplyTransformPivot(&node->pose, node->pivot);
        if (node->drawFlags & kObjStoreMatrix) glGetFloatv(GL_MODELVIEW_MATRIX, node->matrix);
    }
    // Asked only after the transform is in place: a hidden node still moves its children, and they
    // are drawn unless hidden themselves.
    return !(node->drawFlags & kObjHidden);
}

// The node's whole-node list, kept in its first surface.
void ObjDrawNodeList(ModelNode* node) {
    // This path always uses the pose; drawFlags are not consulted here.
    MthApplyTransformPivot(&node->pose, node->pivot);
    if (node->pSurface && node->pSurface->index != kObjNoList) glCallList(node->pSurface->index);
}

// Pre-order along child and sibling links. The walk's state poses each node
// (false ends the walk there), draws it, and moves its cursors on before a
// child and before a sibling.
template <class Walk>
void ObjWalk(ModelNode* node, Walk* walk) {
    // Siblings are taken in the loop and only children recurse, so the call depth and the GL stack
    // depth follow the depth of the tree, not its width.
    for (; node; node = node->sibling) {
        // The pose comes before the push, so this return leaves the matrix stack balanced. It
        // drops the node, its subtree and its later siblings; the parent's own siblings still go
        // on.
        if (!walk->Pose(node)) return;
        glPushMatrix();
        walk->Draw(node);
        if (node->child) {
            // A cursor moves once for each further node. A root with children A and B reads record
            // 0 for the root, 1 for A and 2 for B; a sibling of the root then reads 3. No move
            // follows the last node of a sibling list.
            walk->Move();
            ObjWalk(node->child, walk);
        }
        glPopMatrix();
        if (node->sibling) walk->Move();
    }
}

// How a walk draws each node.
enum class ObjNodeDraw { kSurfaces, kList, kMorph };

void ObjDrawNodeAs(ModelNode* n, ObjNodeDraw how, float time) {
    switch (how) {
        case ObjNodeDraw::kList: ObjDrawNodeList(n); break;
        case ObjNodeDraw::kMorph:
            // In a morph walk, nodes without the morph bit are ordinary geometry and fall through
            // to ObjDrawNode.
            if (n->id & kObjMorphBit) {
                ObjDrawMorphNode(n, time);
                break;
            }
            [[fallthrough]];
        case ObjNodeDraw::kSurfaces: ObjDrawNode(n); break;
    }
}

struct ObjStaticWalk {
    ObjNodeDraw how;
    bool Pose(ModelNode*) { return true; }
    void Draw(ModelNode* n) { ObjDrawNodeAs(n, how, 0); }
    void Move() {}
};

// The sampled walks; the morph walk (ObjDrawMorph) is this one drawing morph
// nodes with their frames.
struct ObjAnimatedWalk {
    ObjCursor cursor;
    float time;
    ObjNodeDraw how;
    bool Pose(ModelNode* n) {
        // An absent or empty record leaves the pose from before, so the node is still drawn where
        // it was.
        ObjSampleTrack(n, ObjCursorRecord(cursor), time);
        return true;
    }
    void Draw(ModelNode* n) { ObjDrawNodeAs(n, how, time); }
    void Move() { ObjCursorMove(&cursor); }
};

// Walks two tables in step and mixes one fixed key from each; unlike the sampled walk it has no
// time.
struct ObjBlendedWalk {
    ObjCursor a, b;
    uint32_t keyA, keyB;
    float factor;
    bool Pose(ModelNode* n) {
        ObjBlendRecords(n, ObjCursorRecord(a), ObjCursorRecord(b), keyA, keyB, factor);
        return true;
    }
    void Draw(ModelNode* n) { ObjDrawNode(n); }
    void Move() {
        ObjCursorMove(&a);
        ObjCursorMove(&b);
    }
};

// Lets each node follow one of two channels, chosen by its id through channelMap, so that parts of
// one model can play different tracks.
struct ObjLayeredWalk {
    ObjCursor a[2], b[2];
    LayeredPose pose;
    bool Pose(ModelNode* n) {
        int32_t c = 0;
        // Without a map, or for an id beyond it, the node uses channel 0. A negative entry ends
        // the walk at this node, and an entry above 1 counts as 0.
        if (pose.channelMap && n->id < pose.mapLength) c = pose.channelMap[n->id];
        if (c < 0) return false;
        if (c > 1) c = 0;
        const BlendPose& ch = pose.channel[c];
        // The channel's value has two meanings: with a trackB it is the blend factor between keyA
        // and keyB, without one it is the time at which trackA is sampled.
        if (ch.trackB)
            ObjBlendRecords(n, ObjCursorRecord(a[c]), ObjCursorRecord(b[c]), ch.keyA, ch.keyB,
                            pose.value[c]);
        else
            ObjSampleTrack(n, ObjCursorRecord(a[c]), pose.value[c]);
        return true;
    }
    void Draw(ModelNode* n) { ObjDrawNode(n); }
    void Move() {
        // All four cursors move even though a node reads one channel. Otherwise a channel not used
        // for some nodes would hand later nodes the wrong records.
        for (int c = 0; c < 2; ++c) {
            ObjCursorMove(&a[c]);
            ObjCursorMove(&b[c]);
        }
    }
};

struct ObjMatrixWalk {
    bool Pose(ModelNode*) { return true; }
    void Draw(ModelNode* n) {
        MthApplyTransformPivot(&n->pose, n->pivot);
        glGetFloatv(GL_MODELVIEW_MATRIX, n->matrix);
    }
    void Move() {}
};

// Puts the model's placement on top of whatever modelview the caller has set, normally the camera,
// and restores it afterwards. An empty model draws nothing.
template <class Walk>
void ObjDrawTree(ModelObject* model, Walk* walk) {
    if (!model) return;
    glPushMatrix();
    MthApplyTransform(&model->placement);
    ObjWalk(model->root, walk);
    glPopMatrix();
}
}  // namespace

// Sets texture and alpha test both ways, on or off, so nothing leaks from the surface drawn
// before. A negative alphaRef means no alpha test; 0 is a valid reference.
void ObjSetTextureAndAlpha(const ModelSurface* s) {
    if (const Texture* t = s->texture; t && t->glId != kTexNoId) {
        glEnable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, t->glId);
        TexSetFilters(int(s->minFilter), int(s->magFilter));
        TexSetWraps(int(s->wrapS), int(s->wrapT));
        TexSetTexGen(int(s->texGen));
        TexSetEnvMode(int(s->envMode));
    } else {
        glDisable(GL_TEXTURE_2D);
    }
    if (s->alphaRef >= 0) {
        glEnable(GL_ALPHA_TEST);
        glAlphaFunc(s->alphaFunc, s->alphaRef);
    } else {
        glDisable(GL_ALPHA_TEST);
    }
}

// diffuse is passed apart from the surface so the caller can choose the plain colour or the one
// with the offset added.
void ObjEmitMaterial(const ModelSurface* s, const float diffuse[4]) {
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, s->ambient);
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, diffuse);
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, s->specular);
    glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, s->emission);
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, s->shininess);
}

// Splits a time into the key before it, the key after it and the fraction between, looping over
// the keys. With 10 keys, 2.25 gives keys 2 and 3 at 0.25, and 9.5 gives keys 9 and 0 at 0.5.
// Zero, negative and non-finite times give key 0 with no fraction. keyCount must not be 0; both
// callers test that.
ObjKeyPos ObjKeyIndex(float t, uint32_t keyCount) {
    // Times past 2^32 must not overflow an integer; double holds every f32 whole part.
    const bool usable = t > 0.0f && std::isfinite(t);
    const double whole = usable ? std::floor(double(t)) : 0.0;
    ObjKeyPos p;
    p.frac = usable ? float(double(t) - whole) : 0.0f;
    p.k = uint32_t(std::fmod(whole, double(keyCount)));
    p.n = (p.k + 1 == keyCount) ? 0 : p.k + 1;
    return p;
}

// Keeps the pointers without copying, so the arrays must outlive the morph drawing. A capacity of
// zero or less turns morph nodes off.
void ObjSetMorphBuffers(float* positions, float* normals, int capacity) {
    g_morphPositions = positions;
    g_morphNormals = normals;
    g_morphCapacity = capacity > 0 ? capacity : 0;
}

void ObjDraw(ModelObject* model) {
    ObjStaticWalk w{ObjNodeDraw::kSurfaces};
    ObjDrawTree(model, &w);
}

void ObjDrawLists(ModelObject* model) {
    ObjStaticWalk w{ObjNodeDraw::kList};
    ObjDrawTree(model, &w);
}

void ObjDrawAnimated(ModelObject* model, TrackTable* tracks, float time) {
    ObjAnimatedWalk w{ObjCursorOf(tracks), time, ObjNodeDraw::kSurfaces};
    ObjDrawTree(model, &w);
}

void ObjDrawAnimatedLists(ModelObject* model, TrackTable* tracks, float time) {
    ObjAnimatedWalk w{ObjCursorOf(tracks), time, ObjNodeDraw::kList};
    ObjDrawTree(model, &w);
}

void ObjDrawBlended(ModelObject* model, const BlendPose* pose, float factor) {
    if (!pose) return;
    ObjBlendedWalk w{ObjCursorOf(pose->trackA), ObjCursorOf(pose->trackB), pose->keyA, pose->keyB,
                     factor};
    ObjDrawTree(model, &w);
}

void ObjDrawLayered(ModelObject* model, const LayeredPose* pose) {
    if (!pose) return;
    ObjLayeredWalk w;
    // The pose is copied, but channelMap and the track tables are still reached through the
    // caller's pointers and must stay valid for the walk.
    w.pose = *pose;
    for (int c = 0; c < 2; ++c) {
        w.a[c] = ObjCursorOf(pose->channel[c].trackA);
        w.b[c] = ObjCursorOf(pose->channel[c].trackB);
    }
    ObjDrawTree(model, &w);
}

void ObjDrawNoDepth(ModelObject* model) {
    glDisable(GL_DEPTH_TEST);
    ObjDraw(model);
    // Depth testing is on after this call whatever it was before.
    glEnable(GL_DEPTH_TEST);
}

void ObjDrawNode(ModelNode* node) {
    // The transform is applied without a push, so the caller must save the modelview, as ObjWalk
    // and ObjDrawSingleNode do.
    if (!ObjApplyNodeTransform(node)) return;
    // Morph blocks are not vertex blocks: only the morph walk draws them.
    if (node->id & kObjMorphBit) return;
    for (const ModelSurface* s = node->pSurface; s; s = s->next) ObjDrawSurface(s);
}

void ObjDrawSurface(const ModelSurface* s) {
    ObjSetTextureAndAlpha(s);
    TexSetMatrix(&s->texTransform);
    const uint32_t flags = s->flags;
    // A surface with none of these flags needs no state of its own beyond texture and alpha, so
    // its colour offset has no effect on this path.
    if (!(flags & (kObjSurfFlat | kObjSurfTwoSided | kObjSurfDrawMaterial | kObjSurfUnlit))) {
        ObjDrawSurfaceGeometry(s);
        return;
    }
    if (flags & kObjSurfFlat) glShadeModel(GL_FLAT);
    if (flags & kObjSurfTwoSided) {
        glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, 1);
        glDisable(GL_CULL_FACE);
    }
    float diffuse[4];
    ObjOffsetDiffuse(diffuse, s);
    // GL ignores materials while lighting is off, so the colour then has to go through glColor4fv.
    // The shadow pass depends on this branch.
    if ((flags & kObjSurfUnlit) || !glIsEnabled(GL_LIGHTING))
        glColor4fv(diffuse);
    else if (flags & kObjSurfDrawMaterial)
        ObjEmitMaterial(s, diffuse);
    ObjDrawSurfaceGeometry(s);
    // These set fixed defaults, not the state found on entry: smooth shading, one-sided lighting
    // and culling on are what the rest of the drawing is expected to run with.
    if (flags & kObjSurfFlat) glShadeModel(GL_SMOOTH);
    if (flags & kObjSurfTwoSided) {
        glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, 0);
        glEnable(GL_CULL_FACE);
    }
}

void ObjDrawSurfaceImmediate(const ModelSurface* s) {
    float diffuse[4];
    ObjOffsetDiffuse(diffuse, s);
    // The material is emitted here in any case, but the colour offset counts only for surfaces
    // flagged to draw their material.
    ObjEmitMaterial(s, (s->flags & kObjSurfDrawMaterial) ? diffuse : s->diffuse);
    ObjSetTextureAndAlpha(s);
    for (const ModelVertexBlock* b = s->pVtx; b; b = b->next) {
        const bool plain = b->format == GL_N3F_V3F;
        // Six floats are a normal and a position; eight have two texture coordinates in front. A
        // format other than GL_N3F_V3F is read as the eight-float layout.
        const size_t stride = plain ? 6 : 8;
        glBegin(b->mode);
        for (uint32_t i = 0; i < b->count; ++i) {
            const float* v = b->data + size_t(i) * stride;
            if (!plain) {
                glTexCoord2fv(v);
                v += 2;
            }
            glNormal3fv(v);
            glVertex3fv(v + 3);
        }
        glEnd();
    }
}

void ObjDrawSingleNode(ModelNode* node) {
    glPushMatrix();
    ObjDrawNode(node);
    glPopMatrix();
}

void ObjDrawNodeInPlace(ModelNode* node) {
    if (!node) return;
    glPushMatrix();
    // Replays the ancestors' poses so the node appears where it sits in the tree, without drawing
    // them. The model's placement is not part of the path, so the caller must have applied it.
    if (node->parent) ObjApplyNodePath(node->parent);
    ObjDrawNode(node);
    glPopMatrix();
}

void ObjDrawNodeAnimated(ModelNode* node, const TrackTable* track, float time) {
    ObjSampleTrack(node, track, time);
    ObjDrawSingleNode(node);
}

void ObjApplyNodePath(const ModelNode* node) {
    if (!node) return;
    // Recursing first means the root's transform is multiplied before the child's, the same order
    // as in ObjWalk.
    ObjApplyNodePath(node->parent);
    MthApplyTransformPivot(&node->pose, node->pivot);
}

// Results are relative to the modelview at the call, and siblings of the given node are stored
// too. This overwrites matrices kept under kObjStoreMatrix.
void ObjStoreNodeMatrices(ModelNode* node) {
    ObjMatrixWalk w;
    ObjWalk(node, &w);
}

void ObjSampleTrack(ModelNode* node, const TrackTable* track, float time) {
    if (!node || !ObjHasKeys(track)) return;
    // Taken before the key overwrites the pose, because kObjAddRotation needs the rotation the
    // node had.
    const Transform kept = node->pose;
    const ObjKeyPos p = ObjKeyIndex(time, track->keyCount);
    const Transform key = track->keys[p.k].pose;
    // A whole time takes the key as it is, with no blend.
    if (p.frac != 0.0f)
        ObjLerpTransform(&node->pose, &key, &track->keys[p.n].pose, p.frac);
    else
        node->pose = key;
    // Only rotation is added; position and scale come from the key alone. The sum is written back,
    // so with a key of 30 degrees a rotation of 10 becomes 40, and a further sample without a
    // reset gives 70.
    if (node->drawFlags & kObjAddRotation)
        MthAdd3(node->pose.rotation, kept.rotation[0], kept.rotation[1], kept.rotation[2]);
}

void ObjBlendTrackKeys(ModelNode* node, const BlendPose* pose, float factor) {
    if (!node || !pose) return;
    ObjBlendRecords(node, pose->trackA, pose->trackB, pose->keyA, pose->keyB, factor);
}

// Angles are mixed as plain numbers, not by the shorter way: halfway from 350 to 10 is 180.
// Building the result in r lets out be a or b.
void ObjLerpTransform(Transform* out, const Transform* a, const Transform* b, float f) {
    Transform r;
    for (int i = 0; i < 3; ++i) {
        r.position[i] = MthLerp(a->position[i], b->position[i], f);
        r.rotation[i] = MthLerp(a->rotation[i], b->rotation[i], f);
        r.scale[i] = MthLerp(a->scale[i], b->scale[i], f);
    }
    *out = r;
}

ModelNode* ObjFindNode(ModelObject* model, uint32_t id) {
    if (!model) return nullptr;
    // Uses the flat next list, not the tree links, and gives the first node with the id.
    for (ModelNode* n = model->root; n; n = n->next)
        if (n->id == id) return n;
    return nullptr;
}

ModelNode* ObjGetChild(ModelNode* node) { return node ? node->child : nullptr; }
ModelNode* ObjGetSibling(ModelNode* node) { return node ? node->sibling : nullptr; }

// The and mask is applied first, so a bit in orMask is set whatever andMask says. To set a bit and
// keep the rest, pass all ones as andMask.
void ObjSetFlags(ModelNode* node, uint32_t andMask, uint32_t orMask) {
    if (node) node->drawFlags = (node->drawFlags & andMask) | orMask;
}

void ObjSetSurfaceFlags(ModelNode* node, uint32_t andMask, uint32_t orMask) {
    if (!node) return;
    for (ModelSurface* s = node->pSurface; s; s = s->next) s->flags = (s->flags & andMask) | orMask;
}

// Stores an offset that is added to the diffuse colour when drawing, alpha included, not a
// replacement; zeros bring the surface's own colour back.
void ObjSetColor(ModelNode* node, const float color[4]) {
    if (!node) return;
    for (ModelSurface* s = node->pSurface; s; s = s->next)
        for (int i = 0; i < 4; ++i) s->colorOffset[i] = color[i];
}

void ObjResetNodeTransform(ModelNode* node) {
    if (node) node->pose = node->initialPose;
}

ModelSurface* ObjFindSurface(ModelNode* node, uint32_t id) {
    for (ModelSurface* s = node ? node->pSurface : nullptr; s; s = s->next)
        if (s->id == id) return s;
    return nullptr;
}

void ObjCopyPose(ModelObject* target, const ModelObject* source) {
    if (!target || !source) return;
    target->placement = source->placement;
    // Nodes are paired by their place in the next lists and ids are not compared, so both models
    // should share one structure. Extra nodes in the longer list keep their pose.
    for (ModelNode *t = target->root, *s = source->root; t && s; t = t->next, s = s->next)
        t->pose = s->pose;
}

void ObjComputeMatrices(ModelObject* model) {
    if (!model) return;
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    // Starting from the identity leaves the camera out, so the stored matrices go from node space
    // to world space with the placement included.
    glLoadIdentity();
    MthApplyTransform(&model->placement);
    ObjStoreNodeMatrices(model->root);
    glPopMatrix();
}

void ObjGetNodeMatrix(float out[16], ModelObject* model, uint32_t id) {
    // Reads what the last store left and computes nothing; out keeps its contents when the id is
    // not found.
    const ModelNode* n = ObjFindNode(model, id);
    if (!n) return;
    for (int i = 0; i < 16; ++i) out[i] = n->matrix[i];
}

// Node pose accessors.
void ObjSetNodePosition(ModelNode* n, float x, float y, float z) { MthSet3(n->pose.position, x, y, z); }
// The node pose accessors change only the pose, not the stored matrix, and need a non-null node.
void ObjAddNodePosition(ModelNode* n, float x, float y, float z) { MthAdd3(n->pose.position, x, y, z); }
void ObjSetNodePositionArray(ModelNode* n, const float v[3]) { ObjSetNodePosition(n, v[0], v[1], v[2]); }
void ObjAddNodePositionArray(ModelNode* n, const float v[3]) { ObjAddNodePosition(n, v[0], v[1], v[2]); }
void ObjSetNodeRotation(ModelNode* n, float x, float y, float z) { MthSet3(n->pose.rotation, x, y, z); }
void ObjAddNodeRotation(ModelNode* n, float x, float y, float z) { MthAdd3(n->pose.rotation, x, y, z); }
void ObjSetNodeRotationArray(ModelNode* n, const float v[3]) { ObjSetNodeRotation(n, v[0], v[1], v[2]); }
void ObjAddNodeRotationArray(ModelNode* n, const float v[3]) { ObjAddNodeRotation(n, v[0], v[1], v[2]); }
void ObjSetNodeScale(ModelNode* n, float x, float y, float z) { MthSet3(n->pose.scale, x, y, z); }
void ObjAddNodeScale(ModelNode* n, float x, float y, float z) { MthAdd3(n->pose.scale, x, y, z); }
void ObjSetNodeScaleArray(ModelNode* n, const float v[3]) { ObjSetNodeScale(n, v[0], v[1], v[2]); }
void ObjAddNodeScaleArray(ModelNode* n, const float v[3]) { ObjAddNodeScale(n, v[0], v[1], v[2]); }

// Object placement accessors.
void ObjSetPosition(ModelObject* m, float x, float y, float z) { MthSet3(m->placement.position, x, y, z); }
// Placement applies to the whole model ahead of the root's pose; track sampling does not touch it.
void ObjAddPosition(ModelObject* m, float x, float y, float z) { MthAdd3(m->placement.position, x, y, z); }
void ObjSetPositionArray(ModelObject* m, const float v[3]) { ObjSetPosition(m, v[0], v[1], v[2]); }
void ObjAddPositionArray(ModelObject* m, const float v[3]) { ObjAddPosition(m, v[0], v[1], v[2]); }
void ObjSetRotation(ModelObject* m, float x, float y, float z) { MthSet3(m->placement.rotation, x, y, z); }
void ObjAddRotation(ModelObject* m, float x, float y, float z) { MthAdd3(m->placement.rotation, x, y, z); }
void ObjSetRotationArray(ModelObject* m, const float v[3]) { ObjSetRotation(m, v[0], v[1], v[2]); }
void ObjAddRotationArray(ModelObject* m, const float v[3]) { ObjAddRotation(m, v[0], v[1], v[2]); }
void ObjSetScale(ModelObject* m, float x, float y, float z) { MthSet3(m->placement.scale, x, y, z); }
void ObjAddScale(ModelObject* m, float x, float y, float z) { MthAdd3(m->placement.scale, x, y, z); }
void ObjSetScaleArray(ModelObject* m, const float v[3]) { ObjSetScale(m, v[0], v[1], v[2]); }
void ObjAddScaleArray(ModelObject* m, const float v[3]) { ObjAddScale(m, v[0], v[1], v[2]); }

// Morph drawing.

namespace {
// The two frames to blend and the weight between them at time t: the first gap
// whose weight is not exactly 1, else the last frame. False for frames that
// cannot be blended.
bool ObjMorphGap(const ModelNode* node, float time, int32_t* gap, float* weight) {
    // Frames n and n + 1 form gap n, so 3 frames have 2 gaps, each with its own list of weight
    // keys.
    const int32_t gaps = node->frameCount - 1;
    if (gaps < 1 || !node->ppVertex || !node->ppNormal || !node->nbFrames || !node->weights)
        return false;
    int32_t g = 0;
    float w = 1.0f;
    for (; g < gaps; ++g) {
        const int32_t keys = node->nbFrames[g];
        const float* k = node->weights[g];
        if (keys <= 0 || !k) return false;
        const ObjKeyPos p = ObjKeyIndex(time, uint32_t(keys));
        w = k[p.k] + (k[p.n] - k[p.k]) * p.frac;
        // A weight of exactly 1 means this gap is finished and the next one decides. With weights
        // 1 and 0.25 in two gaps, frames 1 and 2 are mixed with a quarter of frame 2.
        if (w != 1.0f) break;
    }
    // All gaps are finished, so the last gap at full weight shows the last frame while g + 1 stays
    // inside the arrays.
    if (g == gaps) {
        g = gaps - 1;
        w = 1.0f;
    }
    *gap = g;
    *weight = w;
    return node->ppVertex[g] && node->ppVertex[g + 1] && node->ppNormal[g] && node->ppNormal[g + 1];
}

void ObjBlendFrames(float* out, const float* a, const float* b, size_t n, float w) {
    for (size_t i = 0; i < n; ++i) out[i] = (1.0f - w) * a[i] + w * b[i];
}
}  // namespace

void ObjDrawMorph(ModelObject* model, TrackTable* tracks, float time) {
    ObjAnimatedWalk w{ObjCursorOf(tracks), time, ObjNodeDraw::kMorph};
    ObjDrawTree(model, &w);
}

void ObjDrawMorphNode(ModelNode* node, float time) {
    if (!node || g_morphCapacity == 0) return;
    // The transform comes before the size and frame tests, so a node that fails them still places
    // its children.
    if (!ObjApplyNodeTransform(node)) return;
    // Only whole frames fit: a node larger than the scratch arrays draws nothing.
    const int32_t v = node->vertexCount;
    if (v < 0 || v > g_morphCapacity / 3 || !g_morphPositions || !g_morphNormals) return;
    int32_t g;
    float w;
    if (!ObjMorphGap(node, time, &g, &w)) return;
    const size_t floats = size_t(v) * 3;
    // Both arrays are filled before any surface is drawn, since all surfaces of the node index the
    // same blended frame.
    ObjBlendFrames(g_morphPositions, node->ppVertex[g], node->ppVertex[g + 1], floats, w);
    ObjBlendFrames(g_morphNormals, node->ppNormal[g], node->ppNormal[g + 1], floats, w);
    const uint32_t n = uint32_t(v);
    for (const ModelSurface* s = node->pSurface; s; s = s->next) {
        ObjEmitMaterial(s, s->diffuse);
        ObjSetTextureAndAlpha(s);
        for (const ModelPrimBlock* b = s->pPrim; b; b = b->next) {
            // Only 0x2A2B carries coordinates; any other format draws as 0x2A25.
            const float* st = b->format == GL_T2F_N3F_V3F ? b->texCoords : nullptr;
            glBegin(b->mode);
            for (uint32_t j = 0; j < b->count; ++j) {
                const uint32_t iv = b->iVertex[j], in = b->iNormal[j];
                // An index beyond the frame drops that vertex instead of reading past the blended
                // data.
                if (iv >= n || in >= n) continue;
                if (st) glTexCoord2fv(st + size_t(j) * 2);
                glNormal3fv(g_morphNormals + size_t(in) * 3);
                glVertex3fv(g_morphPositions + size_t(iv) * 3);
            }
            glEnd();
        }
    }
}

void ObjStubEmptyA() {}
void ObjStubEmptyB() {}

// Planar shadows.

namespace {
constexpr int kObjClipMax = 6;  // a triangle clipped by three planes

// The direction the slot's light travels at the object; false unless the slot
// and lighting are on and the light has a direction.
bool ObjShadowDirection(const ModelObject* model, int slot, float out[3]) {
    // The state must equal kLitEnabled exactly; a slot that is merely allocated casts no shadow.
    if (LitGetSlotState(slot) != int(kLitEnabled) || !glIsEnabled(GL_LIGHTING)) return false;
    Light l{};
    LitGetLight(slot, &l);
    const float* at = model->placement.position;
    switch (l.type) {
        // For a directional light the position holds the direction towards the light, so it is
        // negated to get the direction of travel.
        case kLitDirectional: MthSet3(out, -l.position[0], -l.position[1], -l.position[2]); return true;
        case kLitPoint:
            // One direction, from the light to the model's placement, serves the whole model; the
            // rays do not spread from vertex to vertex.
            MthSet3(out, at[0] - l.position[0], at[1] - l.position[1], at[2] - l.position[2]);
            return true;
        case kLitSpot: MthSet3(out, l.spotDirection[0], l.spotDirection[1], l.spotDirection[2]); return true;
        default: return false;
    }
}

void ObjSet4(float dst[4], float a, float b, float c, float d) {
    dst[0] = a;
    dst[1] = b;
    dst[2] = c;
    dst[3] = d;
}

// A true distance only when the plane's normal has unit length; the sign is right in any case.
float ObjPlaneDistance(const float plane[4], const float p[3]) {
    return plane[0] * p[0] + plane[1] * p[1] + plane[2] * p[2] + plane[3];
}

struct ObjPolygon {
    float v[kObjClipMax][3];
    int count;
};

// Keeps the part of the polygon on the inner side of the plane (distance <= 0).
void ObjClipPolygon(ObjPolygon* poly, const float plane[4]) {
    ObjPolygon out;
    out.count = 0;
    for (int i = 0; i < poly->count; ++i) {
        const float* a = poly->v[i];
        const float* b = poly->v[(i + 1) % poly->count];
        const float da = ObjPlaneDistance(plane, a), db = ObjPlaneDistance(plane, b);
        // Walks the edges in order, keeping inner corners and adding a point wherever an edge
        // crosses the plane, so the winding is kept.
        if (da <= 0 && out.count < kObjClipMax) MthSet3(out.v[out.count++], a[0], a[1], a[2]);
        if ((da <= 0) != (db <= 0) && out.count < kObjClipMax) {
            // The signs differ here, so the divisor is not zero. With da = -1 and db = 3, t is
            // 0.25, a quarter of the way from a to b.
            const float t = da / (da - db);
            MthSet3(out.v[out.count++], a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t,
                    a[2] + (b[2] - a[2]) * t);
        }
    }
    *poly = out;
}

// ObjDrawClippedShadow: poses the nodes (without pivots) from an identity
// modelview, and casts every vertex triple of their static blocks onto the
// receiver, clipped to the triangle's edges.
struct ObjClippedShadowWalk {
    const float* camera;      // modelview at the call
    const float* shadow;      // projection onto the receiver
    const float* receiver;    // plane
    const float (*edges)[4];  // three edge planes, normals outwards

    bool Pose(ModelNode*) { return true; }
    void Move() {}
    void Draw(ModelNode* n) {
        MthApplyTransform(&n->pose);
        if ((n->drawFlags & kObjHidden) || (n->id & kObjMorphBit)) return;
        float m[16];
        // The walk started from the identity and the placement, so m takes this node's vertices to
        // world space, where receiver and edges are given.
        glGetFloatv(GL_MODELVIEW_MATRIX, m);
        glPushMatrix();
        glLoadMatrixf(camera);
        // The vertices sent are already on the receiver, and the projection leaves points of its
        // plane where they are, so applying it again does not move them.
        glMultMatrixf(shadow);
        for (const ModelSurface* s = n->pSurface; s; s = s->next) {
            glBegin(GL_TRIANGLES);
            for (const ModelVertexBlock* b = s->pVtx; b; b = b->next) DrawBlock(b, m);
            glEnd();
        }
        glPopMatrix();
    }
    void DrawBlock(const ModelVertexBlock* b, const float m[16]) const {
        const size_t stride = b->format == GL_N3F_V3F ? 6 : 8;
        // The position is the last three floats in both layouts.
        const size_t at = stride - 3;
        // Reads separate triangles whatever the block's mode says; one or two vertices left at the
        // end are ignored.
        for (uint32_t i = 0; i + 3 <= b->count; i += 3) {
            ObjPolygon p;
            p.count = 3;
            bool behind = false;
            for (int k = 0; k < 3; ++k) {
                float world[3];
                MthTransformPoint(world, m, b->data + (size_t(i) + k) * stride + at);
                behind = behind || ObjPlaneDistance(receiver, world) < 0;
                MthTransformPoint(p.v[k], shadow, world);
            }
            // One corner behind the receiver drops the whole triangle, since it is not cut at the
            // receiver's plane.
            if (behind) continue;
            for (int e = 0; e < 3 && p.count >= 3; ++e) ObjClipPolygon(&p, edges[e]);
            // The clipped polygon is convex, so a fan from its first corner covers it: four
            // corners give 0 1 2 and 0 2 3.
            for (int k = 1; k + 1 < p.count; ++k) {
                glVertex3fv(p.v[0]);
                glVertex3fv(p.v[k]);
                glVertex3fv(p.v[k + 1]);
            }
        }
    }
};
}  // namespace

void ObjSetShadowPlane(float a, float b, float c, float d) { ObjSet4(g_shadowPlane, a, b, c, d); }
void ObjSetShadowPlaneArray(const float plane[4]) {
    ObjSetShadowPlane(plane[0], plane[1], plane[2], plane[3]);
}
void ObjSetShadowColor(float r, float g, float b, float a) { ObjSet4(g_shadowColour, r, g, b, a); }
void ObjSetShadowColorArray(const float colour[4]) {
    ObjSetShadowColor(colour[0], colour[1], colour[2], colour[3]);
}

void ObjDrawPlanarShadow(ModelObject* model, int lightSlot) {
    if (!model) return;
    // Lets the placement lie up to 0.05 below the plane, so a model standing on it still casts.
    // Written as a negated test so that a NaN distance is refused too.
    if (!(ObjPlaneDistance(g_shadowPlane, model->placement.position) + 0.05f >= 0)) return;
    float dir[3];
    if (!ObjShadowDirection(model, lightSlot, dir)) return;
    // With lighting off, ObjDrawSurface sends diffuse through glColor4fv for flagged surfaces,
    // which is how the replaced colour reaches GL.
    glDisable(GL_LIGHTING);
    // The model draws in the shadow colour for this pass only.
    std::vector<float> kept;
    for (ModelNode* n = model->root; n; n = n->next) {
        for (ModelSurface* s = n->pSurface; s; s = s->next) {
            kept.insert(kept.end(), s->diffuse, s->diffuse + 4);
            for (int i = 0; i < 4; ++i) s->diffuse[i] = g_shadowColour[i];
        }
    }
    float m[16];
    // When the light does not head into the plane nothing is drawn, but the colours below must
    // still be restored.
    if (ObjBuildShadowMatrix(m, g_shadowPlane, dir)) {
        glPushMatrix();
        glMultMatrixf(m);
        ObjDraw(model);
        glPopMatrix();
    }
    const float* from = kept.data();
    // Must visit nodes and surfaces in the same order as the loop that saved them, as kept has no
    // keys, only four floats per surface.
    for (ModelNode* n = model->root; n; n = n->next) {
        for (ModelSurface* s = n->pSurface; s; s = s->next, from += 4)
            for (int i = 0; i < 4; ++i) s->diffuse[i] = from[i];
    }
    // ObjShadowDirection accepts only when lighting is on, so this restores the state found on
    // entry.
    glEnable(GL_LIGHTING);
}

void ObjDrawTriangleShadow(ModelObject* model, const float triangle[9], int lightSlot,
                           const float colour[4]) {
    if (!model || !triangle || !colour) return;
    float dir[3];
    if (!ObjShadowDirection(model, lightSlot, dir)) return;
    glDisable(GL_LIGHTING);
    glColor4f(colour[0], colour[1], colour[2], colour[3]);
    // Just in front of the triangle, so the shadow is not hidden in it.
    float receiver[4];
    MthPlaneFromPoints(receiver, triangle, triangle + 3, triangle + 6);
    // For a plane with a unit normal, lowering the constant by 0.1 moves it 0.1 along that normal.
    receiver[3] -= 0.1f;
    float shadow[16];
    if (ObjBuildShadowMatrix(shadow, receiver, dir)) {
        float edges[3][4];
        for (int e = 0; e < 3; ++e) {
            const float* a = triangle + 3 * e;
            const float* b = triangle + 3 * ((e + 1) % 3);
            const float edge[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
            // Edge cross normal points out of the triangle: an edge along x with the normal along
            // z gives -y, away from a third corner at +y. ObjClipPolygon keeps the other side.
            MthCrossNormalized(edges[e], edge, receiver);
            edges[e][3] = -MthDot3(edges[e], a);
        }
        float camera[16];
        // Must be read before the identity is loaded; the walk needs it to bring the world-space
        // shadow into view.
        glGetFloatv(GL_MODELVIEW_MATRIX, camera);
        glPushMatrix();
        glLoadIdentity();
        MthApplyTransform(&model->placement);
        ObjClippedShadowWalk walk{camera, shadow, receiver, edges};
        ObjWalk(model->root, &walk);
        glPopMatrix();
    }
    glEnable(GL_LIGHTING);
}

int ObjBuildShadowMatrix(float out[16], const float plane[4], const float direction[3]) {
    const float s = plane[0] * direction[0] + plane[1] * direction[1] + plane[2] * direction[2];
    // The light must head against the plane's normal. A grazing or opposite direction gives 0 and
    // leaves out untouched, which also avoids dividing by almost nothing.
    if (s >= -0.000001f) return 0;
    for (int j = 0; j < 4; ++j) {
        // Slides a point along the direction until it meets the plane: p - direction * (plane . p)
        // / s. For the plane y = 0 and direction (1,-1,0), s is -1 and (0,2,0) lands on (2,0,0).
        for (int i = 0; i < 3; ++i) out[4 * j + i] = (i == j ? 1.0f : 0.0f) - plane[j] * direction[i] / s;
        out[4 * j + 3] = j == 3 ? 1.0f : 0.0f;
    }
    return 1;
}
