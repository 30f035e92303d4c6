/*
 * Synthesises game sounds from sines and seeded noise and writes them as 16-bit WAV files at one
 * fixed rate. File names come from the shared sound tables; an effect's name picks its recipe,
 * while a music row picks a tune description that is rendered beat by beat. Recipes add layers
 * into a buffer of doubles, which becomes clamped integers only at the end. Noise starts from
 * fixed seeds, so each run repeats the same sequences. One-shot layers grow the buffer themselves,
 * but loop layers take their length from it, so it must be sized first.
 */
#include "tools/lib/soundgen.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <map>

#include "k3/shell/sound.h"

namespace {
constexpr int kRate = 22050;
constexpr double kTau = 2.0 * M_PI;

using Buf = std::vector<double>;

// Rounds to the nearest frame: 0.25 s is 5512.5 frames and gives 5513.
int Frames(double seconds) { return int(std::lround(seconds * kRate)); }

// Name of a table path: ".\Data\Se\blade.wav" -> "blade".
std::string BaseName(const char* path) {
    std::string s(path);
    // Without a backslash, find_last_of gives npos, and npos + 1 wraps to 0, which keeps the whole
    // string. The next line drops four characters, so the extension has to be a dot and three
    // letters.
    s = s.substr(s.find_last_of('\\') + 1);
    return s.substr(0, s.size() - 4);
}

// A linear congruential generator that relies on uint32_t wrapping. Next drops the low 8 bits,
// which vary least in such a generator, and scales the other 24 to the range -1 up to but not
// including 1.
struct Noise {
    uint32_t state;
    double Next() {
        state = state * 1664525u + 1013904223u;
        return double(state >> 8) / double(1u << 23) - 1.0;
    }
};

// A decaying note: linear attack, exponential decay, linear fade to zero at
// its end so nothing is cut off.
double NoteEnv(int i, int n, double decay) {
    // The caps of a quarter of the note keep attack and fade from overlapping in short notes.
    // Below four frames both are 0, and the tests below then skip the divisions by them.
    const int attack = std::min(n / 4, Frames(0.004));
    const int fade = std::min(n / 4, Frames(0.01));
    const double t = double(i) / kRate;
    double e = std::exp(-decay * t);
    if (i < attack) e *= double(i) / attack;
    if (i >= n - fade) e *= double(n - i) / fade;
    return e;
}

// Sine sweeping f0 -> f1 over its length.
void Tone(Buf* b, double start, double dur, double f0, double f1, double amp, double decay = 0) {
    const int s = Frames(start), n = Frames(dur);
    // The buffer only grows and samples are added, so calls can overlap to mix layers or start
    // later to form a sequence.
    if (int(b->size()) < s + n) b->resize(size_t(s + n), 0.0);
    // The phase is summed frame by frame from the current frequency. Computing it as frequency
    // times time would make a sweep run past f1.
    double phase = 0;
    for (int i = 0; i < n; ++i) {
        const double f = f0 + (f1 - f0) * i / n;
        (*b)[size_t(s + i)] += amp * NoteEnv(i, n, decay) * std::sin(phase);
        phase += kTau * f / kRate;
    }
}

// Noise through a one-pole low-pass (0 < smooth < 1: lower is darker).
void Hiss(Buf* b, double start, double dur, double amp, double decay, double smooth,
          uint32_t seed) {
    const int s = Frames(start), n = Frames(dur);
    if (int(b->size()) < s + n) b->resize(size_t(s + n), 0.0);
    Noise rng{seed};
    double y = 0;
    for (int i = 0; i < n; ++i) {
        // The output moves a fraction smooth of the way towards each new random value, so a small
        // fraction evens out fast changes and leaves the low rumble.
        y += smooth * (rng.Next() - y);
        (*b)[size_t(s + i)] += amp * NoteEnv(i, n, decay) * y;
    }
}

// Loops: every partial and every modulation has a whole number of cycles in
// the loop's length, so the last frame runs into the first.
double Whole(double hz, int frames) {
    // Rounds to whole cycles, at least one, and converts back to Hz. For 7 Hz in an 11025-frame
    // loop, 3.5 cycles become 4, so the result is 8 Hz.
    return std::max(1.0, std::round(hz * frames / kRate)) * kRate / frames;
}

// A partial with vibrato (depth in Hz) and tremolo (0..1).
void LoopPartial(Buf* b, double hz, double amp, double vibHz = 0, double vibDepth = 0,
                 double tremHz = 0, double trem = 0, double phase0 = 0) {
    // The loop's length is the buffer's present size, so an empty buffer would stay silent.
    const int n = int(b->size());
    const double f = Whole(hz, n);
    const double fv = vibHz > 0 ? Whole(vibHz, n) : 0;
    const double ft = tremHz > 0 ? Whole(tremHz, n) : 0;
    for (int i = 0; i < n; ++i) {
        const double t = double(i) / kRate;
        double p = kTau * f * t + phase0;
        // Dividing the depth by the vibrato rate turns a swing in Hz into a swing in phase: the
        // slope of this term is at most vibDepth cycles a second.
        if (fv > 0) p += vibDepth / fv * std::sin(kTau * fv * t);
        // The gain moves between 1 and 1 - trem; a trem of 0.6 dips to 0.4. With no tremolo rate
        // the cosine stays 1 and the gain is 1.
        const double a = 1.0 - trem * 0.5 * (1.0 - std::cos(kTau * ft * t));
        (*b)[size_t(i)] += amp * a * std::sin(p);
    }
}

// Periodic noise: many partials with scattered phases.
void LoopRumble(Buf* b, double lo, double hi, int partials, double amp, uint32_t seed) {
    Noise rng{seed};
    for (int k = 0; k < partials; ++k) {
        // The partials start at lo and stop one step short of hi. Dividing by the square root of
        // their number keeps the loudness roughly steady whatever the count, and the last factor
        // makes higher partials quieter.
        const double hz = lo + (hi - lo) * k / partials;
        LoopPartial(b, hz, amp / std::sqrt(double(partials)) * (1.0 - 0.6 * k / partials), 0, 0, 0,
                    0, kTau * (rng.Next() + 1.0));
    }
}

// The same one-shot pattern repeated to fill a loop.
void Repeat(Buf* b, const Buf& one, int period) {
    // The pattern must hold at least period frames, which is why callers pad it with resize first.
    for (size_t i = 0; i < b->size(); ++i) (*b)[i] += one[i % size_t(period)];
}

Buf Sized(double seconds) { return Buf(size_t(Frames(seconds)), 0.0); }

// Builds the samples of one named effect. One-shots let Tone and Hiss set the length, while loops
// either size the buffer first or pad a pattern with silence to an exact period. A name without a
// branch returns an empty buffer.
Buf MakeEffect(const std::string& name) {
    Buf b;
    if (name == "blade") {
        Hiss(&b, 0, 0.3, 0.7, 6, 0.35, 11);
        Tone(&b, 0, 0.3, 2200, 500, 0.25, 8);
    } else if (name == "cancel") {
        Tone(&b, 0, 0.08, 660, 660, 0.6);
        Tone(&b, 0.09, 0.12, 440, 440, 0.6, 10);
    } else if (name == "carsol") {
        Tone(&b, 0, 0.05, 1320, 1320, 0.5, 20);
    } else if (name == "count1") {
        Tone(&b, 0, 0.25, 880, 880, 0.6, 4);
    } else if (name == "count2") {
        Tone(&b, 0, 0.6, 1760, 1760, 0.6, 3);
    } else if (name == "crash") {
        Hiss(&b, 0, 0.4, 0.8, 9, 0.5, 21);
        Tone(&b, 0, 0.3, 90, 40, 0.6, 8);
    } else if (name == "drift1") {
        b = Sized(0.5);
        // The octave partial gets twice the vibrato depth as well as twice the pitch, so the two
        // stay in a 2:1 ratio through the whole swing.
        LoopPartial(&b, 1400, 0.35, 12, 60);
        LoopPartial(&b, 2800, 0.12, 12, 120);
        LoopRumble(&b, 2000, 4000, 24, 0.1, 31);
    } else if (name == "drift2") {
        b = Sized(0.5);
        LoopPartial(&b, 900, 0.35, 7, 40);
        LoopPartial(&b, 1800, 0.1, 7, 80);
        LoopRumble(&b, 1200, 2600, 24, 0.1, 32);
    } else if (name == "explosion") {
        Hiss(&b, 0, 1.0, 0.9, 3.5, 0.15, 41);
        Tone(&b, 0, 0.6, 60, 30, 0.7, 4);
    } else if (name == "gun") {
        // 15 shots a second make a period of 1470 frames. The longest layer lasts 882, so the
        // resize below adds a gap and cuts nothing, and six periods make a loop of 8820 frames, or
        // 0.4 s.
        const int period = Frames(1.0 / 15);
        Buf one;
        Hiss(&one, 0, 0.03, 0.8, 60, 0.6, 51);
        Tone(&one, 0, 0.04, 160, 90, 0.5, 40);
        one.resize(size_t(period), 0.0);
        b = Buf(size_t(period * 6), 0.0);
        Repeat(&b, one, period);
    } else if (name == "lockon") {
        const int period = Frames(0.25);
        Buf one;
        Tone(&one, 0, 0.1, 2000, 2000, 0.45);
        one.resize(size_t(period), 0.0);
        b = Buf(size_t(period), 0.0);
        Repeat(&b, one, period);
    } else if (name == "ok") {
        Tone(&b, 0, 0.07, 660, 660, 0.6);
        Tone(&b, 0.08, 0.15, 990, 990, 0.6, 8);
    } else if (name == "riful") {
        Hiss(&b, 0, 0.15, 0.9, 30, 0.7, 61);
        Tone(&b, 0, 0.12, 300, 100, 0.5, 20);
    } else if (name == "step_l") {
        Tone(&b, 0, 0.25, 60, 40, 0.8, 12);
        Hiss(&b, 0, 0.06, 0.25, 40, 0.1, 71);
    } else if (name == "step_m") {
        Tone(&b, 0, 0.18, 95, 60, 0.7, 16);
        Hiss(&b, 0, 0.05, 0.25, 50, 0.2, 72);
    } else if (name == "step_s") {
        Tone(&b, 0, 0.12, 150, 95, 0.6, 22);
        Hiss(&b, 0, 0.04, 0.25, 60, 0.3, 73);
    } else if (name == "warning1") {
        // The second tone starts on the frame where the first ends. Both fade at their edges, so
        // the change of pitch and the wrap to the start do not click.
        const int half = Frames(0.5);
        Buf one;
        Tone(&one, 0, 0.5, 880, 880, 0.5);
        Tone(&one, 0.5, 0.5, 660, 660, 0.5);
        one.resize(size_t(2 * half), 0.0);
        b = one;
    } else if (name == "warning2") {
        Buf one;
        Tone(&one, 0, 0.25, 1200, 1200, 0.4);
        Tone(&one, 0, 0.25, 3600, 3600, 0.12);
        Tone(&one, 0.25, 0.25, 1000, 1000, 0.4);
        Tone(&one, 0.25, 0.25, 3000, 3000, 0.12);
        one.resize(size_t(Frames(0.5)), 0.0);
        b = one;
    } else if (name == "max") {
        Tone(&b, 0, 0.5, 400, 1600, 0.5, 1);
    } else if (name == "lasaerbarcan") {
        b = Sized(0.5);
        // The three partials share one tremolo rate and depth, so they pulse together, 8 times in
        // the half second.
        LoopPartial(&b, 220, 0.35, 0, 0, 16, 0.6);
        LoopPartial(&b, 330, 0.2, 0, 0, 16, 0.6);
        LoopPartial(&b, 440, 0.15, 0, 0, 16, 0.6);
    } else if (name == "kaden") {
        b = Sized(0.5);
        LoopPartial(&b, 600, 0.35, 20, 200);
        LoopPartial(&b, 1200, 0.1, 20, 400);
    } else if (name == "vexifly") {
        b = Sized(1.0);
        LoopPartial(&b, 80, 0.3, 0, 0, 3, 0.3);
        LoopPartial(&b, 160, 0.2, 0, 0, 3, 0.3);
        LoopPartial(&b, 240, 0.1, 0, 0, 3, 0.3);
        LoopRumble(&b, 300, 1800, 48, 0.25, 81);
    } else if (name == "sniper") {
        Hiss(&b, 0, 0.05, 0.9, 40, 0.8, 91);
        Tone(&b, 0, 0.6, 1200, 800, 0.35, 5);
    } else if (name == "autosel") {
        Buf one;
        Tone(&one, 0, 0.06, 1000, 1000, 0.4);
        // The beep ends well before the half second is up; the padding below supplies the silence
        // before the loop starts again.
        Tone(&one, 0.25, 0.06, 1500, 1500, 0.4);
        one.resize(size_t(Frames(0.5)), 0.0);
        b = one;
    } else if (name == "ready22khz") {
        // The three notes of a C major chord at 0.25 each, so their sum cannot pass 0.75 of full
        // scale.
        for (double f : {523.25, 659.25, 783.99}) Tone(&b, 0, 0.6, f, f, 0.25, 3);
    } else if (name == "se01") {
        Tone(&b, 0, 0.4, 1568, 1568, 0.35, 6);
        Tone(&b, 0, 0.4, 2093, 2093, 0.25, 8);
    }
    return b;
}

// Interleaves left and right for two channels; without a right buffer the left one is doubled. A
// right buffer must be at least as long as b.
std::vector<int16_t> ToPcm(const Buf& b, int channels, const Buf* right = nullptr) {
    std::vector<int16_t> out;
    out.reserve(b.size() * size_t(channels));
    const auto conv = [](double v) {
        // 1.0 maps to 32767. Layers may add up to more than that, and the clamp flattens such
        // peaks where a plain cast would wrap them to the opposite sign.
        return int16_t(std::clamp(std::lround(v * 32767.0), -32768L, 32767L));
    };
    for (size_t i = 0; i < b.size(); ++i) {
        out.push_back(conv(b[i]));
        if (channels == 2) out.push_back(conv(right ? (*right)[i] : b[i]));
    }
    return out;
}

// Music: a melody and a bass over a beat, one loop of whole bars.
struct Tune {
    // Tempo as a whole number of frames, so beats and the loop's end fall on exact frames: 11025
    // is half a second, or 120 beats a minute.
    int framesPerBeat;
    int root;          // MIDI note of the key
    bool minor;
    int progression[4];// scale degrees of the bars' chords
    uint32_t seed;     // the melody's choices
};
constexpr Tune kTunes[kSysMusicRows] = {
    {11025, 60, false, {0, 4, 5, 3}, 1},   // menu
    {9450, 57, true, {0, 5, 3, 4}, 2},
    {10500, 62, false, {0, 3, 4, 0}, 3},
    {9800, 55, true, {0, 6, 5, 4}, 4},
    {12600, 64, false, {0, 5, 1, 4}, 5},
    {9600, 59, true, {0, 3, 6, 4}, 6},
    {10000, 53, true, {0, 1, 0, 4}, 7},
    {14700, 65, false, {0, 3, 0, 4}, 8},   // ending
};

// Note 69 is 440 Hz and every 12 notes double it, so note 57 is 220 Hz.
double NoteHz(int midi) { return 440.0 * std::pow(2.0, (midi - 69) / 12.0); }

int ScaleNote(const Tune& t, int degree) {
    static const int kMajor[7] = {0, 2, 4, 5, 7, 9, 11};
    static const int kMinor[7] = {0, 2, 3, 5, 7, 8, 10};
    // Rounds down for negative degrees too, where plain division would round towards zero. Degree
    // -1 gives octave -1 and d = 6, the last note of the scale below the root.
    const int octave = degree >= 0 ? degree / 7 : (degree - 6) / 7;
    const int d = degree - octave * 7;
    return t.root + 12 * octave + (t.minor ? kMinor : kMajor)[d];
}

// Renders 12 bars of four beats, so the four chords go round three times. Drums, bass and melody
// are added straight into two buffers of the final length.
ToolSound MakeTune(const Tune& t) {
    const int bars = 12;
    const int beats = bars * 4;
    const size_t frames = size_t(t.framesPerBeat) * beats;
    Buf left(frames, 0.0), right(frames, 0.0);
    const double beat = double(t.framesPerBeat) / kRate;
    // The multiplication wraps and spreads the small seeds over the 32-bit range, so the tunes'
    // generators start far apart.
    Noise rng{t.seed * 2654435761u};
    // Every note ends inside the loop, so its end is silent and wraps cleanly.
    const auto add = [&](Buf* a, Buf* b2, double start, double dur, double hz, double amp,
                         double decay, double panLeft) {
        Buf n;
        Tone(&n, 0, dur, hz, hz, amp, decay);
        // The octave above, at a quarter of the level and fading faster, makes the note bright at
        // its start and softer after it.
        Tone(&n, 0, dur, hz * 2, hz * 2, amp * 0.25, decay * 1.5);
        const size_t s = size_t(Frames(start));
        for (size_t i = 0; i < n.size() && s + i < frames; ++i) {
            (*a)[s + i] += n[i] * panLeft;
            (*b2)[s + i] += n[i] * (1.0 - panLeft);
        }
    };
    for (int bar = 0; bar < bars; ++bar) {
        const int chord = t.progression[bar % 4];
        for (int q = 0; q < 4; ++q) {
            const double at = (bar * 4 + q) * beat;
            // Beat: kick on 1 and 3, snare on 2 and 4, a hat on every half beat.
            Buf drum;
            if (q % 2 == 0)
                Tone(&drum, 0, beat * 0.5, 110, 45, 0.5, 10);
            else
                Hiss(&drum, 0, beat * 0.4, 0.3, 14, 0.5, uint32_t(bar * 4 + q + 1));
            Buf hat;
            Hiss(&hat, 0, 0.04, 0.12, 60, 0.9, 7);
            const size_t s = size_t(Frames(at));
            for (size_t i = 0; i < drum.size() && s + i < frames; ++i) {
                left[s + i] += drum[i] * 0.5;
                right[s + i] += drum[i] * 0.5;
            }
            for (int h = 0; h < 2; ++h) {
                // The product is taken before the halving, so h = 1 lands half a beat on: 5512
                // frames for a beat of 11025.
                const size_t hs = s + size_t(h * t.framesPerBeat / 2);
                for (size_t i = 0; i < hat.size() && hs + i < frames; ++i) {
                    left[hs + i] += hat[i] * 0.3;
                    right[hs + i] += hat[i] * 0.7;
                }
            }
            // Bass: the chord's root, an octave jump on the off beats.
            const int bassNote = ScaleNote(t, chord) - 24 + (q % 2) * 12;
            add(&left, &right, at, beat * 0.9, NoteHz(bassNote), 0.35, 3, 0.5);
            // Melody: chord tones and steps, two notes a beat.
            for (int e = 0; e < 2; ++e) {
                // Next is spread evenly from -1 to 1, so one slot in five is a rest. A rest uses
                // one draw and a note two, so an added or removed draw changes the rest of the
                // melody.
                if (rng.Next() < -0.6) continue;  // a rest now and then
                const int pick = int((rng.Next() + 1.0) * 2.5);  // 0..4
                // Picks 0, 1 and 2 give the chord's root, third and fifth; 3 gives the step above
                // the root and 4 the third again. The 7 lifts the line an octave.
                const int degree = chord + (pick < 3 ? pick * 2 : pick - 2) + 7;
                add(&left, &right, at + e * beat / 2, beat * 0.45, NoteHz(ScaleNote(t, degree)),
                    0.22, 4, 0.65);
            }
        }
    }
    ToolSound out;
    out.format = {kRate, 2, 16};
    out.loop = true;
    std::vector<int16_t> l = ToPcm(left, 1), r = ToPcm(right, 1);
    out.samples.reserve(frames * 2);
    for (size_t i = 0; i < frames; ++i) out.samples.insert(out.samples.end(), {l[i], r[i]});
    return out;
}

// Makes and writes one sound at a time, so names[i] must belong to make(i). Stops at the first
// failure; written is added to, not cleared, and then lists the files finished before it.
bool WriteAll(const std::string& dir, const std::vector<std::string>& names,
              const std::function<ToolSound(size_t)>& make, std::vector<std::string>* written,
              std::string* error) {
    for (size_t i = 0; i < names.size(); ++i) {
        const ToolSound s = make(i);
        const std::string file = names[i] + ".wav";
        if (!ToolWriteWav(dir + "/" + file, s.format, s.samples)) {
            if (error) *error = "cannot write " + dir + "/" + file;
            return false;
        }
        if (written) written->push_back(file);
    }
    return true;
}
}  // namespace

