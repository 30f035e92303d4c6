// Weather particles per viewport, chosen by the race stage.
#pragma once

#include <cstdint>

struct RaceContext;

void WeatherInit(RaceContext* context);
// Replay start.
void WeatherReset();
void WeatherExit();
void WeatherUpdate(int viewport);
void WeatherDraw(int viewport);
uint8_t WeatherGetDomeFlag();
uint8_t WeatherGetPartFlag();
