/*
 * Drives the front end as a state machine held in g: logo, then title, then the selection scene
 * with its mode, player, rival and course steps. MenuRunFrame reads one input code, runs and draws
 * the current scene, and returns g.result, which tells the caller when to leave. Textures sit in
 * numbered slots, and each scene or step loads and frees its own. MenuEnter must run before the
 * first frame and again after a race or MenuExit, because it clears the result and reloads what
 * the scene needs.
 */
#include "k3/shell/menu.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "gwlib/src/fade.h"
#include "gwlib/src/gfx.h"
#include "k3/combat/se.h"
#include "k3/race/ctl.h"
#include "k3/race/ghost.h"
#include "k3/shell/gameinfo.h"
#include "k3/shell/pf_data.h"
#include "k3/shell/pf_pad.h"
#include "k3/shell/pf_view.h"
#include "k3/shell/rec.h"
#include "k3/shell/show.h"
#include "k3/shell/st.h"

namespace {
constexpr uint32_t kFlags = 0x1C;
// kFlags with the top bit added; the rival's portrait is drawn with it.
constexpr uint32_t kFlagsMirrored = 0x8000001C;
constexpr float kWhite[4] = {1, 1, 1, 1};
constexpr float kBlack[4] = {0, 0, 0, 1};
constexpr float kRed[4] = {1, 0, 0, 1};
constexpr float kBlue[4] = {0, 0, 1, 1};
constexpr float kYellow[4] = {1, 1, 0, 1};
constexpr float kMagenta[4] = {1, 0, 1, 1};

constexpr int kSoundCancel = 1, kSoundCursor = 2, kSoundOk = 11, kSoundMech = 48;
constexpr int kMusicMenu = 0;
constexpr int32_t kGameTypeFree = 2;

// Logo phases: starts of the three parts, the fade-out, the end.
constexpr int kLogoPartStart[3] = {0, 15, 30};
// The fade starts at 105 and lasts 30 frames, so its alpha reaches 0 exactly on frame 135, the
// last one drawn.
constexpr int kLogoFadeStart = 105, kLogoFadeFrames = 30, kLogoLastFrame = 135;
// Equal to the gap between the part starts, so each part is fully visible when the next begins to
// appear.
constexpr float kLogoPartFrames = 15;
constexpr float kTitleStepFrames = 18;

// A portrait's horizontal movement: where it is, how far it goes each frame, and how many frames
// are left. It is at rest when left is 0.
struct Slide {
    float x;
    float step;
    int32_t left;
};

// Everything the menu remembers apart from its textures. The initial values matter: MenuReset goes
// back to them by assigning a fresh State.
struct State {
    int32_t scene = kMenuSceneLogo;
    int32_t result = kMenuStay;
    int32_t code = 0;
    int32_t step = kMenuStepMode;
    int32_t modeCursor = 1;
    int32_t courseCursor = 0;
    int32_t mechCursor[2] = {0, 0};
    int32_t gameType = kGameTypeFree;
    int32_t idleFrames = 0;
    float titleTime = 0;
    int32_t logoFrames = 0;
    int32_t demoCounter = 5;
    int32_t allContent = 0;
    double blinkAngle = 0;
    float blinkAlpha = 1;
    int32_t confirming = 0;
    int32_t confirmFrames = 0;
    int32_t replayDone = 0;
    Slide slide[2] = {{-256, 0, 0}, {640, 0, 0}};
};
State g;
// Each filled slot owns its texture set; null means not loaded, which both the load and the free
// function test.
TextureSet* g_textures[kMenuSlots] = {};

bool ValidSlot(int slot) { return slot >= 0 && slot < kMenuSlots; }
// Anything but 1 counts as side 0, so the result can index the two-entry arrays.
int ClampSide(int side) { return side == 1 ? 1 : 0; }

// Both ends of the range are included.
void LoadRange(int first, int last) {
    for (int s = first; s <= last; ++s) MenuLoadTexture(s);
}
void FreeRange(int first, int last) {
    for (int s = first; s <= last; ++s) MenuFreeTexture(s);
}

// The id is not checked, so it must be a valid index of the layout table.
const MenuArtPiece& Piece(int id) { return MenuArtLayout[id]; }

void DrawPiece(int id, const float* colour) {
    const MenuArtPiece& p = Piece(id);
    ScrDrawSprite(p.x, p.y, &p.src, colour, kFlags, g_textures[p.slot], p.image);
}

void DrawPieceAlpha(int id, float alpha) {
    const float c[4] = {1, 1, 1, alpha};
    DrawPiece(id, c);
}

// Chooses whose pad counts. The player step listens to pad 0 alone, and the rival step to pad 1
// when a first pad is present, else to pad 0. Elsewhere any pad will do. It depends on g.scene and
// g.step, so it must run before the scene changes them.
int ReadMenuCode() {
    if (g.scene != kMenuSceneSelect) return CtlReadMenuAnyPad();
    switch (g.step) {
    case kMenuStepPlayer: return CtlReadMenuPad(0);
    case kMenuStepRival: return CtlReadMenuPad(PfIsFirstPadPresent() ? 1 : 0);
    default: return CtlReadMenuAnyPad();
    }
}

// Texture changes on entering a step: by a confirm, or by backing out.
void EnterStepForward(int step) {
    // A confirm leads to the player, rival or course step, so the mode step needs no case here.
    switch (step) {
    case kMenuStepPlayer:
        MenuStartPortraitSlide(0);
        // The rival's slide is reset too, which also loads its portrait for the later steps.
        MenuStartPortraitSlide(1);
        MenuLoadTexture(kMenuSlotSelectBg);
        LoadRange(8, 19);
        break;
    case kMenuStepRival:
        // Only the rival slides in; the player's portrait stays where its slide ended. Loads of
        // slots still held from the player step do nothing.
        MenuStartPortraitSlide(1);
        MenuLoadTexture(kMenuSlotSelectBg);
        LoadRange(8, 19);
        break;
    case kMenuStepCourse:
        MenuFreeTexture(kMenuSlotSelectBg);
        FreeRange(8, 20);
        MenuLoadTexture(kMenuSlotListBg);
        MenuLoadTexture(kMenuSlotCourses);
        if (g.modeCursor == 2) {
            MenuLoadTexture(kMenuSlotCombatCourses);
            // The cursor survives a change of mode, so one left beyond the end of the combat list
            // returns to its first entry.
            if (g.courseCursor >= kMenuCombatEntries) g.courseCursor = 0;
        }
        break;
    default: break;
    }
}

void EnterStepBack(int step) {
    // Undoes the texture swap of the step being left. It serves a return from either the rival or
    // the course step, which works because freeing an empty slot and loading a full one do
    // nothing.
    switch (step) {
    case kMenuStepPlayer:
        MenuStartPortraitSlide(0);
        MenuFreeTexture(kMenuSlotListBg);
        MenuFreeTexture(kMenuSlotCourses);
        MenuLoadTexture(kMenuSlotSelectBg);
        LoadRange(8, 20);
        break;
    case kMenuStepRival:
        // No slide is started here, so the rival's portrait is at rest and input is taken at once.
        MenuFreeTexture(kMenuSlotListBg);
        MenuFreeTexture(kMenuSlotCourses);
        MenuLoadTexture(kMenuSlotSelectBg);
        LoadRange(8, 19);
        break;
    case kMenuStepCourse:
        MenuFreeTexture(kMenuSlotSelectBg);
        FreeRange(8, 19);
        MenuLoadTexture(kMenuSlotCourses);
        if (g.modeCursor == 2) MenuLoadTexture(kMenuSlotCombatCourses);
        break;
    case kMenuStepMode:
        MenuFreeTexture(kMenuSlotSelectBg);
        FreeRange(8, 19);
        MenuLoadTexture(kMenuSlotListBg);
        MenuLoadTexture(kMenuSlotCourses);
        break;
    default: break;
    }
}

// The step's input; 1 when the course was confirmed, -1 when the player
// backed out of the mode list.
int HandleStepInput() {
    const int code = g.code;
    switch (g.step) {
    case kMenuStepMode: {
        const int r = MenuMoveModeCursor(code);
        if (r == 1) {
            g.step = kMenuStepPlayer;
            EnterStepForward(g.step);
        } else if (r == -1) {
            // Lets MenuRunFrame go back to the title; g.step stays at the mode list for the next
            // visit.
            return -1;
        }
        break;
    }
    case kMenuStepPlayer:
    case kMenuStepRival: {
        const int side = g.step == kMenuStepPlayer ? 0 : 1;
        const int r = MenuMoveMechCursor(side, code);
        // The cursor moved. MenuMoveMechCursor has dealt with the old portrait, and the new slide
        // loads the one now chosen.
        if (r == -2) {
            MenuStartPortraitSlide(side);
        } else if (r == 1) {
            // Mode 0 has no rival step, so the player's confirm goes straight to the course list.
            // Backing out of that list skips the rival in the same way.
            g.step = g.step == kMenuStepRival || g.modeCursor == 0 ? kMenuStepCourse
                                                                   : kMenuStepRival;
            EnterStepForward(g.step);
        } else if (r == -1) {
            g.step = g.step == kMenuStepPlayer ? kMenuStepMode : kMenuStepPlayer;
            EnterStepBack(g.step);
        }
        break;
    }
    case kMenuStepCourse: {
        const int r = MenuMoveCourseCursor(code);
        if (r == 1) {
            MenuLoadTexture(kMenuSlotConfirm);
            // The race does not start yet. MenuRunSelectScene stops taking input, shows the
            // confirmation for kMenuConfirmFrames frames and then reports the choice.
            g.confirming = 1;
            g.confirmFrames = 0;
        } else if (r == -1) {
            g.step = g.modeCursor == 0 ? kMenuStepPlayer : kMenuStepRival;
            EnterStepBack(g.step);
        }
        break;
    }
    default: break;
    }
    return 0;
}

// Takes x from the slide and y from the layout. The portraits lie in consecutive slots, so the
// mech number is added to the layout's slot.
void DrawPortrait(int side) {
    const int mech = g.mechCursor[side];
    const MenuArtPiece& p = Piece(kMenuPiecePortrait);
    const float x = g.slide[side].x;
    ScrDrawSprite(x, p.y, &p.src, kWhite, side ? kFlagsMirrored : kFlags,
                  g_textures[p.slot + mech], p.image);
    const MenuPortrait portrait = MenuPortraitOf(mech, side);
    const SpriteRect plate = MenuPlateRect(mech, portrait.plate);
    // Centres the name plate under the portrait's width: a width of 256 and a plate of 128 put it
    // 64 to the right of x.
    ScrDrawSprite(x + (portrait.width - portrait.plate) / 2, kMenuPlateY, &plate, kWhite, kFlags,
                  g_textures[kMenuSlotNamePlates], 0);
}

void DrawCourseList() {
    const bool combat = g.modeCursor == 2;
    const int n = combat ? kMenuCombatEntries : kMenuCourseEntries;
    for (int e = 0; e < n; ++e) {
        const SpriteRect src = combat ? MenuCombatLineRect(e) : MenuCourseLineRect(e);
        const int slot = combat ? kMenuSlotModes : kMenuSlotCourses;
        // Each line is centred by its own width and lies 24 units below the one before, so entry 3
        // is 72 below the top.
        ScrDrawSprite((kScrWidth - src.w) / 2, kMenuCourseListY + 24.0f * float(e), &src,
                      e == g.courseCursor ? kRed : kWhite, kFlags, g_textures[slot], 0);
    }
    const MenuArtPiece& p = Piece(kMenuPieceCoursePicture);
    const int slot = combat ? kMenuSlotCombatCourses : kMenuSlotCourses;
    // Combat pictures have a slot of their own and count from image 0. The others share the slot
    // of the list lines and follow from the layout's image number.
    const int image = combat ? g.courseCursor : p.image + g.courseCursor;
    ScrDrawSprite(p.x, p.y, &p.src, kWhite, kFlags, g_textures[slot], image);
}

void DrawModeList() {
    for (int m = 0; m < kMenuModeLines; ++m) {
        const SpriteRect src = MenuModeLineRect(m);
        // The cursor moves only within 0 to 3, so a line beyond 3 can never be the selected one
        // and gets its own colour.
        const float* colour = m == g.modeCursor ? kYellow : m > 3 ? kMagenta : kWhite;
        ScrDrawSprite((kScrWidth - src.w) / 2, kMenuModeListY + kMenuModeListPitch * float(m),
                      &src, colour, kFlags, g_textures[kMenuSlotModes], 0);
    }
}

void DrawMechGrid() {
    for (int m = 0; m < kMenuMechs; ++m) {
        const SpriteRect r = MenuIconRect(m);
        ScrDrawSpriteInRect(&r, nullptr, kWhite, kFlags, g_textures[kMenuSlotIcons + m], 0);
    }
    // The frames mark the two cursors, red for the player and blue for the rival. The blue one
    // comes second and appears only once the rival is being chosen.
    const SpriteRect player = MenuIconRect(g.mechCursor[0]);
    ScrDrawFrameRect(&player, kMenuGridFrame, kRed, kFlags);
    if (g.step == kMenuStepRival) {
        const SpriteRect rival = MenuIconRect(g.mechCursor[1]);
        ScrDrawFrameRect(&rival, kMenuGridFrame, kBlue, kFlags);
    }
}

// Only starts the fade; MenuRunFrame moves it on with FadeStep after the scene has been drawn.
void StartBlackFade() { FadeStart(0, kBlack, 30); }

// The lists' common keys: 5 confirms (1), 6 backs out (-1), each with its sound.
int ConfirmOrCancel(int code) {
    if (code == 5) {
        SePlay(0, kSoundOk);
        return 1;
    }
    if (code == 6) {
        SePlay(0, kSoundCancel);
        return -1;
    }
    return 0;
}
}  // namespace

