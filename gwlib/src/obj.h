// Model objects: trees of nodes, keyframe tracks, drawing.
#pragma once

#include <cstdint>

#include "gwlib/src/mth.h"

struct Texture;

inline constexpr uint32_t kObjMorphBit = 0x80000000;   // node id bit of a morph node
inline constexpr uint32_t kObjNoList = 0xFFFFFFFF;     // `index`: no display list
inline constexpr uint32_t kObjBoxPending = 0xFFFFFFFF; // `box`: corners present, not compiled
inline constexpr uint32_t kObjNoBox = 0x80000000;      // `box`: no corners

// Node draw flags.
enum : uint32_t {
    kObjHidden = 1,        // surfaces hidden; the transform still applies to children
    kObjStoreMatrix = 2,   // store the modelview after posing
    kObjLoadMatrix = 4,    // load the stored matrix instead of posing
    kObjAddRotation = 8,   // sampling adds the previous rotation
};

// Surface flags.
enum : uint32_t {
    kObjSurfFlat = 1,
    kObjSurfTwoSided = 2,
    kObjSurfDrawMaterial = 4,  // material at draw time, with the colour offset
    kObjSurfUnlit = 8,         // glColor of diffuse + colour offset, even when lit
};

// One static geometry block: count vertices of 6 floats (0x2A25) or 8 (any other format).
struct ModelVertexBlock {
    uint32_t mode;
    uint32_t format;
    uint32_t count;
    ModelVertexBlock* next;
    float* data;
};

// One morph geometry block: indices into the node's frame positions and normals.
struct ModelPrimBlock {
    uint32_t mode;
    uint32_t format;
    uint32_t count;
    ModelPrimBlock* next;
    uint32_t* iVertex;
    uint32_t* iNormal;
    float* texCoords;  // count x (s, t) for 0x2A2B, else null
};

struct ModelSurface {
    uint32_t id;
    uint32_t flags;
    float ambient[4];
    float diffuse[4];
    float specular[4];
    float emission[4];
    float shininess;
    uint32_t alphaFunc;
    float alphaRef;  // negative: no alpha test
    uint32_t minFilter;
    uint32_t magFilter;
    uint32_t wrapS;
    uint32_t wrapT;
    uint32_t texGen;   // 1 object linear, 2 eye linear, 3 sphere map, else off
    uint32_t envMode;  // 1 modulate, 2 blend with white, else unchanged
    Transform texTransform;
    float colorOffset[4];
    Texture* texture;
    Texture* texture2;
    uint32_t index;  // display list, kObjNoList when none
    union {          // static nodes carry pVtx blocks, morph nodes pPrim blocks
        ModelVertexBlock* pVtx;
        ModelPrimBlock* pPrim;
    };
    ModelSurface* next;
};

struct ModelNode {
    uint32_t id;  // kObjMorphBit set: morph node
    uint32_t parentId;
    uint32_t childId;
    uint32_t siblingId;
    Transform initialPose;
    float pivot[3];
    uint32_t box;  // display list of the box, kObjBoxPending or kObjNoBox
    float boxCorners[8][3];
    ModelNode* parent;
    ModelNode* child;    // first child
    ModelNode* sibling;  // next sibling
    ModelNode* next;     // next node in load order
    uint32_t drawFlags;
    Transform pose;
    float matrix[16];
    ModelSurface* pSurface;
    // Morph nodes only.
    int32_t frameCount;
    int32_t vertexCount;
    float** ppVertex;  // frameCount blocks of vertexCount x 3
    float** ppNormal;
    int32_t* nbFrames;  // weight-key count of each of the frameCount - 1 gaps
    float** weights;
};

struct ModelObject {
    ModelNode* root;  // the first node of the load
    Transform placement;
};

struct TrackKey {
    uint32_t header;
    Transform pose;
};

// One record per node in tree order; a track table is an array of them.
struct TrackTable {
    uint32_t id;
    uint32_t keyCount;
    TrackKey* keys;
    uint32_t trackCount;  // the same in every record
};

// Registers the scratch arrays that morph drawing writes into.
void ObjSetMorphBuffers(float* positions, float* normals, int capacity);
// flags = (flags AND andMask) OR orMask on every surface of that one node.
void ObjSetSurfaceFlags(ModelNode* node, uint32_t andMask, uint32_t orMask);

// Morph drawing: push, placement, the morph walk over the tree with its tracks, pop.
void ObjDrawMorph(ModelObject* model, TrackTable* tracks, float time);
// One morph node at time t: its frames blended into the scratch arrays and drawn.
void ObjDrawMorphNode(ModelNode* node, float time);
void ObjStubEmptyA();
void ObjStubEmptyB();

// Planar shadows along the direction of a light slot's light; drawn only while
// the slot is enabled and lighting is on. The plane starts as y = 0, the
// colour as opaque black.
void ObjSetShadowPlane(float a, float b, float c, float d);
void ObjSetShadowPlaneArray(const float plane[4]);
void ObjSetShadowColor(float r, float g, float b, float a);
void ObjSetShadowColorArray(const float colour[4]);
// The model flattened onto the shadow plane in the shadow colour, when the
// object stands on or above the plane; its own colours stay.
void ObjDrawPlanarShadow(ModelObject* model, int lightSlot);
// The model's static triangles cast onto one triangle (9 floats) and clipped to it.
void ObjDrawTriangleShadow(ModelObject* model, const float triangle[9], int lightSlot, const float colour[4]);
// Column-major projection along the direction onto the plane; 0 (out untouched) when
// the direction runs parallel to the plane or leaves it from the front.
int ObjBuildShadowMatrix(float out[16], const float plane[4], const float direction[3]);

