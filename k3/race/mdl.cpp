/*
 * Keeps one model record per course class and mech and one animation record per racer, and turns
 * racer state into placed, animated and drawn models. MdlLoad comes first: it stores the race
 * context and class, resets the racers and reads the packs of the mechs in use. Afterwards clip
 * requests change the animation record, MdlUpdate advances its frames, and MdlDraw reads them to
 * pick the plain, cross-faded or layered draw. Racers with the same mech share one model object,
 * so its position and node state hold only until another of them uses it.
 */
#include "k3/race/mdl.h"

#include <GL/gl.h>

#include <cmath>

#include "gwlib/src/obj.h"
#include "k3/combat/hud.h"
#include "k3/combat/lock.h"
#include "k3/combat/se.h"
#include "k3/combat/trail.h"
#include "k3/race/course.h"
#include "k3/race/ctl.h"
#include "k3/race/race.h"
#include "k3/race/rcam.h"
#include "k3/race/rcr.h"
#include "k3/shell/gameinfo.h"
#include "k3/shell/pf_data.h"
#include "k3/shell/pf_obj.h"
#include "k3/shell/pf_view.h"

namespace {

constexpr int kDrawMode = 5;  // the full model's draw mode

RaceContext* g_ctx = nullptr;
int32_t g_class = 0;
float g_scale = kMdlModelScale;
MdlAnim g_anim[kRaceMaxRacers];

// Side values are static data of the land rows; the other rows have none.
struct Records {
    MdlModelRecord row[kMdlClasses][kMdlMechs];
    // The pointers start null, so the FreeRecord call of a first load finds nothing to release.
    Records() : row{} {
        for (int m = 0; m < kMdlMechs; ++m) {
            row[0][m].sideHalfWidth = MdlSideTable[m].halfWidth;
            row[0][m].sideForward = MdlSideTable[m].forward;
        }
    }
};
Records g_records;

bool IsRacer(int n) { return n >= 0 && n < kRaceMaxRacers; }
bool IsMech(int m) { return m >= 0 && m < kMdlMechs; }

// The context of the race; the race's own before a load kept one.
const RaceContext* Ctx() { return g_ctx ? g_ctx : RaceGetContext(); }

int32_t GameMode() { return GameInfoGet(0, 0, 0); }

// Gives 0 for a bad racer or when there is no context, and 0 is also a real mech id. Callers that
// must tell these apart check IsRacer themselves.
int32_t MechOf(int n) {
    const RaceContext* c = Ctx();
    if (!c || !IsRacer(n)) return 0;
    return c->entry[n].mechId;
}

// The record of the racer's mech in the loaded class; null when none.
MdlModelRecord* RecordOf(int n) {
    // A bad racer index arrives as mech 0 and would yield that mech's record, so callers test the
    // index first.
    const int32_t m = MechOf(n);
    if (!IsMech(m) || g_class < 0 || g_class >= kMdlClasses) return nullptr;
    return &g_records.row[g_class][m];
}

// Keys of a clip: the key count of its first track record.
uint32_t KeyCount(const TrackTable* t) {
    return t && t->keys && t->trackCount != 0 ? t->keyCount : 0;
}

// The key at the integer part of t, kept inside a track of count keys.
uint32_t KeyAt(float t, uint32_t count) {
    // Negative and NaN times fail the comparison and infinity the finite test, so the cast below
    // gets a usable value. Time 12.7 in a track of 10 keys gives floor 12, then key 2.
    if (count == 0 || !(t >= 0.0f) || !std::isfinite(t)) return 0;
    return uint32_t(std::fmod(std::floor(double(t)), double(count)));
}

TrackTable* ClipOf(const MdlModelRecord* rec, int32_t clip) {
    return rec && clip >= 0 && clip < kMdlClips ? rec->clip[clip] : nullptr;
}

// Leaves the side values alone: they are set once at start-up and no load restores them.
void FreeRecord(MdlModelRecord* rec) {
    MdlFreeMechPack(rec->textureSet, rec->model, rec->clip, rec->extra);
}

// Each slot is nulled after its release, so freeing the same record again releases nothing.
template <typename T>
void FreeEach(T** items, int count, void (*release)(T*)) {
    for (int i = 0; i < count; ++i) {
        if (items[i]) release(items[i]);
        items[i] = nullptr;
    }
}

ModelObject* ReadModel(FILE* pack, float scale) {
    auto* m = static_cast<ModelObject*>(PfReadModelChunk(pack, PF_CHUNK_MODEL));
    if (m) {
        PfPrepareModel(m, -16, 0);
        PfSetObjectScale(m, scale, scale, scale);
    }
    return m;
}

// Texture-set places expect neither chunk type: the field stays empty.
TextureSet* ReadTextureSet(FILE* pack) {
    // The call keeps the reads in step with the pack's chunk order, so the model read that follows
    // meets its own chunk.
    PfReadModelChunk(pack, 0);
    return nullptr;
}

void LoadMech(int m) {
    const char* name = MechModelTable[m][g_class];
    if (!name) return;
    MdlModelRecord* rec = &g_records.row[g_class][m];
    // MdlReadMechPack overwrites the pointers without releasing them, so whatever an earlier load
    // left here must go first.
    FreeRecord(rec);
    MdlReadMechPack(name, g_scale, rec->textureSet, rec->model, rec->clip);
}

void EndAction(int n, MdlAnim* a, bool stopDash) {
    a->actionFrame = 0.0f;
    a->action = 0;
    if (stopDash) RcrSetDash(n, 0);
}

// The special action's frame, held at its last key while the charge lasts.
void UpdateAction(int n, MdlAnim* a, int32_t mech, const RacerState* r) {
    // Mech 0 plays forwards while charge is left and backwards once it is gone. Mech 8 drops to
    // frame 0 without charge and ends in the same update. The other mechs ignore charge and gain
    // one frame per update.
    const float ratio = (mech == 0 || mech == 8) ? LockGetChargeRatio(n) : 0.0f;
    if (mech == 0)
        a->actionFrame += ratio > 0.0f ? 1.0f : -1.0f;
    else if (mech == 8)
        a->actionFrame = ratio > 0.0f ? a->actionFrame + 1.0f : 0.0f;
    else
        a->actionFrame += 1.0f;
    const uint32_t keys = KeyCount(ClipOf(RecordOf(n), kMdlActionClip));
    // Without keys there is nothing to play or hold.
    if (keys == 0) {
        EndAction(n, a, true);
        return;
    }
    const float last = float(keys);
    const bool mode4 = GameMode() == 4;
    if (a->actionFrame >= last) {
        if (mech == 0) {
            // With 30 keys the frame reaches 30, goes back to 29 and spends charge. Later updates
            // repeat this until the charge ratio falls to 0.
            a->actionFrame = last - 1.0f;
            LockUseCharge(n, mode4 ? 1 : 2);
        } else if (mech == 8) {
            a->actionFrame = last - 1.0f;
            const int32_t use = r->computer ? 15 : 150;
            // The halving is in integers: in mode 4 a computer racer uses 7 instead of 15, the
            // others 75 instead of 150.
            LockUseCharge(n, mode4 ? use / 2 : use);
        } else {
            // MdlRequestClip starts a dash only for the blade mechs, so there is none to stop
            // here.
            EndAction(n, a, false);
        }
    } else if (a->actionFrame <= 0.0f) {
        EndAction(n, a, true);
    }
}

// Frames to add per update. Clips other than 0, 1 and 2 get 0 and rest on their first key, because
// a finished fade leaves the frame at 0. Clip 0 follows the speed: 50 becomes 180, which adds 130
// * 0.0035 = 0.455 to the base and gives 1.955 in class 1 and 2.455 elsewhere.
float ClipRate(int32_t clip, float speed) {
    if (clip == 1 || clip == 2) return 1.0f;
    if (clip != 0) return 0.0f;
    float v = speed * 3.6f;
    if (v < 50.0f) v = 50.0f;
    if (v > 250.0f) v = 250.0f;
    const float base = Ctx()->courseClass == 1 ? 1.5f : 2.0f;
    return (v - 50.0f) * 0.0035f + base;
}

bool IsBladeMech(int32_t mech) { return mech == 0 || mech == 8; }

// Screen y of a sample in its half-screen viewport.
float TrailScreenY(int16_t y, int viewer) {
    // Kind 1 needs no mapping. Otherwise each half is stretched to full height: in a window 480
    // high, y 100 becomes 200 for viewer 0, and y 300 becomes (300 - 240) * 2 = 120 for the other
    // viewer.
    if (Ctx()->kind == 1) return float(y);
    if (viewer == 0) return float(y) * 2.0f;
    int w = 0, h = 0;
    PfGetClientSize(&w, &h);
    return (float(y) - float(h) * 0.5f) * 2.0f;
}

// Blade nodes store their matrix while drawn; a cleared matrix shows one
// that was not drawn in this pass.
void MarkBladeNodes(ModelObject* model, int32_t mech) {
    for (const MdlBladeRow& b : MdlBladeTable) {
        if (b.mech != mech) continue;
        ModelNode* node = ObjFindNode(model, b.node);
        if (!node) continue;
        ObjSetFlags(node, 0xFFFFFFFFu, kObjStoreMatrix);
        // This also wipes a matrix left by another racer that shares the model.
        for (float& v : node->matrix) v = 0.0f;
    }
}

void DrawLayered(int n, int viewer, const MdlModelRecord* rec, const MdlAnim* a, int32_t mech) {
    ModelObject* model = rec->model[0];
    LayeredPose pose{};
    TrackTable* current = ClipOf(rec, a->clip);
    pose.channel[0].trackA = current;
    pose.channel[0].keyA = KeyAt(a->frame, KeyCount(current));
    if (a->pending >= 0) {
        pose.channel[0].trackB = ClipOf(rec, a->pending);
        pose.channel[0].keyB = 0;
        // During a fade this slot carries the fade's progress; without one it carries the body
        // clip's frame.
        pose.value[0] = a->blend;
    } else {
        pose.value[0] = a->frame;
    }
    TrackTable* action = ClipOf(rec, kMdlActionClip);
    pose.channel[1].trackA = action;
    pose.channel[1].keyA = KeyAt(a->actionFrame, KeyCount(action));
    pose.value[1] = a->actionFrame;
    const MdlChannelMap& map = MdlChannelMapTable[mech];
    pose.channelMap = map.channel;
    pose.mapLength = map.length;
    // Marking must come before the draw, which fills the matrices that MdlBuildTrailSample reads.
    // Cleared afterwards, the nodes would look undrawn.
    if (IsBladeMech(mech)) {
        TrailEnable(n, viewer);
        MarkBladeNodes(model, mech);
    }
    ObjDrawLayered(model, &pose);
    // No sample is pushed while paused, so redrawing a frozen scene does not add points to the
    // trail.
    if (!IsBladeMech(mech) || Ctx()->paused || !TrailIsEnabled(n, viewer)) return;
    TrailSample sample;
    if (MdlBuildTrailSample(n, viewer, &sample)) TrailPush(n, &sample, viewer);
}

}  // namespace

