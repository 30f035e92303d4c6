/*
 * Builds generated game data, runs races one frame at a time on scripted pad input, and reduces
 * each unpaused frame to a digest so that two runs can be compared bit for bit. A caller opens the
 * harness, fills GameInfo, starts a race and hands a drive function to the run loop, which feeds
 * pads, steps the race and stores a digest under the race timer. The comparison then pairs frames
 * of two runs by that timer. Race, pad feed and GameInfo are state shared by the whole process, so
 * one race runs at a time and closing resets the switches that starting turned on.
 */
#include "tools/harness/harness.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <utility>

#include <GL/gl.h>

#include "gwlib/src/gfx.h"
#include "k3/combat/hud.h"
#include "k3/race/ai.h"
#include "k3/race/course.h"
#include "k3/race/ctl.h"
#include "k3/race/race.h"
#include "k3/race/rcam.h"
#include "k3/race/rcr.h"
#include "k3/shell/app.h"
#include "k3/shell/gameinfo.h"
#include "k3/shell/pf_data.h"
#include "k3/shell/pf_pad.h"
#include "platform/plat.h"
#include "tools/lib/coursegen.h"
#include "tools/lib/datadir.h"
#include "tools/lib/effectgen.h"
#include "tools/lib/envart.h"
#include "tools/lib/hudart.h"
#include "tools/lib/mechgen.h"
#include "tools/lib/menuart.h"

namespace {

bool g_headless = true;  // headless frames neither clear nor present

// Feeds the fields one by one instead of hashing the struct's memory, so padding bytes cannot make
// equal racers differ. Values go in as bit patterns, so 0.0 and -0.0 count as different. The order
// of the calls is part of the result: digests compare only when made by the same sequence.
void DigestRacer(HarnessHash* d, const RacerState& r) {
    d->Add(r.computer);
    d->Add(r.assist);
    d->Add(r.massDivisor);
    d->Add(r.turnCoef);
    d->Add(r.maxSpeed);
    d->Add(r.contactMassA);
    d->Add(r.contactMassB);
    d->Add(r.heading);
    d->Add(r.normal);
    d->Add(r.pos);
    d->Add(r.speed);
    d->Add(r.sideSpeed);
    for (const auto& c : r.footprint) d->Add(c);
    d->Add(r.grip);
    d->Add(r.lap);
    d->Add(r.node);
    d->Add(r.prevNode);
    d->Add(r.rawNode);
    d->Add(r.prevRawNode);
    d->Add(r.nodeGap);
    d->Add(r.areaId);
    d->Add(r.wrongWay);
    d->Add(r.yawRate);
    d->Add(r.poseWord);
    d->Add(r.throttle);
    d->Add(r.subStepFlag);
    d->Add(r.spare0);
    d->Add(r.dashFrames);
    d->Add(r.bank);
    d->Add(r.contact);
    d->Add(r.startSpeed);
    d->Add(r.spare1);
    d->Add(r.pitch);
    d->Add(r.spare2);
    d->Add(r.jump);
    d->Add(r.arcFrames);
    d->Add(r.arcBase);
    d->Add(r.arcUpSpeed);
    d->Add(r.airborne);
    d->Add(r.lastFlight);
    d->Add(r.jumpRamp);
    d->Add(r.easedAngle);
    d->Add(r.capHeight);
    d->Add(r.capHalfLength);
    for (const RacerCapsule& c : r.body) {
        d->Add(c.radius);
        d->Add(c.length);
        d->Add(c.offset);
        d->Add(c.axis);
        d->Add(c.start);
        d->Add(c.spare);
        d->Add(c.impulse);
        d->Add(c.spare2);
    }
    d->Add(r.hitRadius);
    d->Add(r.released);
    d->Add(r.finishArea);
    d->Add(r.event8);
    d->Add(r.probeMode);
    d->Add(r.event32);
    d->Add(r.spare3);
    d->Add(r.contactHold);
    d->Add(r.drift);
    d->Add(r.prevDrift);
    d->Add(r.brake);
    d->Add(r.driftScale);
    d->Add(r.wallFactor);
    // The rings by age: the index itself carries over from the race before.
    for (int k = 0; k < 4; ++k) {
        // The mask wraps the four slots: with historyIndex 2 the order is 2, 3, 0, 1. Two runs
        // holding the same history at different indexes therefore hash alike.
        const int i = (r.historyIndex + k) & 3;
        d->Add(r.history[i]);
        for (int c = 0; c < 3; ++c) d->Add(r.capHistory[c][i]);
    }
    d->Add(r.energy);
    d->Add(r.dash);
    d->Add(r.sideStepRequest);
    d->Add(r.sideStepCooldown);
}

void DigestEntry(HarnessHash* d, const RaceEntry& e) {
    d->Add(e.rank);
    d->Add(e.laps);
    d->Add(e.finished);
    d->Add(e.quarter);
}

// With every 60 and length 6 this is true on frames 0 to 5, 60 to 65 and so on, so frame 0 counts
// as a press. Zero or less turns it off before the modulo could divide by zero.
bool Pressing(int frame, int every, int length) {
    return every > 0 && frame % every < length;
}

// Every racer's share below the racer count, in racer order.
std::vector<uint64_t> RacerDigests() {
    std::vector<uint64_t> per;
    for (int i = 0; i < RaceGetContext()->racerCount && i < 10; ++i)
        per.push_back(HarnessDigestRacer(i));
    return per;
}

// The HUD rows from 12 and, from the menu art, the icons and the digit sheet.
bool WriteHudArt(const std::string& folder, std::string* error) {
    // One slot more than the rows below kHudRowAttack: the last holds the digit sheet's name,
    // which does not follow them in the table.
    const char* shared[kHudRowAttack + 1];
    for (int row = 0; row < kHudRowAttack; ++row) shared[row] = HudTextureTable[row];
    shared[kHudRowAttack] = HudTextureTable[kHudRowDigits];
    return ToolWriteHudArt(folder, nullptr, error) &&
           ToolWriteMenuArtNamed(folder, shared, kHudRowAttack + 1, nullptr, error);
}

}  // namespace

