/*
 * Keeps one lock record per racer: who it aims at, for how long, and how far its special weapon
 * has charged. LockInit fills the records from the parameter table and has to run before a race is
 * stepped. LockUpdate then measures the pairs of racers, lets humans and computer racers search
 * that result for a target, turns computer locks into weapon calls and adds charge. LockDraw and
 * the getters read the records as the last update left them.
 */
#include "k3/combat/lock.h"

#include "gwlib/src/mth.h"
#include "k3/combat/fx.h"
#include "k3/combat/mark.h"
#include "k3/combat/se.h"
#include "k3/combat/wpn.h"
#include "k3/race/ai.h"
#include "k3/race/coll.h"
#include "k3/race/mdl.h"
#include "k3/race/race.h"
#include "k3/race/rcr.h"
#include "k3/shell/gameinfo.h"
#include "k3/shell/pf_view.h"

namespace {

constexpr int32_t kSoundLockOn = 10;
constexpr int32_t kSoundWarning = 15;
constexpr float kSearchStart = 65535.0f;
constexpr float kSightRaise = 10.0f;
constexpr int32_t kTimerStart = 900;
constexpr int32_t kTimerLast = 300;

// One value for all racers; a replay must start from the same value as the
// race it repeats.
int32_t g_lastCut = 0;
// Unit direction and distance from the first racer index to the second, rebuilt by BuildPairs each
// step; entries at or past the racer count are left as they were.
float g_dir[kLockRecords][kLockRecords][3];
float g_dist[kLockRecords][kLockRecords];
int32_t g_timerState = 0;
int32_t g_timerCount = kTimerStart;

constexpr LockRecord kNoLock = {0.0f, 1.0f, 0, -1, -1, 0, 0};

RaceContext* g_ctx = nullptr;
// No target before the first race too.
static_assert(kLockRecords == 10);
LockRecord g_rec[kLockRecords] = {kNoLock, kNoLock, kNoLock, kNoLock, kNoLock,
                                  kNoLock, kNoLock, kNoLock, kNoLock, kNoLock};

int Mode() { return GameInfoGet(0, 0, 0); }

int RacerCount() {
    if (!g_ctx) return 0;
    const int n = g_ctx->racerCount;
    return n < 0 ? 0 : n > kLockRecords ? kLockRecords : n;
}

int HumanCount() {
    if (!g_ctx) return 0;
    const int n = g_ctx->humanCount, racers = RacerCount();
    return n < 0 ? 0 : n > racers ? racers : n;
}

bool IsRacer(int racer) { return racer >= 0 && racer < kLockRecords; }
bool InRace(int racer) { return racer >= 0 && racer < RacerCount(); }

LockRecord InitialRecord(int racer, int32_t specialId, bool mode4) {
    LockRecord r = kNoLock;
    for (const LockParamRow& row : LockParamTable) {
        if (row.specialId != specialId) continue;
        r.range = row.range;
        r.coneCos = racer == 0 ? row.coneFirst : row.coneOther;
        r.fullFrames = mode4 ? row.fullFramesMode4 : row.fullFrames;
        break;
    }
    // Mode 4 comes after the row lookup, since it works on the row's own values: id 999 takes 210
    // frames and range 1000 and ends with 105 frames and range 2000.
    if (mode4) {
        r.range *= 2.0f;
        r.fullFrames /= 2;
    }
    return r;
}

void BuildPairs(int n) {
    for (int i = 0; i < n; ++i) {
        g_dir[i][i][0] = g_dir[i][i][1] = g_dir[i][i][2] = 0.0f;
        g_dist[i][i] = 0.0f;
        const float* a = RcrGetState(i)->pos;
        for (int j = i + 1; j < n; ++j) {
            const float* b = RcrGetState(j)->pos;
            float* d = g_dir[i][j];
            d[0] = b[0] - a[0];
            d[1] = b[1] - a[1];
            d[2] = b[2] - a[2];
            // MthNormalize3 turns d into a unit vector in place and hands back its former length,
            // so one call fills both the direction and the distance; the reverse pair is the same
            // direction negated.
            g_dist[i][j] = g_dist[j][i] = MthNormalize3(d);
            for (int k = 0; k < 3; ++k) g_dir[j][i][k] = -d[k];
        }
    }
}

// Height is dropped from both vectors before they are normalized again, so a rival far above or
// below still counts when its bearing fits: cone cosine 0.96593 allows about 15 degrees to either
// side.
bool InHorizontalCone(const float heading[3], const float dir[3], float coneCos) {
    float h[3] = {heading[0], 0.0f, heading[2]};
    float d[3] = {dir[0], 0.0f, dir[2]};
    MthNormalize3(h);
    MthNormalize3(d);
    return MthDot3(h, d) > coneCos;
}

// The nearest racer in range and cone, the later one of equally near racers;
// -1 for none. Humans also lock on a rival that lies in the cone seen from above.
int Search(int i, int n, bool horizontalToo) {
    const LockRecord& rec = g_rec[i];
    const float* heading = RcrGetState(i)->heading;
    float best = kSearchStart;
    int candidate = -1;
    for (int j = 0; j < n; ++j) {
        if (j == i) continue;
        const float dist = g_dist[i][j];
        if (!(dist <= rec.range && dist <= best)) continue;
        const float* d = g_dir[i][j];
        const bool inCone = MthDot3(heading, d) >= rec.coneCos ||
                            (horizontalToo && InHorizontalCone(heading, d, rec.coneCos));
        if (!inCone) continue;
        candidate = j;
        best = dist;
    }
    return candidate;
}

bool SightBlocked(int i, int j, bool roadToo) {
    const float* a = RcrGetState(i)->pos;
    const float* b = RcrGetState(j)->pos;
    const float from[3] = {a[0], a[1] + kSightRaise, a[2]};
    const float to[3] = {b[0], b[1] + kSightRaise, b[2]};
    if (CollHitWallSegment(from, to, 1, nullptr)) return true;
    return roadToo && CollHitRoadSegment(from, to, 0, nullptr);
}

// Holds the candidate one step longer, or starts a new lock on it; true when
// the lock is new.
bool Hold(LockRecord* rec, int candidate) {
    // The kind has to be tested along with the index: losing a target sets the kind to -1 but may
    // leave the old index, and the same rival found again must start from 0 frames.
    if (rec->targetKind == 0 && rec->targetIndex == candidate) {
        rec->lockFrames += 1;
        return false;
    }
    rec->targetKind = 0;
    rec->targetIndex = candidate;
    rec->lockFrames = 0;
    return true;
}

void UpdateHuman(int i, int n) {
    LockRecord& rec = g_rec[i];
    const int candidate = Search(i, n, true);
    // The road surface can block a human's sight on course 10 alone; computer racers are tested
    // against walls.
    if (candidate < 0 || SightBlocked(i, candidate, g_ctx->courseId == 10)) {
        rec.targetKind = -1;
        SeStop(0, kSoundLockOn);
        return;
    }
    if (Hold(&rec, candidate)) SePlay(0, kSoundLockOn);
}

bool IsHumanTarget(int racer) { return racer == 0 || (racer == 1 && HumanCount() == 2); }

// Only the racers next to racer 0 in the standings, and the one in second
// place, lock on.
bool MayLock(int i) {
    // With racer 0 in rank 5, the racers in ranks 4, 6 and 2 may lock on; other computer racers
    // drop their target in UpdateComputer.
    const int32_t rank0 = g_ctx->entry[0].rank;
    return i == RaceFindRacerByRank(rank0 - 1) || i == RaceFindRacerByRank(rank0 + 1) ||
           i == RaceFindRacerByRank(2);
}

// True when the racer's target is a human.
bool UpdateComputer(int i, int n) {
    LockRecord& rec = g_rec[i];
    if (!MayLock(i)) {
        rec.targetKind = -1;
        rec.targetIndex = -1;
        return false;
    }
    const int candidate = Search(i, n, false);
    if (candidate < 0 || SightBlocked(i, candidate, false)) {
        rec.targetKind = -1;
        return false;
    }
    const bool human = IsHumanTarget(candidate);
    // Hold stands first because it must count the step whatever the target is. The sound starts
    // when the lock is new and its target human, while the return value stays true for as long as
    // the human is held.
    if (Hold(&rec, candidate) && human) SePlay(0, kSoundWarning);
    return human;
}

void FireComputer(int i) {
    const int32_t fire = LockGetComputerFire(i);
    if (fire & kLockFirePrimary)
        FxFire(0, i, 0);
    else
        FxRelease(0, i);
    if (fire & kLockFireSpecial) FxFire(0, i, 1);
}

bool ValidTarget(const LockRecord& rec) {
    return rec.targetKind == 0 && InRace(rec.targetIndex);
}

void DrawMarker(const float point[3], const LockRecord& rec, int viewer) {
    // Count 0 draws the animation with 30 frames left and count 29 with 1; from 30 on, or at once
    // in mode 4, the closed mark is drawn.
    if (rec.lockFrames >= kLockFramesToLock || Mode() == 4)
        MarkDrawLocked(point, viewer);
    else
        MarkDrawLocking(point, kLockFramesToLock - rec.lockFrames, viewer);
    if (rec.lockFrames == kLockFramesToLock) SeStop(0, kSoundLockOn);
}

}  // namespace

