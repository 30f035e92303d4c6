// The front end: logo, title with attract demos, selection menus, and the
// return to them after a race.
#pragma once

#include <cstdint>

#include "k3/shell/scr.h"

struct TextureSet;

// Scenes and selection steps.
enum : int32_t {
    kMenuSceneTitle = 0,
    kMenuSceneSelect = 7,
    kMenuSceneLogo = 13,
    kMenuSceneBlank = 14,
};
enum : int32_t {
    kMenuStepPlayer = 0,
    kMenuStepRival = 1,
    kMenuStepCourse = 2,
    kMenuStepMode = 3,
};
// Frame results: 0 stay, 1 start a race, 2 replay the race just run, 3 start an attract demo.
enum : int32_t { kMenuStay = 0, kMenuStartRace = 1, kMenuReplay = 2, kMenuStartDemo = 3 };

inline constexpr int kMenuSlots = 106;  // the last slot has no name and stays empty
inline constexpr int kMenuNamedSlots = 105;
inline constexpr int kMenuMechs = 12;
inline constexpr int kMenuCourseEntries = 10;
inline constexpr int kMenuCombatEntries = 3;
inline constexpr int kMenuModeLines = 6;
inline constexpr int kMenuDemoIdleFrames = 211;
inline constexpr int kMenuConfirmFrames = 5;
inline constexpr int kMenuSlideSteps = 7;

// The menu's texture packs, by slot ("<name>.tex" in the texture folder).
inline constexpr const char* MenuTextureNames[kMenuNamedSlots] = {
    "_logo_parts",
    "_logo_bg1",
    "_logo_bg2",
    "_bg_arcade",
    "_bg_free_1",
    "_bg_free_2",
    "_ending",
    "_ending_name",
    "_icon_kel",
    "_icon_morvane",
    "_icon_pell",
    "_icon_grendahl",
    "_icon_sorvik",
    "_icon_lissa",
    "_icon_velia",
    "_icon_hosku",
    "_icon_jax",
    "_icon_doctorQ",
    "_icon_brigadel",
    "_icon_ayla",
    "_icon_hatena",
    "_loading_C1",
    "_loading_C4",
    "_loading_C5",
    "_loading_C3",
    "_loading_C2",
    "_pilot_kel",
    "_pilot_morvane",
    "_pilot_pell",
    "_pilot_grendahl",
    "_pilot_sorvik",
    "_pilot_lissa",
    "_pilot_velia",
    "_pilot_hosku",
    "_pilot_jax",
    "_pilot_doctorQ",
    "_pilot_brigadel",
    "_pilot_ayla",
    "_garally_kel",
    "_garally_morvan",
    "_garally_pell",
    "_garally_grendalu",
    "_garally_sorvek",
    "_garally_lissa",
    "_garally_velia",
    "_garally_hoskat",
    "_garally_jax",
    "_garally_doctarQ",
    "_garally_brigadl",
    "_garally_ayla",
    "_speak_boss",
    "_speak_boss2",
    "_speak_clear",
    "_speak_enemy",
    "_speak_win1_kel",
    "_speak_win1_morvane",
    "_speak_win1_pell",
    "_speak_win1_grendahl",
    "_speak_win1_sorvik",
    "_speak_win1_lissa",
    "_speak_win1_velia",
    "_speak_win1_hosku",
    "_speak_win1_jax",
    "_speak_win1_doctorQ",
    "_speak_win2_kel",
    "_speak_win2_morvane",
    "_speak_win2_pell",
    "_speak_win2_grendahl",
    "_speak_win2_sorvik",
    "_speak_win2_lissa",
    "_speak_win2_velia",
    "_speak_win2_hosku",
    "_speak_win2_jax",
    "_speak_win2_doctorQ",
    "_k_edge_halcat",
    "_k_thunder_vell",
    "_k_orobull",
    "_k_tusk_prowler_ss",
    "_k_vexi_breaker",
    "_k_long_marksman_l",
    "_k_long_marksman_v",
    "_k_murk_vixen",
    "_k_halcat_zero",
    "_k_vexi_zaurer",
    "_k_signal_jackal",
    "_k_tusk_prowler",
    "_K_name_L2",
    "_menu_free_1",
    "_menu_free_K2D",
    "_menu_free_K2D_2",
    "_k2_text1",
    "_k2_text2",
    "_R2D_1",
    "comText",
    "_bg_title",
    "_bg_mode",
    "MENU_BG_NEW_09",
    "_pilot_doctorQ",
    "title_text",
    "_k2_enemy_sel",
    "_k2_ranking",
    "_title_parts",
    "gallery",
    "_k2d_title",
    "_k2d_title_parts",
};

