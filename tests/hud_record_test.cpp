// The race HUD as data: every quad of a pass is recorded at the primitive
// layer and read back into what it shows (the texture row, the source
// rectangle, the glyph, the destination and the colour), case by case.
#include "k3/combat/hud.h"

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

#include "gwlib/src/prim.h"
#include "gwlib/src/tex.h"
#include "k3/race/course.h"
#include "k3/race/rcam.h"
#include "tests/support/hud_fixture.h"

namespace {

// Slack for pixels and colours alike. Positions are multiplied by the screen scale when drawn and
// divided by it again in Decode, so exact equality of floats cannot be expected.
constexpr float kTol = 1e-3f;

// One quad of the screen layer, read back.
struct Quad {
    SpriteRect dst;  // virtual screen
    // The two negative values are kept apart so that PanelOf can sort untextured quads by shape,
    // yet report a texture it cannot place as "?".
    int row;         // HUD texture row; -1 untextured, -2 a texture of no row
    SpriteRect src;  // texture pixels, whatever the mirroring
    bool mirrorLR, mirrorTB;
    // Decode copies the first 4 of the 16 recorded colour floats, so a colour expectation speaks
    // for the top left corner.
    float rgba[4];  // colour of the first corner
    // The raw flag word of the record, compared as a whole number by the tests (4, 12, 20 or 28)
    // rather than bit by bit.
    uint32_t flags;
};

// The bound is inclusive, and a NaN on either side compares as not near, so a broken coordinate
// fails its expectation.
bool Near(float a, float b, float tol = kTol) { return std::fabs(a - b) <= tol; }
bool Same(const SpriteRect& a, const SpriteRect& b, float tol = kTol) {
    return Near(a.x, b.x, tol) && Near(a.y, b.y, tol) && Near(a.w, b.w, tol) && Near(a.h, b.h, tol);
}
std::string Show(const SpriteRect& r) {
    char text[96];
    std::snprintf(text, sizeof text, "(%g, %g, %g, %g)", r.x, r.y, r.w, r.h);
    return text;
}
std::string Show(const float* c) {
    char text[96];
    std::snprintf(text, sizeof text, "(%g, %g, %g, %g)", c[0], c[1], c[2], c[3]);
    return text;
}
// A mismatch is reported and the test goes on. The text in what tells apart the many quads that
// share this one source line in the failure output.
void ExpectColour(const Quad& q, float r, float g, float b, float a, const std::string& what) {
    EXPECT_TRUE(Near(q.rgba[0], r) && Near(q.rgba[1], g) && Near(q.rgba[2], b) && Near(q.rgba[3], a))
        << what << ": " << Show(q.rgba);
}

// Finds the row by comparing the GL name with the first texture of each row. Rows without a loaded
// set are skipped, and the first match wins, so the lookup relies on each row having a GL name of
// its own.
int RowOfTexture(uint32_t id) {
    for (int row = 0; row < kHudTexRows; ++row) {
        const TextureSet* s = HudGetTexSet(row);
        if (s && s->count > 0 && s->textures && s->textures[0] && s->textures[0]->glId == id) return row;
    }
    return -2;
}

// Turns recorded polygons back into HUD terms, in drawing order. It asks the HUD for its textures
// and the screen layer for its scale at the time of decoding, so it must run while both are still
// as they were for the pass.
std::vector<Quad> Decode(const std::vector<PrimRecord>& log) {
    float sx = 1, sy = 1;
    ScrGetScale(&sx, &sy);
    std::vector<Quad> quads;
    for (const PrimRecord& r : log) {
        // The screen layer sends every quad as one 2-D polygon, corners top
        // left, bottom left, bottom right, top right.
        EXPECT_TRUE(r.mode == GL_POLYGON && r.twoD && r.count() == 4 && r.rgba.size() == 16);
        // The expectation above only reports. This skip is what keeps the fixed indices below
        // within the arrays, and it lets the remaining records still be decoded.
        if (r.mode != GL_POLYGON || r.count() != 4 || r.rgba.size() != 16) continue;
        Quad q{};
        const float* p = r.xyz.data();
        // Three floats per corner: p[0] and p[1] are the top left corner, p[4] is the y of the
        // bottom left one and p[6] the x of the bottom right one. Dividing by the scale gives
        // virtual screen units, whatever the window size.
        q.dst = {p[0] / sx, p[1] / sy, (p[6] - p[0]) / sx, (p[4] - p[1]) / sy};
        q.flags = uint32_t(r.flags);
        std::copy(r.rgba.begin(), r.rgba.begin() + 4, q.rgba);
        // An untextured record is never looked up by its texture name, so a name left over from an
        // earlier quad cannot give it a row.
        q.row = r.flags & kPrimTextured ? RowOfTexture(r.texture) : -1;
        // Two texture coordinates per corner make 8 floats. For untextured quads and unknown
        // textures src stays all zero and both mirror marks stay false.
        if (q.row >= 0 && r.uv.size() == 8) {
            const Texture* t = HudGetTexSet(q.row)->textures[0];
            // Top left and bottom right corner are enough to fix the rectangle. A coordinate that
            // falls from the first to the second means mirroring, and src is then put in order: u
            // from 1 to 0.5 on a texture 256 wide reads as x 128, width 128, mirrorLR true.
            const float u0 = r.uv[0], v0 = r.uv[1], u1 = r.uv[4], v1 = r.uv[5];
            q.mirrorLR = u0 > u1;
            q.mirrorTB = v0 > v1;
            q.src = {std::min(u0, u1) * t->width, std::min(v0, v1) * t->height,
                     std::fabs(u1 - u0) * t->width, std::fabs(v1 - v0) * t->height};
        }
        quads.push_back(q);
    }
    return quads;
}

// One HudDraw pass, read back.
std::vector<Quad> Pass() {
    // The recorder holds a pointer to this local vector, so it has to be taken out again before
    // the function returns. Only this one draw is recorded. It still advances the HUD's counters
    // and pulses like any other HudDraw, so calling Pass twice shows two successive states.
    std::vector<PrimRecord> log;
    PrimSetRecorder(&log);
    HudDraw();
    PrimSetRecorder(nullptr);
    return Decode(log);
}

// The glyph 0..11 of style that a quad shows, -1 for none (styles 3 to 5
// share their cells).
int GlyphOf(const Quad& q, int style) {
    // Source rectangles are only comparable within one texture, so quads of other rows are turned
    // away before their cells are compared.
    if (q.row != kHudRowDigits) return -1;
    // With shared cells the answer says which glyph is shown, not which of the styles 3 to 5 drew
    // it. Callers tell those apart by the y position.
    for (int g = 0; g < kHudGlyphs; ++g)
        if (Same(q.src, HudGlyphRect(style, g))) return g;
    return -1;
}
// Takes a glyph already known to be in 0..11. Each glyph above 10 reads as the comma, and -1 must
// be filtered out before.
char CharOf(int glyph) { return glyph < 10 ? char('0' + glyph) : glyph == 10 ? ':' : ','; }

// The glyphs of style at y read at the columns xs, ' ' where none stands;
// a '?' follows for every other glyph of the style on that line.
std::string ReadText(const std::vector<Quad>& quads, int style, float y, const std::vector<float>& xs) {
    // Columns start out blank, so a missing digit shows up as a space in the compared text instead
    // of shortening it.
    std::string text(xs.size(), ' '), extra;
    for (const Quad& q : quads) {
        const int g = GlyphOf(q, style);
        if (g < 0 || !Near(q.dst.y, y)) continue;
        // A second glyph on a column already filled counts as extra too. With the speed columns
        // 470, 498.8 and 527.6, the digits 1, 8, 8 read "188"; one more glyph at 556.4, or a
        // doubled one at 470, makes it "188?" and fails the comparison.
        size_t i = 0;
        while (i < xs.size() && !Near(q.dst.x, xs[i])) ++i;
        if (i < xs.size() && text[i] == ' ')
            text[i] = CharOf(g);
        else
            extra += '?';
    }
    return text + extra;
}

// The divider, the radar box and the own blip are destinations on the virtual screen, while the
// speed label and the arrow are source rectangles in texture pixels, so each may only be compared
// with the matching member of a Quad.
constexpr SpriteRect kDivider = {0, -5, 640, 10};
constexpr SpriteRect kSpeedLabel = {66, 228, 69, 25};
constexpr SpriteRect kArrow = {231, 115, 18, 16};
constexpr SpriteRect kRadarBox = {553, 108, 78, 200};
// The blip's middle, (589 + 3, 202 + 6), is (592, 208), which is the middle of the radar box: 553
// + 39 and 108 + 100.
constexpr SpriteRect kOwnBlip = {589, 202, 6, 12};

// The panel a quad belongs to.
std::string PanelOf(const Quad& q) {
    // Without a texture only flags and shape are left to go by, and the order of the tests
    // matters: what is neither radar fill, divider nor a line of width 1 falls through to the
    // cut-ins. Their white boxes are 2 high and at least 2 wide, so they are not taken for the
    // outline.
    if (q.row == -1) {
        if (q.flags == 20) return "radar";  // the box and the blips
        if (Same(q.dst, kDivider)) return "divider";
        if (Near(q.dst.w, 1) || Near(q.dst.h, 1)) return "radar";  // the lock outline
        return "cutins";  // a cut-in opening or closing
    }
    // A "?" ends up in the string built by Panels and makes the comparison with the expected set
    // fail, so unknown art does not pass unseen.
    if (q.row < 0) return "?";
    // This and the next test are range checks that lean on the order of the row constants: icons
    // first, then the attack and damage pictures, then the digits and the rest. Inserting a row in
    // between changes what they match.
    if (q.row < kHudRowAttack) return "gauges";  // pilot icons
    if (q.row < kHudRowDigits) return "cutins";
    if (q.row == kHudRowBanners || q.row == kHudRowBanners2) return "banner";
    if (q.row == kHudRowJudgeText || q.row == kHudRowJudgeMan) return "judge";
    if (q.row == kHudRowCursor) return "pointer";
    // The gauge texture is shared by two panels, and only the source rectangle tells a radar arrow
    // from a gauge piece.
    if (q.row == kHudRowGauge) return Same(q.src, kArrow) ? "radar" : "gauges";
    if (GlyphOf(q, 1) >= 0) return "times";
    if (Same(q.src, kSpeedLabel)) return "speed";
    // The large digits of styles 3 to 5 look the same to GlyphOf, so the line they stand on
    // decides. Whatever is not at 15, 30 or 35 is taken as speed, which the tests expect at 440,
    // or 420 in a split screen.
    if (GlyphOf(q, 3) >= 0) {
        if (Near(q.dst.y, 15)) return "lap";
        if (Near(q.dst.y, 30)) return "timer";
        if (Near(q.dst.y, 35)) return "gauges";  // the lap total
        return "speed";
    }
    return "?";
}
// The panels in drawing order, a run of quads of one panel named once.
std::string Panels(const std::vector<Quad>& quads) {
    // Only neighbours are merged, so a panel drawn in two separate parts is named twice: gauges,
    // gauges, radar, gauges gives "gauges radar gauges". PanelOf never returns an empty string, so
    // the first quad always starts a name.
    std::string out, last;
    for (const Quad& q : quads) {
        const std::string p = PanelOf(q);
        if (p == last) continue;
        out += (out.empty() ? "" : " ") + p;
        last = p;
    }
    return out;
}
std::vector<Quad> OfPanel(const std::vector<Quad>& quads, const std::string& panel) {
    // Keeps the drawing order, which lets the tests address the result by position.
    std::vector<Quad> out;
    for (const Quad& q : quads)
        if (PanelOf(q) == panel) out.push_back(q);
    return out;
}

class HudRecordTest : public HudFixture {
protected:
    void SetUp() override {
        HudFixture::SetUp();
        // A fatal assertion in the base SetUp only leaves that function, so its failure has to be
        // asked for here before going on with a fixture that is not ready.
        if (HasFatalFailure()) return;
        WriteArt();
    }
};

// Colours of the readouts.
enum Ink { kInkWhite, kInkYellow, kInkRedPulse };

// Each case sets timer, speed and lap, draws one pass and reads the glyphs back as text, which
// checks value, format and placing together. Size and colour of the same glyphs follow.
TEST_F(HudRecordTest, ReadoutsReadBackFromTheirGlyphs) {
    // Column positions are the left edges of the glyphs. Speed digits stand 28.8 apart, three
    // quarters of their width of 38.4. In a time the step is 12.6, but 10.5 onto a comma, as from
    // 32.6 to 43.1.
    const float speedX[3] = {470, 498.8f, 527.6f};
    const std::vector<float> speed(speedX, speedX + 3), lap = {280},
                             time = {20, 32.6f, 43.1f, 55.7f, 68.3f, 78.8f, 91.4f, 104};
    // Two digits of the battle timer stand at 271 and 311, a single one at 301. The low list has
    // an empty column in front, so its texts begin with a space, and a digit at either of the
    // two-digit places would come out as "?".
    const std::vector<float> timer = {271, 311}, timerLow = {261, 301};
    // The lap count is asked of the course instead of being written down, so the case past the
    // count follows the course data.
    const int laps = [] {
        GameInfoSet(0, 0, 0, 1);
        return CourseGetLapCount(0);
    }();
    // At least 2 laps are needed, or the lap 2 case would meet the limit itself, and fewer than 10
    // keep the expected text a single character.
    ASSERT_GE(laps, 2);
    ASSERT_LT(laps, 10);
    const std::string lapCount(1, char('0' + laps));
    struct Case {
        const char* name;
        // The timer runs at 30 ticks a second, so 2265 is 75.5 s. The battle timer counts down
        // from 90: tick 29 still shows 90, tick 30 shows 89, 2520 shows 90 - 84 = 6. It stays at
        // 90 before the start and at 0 once run out.
        int mode, racers, humans, timer;
        float speed;
        // The time to beat is read one tick short: 5401 shows as exactly 3 minutes, 5400 ticks.
        // Zero stays at zero and the largest int shows as 99,59,00.
        int lap, toBeat;
        int style;
        float y;
        const std::vector<float>* xs;
        std::string text;
        // In a split screen the glyphs are 1.5 times as high at the same width: 28.8 becomes 43.2
        // for the speed and 38.4 becomes 57.6 for the timer.
        float glyphW, glyphH;
        Ink ink;
    } cases[] = {
        {"speed 100", 1, 3, 1, 100, 100.0f, 1, 5401, 4, 440, &speed, "188", 38.4f, 28.8f, kInkWhite},
        {"speed 0", 1, 3, 1, 100, 0.0f, 1, 5401, 4, 440, &speed, "000", 38.4f, 28.8f, kInkWhite},
        {"speed split", 1, 2, 2, 100, 100.0f, 1, 5401, 4, 420, &speed, "188", 38.4f, 43.2f, kInkWhite},
        {"lap below 1", 1, 3, 1, 100, 0.0f, 0, 5401, 5, 15, &lap, "1", 51.2f, 38.4f, kInkWhite},
        {"lap 2", 1, 3, 1, 100, 0.0f, 2, 5401, 5, 15, &lap, "2", 51.2f, 38.4f, kInkWhite},
        {"lap past the count", 1, 3, 1, 100, 0.0f, 50, 5401, 5, 15, &lap, lapCount, 51.2f, 38.4f, kInkWhite},
        {"lap of mode 2", 2, 1, 1, 100, 0.0f, 9, 5401, 5, 15, &lap, "2", 51.2f, 38.4f, kInkWhite},
        {"race time 75.5 s", 2, 1, 1, 2265, 0.0f, 1, 5401, 1, 120, &time, "01,15,49", 12.6f, 13.2f, kInkWhite},
        {"lap 2 at 75.5 s", 2, 1, 1, 2265, 0.0f, 2, 5401, 1, 142.5f, &time, "01,15,49", 12.6f, 13.2f, kInkWhite},
        {"time to beat 180 s", 2, 1, 1, 100, 0.0f, 1, 5401, 1, 100, &time, "03,00,00", 12.6f, 13.2f, kInkWhite},
        {"time to beat aborted", 2, 1, 1, 100, 0.0f, 1, 2147483647, 1, 100, &time, "99,59,00", 12.6f, 13.2f, kInkWhite},
        {"time to beat 0", 2, 1, 1, 100, 0.0f, 1, 0, 1, 100, &time, "00,00,00", 12.6f, 13.2f, kInkWhite},
        {"battle timer before the start", 4, 3, 1, -50, 0.0f, 1, 5401, 5, 30, &timer, "90", 51.2f, 38.4f, kInkYellow},
        {"battle timer at 29", 4, 3, 1, 29, 0.0f, 1, 5401, 5, 30, &timer, "90", 51.2f, 38.4f, kInkYellow},
        {"battle timer at 30", 4, 3, 1, 30, 0.0f, 1, 5401, 5, 30, &timer, "89", 51.2f, 38.4f, kInkYellow},
        {"battle timer at 84 s", 4, 3, 1, 2520, 0.0f, 1, 5401, 5, 30, &timerLow, " 6", 51.2f, 38.4f, kInkYellow},
        {"battle timer at 85 s", 4, 3, 1, 2550, 0.0f, 1, 5401, 5, 30, &timerLow, " 5", 51.2f, 38.4f, kInkRedPulse},
        {"battle timer run out", 4, 3, 1, 3000, 0.0f, 1, 5401, 5, 30, &timerLow, " 0", 51.2f, 38.4f, kInkRedPulse},
        {"battle timer split", 4, 2, 2, 30, 0.0f, 1, 5401, 5, 30, &timer, "89", 51.2f, 57.6f, kInkYellow},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        RaceContext* c = Race(k.mode, k.racers, k.humans, 0, k.mode == 4);
        c->raceTimer = k.timer;
        GameInfoSet(24, 0, 0, k.toBeat);
        // Both racers get the same values because the first pass of a split screen shows racer 1,
        // and the readout must be the same whichever racer is viewed.
        for (int i = 0; i < 2; ++i) {
            RcrGetState(i)->speed = k.speed;
            RcrGetState(i)->lap = k.lap;
        }
        const std::vector<Quad> quads = Pass();
        EXPECT_EQ(ReadText(quads, k.style, k.y, *k.xs), k.text);
        // A second walk over the same quads, since ReadText keeps only characters. It picks glyphs
        // by style and line but not by column.
        int glyphs = 0;
        for (const Quad& q : quads) {
            if (GlyphOf(q, k.style) < 0 || !Near(q.dst.y, k.y)) continue;
            ++glyphs;
            EXPECT_TRUE(Near(q.dst.w, k.glyphW) && Near(q.dst.h, k.glyphH)) << Show(q.dst);
            if (k.ink == kInkYellow) ExpectColour(q, 1, 1, 0, 1, "yellow");
            // The pulse is asked for after the pass, so the comparison relies on it still having
            // the value that the pass drew with.
            if (k.ink == kInkRedPulse) ExpectColour(q, 1, 0, 0, HudGetPulse(5), "red, pulsing");
            if (k.ink == kInkWhite) ExpectColour(q, 1, 1, 1, 1, "white");
        }
        // "%02d,%02d,%02d" of any input stays within its 8 glyphs.
        if (k.style == 1) {
            EXPECT_LE(glyphs, 8);
        }
        if (k.style == 4) {
            // The label after the digits, 16 lower again in a split screen.
            const bool split = k.racers == 2;
            int labels = 0;
            for (const Quad& q : quads) {
                if (q.row != kHudRowDigits || !Same(q.src, kSpeedLabel)) continue;
                ++labels;
                // The label begins 5 right of the end of three digit steps: 470 + 86.4 + 5 =
                // 561.4. Its y is 440 + 4 = 444 in a single view and 420 + 4 + 16 = 440 in a split
                // screen.
                EXPECT_TRUE(Same(q.dst, {470 + 3 * 28.8f + 5, k.y + 4 + (split ? 16.0f : 0.0f), 69, 25}))
                    << Show(q.dst);
            }
            EXPECT_EQ(labels, 1);
        }
    }
}

// The panel set of each game mode in drawing order, for both passes of a
// frame, with a damage cut-in of racer 0 running.
TEST_F(HudRecordTest, PanelSetsPerModeAndKind) {
    // What the table pins down beside the order: a decided live race gives up its driving panels,
    // cut-in included, for the banner; a replay with the HUD off keeps only the cut-in; and the
    // wrong-way banner comes in mode 1 but not in mode 4. The divider follows the banner when
    // decided but precedes it when paused.
    struct Case {
        const char* name;
        int mode, racers, humans, kind;
        bool decided, hudOff, paused, wrongWay;
        const char* first;   // the pass of viewport 1 in a split screen
        const char* second;  // the next pass
    } cases[] = {
        {"mode 1", 1, 3, 1, 0, false, false, false, false, "gauges radar speed lap cutins",
         "gauges radar speed lap cutins"},
        {"mode 2", 2, 1, 1, 0, false, false, false, false, "times gauges speed lap cutins",
         "times gauges speed lap cutins"},
        {"mode 3", 3, 3, 1, 0, false, false, false, false, "radar speed gauges lap cutins",
         "radar speed gauges lap cutins"},
        {"mode 4", 4, 3, 1, 0, false, false, false, false, "radar speed gauges cutins pointer timer",
         "radar speed gauges cutins pointer timer"},
        {"mode 8 of two racers in one view", 8, 2, 1, 0, false, false, false, false,
         "times gauges speed lap cutins", "times gauges speed lap cutins"},
        {"split screen", 1, 2, 2, 0, false, false, false, false, "gauges radar speed lap cutins divider",
         "gauges radar speed lap cutins"},
        {"split screen, mode 4", 4, 2, 2, 0, false, false, false, false,
         "radar speed gauges cutins pointer timer divider", "radar speed gauges cutins pointer timer"},
        {"mode 1 decided", 1, 3, 1, 0, true, false, false, false, "banner", "banner"},
        {"mode 3 decided", 3, 3, 1, 0, true, false, false, false, "banner", "banner"},
        {"mode 4 decided", 4, 3, 1, 0, true, false, false, false, "banner", "banner"},
        {"mode 2 decided", 2, 1, 1, 0, true, false, false, false, "banner times", "banner times"},
        {"mode 8 decided", 8, 2, 1, 0, true, false, false, false, "banner times", "banner times"},
        {"split screen decided", 1, 2, 2, 0, true, false, false, false, "banner divider", "banner"},
        {"replay of two", 1, 2, 2, 1, false, false, false, false, "gauges lap cutins", "gauges lap cutins"},
        {"replay of two, mode 3", 3, 2, 2, 1, false, false, false, false, "gauges lap cutins", "gauges lap cutins"},
        {"replay of two, mode 4", 4, 2, 2, 1, false, false, false, false, "gauges cutins timer",
         "gauges cutins timer"},
        {"replay of three", 3, 3, 1, 1, false, false, false, false, "radar speed gauges lap cutins",
         "radar speed gauges lap cutins"},
        {"replay, HUD off", 1, 2, 2, 1, false, true, false, false, "cutins", "cutins"},
        {"replay decided, HUD off", 4, 2, 2, 1, true, true, false, false, "cutins", "cutins"},
        {"wrong way", 1, 3, 1, 0, false, false, false, true, "banner gauges radar speed lap cutins",
         "banner gauges radar speed lap cutins"},
        {"wrong way, mode 4", 4, 3, 1, 0, false, false, false, true, "radar speed gauges cutins pointer timer",
         "radar speed gauges cutins pointer timer"},
        {"paused split screen", 1, 2, 2, 0, false, false, true, false, "divider banner", "banner"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        RaceContext* c = Race(k.mode, k.racers, k.humans, k.kind, k.mode == 3 || k.mode == 4);
        // Key 19 is the win flag, set here so that the decided cases do not depend on what an
        // earlier test stored.
        GameInfoSet(19, 0, 0, 1);
        HudStartCutIn(0, 0);
        // Past the cut-in's untextured opening.
        for (int i = 0; i < 6; ++i) HudDraw();
        // The case's own flags are set only after the six warming-up draws, so that these do not
        // influence how far the cut-in has come.
        c->decided = k.decided;
        c->paused = k.paused;
        controls_[0].hudShown = !k.hudOff;
        for (int i = 0; i < 2; ++i) RcrGetState(i)->wrongWay = k.wrongWay;
        // A single view expects the same string twice. In a split screen the two passes show
        // different viewports, and only the first carries the divider.
        for (const char* want : {k.first, k.second}) {
            const std::vector<Quad> quads = Pass();
            // Panels returns a std::string, so this compares the characters and not the pointers.
            EXPECT_EQ(Panels(quads), want);
            for (const Quad& q : OfPanel(quads, "divider")) {
                EXPECT_EQ(q.flags, 4u);
                ExpectColour(q, 1, 1, 0, 1, "the divider");
            }
        }
    }
}

// A cut-in moves on by one step per HudDraw. Drawing counter times unrecorded and then once
// recorded therefore shows the step of that number, counted from 0.
TEST_F(HudRecordTest, CutInRectanglePerStep) {
    struct Case {
        const char* name;
        int mode, racers, humans, side, attack, counter;
        // For side 0 the middle stays at (116, 381) while the size changes. Steps 0 to 6 widen it
        // from 2 to 228, so step 3 is 2 + 226 * 3 / 6 = 115 wide and starts at 116 - 57.5 = 58.5.
        // Steps 6 to 9 fold it to 128 x 128, and from step 99 on it all runs backwards.
        SpriteRect rect;
        bool textured;
        float shake;  // the damage picture's jitter bound
    } cases[] = {
        {"start", 3, 3, 1, 0, 1, 0, {115, 380, 2, 2}, false, 0},
        {"opening", 3, 3, 1, 0, 1, 3, {58.5f, 380, 115, 2}, false, 0},
        {"opening, last white box", 3, 3, 1, 0, 1, 5, {20.833334f, 380, 190.33334f, 2}, false, 0},
        {"open bar", 3, 3, 1, 0, 1, 6, {2, 380, 228, 2}, true, 0},
        {"folding", 3, 3, 1, 0, 1, 7, {18.666666f, 359, 194.66667f, 44}, true, 0},
        {"square", 3, 3, 1, 0, 1, 9, {52, 317, 128, 128}, true, 0},
        {"holding", 3, 3, 1, 0, 1, 98, {52, 317, 128, 128}, true, 0},
        {"last hold", 3, 3, 1, 0, 1, 99, {52, 317, 128, 128}, true, 0},
        {"unfolding", 3, 3, 1, 0, 1, 100, {35.333332f, 338, 161.33333f, 86}, true, 0},
        {"unfolding, last picture", 3, 3, 1, 0, 1, 101, {18.666666f, 359, 194.66667f, 44}, true, 0},
        {"closing bar", 3, 3, 1, 0, 1, 102, {2, 380, 228, 2}, false, 0},
        {"closing", 3, 3, 1, 0, 1, 107, {96.166664f, 380, 39.666668f, 2}, false, 0},
        {"side 1 in a combat race", 3, 3, 1, 1, 1, 0, {540, 170, 2, 2}, false, 0},
        {"side 1 square in a combat race", 3, 3, 1, 1, 1, 9, {477, 107, 128, 128}, true, 0},
        {"side 1 square, damage", 1, 3, 1, 1, 0, 9, {457, 37, 128, 128}, true, 3},
        {"side 0 square, damage", 1, 3, 1, 0, 0, 9, {52, 317, 128, 128}, true, 3},
        {"split screen, half width", 1, 2, 2, 0, 0, 9, {52, 317, 64, 128}, true, 3},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Race(k.mode, k.racers, k.humans, 0, k.mode == 3);
        HudStartCutIn(k.side, k.attack);
        for (int i = 0; i < k.counter; ++i) HudDraw();
        const std::vector<Quad> cut = OfPanel(Pass(), "cutins");
        // One cut-in is one quad at every step, and the assertion is fatal because the next line
        // takes the first element.
        ASSERT_EQ(cut.size(), 1u);
        const Quad& q = cut[0];
        const SpriteRect r = k.rect;
        // The jitter moves the picture but does not resize it, so the wider tolerance goes to x
        // and y alone.
        const float tol = kTol + k.shake;
        EXPECT_TRUE(Near(q.dst.x, r.x, tol) && Near(q.dst.y, r.y, tol) && Near(q.dst.w, r.w) && Near(q.dst.h, r.h))
            << Show(q.dst);
        const int mech = k.side;  // the fixture's racer i drives mech i
        // The pictures lie one row per mech from a base row for each kind. The white boxes at the
        // start and end have no texture and read as -1.
        EXPECT_EQ(q.row, k.textured ? (k.attack ? kHudRowAttack : kHudRowDamage) + mech : -1);
        EXPECT_EQ(q.flags, k.textured ? 12u : 4u);
        // Idle on the call that reaches 108.
        EXPECT_EQ(HudGetCutIn(k.side)->state, k.counter == 107 ? 0 : k.attack ? 1 : 2);
    }

    // A second start while one runs is ignored; the call that reaches 108
    // leaves it idle, and the next start begins afresh.
    Race(3, 3, 1, 0, 1);
    HudStartCutIn(0, 1);
    // Calls count from 1 here and steps from 0, so call 10 shows step 9, the full square, exactly
    // as in the table above.
    for (int call = 1; call <= 108; ++call) {
        // Asks for the other kind on purpose: had the second start been taken, a damage row would
        // turn up in the textured calls, or the square would come later than call 10.
        if (call == 4) HudStartCutIn(0, 0);
        const std::vector<Quad> cut = OfPanel(Pass(), "cutins");
        ASSERT_EQ(cut.size(), 1u) << call;
        if (cut[0].row != -1) {
            EXPECT_EQ(cut[0].row, kHudRowAttack) << call;
        }
        if (call == 10) {
            EXPECT_TRUE(Same(cut[0].dst, {52, 317, 128, 128})) << Show(cut[0].dst);
        }
    }
    EXPECT_EQ(HudGetCutIn(0)->state, 0);
    EXPECT_TRUE(OfPanel(Pass(), "cutins").empty());
    HudStartCutIn(0, 0);
    const std::vector<Quad> cut = OfPanel(Pass(), "cutins");
    ASSERT_EQ(cut.size(), 1u);
    // The damage picture jitters by up to 3, hence the wide tolerance. The box of 2 x 2 shows that
    // the new cut-in starts from step 0 and does not carry on from the old counter.
    EXPECT_TRUE(Same(cut[0].dst, {115, 380, 2, 2}, 3.0f)) << Show(cut[0].dst);
    EXPECT_EQ(HudGetCutIn(0)->state, 2);
}

// The radar turns with the viewer, so its own heading points up the screen. In modes 1 and 3 a
// distance of 1000 is 40 on the screen: a rival 1000 ahead stands at 202 - 40 = 162, one 500 to
// the right at 589 + 20 = 609. Mode 4 covers more ground: 12750 ahead is 90, giving 112.
TEST_F(HudRecordTest, RadarProjection) {
    struct Case {
        const char* name;
        int mode;
        float heading[2];  // x, z
        float rival[2];
        bool lock;
        // The blip has to lie wholly inside the box. At 1000 to the right it would reach from 629
        // to 635, past the edge at 631, and is left out.
        bool blip;
        float x, y;  // the rival blip's corner, or the outline's ring when no blip
        // The lock outline is independent of the blip. In mode 3 a locked rival 5000 ahead has no
        // blip, yet its outline is drawn where the blip would be, at 202 - 200 = 2. In mode 1 a
        // lock shows nothing.
        bool outline;
    } cases[] = {
        {"ahead, facing -z", 1, {0, -1}, {0, -1000}, false, true, 589, 162, false},
        {"ahead, facing +x", 1, {1, 0}, {1000, 0}, false, true, 589, 162, false},
        {"ahead, facing -x", 1, {-1, 0}, {-1000, 0}, false, true, 589, 162, false},
        {"ahead, facing a diagonal", 1, {0.6f, -0.8f}, {600, -800}, false, true, 589, 162, false},
        {"to the right", 1, {0, -1}, {500, 0}, false, true, 609, 202, false},
        {"to the right, facing +x", 1, {1, 0}, {0, 500}, false, true, 609, 202, false},
        {"behind", 1, {0, -1}, {0, 1000}, false, true, 589, 242, false},
        {"ahead, mode 4 scale", 4, {0, -1}, {0, -1000}, false, true, 589, 202 - 7.0588236f, false},
        {"near the top, mode 4", 4, {0, -1}, {0, -12750}, false, true, 589, 112, false},
        {"out of range, mode 3", 3, {0, -1}, {0, -5000}, false, false, 0, 0, false},
        {"out of range, locked on", 3, {0, -1}, {0, -5000}, true, false, 589, 2, true},
        {"out of range, mode 1 locked on", 1, {0, -1}, {0, -5000}, true, false, 0, 0, false},
        {"inside, locked on", 3, {0, -1}, {0, -1000}, true, true, 589, 162, true},
        {"past the right edge", 3, {0, -1}, {1000, 0}, false, false, 0, 0, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Race(k.mode, 3, 1, 0, k.mode == 3 || k.mode == 4);
        RcrGetState(0)->heading[0] = k.heading[0];
        RcrGetState(0)->heading[2] = k.heading[1];
        // The expected corners treat these coordinates as the offset from racer 0, so they hold
        // only while the fixture keeps racer 0 at the origin.
        RcrGetState(1)->pos[0] = k.rival[0];
        RcrGetState(1)->pos[2] = k.rival[1];
        LockTestSetTarget(0, k.lock);
        std::vector<Quad> fills, ring;
        // Arrows belong to the same panel but are textured, so they are passed over. Flag value 20
        // then parts the filled shapes from the sides of the outline.
        for (const Quad& q : OfPanel(Pass(), "radar"))
            if (q.row == -1) (q.flags == 20 ? fills : ring).push_back(q);
        // The fills come as box, own blip, rival blip. The third racer in these races adds none,
        // so 3 is the most there can be.
        ASSERT_EQ(fills.size(), k.blip ? 3u : 2u);
        EXPECT_TRUE(Same(fills[0].dst, kRadarBox)) << Show(fills[0].dst);
        ExpectColour(fills[0], 0.3f, 0.3f, 0.3f, 1, "the box");
        EXPECT_TRUE(Same(fills[1].dst, kOwnBlip)) << Show(fills[1].dst);
        ExpectColour(fills[1], 1, 1, 0, 1, "own blip");
        if (k.blip) {
            EXPECT_TRUE(Same(fills[2].dst, {k.x, k.y, 6, 12})) << Show(fills[2].dst);
            ExpectColour(fills[2], 1, 0, 0, 1, "rival blip");
        }
        // The outline: four sides of width 1 around (blip - 2, 10 x 16).
        ASSERT_EQ(ring.size(), k.outline ? 4u : 0u);
        if (k.outline) {
            // Starts with an inverted box, so the first side already sets all four limits. The
            // result is the rectangle around all sides, and their drawing order does not matter.
            float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
            for (const Quad& q : ring) {
                x0 = std::min(x0, q.dst.x);
                y0 = std::min(y0, q.dst.y);
                x1 = std::max(x1, q.dst.x + q.dst.w);
                y1 = std::max(y1, q.dst.y + q.dst.h);
                EXPECT_EQ(q.flags, 4u);
            }
            // For a blip at (589, 162) the inner area starts at (587, 160) and is 10 x 16. The
            // lines lie around it, so the whole outline is (586, 159, 12, 18).
            EXPECT_TRUE(Same({x0, y0, x1 - x0, y1 - y0}, {k.x - 3, k.y - 3, 12, 18}))
                << Show({x0, y0, x1 - x0, y1 - y0});
        }
    }
}

// A rival of rank 2 gets arrows below the own blip, flipped to point down, and one of rank 1 gets
// them above. The three stand 20 apart and are drawn from the blip outwards, which is the order of
// the y values in each case.
TEST_F(HudRecordTest, RadarArrowsByRank) {
    RaceContext* c = Race(1, 3);
    struct Case {
        int rivalRank;
        float y[3];
        bool mirrored;
    } cases[] = {{2, {280, 300, 320}, true}, {1, {116, 96, 76}, false}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.rivalRank);
        c->entry[1].rank = k.rivalRank;
        std::vector<Quad> arrows;
        for (const Quad& q : OfPanel(Pass(), "radar"))
            if (q.row == kHudRowGauge) arrows.push_back(q);
        ASSERT_EQ(arrows.size(), 3u);
        for (int i = 0; i < 3; ++i) {
            EXPECT_TRUE(Same(arrows[i].dst, {583, k.y[i], 18, 16})) << Show(arrows[i].dst);
            EXPECT_EQ(arrows[i].mirrorTB, k.mirrored);
            EXPECT_FALSE(arrows[i].mirrorLR);
            // Viewer 0 alone leaves the counter at 0: the first arrow lit.
            if (i == 0)
                ExpectColour(arrows[i], 0, 0.8f, 0, 1, "lit arrow");
            else
                ExpectColour(arrows[i], 0.3f, 0.3f, 0.3f, 1, "grey arrow");
        }
    }
}

// The race camera looks down on its racer, so its view direction reaches
// lean < 1 along the ground: a rival straight ahead or abeam gives
// ahead or side = +-lean.
TEST_F(HudRecordTest, RivalPointerSprites) {
    struct Case {
        const char* name;
        float rival[2];
        bool lockOwn, lockRival;
        // The signs are multiplied by lean further down. Only one of the two is nonzero in each
        // case, so each sprite's movement is tested by itself.
        int ahead, side;  // for a level view
        // The x of the first sprite goes by distance and not by its drawn width: 304 at 1000, 305
        // at 3000 and 306 at 5000, also when it is 50 wide.
        float firstX;
        float w1, h1, w2, h2;
        int colour;  // 0 green, 1 yellow, 2 red, 3 yellow or red by p0
    } cases[] = {
        {"straight ahead", {0, -1000}, false, false, 1, 0, 304, 50, 100, 50, 100, 0},
        {"straight ahead, far", {0, -3000}, false, false, 1, 0, 305, 50, 100, 50, 100, 0},
        {"to the right", {1000, 0}, false, false, 0, 1, 304, 32, 64, 32, 64, 0},
        {"to the left, far away", {-5000, 0}, false, false, 0, -1, 306, 28, 56, 28, 56, 0},
        {"own lock", {0, -1000}, true, false, 1, 0, 304, 50, 100, 50, 100, 1},
        {"rival's lock", {0, -1000}, false, true, 1, 0, 304, 50, 100, 50, 100, 2},
        {"both locked", {0, -1000}, true, true, 1, 0, 304, 50, 100, 50, 100, 3},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        RaceContext* c = Race(4, 3, 1, 0, 1);
        RcrGetState(1)->pos[0] = k.rival[0];
        RcrGetState(1)->pos[2] = k.rival[1];
        // The camera is set up after the rival has been placed and before its direction is read,
        // so that the expectations and the pass use the same view.
        RcamInit(c);
        float eye[3] = {}, dir[3] = {};
        RcamGetEyeAndDir(0, eye, dir);
        // The formulas below multiply ahead and side by one common lean. That holds only without a
        // sideways part in the view direction, so any other camera ends the test here.
        ASSERT_NEAR(dir[0], 0.0f, 1e-6) << "the camera looks along -z";
        const float lean = -dir[2];
        ASSERT_GT(lean, 0.95f);
        LockTestSetTarget(0, k.lockOwn);
        LockTestSetTarget(1, k.lockRival);
        const std::vector<Quad> sprites = OfPanel(Pass(), "pointer");
        ASSERT_EQ(sprites.size(), 2u);
        const double quarter = M_PI / 2.0;
        // A quarter sine turns the share ahead into height: 0 gives 270 and 1 gives 140. The
        // second sprite goes from 320 to 520 in the same way. At a lean of 0.95 the sine is still
        // 0.997, so y is about 140.4, which is why the looser check below can allow 0.5.
        const float y1 = float(270.0 - 130.0 * std::sin(quarter * k.ahead * lean));
        const float x2 = float(320.0 + 200.0 * std::sin(quarter * k.side * lean));
        EXPECT_TRUE(Same(sprites[0].dst, {k.firstX, y1, k.w1, k.h1})) << Show(sprites[0].dst);
        EXPECT_TRUE(Same(sprites[1].dst, {x2, 240, k.w2, k.h2})) << Show(sprites[1].dst);
        // Level, the first would stand at 140 and the second at 320 or 520.
        if (k.ahead == 1) {
            EXPECT_NEAR(sprites[0].dst.y, 140.0f, 0.5f);
        }
        if (k.side == 0) {
            EXPECT_NEAR(sprites[1].dst.x, 320.0f, kTol);
        }
        // With both locks the colour flashes between yellow and red on pulse 0, read after the
        // pass, with 0.5 itself counting as yellow.
        const bool yellow = k.colour == 1 || (k.colour == 3 && HudGetPulse(0) >= 0.5f);
        for (const Quad& q : sprites) {
            EXPECT_EQ(q.flags, 28u);
            EXPECT_TRUE(Same(q.src, {0, 0, 32, 64})) << "the whole texture";
            if (k.colour == 0)
                ExpectColour(q, 0, 1, 0, 1, "green");
            else if (yellow)
                ExpectColour(q, 1, 1, 0, 1, "yellow");
            else
                ExpectColour(q, 1, 0, 0, 1, "red");
        }
    }
}

// In every frame racer 1's bar on the right comes before racer 0's mirrored bar on the left. In
// mode 3 both red backgrounds are drawn before either charge, so the four bars of that case are
// two layers of two.
TEST_F(HudRecordTest, ChargeBarColours) {
    struct Bar {
        SpriteRect dst;
        bool mirrored;
        float rgba[4];  // alpha -1: the pulse p3
    };
    constexpr float kRed[4] = {1, 0, 0, 1}, kCyan[4] = {0, 1, 1, 1}, kPale[4] = {0, 1, 1, 0.4f},
                    kPulse[4] = {1, 1, 1, -1};
    struct Case {
        const char* name;
        int mode;
        // The bar is 136 long when full. Racer 0's grows leftwards from its fixed end at 299: a
        // ratio of 0.99 gives 136 * 0.99 = 134.64, which starts at 299 - 134.64 = 164.36. Racer
        // 1's grows rightwards from 341, so half is 68.
        float ratio[2];
        std::vector<Bar> bars;
    } cases[] = {
        {"mode 3: racer 0 at 0.99, racer 1 full",
         3,
         {0.99f, 1.0f},
         {{{341, 51, 136, 20}, false, {kRed[0], kRed[1], kRed[2], kRed[3]}},
          {{163, 51, 136, 20}, true, {kRed[0], kRed[1], kRed[2], kRed[3]}},
          {{341, 51, 136, 20}, false, {kPulse[0], kPulse[1], kPulse[2], kPulse[3]}},
          {{164.36f, 51, 134.64f, 20}, true, {kCyan[0], kCyan[1], kCyan[2], kCyan[3]}}}},
        {"mode 4: no background, racer 0 full, racer 1 half",
         4,
         {1.0f, 0.5f},
         {{{341, 51, 68, 20}, false, {kPale[0], kPale[1], kPale[2], kPale[3]}},
          {{163, 51, 136, 20}, true, {kPulse[0], kPulse[1], kPulse[2], kPulse[3]}}}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Race(k.mode, 3, 1, 0, 1);
        LockTestSetCharge(0, k.ratio[0]);
        LockTestSetCharge(1, k.ratio[1]);
        std::vector<Quad> bars;
        // The bars are recognised by their strip in the gauge texture, 20 high at y 200. Position
        // is left out here, so a misplaced bar is still found and then fails below.
        for (const Quad& q : Pass())
            if (q.row == kHudRowGauge && Near(q.src.y, 200) && Near(q.src.h, 20)) bars.push_back(q);
        ASSERT_EQ(bars.size(), k.bars.size());
        for (size_t i = 0; i < bars.size(); ++i) {
            const Bar& want = k.bars[i];
            EXPECT_TRUE(Same(bars[i].dst, want.dst)) << i << " " << Show(bars[i].dst);
            // Source and destination have the same width: a shorter charge shows less of the strip
            // instead of squeezing it.
            EXPECT_TRUE(Same(bars[i].src, {120, 200, want.dst.w, 20})) << i << " " << Show(bars[i].src);
            EXPECT_EQ(bars[i].mirrorLR, want.mirrored) << i;
            ExpectColour(bars[i], want.rgba[0], want.rgba[1], want.rgba[2],
                         want.rgba[3] < 0 ? HudGetPulse(3) : want.rgba[3], "bar " + std::to_string(i));
        }
    }
}

// The wrong-way warning carries the pulses (p4, p4, 1 - p4, p1) over many
// calls: p4 = |cos a| with a stepping 6 degrees and wrapping at 180, p1 a
// triangle wave of step 0.15 that turns on the call finding it at its end.
TEST_F(HudRecordTest, PulsesInTheWrongWayColour) {
    Race(1, 3);
    RcrGetState(0)->wrongWay = 1;
    std::vector<float> p1, p4;
    // 90 calls cover three full rounds of p4, which repeats after 180 / 6 = 30 calls, and about
    // ten half periods of p1.
    for (int call = 0; call < 90; ++call) {
        std::vector<Quad> warning;
        for (const Quad& q : Pass())
            if (q.row == kHudRowBanners2 && Same(q.src, {0, 64, 224, 32})) warning.push_back(q);
        ASSERT_EQ(warning.size(), 1u);
        const Quad& q = warning[0];
        EXPECT_TRUE(Same(q.dst, {208, 240, 224, 32})) << Show(q.dst);
        EXPECT_NEAR(q.rgba[1], q.rgba[0], 1e-6);
        EXPECT_NEAR(q.rgba[2], 1.0f - q.rgba[0], 1e-6);
        p4.push_back(q.rgba[0]);
        p1.push_back(q.rgba[3]);
    }
    // The angle of the first call, a whole multiple of 6 degrees.
    auto p4At = [](size_t a) { return std::fabs(std::cos(double(a % 180) * M_PI / 180.0)); };
    // The pulses may have been advanced by earlier draws, so the phase is looked up. Two values
    // are needed because one fits two angles: 60 and 120 degrees both give 0.5, but the next call
    // gives 0.407 for the first and 0.588 for the second.
    int first = -1;
    for (int a = 0; a < 180 && first < 0; a += 6)
        if (std::fabs(p4At(a) - p4[0]) < 1e-5 && std::fabs(p4At(a + 6) - p4[1]) < 1e-5) first = a;
    ASSERT_GE(first, 0);
    for (size_t n = 0; n < p4.size(); ++n) EXPECT_NEAR(p4[n], p4At(first + 6 * n), 1e-5) << n;
    int turns = 0;
    for (size_t n = 1; n < p1.size(); ++n) {
        const float step = p1[n] - p1[n - 1];
        // A call without movement is where p1 changes direction, since it uses the whole call for
        // the turn.
        if (std::fabs(step) < 1e-6f) {
            // A turn: only at an end, and never twice in a row.
            ++turns;
            EXPECT_TRUE(p1[n] >= 1.0f - 1e-5f || p1[n] <= 1e-5f) << n << " " << p1[n];
            if (n >= 2) {
                EXPECT_GT(std::fabs(p1[n - 1] - p1[n - 2]), 0.1f) << n;
            }
        } else {
            EXPECT_NEAR(std::fabs(step), 0.15f, 1e-5) << n;
            // The end is noticed one call late, so a step may overshoot it by less than 0.15:
            // seven steps from 0 reach 1.05, and the next call turns.
            EXPECT_GT(p1[n], -0.15f - 1e-5f);
            EXPECT_LT(p1[n], 1.15f + 1e-5f);
        }
    }
    // 0 to 1 in 7 or 8 steps and a turn: 8 or 9 calls a half period.
    EXPECT_GE(turns, 9);
    EXPECT_LE(turns, 12);
}

// The start judge drawn at race timer T: lamps, sign and figure.
TEST_F(HudRecordTest, StartJudgeLampsAndPoses) {
    // The lamp cells are indexed by state: 0 before a lamp comes on, 1 during the count, 2 for all
    // three from time 0. They come on one at a time, at -90, -60 and -30.
    constexpr SpriteRect kLamp[3] = {{128, 192, 64, 64}, {64, 191, 64, 64}, {0, 192, 64, 64}};
    constexpr SpriteRect kPose[4] = {{0, 0, 256, 128}, {256, 0, 256, 128}, {0, 128, 256, 128}, {256, 128, 256, 128}};
    constexpr SpriteRect kReady = {0, 0, 256, 64}, kGo = {0, 64, 256, 64}, kStart = {0, 128, 128, 64};
    struct Step {
        int timer;
        int lamps[3];
        int pose;  // -1: no figure yet
        // The lamps slide up from 480 to 280 between ticks -105 and -98. At -100 five of the seven
        // ticks have passed, which gives 480 - 200 * 5 / 7, about 337.
        float lampY;
        float alpha;
    } steps[] = {
        {-110, {0, 0, 0}, -1, 480, 1},       {-100, {0, 0, 0}, 0, 480 - 200 * 5 / 7.0f, 1},
        {-99, {0, 0, 0}, 0, 480 - 200 * 6 / 7.0f, 1}, {-98, {0, 0, 0}, 0, 280, 1},
        {-90, {1, 0, 0}, 0, 280, 1},         {-60, {1, 1, 0}, 0, 280, 1},
        {-30, {1, 1, 1}, 0, 280, 1},         {-1, {1, 1, 1}, 1, 280, 1},
        {0, {2, 2, 2}, 2, 280, 1},           {15, {2, 2, 2}, 3, 280, 0.5f},
    };
    struct Setup {
        const char* name;
        int mode, racers, humans, kind, watched;
    } setups[] = {
        {"one view", 1, 3, 1, 0, 0},
        {"one racer", 2, 1, 1, 0, 0},
        {"split screen", 1, 2, 2, 0, 0},
        {"recorded run watching racer 1", 1, 2, 2, 1, 1},
    };
    for (const Setup& s : setups) {
        SCOPED_TRACE(s.name);
        RaceContext* c = Race(s.mode, s.racers, s.humans, s.kind);
        c->watched = s.watched;
        // A live race of two takes two passes per frame, a recorded one with two racers just one,
        // as it shows only the watched racer.
        const int passes = s.racers == 2 && s.kind == 0 ? 2 : 1;
        size_t next = 0;
        // Every tick from -120 on is drawn, not only those in the table, so the HUD meets the
        // count as in a running race. The loop ends early once the last step has been checked.
        for (int t = -120; t <= 15 && next < std::size(steps); ++t) {
            c->raceTimer = t;
            for (int p = 1; p < passes; ++p) HudDraw();
            if (steps[next].timer != t) {
                HudDraw();
                continue;
            }
            // The frame's last pass: viewport 0 in a split screen.
            const Step& k = steps[next++];
            SCOPED_TRACE(t);
            const std::vector<Quad> judge = OfPanel(Pass(), "judge");
            // The order is three lamps, the sign and then the figure, which is absent at -110 and
            // present from -100 on in the table.
            ASSERT_EQ(judge.size(), k.pose < 0 ? 4u : 5u);
            for (int i = 0; i < 3; ++i) {
                EXPECT_EQ(judge[i].row, kHudRowJudgeText);
                EXPECT_TRUE(Same(judge[i].src, kLamp[k.lamps[i]])) << i << " " << Show(judge[i].src);
                EXPECT_TRUE(Same(judge[i].dst, {209.0f + 79.0f * float(i), k.lampY, 64, 64})) << Show(judge[i].dst);
            }
            const SpriteRect sign = t < 0 ? kReady : s.racers == 1 ? kStart : kGo;
            EXPECT_TRUE(Same(judge[3].src, sign)) << Show(judge[3].src);
            // The sign is centred on 320, so the wide ones start at 192 and the narrow one for a
            // single racer at 256. It keeps 59 above the lamps and slides with them.
            EXPECT_TRUE(Same(judge[3].dst, {320 - sign.w / 2, k.lampY - 59, sign.w, 64})) << Show(judge[3].dst);
            if (k.pose >= 0) {
                EXPECT_EQ(judge[4].row, kHudRowJudgeMan);
                EXPECT_TRUE(Same(judge[4].src, kPose[k.pose])) << Show(judge[4].src);
                float y = k.lampY - 59 - 113 + 8 * HudGetPulse(1);
                // The figure drops in from -128, where its height of 128 keeps it just off the
                // screen, towards a place that is itself moving with the lamps. At -100 and pulse
                // 0 that place is 337.1 - 172 = 165.1, and the figure stands at -128 + 293.1 * 5 /
                // 7, about 81.4.
                if (t < -98) y = -128 + (y + 128) * float(t + 105) / 7.0f;
                EXPECT_TRUE(Same(judge[4].dst, {192, y, 256, 128})) << Show(judge[4].dst);
            }
            for (const Quad& q : judge) {
                EXPECT_EQ(q.flags, 28u);
                ExpectColour(q, 1, 1, 1, k.alpha, "judge colour");
            }
        }
        // Guards the loop itself: if a timer value of the table were never met, its checks would
        // be skipped without any other sign.
        EXPECT_EQ(next, std::size(steps));
    }
}

}  // namespace

namespace {

// The quads of a pass cut from one rectangle of a texture row.
std::vector<Quad> Cut(const std::vector<Quad>& quads, int row, const SpriteRect& src) {
    // Picks by artwork alone, so position, colour and mirroring remain for the caller to check,
    // and an empty result means the piece was not drawn.
    std::vector<Quad> out;
    for (const Quad& q : quads)
        if (q.row == row && Same(q.src, src)) out.push_back(q);
    return out;
}

// The result banner by the win flag, the viewed racer and the game mode.
TEST_F(HudRecordTest, ResultBanners) {
    // All banners are centred on 320: 192 + 128, 248 + 72 and 260 + 60. The two record pieces meet
    // at 280 and together span 184 to 456, which is centred as well.
    constexpr SpriteRect kWin = {0, 192, 256, 64}, kLose = {0, 128, 256, 64}, kDraw = {0, 96, 144, 48},
                         kGoal = {0, 144, 120, 48}, kGoalA = {0, 192, 96, 32}, kGoalB = {0, 224, 176, 32};
    struct Piece {
        int row;
        SpriteRect src;
        float x, y;
        bool pulsing;  // (p0, p0, p0, 1), else white
    };
    struct Case {
        const char* name;
        int mode, racers, humans;
        // The win flag is told from racer 0's side: 1 won, 0 lost, -1 drawn. Racer 1's view turns
        // the first two round. In modes 2 and 8 it means a record instead, whose two pieces pulse
        // even with key 23 at 0.
        int win, pulse;  // GameInfo keys 19 and 23
        // In a split screen pass 1 shows racer 1 and pass 2 racer 0, so the same result is read
        // once from each side.
        int passes;      // the pass read: the last of these
        std::vector<Piece> pieces;
    } cases[] = {
        {"won", 1, 3, 1, 1, 0, 1, {{kHudRowBanners, kWin, 192, 200, false}}},
        {"won, pulsing", 3, 3, 1, 1, 1, 1, {{kHudRowBanners, kWin, 192, 200, true}}},
        {"lost", 1, 3, 1, 0, 0, 1, {{kHudRowBanners, kLose, 192, 200, false}}},
        {"drawn", 4, 3, 1, -1, 1, 1, {{kHudRowBanners2, kDraw, 248, 200, true}}},
        {"racer 0 won, racer 1's view", 1, 2, 2, 1, 0, 1, {{kHudRowBanners, kLose, 192, 200, false}}},
        {"racer 0 won, racer 0's view", 1, 2, 2, 1, 0, 2, {{kHudRowBanners, kWin, 192, 200, false}}},
        {"drawn, racer 1's view", 1, 2, 2, -1, 0, 1, {{kHudRowBanners2, kDraw, 248, 200, false}}},
        {"goal with a record", 2, 1, 1, 1, 0, 1,
         {{kHudRowBanners2, kGoal, 260, 216, false},
          {kHudRowBanners2, kGoalA, 184, 152, true},
          {kHudRowBanners2, kGoalB, 280, 152, true}}},
        {"goal", 8, 2, 1, 0, 1, 1, {{kHudRowBanners2, kGoal, 260, 216, false}}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        RaceContext* c = Race(k.mode, k.racers, k.humans, 0, k.mode == 3 || k.mode == 4);
        c->decided = 1;
        GameInfoSet(19, 0, 0, k.win);
        GameInfoSet(23, 0, 0, k.pulse);
        for (int i = 1; i < k.passes; ++i) HudDraw();
        const std::vector<Quad> banner = OfPanel(Pass(), "banner");
        // The value is taken straight after the recorded pass, before another draw can move it. It
        // scales red, green and blue together and leaves alpha at 1.
        const float p0 = HudGetPulse(0);
        ASSERT_EQ(banner.size(), k.pieces.size());
        for (size_t i = 0; i < banner.size(); ++i) {
            const Piece& want = k.pieces[i];
            const Quad& q = banner[i];
            EXPECT_EQ(q.row, want.row) << i;
            EXPECT_TRUE(Same(q.src, want.src)) << i << " " << Show(q.src);
            EXPECT_TRUE(Same(q.dst, {want.x, want.y, want.src.w, want.src.h})) << i << " " << Show(q.dst);
            EXPECT_EQ(q.flags, 28u) << i;
            if (want.pulsing)
                ExpectColour(q, p0, p0, p0, 1, "pulsing");
            else
                ExpectColour(q, 1, 1, 1, 1, "white");
        }
    }
}

// The gauge cluster's frames, icons, lap panel and names: translucent in
// game mode 4 and without the lap panel's back pieces; the lap pieces pulse
// with p3 once racer 0's charge is full.
TEST_F(HudRecordTest, GaugeFramesLapPanelAndNames) {
    // Source rectangles of the pieces in the gauge texture. They are drawn at their own size, so
    // the widths and heights serve for the destinations as well.
    constexpr SpriteRect kFrame = {0, 0, 256, 48}, kBack = {0, 80, 120, 80}, kTop = {136, 72, 96, 16},
                         kLeft = {120, 88, 48, 24}, kRight = {120, 112, 64, 56}, kSlash = {184, 112, 40, 24};
    constexpr SpriteRect kName0 = {96, 168, 80, 16}, kName1 = {184, 136, 72, 16};  // mechs 0 and 1
    struct Case {
        const char* name;
        int mode, racers, humans, combat;
        float charge0;
        float frameAlpha, lapAlpha;  // lap alpha -1: p3
        bool back, rival;            // the back pieces; racer 1's icon and name
        int lapTotal;                // the glyph of the lap total
        // A split screen halves the width of the icons but keeps the edge facing the gauges: the
        // left one still ends at 64 and the right one still begins at 576.
        SpriteRect icon0, icon1;
    } cases[] = {
        {"mode 1", 1, 3, 1, 0, 0, 1, 1, true, true, 3, {0, 10, 64, 64}, {576, 10, 64, 64}},
        {"mode 3", 3, 3, 1, 1, 0.5f, 1, 1, true, true, 3, {0, 10, 64, 64}, {576, 10, 64, 64}},
        {"mode 3, full charge", 3, 3, 1, 1, 1.0f, 1, -1, true, true, 3, {0, 10, 64, 64}, {576, 10, 64, 64}},
        {"mode 4", 4, 3, 1, 1, 0.5f, 0.2f, 0.4f, false, true, 3, {0, 10, 64, 64}, {576, 10, 64, 64}},
        {"mode 4, full charge", 4, 3, 1, 1, 1.0f, 0.2f, -1, false, true, 3, {0, 10, 64, 64}, {576, 10, 64, 64}},
        {"mode 2", 2, 1, 1, 0, 0, 1, 1, true, false, 2, {0, 10, 64, 64}, {}},
        {"split screen", 1, 2, 2, 0, 0, 1, 1, true, true, 3, {32, 10, 32, 64}, {576, 10, 32, 64}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Race(k.mode, k.racers, k.humans, 0, k.combat);
        LockTestSetCharge(0, k.charge0);
        // The pass of racer 0's view (the second of a split-screen frame).
        if (k.humans == 2) HudDraw();
        const std::vector<Quad> quads = Pass();
        // An alpha of -1 stands for the pulse, which can only be filled in after the pass that
        // used it.
        const float lapAlpha = k.lapAlpha < 0 ? HudGetPulse(3) : k.lapAlpha;

        const std::vector<Quad> frames = Cut(quads, kHudRowGauge, kFrame);
        // One picture serves both sides. The right half comes first, and the mirrored left half
        // ends at 56 + 256 = 312, so both keep 8 from the middle at 320.
        ASSERT_EQ(frames.size(), 2u);
        EXPECT_TRUE(Same(frames[0].dst, {328, 29, 256, 48})) << Show(frames[0].dst);
        EXPECT_FALSE(frames[0].mirrorLR);
        EXPECT_TRUE(Same(frames[1].dst, {56, 29, 256, 48})) << Show(frames[1].dst);
        EXPECT_TRUE(frames[1].mirrorLR);
        for (const Quad& q : frames) ExpectColour(q, 1, 1, 1, k.frameAlpha, "frame");

        std::vector<Quad> icons;
        for (const Quad& q : quads)
            if (q.row >= kHudRowIcons && q.row < kHudRowIcons + kHudMechs) icons.push_back(q);
        ASSERT_EQ(icons.size(), k.rival ? 2u : 1u);
        EXPECT_EQ(icons[0].row, kHudRowIcons + 0);
        EXPECT_TRUE(Same(icons[0].dst, k.icon0)) << Show(icons[0].dst);
        EXPECT_EQ(icons[0].flags, 12u);
        if (k.rival) {
            EXPECT_EQ(icons[1].row, kHudRowIcons + 1);
            EXPECT_TRUE(Same(icons[1].dst, k.icon1)) << Show(icons[1].dst);
        }

        // The back piece, the slash and the lap total come and go together, and mode 4 has none of
        // them. The three coloured lap pieces remain in every mode tested.
        EXPECT_EQ(Cut(quads, kHudRowGauge, kBack).size(), k.back ? 1u : 0u);
        EXPECT_EQ(Cut(quads, kHudRowGauge, kSlash).size(), k.back ? 1u : 0u);
        const struct {
            SpriteRect src;
            float x, y, r, g, b;
        } lap[3] = {{kTop, 272, 21, 1, 1, 0}, {kLeft, 280, 33, 0, 1, 1}, {kRight, 295, 33, 0, 1, 0}};
        for (const auto& l : lap) {
            const std::vector<Quad> piece = Cut(quads, kHudRowGauge, l.src);
            ASSERT_EQ(piece.size(), 1u) << Show(l.src);
            EXPECT_TRUE(Same(piece[0].dst, {l.x, l.y, l.src.w, l.src.h})) << Show(piece[0].dst);
            ExpectColour(piece[0], l.r, l.g, l.b, lapAlpha, "lap piece " + Show(l.src));
        }
        int totals = 0;
        for (const Quad& q : quads) {
            if (GlyphOf(q, 3) < 0 || !Near(q.dst.y, 35)) continue;
            ++totals;
            EXPECT_EQ(GlyphOf(q, 3), k.lapTotal);
            EXPECT_TRUE(Same(q.dst, {316, 35, 35.2f, 26.4f})) << Show(q.dst);
        }
        EXPECT_EQ(totals, k.back ? 1 : 0);

        const std::vector<Quad> name0 = Cut(quads, kHudRowGauge, kName0), name1 = Cut(quads, kHudRowGauge, kName1);
        ASSERT_EQ(name0.size(), 1u);
        // Racer 0's name is right-aligned at 162, so its x depends on the width of the name: 162 -
        // 80 = 82. Racer 1's name is left-aligned at 472 whatever its width.
        EXPECT_TRUE(Same(name0[0].dst, {162 - kName0.w, 55, kName0.w, kName0.h})) << Show(name0[0].dst);
        ASSERT_EQ(name1.size(), k.rival ? 1u : 0u);
        if (k.rival) {
            EXPECT_TRUE(Same(name1[0].dst, {472, 55, kName1.w, kName1.h})) << Show(name1[0].dst);
        }
    }
}

// In a split screen the arrow counter steps once a frame, in the pass of
// racer 1's view, and lights arrow counter / 3 in both views; each view
// points its arrows at its own rival's rank.
TEST_F(HudRecordTest, RadarArrowCounterStepsInRacerOnesPass) {
    // The counter must start from 0, because the loop follows it with its own copy from there on.
    Race(1, 2, 2);
    ASSERT_EQ(HudGetRadarCounter(), 0);
    int before = 0;
    // 40 passes are 20 frames and so 20 steps, enough for the counter to wrap at 9 twice.
    for (int pass = 0; pass < 40; ++pass) {
        SCOPED_TRACE(pass);
        std::vector<Quad> arrows;
        for (const Quad& q : OfPanel(Pass(), "radar"))
            if (q.row == kHudRowGauge) arrows.push_back(q);
        const int viewer = HudGetViewedRacer();
        // Even passes show racer 1, so each frame begins with the view that steps the counter.
        ASSERT_EQ(viewer, pass % 2 == 0 ? 1 : 0);
        ASSERT_EQ(arrows.size(), 3u);
        // Racer 1 sees racer 0, who holds rank 1: arrows up.
        const bool down = viewer == 0;
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(arrows[i].mirrorTB, down) << i;
            // The step comes after the arrows are drawn, so racer 1's pass is checked against the
            // value from before it, while racer 0's pass already shows the new one. Values 0 to 2
            // light the first arrow, 3 to 5 the second and 6 to 8 the third.
            if (i == before / 3)
                ExpectColour(arrows[i], 0, 0.8f, 0, 1, "lit arrow " + std::to_string(i));
            else
                ExpectColour(arrows[i], 0.3f, 0.3f, 0.3f, 1, "grey arrow " + std::to_string(i));
        }
        const int after = HudGetRadarCounter();
        EXPECT_EQ(after, viewer == 1 ? (before + 1) % 9 : before);
        before = after;
    }
}

}  // namespace
