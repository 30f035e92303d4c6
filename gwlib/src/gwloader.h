// Model and track loader: reads model and track streams into model objects and
// track tables, compiles their display lists and frees them.
#pragma once

#include <cstdio>

#include "gwlib/src/obj.h"

// Reads a model stream from the file's current place; null when none.
ModelObject* LdrLoad(FILE* file);
// Reads a track stream from the file's current place; null when none.
TrackTable* LdrLoadTracks(FILE* file);
// Loads the surface textures and compiles display lists (mode 0: one per surface).
void LdrCompile(ModelObject* model, int mode);
void LdrFree(ModelObject* model);
void LdrFreeTracks(TrackTable* tracks);