void MenuLoadTexture(int slot) {
    // A slot already filled is left alone, so callers may ask for the same texture again without
    // leaking the first set. Only slots with a name can be loaded.
    if (!ValidSlot(slot) || slot >= kMenuNamedSlots || g_textures[slot]) return;
    // A race may have pointed the library at another folder.
    PfSetDataDir(PF_DIR_TEX);
    g_textures[slot] = PfLoadTextureArchive(MenuTextureNames[slot]);
}

void MenuFreeTexture(int slot) {
    if (!ValidSlot(slot) || !g_textures[slot]) return;
    PfFreeTextureSet(g_textures[slot]);
    // Clearing the pointer makes a second free harmless and lets the slot be loaded again.
    g_textures[slot] = nullptr;
}

void MenuLoadSceneTextures() {
    // Works from g.scene, so the new scene must be set before this is called.
    // MenuFreeSceneTextures reads it too and must therefore run before the change.
    switch (g.scene) {
    case kMenuSceneLogo: LoadRange(0, 2); break;
    case kMenuSceneTitle:
        MenuLoadTexture(kMenuSlotTitleBg);
        MenuLoadTexture(kMenuSlotTitleParts);
        break;
    case kMenuSceneSelect:
        MenuLoadTexture(kMenuSlotSelectBg);
        MenuLoadTexture(kMenuSlotNamePlates);
        MenuLoadTexture(kMenuSlotModes);
        MenuLoadTexture(kMenuSlotListBg);
        MenuLoadTexture(kMenuSlotCourses);
        LoadRange(8, 16);
        // MenuEnter or MenuRunFrame has set allContent by the time the selection scene is loaded.
        if (g.allContent) LoadRange(17, 19);
        break;
    default: break;
    }
}

