// The race HUD: gauges, radar, rival pointer, readouts, cut-ins, start judge
// and banners, drawn last in every viewport pass on the 640 x 480 screen.
#pragma once

#include <cstdint>

#include "k3/shell/menu.h"
#include "k3/shell/scr.h"

struct RaceContext;
struct TextureSet;

inline constexpr int kHudTexRows = 43;
inline constexpr int kHudMechs = 12;
// Lap marks by lap value; a later lap records and shows nothing.
inline constexpr int kHudLapMarks = 16;

// Rows of the texture table.
enum : int {
    kHudRowIcons = 0,    // + mech id
    kHudRowAttack = 12,  // + mech id
    kHudRowDamage = 24,  // + mech id
    kHudRowDigits = 36,
    kHudRowBanners = 37,
    kHudRowBanners2 = 38,
    kHudRowGauge = 39,
    kHudRowJudgeText = 40,
    kHudRowJudgeMan = 41,
    kHudRowCursor = 42,
};

inline constexpr const char* HudTextureTable[kHudTexRows] = {
    MenuTextureNames[kMenuSlotIcons + 0],  // "_icon_kel": the front end's
    MenuTextureNames[kMenuSlotIcons + 1],  // "_icon_morvane": the front end's
    MenuTextureNames[kMenuSlotIcons + 2],  // "_icon_pell": the front end's
    MenuTextureNames[kMenuSlotIcons + 3],  // "_icon_grendahl": the front end's
    MenuTextureNames[kMenuSlotIcons + 4],  // "_icon_sorvik": the front end's
    MenuTextureNames[kMenuSlotIcons + 5],  // "_icon_lissa": the front end's
    MenuTextureNames[kMenuSlotIcons + 6],  // "_icon_velia": the front end's
    MenuTextureNames[kMenuSlotIcons + 7],  // "_icon_hosku": the front end's
    MenuTextureNames[kMenuSlotIcons + 8],  // "_icon_jax": the front end's
    MenuTextureNames[kMenuSlotIcons + 9],  // "_icon_doctorQ": the front end's
    MenuTextureNames[kMenuSlotIcons + 10],  // "_icon_brigadel": the front end's
    MenuTextureNames[kMenuSlotIcons + 11],  // "_icon_ayla": the front end's
    "_R2D_cutin_A_kel",
    "_R2D_cutin_A_morvane",
    "_R2D_cutin_A_pell",
    "_R2D_cutin_A_grendahl",
    "_R2D_cutin_A_sorvik",
    "_R2D_cutin_A_lissa",
    "_R2D_cutin_A_velia",
    "_R2D_cutin_A_hosku",
    "_R2D_cutin_A_jax",
    "_R2D_cutin_A_doctorQ",
    "_R2D_cutin_A_brigadel",
    "_R2D_cutin_A_ayla",
    "_R2D_cutin_D_kel",
    "_R2D_cutin_D_morvane",
    "_R2D_cutin_D_pell",
    "_R2D_cutin_D_grendahl",
    "_R2D_cutin_D_sorvik",
    "_R2D_cutin_D_lissa",
    "_R2D_cutin_D_velia",
    "_R2D_cutin_D_hosku",
    "_R2D_cutin_D_jax",
    "_R2D_cutin_D_doctorQ",
    "_R2D_cutin_D_brigadel",
    "_R2D_cutin_D_ayla",
    "_R2D_1",
    "_R2D_2",
    "_R2D_3",
    "_R2D_gauge",
    "_judge_text",
    "_judge_man2",
    "cursor",
};

// Texture sizes of the drawn rows (the art is cut at the rectangles below).
struct HudTexSize {
    int32_t row;
    int32_t width, height;
};
inline constexpr HudTexSize HudTexSizes[] = {
    {kHudRowDigits, 256, 512},
    {kHudRowBanners, 256, 256},
    {kHudRowBanners2, 256, 256},
    {kHudRowGauge, 256, 256},
    {kHudRowJudgeText, 256, 256},
    {kHudRowJudgeMan, 512, 256},
    {kHudRowCursor, 32, 64},
    {kHudRowAttack, 128, 128},  // every cut-in row
};

// Digit sheets of "_R2D_1": glyphs 0..9, ':' 10 and ',' 11.
struct HudGlyphStyle {
    SpriteRect cell;  // glyph 0
    int32_t perRow;
    float scale;
};
inline constexpr HudGlyphStyle HudGlyphStyles[6] = {
    {{0, 145, 21, 22}, 12, 0.6f},
    {{0, 167, 21, 22}, 12, 0.6f},
    {{0, 193, 32, 32}, 8, 0.8f},
    {{0, 0, 64, 48}, 4, 1.0f},
    {{0, 0, 64, 48}, 4, 0.6f},
    {{0, 0, 64, 48}, 4, 0.8f},
};
inline constexpr int kHudGlyphs = 12;
inline constexpr SpriteRect HudGlyphRect(int style, int glyph) {
    const HudGlyphStyle& s = HudGlyphStyles[style];
    return {s.cell.x + s.cell.w * float(glyph % s.perRow), s.cell.y + s.cell.h * float(glyph / s.perRow),
            s.cell.w, s.cell.h};
}

