// Placeholder: the race camera is not built yet. Every racer is near enough
// to be drawn.
#include "k3/race/rcam.h"

#include "k3/shell/placeholder.h"

void RcamSetDefaultProjection() { PlaceholderNote("RcamSetDefaultProjection"); }
void RcamInit(RaceContext*) { PlaceholderNote("RcamInit"); }
void RcamUpdateFollow(int camera) { PlaceholderNote("RcamUpdateFollow", camera); }
void RcamApplyView(int camera) { PlaceholderNote("RcamApplyView", camera); }
void RcamResetOffsets(int camera) { PlaceholderNote("RcamResetOffsets", camera); }
int32_t RcamGetLodLevel(int viewport, const float*, const float*) {
    PlaceholderNote("RcamGetLodLevel", viewport);
    return 0;
}
void RcamSetViewport(int32_t count, int32_t) { PlaceholderNote("RcamSetViewport", count); }