void MenuFreeSceneTextures() {
    switch (g.scene) {
    case kMenuSceneLogo: FreeRange(0, 2); break;
    case kMenuSceneTitle:
        MenuFreeTexture(kMenuSlotTitleBg);
        MenuFreeTexture(kMenuSlotTitleParts);
        break;
    case kMenuSceneSelect:
        // Frees more than the scene's own load takes, because the steps, the confirmation and the
        // portraits fill further slots while it runs.
        MenuFreeTexture(kMenuSlotSelectBg);
        MenuFreeTexture(kMenuSlotListBg);
        MenuFreeTexture(kMenuSlotConfirm);
        MenuFreeTexture(kMenuSlotUnused);
        FreeRange(86, 88);
        FreeRange(8, 20);
        FreeRange(26, 37);
        break;
    default: break;
    }
}

void MenuCycleBgColour() {
    // The angle goes from 0 to 180 in steps of 6 and starts again. The absolute cosine turns that
    // into an alpha of 1 at 0, 0.5 at 60, 0 at 90 and 1 again at 180, so there is no jump at the
    // restart.
    if (g.blinkAngle >= 180.0) g.blinkAngle = 0.0;
    else g.blinkAngle += 6.0;
    const double deg = std::trunc(g.blinkAngle);
    g.blinkAlpha = float(std::fabs(std::cos(deg * 3.14159265358979323846 / 180.0)));
}

