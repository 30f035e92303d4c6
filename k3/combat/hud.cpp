// The race HUD. Drawing only: nothing it computes feeds the simulation.
#include "k3/combat/hud.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>

#include "gwlib/src/tex.h"
#include "k3/combat/lock.h"
#include "k3/combat/se.h"
#include "k3/combat/wpn.h"
#include "k3/race/course.h"
#include "k3/race/ctl.h"
#include "k3/race/mdl.h"
#include "k3/race/race.h"
#include "k3/race/rcam.h"
#include "k3/race/rcr.h"
#include "k3/shell/gameinfo.h"
#include "k3/shell/pf_obj.h"
#include "k3/shell/pf_view.h"
#include "platform/plat.h"

namespace {

constexpr uint32_t kSprite = 28;  // textured, no depth, blended
constexpr uint32_t kPicture = 12;
constexpr uint32_t kPlain = 4;
constexpr uint32_t kPlainBlended = 20;
constexpr int kRequestLog = 256;

struct HudMarker {
    int32_t active, hit;
    float point[3];
};

RaceContext* g_ctx = nullptr;
int32_t g_mode = 0;
// Indexed by lap number: entry n is the race time in seconds at which lap n began. Entry 1 stays
// 0, so the first lap needs no special case when times are subtracted.
float g_lapMarks[kHudLapMarks] = {};
HudCutIn g_cut[2] = {};
bool g_hudShown = true;
int g_viewed = 0;
int g_prevLap = 1;  // not reset between races
float g_frozenTime = 0.0f;
int32_t g_frozenTimer = 0;
// Entries 0 to 2 are triangle waves, 3 to 5 the absolute cosine of g_angle. HudCycleColours moves
// both kinds.
float g_pulse[6] = {1, 1, 1, 1, 1, 1};
bool g_falling[3] = {};
int32_t g_angle[3] = {};
TextureSet* g_tex[kHudTexRows] = {};
HudJudge g_judge = {};
// Radar offset of the rival from the viewer's own mark, one pair for each viewer.
float g_blip[2][2] = {};
int g_arrowCounter = 0;
HudMarker g_markers[kRaceMaxRacers] = {};
int g_inits = 0, g_exits = 0, g_draws = 0;
int g_requests = 0;
int8_t g_requestSides[kRequestLog] = {};

constexpr float kWhite[4] = {1, 1, 1, 1};
constexpr float kRed[4] = {1, 0, 0, 1};
constexpr float kYellow[4] = {1, 1, 0, 1};
constexpr float kGreen[4] = {0, 1, 0, 1};
constexpr float kGrey[4] = {0.3f, 0.3f, 0.3f, 1};
constexpr float kArrowGreen[4] = {0, 0.8f, 0, 1};

constexpr float kStepPulse[3] = {0.3f, 0.15f, 0.075f};
constexpr int32_t kStepAngle[3] = {9, 6, 3};

bool ValidRow(int row) { return row >= 0 && row < kHudTexRows; }
int ClampMech(int32_t m) { return std::clamp(m, 0, kHudMechs - 1); }
const RacerState& Racer(int n) { return g_ctx->racers[n]; }
// Knows only racers 0 and 1; panels that use it need both records in the context.
int Rival(int n) { return n == 0 ? 1 : 0; }
bool Live() { return g_ctx->kind != 1; }
bool SplitScreen() { return g_ctx->racerCount == 2 && g_mode != 8; }
// A recorded run of two racers shows neither the radar nor the speed.
bool ReplayOfTwo() { return g_ctx->racerCount == 2 && g_ctx->kind == 1; }
bool LapTimeMode() { return g_mode == 2 || g_mode == 8; }
void Colour(float* c, float r, float g, float b, float a) {
    c[0] = r;
    c[1] = g;
    c[2] = b;
    c[3] = a;
}

void Piece(float x, float y, int piece, const float* colour, uint32_t flags = kSprite) {
    const HudPiece& p = HudPieces[piece];
    ScrDrawSprite(x, y, &p.src, colour, flags, g_tex[p.row], 0);
}
// A piece cut to width w (from its left edge) at (x, y).
void PieceCut(float x, float y, int piece, float w, const float* colour, uint32_t flags) {
    // Only the source rectangle is narrowed, so a meter gets shorter instead of being squeezed.
    const HudPiece& p = HudPieces[piece];
    const SpriteRect src = {p.src.x, p.src.y, w, p.src.h};
    ScrDrawSprite(x, y, &src, colour, flags, g_tex[p.row], 0);
}
// Stretches the whole texture over the given rectangle; a row outside the table draws with a null
// texture set.
void Picture(float x, float y, float w, float h, int row, const float* colour, uint32_t flags) {
    const SpriteRect dst = {x, y, w, h};
    ScrDrawSpriteInRect(&dst, nullptr, colour, flags, ValidRow(row) ? g_tex[row] : nullptr, 0);
}

// Every race start seeds the one generator from the clock.
void HudSeedRandom() { PfSeedRandom(PlatGetTicks()); }
float HudRandRange(float lo, float hi) {
    return float(PfRandom()) * (hi - lo) / 32767.0f + lo;
}

void HudEmptyHookA() {}
void HudEmptyHookB() {}

void HudLoadTexSlotAlt(int row) { HudLoadTexSlot(row); }

// Needs g_mode and both mech ids set, with the ids already clamped, since they are added to row
// numbers. When both racers use the same mech the second request finds the slot filled and does
// nothing.
void HudLoadRacerTextures() {
    const int m0 = g_cut[0].mechId, m1 = g_cut[1].mechId;
    HudLoadTexSlot(kHudRowDamage + m0);
    HudLoadTexSlot(kHudRowIcons + m0);
    HudLoadTexSlot(kHudRowIcons + m1);
    if (g_mode == 1) HudLoadTexSlot(kHudRowDamage + m1);
    if (g_mode == 3 || g_mode == 4) {
        HudLoadTexSlot(kHudRowAttack + m0);
        HudLoadTexSlot(kHudRowAttack + m1);
        HudLoadTexSlot(kHudRowDamage + m1);
    }
}

void HudLoadTextures() {
    TexSetFolder(".\\Data\\tex\\");
    for (int row = kHudRowDigits; row <= kHudRowGauge; ++row) HudLoadTexSlot(row);
    HudLoadRacerTextures();
    HudLoadTexSlotAlt(kHudRowJudgeText);
    HudLoadTexSlotAlt(kHudRowJudgeMan);
    HudLoadTexSlot(kHudRowCursor);
}

// A triangle wave turns on the call that finds it at its end, without moving.
void HudCycleColours() {
    // Steps once a pass, not once a frame. With step 0.3 the wave runs about 1, 0.7, 0.4, 0.1,
    // -0.2, so it can go below 0 before it turns; users of these values must bear that.
    for (int i = 0; i < 3; ++i) {
        float& p = g_pulse[i];
        if (!g_falling[i]) {
            if (p < 1.0f) p += kStepPulse[i];
            else g_falling[i] = true;
        } else {
            if (p > 0.0f) p -= kStepPulse[i];
            else g_falling[i] = false;
        }
    }
    for (int i = 0; i < 3; ++i) {
        g_angle[i] += kStepAngle[i];
        // The absolute cosine repeats every 180 degrees, so the wrap shows no jump. Steps of 9, 6
        // and 3 give periods of 20, 30 and 60 passes.
        if (g_angle[i] >= 180) g_angle[i] = 0;
        g_pulse[3 + i] = std::fabs(PfCosDeg(float(g_angle[i])));
    }
}

// ---- glyphs and readouts -------------------------------------------------------------

int GlyphOf(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c == ':') return 10;
    if (c == ',') return 11;
    return -1;
}