void LockInit(RaceContext* context) {
    g_ctx = context;
    g_lastCut = 0;
    const bool mode4 = Mode() == 4;
    const int n = RacerCount();
    // Records past the racer count are reset as well, so a smaller race does not inherit targets
    // from a larger one. A null context gives a count of 0, and its entries are not read.
    for (int i = 0; i < kLockRecords; ++i)
        g_rec[i] = i < n ? InitialRecord(i, context->entry[i].specialWeapon, mode4) : kNoLock;
}

void LockExit() {}

void LockUpdate() {
    if (!g_ctx) return;
    const int n = RacerCount(), humans = HumanCount();
    BuildPairs(n);
    // While the race timer is negative no targets are searched, but charging and the computer
    // racers' trigger calls below still run.
    if (g_ctx->raceTimer >= 0) {
        for (int i = 0; i < humans; ++i) UpdateHuman(i, n);
        bool warning = false;
        // The call has to stand left of the ||: the other way round, the first racer locked on a
        // human would stop the rest from being updated.
        for (int i = humans; i < n; ++i) warning = UpdateComputer(i, n) || warning;
        if (!warning) SeStop(0, kSoundWarning);
    }
    for (int i = humans; i < n; ++i) FireComputer(i);
    for (int i = 0; i < n; ++i) {
        LockRecord& rec = g_rec[i];
        // One unit of charge per step, so a gauge of 210 fills from empty in 210 steps; a crashing
        // racer's charge stands still.
        if (!MdlIsCrashing(i) && rec.charge < rec.fullFrames) rec.charge += 1;
    }
}

