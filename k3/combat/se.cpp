/*
 * Turns the state of the human racers into sounds and hands start, stop, pause and parameter
 * commands to the sound system. SeUpdate picks a handler by course class; SeUpdatePlayers compares
 * each racer's speed and animation frame with the values kept in g_racer, so that footsteps and
 * loops start on a change rather than on every frame. Crash cues are flags raised between updates,
 * and SeUpdate clears them at its end whether or not they were played. Music runs apart from this,
 * with its own paused flag.
 */
#include "k3/combat/se.h"

#include <cmath>

#include "gwlib/src/gfx.h"
#include "gwlib/src/snd.h"
#include "k3/race/mdl.h"
#include "k3/race/race.h"
#include "k3/race/rcr.h"
#include "k3/shell/pf_pad.h"
#include "k3/shell/sound.h"

namespace {
constexpr int kSeRacers = 4;
constexpr int kSeIds = 49;
constexpr int32_t kCrashId = 5;
constexpr int32_t kDriftId = 7;

struct SeRacer {
    float prevFrame;
    float prevSpeed;
    int32_t drifting;
    int32_t cueA;
    int32_t cueB;
    int32_t cueC;
};

SeRacer g_racer[kSeRacers];
uint8_t g_musicPaused = 0;
SeRequest g_startRequest;
SeRequest g_stopRequest;

enum SeGroup { kGroupNone, kGroupL, kGroupM, kGroupS, kGroupFly };

// Footstep group by mech id.
constexpr SeGroup kMechGroup[12] = {
    kGroupL, kGroupM, kGroupL, kGroupL, kGroupFly, kGroupS,
    kGroupS, kGroupM, kGroupL, kGroupFly, kGroupM, kGroupL,
};

// Step ids by group: racer 0; another racer in racer 0's group; in another.
struct SeStepIds {
    int32_t own, sameGroup, otherGroup;
};
constexpr SeStepIds kStepIds[3] = {
    {13, 45, 34},  // L
    {42, 34, 45},  // M
    {14, 45, 35},  // S
};

SeGroup GroupOf(int32_t mech) { return mech >= 0 && mech < 12 ? kMechGroup[mech] : kGroupNone; }

SeRacer* Racer(int32_t racer) { return racer >= 0 && racer < kSeRacers ? &g_racer[racer] : nullptr; }

// The group must be L, M or S, because it indexes kStepIds from kGroupL and another value would
// read outside the table. Racer 1 in group M, with racer 0 in group L, plays 45.
void Footstep(int i, SeGroup group, SeGroup group0) {
    const SeStepIds& ids = kStepIds[group - kGroupL];
    const int32_t id = i == 0 ? ids.own : group == group0 ? ids.sameGroup : ids.otherGroup;
    SeSlotResetPitch(id);
    SePlay(0, id);
}

// The loop sounds on by itself, so it is started only when the speed rises from zero or after a
// pause.
void FlightLoop(int i, float speed, float prevSpeed, const RaceContext* context) {
    const int32_t id = i == 0 ? 20 : 41;
    if (speed <= 0.0f) {
        SeStop(0, id);
    } else if (prevSpeed <= 0.0f) {
        SePlay(0, id);
    } else if (context->paused != 1 && context->pausedLastFrame != 0) {
        // The first frame after a pause, whose loop stop ended it.
        SePlay(0, id);
    }
}

// The flag makes the loop start and stop once per drift, while the pitch follows the angle on
// every frame. Leaving the ground or standing still ends it even at a wide angle.
void DriftLoop(SeRacer* s, const RacerState* r) {
    const int32_t pitch = SeDriftPitch(r->drift);
    if (pitch == 0 || r->airborne != 0 || (r->speed == 0.0f && r->sideSpeed == 0.0f)) {
        if (s->drifting) {
            s->drifting = 0;
            SeSlotResetPitch(kDriftId);
            SeStop(0, kDriftId);
        }
        return;
    }
    SeSlotSetPitch(kDriftId, pitch);
    if (!s->drifting) {
        s->drifting = 1;
        SePlay(0, kDriftId);
    }
}

void SeUpdatePlayers(RaceContext* context) {
    if (!context->racers) return;
    const SeGroup group0 = GroupOf(MdlGetMechId(0));
    for (int i = 0; i < context->humanCount && i < kSeRacers; ++i) {
        SeRacer* s = &g_racer[i];
        const RacerState* r = &context->racers[i];
        const float speed = r->speed;
        const float frame = MdlGetFrame(i);
        const int32_t mech = MdlGetMechId(i);
        const SeGroup group = GroupOf(mech);
        // A frame number lower than last time means the animation has wrapped, which gives one
        // footstep per cycle. Mechs 4 and 9 are the fly group, which has no row in kStepIds.
        if (frame < s->prevFrame && speed > 0.0f && mech != 4 && mech != 9) {
            if (group != kGroupNone) Footstep(i, group, group0);
        } else if (mech == 4 || mech == 9) {
            FlightLoop(i, speed, s->prevSpeed, context);
        }
        s->prevSpeed = speed;
        s->prevFrame = frame;
        if (s->cueA) {
            SeSlotResetPitch(kCrashId);
            SePlay(0, kCrashId);
        }
        if (s->cueB) {
            SeSlotResetPitch(kCrashId);
            SePlay(0, kCrashId);
        }
        DriftLoop(s, r);
    }
}

// Sea and sky courses make no racer sounds.
void SeUpdateSubType1(RaceContext*) {}
void SeUpdateSubType2(RaceContext*) {}
}  // namespace