void HudDrawNumber(float x, float y, char c, int style, const float* colour) {
    const int g = GlyphOf(c);
    // A character without a glyph is skipped, but the caller still advances; the timer relies on
    // this for its leading blank.
    if (g < 0) return;
    const HudGlyphStyle& s = HudGlyphStyles[style];
    float w = s.cell.w * s.scale, h = s.cell.h * s.scale;
    // Split screen changes the glyph's shape by style: 1 is used for times, 4 for the speed, and 5
    // for the lap number and, in mode 4, the timer.
    if (SplitScreen()) {
        if (style == 1) w *= 0.5f;
        if (style == 4) h *= 1.5f;
        if (style == 5 && g_mode == 4) h *= 1.5f;
    }
    const SpriteRect dst = {x, y, w, h};
    const SpriteRect src = HudGlyphRect(style, g);
    ScrDrawSpriteInRect(&dst, &src, colour, kSprite, g_tex[kHudRowDigits], 0);
}

void HudDrawSpeed() {
    const bool split = SplitScreen();
    char text[4];
    const int n = HudFormatSpeed(Racer(g_viewed).speed, text);
    const float y = split ? 420.0f : 440.0f;
    float x = 470.0f;
    for (int i = 0; i < n; ++i, x += 28.8f) HudDrawNumber(x, y, text[i], 4, nullptr);
    Piece(x + 5.0f, y + 4.0f + (split ? 16.0f : 0.0f), kHudPieceSpeedLabel, nullptr);
}

void HudDrawLapNumber() {
    const int32_t laps = CourseGetLapCount(g_ctx->courseId);
    // The racer's lap can lie outside the course's range, so it is held between 1 and the lap
    // count.
    const int32_t lap = std::max(1, std::min(Racer(g_viewed).lap, laps));
    char text[12];
    const int n = std::min(std::snprintf(text, sizeof text, "%1d", lap), 2);
    for (int i = 0; i < n; ++i) HudDrawNumber(280.0f + 40.0f * float(i), 15.0f, text[i], 5, kWhite);
}

