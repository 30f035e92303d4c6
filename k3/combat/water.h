// The water of course id 10.
#pragma once

struct RaceContext;

void WaterInit(RaceContext* context);
void WaterExit();
void WaterDraw();
