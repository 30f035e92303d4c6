/*
 * Exercises text measuring, drawing, size fitting and the two generated glyph sheets by looking at
 * the pixels and boxes they produce. Measured boxes are compared with each other or with the ink
 * found by scanning an image's alpha, so few expectations depend on exact glyph shapes. The font
 * path is state shared by all these calls: one test points it at a missing file to check the
 * refusals, and the fixture sets it back after each test. The sheet test reads its cell geometry
 * from the overlay module's own tables, tying the generated art to the code that looks the cells
 * up.
 */
#include "tools/lib/textrender.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "k3/shell/ovl.h"
#include "tools/lib/ovlart.h"
#include "tools/lib/texfile.h"

namespace {
// Pixels with any alpha inside (x, y, w, h) and in the whole image.
struct Ink {
    int inside = 0, total = 0;
};
// Scans the whole image and tests each inked pixel against the half-open rectangle, so inside
// equals total exactly when no ink lies outside it. The rectangle may reach past the image, since
// only real pixels are visited.
Ink InkIn(const ToolImage& im, int x, int y, int w, int h) {
    Ink ink;
    for (uint32_t py = 0; py < im.height; ++py)
        for (uint32_t px = 0; px < im.width; ++px) {
            if (im.pixels[(size_t(py) * im.width + px) * 4 + 3] == 0) continue;
            ++ink.total;
            // The casts keep the comparison signed; with unsigned coordinates a negative x or y
            // would turn into a huge value and exclude every pixel.
            if (int(px) >= x && int(px) < x + w && int(py) >= y && int(py) < y + h) ++ink.inside;
        }
    return ink;
}

class TextRenderTest : public ::testing::Test {
protected:
    // Runs even when a test stops at a failed assertion, so a font path set by one test does not
    // reach the next.
    void TearDown() override { ToolSetFontPath(""); }
};
}  // namespace

TEST_F(TextRenderTest, MeasureGrowsWithTheText) {
    // Every later expectation needs a loaded font, so the test stops here and prints the path that
    // was tried.
    ASSERT_TRUE(ToolTextAvailable()) << ToolGetFontPath();
    ToolTextBox empty, a, ab;
    ASSERT_TRUE(ToolMeasureText("", 20, &empty));
    ASSERT_TRUE(ToolMeasureText("A", 20, &a));
    ASSERT_TRUE(ToolMeasureText("AB", 20, &ab));
    EXPECT_EQ(empty.width, 0);
    EXPECT_EQ(empty.inkWidth, 0);
    EXPECT_GT(empty.ascent, 0) << "an empty line still has its height";
    EXPECT_GT(a.width, 0);
    EXPECT_GT(ab.width, a.width);
    EXPECT_GT(ab.inkWidth, a.inkWidth);
    ToolTextBox big;
    ASSERT_TRUE(ToolMeasureText("A", 40, &big));
    EXPECT_GT(big.ascent + big.descent, a.ascent + a.descent);
    // Size 0 is refused through the return value. The box passed here is not read again, so its
    // contents after the failure do not matter.
    EXPECT_FALSE(ToolMeasureText("A", 0, &a));
}

TEST_F(TextRenderTest, DrawsInsideItsBoxOnly) {
    ToolImage im = ToolSolidImage(64, 32, 0x00000000u);
    ToolTextBox box;
    ASSERT_TRUE(ToolMeasureText("Hi", 16, &box));
    ASSERT_TRUE(ToolDrawText(&im, 10, 5, "Hi", 16, 0xFF0000FFu));
    // The ink offsets are relative to the point the text is drawn at, so the expected rectangle
    // starts at (10 + inkLeft, 5 + inkTop).
    const Ink ink = InkIn(im, 10 + box.inkLeft, 5 + box.inkTop, box.inkWidth, box.inkHeight);
    EXPECT_GT(ink.total, 20);
    EXPECT_EQ(ink.inside, ink.total);
    // Full coverage takes the colour exactly.
    bool red = false;
    for (size_t i = 0; i < im.pixels.size(); i += 4)
        red |= im.pixels[i] == 255 && im.pixels[i + 1] == 0 && im.pixels[i + 3] == 255;
    EXPECT_TRUE(red);
    // Clipped at the edges, not out of bounds (the sanitizers watch).
    EXPECT_TRUE(ToolDrawText(&im, -20, -10, "WWWW", 30, 0xFFFFFFFFu));
    // From (60, 28) only 4 columns and 4 rows of the 64 by 32 image remain, so nearly all of the
    // text is cut off, and the call still reports success.
    EXPECT_TRUE(ToolDrawText(&im, 60, 28, "WWWW", 30, 0xFFFFFFFFu));
}