// Two key poses to blend: key a of track A towards key b of track B.
struct BlendPose {
    TrackTable* trackA;
    TrackTable* trackB;
    uint32_t keyA;
    uint32_t keyB;
};

// Two channels chosen per node by the channel map. A channel without track B
// samples track A at its value as a time; otherwise it blends by its value.
struct LayeredPose {
    BlendPose channel[2];
    float value[2];
    const int32_t* channelMap;  // indexed by node id; negative ends the walk there
    uint32_t mapLength;         // ids at or past it take channel 0
};

// Where time t falls on a loop of keyCount keys (keyCount > 0): key k, the next key n
// and the fraction between. Negative, NaN and infinite times give key 0 exactly.
struct ObjKeyPos {
    uint32_t k;
    uint32_t n;
    float frac;
};
ObjKeyPos ObjKeyIndex(float t, uint32_t keyCount);

// Whole trees; each pushes, applies the placement, walks from the root and pops.
void ObjDraw(ModelObject* model);
void ObjDrawLists(ModelObject* model);
void ObjDrawAnimated(ModelObject* model, TrackTable* tracks, float time);
void ObjDrawAnimatedLists(ModelObject* model, TrackTable* tracks, float time);
void ObjDrawBlended(ModelObject* model, const BlendPose* pose, float factor);
void ObjDrawLayered(ModelObject* model, const LayeredPose* pose);
void ObjDrawNoDepth(ModelObject* model);

// Single nodes and surfaces.
void ObjDrawNode(ModelNode* node);
void ObjDrawSurface(const ModelSurface* surface);
void ObjDrawSurfaceImmediate(const ModelSurface* surface);
// A surface's GL state, for drawing it or compiling it into a list: texture
// (off without a GL texture) with its parameters, and alpha test; material
// with the diffuse colour given.
void ObjSetTextureAndAlpha(const ModelSurface* surface);
void ObjEmitMaterial(const ModelSurface* surface, const float diffuse[4]);
void ObjDrawSingleNode(ModelNode* node);
void ObjDrawNodeInPlace(ModelNode* node);
void ObjDrawNodeAnimated(ModelNode* node, const TrackTable* track, float time);
void ObjApplyNodePath(const ModelNode* node);
void ObjStoreNodeMatrices(ModelNode* node);

// Posing from tracks. A missing record or one without keys leaves the pose.
void ObjSampleTrack(ModelNode* node, const TrackTable* track, float time);
void ObjBlendTrackKeys(ModelNode* node, const BlendPose* pose, float factor);
void ObjLerpTransform(Transform* out, const Transform* a, const Transform* b, float f);

// Queries and setters.
ModelNode* ObjFindNode(ModelObject* model, uint32_t id);
ModelNode* ObjGetChild(ModelNode* node);
ModelNode* ObjGetSibling(ModelNode* node);
void ObjSetFlags(ModelNode* node, uint32_t andMask, uint32_t orMask);
void ObjSetNodeRotation(ModelNode* node, float x, float y, float z);
void ObjSetColor(ModelNode* node, const float color[4]);
void ObjResetNodeTransform(ModelNode* node);
ModelSurface* ObjFindSurface(ModelNode* node, uint32_t id);
void ObjCopyPose(ModelObject* target, const ModelObject* source);
void ObjComputeMatrices(ModelObject* model);
void ObjGetNodeMatrix(float out[16], ModelObject* model, uint32_t id);

// Node pose accessors.
void ObjSetNodePosition(ModelNode* node, float x, float y, float z);
void ObjAddNodePosition(ModelNode* node, float x, float y, float z);
void ObjSetNodePositionArray(ModelNode* node, const float v[3]);
void ObjAddNodePositionArray(ModelNode* node, const float v[3]);
void ObjAddNodeRotation(ModelNode* node, float x, float y, float z);
void ObjSetNodeRotationArray(ModelNode* node, const float v[3]);
void ObjAddNodeRotationArray(ModelNode* node, const float v[3]);
void ObjSetNodeScale(ModelNode* node, float x, float y, float z);
void ObjAddNodeScale(ModelNode* node, float x, float y, float z);
void ObjSetNodeScaleArray(ModelNode* node, const float v[3]);
void ObjAddNodeScaleArray(ModelNode* node, const float v[3]);

// Object placement accessors.
void ObjSetPosition(ModelObject* model, float x, float y, float z);
void ObjAddPosition(ModelObject* model, float x, float y, float z);
void ObjSetPositionArray(ModelObject* model, const float v[3]);
void ObjAddPositionArray(ModelObject* model, const float v[3]);
void ObjSetRotation(ModelObject* model, float x, float y, float z);
void ObjAddRotation(ModelObject* model, float x, float y, float z);
void ObjSetRotationArray(ModelObject* model, const float v[3]);
void ObjAddRotationArray(ModelObject* model, const float v[3]);
void ObjSetScale(ModelObject* model, float x, float y, float z);
void ObjAddScale(ModelObject* model, float x, float y, float z);
void ObjSetScaleArray(ModelObject* model, const float v[3]);
void ObjAddScaleArray(ModelObject* model, const float v[3]);