// Slots the menu draws from.
enum : int32_t {
    kMenuSlotLogoParts = 0,
    kMenuSlotLogoBg = 1,
    kMenuSlotLogoBg2 = 2,
    kMenuSlotSelectBg = 4,
    kMenuSlotListBg = 5,
    kMenuSlotIcons = 8,   // + mech id
    kMenuSlotIconUnknown = 20,
    kMenuSlotPilots = 26,  // + mech id
    kMenuSlotMechPictures = 74,  // + mech id
    kMenuSlotNamePlates = 86,
    kMenuSlotCourses = 87,  // image 0 the list, image 1 + entry a course's picture
    kMenuSlotModes = 88,
    kMenuSlotCombatCourses = 89,  // image n the picture of combat entry n
    kMenuSlotConfirm = 91,
    kMenuSlotUnused = 93,
    kMenuSlotTitleBg = 103,
    kMenuSlotTitleParts = 104,
};

// The sizes of the menu art (GL 1.1 wants powers of two): images first to
// first + count - 1 of a slot's pack. Slots not listed hold one 256 x 256
// picture.
struct MenuArtSheet {
    int32_t slot;
    int32_t firstImage;
    int32_t images;
    int32_t width, height;
};
inline constexpr MenuArtSheet MenuArtSheets[] = {
    {kMenuSlotLogoParts, 0, 1, 256, 256},
    {kMenuSlotLogoBg, 0, 1, 512, 512},
    {kMenuSlotLogoBg2, 0, 1, 512, 512},
    {kMenuSlotSelectBg, 0, 1, 512, 512},
    {kMenuSlotListBg, 0, 1, 512, 512},
    {8, 0, 1, 64, 64},
    {9, 0, 1, 64, 64},
    {10, 0, 1, 64, 64},
    {11, 0, 1, 64, 64},
    {12, 0, 1, 64, 64},
    {13, 0, 1, 64, 64},
    {14, 0, 1, 64, 64},
    {15, 0, 1, 64, 64},
    {16, 0, 1, 64, 64},
    {17, 0, 1, 64, 64},
    {18, 0, 1, 64, 64},
    {19, 0, 1, 64, 64},
    {kMenuSlotIconUnknown, 0, 1, 64, 64},
    {26, 0, 1, 256, 512},
    {27, 0, 1, 256, 512},
    {28, 0, 1, 256, 512},
    {29, 0, 1, 256, 512},
    {30, 0, 1, 256, 512},
    {31, 0, 1, 256, 512},
    {32, 0, 1, 256, 512},
    {33, 0, 1, 256, 512},
    {34, 0, 1, 256, 512},
    {35, 0, 1, 256, 512},
    {36, 0, 1, 256, 512},
    {37, 0, 1, 256, 512},
    {kMenuSlotNamePlates, 0, 1, 128, 512},
    {kMenuSlotCourses, 0, 1, 512, 256},
    {kMenuSlotCourses, 1, kMenuCourseEntries, 128, 128},
    {kMenuSlotModes, 0, 1, 512, 256},
    {kMenuSlotCombatCourses, 0, kMenuCombatEntries, 128, 128},
    {kMenuSlotConfirm, 0, 1, 256, 256},
    {92, 0, 1, 256, 512},  // "_R2D_1", the HUD's digit sheet
    {97, 0, 1, 256, 512},  // the same file as slot 35
    {kMenuSlotTitleBg, 0, 1, 512, 512},
    {kMenuSlotTitleParts, 0, 1, 256, 512},
};