void MdlLoad(RaceContext* context) {
    g_ctx = context;
    if (!context) return;
    g_class = context->courseClass;
    g_scale = kMdlModelScale;
    for (int i = 0; i < context->racerCount && i < kRaceMaxRacers; ++i) MdlResetRacer(i);
    if (g_class < 0 || g_class >= kMdlClasses) return;
    // Records belong to mechs, not racers. Without these flags two racers on one mech would make
    // LoadMech free and read the same pack again.
    bool used[kMdlMechs] = {};
    for (int i = 0; i < context->racerCount && i < kRaceMaxRacers; ++i)
        if (IsMech(context->entry[i].mechId)) used[context->entry[i].mechId] = true;
    for (int m = 0; m < kMdlMechs; ++m)
        if (used[m]) LoadMech(m);
}

void MdlReset() {
    for (int i = 0; i < kRaceMaxRacers; ++i) MdlResetRacer(i);
}

void MdlResetRacer(int n) {
    if (!IsRacer(n)) return;
    g_anim[n] = MdlAnim{};
    g_anim[n].spare[2] = float(n);
    g_anim[n].clip = 1;
    // Zero is a clip index, so "none" has to be set by hand; otherwise the racer would start in a
    // fade to clip 0.
    g_anim[n].pending = -1;
}

