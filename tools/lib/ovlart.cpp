/*
 * Draws the overlay's digit sheet, text sheet and loading pictures in memory and saves each as a
 * texture pack. Cell sizes and positions come from the overlay's own tables, and the font size is
 * searched for so that the glyphs fit those cells. Each picture is built in a local image and
 * moved to the caller's only on success. The font is checked before anything is measured or drawn,
 * so the drawing helpers do not handle a missing font themselves.
 */
#include "tools/lib/ovlart.h"

#include <algorithm>
#include <cstdio>

#include "k3/shell/ovl.h"
#include "tools/lib/textrender.h"

namespace {
constexpr uint32_t kClearWhite = 0xFFFFFF00u;  // white at alpha 0: glyph edges stay white
constexpr uint32_t kOutline = 0x000000FFu;

// Colours of the digit styles, in the table's order.
constexpr uint32_t kDigitColours[kOvlDigitStyleCount] = {
    0xFFFFFFFFu,  // large white
    0xFFE040FFu,  // large yellow
    0xFF4030FFu,  // large red
    0xFFFFFFFFu,  // medium white
    0xFFFFFFFFu,  // small white
};

bool FontReady(std::string* error) {
    std::string why;
    if (ToolTextAvailable(&why)) return true;
    if (error) *error = why;
    return false;
}

// The largest size at which every string's ink fits w x h and its line box
// lineH. Searched downwards, size by size: the digits' hinted ink does not
// shrink steadily with the size, so halving would pick other sizes.
int FitAll(const std::vector<std::string>& texts, int w, int h, int lineH) {
    // A result of 0 means that no size down to 4 fits or that a string could not be measured;
    // callers must test for it before drawing.
    for (int size = 64; size >= 4; --size) {
        bool fits = true;
        for (const std::string& t : texts) {
            ToolTextBox box;
            if (!ToolMeasureText(t, size, &box)) return 0;
            if (box.inkWidth > w || box.inkHeight > h || box.ascent + box.descent > lineH) {
                fits = false;
                break;
            }
        }
        if (fits) return size;
    }
    return 0;
}

// Text whose ink is centred across w, outlined one pixel when asked.
void DrawGlyph(ToolImage* im, int x, int y, int w, int lineTop, const std::string& s, int size,
               uint32_t colour, bool outline) {
    ToolTextBox box;
    ToolMeasureText(s, size, &box);
    // Subtracting inkLeft centres the ink itself, not the pen position. With w = 32, inkWidth = 20
    // and inkLeft = 2, the pen starts at x + 4 and the ink at x + 6.
    const int left = x + (w - box.inkWidth) / 2 - box.inkLeft;
    if (outline) {
        // The eight shifted copies go first, so that the coloured glyph drawn last covers their
        // middle and leaves a one-pixel rim.
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (dx || dy) ToolDrawText(im, left + dx, lineTop + y + dy, s, size, kOutline);
    }
    ToolDrawText(im, left, lineTop + y, s, size, colour);
}
}  // namespace

bool ToolMakeDigitSheet(ToolImage* out, std::string* error) {
    if (!FontReady(error)) return false;
    ToolImage im = ToolSolidImage(kOvlDigitSheetW, kOvlDigitSheetH, kClearWhite);
    std::vector<std::string> digits;
    for (char d = '0'; d <= '9'; ++d) digits.push_back(std::string(1, d));
    for (int s = 0; s < kOvlDigitStyleCount; ++s) {
        const OvlDigitStyle& st = kOvlDigitStyles[s];
        const bool outline = st.cellH >= 16;
        // Two pixels less in each direction leave room for the outline on both sides, so it does
        // not spill into the next cell.
        const int pad = outline ? 2 : 0;
        // The line limit of 1000 is far above the cell's needs, so in practice only the ink
        // decides the size. All ten digits are fitted together and share one size.
        const int size = FitAll(digits, st.cellW - pad, st.cellH - pad, 1000);
        if (size == 0) {
            if (error) *error = "digit style too small for the font";
            return false;
        }
        ToolTextBox box;
        ToolMeasureText("0", size, &box);
        // Digits share one baseline: the ink of "0" centred in the cell.
        const int lineTop = (st.cellH - box.inkHeight) / 2 - box.inkTop;
        for (int d = 0; d < 10; ++d)
            DrawGlyph(&im, st.x + d * st.cellW, st.y, st.cellW, lineTop, digits[size_t(d)], size,
                      kDigitColours[s], outline);
    }
    *out = std::move(im);
    return true;
}

