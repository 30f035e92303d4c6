// Placeholder: the recorder is not built yet.
#include "k3/race/ghost.h"

#include "k3/shell/placeholder.h"

int GhostReadFile(const char* path) {
    PlaceholderNote((std::string("GhostReadFile:") + (path ? path : "")).c_str());
    return PlaceholderGhostReadResult();
}