int MenuRunLogoScene() {
    const int f = g.logoFrames;
    // Above 1 before the fade starts, hence the cap. Frame 120 gives 1 - 15 / 30 = 0.5.
    const float fade = std::min(1.0f, 1.0f - float(f - kLogoFadeStart) / float(kLogoFadeFrames));
    const bool fading = f >= kLogoFadeStart;
    const float bg[4] = {1, 1, 1, fading ? fade : 1.0f};
    ScrDrawFullScreen(bg, kFlags, g_textures[kMenuSlotLogoBg], 0);
    constexpr int kParts[3] = {kMenuPieceLogoEmblem, kMenuPieceLogoGlow, kMenuPieceLogoName};
    for (int i = 0; i < 3; ++i) {
        // On frame 20 the first part is full, the second has alpha 5 / 15 and the third is
        // negative, so it is not drawn. During the fade-out all parts share the background's
        // alpha.
        const float a = fading ? fade
                               : std::min(1.0f, float(f - kLogoPartStart[i]) / kLogoPartFrames);
        if (a > 0.0f) DrawPieceAlpha(kParts[i], a);
    }
    g.logoFrames = f + 1;
    // Code 7 skips the rest of the logo. The counter returns to 0 so that another run would begin
    // at the first part.
    if (g.logoFrames > kLogoLastFrame || g.code == 7) {
        g.logoFrames = 0;
        // Two cleared frames are presented from inside this call, before the title takes over.
        for (int i = 0; i < 2; ++i) {
            GfxClear();
            GfxEndFrame();
        }
        return 1;
    }
    return 0;
}

