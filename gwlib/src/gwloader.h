// Model and track loader: reads model and track streams into model objects and
// track tables, compiles their display lists and frees them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "gwlib/src/cam.h"
#include "gwlib/src/lit.h"
#include "gwlib/src/obj.h"

// Reads a model stream from the file's current place, bounded by the end of the
// file, and leaves the file where the stream ends. Null for a bad stream or one
// without objects.
ModelObject* LdrLoad(FILE* file);
// Reads a track stream from the file's current place; null when bad or empty.
TrackTable* LdrLoadTracks(FILE* file);
// The same within a chunk of size bytes: the stream must fill it exactly.
ModelObject* LdrLoadSized(FILE* file, uint64_t size);
TrackTable* LdrLoadTracksSized(FILE* file, uint64_t size);
// The same from memory; *used (when given) receives the bytes the stream took.
ModelObject* LdrLoadBuffer(const void* data, size_t size, size_t* used);
TrackTable* LdrLoadTracksBuffer(const void* data, size_t size, size_t* used);

// Loads the surface textures and compiles display lists (mode 0: one per
// surface; mode 1: one per node). Needs a GL context.
void LdrCompile(ModelObject* model, int mode);
// Deletes the lists and the GL objects of textures only this model holds.
void LdrUncompile(ModelObject* model);
void LdrFree(ModelObject* model);
void LdrFreeTracks(TrackTable* tracks);
// Frees a chain of nodes along their load-order links (as LdrLoadObjectById gives).
void LdrFreeNodes(ModelNode* first);

// Readers by file name.
ModelObject* LdrLoadByName(const char* name);
// One static object of a model file; null for a morph object or no match.
ModelNode* LdrLoadObjectById(const char* name, uint32_t id);
TrackTable* LdrLoadTrackFile(const char* name);
CameraPath* LdrLoadCameraPath(const char* name);
void LdrFreeCameraPath(CameraPath* paths);
LightTrack* LdrLoadExtTracks(const char* name);
void LdrFreeExtTracks(LightTrack* tracks);
