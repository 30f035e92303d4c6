#include "gwlib/src/obj.h"

#include <GL/gl.h>

#include <cmath>

#include "gwlib/src/tex.h"

namespace {
float* g_morphPositions = nullptr;
float* g_morphNormals = nullptr;
int g_morphCapacity = 0;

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

const TrackTable* ObjCursorRecord(const ObjCursor& c) {
    return c.table && c.index < c.count ? c.table + c.index : nullptr;
}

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
    if (factor != 0.0f && !ObjHasKeys(b)) return;
    const Transform from = a->keys[keyA % a->keyCount].pose;
    if (factor == 0.0f) {
        node->pose = from;
        return;
    }
    ObjLerpTransform(&node->pose, &from, &b->keys[keyB % b->keyCount].pose, factor);
}

void ObjSetTextureAndAlpha(const ModelSurface* s) {
    if (const Texture* t = s->texture) {
        glEnable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, t->glId != kTexNoId ? t->glId : 0);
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

void ObjOffsetDiffuse(float out[4], const ModelSurface* s) {
    for (int i = 0; i < 4; ++i) out[i] = s->diffuse[i] + s->colorOffset[i];
}

void ObjEmitMaterial(const ModelSurface* s, const float diffuse[4]) {
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, s->ambient);
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, diffuse);
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, s->specular);
    glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, s->emission);
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, s->shininess);
}

void ObjDrawSurfaceGeometry(const ModelSurface* s) {
    if (s->index != kObjNoList)
        glCallList(s->index);
    else
        ObjDrawSurfaceImmediate(s);
}

// The node's whole-node list, kept in its first surface.
void ObjDrawNodeList(ModelNode* node) {
    MthApplyTransformPivot(&node->pose, node->pivot);
    if (node->pSurface && node->pSurface->index != kObjNoList) glCallList(node->pSurface->index);
}

// Pre-order along child and sibling links. The walk's state poses each node
// (false ends the walk there), draws it, and moves its cursors on before a
// child and before a sibling.
template <class Walk>
void ObjWalk(ModelNode* node, Walk* walk) {
    for (; node; node = node->sibling) {
        if (!walk->Pose(node)) return;
        glPushMatrix();
        walk->Draw(node);
        if (node->child) {
            walk->Move();
            ObjWalk(node->child, walk);
        }
        glPopMatrix();
        if (node->sibling) walk->Move();
    }
}

struct ObjStaticWalk {
    bool lists;
    bool Pose(ModelNode*) { return true; }
    void Draw(ModelNode* n) { lists ? ObjDrawNodeList(n) : ObjDrawNode(n); }
    void Move() {}
};

struct ObjAnimatedWalk {
    ObjCursor cursor;
    float time;
    bool lists;
    bool Pose(ModelNode* n) {
        ObjSampleTrack(n, ObjCursorRecord(cursor), time);
        return true;
    }
    void Draw(ModelNode* n) { lists ? ObjDrawNodeList(n) : ObjDrawNode(n); }
    void Move() { ObjCursorMove(&cursor); }
};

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

struct ObjLayeredWalk {
    ObjCursor a[2], b[2];
    LayeredPose pose;
    bool Pose(ModelNode* n) {
        int32_t c = 0;
        if (pose.channelMap && n->id < pose.mapLength) c = pose.channelMap[n->id];
        if (c < 0) return false;
        if (c > 1) c = 0;
        const BlendPose& ch = pose.channel[c];
        if (ch.trackB)
            ObjBlendRecords(n, ObjCursorRecord(a[c]), ObjCursorRecord(b[c]), ch.keyA, ch.keyB,
                            pose.value[c]);
        else
            ObjSampleTrack(n, ObjCursorRecord(a[c]), pose.value[c]);
        return true;
    }
    void Draw(ModelNode* n) { ObjDrawNode(n); }
    void Move() {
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

template <class Walk>
void ObjDrawTree(ModelObject* model, Walk* walk) {
    if (!model) return;
    glPushMatrix();
    MthApplyTransform(&model->placement);
    ObjWalk(model->root, walk);
    glPopMatrix();
}
}  // namespace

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

void ObjSetMorphBuffers(float* positions, float* normals, int capacity) {
    g_morphPositions = positions;
    g_morphNormals = normals;
    g_morphCapacity = capacity > 0 ? capacity : 0;
}

void ObjGetMorphBuffers(float** positions, float** normals, int* capacity) {
    if (positions) *positions = g_morphPositions;
    if (normals) *normals = g_morphNormals;
    if (capacity) *capacity = g_morphCapacity;
}

void ObjDraw(ModelObject* model) {
    ObjStaticWalk w{false};
    ObjDrawTree(model, &w);
}

void ObjDrawLists(ModelObject* model) {
    ObjStaticWalk w{true};
    ObjDrawTree(model, &w);
}

void ObjDrawAnimated(ModelObject* model, TrackTable* tracks, float time) {
    ObjAnimatedWalk w{ObjCursorOf(tracks), time, false};
    ObjDrawTree(model, &w);
}

void ObjDrawAnimatedLists(ModelObject* model, TrackTable* tracks, float time) {
    ObjAnimatedWalk w{ObjCursorOf(tracks), time, true};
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
    glEnable(GL_DEPTH_TEST);
}

void ObjDrawNode(ModelNode* node) {
    if (!node) return;
    if (node->drawFlags & kObjLoadMatrix) {
        glLoadMatrixf(node->matrix);
    } else {
        MthApplyTransformPivot(&node->pose, node->pivot);
        if (node->drawFlags & kObjStoreMatrix) glGetFloatv(GL_MODELVIEW_MATRIX, node->matrix);
    }
    if (node->drawFlags & kObjHidden) return;
    // Morph nodes have their own drawing; their blocks are not vertex blocks.
    if (node->id & kObjMorphBit) return;
    for (const ModelSurface* s = node->pSurface; s; s = s->next) ObjDrawSurface(s);
}

void ObjDrawSurface(const ModelSurface* s) {
    ObjSetTextureAndAlpha(s);
    TexSetMatrix(&s->texTransform);
    const uint32_t flags = s->flags;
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
    if ((flags & kObjSurfUnlit) || !glIsEnabled(GL_LIGHTING))
        glColor4fv(diffuse);
    else if (flags & kObjSurfDrawMaterial)
        ObjEmitMaterial(s, diffuse);
    ObjDrawSurfaceGeometry(s);
    if (flags & kObjSurfFlat) glShadeModel(GL_SMOOTH);
    if (flags & kObjSurfTwoSided) {
        glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, 0);
        glEnable(GL_CULL_FACE);
    }
}