// The writers are chained with &&, so the first failure stops the rest and its text is the one
// printed; files already written stay. A flag that is not set makes its term true and skips that
// writer.
bool HarnessWriteData(const std::string& root, unsigned extra) {
    if (!ToolMakeDataDirs(root)) return false;
    std::string error;
    const std::string tex = root + "/Data/TEX";
    const bool ok =
        ToolWriteCourses(root + "/Data/DAT", nullptr, &error) &&
        (!(extra & kHarnessCourseModels) || ToolWriteCourseModels(root + "/Data", nullptr, &error)) &&
        (!(extra & kHarnessMechModels) || ToolWriteMechs(root, nullptr, &error)) &&
        (!(extra & kHarnessEffectArt) ||
         (ToolWriteEffectArt(tex, nullptr, &error) && ToolWriteEnvArt(tex, nullptr, &error))) &&
        (!(extra & kHarnessHudArt) || WriteHudArt(tex, &error));
    if (!ok) std::fprintf(stderr, "harness: %s\n", error.c_str());
    return ok;
}

// A null return has already undone PlatInit, so the caller must not call HarnessClose for it.
PlatWindow* HarnessOpen(bool drawn) {
    if (PlatInit() != 0) return nullptr;
    PlatWindow* w = PlatCreateWindow("k3 harness", PLAT_WINDOW_FRAMED, 640, 480);
    if (!w) {
        PlatShutdown();
        return nullptr;
    }
    SysInit(w);
    GameInfoReset();
    // The one scene light every course and mech pass sets.
    if (drawn) CourseInitLight();
    return w;
}

// The race ends first, while the system layer and the window it ran on still exist. The pad feeds,
// headless switch and class override outlive a race, so they are put back here for whatever runs
// next in the process.
void HarnessClose(PlatWindow* window) {
    RaceEnd();
    PfSetPadFeed(0, false);
    PfSetPadFeed(1, false);
    RaceSetHeadless(false);
    RaceSetCourseClassOverride(-1);
    if (window) {
        SysExit(window);
        PlatDestroyWindow(window);
    }
    PlatShutdown();
}

void HarnessApplyGameInfo(const HarnessSetup& s) {
    GameInfoReset();
    GameInfoSet(0, 0, 0, s.mode);
    GameInfoSet(1, 0, 0, s.humanCount);
    GameInfoSet(22, 0, 0, s.racerCount);
    const int id = s.courseId;
    // The course id is split into base 3 digits: 14 gives 1, 1 and 2. The first digit is not
    // reduced, so ids from 27 up give a value above 2.
    GameInfoSet(2, 0, 0, id / 9);
    GameInfoSet(3, 0, 0, id / 3 % 3);
    GameInfoSet(4, 0, 0, id % 3);
    GameInfoSet(5, 0, 0, s.level);
    GameInfoSet(20, 0, 0, s.stage);
    GameInfoSet(21, 0, 0, s.demoNumber);
    GameInfoSet(24, 0, 0, s.targetTime);
    for (int i = 0; i < 10; ++i) {
        GameInfoSet(6, i, 0, i < s.humanCount ? i : 4);
        GameInfoSet(7, i, 0, s.mechs[i]);
    }
    // No key sets the start slots (kind 2 and the extra flag read them): in
    // index order.
    GameInfo info;
    // The copy is taken after the keys above are set, so writing the whole struct back keeps them
    // and changes just the slots.
    GameInfoCopyOut(&info);
    for (int i = 0; i < 10; ++i) info.racer[i].startSlot = i;
    GameInfoCopyIn(&info);
}

