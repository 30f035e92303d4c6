/*
 * Computes water, shadow, smoke and snow textures from formulas and writes each to its own file.
 * Every maker starts from a zeroed image, evaluates sines, lattice noise or distances, and
 * converts the results from 0..1 to bytes. The random values depend only on lattice position and
 * fixed seeds, so a given size yields the same picture each time. The writer builds all the images
 * first, then saves them in order until one fails.
 */
#include "tools/lib/envart.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {
constexpr double kPi = 3.14159265358979323846;

// channels must agree with format, 4 for GL_RGBA and 2 for GL_LUMINANCE_ALPHA, since it sets the
// buffer size. The shadow writes only alpha and gets its black from the zero fill.
ToolImage Blank(uint32_t size, uint32_t format, int channels) {
    ToolImage im;
    im.width = im.height = size;
    im.format = format;
    im.type = GL_UNSIGNED_BYTE;
    im.pixels.assign(size_t(size) * size * channels, 0);
    return im;
}

// Clamping first lets callers overshoot, as the water's crests do; adding 0.5 rounds to nearest,
// so 0.5 gives 128.
uint8_t Byte(double v) { return uint8_t(std::clamp(v, 0.0, 1.0) * 255.0 + 0.5); }

// A repeatable pseudo-random value 0..1 per lattice point.
double Hash(int x, int y, int seed) {
    uint32_t h = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u + uint32_t(seed) * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return double((h ^ (h >> 16)) & 0xFFFF) / 65535.0;
}

// Smooth value noise on a lattice of period cells, so it tiles.
double Noise(double x, double y, int period, int seed) {
    const int x0 = int(std::floor(x)), y0 = int(std::floor(y));
    const double fx = x - x0, fy = y - y0;
    const double sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
    auto at = [&](int i, int j) {
        // The % operator keeps the sign of its left operand, so -1 % 8 is -1; adding the period
        // and reducing again gives 7.
        return Hash(((i % period) + period) % period, ((j % period) + period) % period, seed);
    };
    const double a = at(x0, y0) + (at(x0 + 1, y0) - at(x0, y0)) * sx;
    const double b = at(x0, y0 + 1) + (at(x0 + 1, y0 + 1) - at(x0, y0 + 1)) * sx;
    return a + (b - a) * sy;
}

// Needs edge0 < edge1, as equal edges would divide by zero. Callers subtract the result from 1 to
// get a falloff.
double Smooth(double edge0, double edge1, double x) {
    const double t = std::clamp((x - edge0) / (edge1 - edge0), 0.0, 1.0);
    return t * t * (3 - 2 * t);
}
}  // namespace

ToolImage ToolMakeWaterImage(uint32_t size) {
    ToolImage im = Blank(size, GL_RGBA, 4);
    for (uint32_t y = 0; y < size; ++y) {
        for (uint32_t x = 0; x < size; ++x) {
            const double u = double(x) / size, v = double(y) / size;
            // Whole periods across the tile keep the seams invisible.
            const double wave = 0.5 + 0.25 * std::sin(2 * kPi * (3 * u + 2 * v)) +
                                0.25 * std::sin(2 * kPi * (5 * v - u + 0.3 * std::sin(2 * kPi * 2 * u)));
            // The factor 8 equals the period, so lattice column 8 at u = 1 wraps to column 0 and
            // the grain meets itself.
            const double grain = Noise(u * 8, v * 8, 8, 7);
            const double light = 0.65 * wave + 0.35 * grain;
            const double crest = Smooth(0.78, 0.95, light);
            uint8_t* p = &im.pixels[(size_t(y) * size + x) * 4];
            p[0] = Byte(0.10 + 0.25 * light + 0.6 * crest);
            p[1] = Byte(0.35 + 0.30 * light + 0.5 * crest);
            p[2] = Byte(0.55 + 0.35 * light + 0.3 * crest);
            p[3] = Byte(0.80 + 0.20 * crest);
        }
    }
    return im;
}

