// Ground shadows under the racers.
#pragma once

struct RaceContext;

void ShadowInit(RaceContext* context);
void ShadowExit();
void ShadowDraw();
