// 2-D overlays: the number font, a second screen fade, digits, the loading
// picture, the idle dim and a marker cube.
#pragma once

#include <cstdint>

struct TextureSet;

// The number font is one set of two sheets, in this order.
inline constexpr const char* kOvlFontNames[2] = {"nfont", "font"};
inline constexpr int kOvlDigitSheet = 0;
inline constexpr int kOvlTextSheet = 1;

// "nfont": digits 0 to 9 side by side from (x, y), one cell each, per style.
// The sheet's generator reads this table too, so the art follows the code.
struct OvlDigitStyle {
    int32_t x, y;          // top left of digit 0 in the sheet
    int32_t cellW, cellH;  // sheet pixels; drawn at this size in screen units
};
inline constexpr int kOvlDigitStyleCount = 5;
inline constexpr int32_t kOvlDigitSheetW = 256, kOvlDigitSheetH = 128;
inline constexpr OvlDigitStyle kOvlDigitStyles[kOvlDigitStyleCount] = {
    {0, 0, 24, 32},    // 0 large white
    {0, 32, 24, 32},   // 1 large yellow
    {0, 64, 24, 32},   // 2 large red
    {0, 96, 16, 24},   // 3 medium white
    {160, 96, 9, 12},  // 4 small white
};

// "font": the characters below in cells of kOvlTextCell pixels, row by row,
// kOvlTextColumns to a row. Lower case draws as upper case; any other
// character draws nothing but still advances.
inline constexpr char kOvlTextChars[] =
    " ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-.,'>[]/:!?()+=%#&*\"_<;@";
inline constexpr int32_t kOvlTextCell = 16;
inline constexpr int32_t kOvlTextColumns = 16;
inline constexpr int32_t kOvlTextSheetW = 256, kOvlTextSheetH = 64;
inline constexpr float kOvlTextAdvance = 12.0f;  // screen units a character
// Cell index of a character, -1 when the sheet has none.
int OvlTextCell(char c);

bool OvlLoadFont();
void OvlFreeFont();
// The loaded font, null while none is.
const TextureSet* OvlGetFont();

// Direction 0 from the colour, 1 towards it; colour RGBA.
void OvlStartFade(int32_t direction, const float colour[4], int32_t frames);
// One frame of the fade; false when none runs.
bool OvlDrawFade(bool hold);
int32_t OvlGetFadeFramesLeft();
// Fades started so far (read by tests).
int32_t OvlGetFadeStarts();

// Colours of the overlay quads' corners: top left, bottom left, bottom right,
// top right (white at start).
void OvlSetCornerColours(const float colours[4][4]);
void OvlSetColour(const float colour[4]);

// Digits of text in a style (0..4) with the number font; other characters
// leave a gap. Alt ends the string at x instead of starting it there.
void OvlDrawDigits(const char* digits, float x, float y, int32_t style);
void OvlDrawDigitsAlt(const char* digits, float x, float y, int32_t style);
// Text with the "font" sheet, the line's top left at (x, y).
void OvlDrawText(float x, float y, const char* text);

// Texture name of a mech's loading picture ("loadpic00".."loadpic11").
inline constexpr int kOvlLoadingPictures = 12;
void OvlLoadingPictureName(int32_t mech, char out[16]);
// Shows the mech's loading picture for 250 ms; false when it does not load.
bool OvlShowLoadingPicture(int32_t mech);

// Counts idle frames (reset when the flag says a stick or button moved) and
// dims the screen after 1800, 3600 and 5400; returns the dim's alpha.
float OvlUpdateIdleDim(bool reset);
int32_t OvlGetIdleFrames();

// A cube of the corner colours centred at the point.
void OvlDrawCube(const float position[3]);
