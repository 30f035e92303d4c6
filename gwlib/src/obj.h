// Model objects: trees of nodes, keyframe tracks, drawing.
#pragma once

// Registers the scratch arrays that morph drawing writes into.
void ObjSetMorphBuffers(float* positions, float* normals, int capacity);