ToolImage ToolMakeShadowImage(uint32_t size) {
    ToolImage im = Blank(size, GL_RGBA, 4);
    for (uint32_t y = 0; y < size; ++y) {
        for (uint32_t x = 0; x < size; ++x) {
            const double u = (x + 0.5) / size * 2 - 1, v = (y + 0.5) / size * 2 - 1;
            const double r = std::sqrt(u * u + v * v);
            // Dark under the body, fading out well before the border.
            const double a = 0.85 * (1 - Smooth(0.35, 0.95, r));
            uint8_t* p = &im.pixels[(size_t(y) * size + x) * 4];
            // At size 64 the border texels already lie past the fade, at r of 0.984 or more. The
            // forced 0 matters for small sizes such as 8, where r drops to about 0.88.
            p[3] = (x == 0 || y == 0 || x + 1 == size || y + 1 == size) ? 0 : Byte(a);
        }
    }
    return im;
}

ToolImage ToolMakeSmokeImage(uint32_t size) {
    ToolImage im = Blank(size, GL_LUMINANCE_ALPHA, 2);
    for (uint32_t y = 0; y < size; ++y) {
        for (uint32_t x = 0; x < size; ++x) {
            const double u = (x + 0.5) / size, v = (y + 0.5) / size;
            const double dx = u * 2 - 1, dy = v * 2 - 1;
            const double r = std::sqrt(dx * dx + dy * dy);
            const double billow = 0.6 * Noise(u * 6, v * 6, 6, 11) + 0.4 * Noise(u * 13, v * 13, 13, 5);
            // The ragged rim: the noise pushes the edge in and out.
            const double edge = 0.55 + 0.35 * billow;
            // With billow 0 the fade runs from r = 0.20 to 0.55, with billow 1 from 0.55 to 0.90,
            // so alpha reaches 0 before the border.
            const double a = (1 - Smooth(edge - 0.35, edge, r)) * (0.45 + 0.55 * billow);
            uint8_t* p = &im.pixels[(size_t(y) * size + x) * 2];
            p[0] = Byte(0.75 + 0.25 * billow);
            p[1] = r >= 1.0 ? 0 : Byte(a);
        }
    }
    return im;
}

ToolImage ToolMakeSnowImage(uint32_t size) {
    ToolImage im = Blank(size, GL_RGBA, 4);
    for (size_t i = 0; i < im.pixels.size(); i += 4) im.pixels[i] = im.pixels[i + 1] = im.pixels[i + 2] = 255;
    // One flake per 96 texels: 42 at size 64, none below size 10.
    const int flakes = int(size * size / 96);
    for (int f = 0; f < flakes; ++f) {
        const double cx = Hash(f, 1, 3) * size, cy = Hash(f, 2, 3) * size;
        const double radius = 0.8 + 2.2 * Hash(f, 3, 3);
        // The box must hold the whole flake: radius 2.9 gives 4, which also covers the fraction
        // that int(cx) drops.
        const int reach = int(radius) + 2;
        for (int y = int(cy) - reach; y <= int(cy) + reach; ++y) {
            for (int x = int(cx) - reach; x <= int(cx) + reach; ++x) {
                // Wrapped, so the flakes tile.
                const int wx = ((x % int(size)) + int(size)) % int(size);
                const int wy = ((y % int(size)) + int(size)) % int(size);
                const double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
                const double a = 1 - Smooth(radius * 0.4, radius, d);
                uint8_t& alpha = im.pixels[(size_t(wy) * size + wx) * 4 + 3];
                // Where flakes overlap the stronger alpha wins, so a later flake's faint rim
                // cannot erase an earlier core.
                alpha = std::max(alpha, Byte(a));
            }
        }
    }
    return im;
}

bool ToolWriteEnvArt(const std::string& folder, std::vector<std::string>* written,
                     std::string* error) {
    const struct {
        const char* name;
        bool pack;
        ToolImage image;
    } files[] = {
        {"WATAR.tex", true, ToolMakeWaterImage(128)},
        {"_k2_shadow.tex", true, ToolMakeShadowImage(64)},
        {"wvk2.tex", false, ToolMakeSmokeImage(64)},
        {"snow.tex", false, ToolMakeSnowImage(64)},
    };
    for (const auto& f : files) {
        const std::string path = folder + "/" + f.name;
        const bool ok = f.pack ? ToolWriteTexturePack(path, {f.image}) : ToolWriteTexture(path, f.image);
        // Files saved before a failure stay listed in written; either pointer may be null.
        if (!ok) {
            if (error) *error = "cannot write " + path;
            return false;
        }
        if (written) written->push_back(f.name);
    }
    return true;
}
