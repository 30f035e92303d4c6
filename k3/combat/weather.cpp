// Placeholder: weather is not built yet; every race runs as on stage 0 (no
// weather, no flags).
#include "k3/combat/weather.h"

#include "k3/shell/placeholder.h"

void WeatherInit(RaceContext*) { PlaceholderNote("WeatherInit"); }
void WeatherReset() { PlaceholderNote("WeatherReset"); }
void WeatherExit() { PlaceholderNote("WeatherExit"); }
void WeatherUpdate(int viewport) { PlaceholderNote("WeatherUpdate", viewport); }
void WeatherDraw(int viewport) { PlaceholderNote("WeatherDraw", viewport); }
uint8_t WeatherGetDomeFlag() {
    PlaceholderNote("WeatherGetDomeFlag");
    return 0;
}
uint8_t WeatherGetPartFlag() {
    PlaceholderNote("WeatherGetPartFlag");
    return 0;
}
