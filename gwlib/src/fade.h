// Full-screen transitions drawn over the finished frame, and the lens flare.
#pragma once

#include <cstdint>

struct TextureSet;

// Colour fade: mode 0 from the colour, 1 to the colour.
void FadeStart(uint32_t mode, const float colour[4], int frames);
// Draws one frame of the fade; true while it goes on. hold redraws without counting.
bool FadeStep(uint8_t hold);

// Blinds: mode bit 0 growing bands, bit 1 vertical bands.
void FadeStartBlinds(uint32_t mode, const float colour[4], int pitch, int frames);
bool FadeStepBlinds(uint8_t hold);

// Falling tiles over whatever texture is bound.
void FadeStartTileDrop(int columns, int rows, float acceleration, int frames);
bool FadeStepTileDrop(uint8_t hold, int flags);

// Shatter of the screen into tiles; optionally recorded to a file.
void FadeStartShatter(int columns, int rows, float acceleration, int frames, const char* recordFile);
void FadeSetShatterTexture(const TextureSet* set);
bool FadeStepShatter(uint8_t hold);
void FadeDrawShatter(int flags);

// Lens flare.
void FlareSetSun(const char* textureName, const float position[3]);
void FlareFree();
void FlareDraw();
void FlareDrawGlare(float alpha);
