// Weather particles per viewport, chosen by the race stage: rain streaks, or
// snow that is spawned but not drawn.
#pragma once

#include <cstdint>

struct RaceContext;
struct TextureSet;

inline constexpr int kWeatherStages = 13;
inline constexpr int kWeatherViews = 2;  // one per human
inline constexpr int kWeatherParticles = 900;
inline constexpr int32_t kWeatherNone = -1;
inline constexpr int kWeatherMaxAge = 90;

struct WeatherStageRow {
    int32_t kind;  // kWeatherNone, 0 rain, 1 light rain, 2 snow
    uint8_t domeFlag;
    uint8_t partFlag;
};
inline constexpr WeatherStageRow WeatherStage[kWeatherStages] = {
    {kWeatherNone, 0, 0},  // 0
    {kWeatherNone, 1, 0},  // 1
    {kWeatherNone, 0, 0},  // 2
    {kWeatherNone, 0, 0},  // 3
    {kWeatherNone, 0, 0},  // 4
    {kWeatherNone, 0, 0},  // 5
    {0, 0, 0},             // 6
    {1, 0, 0},             // 7
    {kWeatherNone, 0, 0},  // 8
    {kWeatherNone, 0, 1},  // 9
    {2, 0, 0},             // 10
    {2, 0, 0},             // 11
    {2, 0, 0},             // 12
};

struct WeatherKindRow {
    int32_t spawned;      // per step
    int32_t cycle;        // steps until the slots are reused
    float ring;           // radius 0..ring x 10
    float height;         // spawn height above the centre
    float drift;          // per step, 0..drift
    float lead;           // of the centre ahead of the camera
    int32_t prewarmReset;
    int32_t prewarmView;  // after a view change in a recorded run
    bool rain;            // drawn as streaks; snow draws nothing
};
inline constexpr WeatherKindRow WeatherKindTable[3] = {
    {30, 30, 40.0f, 160.0f, 0.3f, 1.0f, 30, 30, true},   // 0 rain
    {15, 30, 40.0f, 160.0f, 0.3f, 1.0f, 90, 30, true},   // 1 light rain
    {10, 90, 60.0f, 80.0f, 1.0f, 1.5f, 90, 90, false},   // 2 snow
};

struct WeatherParticle {
    int32_t age;  // 0 free, 1 when spawned, freed past 90
    uint8_t flag;  // cleared, never set
    float pos[3];  // at spawn; the fall is applied when drawn
    float drift[2];  // x and z per step
};

void WeatherInit(RaceContext* context);
// Replay start.
void WeatherReset();
void WeatherExit();
// Once per race step for each human viewport.
void WeatherUpdate(int viewport);
void WeatherDraw(int viewport);
uint8_t WeatherGetDomeFlag();
uint8_t WeatherGetPartFlag();

void WeatherSetKind(int32_t kind);
void WeatherResetParticles();
void WeatherFreeTex();
void WeatherStep(int viewport);
void WeatherDrawViewport(int viewport);
void WeatherDrawRain(int viewport);
void WeatherDrawSnow(int viewport);

// Test reads.
const RaceContext* WeatherGetContext();
int32_t WeatherGetStage();
int32_t WeatherGetKind();
const TextureSet* WeatherGetTexSet();
// Viewport 0..1, particle 0..899; null outside.
const WeatherParticle* WeatherGetParticle(int viewport, int index);
int32_t WeatherGetCounter(int viewport);
// Updates since the last WeatherInit or WeatherReset.
int WeatherGetUpdateCount();
// Draw calls since program start, and the viewport the last one was given.
int WeatherGetDrawCount();
int WeatherGetLastDrawViewport();
// Streaks the last rain draw gave to the line call (before its cap of 32).
int WeatherGetStreakCount();
