// Placeholder: the race is not built yet.
#include "k3/race/race.h"

#include "k3/shell/placeholder.h"

void RaceStart(int32_t kind) { PlaceholderNote("RaceStart", kind); }
void RaceEnd() { PlaceholderNote("RaceEnd"); }
bool RaceUpdateFrame(int32_t* endCode) {
    PlaceholderNote("RaceUpdateFrame");
    const bool running = PlaceholderRaceRunning();
    if (!running && endCode) *endCode = 1;
    return running;
}
