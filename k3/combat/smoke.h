// Smoke puffs behind the racers.
#pragma once

struct RaceContext;

void SmokeInit(RaceContext* context);
// Clears every puff (replay start).
void SmokeClear();
void SmokeExit();
void SmokeUpdate(int racer);
void SmokeDraw();
