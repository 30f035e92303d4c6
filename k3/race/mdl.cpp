// Placeholder: mech models and animation are not built yet. Nobody crashes
// unless a test presets it.
#include "k3/race/mdl.h"

#include "k3/race/race.h"
#include "k3/shell/placeholder.h"

void MdlLoad(RaceContext*) { PlaceholderNote("MdlLoad"); }
void MdlFree() { PlaceholderNote("MdlFree"); }
void MdlReset() { PlaceholderNote("MdlReset"); }
void MdlResetRacer(int racer) { PlaceholderNote("MdlResetRacer", racer); }
// Noted as "MdlRequestClip<racer>(<clip>)".
void MdlRequestClip(int racer, int32_t clip) {
    PlaceholderNote(("MdlRequestClip" + std::to_string(racer)).c_str(), clip);
}
void MdlUpdate(int racer) { PlaceholderNote("MdlUpdate", racer); }
void MdlDraw(int racer, int) { PlaceholderNote("MdlDraw", racer); }
void MdlDrawRacerHook() { PlaceholderNote("MdlDrawRacerHook"); }
bool MdlIsCrashing(int racer) {
    PlaceholderNote("MdlIsCrashing", racer);
    return PlaceholderCrashing(racer);
}
float MdlGetFrame(int racer) {
    PlaceholderNote("MdlGetFrame", racer);
    return PlaceholderAnimFrame(racer);
}
int32_t MdlGetMechId(int racer) {
    PlaceholderNote("MdlGetMechId", racer);
    const RaceContext* context = RaceGetContext();
    if (!context || racer < 0 || racer >= kRaceMaxRacers) return 0;
    return context->entry[racer].mechId;
}