int MenuRunTitleScene() {
    // idleFrames is 0 on the first title frame, which restarts the fade-in clock without a
    // separate entry call.
    if (g.idleFrames == 0) g.titleTime = 0;
    // Time in units of 18 frames. The emblem appears from 0, the subtitle from 1, the background
    // from 2, the credit from 3 and the prompt from 4, so the prompt waits until 72 frames have
    // passed. At titleTime 45, t is 2.5 and the background's alpha 0.5.
    const float t = g.titleTime / kTitleStepFrames;
    const float bgAlpha = std::min(1.0f, t - 2.0f);
    if (bgAlpha > 0.0f) {
        const float c[4] = {1, 1, 1, bgAlpha};
        ScrDrawFullScreen(c, kFlags, g_textures[kMenuSlotTitleBg], 0);
    }
    DrawPieceAlpha(kMenuPieceTitleEmblem, std::min(1.0f, t));
    if (t - 1.0f > 0.0f) DrawPieceAlpha(kMenuPieceTitleSubtitle, t - 1.0f);
    if (t - 3.0f > 0.0f) DrawPieceAlpha(kMenuPieceTitleCredit, t - 3.0f);
    if (t - 4.0f > 0.0f) DrawPieceAlpha(kMenuPieceTitlePrompt, g.blinkAlpha);
    g.titleTime += 1.0f;
    // Accepted at any time, even before the prompt shows. Clearing idleFrames also keeps the demo
    // from starting in the same frame.
    if (g.code == 7) {
        g.idleFrames = 0;
        SePlay(0, kSoundOk);
        return 1;
    }
    return 0;
}

int MenuRunBlankScene() {
    const SpriteRect all = {0, 0, kScrWidth, kScrHeight};
    ScrFillRect(&all, kBlack, kFlags);
    GfxEndFrame();
    // The first fill has just been presented; this one is for the frame the caller presents.
    ScrFillRect(&all, kBlack, kFlags);
    return 1;
}

int MenuRunSelectScene() {
    int result = 0;
    // A confirmed race stays as it is while the confirmation shows.
    if (!g.confirming) {
        // Input waits until the portrait has arrived. Using the step as the slide's index needs
        // the player and rival steps to be 0 and 1.
        const bool sliding = (g.step == kMenuStepPlayer || g.step == kMenuStepRival) &&
                             g.slide[g.step].left > 0;
        if (sliding) MenuStepPortraitSlide(g.step);
        else result = HandleStepInput();
    }
    const int bgSlot = g.step == kMenuStepPlayer || g.step == kMenuStepRival ? kMenuSlotSelectBg
                                                                              : kMenuSlotListBg;
    ScrDrawFullScreen(kWhite, kFlags, g_textures[bgSlot], 0);
    // The range test relies on the rival step lying between the player and course steps.
    if (g.step >= kMenuStepPlayer && g.step <= kMenuStepCourse) {
        DrawPortrait(0);
        // In mode 0 the rival step is never entered, so this slide never advances and the portrait
        // stays at its start position.
        if (g.step != kMenuStepPlayer) DrawPortrait(1);
    }
    if (g.step == kMenuStepCourse) DrawCourseList();
    if (g.step == kMenuStepMode) DrawModeList();
    if (g.step == kMenuStepPlayer || g.step == kMenuStepRival) DrawMechGrid();
    MenuDrawHeader();
    if (g.confirming) {
        DrawPiece(kMenuPieceConfirm, kWhite);
        // The frame of the confirm itself counts as the first. Both fields are cleared at the end
        // so the next visit takes input again.
        if (++g.confirmFrames >= kMenuConfirmFrames) {
            g.confirming = 0;
            g.confirmFrames = 0;
            return 1;
        }
    }
    // Either 0 or -1; a confirmed course is reported only by the return above.
    return result;
}