// Pieces of the HUD textures.
enum : int {
    kHudPieceSpeedLabel,
    kHudPiecePause,
    kHudPieceWin,
    kHudPieceLose,
    kHudPieceWrongWay,
    kHudPieceDraw,
    kHudPieceGoal,
    kHudPieceGoalA,
    kHudPieceGoalB,
    kHudPieceFrame,
    kHudPieceEnergy,
    kHudPieceHit,
    kHudPieceLapBack,
    kHudPieceLapTop,
    kHudPieceLapLeft,
    kHudPieceLapRight,
    kHudPieceLapSlash,
    kHudPieceCharge,
    kHudPieceArrow,
    kHudPieceName0,  // + mech id
    kHudPieceSignReady = kHudPieceName0 + kHudMechs,
    kHudPieceSignGo,
    kHudPieceSignStart,
    kHudPieceLamp0,  // + lamp value 0..2
    kHudPieceJudge0 = kHudPieceLamp0 + 3,  // + pose 0..3
    kHudPieceCount = kHudPieceJudge0 + 4,
};
struct HudPiece {
    int32_t row;
    SpriteRect src;
};
inline constexpr HudPiece HudPieces[kHudPieceCount] = {
    {kHudRowDigits, {66, 228, 69, 25}},
    {kHudRowBanners, {96, 96, 160, 32}},
    {kHudRowBanners, {0, 192, 256, 64}},
    {kHudRowBanners, {0, 128, 256, 64}},
    {kHudRowBanners2, {0, 64, 224, 32}},
    {kHudRowBanners2, {0, 96, 144, 48}},
    {kHudRowBanners2, {0, 144, 120, 48}},
    {kHudRowBanners2, {0, 192, 96, 32}},
    {kHudRowBanners2, {0, 224, 176, 32}},
    {kHudRowGauge, {0, 0, 256, 48}},
    {kHudRowGauge, {2, 48, 222, 24}},
    {kHudRowGauge, {0, 72, 136, 8}},
    {kHudRowGauge, {0, 80, 120, 80}},
    {kHudRowGauge, {136, 72, 96, 16}},
    {kHudRowGauge, {120, 88, 48, 24}},
    {kHudRowGauge, {120, 112, 64, 56}},
    {kHudRowGauge, {184, 112, 40, 24}},
    {kHudRowGauge, {120, 200, 136, 20}},
    {kHudRowGauge, {231, 115, 18, 16}},
    {kHudRowGauge, {96, 168, 80, 16}},
    {kHudRowGauge, {184, 136, 72, 16}},
    {kHudRowGauge, {0, 192, 88, 16}},
    {kHudRowGauge, {0, 160, 96, 16}},
    {kHudRowGauge, {0, 208, 112, 16}},
    {kHudRowGauge, {0, 224, 112, 16}},
    {kHudRowGauge, {0, 240, 112, 16}},
    {kHudRowGauge, {176, 184, 64, 16}},
    {kHudRowGauge, {184, 152, 72, 16}},
    {kHudRowGauge, {0, 176, 96, 16}},
    {kHudRowGauge, {176, 168, 80, 16}},
    {kHudRowGauge, {96, 184, 80, 16}},
    {kHudRowJudgeText, {0, 0, 256, 64}},
    {kHudRowJudgeText, {0, 64, 256, 64}},
    {kHudRowJudgeText, {0, 128, 128, 64}},
    {kHudRowJudgeText, {128, 192, 64, 64}},
    {kHudRowJudgeText, {64, 191, 64, 64}},
    {kHudRowJudgeText, {0, 192, 64, 64}},
    {kHudRowJudgeMan, {0, 0, 256, 128}},
    {kHudRowJudgeMan, {256, 0, 256, 128}},
    {kHudRowJudgeMan, {0, 128, 256, 128}},
    {kHudRowJudgeMan, {256, 128, 256, 128}},
};

void HudInit(RaceContext* context);
void HudExit();
// One viewport pass.
void HudDraw();
// Side 0 or 1 (the racer's index, clamped); attack 1 the attack pictures, 0
// the damage pictures. Ignored while that side's cut-in runs.
void HudStartCutIn(int side, int attack);
// The state of a racer's last salvo or rocket; nothing reads it.
void HudSetMarker(int racer, int active, int hit, const float point[3]);
// Colour pulse p0..p5 (0..1); the water's level follows p5.
float HudGetPulse(int index);
// Load a row when its slot is empty / free it when loaded; other rows are ignored.
void HudLoadTexSlot(int row);
void HudFreeTexSlot(int row);

// Readout text, bounded: "%03d" of the speed (3 glyphs) and the lap-time
// "mm,ss,hh" (8 glyphs, the time clamped to 0..5999 s). Return the length.
int HudFormatSpeed(float speed, char out[4]);
int HudFormatTime(double seconds, char out[9]);

// Test reads.
struct HudCutIn {
    int32_t state;  // 0 idle, 1 attack, 2 damage
    int32_t mechId;
    int32_t counter;
    float x, y, w, h;
};
struct HudJudge {
    int32_t lamps[3];
    int32_t pose;
};
const RaceContext* HudGetContext();
const TextureSet* HudGetTexSet(int row);
const HudCutIn* HudGetCutIn(int side);
const HudJudge* HudGetJudge();
int HudGetViewedRacer();
float HudGetLapMark(int lap);
int HudGetPreviousLap();
int HudGetRadarCounter();
// Calls since program start.
int HudGetInitCount();
int HudGetExitCount();
int HudGetDrawCount();
// HudStartCutIn requests since program start, and the side passed with
// request n (the last 256 are kept; -1 for others).
int HudGetCutInRequestCount();
int HudGetCutInRequestSide(int n);