TEST_F(TextRenderTest, RefusesWhatItCannotDraw) {
    ToolImage rgb = ToolSolidImage(8, 8, 0);
    // Only the format label changes; the pixel buffer stays as it was made. The refusal therefore
    // has to come from checking the format.
    rgb.format = GL_RGB;
    EXPECT_FALSE(ToolDrawText(&rgb, 0, 0, "A", 8, 0xFFFFFFFFu));
    EXPECT_FALSE(ToolDrawText(nullptr, 0, 0, "A", 8, 0xFFFFFFFFu));
    // From here until the path is set back, every call that needs a font has to fail: drawing and
    // sheet making return false, fitting returns 0.
    ToolSetFontPath("/nonexistent/font.ttf");
    std::string error;
    EXPECT_FALSE(ToolTextAvailable(&error));
    EXPECT_NE(error.find("/nonexistent/font.ttf"), std::string::npos);
    ToolImage im = ToolSolidImage(8, 8, 0);
    EXPECT_FALSE(ToolDrawText(&im, 0, 0, "A", 8, 0xFFFFFFFFu));
    EXPECT_EQ(ToolFitTextSize("A", 20, 100, 100), 0);
    ToolImage sheet;
    EXPECT_FALSE(ToolMakeTextSheet(&sheet, &error));
    ToolSetFontPath("");
    EXPECT_EQ(ToolGetFontPath(), kToolDefaultFontPath);
    // An earlier failed load must not stick: once the path changes, the font is looked for again.
    EXPECT_TRUE(ToolTextAvailable());
}

TEST_F(TextRenderTest, Utf8AndFitting) {
    ToolTextBox good, bad, q;
    ASSERT_TRUE(ToolMeasureText("\xC3\xA9", 20, &good));  // e acute
    // The lead byte is followed directly by the string's terminator, so decoding must stop there
    // and not read on for a continuation.
    ASSERT_TRUE(ToolMeasureText("\xC3", 20, &bad));       // cut short
    ASSERT_TRUE(ToolMeasureText("?", 20, &q));
    EXPECT_GT(good.inkWidth, 0);
    EXPECT_EQ(bad.width, q.width) << "a broken sequence draws as '?'";
    const int size = ToolFitTextSize("NOW LOADING", 64, 200, 40);
    ASSERT_GT(size, 0);
    ToolTextBox box;
    ToolMeasureText("NOW LOADING", size, &box);
    EXPECT_LE(box.width, 200);
    // One size larger must break the width limit of 200 or the line height limit of 40, which
    // shows that the fit did not stop early.
    ToolMeasureText("NOW LOADING", size + 1, &box);
    EXPECT_TRUE(box.width > 200 || box.ascent + box.descent > 40) << "the largest that fits";
}

// Each byte that starts no valid sequence draws one '?'; the bytes after it
// are read again on their own.
TEST_F(TextRenderTest, BrokenUtf8DrawsAQuestionMarkPerBadByte) {
    // Literals are split after an escape where the next letter is a hex digit: "\x80B" would be
    // read as one escape. In the second row E2 lacks its third byte and gives one '?', 82 is then
    // read alone and gives another, and A draws normally.
    const struct {
        const char* what;
        const char* text;
        const char* same;  // measures as this
    } cases[] = {
        {"a lone continuation byte", "A\x80" "B", "A?B"},
        {"a lead byte without its continuation", "\xE2\x82" "A", "??A"},
        {"an overlong slash", "\xC0\xAF", "??"},
        {"a surrogate half", "\xED\xA0\x80", "???"},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", "????"},
        {"a byte no sequence starts with", "\xFF" "A", "?A"},
    };
    for (const auto& c : cases) {
        ToolTextBox got, want;
        ASSERT_TRUE(ToolMeasureText(c.text, 20, &got)) << c.what;
        ASSERT_TRUE(ToolMeasureText(c.same, 20, &want)) << c.what;
        EXPECT_EQ(got.width, want.width) << c.what;
        // The advance width alone could agree by chance, so the ink width is compared as well.
        EXPECT_EQ(got.inkWidth, want.inkWidth) << c.what;
    }
    ToolTextBox euro, q;
    ASSERT_TRUE(ToolMeasureText("\xE2\x82\xAC", 20, &euro));
    ASSERT_TRUE(ToolMeasureText("?", 20, &q));
    EXPECT_NE(euro.inkWidth, q.inkWidth) << "a valid sequence draws its own glyph";
}