int MenuRunFrame() {
    g.allContent = 1;
    ScrUpdateScale();
    MenuCycleBgColour();
    g.code = ReadMenuCode();
    switch (g.scene) {
    case kMenuSceneTitle: {
        const int done = MenuRunTitleScene();
        FadeStep(0);
        // A start press has just set idleFrames to 0, so it wins over a demo due in the same
        // frame.
        if (g.idleFrames >= kMenuDemoIdleFrames) {
            MenuFreeSceneTextures();
            g.idleFrames = 0;
            // Keeps the demo number within 1 to kStDemoCount. The scene stays the title, so
            // MenuEnter comes back to it after the demo.
            if (++g.demoCounter > kStDemoCount) g.demoCounter = 1;
            GameInfoSet(21, 0, 0, g.demoCounter);
            g.result = kMenuStartDemo;
            StSetMenu2GameInfo_Demo(g.demoCounter);
        } else if (done) {
            // The textures go while g.scene still names the title. g.step needs no change, since
            // the title is reached with the mode list as the current step.
            MenuFreeSceneTextures();
            g.scene = kMenuSceneSelect;
            g.mechCursor[0] = g.mechCursor[1] = 0;
            g.courseCursor = 0;
            g.modeCursor = 0;
            MenuLoadSceneTextures();
            SePlayMusic(kMusicMenu);
            MenuLoadSceneTextures();
        } else {
            ++g.idleFrames;
        }
        break;
    }
    case kMenuSceneSelect:
        // MenuEnter has already asked for the replay, so nothing is drawn or read and the caller
        // gets the result in this frame.
        if (g.result == kMenuReplay) {
            MenuFreeSceneTextures();
            break;
        }
        {
            const int r = MenuRunSelectScene();
            FadeStep(0);
            // The scene stays the selection, which makes MenuEnter take its after-race path when
            // the race is over.
            if (r == 1) {
                MenuFreeSceneTextures();
                MenuSetGameInfoFromSelection();
                g.result = kMenuStartRace;
            } else if (r == -1) {
                MenuFreeSceneTextures();
                g.scene = kMenuSceneTitle;
                // idleFrames is still 0 from the start press that led here, so the title fades in
                // from the beginning.
                SeStopMusic();
                MenuLoadSceneTextures();
            }
        }
        break;
    case kMenuSceneLogo: {
        const int done = MenuRunLogoScene();
        FadeStep(0);
        if (done) {
            MenuFreeSceneTextures();
            g.scene = kMenuSceneTitle;
            g.idleFrames = 0;
            g.demoCounter = 5;  // the first attract demo is demo 1
            MenuLoadSceneTextures();
        }
        break;
    }
    case kMenuSceneBlank:
        if (MenuRunBlankScene()) {
            g.scene = kMenuSceneTitle;
            g.idleFrames = 0;
            MenuLoadSceneTextures();
            StartBlackFade();
        }
        break;
    default: break;
    }
    // Each code serves one frame only.
    g.code = 0;
    // The result holds its value from frame to frame until MenuEnter sets it back to kMenuStay.
    return g.result;
}

void MenuEnter() {
    PfSetClearColour(1, 1, 1);
    g.result = kMenuStay;
    switch (g.scene) {
    case kMenuSceneLogo:
    case kMenuSceneTitle:
    case 1:
        g.allContent = 1;
        // Also puts idleFrames at 0, so a return from a demo starts the title's fade-in and
        // waiting time afresh.
        MenuResetSelection();
        RecLoadCourseRecords();
        StartBlackFade();
        MenuLoadSceneTextures();
        break;
    case kMenuSceneSelect: {
        g.step = kMenuStepMode;
        const int32_t mode = GameInfoGet(0, 0, 0);
        // The selection scene is entered twice for each race. The first time, after the race, a
        // replay is requested and no texture is loaded. The second time, after the replay, the
        // flag is cleared and the menu comes back. Records are checked only the first time, so the
        // replay cannot set one.
        if (g.replayDone != 1) {
            g.result = kMenuReplay;
            g.replayDone = 1;
            // The two modes that mode cursor 0 leads to, without and with a ghost. Only these runs
            // can set a course record.
            if (mode == 2 || mode == 8) {
                const int32_t t = GameInfoGet(24, 0, 0);
                // An equal time does not replace the record. The cursors have kept their values
                // through the race, so they still name the course and mech that were run.
                if (t < RecGetCourseRecord(g.courseCursor).time) {
                    RecSetCourseRecord(g.courseCursor, g.mechCursor[0], t);
                    // The ghost before the record that sends runs against it.
                    GhostSaveForCourse();
                    RecSaveCourseRecords();
                    RecAppendRecordCode(g.courseCursor, g.mechCursor[0], t - 1);
                }
            }
        } else {
            g.replayDone = 0;
            StartBlackFade();
            SePlayMusic(kMusicMenu);
            MenuLoadSceneTextures();
        }
        break;
    }
    default: break;
    }
}

void MenuExit() {
    SeStopMusic();
    // Loading fills named slots only, so this range covers all the menu holds, whatever the scene.
    FreeRange(0, kMenuNamedSlots - 1);
    ShowFreeAll();
}

int MenuMoveModeCursor(int code) {
    switch (code) {
    case 1:
        // The wrap from 0 to 3 is silent; only a plain move plays the cursor sound. The same goes
        // for the wrap at the other end.
        if (--g.modeCursor < 0) g.modeCursor = 3;
        else SePlay(0, kSoundCursor);
        return 0;
    case 2:
        if (++g.modeCursor > 3) g.modeCursor = 0;
        else SePlay(0, kSoundCursor);
        return 0;
    default: return ConfirmOrCancel(code);
    }
}

