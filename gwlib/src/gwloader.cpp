// Placeholder: the model and track loader is not built yet; it reads nothing.
#include "gwlib/src/gwloader.h"

ModelObject* LdrLoad(FILE*) { return nullptr; }
TrackTable* LdrLoadTracks(FILE*) { return nullptr; }
void LdrCompile(ModelObject*, int) {}
void LdrFree(ModelObject*) {}
void LdrFreeTracks(TrackTable*) {}
