/*
 * Runs one frame of either the front end or the race, chosen by GameScene, once the pads have been
 * polled. The front end's result code decides whether a race, a replay or a demo starts, and the
 * end of a race leads back to the front end. Menu and race hand their parameters over through
 * GameInfo. Abort and pause requests come from the window handler and wait in file variables until
 * a later frame takes them.
 */
#include "k3/shell/game.h"

#include "gwlib/src/cam.h"
#include "gwlib/src/gfx.h"
#include "k3/combat/se.h"
#include "k3/race/course.h"
#include "k3/race/ctl.h"
#include "k3/race/ghost.h"
#include "k3/race/race.h"
#include "k3/race/rcam.h"
#include "k3/shell/gameinfo.h"
#include "k3/shell/menu.h"
#include "k3/shell/ovl.h"
#include "k3/shell/pf_obj.h"
#include "k3/shell/pf_pad.h"
#include "platform/plat.h"

namespace {
int32_t GameScene = kSceneFrontEnd;
int32_t RaceAbortRequest = 0;
int32_t RaceAbortResult = 0;
int32_t PauseRequest = 0;

void RunFrontEnd() {
    const int r = MenuRunFrame();
    // The result doubles as the next scene: 0 stays in the front end and 1 is already kSceneRace.
    // Codes 2 and 3 are no scenes, so their cases overwrite it.
    GameScene = r;
    if (r == 0) return;
    MenuExit();
    switch (r) {
    case 1:
        RaceEnd();
        RaceStart(0);
        RaceAbortRequest = 0;
        break;
    case 2:
        // No RaceEnd comes first here, unlike codes 1 and 3: RunRace leaves a player's race loaded
        // when it ends.
        RaceStart(1);
        GameScene = kSceneRace;
        RaceAbortRequest = 0;
        break;
    case 3:
        if (GhostReadFile(GameDemoPath(GameInfoGet(21, 0, 0))) == 1) {
            RaceEnd();
            RaceStart(1);
            GameScene = kSceneRace;
            RaceAbortRequest = 0;
        } else {
            // MenuExit has already freed the menu's textures, so a demo file that cannot be read
            // needs a full re-entry.
            MenuEnter();
            GameScene = kSceneFrontEnd;
        }
        break;
    default:
        RaceEnd();  // the scene keeps the value and the next frame reports it
        break;
    }
}

void RunRace() {
    int32_t endCode = 0;
    const bool running = RaceUpdateFrame(&endCode);
    const int code = CtlReadMenuAnyPad();
    // Read in every race frame, even while the race goes on, so the last 3 or 4 pressed is the
    // answer stored when an abort is carried out.
    if (code == 3) RaceAbortResult = 1;
    if (code == 4) RaceAbortResult = 0;
    if (running && !RaceAbortRequest) return;
    SeStopAll();
    SeStopMusic();
    if (GameInfoGet(21, 0, 0) != -1) RaceEnd();  // an attract demo keeps nothing loaded
    if (RaceAbortRequest) {
        GameInfoSet(19, 0, 0, RaceAbortResult);
        // The largest int32 value, so an aborted run cannot pass MenuEnter's test for a time below
        // the record. Both keys must be set before MenuEnter reads them.
        GameInfoSet(24, 0, 0, 2147483647);
    }
    MenuEnter();
    RaceAbortRequest = 0;
    GameScene = kSceneFrontEnd;
}
}  // namespace

void GameInit() {
    OvlLoadFont();
    GfxSetClearColor(1, 1, 1, 1);
    GameInfoReset();
    RcamSetDefaultProjection();
    CourseInitLight();
    CamReset();
    MenuEnter();
    PfSeedRandom(PlatGetTicks());
    GameScene = kSceneFrontEnd;
}

void GameExit() {
    OvlFreeFont();
    MenuExit();
    RaceEnd();
}

bool GameRunFrame() {
    PfBeginPadFrame();
    // A failed poll skips the scene for this frame and leaves its state as it was.
    if (!CtlPollPads()) return false;
    switch (GameScene) {
    case kSceneFrontEnd: RunFrontEnd(); break;
    case kSceneRace: RunRace(); break;
    default:
        PlatMessageBox("!", "default");
        GameScene = kSceneFrontEnd;
        break;
    }
    return true;
}

void GameResize(int32_t width, int32_t height) {
    // A minimised window reports an empty client area: nothing to project onto.
    if (width <= 0 || height <= 0) return;
    CamApply();
    CamSetViewport(0, 0, width, height);
}

void GameToggleAbort() {
    // A second press before RunRace has acted takes the request back.
    if (GameScene == 1 || GameScene == 2) RaceAbortRequest = RaceAbortRequest ? 0 : 1;
}

void GameRequestPause() { PauseRequest = 1; }
int32_t GameGetPauseRequest() { return PauseRequest; }
void GameClearPauseRequest() { PauseRequest = 0; }

void GameResetState() {
    GameScene = kSceneFrontEnd;
    RaceAbortRequest = 0;
    RaceAbortResult = 0;
    PauseRequest = 0;
}

int32_t GameGetScene() { return GameScene; }
int32_t GameGetAbortRequest() { return RaceAbortRequest; }
int32_t GameGetAbortResult() { return RaceAbortResult; }

const char* GameDemoPath(int32_t demoNumber) {
    switch (demoNumber) {
    case 1: return "./Data/demo/demo_1.dat";
    case 3: return "./Data/demo/demo_3.dat";
    case 4: return "./Data/demo/demo_4.dat";
    case 5: return "./Data/demo/demo_5.dat";
    default: return "./Data/demo/demo_2.dat";
    }
}