void ObjDrawSurfaceImmediate(const ModelSurface* s) {
    float diffuse[4];
    ObjOffsetDiffuse(diffuse, s);
    ObjEmitMaterial(s, (s->flags & kObjSurfDrawMaterial) ? diffuse : s->diffuse);
    ObjSetTextureAndAlpha(s);
    for (const ModelVertexBlock* b = s->pVtx; b; b = b->next) {
        const bool plain = b->format == GL_N3F_V3F;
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
    ObjApplyNodePath(node->parent);
    MthApplyTransformPivot(&node->pose, node->pivot);
}

void ObjStoreNodeMatrices(ModelNode* node) {
    ObjMatrixWalk w;
    ObjWalk(node, &w);
}

void ObjSampleTrack(ModelNode* node, const TrackTable* track, float time) {
    if (!node || !ObjHasKeys(track)) return;
    const Transform kept = node->pose;
    const ObjKeyPos p = ObjKeyIndex(time, track->keyCount);
    const Transform key = track->keys[p.k].pose;
    if (p.frac != 0.0f)
        ObjLerpTransform(&node->pose, &key, &track->keys[p.n].pose, p.frac);
    else
        node->pose = key;
    if (node->drawFlags & kObjAddRotation)
        MthAdd3(node->pose.rotation, kept.rotation[0], kept.rotation[1], kept.rotation[2]);
}

void ObjBlendTrackKeys(ModelNode* node, const BlendPose* pose, float factor) {
    if (!node || !pose) return;
    ObjBlendRecords(node, pose->trackA, pose->trackB, pose->keyA, pose->keyB, factor);
}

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
    for (ModelNode* n = model->root; n; n = n->next)
        if (n->id == id) return n;
    return nullptr;
}

ModelNode* ObjGetChild(ModelNode* node) { return node ? node->child : nullptr; }
ModelNode* ObjGetSibling(ModelNode* node) { return node ? node->sibling : nullptr; }

void ObjSetFlags(ModelNode* node, uint32_t andMask, uint32_t orMask) {
    if (node) node->drawFlags = (node->drawFlags & andMask) | orMask;
}

void ObjSetSurfaceFlags(ModelNode* node, uint32_t andMask, uint32_t orMask) {
    if (!node) return;
    for (ModelSurface* s = node->pSurface; s; s = s->next) s->flags = (s->flags & andMask) | orMask;
}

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
    for (ModelNode *t = target->root, *s = source->root; t && s; t = t->next, s = s->next)
        t->pose = s->pose;
}

void ObjComputeMatrices(ModelObject* model) {
    if (!model) return;
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    MthApplyTransform(&model->placement);
    ObjStoreNodeMatrices(model->root);
    glPopMatrix();
}

void ObjGetNodeMatrix(float out[16], ModelObject* model, uint32_t id) {
    const ModelNode* n = ObjFindNode(model, id);
    if (!n) return;
    for (int i = 0; i < 16; ++i) out[i] = n->matrix[i];
}

// Node pose accessors.
void ObjSetNodePosition(ModelNode* n, float x, float y, float z) { MthSet3(n->pose.position, x, y, z); }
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

// Stand-ins until morph drawing and shadows land.
void ObjDrawMorph(ModelObject*, TrackTable*, float) {}
void ObjDrawMorphNode(ModelNode*, float) {}
void ObjStubEmptyA() {}
void ObjStubEmptyB() {}
void ObjSetShadowPlane(float, float, float, float) {}
void ObjSetShadowPlaneArray(const float*) {}
void ObjSetShadowColor(float, float, float, float) {}
void ObjSetShadowColorArray(const float*) {}
void ObjDrawPlanarShadow(ModelObject*, int) {}
void ObjDrawTriangleShadow(ModelObject*, const float*, int, const float*) {}
int ObjBuildShadowMatrix(float*, const float*, const float*) { return 0; }