void HudDrawTime(float y, double seconds) {
    char text[9];
    const int n = HudFormatTime(seconds, text);
    float x = 20.0f;
    for (int i = 0; i < n; ++i) {
        HudDrawNumber(x, y, text[i], 1, nullptr);
        // Indices 1 and 4 are the digits in front of a comma; the shorter step pulls the comma
        // closer to them.
        x += (i == 1 || i == 4) ? 10.5f : 12.6f;
    }
}

void HudDrawLapTimes() {
    // The race timer counts thirtieths of a second. Once the race is decided the last value is
    // held, so the finishing time stays on screen.
    if (!g_ctx->decided) g_frozenTime = float(g_ctx->raceTimer) / 30.0f;
    const float t = g_frozenTime;
    const int32_t lap = Racer(0).lap;
    // The mark is taken on the pass that first sees the new lap. Entering lap 2 at timer 900
    // stores 30 and lap 3 at 1860 stores 62, so the row for k = 3 below shows 32 seconds.
    if (lap != g_prevLap && lap >= 2 && lap < kHudLapMarks) g_lapMarks[lap] = t;
    g_prevLap = lap;
    HudDrawTime(120.0f, t);
    for (int k = 2; k <= lap && k < kHudLapMarks; ++k)
        HudDrawTime(120.0f + 22.5f * float(k - 1), double(g_lapMarks[k]) - double(g_lapMarks[k - 1]));
    HudDrawTime(100.0f, (double(GameInfoGet(24, 0, 0)) - 1.0) / 30.0);
}

void HudDrawTimer() {
    if (!g_ctx->decided) g_frozenTimer = g_ctx->raceTimer;
    const int32_t timer = g_frozenTimer;
    // Counts down from 90 seconds, and stays at 90 until the timer leaves the negative range.
    // Timer 2550 gives 90 - 85 = 5, the first value shown in red; from 2700 on it is 0.
    const int32_t remaining = timer < 0 ? 90 : std::max(0, 90 - timer / 30);
    char text[12];
    const int n = std::min(std::snprintf(text, sizeof text, "%2d", remaining), 2);
    float colour[4];
    if (remaining < 6) Colour(colour, 1, 0, 0, g_ctx->decided ? 1.0f : g_pulse[5]);
    else Colour(colour, 1, 1, 0, 1);
    // A single digit comes after a blank that still takes 40 units, so it lands at 261 + 40 = 301.
    const float x = remaining < 10 ? 261.0f : 271.0f;
    for (int i = 0; i < n; ++i) HudDrawNumber(x + 40.0f * float(i), 30.0f, text[i], 5, colour);
}

void HudDrawResult() {
    int32_t w = GameInfoGet(19, 0, 0);
    // The stored result is from racer 0's side: 1 won, 0 lost, -1 a draw. Racer 1 sees win and
    // loss swapped, while a draw stays a draw.
    if (g_viewed == 1 && w != -1) w = 1 - w;
    float pulsing[4];
    Colour(pulsing, g_pulse[0], g_pulse[0], g_pulse[0], 1);
    if (!LapTimeMode()) {
        const int piece = w == 1 ? kHudPieceWin : w == 0 ? kHudPieceLose : w == -1 ? kHudPieceDraw : -1;
        if (piece < 0) return;
        const float width = HudPieces[piece].src.w;
        Piece(320.0f - width / 2.0f, 200.0f, piece, GameInfoGet(23, 0, 0) == 1 ? pulsing : kWhite);
        return;
    }
    Piece(260.0f, 216.0f, kHudPieceGoal, nullptr);
    // In the lap time modes the goal piece is shown for every result, and the two extra pieces
    // only when the result is not 0.
    if (w != 0) {
        Piece(184.0f, 152.0f, kHudPieceGoalA, pulsing);
        Piece(280.0f, 152.0f, kHudPieceGoalB, pulsing);
    }
}

void HudDrawDivider() {
    // Drawn only in racer 1's pass, so the bar appears once for the two halves. It is centred on y
    // = 0 of that pass.
    if (!SplitScreen() || !Live() || g_viewed == 0) return;
    const SpriteRect bar = {0, -5, 640, 10};
    ScrFillRect(&bar, kYellow, kPlain);
}

// ---- gauges ------------------------------------------------------------------------

// A meter of both racers: racer 1 from x1 to the right, racer 0 mirrored and
// aligned to the right of its slot from x0; fractions 0..1.
void HudDrawMeterPair(int piece, float y, float x0, float x1, const float f[2], bool background,
                      const float* bar0, const float* bar1) {
    const float full = HudPieces[piece].src.w;
    if (background) {
        Piece(x1, y, piece, kRed);
        Piece(x0, y, piece, kRed, kSprite | kScrMirrorLR);
    }
    // Both bars shrink towards the outer ends' opposite side by width alone: the mirrored one must
    // also move right. A piece 100 wide at fraction 0.25 with x0 = 69 starts at 69 + 100 - 25 =
    // 144.
    const float w1 = full * f[1], w0 = full * f[0];
    PieceCut(x1, y, piece, w1, bar1, kSprite);
    PieceCut(x0 + full - w0, y, piece, w0, bar0, kSprite | kScrMirrorLR);
}