void LockDraw(int viewer) {
    if (!InRace(viewer)) return;
    const LockRecord& own = g_rec[viewer];
    if (ValidTarget(own)) {
        float eye[3], view[3];
        PfGetCameraRay(eye, view);
        const RacerState* t = RcrGetState(own.targetIndex);
        float v[3] = {t->pos[0] - eye[0], t->pos[1] - eye[1], t->pos[2] - eye[2]};
        MthNormalize3(v);
        // A target behind the camera is skipped, because its projection could still land on the
        // screen.
        if (MthDot3(v, view) > 0.0f) {
            const float point[3] = {t->pos[0], t->body[0].start[1], t->pos[2]};
            DrawMarker(point, own, viewer);
        }
    }
    if (g_ctx->decided) return;
    for (int j = 0; j < RacerCount(); ++j) {
        if (j == viewer) continue;
        const LockRecord& rec = g_rec[j];
        if (rec.targetKind != 0 || rec.targetIndex != viewer) continue;
        DrawMarker(RcrGetState(viewer)->pos, rec, viewer);
        // One marker is enough to warn the viewer: the lowest-numbered racer locked on it supplies
        // the lock count shown.
        break;
    }
}

bool LockHasTarget(int racer) { return IsRacer(racer) && g_rec[racer].targetKind != -1; }