// Releases only the row of the class loaded last, so call it before loading a race of another
// class.
void MdlFree() {
    if (!g_ctx || g_class < 0 || g_class >= kMdlClasses) return;
    for (MdlModelRecord& rec : g_records.row[g_class]) FreeRecord(&rec);
}

void MdlRequestClip(int n, int32_t c) {
    if (!IsRacer(n) || c < 0 || c >= kMdlClips) return;
    MdlAnim* a = &g_anim[n];
    if (c != kMdlActionClip) {
        // One fade at a time: a request made during a fade is dropped, not queued, and so is one
        // for the clip already playing.
        if (a->pending == -1 && c != a->clip) {
            a->pending = c;
            a->blend = 0.0f;
        }
        return;
    }
    // The action runs beside the body clip and leaves clip and pending alone. A repeated request
    // is ignored while it runs, so sound, dash and cut-in start once per action.
    if (a->action != 0) return;
    a->action = 1;
    a->actionFrame = 0.0f;
    const int32_t mech = MechOf(n);
    if (IsBladeMech(mech)) {
        SePlay(0, n == 0 ? 0 : 21);
        if (LockHasTarget(n)) RcrSetDash(n, 1);
    }
    HudStartCutIn(n == 0 ? 0 : 1, 1);
}

void MdlUpdate(int n) {
    if (!IsRacer(n)) return;
    const RacerState* r = RcrGetState(n);
    // An airborne racer freezes, and so does a side-stepping one once the race timer is above
    // zero: frame, fade and action keep their values until an update gets past both tests.
    if (r->airborne != 0) return;
    if (Ctx()->raceTimer > 0 && r->sideStepCooldown != 0) return;
    MdlAnim* a = &g_anim[n];
    const int32_t mech = MechOf(n);
    if (a->action) UpdateAction(n, a, mech, r);
    // Comes after UpdateAction so that an action which has just ended switches off its trails in
    // the same update, for both viewers.
    if (!a->action && IsBladeMech(mech)) {
        TrailDisable(n, 0);
        TrailDisable(n, 1);
    }
    if (a->pending == -1) {
        const uint32_t keys = KeyCount(ClipOf(RecordOf(n), a->clip));
        // A clip without keys keeps the loaded pose.
        if (keys == 0) {
            a->frame = 0.0f;
            return;
        }
        a->frame += ClipRate(a->clip, r->speed);
        const float k = float(keys);
        // The part past the end is kept, so the loop runs evenly: 29.5 plus 2 in a 30-key clip
        // gives 1.5.
        if (a->frame >= k) a->frame = std::fmod(a->frame, k);
        return;
    }
    // Fading into clip 6 takes about ten updates, other fades about five. The old clip's frame
    // stands still meanwhile.
    a->blend += (a->pending == 6 && a->clip != 6) ? 0.1f : 0.2f;
    if (a->blend >= 1.0f) {
        a->clip = a->pending;
        a->pending = -1;
        // The draw has been blending towards key 0 of the new clip, so starting at another frame
        // would make the pose jump.
        a->frame = 0.0f;
    }
}