float Charge(int racer) {
    const float r = LockGetChargeRatio(racer);
    // Infinity and NaN count as empty. The upper bound of exactly 1 is what lets HudDrawGauges
    // compare with 1.0f to find a full bar.
    if (!std::isfinite(r) || r < 0.0f) return 0.0f;
    return std::min(r, 1.0f);
}

// Racer 0 is on the left and racer 1 on the right in both passes, whichever racer is viewed. Mode
// 4 dims most parts and leaves out some backgrounds and the lap frame.
void HudDrawGauges() {
    const bool m4 = g_mode == 4;
    float colour[4];
    Colour(colour, 1, 1, 1, m4 ? 0.2f : 1.0f);
    Piece(328, 29, kHudPieceFrame, colour);
    Piece(56, 29, kHudPieceFrame, colour, kSprite | kScrMirrorLR);

    const bool narrow = SplitScreen() && g_ctx->kind == 0;
    const float iconW = narrow ? 32.0f : 64.0f;
    // The narrow icon moves right by the 32 units it loses, so its right edge stays at 64.
    Picture(narrow ? 32.0f : 0.0f, 10, iconW, 64, kHudRowIcons + g_cut[0].mechId, nullptr, kPicture);
    if (!LapTimeMode()) Picture(576, 10, iconW, 64, kHudRowIcons + g_cut[1].mechId, nullptr, kPicture);

    if (g_ctx->combat) {
        float f[2];
        // Energy runs from -1 to 1 and is mapped to 0 to 1: an energy of 0 fills half of the bar.
        for (int i = 0; i < 2; ++i) f[i] = std::clamp((1.0f + Racer(i).energy) / 2.0f, 0.0f, 1.0f);
        const float blue[4] = {0, 0, 1, 1};
        HudDrawMeterPair(kHudPieceEnergy, 32, 69, 349, f, true, blue, blue);

        float bars[2][4];
        for (int i = 0; i < 2; ++i) {
            f[i] = Charge(i);
            if (f[i] == 1.0f) Colour(bars[i], 1, 1, 1, g_pulse[3]);
            else Colour(bars[i], 0, 1, 1, m4 ? 0.4f : 1.0f);
        }
        HudDrawMeterPair(kHudPieceCharge, 51, 163, 341, f, !m4, bars[0], bars[1]);

        const int32_t limit = WpnGetHitCountLimit();
        // Shows the hits still left: with a limit of 10 and 3 taken the bar is at 0.7. A limit of
        // 0 gives an empty bar instead of a division by zero.
        for (int i = 0; i < 2; ++i)
            f[i] = limit > 0 ? std::clamp(float(limit - WpnGetHitCount(i)) / float(limit), 0.0f, 1.0f)
                             : 0.0f;
        float green[4];
        Colour(green, 0, 1, 0, m4 ? 0.4f : 1.0f);
        HudDrawMeterPair(kHudPieceHit, 77, 177, 327, f, !m4, green, green);
    }

    // Follows racer 0's charge, also in racer 1's pass.
    const bool full = g_ctx->combat && LockGetChargeRatio(0) >= 1.0f;
    const float alpha = full ? g_pulse[3] : m4 ? 0.4f : 1.0f;
    if (!m4) Piece(260, 17, kHudPieceLapBack, nullptr);
    Colour(colour, 1, 1, 0, alpha);
    Piece(272, 21, kHudPieceLapTop, colour);
    Colour(colour, 0, 1, 1, alpha);
    Piece(280, 33, kHudPieceLapLeft, colour);
    Colour(colour, 0, 1, 0, alpha);
    Piece(295, 33, kHudPieceLapRight, colour);
    if (!m4) {
        Piece(300, 55, kHudPieceLapSlash, nullptr);
        const SpriteRect dst = {316, 35, 35.2f, 26.4f};
        // The digit after the slash is picked by mode, not read from the course as in
        // HudDrawLapNumber.
        const SpriteRect src = HudGlyphRect(3, LapTimeMode() ? 2 : 3);
        ScrDrawSpriteInRect(&dst, &src, nullptr, kSprite, g_tex[kHudRowDigits], 0);
    }

    const int name0 = kHudPieceName0 + g_cut[0].mechId;
    // The left name is aligned to the right, ending at x = 162 whatever its width.
    Piece(162.0f - HudPieces[name0].src.w, 55, name0, nullptr);
    if (!LapTimeMode()) Piece(472, 55, kHudPieceName0 + g_cut[1].mechId, nullptr);
}

// ---- radar and rival pointer ----------------------------------------------------------

void HudProjectRadar(int viewer, float out[2]) {
    const float range = g_mode == 4 ? 25500.0f : 4500.0f;
    const RacerState& own = Racer(viewer);
    const RacerState& rival = Racer(Rival(viewer));
    // Rounding can push the heading component just past 1, where acos would return NaN. The cosine
    // alone cannot tell left from right, so the sign comes from the x component.
    float a = std::acos(std::clamp(-own.heading[2], -1.0f, 1.0f));
    if (own.heading[0] < 0.0f) a = -a;
    const float dx = rival.pos[0] - own.pos[0], dz = rival.pos[2] - own.pos[2];
    const float s = std::sin(a), c = std::cos(a), k = 180.0f / range;
    out[0] = k * (s * dz + c * dx);
    out[1] = k * (c * dz - s * dx);
}

