// Placeholder: the race sound control is not built yet.
#include "k3/combat/se.h"

#include "k3/shell/placeholder.h"

int32_t SePlay(int32_t, int32_t id) {
    PlaceholderNote("SePlay", id);
    return 0;
}
int32_t SeStop(int32_t, int32_t id) {
    PlaceholderNote("SeStop", id);
    return 0;
}
void SeInit() { PlaceholderNote("SeInit"); }
void SeStopAll() { PlaceholderNote("SeStopAll"); }
void SeStopLoops() { PlaceholderNote("SeStopLoops"); }
void SeUpdate(RaceContext*) { PlaceholderNote("SeUpdate"); }
void SeCueCrashA(int32_t racer) { PlaceholderNote("SeCueCrashA", racer); }
void SeCueCrashB(int32_t racer) { PlaceholderNote("SeCueCrashB", racer); }
void SePlayMusic(int32_t row) { PlaceholderNote("SePlayMusic", row); }
void SeStopMusic() { PlaceholderNote("SeStopMusic"); }
void SePauseAll() { PlaceholderNote("SePauseAll"); }
void SeResumeAll() { PlaceholderNote("SeResumeAll"); }
void SeHookControl(int32_t value) { PlaceholderNote("SeHookControl", value); }