std::vector<std::string> ToolSoundEffectNames() {
    std::vector<std::string> names;
    for (const SysSeRow& row : SysSeTable) {
        const std::string n = BaseName(row.path);
        // Several rows may use one file. The linear search drops repeats and keeps the order of
        // first appearance.
        if (std::find(names.begin(), names.end(), n) == names.end()) names.push_back(n);
    }
    return names;
}

// Repeats are kept here, because ToolWriteMusic uses a name's position as its row number.
std::vector<std::string> ToolMusicNames() {
    std::vector<std::string> names;
    for (const char* path : SysMusicTable) names.push_back(BaseName(path));
    return names;
}

ToolSound ToolMakeSoundEffect(const std::string& name) {
    ToolSound s;
    s.format = {kRate, 1, 16};
    // The loop flag comes from the table, not from the recipe; if several rows share the name, the
    // last one decides.
    for (const SysSeRow& row : SysSeTable)
        if (BaseName(row.path) == name) s.loop = row.kind == kSysSeLoop;
    s.samples = ToPcm(MakeEffect(name), 1);
    return s;
}

ToolSound ToolMakeMusic(int row) {
    // Guards the index into kTunes.
    if (row < 0 || row >= kSysMusicRows) return ToolSound{};
    return MakeTune(kTunes[row]);
}

bool ToolWriteSoundEffects(const std::string& dir, std::vector<std::string>* written,
                           std::string* error) {
    const std::vector<std::string> names = ToolSoundEffectNames();
    // The lambda holds names by reference, which works because WriteAll finishes before names goes
    // out of scope.
    return WriteAll(
        dir, names, [&](size_t i) { return ToolMakeSoundEffect(names[i]); }, written, error);
}

bool ToolWriteMusic(const std::string& dir, std::vector<std::string>* written, std::string* error) {
    return WriteAll(
        dir, ToolMusicNames(), [](size_t i) { return ToolMakeMusic(int(i)); }, written, error);
}