void BlipColour(int racer, const float* normal, float* out) {
    // Mech 0 flashes orange while it is crashing; every other racer keeps the colour passed in.
    if (g_ctx->entries[racer].mechId == 0 && MdlIsCrashing(racer))
        Colour(out, 1, 0.75f, 0, g_pulse[3]);
    else
        Colour(out, normal[0], normal[1], normal[2], normal[3]);
}

void HudDrawRadar() {
    const SpriteRect box = {553, 108, 78, 200};
    ScrFillRect(&box, kGrey, kPlainBlended);
    const int rival = Rival(g_viewed);
    float* offset = g_blip[g_viewed];
    HudProjectRadar(g_viewed, offset);
    float colour[4];
    BlipColour(g_viewed, kYellow, colour);
    // This mark's centre, (592, 208), is also the centre of the box, and the rival's offset is
    // measured from it.
    const SpriteRect own = {589, 202, 6, 12};
    ScrFillRect(&own, colour, kPlainBlended);
    const SpriteRect blip = {589.0f + offset[0], 202.0f + offset[1], 6, 12};
    // The blip is drawn only when it fits wholly in the box, that is up to 36 units sideways and
    // 94 up or down. At scale 0.04 this is 900 and 2350 world units.
    if (blip.x >= box.x && blip.y >= box.y && blip.x + blip.w <= box.x + box.w &&
        blip.y + blip.h <= box.y + box.h) {
        BlipColour(rival, kRed, colour);
        ScrFillRect(&blip, colour, kPlainBlended);
    }
    if (LockHasTarget(g_viewed) && g_ctx->combat) {
        const SpriteRect ring = {blip.x - 2, blip.y - 2, 10, 16};
        ScrDrawFrameRect(&ring, 1.0f, kWhite, kPlain);
    }
    if (g_mode != 4) {
        // The arrows point down when the rival is not ranked first, else up. Each array runs
        // outward from the box's centre, so the lit arrow travels away from the viewer's mark.
        const bool behind = g_ctx->entries[rival].rank != 1;
        constexpr float kUp[3] = {116, 96, 76}, kDown[3] = {280, 300, 320};
        for (int i = 0; i < 3; ++i)
            Piece(583, behind ? kDown[i] : kUp[i], kHudPieceArrow,
                  i == g_arrowCounter / 3 ? kArrowGreen : kGrey,
                  behind ? kSprite | kScrMirrorTB : kSprite);
        // Advances only in racer 1's pass, so two passes a frame do not double the speed. Each
        // arrow is lit for three counts out of nine.
        if (g_viewed == 1 && ++g_arrowCounter >= 9) g_arrowCounter = 0;
    }
    HudEmptyHookB();
}

void HudDrawRadarPanel() {
    if (ReplayOfTwo()) return;
    HudDrawRadar();
}

void HudDrawRivalPointer() {
    if (g_mode != 4 || g_ctx->raceTimer < 0 || !Live()) return;
    float eye[3] = {}, dir[3] = {};
    RcamGetEyeAndDir(g_viewed, eye, dir);
    const int rival = Rival(g_viewed);
    float dx = Racer(rival).pos[0] - Racer(g_viewed).pos[0];
    float dz = Racer(rival).pos[2] - Racer(g_viewed).pos[2];
    const float dist = std::sqrt(dx * dx + dz * dz);
    // Racers on the same spot leave a zero direction, which puts both markers in the middle
    // instead of dividing by zero.
    if (dist > 0.0f) {
        dx /= dist;
        dz /= dist;
    }
    // In the ground plane, side is the cross product and ahead the dot product of view direction
    // and rival direction. Looking along -z with the rival towards +x gives side 1 and ahead 0, so
    // the lower marker lands at 320 + 200 = 520, on the right.
    const float side = dz * dir[0] - dx * dir[2];
    const float ahead = dx * dir[0] + dz * dir[2];
    const float s = dist < 1500.0f ? 32.0f : dist < 4000.0f ? 30.0f : 28.0f;
    // With both racers locked on, the colour switches between yellow and red as the first pulse
    // crosses one half.
    const bool mine = LockHasTarget(g_viewed), theirs = LockHasTarget(rival);
    const float* colour = mine && theirs ? (g_pulse[0] >= 0.5f ? kYellow : kRed)
                          : theirs       ? kRed
                          : mine         ? kYellow
                                         : kGreen;
    float w = s, h = 2.0f * s;
    // A rival straight ahead gives y = 140, one level with the viewer 270, and one behind 400.
    const float y = 270.0f - 130.0f * PfSinDeg(ahead * 90.0f);
    if (ahead < -0.95f || ahead > 0.95f) {
        w = 50;
        h = 100;
    }
    Picture((640.0f - s) / 2.0f, y, w, h, kHudRowCursor, colour, kSprite);
    if (side >= -0.2f && side <= 0.2f) {
        w = 50;
        h = 100;
    }
    Picture(320.0f + 200.0f * PfSinDeg(side * 90.0f), 240, w, h, kHudRowCursor, colour, kSprite);
}