// Two flags must agree: g_headless decides about clear, image and present in HarnessFrame, the
// other one tells the race itself. Change them together through this function.
void HarnessSetHeadless(bool headless) {
    g_headless = headless;
    RaceSetHeadless(headless);
}

// Reads just headless and courseClass from the setup. Mode, course, racers and the rest must
// already be in GameInfo, through HarnessApplyGameInfo or a game routine such as the demo set-up.
void HarnessStartRace(const HarnessSetup& s, int kind) {
    HarnessSetHeadless(s.headless);
    RaceSetCourseClassOverride(s.courseClass);
    PfSetPadFeed(0, true);
    PfSetPadFeed(1, true);
    // Surface textures load from the folder current at the read.
    if (!s.headless) PfSetDataDir(PF_DIR_TEX);
    RaceStart(kind);
}

bool HarnessFrame(const HarnessPads& pads, int32_t* endCode, HarnessImage* shot) {
    for (int p = 0; p < 2; ++p) {
        if (pads.analog[p])
            PfFeedPadAnalog(p, pads.stickX[p], pads.stickY[p], pads.held[p], pads.analogA[p],
                            pads.analogB[p]);
        else
            PfFeedPad(p, pads.stickX[p], pads.stickY[p], pads.held[p]);
    }
    if (!g_headless) GfxClear();
    PfBeginPadFrame();
    // On this early return the race is not stepped, shot and endCode stay as they were, and the
    // frame counts as still running.
    if (!CtlPollPads()) return true;
    const bool running = RaceUpdateFrame(endCode);
    CtlReadMenuAnyPad();
    if (!g_headless) {
        // Read before the present, since the back buffer's contents are undefined after a swap.
        if (shot) *shot = HarnessReadFrame();
        GfxEndFrame();
    }
    return running;
}

uint32_t HarnessImage::At(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return 0;
    // At width 640 the pixel (2, 1) starts at byte (640 + 2) * 3 = 1926. Row 0 is the bottom one.
    const uint8_t* p = &rgb[(size_t(y) * size_t(width) + size_t(x)) * 3];
    return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
}

HarnessImage HarnessReadFrame() {
    HarnessImage im;
    GfxGetClientSize(&im.width, &im.height);
    if (im.width <= 0 || im.height <= 0) return HarnessImage{};
    im.rgb.resize(size_t(im.width) * size_t(im.height) * 3);
    // GL pads rows to four bytes by default: at width 639 a row of 1917 bytes would take 1920 and
    // glReadPixels would write past the end of rgb.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, im.width, im.height, GL_RGB, GL_UNSIGNED_BYTE, im.rgb.data());
    return im;
}

// Nothing is clipped: a point in front of the eye but outside the view still gives true, with
// coordinates beyond the viewport. On false, x and y are left unwritten.
bool HarnessProject(int camera, const float point[3], float* x, float* y) {
    const RaceContext* c = RaceGetContext();
    const int mode = GameInfoGet(0, 0, 0);
    if (camera < 0 || camera >= kRcamCameras || camera >= c->humanCount) return false;
    // The views pass's layout; a recorded run shows one view in the full window.
    const bool single = c->kind == 1 || mode == 2 || mode == 8 || c->humanCount == 1;
    int w = 0, h = 0;
    GfxGetClientSize(&w, &h);
    const float vx = 0.0f, vw = float(w);
    const float vh = single ? float(h) : float(h / 2);
    // With two views in a window 480 high, camera 0 has rows 240 and up and camera 1 the rows
    // below.
    const float vy = single || camera == 1 ? 0.0f : float(h / 2);
    float e[3] = {0.0f, 0.0f, 0.0f};
    RcamTransformPoint(camera, point, e);
    // The eye looks along negative z. Written as a negated test, it also rejects a NaN depth.
    if (!(e[2] < 0.0f) || vh <= 0.0f) return false;
    // Half the vertical field of view in radians is fov * pi / 360, so 90 degrees gives f = 1. In
    // a full 640 by 480 view the eye point (1, 0, -2) then has nx = 0.75 / 2 = 0.375 and lands at
    // x = 1.375 * 320 = 440, y = 240.
    const double f = 1.0 / std::tan(double(RcamGetState(camera).camera.fov) * 3.14159265358979 / 360.0);
    const double nx = f * vh / vw * e[0] / -e[2], ny = f * e[1] / -e[2];
    *x = float(vx + (nx + 1.0) * vw / 2.0);
    *y = float(vy + (ny + 1.0) * vh / 2.0);
    return true;
}

