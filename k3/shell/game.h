// The scene dispatcher: where every frame enters the game's own logic.
#pragma once

#include <cstdint>

enum GameSceneId { kSceneFrontEnd = 0, kSceneRace = 1 };

void GameInit();
void GameExit();
bool GameRunFrame();
void GameResize(int32_t width, int32_t height);
void GameToggleAbort();
// The window's pause request (Space): the pad reader takes it as a start press.
void GameRequestPause();
int32_t GameGetPauseRequest();
void GameClearPauseRequest();

// Dispatcher state, for the program's tests and diagnostics.
int32_t GameGetScene();
int32_t GameGetAbortRequest();
int32_t GameGetAbortResult();
// Scene, abort and pause state as at program start (tests).
void GameResetState();
// The demo file of a demo number: 1, 3, 4 and 5 their own, anything else demo 2.
const char* GameDemoPath(int32_t demoNumber);