// ---- cut-ins -----------------------------------------------------------------------

void HudDrawCutIn(int side, bool attack) {
    HudCutIn& c = g_cut[side];
    // A counter of 0 means a fresh start: the rectangle goes back to a 2 by 2 dot at this side's
    // position, while state and mech id are carried over.
    if (c.counter == 0) {
        if (side == 0) c = {c.state, c.mechId, 0, 115, 380, 2, 2};
        else if (g_ctx->combat) c = {c.state, c.mechId, 0, 540, 170, 2, 2};
        else c = {c.state, c.mechId, 0, 520, 100, 2, 2};
    }
    const int row = (attack ? kHudRowAttack : kHudRowDamage) + c.mechId;
    float x = c.x, y = c.y, w = c.w;
    if (!attack) {
        // The shake of up to 3 units goes into the local copies, so the stored position does not
        // drift.
        x += 2.0f * HudRandRange(-1.5f, 1.5f);
        y += 2.0f * HudRandRange(-1.5f, 1.5f);
    }
    if (SplitScreen() && Live()) w *= 0.5f;
    const int n = c.counter;
    Picture(x, y, w, c.h, row, nullptr, n >= 6 && n <= 101 ? kPicture : kPlain);
    // Six steps widen the dot to 228, then three narrow it to 128 while the height grows from 2 to
    // 128. Side 0 so comes to rest at (52, 317), and steps 9 to 98 hold it there. The last two
    // phases undo this in reverse; a changed step size or count must be matched on both ends.
    if (n < 6) {
        c.w += 37.666668f;
        c.x -= 18.833334f;
    } else if (n <= 8) {
        c.w -= 33.333332f;
        c.x += 16.666666f;
        c.h += 42.0f;
        c.y -= 21.0f;
    } else if (n >= 99 && n <= 101) {
        c.w += 33.333332f;
        c.x -= 16.666666f;
        c.h -= 42.0f;
        c.y += 21.0f;
    } else if (n >= 102) {
        c.w -= 37.666668f;
        c.x += 18.833334f;
    }
    // State 0 frees the side for the next HudStartCutIn.
    if (++c.counter >= 108) {
        c.counter = 0;
        c.state = 0;
    }
}

void HudDrawCutIns() {
    for (int side = 0; side < 2; ++side)
        if (g_cut[side].state != 0) HudDrawCutIn(side, g_cut[side].state == 1);
}

// ---- start judge -------------------------------------------------------------------

void HudDrawCountdown() {
    // The steps below test for exact timer values, so they rely on a pass being drawn at each of
    // those ticks.
    const int32_t t = g_ctx->raceTimer;
    if (t == -120) g_judge = {};
    if (t == -60) SePlay(0, 47);
    // The start pictures are no longer needed from here on; HudInit loads them again for the next
    // race.
    if (t == 60) {
        HudFreeTexSlot(kHudRowJudgeText);
        HudFreeTexSlot(kHudRowJudgeMan);
    }
    if (t == -1) g_judge.pose = 1;
    if (t == 0) g_judge.pose = 2;
    if (t == 1) g_judge.pose = 3;
    // After the start the pose flips between 2 and 3 for four ticks, ending on 3 at tick 6, where
    // it stays.
    if (t >= 3 && t <= 6) g_judge.pose = t % 2 ? 2 : 3;
    if (t < -120 || t >= 60) return;

    float colour[4];
    // Fades after the start: alpha is 0.5 at tick 15 and reaches 0 at tick 30.
    Colour(colour, 1, 1, 1, t > 0 ? 1.0f - float(t) / 30.0f : 1.0f);
    // A recorded run draws one pass a frame, whichever racer it watches.
    if (g_viewed == 0 || g_ctx->kind == 1) {
        if (t == -90) ++g_judge.lamps[0];
        if (t == -60) ++g_judge.lamps[1];
        if (t == -30) ++g_judge.lamps[2];
        if (t == 0)
            for (int32_t& l : g_judge.lamps) ++l;
    }
    // The lamps slide in from y = 480 to 280 over the seven ticks from -105 to -98; at -102 they
    // are at about 394. The sign hangs 59 above them and moves along.
    const float lampY = t < -105 ? 480.0f : t < -98 ? 480.0f - 200.0f * float(t + 105) / 7.0f : 280.0f;
    for (int i = 0; i < 3; ++i)
        Piece(209.0f + 79.0f * float(i), lampY, kHudPieceLamp0 + std::clamp(g_judge.lamps[i], 0, 2),
              colour);
    const int sign = t < 0 ? kHudPieceSignReady
                     : g_ctx->racerCount == 1 ? kHudPieceSignStart
                                              : kHudPieceSignGo;
    const float signY = lampY - 59.0f;
    Piece(320.0f - HudPieces[sign].src.w / 2.0f, signY, sign, colour);
    if (t >= -105) {
        // The resting place follows the sign and bobs by up to 8 units with the second pulse. Over
        // the same seven ticks the figure comes down from y = -128 to meet it.
        const float place = signY - 113.0f + 8.0f * g_pulse[1];
        const float y = t < -98 ? -128.0f + (place + 128.0f) * float(t + 105) / 7.0f : place;
        Piece(192, y, kHudPieceJudge0 + std::clamp(g_judge.pose, 0, 3), colour);
    }
}