void MdlDraw(int n, int viewer) {
    if (!IsRacer(n)) return;
    const RaceContext* c = Ctx();
    const int32_t mode = GameMode();
    const bool ghost = mode == 8 && n == 1;
    if (ghost && c->ghostViewMode != 0) return;
    // Set right before the draw because racers may share the model. Only class 0 is placed here,
    // as MdlSetPose works on the class 0 row.
    if (c->courseClass == 0) MdlSetPose(n, 0);
    if (ghost) glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_COLOR);
    MdlSetLight(n);
    const uint32_t viewMode = c->controls ? c->controls[n].viewMode : 0;
    // A racer is hidden from its own viewer in view mode 0 once the camera has settled, and in
    // demo 4 while racer 0 is on lap 1.
    const bool ownView = c->raceTimer >= -100 && n == viewer;
    const bool hidden = (viewMode == 0 && ownView && RcamIsSettled(0)) ||
                        (ownView && c->demoNumber == 4 && RcrGetState(0)->lap == 1);
    const MdlModelRecord* rec = RecordOf(n);
    if (!hidden && rec && rec->model[0]) {
        if (rec->textureSet[0]) PfBindTexture(rec->textureSet[0], 0);
        const MdlAnim* a = &g_anim[n];
        TrackTable* current = ClipOf(rec, a->clip);
        if (a->action) {
            DrawLayered(n, viewer, rec, a, MechOf(n));
        } else if (a->pending >= 0) {
            const BlendPose pose{current, ClipOf(rec, a->pending),
                                 KeyAt(a->frame, KeyCount(current)), 0};
            PfDrawModelBlended(kDrawMode, rec->model[0], &pose, a->blend);
        } else {
            PfDrawModelAnimated(kDrawMode, rec->model[0], current, a->frame);
        }
    }
    // Also reached when the model is hidden, so the ghost's blend mode does not carry over into
    // later draws.
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