void HarnessBotPad(int n, int frame, const HarnessBotStyle& style, HarnessPads* pads) {
    if (n < 0 || n > 1) return;
    RacerState* r = RcrGetState(n);
    uint32_t held = kHarnessThrottle;
    const int count = AiGetNodeCount(0);
    if (style.landDriver) {
        // The driver writes into a scratch record, so its output reaches the race through the pads
        // alone, the way a recording can keep it. Its action value is not passed on.
        ControlRecord scratch{};
        const int32_t gap = r->nodeGap;
        AiDriveLand(n, &scratch.throttle, &scratch.steering, &scratch.action);
        // The driver notes its gap in the racer record, which the race reads:
        // a replay runs without the bot, so the note must not stay.
        r->nodeGap = gap;
        // Facing across the road (a combat start), the driver's heading and
        // line pulls can cancel out and it drives into the wall ahead: turn
        // towards the road's direction instead.
        const int line = n % 2 == 0 ? 1 : 0;
        float dir[3] = {0.0f, 0.0f, 0.0f};
        if (AiGetNodeCount(line) > 0) AiGetNodeDir(line, r->rawNode[line] < 0 ? 0 : r->rawNode[line], dir);
        // For unit vectors this is the cosine of the angle between heading and road, so below 0.5
        // means more than 60 degrees off.
        const float along = dir[0] * r->heading[0] + dir[2] * r->heading[2];
        if (along < 0.5f && std::fabs(scratch.steering) < 0.5f) {
            const float side = r->heading[2] * dir[0] - r->heading[0] * dir[2];
            // Same sign rule as the node chase below: heading +z with the road along +x gives side
            // 1 and steering -1. Facing exactly backwards gives side 0, which still picks a turn.
            scratch.steering = side <= 0.0f ? 1.0f : -1.0f;
        }
        // The throttle button is dropped because analog B carries the throttle here.
        held = 0;
        pads->analog[n] = true;  // analog A, the brake, follows the held word below
        // A dash throttle reaches 3; the analog word tops out at 255.
        pads->analogB[n] = int16_t(std::lround(std::clamp(scratch.throttle, 0.0f, 1.0f) * 255.0f));
        pads->stickX[n] = int16_t(std::lround(std::clamp(scratch.steering, -1.0f, 1.0f) * 127.0f));
    } else if (count > 0) {
        // Aims four nodes ahead, wrapping at the line's end: node 48 of 50 gives target 2. A
        // negative node is taken as 0.
        const int target = ((r->rawNode[0] < 0 ? 0 : r->rawNode[0]) + 4) % count;
        float p[3] = {r->pos[0], r->pos[1], r->pos[2]};
        AiGetNodePos(0, target, p);
        const float dx = p[0] - r->pos[0];
        const float dz = p[2] - r->pos[2];
        // Positive steering turns towards a direction d with (h x d).y <= 0.
        const float cross = r->heading[2] * dx - r->heading[0] * dz;
        const float len = std::sqrt(dx * dx + dz * dz);
        // The sine of the bearing for a unit heading; standing on the target gives 0 and no
        // steering.
        const float s = len > 0.0f ? cross / len : 0.0f;
        if (style.analog) {
            // Full lock is reached at a sine of 1/3; s = 0.1 gives -0.3 and stick -38. The keys
            // below leave a dead band of 0.05 either way instead.
            const float v = std::fmax(-1.0f, std::fmin(1.0f, -s * 3.0f));
            pads->stickX[n] = int16_t(std::lround(v * 127.0f));
        } else if (s < -0.05f) {
            held |= kHarnessRight;
        } else if (s > 0.05f) {
            held |= kHarnessLeft;
        }
    }
    if (Pressing(frame, style.brakeEvery, 6)) held = (held & ~kHarnessThrottle) | kHarnessBrake;
    if (Pressing(frame, style.sideStepEvery, 1)) held |= kHarnessAction;
    if (Pressing(frame, style.viewEvery, 1)) held |= kHarnessView;
    // A span of 60 holds fire on frames 0 to 29 and releases it on 30 to 59. A span of 1 never
    // fires, since half of it rounds to 0.
    if (style.fireHoldEvery > 0 && frame % style.fireHoldEvery < style.fireHoldEvery / 2)
        held |= kHarnessFire;
    if (Pressing(frame, style.specialEvery, 1)) held |= kHarnessSpecial;
    // The frame number keeps counting during a pause, so the second press still comes. With
    // pauseFrames 0 both fall on one frame and make a single press.
    if (style.pauseAt >= 0 && (frame == style.pauseAt || frame == style.pauseAt + style.pauseFrames))
        held |= kHarnessStart;
    if (pads->analog[n]) pads->analogA[n] = (held & kHarnessBrake) ? 255 : 0;
    // The stick and the analog flag are set on some paths but never cleared, so the caller should
    // pass fresh pads each frame, as HarnessRunRace does.
    pads->held[n] = held;
}