// ---- the pass ----------------------------------------------------------------------

void HudDrawPanels() {
    const bool decided = g_ctx->decided != 0;
    const bool combatRace = g_mode == 3 || g_mode == 4;
    const bool radarAndSpeed = !ReplayOfTwo();
    if (combatRace) HudEmptyHookA();
    switch (g_mode) {
    case 2:
    case 8:
        // Drawn before the test for a decided race, so the lap times stay up when the other panels
        // go.
        HudDrawLapTimes();
        if (decided) return;
        HudDrawGauges();
        if (radarAndSpeed) HudDrawSpeed();
        HudDrawLapNumber();
        HudDrawCutIns();
        return;
    case 1:
        if (decided) return;
        HudDrawGauges();
        HudDrawRadarPanel();
        if (radarAndSpeed) HudDrawSpeed();
        HudDrawLapNumber();
        HudDrawCutIns();
        return;
    case 3:
        if (decided) return;
        HudDrawRadarPanel();
        if (radarAndSpeed) HudDrawSpeed();
        HudDrawGauges();
        HudDrawLapNumber();
        HudDrawCutIns();
        return;
    case 4:
        if (decided) return;
        HudDrawRadarPanel();
        if (radarAndSpeed) HudDrawSpeed();
        HudDrawGauges();
        HudDrawCutIns();
        HudDrawRivalPointer();
        HudDrawTimer();
        return;
    default:
        return;
    }
}

void HudDrawPass() {
    // Each call serves one half of a live split screen and flips the viewer first, so the first
    // pass after HudInit is racer 1's. The flip also comes before the pause test, which keeps the
    // halves in step across a pause.
    if (SplitScreen())
        g_viewed = g_ctx->kind == 1 ? std::clamp(g_ctx->watched, 0, 1) : (g_viewed == 1 ? 0 : 1);
    else
        g_viewed = 0;
    ScrUpdateScale();
    // Returning here leaves pulses, start sequence and cut-ins unmoved, so they go on where they
    // stopped.
    if (g_ctx->paused) {
        HudDrawDivider();
        Piece(240, 224, kHudPiecePause, nullptr);
        return;
    }
    HudCycleColours();
    HudDrawCountdown();
    if (Live()) {
        if (g_ctx->decided) HudDrawResult();
    } else {
        g_hudShown = g_ctx->controls ? g_ctx->controls[0].hudShown != 0 : true;
        if (!g_hudShown) {
            // Cut-ins are drawn even with the HUD hidden, which also keeps their counters running.
            HudDrawCutIns();
            return;
        }
    }
    if (Racer(g_viewed).wrongWay && g_mode != 4) {
        float colour[4];
        // Swings between blue at pulse 0 and yellow at pulse 1, while another pulse drives the
        // alpha.
        Colour(colour, g_pulse[4], g_pulse[4], 1.0f - g_pulse[4], g_pulse[1]);
        Piece(208, 240, kHudPieceWrongWay, colour);
    }
    HudDrawPanels();
    HudDrawDivider();
}

}  // namespace

// Resets the race state and loads the textures. With a null context it stops after the reset, and
// HudDraw then draws nothing.
void HudInit(RaceContext* context) {
    ++g_inits;
    g_ctx = context;
    HudSeedRandom();
    g_mode = 0;
    std::fill(std::begin(g_lapMarks), std::end(g_lapMarks), 0.0f);
    g_cut[0] = g_cut[1] = HudCutIn{};
    g_hudShown = true;
    g_frozenTime = 0.0f;
    g_frozenTimer = 0;
    g_judge = {};
    g_arrowCounter = 0;
    for (auto& b : g_blip) b[0] = b[1] = 0.0f;
    for (HudMarker& m : g_markers) m = {};
    if (!context) return;
    // Mode and mech ids must be set before HudLoadTextures, which picks the racers' rows by them.
    g_mode = GameInfoGet(0, 0, 0);
    g_cut[0].mechId = ClampMech(context->entry[0].mechId);
    g_cut[1].mechId = ClampMech(context->entry[1].mechId);
    // A replay starts again without an exit: slots already loaded stay.
    HudLoadTextures();
    g_viewed = 0;
}

void HudExit() {
    ++g_exits;
    for (int row = 0; row < kHudTexRows; ++row) HudFreeTexSlot(row);
}