int32_t SeDriftPitch(float driftAngle) {
    // Nothing sounds up to 15 degrees, and the range ends at 55. At 25 degrees a is 10 and the
    // result 63; at 35 it is 127, and from 55 on 254.
    float a = std::fabs(driftAngle) - 15.0f;
    ClampFloat(&a, 0.0f, 40.0f);
    if (!(a > 0.0f)) return 0;  // also a NaN angle
    return int32_t(127.0f * a / 20.0f);
}

int32_t SePlay(int32_t channel, int32_t id) {
    g_startRequest = {channel, 1, id, 1};
    return SysPlaySe(&g_startRequest);
}

int32_t SeStop(int32_t channel, int32_t id) {
    g_stopRequest = {channel, 1, SysIsSeLoop(id) ? id : 0, 2};
    return SysPlaySe(&g_stopRequest);
}

void SeInit() {
    for (SeRacer& s : g_racer) {
        s.prevFrame = 0.0f;
        s.drifting = 0;
    }
    for (int32_t id = 0; id < kSeIds; ++id) {
        SeSlotResetPitch(id);
        SeSlotStop(id);
    }
}

void SeStopAll() {
    for (int32_t id = 0; id < kSeIds; ++id) {
        SeStop(0, id);
        SeSlotResetPitch(id);
        SeSlotStop(id);
    }
    PfSoundStopHook();
    GfxEndFrame();
}

void SeStopLoops() {
    for (int32_t id = 0; id < kSeIds; ++id) SeStop(0, id);
    // With the flags down, a racer still drifting at the next update starts the loop again.
    for (SeRacer& s : g_racer) s.drifting = 0;
}

void SeUpdate(RaceContext* context) {
    if (context) {
        switch (context->courseClass) {
        case 0: SeUpdatePlayers(context); break;
        case 1: SeUpdateSubType1(context); break;
        case 2: SeUpdateSubType2(context); break;
        default: break;
        }
    }
    // Runs for a null context and for the other course classes too, so an unplayed cue cannot
    // sound in a later frame.
    SeClearCues();
}

void SeCueCrashA(int32_t racer) {
    if (SeRacer* s = Racer(racer)) s->cueA = 1;
}
void SeCueCrashB(int32_t racer) {
    if (SeRacer* s = Racer(racer)) s->cueB = 1;
}
void SeCueC(int32_t racer) {
    if (SeRacer* s = Racer(racer)) s->cueC = 1;
}
void SeClearCues() {
    for (SeRacer& s : g_racer) s.cueA = s.cueB = s.cueC = 0;
}

void SePlayMusic(int32_t row) { SysPlayMusic(0, row); }

void SeStopMusic() {
    // Dropping the flag keeps a later SeResumeAll from resuming music that was stopped.
    g_musicPaused = 0;
    SysStopMusic();
}

void SePauseAll() {
    if (g_musicPaused) return;
    g_musicPaused = 1;
    SysPauseMusic();
}

void SeResumeAll() {
    if (!g_musicPaused) return;
    g_musicPaused = 0;
    SysResumeMusic();
}

int32_t SePlayByKind(int32_t channel, int32_t kind) {
    SeSlotResetPitch(channel);
    int32_t id;
    if (kind >= 1 && kind <= 4)
        id = 7;
    else if (kind == 5 || kind == 7)
        id = 5;
    else if (kind == 6)
        id = 6;
    else
        return 0;
    return SePlay(channel, id);
}

void SeHookControl(int32_t) {}

void SeSlotSetLevel(int32_t, int32_t value) { SysSetSeParam(3, value); }
void SeSlotStop(int32_t) { SysSetSeParam(4, 0); }
// Shifts the range 0..254 so that 127 becomes 0, the same value a reset sends; 254 becomes 127.
void SeSlotSetPitch(int32_t, int32_t value) { SysSetSeParam(1, value - 127); }
void SeSlotResetPitch(int32_t) { SysSetSeParam(1, 0); }

int32_t SeGetCue(int32_t racer, int32_t which) {
    const SeRacer* s = Racer(racer);
    if (!s) return 0;
    return which == 0 ? s->cueA : which == 1 ? s->cueB : which == 2 ? s->cueC : 0;
}
bool SeIsMusicPaused() { return g_musicPaused != 0; }
bool SeIsDrifting(int32_t racer) {
    const SeRacer* s = Racer(racer);
    return s && s->drifting;
}