int MenuMoveCourseCursor(int code) {
    // The list length depends on the mode, and the wrap must use the same length DrawCourseList
    // draws.
    const int n = g.modeCursor == 2 ? kMenuCombatEntries : kMenuCourseEntries;
    switch (code) {
    case 1:
        SePlay(0, kSoundCursor);
        if (--g.courseCursor < 0) g.courseCursor = n - 1;
        return 0;
    case 2:
        SePlay(0, kSoundCursor);
        if (++g.courseCursor >= n) g.courseCursor = 0;
        return 0;
    default: return ConfirmOrCancel(code);
    }
}

// Moves within a grid three icons wide. Returns -2 after a move, 1 on confirm, -1 on cancel and 0
// otherwise.
int MenuMoveMechCursor(int side, int code) {
    side = ClampSide(side);
    int32_t& c = g.mechCursor[side];
    if (code >= 1 && code <= 4) {
        SePlay(0, kSoundCursor);
        SePlay(0, kSoundMech);
        // Must run before the cursor changes, since the cursor names the texture to free. When the
        // rival stands on the player's mech the two share it, and it has to stay for the player's
        // portrait.
        if (side == 0 || g.mechCursor[1] != g.mechCursor[0]) MenuFreePortraitTextures(side);
        switch (code) {
        // A move up from the top row lands in the bottom row: cursor 1 becomes -2, then kMenuMechs
        // - 2. The column is kept only while kMenuMechs is a multiple of 3.
        case 1: c -= 3; if (c < 0) c += kMenuMechs; break;
        case 2: c += 3; if (c > kMenuMechs - 1) c -= kMenuMechs; break;
        // Left and right stay in the row: left from 3 gives 5, right from 5 gives 3.
        case 3: c = c % 3 == 0 ? c + 2 : c - 1; break;
        default: c = c % 3 == 2 ? c - 2 : c + 1; break;
        }
        return -2;
    }
    return ConfirmOrCancel(code);
}

void MenuStartPortraitSlide(int side) {
    side = ClampSide(side);
    const MenuPortrait p = MenuPortraitOf(g.mechCursor[side], side);
    // The distance is divided evenly, so after steps moves x is at endX: -256 to 64 in 10 frames
    // would be 32 a frame. The step count must not be 0.
    g.slide[side] = {p.startX, (p.endX - p.startX) / float(p.steps), p.steps};
    MenuLoadPortraitTextures(side);
}

int MenuStepPortraitSlide(int side) {
    Slide& s = g.slide[ClampSide(side)];
    // Returns 1 only when there was nothing left to move; the final move still returns 0.
    if (s.left <= 0) return 1;
    s.x += s.step;
    --s.left;
    return 0;
}

void MenuLoadPortraitTextures(int side) {
    const int mech = g.mechCursor[ClampSide(side)];
    MenuLoadTexture(kMenuSlotPilots + mech);
    if (g.gameType == 0 || g.gameType == 3) MenuLoadTexture(kMenuSlotMechPictures + mech);
}

void MenuFreePortraitTextures(int side) {
    const int mech = g.mechCursor[ClampSide(side)];
    MenuFreeTexture(kMenuSlotPilots + mech);
    if (g.gameType == 0 || g.gameType == 3) MenuFreeTexture(kMenuSlotMechPictures + mech);
}

void MenuDrawHeader() {
    switch (g.step) {
    case kMenuStepPlayer:
    case kMenuStepRival:
        DrawPiece(kMenuPieceHeaderCaption, kWhite);
        DrawPiece(g.step == kMenuStepPlayer ? kMenuPieceHeaderPlayer : kMenuPieceHeaderRival,
                  kWhite);
        DrawPiece(kMenuPieceHeaderClosing, kWhite);
        break;
    case kMenuStepCourse: DrawPiece(kMenuPieceCourseCaption, kWhite); break;
    case kMenuStepMode: DrawPiece(kMenuPieceModeCaption, kWhite); break;
    default: break;
    }
}