void HudDraw() {
    ++g_draws;
    if (!g_ctx || !g_ctx->racers || !g_ctx->entries) return;
    GLfloat colour[4];
    // The attribute groups pushed below do not include the current colour, so it is saved and
    // restored by hand.
    glGetFloatv(GL_CURRENT_COLOR, colour);
    glPushAttrib(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT | GL_TEXTURE_BIT | GL_DEPTH_BUFFER_BIT);
    HudDrawPass();
    glPopAttrib();
    glColor4fv(colour);
}

void HudStartCutIn(int side, int attack) {
    // The log is a ring of the last 256 requests; the side is held to -1 to 100 so that it fits in
    // eight bits.
    g_requestSides[g_requests % kRequestLog] = int8_t(side < 0 ? -1 : side > 100 ? 100 : side);
    ++g_requests;
    HudCutIn& c = g_cut[std::clamp(side, 0, 1)];
    // A running cut-in is not interrupted. The refused request has already been counted and logged
    // above.
    if (c.state != 0) return;
    c.state = attack ? 1 : 2;
    c.counter = 0;
}

void HudSetMarker(int racer, int active, int hit, const float point[3]) {
    if (racer < 0 || racer >= kRaceMaxRacers) return;
    HudMarker& m = g_markers[racer];
    m.active = active;
    m.hit = hit;
    for (int i = 0; i < 3; ++i) m.point[i] = point ? point[i] : 0.0f;
}

float HudGetPulse(int index) { return index >= 0 && index < 6 ? g_pulse[index] : 0.0f; }

// Does nothing for a filled slot, so a row must be freed before it can be loaded anew. After this
// call a filled slot has a first texture, which is the one the drawing helpers use.
void HudLoadTexSlot(int row) {
    if (!ValidRow(row) || g_tex[row]) return;
    g_tex[row] = PfLoadTextureArchive(HudTextureTable[row]);
    // A file that does not load leaves the slot empty.
    TextureSet* set = g_tex[row];
    if (set && (set->count < 1 || !set->textures || !set->textures[0])) HudFreeTexSlot(row);
}

void HudFreeTexSlot(int row) {
    if (!ValidRow(row) || !g_tex[row]) return;
    PfFreeTextureSet(g_tex[row]);
    // Clearing the pointer makes a second free harmless and lets HudLoadTexSlot fill the row
    // again.
    g_tex[row] = nullptr;
}

int HudFormatSpeed(float speed, char out[4]) {
    // The product in double: 100 gives 251.99999 and so 188.
    int64_t v = 0;
    const double kmh = double(0.7f) * double(speed) * double(3.6f);
    // The cap comes before the cast because converting a double beyond the integer's range is
    // undefined. Negative speeds and NaN fail the test and leave 0.
    if (kmh > 0.0) v = kmh >= 1e6 ? 999999 : int64_t(kmh);
    v = int64_t(double(v) * double(0.75f));
    // At most three digits, so the text and its terminator fill out's four bytes exactly.
    v = std::clamp<int64_t>(v, 0, 999);
    return std::snprintf(out, 4, "%03d", int(v));
}

int HudFormatTime(double seconds, char out[9]) {
    int minutes = 0, secs = 0, hundredths = 0;
    if (seconds > 0.0) {
        // 5999 seconds is 99 minutes 59, the most that two digits each can show; it keeps the text
        // within out's nine bytes.
        const double t = std::min(seconds, 5999.0);
        const int64_t whole = int64_t(t);
        minutes = int(whole / 60);
        secs = int(whole % 60);
        // The last field counts 99 parts to the second and so runs from 0 to 98. For 62.5 seconds,
        // 99 * 62.5 cuts to 6187, the remainder is 49, and the text is 01,02,49.
        hundredths = int(int64_t(99.0 * t) % 99);
    }
    return std::snprintf(out, 9, "%02d,%02d,%02d", minutes, secs, hundredths);
}

const RaceContext* HudGetContext() { return g_ctx; }
const TextureSet* HudGetTexSet(int row) { return ValidRow(row) ? g_tex[row] : nullptr; }
const HudCutIn* HudGetCutIn(int side) { return side == 0 || side == 1 ? &g_cut[side] : nullptr; }
const HudJudge* HudGetJudge() { return &g_judge; }
int HudGetViewedRacer() { return g_viewed; }
float HudGetLapMark(int lap) { return lap >= 0 && lap < kHudLapMarks ? g_lapMarks[lap] : 0.0f; }
int HudGetPreviousLap() { return g_prevLap; }
int HudGetRadarCounter() { return g_arrowCounter; }
int HudGetInitCount() { return g_inits; }
int HudGetExitCount() { return g_exits; }
int HudGetDrawCount() { return g_draws; }
int HudGetCutInRequestCount() { return g_requests; }
int HudGetCutInRequestSide(int n) {
    // Requests older than the ring's length have been overwritten. The -1 returned here can also
    // be a logged negative side.
    if (n < 0 || n >= g_requests || n < g_requests - kRequestLog) return -1;
    return g_requestSides[n % kRequestLog];
}
