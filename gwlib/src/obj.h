// Model objects: trees of nodes, keyframe tracks, drawing.
#pragma once

#include <cstdint>

#include "gwlib/src/mth.h"

struct ModelNode;
struct TrackTable;

struct ModelObject {
    ModelNode* root;  // the first node of the load
    Transform placement;
};

// Registers the scratch arrays that morph drawing writes into.
void ObjSetMorphBuffers(float* positions, float* normals, int capacity);
// flags = (flags AND andMask) OR orMask on every surface of that one node.
void ObjSetSurfaceFlags(ModelNode* node, uint32_t andMask, uint32_t orMask);