bool ToolMakeTextSheet(ToolImage* out, std::string* error) {
    if (!FontReady(error)) return false;
    ToolImage im = ToolSolidImage(kOvlTextSheetW, kOvlTextSheetH, kClearWhite);
    std::vector<std::string> chars;
    // A character's place in kOvlTextChars is its cell number on the sheet, so the order of that
    // string fixes the layout.
    for (const char* c = kOvlTextChars; *c; ++c) chars.push_back(std::string(1, *c));
    const int advance = int(kOvlTextAdvance);
    // Width is limited by the advance rather than the cell, while height and line box are limited
    // by the cell.
    const int size = FitAll(chars, advance, kOvlTextCell, kOvlTextCell);
    if (size == 0) {
        if (error) *error = "text cell too small for the font";
        return false;
    }
    ToolTextBox line;
    ToolMeasureText("A", size, &line);
    const int lineTop = (kOvlTextCell - (line.ascent + line.descent)) / 2;
    for (size_t i = 0; i < chars.size(); ++i) {
        // Cells fill row by row. With 16 columns, for example, character 18 would land in column 2
        // of row 1.
        const int x = int(i) % kOvlTextColumns * kOvlTextCell;
        const int y = int(i) / kOvlTextColumns * kOvlTextCell;
        DrawGlyph(&im, x, y, kOvlTextCell, lineTop, chars[i], size, 0xFFFFFFFFu, false);
    }
    *out = std::move(im);
    return true;
}

bool ToolMakeLoadingPicture(int mech, ToolImage* out, std::string* error) {
    if (mech < 0 || mech >= kOvlLoadingPictures) {
        if (error) *error = "no such mech";
        return false;
    }
    if (!FontReady(error)) return false;
    // Stretched over the whole screen: a night-blue hangar wall with a lit floor band.
    constexpr uint32_t kSize = 512;
    ToolImage im = ToolSolidImage(kSize, kSize, 0x000000FFu);
    // Gives neighbouring mechs different tints: mechs 0 to 3 get 0, 37, 74 and 15. Only red uses
    // it, divided by 3, so it adds at most 31.
    const int hue = mech * 37 % 96;
    for (uint32_t y = 0; y < kSize; ++y)
        for (uint32_t x = 0; x < kSize; ++x) {
            uint8_t* p = &im.pixels[(size_t(y) * kSize + x) * 4];
            // Rises from 0 at the first row to 95 at the last, shading green and blue down the
            // picture.
            const int v = int(y) * 96 / int(kSize);
            const bool panel = (x / 64 + y / 128) % 2 == 0;
            const bool band = y >= 360 && y < 400;
            // Alpha is left at the 255 of the solid fill. With these numbers the largest sums stay
            // below 255, so the clamps matter only if the terms grow.
            p[0] = uint8_t(std::min(255, 10 + hue / 3 + (band ? 120 : 0)));
            p[1] = uint8_t(std::min(255, 20 + v / 2 + (band ? 110 : 0)));
            p[2] = uint8_t(std::min(255, 60 + v + (panel ? 12 : 0) + (band ? 60 : 0)));
        }
    ToolDrawTextCentred(&im, 0, 150, int(kSize), 90, "NOW LOADING", 56, 0xFFFFFFFFu);
    char plate[32];
    // Mechs count from 0 in code but from 1 on the plate, so mech 0 reads "MECH 01".
    std::snprintf(plate, sizeof plate, "MECH %02d", mech + 1);
    ToolDrawTextCentred(&im, 0, 250, int(kSize), 60, plate, 40, 0xFFD040FFu);
    *out = std::move(im);
    return true;
}

bool ToolWriteOverlayArt(const std::string& folder, std::vector<std::string>* written,
                         std::string* error) {
    struct Item {
        std::string name;
        ToolImage image;
    };
    std::vector<Item> items(2);
    items[0].name = kOvlFontNames[kOvlDigitSheet];
    items[1].name = kOvlFontNames[kOvlTextSheet];
    // Every image is made before the first file is written, so a drawing failure leaves the folder
    // as it was. A failed write later keeps the files already saved, and their names stay in
    // written.
    if (!ToolMakeDigitSheet(&items[0].image, error)) return false;
    if (!ToolMakeTextSheet(&items[1].image, error)) return false;
    for (int m = 0; m < kOvlLoadingPictures; ++m) {
        char name[16];
        OvlLoadingPictureName(m, name);
        Item it{name, {}};
        if (!ToolMakeLoadingPicture(m, &it.image, error)) return false;
        items.push_back(std::move(it));
    }
    for (const Item& it : items) {
        const std::string file = it.name + ".tex";
        if (!ToolWriteTexturePack(folder + "/" + file, {it.image})) {
            if (error) *error = "cannot write " + folder + "/" + file;
            return false;
        }
        if (written) written->push_back(file);
    }
    return true;
}