// A piece of menu art: where it sits in its texture and where the menu draws it.
struct MenuArtPiece {
    int32_t slot;
    int32_t image;
    SpriteRect src;  // texture pixels
    float x, y;      // virtual screen
};
enum : int32_t {
    kMenuPieceLogoEmblem,
    kMenuPieceLogoGlow,
    kMenuPieceLogoName,
    kMenuPieceTitleEmblem,
    kMenuPieceTitleSubtitle,
    kMenuPieceTitleCredit,
    kMenuPieceTitlePrompt,
    kMenuPieceHeaderCaption,
    kMenuPieceHeaderPlayer,
    kMenuPieceHeaderRival,
    kMenuPieceHeaderClosing,
    kMenuPieceCourseCaption,
    kMenuPieceModeCaption,
    kMenuPieceConfirm,
    kMenuPiecePortrait,
    kMenuPieceCoursePicture,
};
inline constexpr MenuArtPiece MenuArtLayout[] = {
    {kMenuSlotLogoParts, 0, {0, 96, 80, 96}, 168, 173},
    {kMenuSlotLogoParts, 0, {1, 49, 255, 47}, 228, 215},
    {kMenuSlotLogoParts, 0, {0, 0, 256, 48}, 228, 215},
    {kMenuSlotTitleParts, 0, {0, 0, 256, 320}, 78, 82},
    {kMenuSlotTitleParts, 0, {0, 320, 128, 96}, 154, 296},
    {kMenuSlotTitleParts, 0, {0, 416, 160, 32}, 384, 364},
    {kMenuSlotTitleParts, 0, {0, 480, 128, 32}, (640 - 128) / 2, 414},
    {kMenuSlotModes, 0, {336, 0, 156, 24}, 147, 9},
    {kMenuSlotModes, 0, {336, 48, 72, 24}, 303, 9},
    {kMenuSlotModes, 0, {408, 48, 72, 24}, 303, 9},
    {kMenuSlotModes, 0, {336, 24, 113, 24}, 303 + 72, 9},
    {kMenuSlotCourses, 0, {0, 221, 480, 30}, 80, 5},
    {kMenuSlotModes, 0, {0, 216, 408, 36}, 116, -1},
    {kMenuSlotConfirm, 0, {0, 144, 256, 48}, (640 - 256) / 2, (480 - 48) / 2},
    {kMenuSlotPilots, 0, {0, 0, 256, 480}, 0, 45},  // slot + mech; x slides
    {kMenuSlotCourses, 1, {0, 0, 128, 128}, 256, 322},  // image + entry (slot 89: + 0)
};

// The line pieces: course entry e of the course list (slot 87 image 0), mode
// line m and combat entry c (slot 88 image 0), drawn centred, 24 apart.
inline constexpr float kMenuCourseLineW = 320, kMenuCourseLineH = 22;
inline constexpr float kMenuModeLineW = 336, kMenuModeLineH = 24;
inline constexpr float kMenuCourseListY = 62;
inline constexpr float kMenuModeListY = 112, kMenuModeListPitch = 48;
constexpr SpriteRect MenuCourseLineRect(int e) {
    return {0, kMenuCourseLineH * float(e), kMenuCourseLineW, kMenuCourseLineH};
}
constexpr SpriteRect MenuModeLineRect(int m) {
    return {0, kMenuModeLineH * float(m), kMenuModeLineW, kMenuModeLineH};
}
constexpr SpriteRect MenuCombatLineRect(int c) {
    return {0, kMenuModeLineH * float(kMenuModeLines + c), kMenuModeLineW, kMenuModeLineH};
}

// Name plates (slot 86): one row a mech, as wide as its plate value, drawn
// centred under the portrait.
inline constexpr float kMenuPlateH = 32;
inline constexpr float kMenuPlateY = 436;
constexpr SpriteRect MenuPlateRect(int mech, float plateWidth) {
    return {0, kMenuPlateH * float(mech), plateWidth, kMenuPlateH};
}

// The mech grid: 4 rows x 3 columns of 66 x 66 icons.
inline constexpr float kMenuGridX = 217, kMenuGridY = 102, kMenuGridPitch = 70,
                       kMenuIconSize = 66, kMenuGridFrame = 4;