void MdlSetPose(int n, int level) {
    if (!IsRacer(n)) return;
    const int32_t m = MechOf(n);
    if (!IsMech(m)) return;
    const MdlModelRecord& rec = g_records.row[0][m];
    ModelObject* model = nullptr;
    if (level == 0) model = rec.model[0];
    else if (level == 1 || level == 2) model = rec.model[1];
    else if (level == 3 || level == 4) model = rec.model[2];
    if (!model) return;
    const RacerState* r = RcrGetState(n);
    // Side-step hop: up over the first half of the cool-down, down over the second.
    const int32_t cool = r->sideStepCooldown;
    // A cool-down of 15 gives a hop of 5 and a lift of 20, 10 gives the peak of 40, and 4 gives
    // 16.
    const int32_t hop = cool >= 10 ? 20 - cool : cool;
    PfSetObjectPos(model, r->pos[0], r->pos[1] + 4.0f * float(hop), r->pos[2]);
    float hz = r->heading[2];
    // Rounding can push a unit component slightly past 1, outside the range of the arc cosine.
    if (hz < -1.0f) hz = -1.0f;
    if (hz > 1.0f) hz = 1.0f;
    float yaw = PfAcosDeg(hz);
    // The arc cosine covers only 0 to 180 degrees, so the side comes from x: heading (1, 0, 0)
    // gives 90 and (-1, 0, 0) gives -90.
    if (r->heading[0] < 0.0f) yaw = -yaw;
    yaw += r->easedAngle;
    float rx = 0.0f, rz = 0.0f;
    const float nx = r->normal[0], ny = r->normal[1], nz = r->normal[2];
    // An upright normal has no tilt direction and would lead to a division by zero length.
    if (!r->jump && !(nx == 0.0f && nz == 0.0f)) {
        float cy = ny;
        if (cy < -1.0f) cy = -1.0f;
        if (cy > 1.0f) cy = 1.0f;
        const float t = PfAcosDeg(cy);
        const float s = PfSinDeg(-yaw), co = PfCosDeg(-yaw);
        // Turns the normal into the yawed model's frame, then splits the tilt between the two
        // axes. With yaw 0 and normal (0, 0.866, 0.5), t is 30 and z scales to 1, so rx is 30 and
        // rz is 0.
        float x = nz * s + nx * co;
        float z = nz * co - nx * s;
        const float len = std::sqrt(x * x + z * z);
        if (len > 0.0f) {
            x /= len;
            z /= len;
        }
        rx = t * z;
        rz = -t * x;
    }
    if (m == 9 && Ctx()->kind == 1 && r->airborne == 0 && r->speed != 0.0f)
        rz -= 0.5f * r->easedAngle;
    PfSetObjectRot(model, rx, yaw, rz);
}

void MdlSetLight(int n) { CourseSetLight(COURSE_LIGHT_RACER, n); }

bool MdlIsCrashing(int n) { return IsRacer(n) && g_anim[n].action != 0; }

float MdlGetFrame(int n) { return IsRacer(n) ? g_anim[n].frame : 0.0f; }

int32_t MdlGetMechId(int n) { return MechOf(n); }

void MdlGetMountPoint(int n, float out[3]) {
    const MdlModelRecord* rec = IsRacer(n) ? RecordOf(n) : nullptr;
    if (!rec || !rec->model[0]) return;
    PfGetObjectWorldVec(PfFindModelNode(rec->model[0], ""), &out[0], &out[1], &out[2]);
}

int32_t MdlGetClip(int n) { return IsRacer(n) ? g_anim[n].clip : 0; }