// Turns the cursors into the numbered parameters the race reads. Values common to all modes come
// first, and the mode's case then overrides some of them, so the order matters.
void MenuSetGameInfoFromSelection() {
    GameInfoSet(1, 0, 0, 2);
    GameInfoSet(7, 0, 0, g.mechCursor[0]);
    GameInfoSet(7, 1, 0, g.mechCursor[1]);
    // Marks a player's race. A demo number here would make RunRace unload the race at its end.
    GameInfoSet(21, 0, 0, -1);
    // Combat entries are consecutive course ids from 10 on; the other lists look theirs up in a
    // table.
    const int32_t c = g.modeCursor == 2 ? g.courseCursor + 10
                                        : MenuCourseIdOfEntry(g.gameType, g.courseCursor);
    // Splits the id into the base-3 digits GameInfoDerive joins again: 14 gives 2, 1 and 1 for
    // keys 4, 3 and 2.
    GameInfoSet(4, 0, 0, c % 3);
    GameInfoSet(3, 0, 0, (c / 3) % 3);
    GameInfoSet(2, 0, 0, c / 9);
    switch (g.modeCursor) {
    case 0: {
        const RecCourseRecord r = RecGetCourseRecord(g.courseCursor);
        // The record is the target time for the run. After the race MenuEnter reads the same key
        // as the time achieved.
        GameInfoSet(24, 0, 0, r.time);
        // Without a record the player runs alone in mode 2. With one, mode 8 adds a second racer
        // with the record's mech, replacing the rival set above, and loads the course's ghost.
        if (r.mech == kRecNoMech) {
            GameInfoSet(1, 0, 0, 1);
            GameInfoSet(22, 0, 0, 1);
            GameInfoSet(0, 0, 0, 2);
        } else {
            GameInfoSet(1, 0, 0, 2);
            GameInfoSet(22, 0, 0, 2);
            GameInfoSet(0, 0, 0, 8);
            GameInfoSet(7, 1, 0, r.mech);
            GhostLoadForCourse(0);
        }
        break;
    }
    case 1:
        GameInfoSet(22, 0, 0, 2);
        GameInfoSet(0, 0, 0, 1);
        break;
    case 2:
        GameInfoSet(22, 0, 0, 2);
        GameInfoSet(0, 0, 0, 4);
        break;
    case 3:
        GameInfoSet(22, 0, 0, 2);
        GameInfoSet(0, 0, 0, 3);
        break;
    default: break;
    }
    for (int side = 0; side < 2; ++side)
        GameInfoSet(10, side, 0, MenuSpecialIdOf(g.mechCursor[side]));
    GameInfoSet(5, 0, 0, 1);
}

void MenuResetSelection() {
    g.mechCursor[0] = g.mechCursor[1] = 0;
    g.courseCursor = 0;
    g.modeCursor = 1;
    g.gameType = kGameTypeFree;
    g.step = kMenuStepMode;
    g.code = 0;
    // Stops any slide left over, which would hold back input. The scene and demoCounter are not
    // touched, so the demos go on in turn.
    g.slide[0].left = g.slide[1].left = 0;
    g.replayDone = 0;
    g.idleFrames = 0;
}

const char* MenuGetModeName(int gameType) {
    switch (gameType) {
    case 0: return "arcade";
    case 1: return "gallery";
    case 2: return "free";
    default: return "";
    }
}

int32_t MenuCourseIdOfEntry(int gameType, int entry) {
    // The tables are indexed directly, so an entry outside them yields -1 first. A game type
    // without its own table uses the free one.
    if (entry < 0 || entry >= kMenuCourseEntries) return -1;
    switch (gameType) {
    case 0: return MenuCourseTableArcade[entry];
    case 3: return MenuCourseTableThird[entry];
    default: return MenuCourseTableFree[entry];
    }
}

int32_t MenuSpecialIdOf(int mech) {
    return mech >= 0 && mech < kMenuMechs ? MenuSpecialIds[mech] : 0;
}

void MenuReset() {
    // Has to cover every slot before the state is replaced. The fresh State starts at the logo
    // again.
    FreeRange(0, kMenuSlots - 1);
    g = State{};
}

MenuView MenuGetView() {
    // A copy of the state, so later frames do not change a view already taken.
    MenuView v{};
    v.scene = g.scene;
    v.result = g.result;
    v.step = g.step;
    v.modeCursor = g.modeCursor;
    v.courseCursor = g.courseCursor;
    v.mechCursor[0] = g.mechCursor[0];
    v.mechCursor[1] = g.mechCursor[1];
    v.gameType = g.gameType;
    v.idleFrames = g.idleFrames;
    v.logoFrames = g.logoFrames;
    v.demoCounter = g.demoCounter;
    v.allContent = g.allContent;
    v.titleTime = g.titleTime;
    v.blinkAngle = g.blinkAngle;
    v.blinkAlpha = g.blinkAlpha;
    v.confirming = g.confirming;
    v.confirmFrames = g.confirmFrames;
    v.replayDone = g.replayDone;
    for (int s = 0; s < 2; ++s) {
        v.slideX[s] = g.slide[s].x;
        v.slideSteps[s] = g.slide[s].left;
    }
    return v;
}

const TextureSet* MenuGetTexture(int slot) { return ValidSlot(slot) ? g_textures[slot] : nullptr; }
bool MenuIsTextureLoaded(int slot) { return MenuGetTexture(slot) != nullptr; }
int MenuLoadedTextureCount() {
    return int(std::count_if(std::begin(g_textures), std::end(g_textures),
                             [](const TextureSet* t) { return t != nullptr; }));
}