constexpr SpriteRect MenuIconRect(int mech) {
    return {kMenuGridX + kMenuGridPitch * float(mech % 3),
            kMenuGridY + kMenuGridPitch * float(mech / 3), kMenuIconSize, kMenuIconSize};
}

// Portrait table, per mech and side (0 player, 1 rival).
struct MenuPortrait {
    float startX, endX;
    float width, height;
    float plate;
    int32_t steps;
};
inline constexpr float MenuPlateValues[kMenuMechs] = {128, 96,  96,  128, 128, 128,
                                                     128, 96,  96,  128, 128, 128};
constexpr MenuPortrait MenuPortraitOf(int mech, int side) {
    const float plate = mech >= 0 && mech < kMenuMechs ? MenuPlateValues[mech] : 128;
    return side == 0 ? MenuPortrait{-256, 0, 256, 480, plate, kMenuSlideSteps}
                     : MenuPortrait{640, 384, 256, 480, plate, kMenuSlideSteps};
}

// Course entry -> course id by game type (0 arcade, 2 free, 3 the third
// table; the game always uses 2). Mode entry 2 uses entry + 10 instead.
inline constexpr int32_t MenuCourseTableArcade[kMenuCourseEntries] = {0, 4, 3, 1, 0,
                                                                      4, 3, 1, 2, 2};
inline constexpr int32_t MenuCourseTableFree[kMenuCourseEntries] = {0, 4, 3, 1, 2,
                                                                    5, 9, 8, 6, 7};
inline constexpr int32_t MenuCourseTableThird[kMenuCourseEntries] = {0, 9, 2, 8, 6,
                                                                     5, 4, 7, 3, 1};
// Special weapon id of each mech.
inline constexpr int32_t MenuSpecialIds[kMenuMechs] = {100, 0, 101, 0, 2, 1,
                                                       1,   0, 999, 2, 0, 0};

// The front-end frame: one of the results above.
int MenuRunFrame();
// (Re)entering the front end: at start, after a demo, a live race and its replay.
void MenuEnter();
// Stops the music and frees every menu texture and the showcase.
void MenuExit();

void MenuLoadTexture(int slot);
void MenuFreeTexture(int slot);
void MenuLoadSceneTextures();
void MenuFreeSceneTextures();
void MenuCycleBgColour();
// 1 when done, else 0.
int MenuRunLogoScene();
int MenuRunTitleScene();
int MenuRunBlankScene();
// 1 confirmed, -1 backed out of the mode list, else 0.
int MenuRunSelectScene();

// Cursor moves by menu code: 1 confirmed, -1 backed out, -2 mech cursor moved, else 0.
int MenuMoveModeCursor(int code);
int MenuMoveCourseCursor(int code);
int MenuMoveMechCursor(int side, int code);
void MenuStartPortraitSlide(int side);
// 1 when the slide is over, else one step and 0.
int MenuStepPortraitSlide(int side);
void MenuLoadPortraitTextures(int side);
void MenuFreePortraitTextures(int side);
void MenuDrawHeader();
void MenuSetGameInfoFromSelection();
void MenuResetSelection();
// "arcade", "gallery", "free" for game types 0 to 2, else "".
const char* MenuGetModeName(int gameType);
// Course id of a course entry in a game type; -1 outside 0..9.
int32_t MenuCourseIdOfEntry(int gameType, int entry);
// Special weapon id of a mech; 0 outside 0..11.
int32_t MenuSpecialIdOf(int mech);

// The boot state (logo scene, demo counter 5, nothing loaded). The program
// starts in it; test fixtures go back to it.
void MenuReset();

// Read-only view of the front end, for tests and diagnostics.
struct MenuView {
    int32_t scene, result, step;
    int32_t modeCursor, courseCursor, mechCursor[2], gameType;
    int32_t idleFrames, logoFrames, demoCounter, allContent;
    float titleTime;
    double blinkAngle;
    float blinkAlpha;
    int32_t confirming, confirmFrames, replayDone;
    float slideX[2];
    int32_t slideSteps[2];
};
MenuView MenuGetView();
const TextureSet* MenuGetTexture(int slot);
bool MenuIsTextureLoaded(int slot);
int MenuLoadedTextureCount();