// The ink lands centred in the rectangle, whatever the text's own bearings.
TEST_F(TextRenderTest, CentredTextSitsInTheMiddleOfItsRectangle) {
    for (const char* text : {"W", "g", "NOW LOADING", "'"}) {
        ToolImage im = ToolSolidImage(200, 80, 0x00000000u);
        ASSERT_TRUE(ToolDrawTextCentred(&im, 20, 10, 160, 60, text, 24, 0xFFFFFFFFu)) << text;
        // The bounds start inverted, minima past the image and maxima at -1, so an x1 still
        // negative after the scan means no pixel was inked.
        int x0 = im.width, y0 = im.height, x1 = -1, y1 = -1;
        for (uint32_t y = 0; y < im.height; ++y)
            for (uint32_t x = 0; x < im.width; ++x)
                if (im.pixels[(size_t(y) * im.width + x) * 4 + 3] != 0) {
                    x0 = std::min(x0, int(x)), x1 = std::max(x1, int(x));
                    y0 = std::min(y0, int(y)), y1 = std::max(y1, int(y));
                }
        ASSERT_GE(x1, 0) << text << ": nothing drawn";
        // Centre of the ink against the rectangle's (100, 40), within a pixel.
        EXPECT_NEAR((x0 + x1 + 1) / 2.0, 100.0, 1.0) << text;
        // x1 and y1 are inclusive, so the + 1 turns them into the far edge: ink in rows 30 to 49
        // gives (30 + 49 + 1) / 2 = 40, the middle of a rectangle starting at 10 and 60 high.
        EXPECT_NEAR((y0 + y1 + 1) / 2.0, 40.0, 1.0) << text;
    }
}

// The sheets follow the overlay module's tables: every cell inked, nothing
// drawn where no cell is.
TEST_F(TextRenderTest, SheetsFollowTheOverlayLayout) {
    ToolImage digits, text;
    std::string error;
    ASSERT_TRUE(ToolMakeDigitSheet(&digits, &error)) << error;
    ASSERT_TRUE(ToolMakeTextSheet(&text, &error)) << error;
    EXPECT_EQ(digits.width, uint32_t(kOvlDigitSheetW));
    EXPECT_EQ(digits.height, uint32_t(kOvlDigitSheetH));
    EXPECT_EQ(text.width, uint32_t(kOvlTextSheetW));
    EXPECT_EQ(text.height, uint32_t(kOvlTextSheetH));
    int inCells = 0;
    for (int s = 0; s < kOvlDigitStyleCount; ++s) {
        const OvlDigitStyle& st = kOvlDigitStyles[s];
        for (int d = 0; d < 10; ++d) {
            const Ink ink = InkIn(digits, st.x + d * st.cellW, st.y, st.cellW, st.cellH);
            EXPECT_GT(ink.inside, 4) << "style " << s << " digit " << d;
            inCells += ink.inside;
        }
    }
    // Only the total is used, so the rectangle passed is arbitrary. Equality also rules out inked
    // cells that overlap, because shared pixels would be counted twice in the sum.
    EXPECT_EQ(inCells, InkIn(digits, 0, 0, 1, 1).total) << "ink outside the digit cells";
    // The - 1 drops the string's terminator, which has no cell.
    const int chars = int(sizeof kOvlTextChars) - 1;
    ASSERT_LE(chars, (kOvlTextSheetW / kOvlTextCell) * (kOvlTextSheetH / kOvlTextCell));
    for (int i = 1; i < chars; ++i) {  // cell 0 is the blank
        // Cells run left to right, then down: the remainder by the column count picks the column
        // and the quotient the row.
        const int x = i % kOvlTextColumns * kOvlTextCell, y = i / kOvlTextColumns * kOvlTextCell;
        EXPECT_GT(InkIn(text, x, y, kOvlTextCell, kOvlTextCell).inside, 0) << kOvlTextChars[i];
    }
    EXPECT_EQ(InkIn(text, 0, 0, kOvlTextCell, kOvlTextCell).inside, 0) << "the blank";
    // Every character of the frame-rate line and of a record-code line has a cell.
    for (const char* line : {"33.333 [F/S]", "COURSE 1, MECH, 01'39''95 --> A"})
        for (const char* c = line; *c; ++c) EXPECT_GE(OvlTextCell(*c), 0) << *c;
    EXPECT_EQ(OvlTextCell('a'), OvlTextCell('A'));
    // -1 marks a character without a cell; 0 is a valid index, the blank, which is why the loop
    // above accepts it.
    EXPECT_EQ(OvlTextCell('~'), -1);
}