uint64_t HarnessDigest() { return HarnessCombine(RacerDigests()); }

// Order matters: swapping two racers' shares changes the result. HarnessRunRace and HarnessDigest
// both combine through here, so their values can be compared.
uint64_t HarnessCombine(const std::vector<uint64_t>& racers) {
    HarnessHash d;
    for (uint64_t h : racers) d.Add(h);
    return d.h;
}

uint64_t HarnessDigestRacer(int racer) {
    HarnessHash d;
    DigestRacer(&d, *RcrGetState(racer));
    DigestEntry(&d, RaceGetContext()->entry[racer]);
    return d.h;
}

std::string HarnessDescribe(int racer) {
    const RacerState* r = RcrGetState(racer);
    char buf[256];
    // Nine significant digits are enough to tell any two floats apart, so a difference in the last
    // bit shows in the message.
    std::snprintf(buf, sizeof buf, "racer %d pos (%.9g %.9g %.9g) speed %.9g node %d lap %d", racer,
                  double(r->pos[0]), double(r->pos[1]), double(r->pos[2]), double(r->speed),
                  r->node[0], r->lap);
    return buf;
}

// An empty drive leaves both pads at rest, which is how a playback is run. The final frame is
// digested before the loop stops, and endTimer is set even when maxFrames ran out.
HarnessRun HarnessRunRace(const std::function<void(int, HarnessPads*)>& drive, int maxFrames) {
    HarnessRun run;
    for (int f = 0; f < maxFrames; ++f) {
        HarnessPads pads;
        if (drive) drive(f, &pads);
        int32_t code = 0;
        const bool going = HarnessFrame(pads, &code);
        run.frames = f + 1;
        // Pauses change only in the controls, before the step: a frame that
        // ends unpaused stepped the race and advanced the timer.
        if (!RaceGetContext()->paused) {
            std::vector<uint64_t> per = RacerDigests();
            run.digests.emplace_back(RaceGetContext()->raceTimer, HarnessCombine(per));
            run.racerDigests.push_back(std::move(per));
        }
        if (!going) {
            run.ended = true;
            run.endCode = code;
            break;
        }
    }
    run.endTimer = RaceGetContext()->raceTimer;
    return run;
}

// Checks the live run's frames only: extra replay frames go unnoticed and an empty live run
// passes, so callers test for empty runs and compare the end timers themselves.
bool HarnessSameFrames(const HarnessRun& live, const HarnessRun& replay, int32_t untilTimer,
                       int* compared, std::string* why) {
    std::map<int32_t, size_t> byTimer;
    // If a timer value occurs twice in the replay, the later frame wins.
    for (size_t i = 0; i < replay.digests.size(); ++i) byTimer[replay.digests[i].first] = i;
    if (compared) *compared = 0;
    for (size_t k = 0; k < live.digests.size(); ++k) {
        const int32_t timer = live.digests[k].first;
        // Stopping here relies on the live timers rising from frame to frame.
        if (timer > untilTimer) break;
        const auto it = byTimer.find(timer);
        if (it == byTimer.end()) {
            if (why) *why = "never reached timer " + std::to_string(timer);
            return false;
        }
        if (replay.digests[it->second].second != live.digests[k].second) {
            // A racer the other run lacks differs too.
            static const std::vector<uint64_t> kNone;
            // The racer shares serve just the message; the whole digest has already decided. A run
            // without shares for this frame counts as having no racers.
            const auto& a = k < live.racerDigests.size() ? live.racerDigests[k] : kNone;
            const auto& b = it->second < replay.racerDigests.size() ? replay.racerDigests[it->second] : kNone;
            std::string racers;
            for (size_t r = 0; r < std::max(a.size(), b.size()); ++r)
                if (r >= a.size() || r >= b.size() || a[r] != b[r]) racers += " " + std::to_string(r);
            if (why) *why = "differs at timer " + std::to_string(timer) + ", racers" + racers;
            return false;
        }
        if (compared) ++*compared;
    }
    return true;
}