int32_t LockGetTargetCode(int racer) {
    if (!IsRacer(racer)) return -1;
    const LockRecord& rec = g_rec[racer];
    if (Mode() == 3 && rec.lockFrames < kLockFramesToLock) return -1;
    return rec.targetKind == -1 ? -1 : rec.targetIndex;
}

void LockGetTargetPos(int32_t code, float out[3]) {
    if (!InRace(code) || !out) return;
    const float* p = RcrGetState(code)->body[0].start;
    out[0] = p[0];
    out[1] = p[1];
    out[2] = p[2];
}

void LockResetCharge(int racer) {
    if (IsRacer(racer)) g_rec[racer].charge = 0;
}

int32_t LockUseCharge(int racer, int32_t n) {
    if (!IsRacer(racer)) return 0;
    LockRecord& rec = g_rec[racer];
    rec.charge = rec.charge - n < 0 ? 0 : rec.charge - n;
    return rec.charge;
}

float LockGetChargeRatio(int racer) {
    if (!IsRacer(racer)) return 0.0f;
    const LockRecord& rec = g_rec[racer];
    if (rec.fullFrames <= 0) return 0.0f;
    return float(rec.charge) / float(rec.fullFrames);
}

void LockCutCharge(int racer) {
    if (!InRace(racer)) return;
    // The last cut is shared by all racers: when two are hit at the same timer value, only the
    // first loses charge. The division drops the remainder, so 210 becomes 52.
    if (g_ctx->raceTimer == g_lastCut) return;
    g_rec[racer].charge /= 4;
    g_lastCut = g_ctx->raceTimer;
}

int32_t LockGetComputerFire(int racer) {
    if (!InRace(racer) || racer < HumanCount()) return 0;
    const RaceEntry& e = g_ctx->entry[racer];
    const int32_t rank0 = g_ctx->entry[0].rank;
    // Only near racer 0: in its area and next to it in the standings, or second.
    if (e.rank != 2 && (RcrGetState(racer)->areaId != RcrGetState(0)->areaId ||
                        (e.rank != rank0 - 1 && e.rank != rank0 + 1)))
        return 0;
    int32_t fire = 0;
    // Nodes behind racer 0, the shorter way round the lap.
    int32_t diff = RcrGetState(racer)->node[0] - RcrGetState(0)->node[0];
    // Say the lap has 200 nodes, the racer is at node 195 and racer 0 at node 5: the difference of
    // 190 is at least 175, so 200 is taken off. The result, -10, means 10 nodes behind and lets
    // the primary fire.
    const int32_t nodes = AiGetNodeCount(0) - 1;
    if (diff > 0 && diff >= nodes - 25)
        diff -= nodes;
    else if (diff < 0 && diff <= 25 - nodes)
        diff += nodes;
    if (-25 < diff && diff < 0) fire |= kLockFirePrimary;
    const LockRecord& rec = g_rec[racer];
    if (rec.targetKind != -1 && !WpnIsFireLocked() && rec.charge >= rec.fullFrames)
        fire |= kLockFireSpecial;
    return fire;
}

bool LockCanFire() { return true; }

void LockTimerReset() {
    g_timerState = 0;
    g_timerCount = kTimerStart;
}

void LockTimerStart() {
    if (g_timerState == 0) g_timerState = 1;
}

int32_t LockTimerTick() {
    if (g_timerState == 1 || g_timerState == 2) {
        g_timerCount -= 1;
        if (g_timerCount <= 0) {
            g_timerCount = 0;
            g_timerState = 3;
        } else if (g_timerCount <= kTimerLast) {
            g_timerState = 2;
        }
    }
    return g_timerState;
}

int32_t LockTimerGetCount() { return g_timerCount; }

LockRecord* LockGetRecord(int racer) { return IsRacer(racer) ? &g_rec[racer] : nullptr; }