float* MdlGetSidePoints(int n, float left[3], float right[3]) {
    const int32_t m = MechOf(n);
    // The index needs its own test, since MechOf turns a bad one into 0. Neither point is written
    // in that case, though right is still returned.
    if (!IsRacer(n) || !IsMech(m)) return right;
    // Only the class 0 row has side values, so it serves the other classes too.
    const MdlModelRecord& rec = g_records.row[0][m];
    const float w = rec.sideHalfWidth, f = rec.sideForward;
    const RacerState* r = RcrGetState(n);
    const float hx = r->heading[0], hz = r->heading[2];
    // Heading (0, 0, 1) with half width 10 and forward 5 puts left at x - 10 and right at x + 10,
    // both at z + 5. Height is the racer's own.
    left[0] = r->pos[0] + (-hz * w + hx * f);
    left[1] = r->pos[1];
    left[2] = r->pos[2] + (hx * w + hz * f);
    right[0] = r->pos[0] + (hz * w + hx * f);
    right[1] = r->pos[1];
    right[2] = r->pos[2] + (-hx * w + hz * f);
    return right;
}

bool MdlBuildTrailSample(int n, int viewer, TrailSample* out) {
    const int32_t mech = MechOf(n);
    const MdlModelRecord* rec = IsRacer(n) ? RecordOf(n) : nullptr;
    if (!out || !IsBladeMech(mech) || !rec || !rec->model[0]) return false;
    int p = 0;
    for (const MdlBladeRow& b : MdlBladeTable) {
        if (b.mech != mech) continue;
        const ModelNode* node = ObjFindNode(rec->model[0], b.node);
        // Tested before the push, so this return leaves the matrix stack balanced. The first
        // node's points may already be in out when the second node fails.
        if (!node || node->matrix[15] == 0.0f) return false;
        glPushMatrix();
        glLoadMatrixf(node->matrix);
        for (const float* point : b.point) {
            int16_t xy[2];
            const float depth = PfProjectToScreen(xy, point);
            out->point[p][0] = float(xy[0]);
            out->point[p][1] = TrailScreenY(xy[1], viewer);
            out->point[p][2] = depth;
            ++p;
        }
        glPopMatrix();
    }
    // One blade node edges both ribbons.
    for (int i = p; i < 4; ++i)
        for (int k = 0; k < 3; ++k) out->point[i][k] = out->point[i - p][k];
    return true;
}

void MdlDrawRacerHook() {}
void MdlSetPoseSkipped() {}
void MdlUnusedStub() {}

MdlAnim* MdlGetAnim(int n) { return IsRacer(n) ? &g_anim[n] : nullptr; }

const MdlModelRecord* MdlGetRecord(int courseClass, int mech) {
    if (courseClass < 0 || courseClass >= kMdlClasses || !IsMech(mech)) return nullptr;
    return &g_records.row[courseClass][mech];
}

void MdlFreeMechPack(TextureSet* textureSet[3], ModelObject* model[kMdlLevels],
                     TrackTable* clip[kMdlClips], ModelObject* extra[2]) {
    FreeEach(textureSet, 3, PfFreeTextureSet);
    FreeEach(model, kMdlLevels, PfFreeModel);
    FreeEach(extra, 2, PfFreeModel);
    FreeEach(clip, kMdlClips, PfFreeTracks);
}

bool MdlReadMechPack(const char* name, float scale, TextureSet* textureSet[3],
                     ModelObject* model[kMdlLevels], TrackTable* clip[kMdlClips]) {
    PfSetDataDir(PF_DIR_MOD);
    FILE* pack = PfOpenModelFile(name);
    // The arrays are untouched on this path, so a record freed beforehand stays empty.
    if (!pack) return false;
    textureSet[0] = ReadTextureSet(pack);
    model[0] = ReadModel(pack, scale);
    textureSet[1] = ReadTextureSet(pack);
    model[1] = ReadModel(pack, scale);
    textureSet[2] = ReadTextureSet(pack);
    model[2] = ReadModel(pack, scale);
    model[3] = ReadModel(pack, scale);
    for (int c = 0; c < kMdlClips; ++c)
        clip[c] = static_cast<TrackTable*>(PfReadModelChunk(pack, PF_CHUNK_TRACKS));
    PfCloseModelFile(pack);
    PfSetDataDir(PF_DIR_TEX);
    PfLoadPackTextures(name, textureSet, 3);
    return true;
}
