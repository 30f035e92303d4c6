#include "tools/lib/effectgen.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>

namespace {

constexpr int kSize = kToolEffectSheetSize;
constexpr int kCell = kSize / 4;
constexpr double kPi = 3.14159265358979323846;

struct Rgba {
    double r = 0, g = 0, b = 0, a = 0;
};

ToolImage Blank(int size = kSize) { return ToolSolidImage(uint32_t(size), uint32_t(size), 0); }

uint8_t Byte(double v) { return uint8_t(std::lround(std::clamp(v, 0.0, 1.0) * 255.0)); }

void Put(ToolImage* im, int x, int y, const Rgba& c) {
    uint8_t* p = &im->pixels[(size_t(y) * im->width + x) * 4];
    p[0] = Byte(c.r);
    p[1] = Byte(c.g);
    p[2] = Byte(c.b);
    p[3] = Byte(c.a);
}

// Paints a rectangle of cells; the function gets u, v in -1..1 across it.
void Paint(ToolImage* im, int col, int row, int cols, int rows,
           const std::function<Rgba(double, double)>& f) {
    const int w = cols * kCell, h = rows * kCell;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const double u = (x + 0.5) / w * 2.0 - 1.0, v = (y + 0.5) / h * 2.0 - 1.0;
            Put(im, col * kCell + x, row * kCell + y, f(u, v));
        }
}
void PaintCell(ToolImage* im, int cell, const std::function<Rgba(double, double)>& f) {
    Paint(im, cell % 4, cell / 4, 1, 1, f);
}

// Smooth value noise on a lattice, 0..1; the same everywhere for a seed.
double Hash(int x, int y, int seed) {
    uint32_t h = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u + uint32_t(seed) * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return double((h ^ (h >> 16)) & 0xFFFF) / 65535.0;
}
double Noise(double x, double y, int seed) {
    const int ix = int(std::floor(x)), iy = int(std::floor(y));
    const double fx = x - ix, fy = y - iy;
    const double sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
    const double a = Hash(ix, iy, seed), b = Hash(ix + 1, iy, seed);
    const double c = Hash(ix, iy + 1, seed), d = Hash(ix + 1, iy + 1, seed);
    return (a + (b - a) * sx) + ((c + (d - c) * sx) - (a + (b - a) * sx)) * sy;
}
double Cloud(double u, double v, int seed) {
    return 0.5 * Noise(u * 3 + 7, v * 3 + 7, seed) + 0.3 * Noise(u * 6 + 3, v * 6 + 3, seed + 1) +
           0.2 * Noise(u * 12 + 1, v * 12 + 1, seed + 2);
}

// 1 inside r0, falling smoothly to 0 at r1.
double Fall(double d, double r0, double r1) {
    if (d <= r0) return 1.0;
    if (d >= r1) return 0.0;
    const double t = (d - r0) / (r1 - r0);
    return 1.0 - t * t * (3 - 2 * t);
}

Rgba Mix(const Rgba& a, const Rgba& b, double t) {
    t = std::clamp(t, 0.0, 1.0);
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

// A round glow: hot core of colour core, rim of colour rim.
Rgba Glow(double u, double v, Rgba core, Rgba rim, double radius) {
    const double d = std::sqrt(u * u + v * v);
    Rgba c = Mix(core, rim, d / radius);
    c.a = Fall(d, radius * 0.15, radius);
    return c;
}

// A flare with rays: glow plus a cross of thin spikes.
Rgba Flare(double u, double v, Rgba core, Rgba rim, double radius, int rays, double turn) {
    const double d = std::sqrt(u * u + v * v);
    Rgba c = Glow(u, v, core, rim, radius * 0.6);
    const double a = std::atan2(v, u) + turn;
    const double spike = std::pow(std::abs(std::cos(a * rays / 2.0)), 40.0) * Fall(d, 0.0, radius);
    c = Mix(c, core, spike);
    c.a = std::max(c.a, spike);
    return c;
}

const Rgba kWhite{1, 1, 1, 1};
const Rgba kHotYellow{1, 0.95, 0.7, 1};
const Rgba kOrange{1, 0.55, 0.15, 1};
const Rgba kCyan{0.45, 0.85, 1, 1};
const Rgba kBlue{0.3, 0.45, 1, 1};
const Rgba kViolet{0.75, 0.4, 1, 1};

// A band across u: bright core at u = 0, soft edges, a light shimmer along v.
Rgba Band(double u, double v, Rgba core, Rgba edge, int seed) {
    const double d = std::abs(u);
    const double shimmer = 0.85 + 0.15 * Noise(u * 4 + 9, v * 8 + 9, seed);
    Rgba c = Mix(core, edge, d * 1.4);
    c.a = Fall(d, 0.12, 0.95) * shimmer;
    return c;
}

}  // namespace

ToolImage ToolMakeEffectAtlas() {
    ToolImage im = Blank();
    // Cell 0: the shot glow and smoke puff. Its border stays clear (the
    // puff's coordinates stop short of it).
    PaintCell(&im, 0, [](double u, double v) {
        const double d = std::sqrt(u * u + v * v);
        const double cloud = Cloud(u, v, 11);
        Rgba c = Mix(kWhite, Rgba{0.85, 0.85, 0.82, 1}, d * 1.2);
        c.a = Fall(d, 0.1, 0.82) * (0.75 + 0.25 * cloud);
        return c;
    });
    // Cell 1: a plasma streak along v.
    PaintCell(&im, 1, [](double u, double v) {
        const double wob = 0.15 * std::sin(v * kPi * 2.0);
        Rgba c = Band(u - wob, v, kWhite, kViolet, 21);
        c.a *= Fall(std::abs(v), 0.6, 1.0);
        return c;
    });
    // Cells 2 and 3: the missile heads, hot orange and blue-white.
    PaintCell(&im, 2, [](double u, double v) { return Flare(u, v, kHotYellow, kOrange, 0.95, 4, 0.0); });
    PaintCell(&im, 3, [](double u, double v) { return Flare(u, v, kWhite, kCyan, 0.95, 4, kPi / 4); });
    // Cell 4: a small hot spark.
    PaintCell(&im, 4, [](double u, double v) { return Glow(u, v, kWhite, kHotYellow, 0.7); });
    // Cell 5: the forming ball, a bright sphere with a ring round it.
    PaintCell(&im, 5, [](double u, double v) {
        const double d = std::sqrt(u * u + v * v);
        Rgba c = Glow(u, v, kWhite, kCyan, 0.6);
        const double ring = std::exp(-std::pow((d - 0.78) / 0.06, 2.0));
        c = Mix(c, kCyan, ring * (1 - c.a));
        c.a = std::max(c.a, ring * 0.9);
        return c;
    });
    // Cells 6 and 7: plasma bands for the quarter-turned beam.
    PaintCell(&im, 6, [](double u, double v) { return Band(u, v, kWhite, kBlue, 31); });
    PaintCell(&im, 7, [](double u, double v) { return Band(u * 1.3, v, kWhite, kViolet, 41); });
    // Cells 8, 9, 12, 13: the beam tip's flares, turning from cell to cell.
    const int tips[4] = {8, 9, 12, 13};
    for (int i = 0; i < 4; ++i)
        PaintCell(&im, tips[i], [i](double u, double v) {
            return Flare(u, v, kWhite, kCyan, 0.9, 6, i * kPi / 12.0);
        });
    // The lower right quarter: one beam band across u.
    Paint(&im, 2, 2, 2, 2, [](double u, double v) { return Band(u, v, kWhite, kCyan, 51); });
    return im;
}

ToolImage ToolMakeBurstSheet() {
    ToolImage im = Blank();
    for (int cell = 0; cell < 16; ++cell) {
        const double t = cell / 15.0;  // 0 at the flash, 1 as it dies
        PaintCell(&im, cell, [t](double u, double v) {
            const double d = std::sqrt(u * u + v * v);
            const double radius = 0.35 + 0.6 * std::sqrt(t);
            const double cloud = Cloud(u * (1 + t), v * (1 + t), 61);
            // White-hot, then orange fire, then dark smoke.
            Rgba c = t < 0.4 ? Mix(kWhite, kOrange, t / 0.4 + d * 0.5)
                             : Mix(kOrange, Rgba{0.25, 0.2, 0.18, 1}, (t - 0.4) / 0.6 + d * 0.3);
            const double edge = radius * (0.8 + 0.3 * cloud);
            // Solid at the heart, torn by the cloud towards the edge.
            const double torn = 1.0 - (0.3 - 0.3 * cloud) * std::min(d / edge, 1.0);
            c.a = Fall(d, edge * 0.3, edge) * (1.0 - 0.85 * t) * torn;
            return c;
        });
    }
    return im;
}

ToolImage ToolMakeSparkSheet() {
    ToolImage im = Blank();
    for (int cell = 0; cell < 16; ++cell) {
        const double t = cell / 15.0;
        PaintCell(&im, cell, [t, cell](double u, double v) {
            const double size = 0.95 - 0.55 * t;
            Rgba c = Flare(u / size, v / size, kWhite, kHotYellow, 1.0, 4, cell * kPi / 16.0);
            c.a *= 1.0 - 0.8 * t;
            return c;
        });
    }
    return im;
}

namespace {

using Profile = std::vector<std::pair<float, float>>;  // (radius, z) from tail to nose

// Face normal of a triangle, for flat shading.
void FaceNormal(const float a[3], const float b[3], const float c[3], float n[3]) {
    const float u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    const float v[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
    n[0] = u[1] * v[2] - u[2] * v[1];
    n[1] = u[2] * v[0] - u[0] * v[2];
    n[2] = u[0] * v[1] - u[1] * v[0];
    const float l = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    for (int k = 0; k < 3; ++k) n[k] = l > 0 ? n[k] / l : (k == 1 ? 1.0f : 0.0f);
}

struct Corner {
    float p[3];
    float s, t;
};

// One textured, flat-shaded triangle (counter-clockwise from outside).
void Tri(ToolModelBlock* b, const Corner& a, const Corner& c1, const Corner& c2) {
    float n[3];
    FaceNormal(a.p, c1.p, c2.p, n);
    for (const Corner* c : {&a, &c1, &c2})
        b->vertices.insert(b->vertices.end(), {c->s, c->t, n[0], n[1], n[2], c->p[0], c->p[1], c->p[2]});
}

// A body of revolution about z; t runs along the profile, s round it.
void Lathe(ToolModelBlock* b, const Profile& profile, int sides) {
    for (size_t k = 0; k + 1 < profile.size(); ++k) {
        const float t0 = float(k) / float(profile.size() - 1), t1 = float(k + 1) / float(profile.size() - 1);
        for (int i = 0; i < sides; ++i) {
            const double a0 = 2 * kPi * i / sides, a1 = 2 * kPi * (i + 1) / sides;
            const auto at = [&](size_t j, double a, float s, float t) {
                const float r = profile[j].first;
                return Corner{{float(r * std::cos(a)), float(r * std::sin(a)), profile[j].second}, s, t};
            };
            const float s0 = float(i) / sides, s1 = float(i + 1) / sides;
            const Corner p00 = at(k, a0, s0, t0), p10 = at(k, a1, s1, t0);
            const Corner p01 = at(k + 1, a0, s0, t1), p11 = at(k + 1, a1, s1, t1);
            if (profile[k].first > 0) Tri(b, p00, p10, p11);
            if (profile[k + 1].first > 0) Tri(b, p00, p11, p01);
        }
    }
}

// A flat fin or blade: both faces of the triangle.
void Blade(ToolModelBlock* b, const Corner& a, const Corner& c1, const Corner& c2) {
    Tri(b, a, c1, c2);
    Tri(b, a, c2, c1);
}

ToolModelBlock Block() {
    ToolModelBlock b;
    b.mode = 4;  // GL_TRIANGLES
    b.format = kToolFmtT2fN3fV3f;
    return b;
}

// A sphere of the radius as a profile from pole to pole.
Profile SphereProfile(float radius, int rings) {
    Profile p;
    for (int i = 0; i <= rings; ++i) {
        const double a = kPi * i / rings - kPi / 2;
        p.push_back({float(radius * std::cos(a)), float(radius * std::sin(a))});
    }
    p.front().first = p.back().first = 0.0f;
    return p;
}

// Tail fins round the body: from the root at radius r0 (z from zBack to
// zFront) out to a tip at r1, swept a little behind the root.
void Fins(ToolModelBlock* b, int count, double phase, float r0, float r1, float zBack, float zFront) {
    for (int f = 0; f < count; ++f) {
        const double a = 2 * kPi / count * f + phase;
        const float c = float(std::cos(a)), s = float(std::sin(a));
        Blade(b, {{r0 * c, r0 * s, zBack}, 0.9f, 0.1f}, {{r1 * c, r1 * s, zBack - 0.25f}, 1.0f, 0.0f},
              {{r0 * c, r0 * s, zFront}, 0.9f, 0.3f});
    }
}

ToolModelBlock RocketMesh() {
    ToolModelBlock b = Block();
    Lathe(&b, {{0, -3.0f}, {0.45f, -3.0f}, {0.6f, -2.6f}, {0.6f, 1.6f}, {0.45f, 2.4f}, {0.2f, 2.9f}, {0, 3.1f}},
          10);
    Fins(&b, 4, kPi / 4, 0.5f, 1.6f, -2.9f, -1.6f);
    return b;
}

ToolModelBlock DiscMesh() {
    // Flat in x/z, spinning about y: a rim and a raised hub, seen edge-on a
    // thin blade.
    ToolModelBlock b = Block();
    Lathe(&b, {{0, 0.5f}, {1.2f, 0.5f}, {1.6f, 0.25f}, {5.0f, 0.1f}, {5.2f, 0}, {5.0f, -0.1f}, {1.6f, -0.25f},
               {1.2f, -0.5f}, {0, -0.5f}},
          16);
    // The lathe turns about z; a quarter turn about x stands its axis on y.
    for (size_t v = 0; v < b.vertices.size(); v += 8)
        for (size_t at : {v + 2, v + 5}) {
            const float y = b.vertices[at + 1], z = b.vertices[at + 2];
            b.vertices[at + 1] = z;
            b.vertices[at + 2] = -y;
        }
    return b;
}

ToolModelBlock DartMesh() {
    ToolModelBlock b = Block();
    const Corner nose{{0, 0, 6}, 0.5f, 1}, left{{-3, 0, -3}, 0, 0}, right{{3, 0, -3}, 1, 0};
    const Corner top{{0, 0.8f, -1.5f}, 0.5f, 0.3f}, bottom{{0, -0.8f, -1.5f}, 0.5f, 0.3f};
    const Corner tail{{0, 0, -2}, 0.5f, 0.1f};
    Tri(&b, nose, right, top);
    Tri(&b, nose, top, left);
    Tri(&b, nose, bottom, right);
    Tri(&b, nose, left, bottom);
    Tri(&b, right, tail, top);
    Tri(&b, top, tail, left);
    Tri(&b, tail, right, bottom);
    Tri(&b, left, tail, bottom);
    return b;
}

ToolModelBlock ShellMesh() {
    ToolModelBlock b = Block();
    Lathe(&b, {{0, -2.5f}, {1.1f, -2.5f}, {1.5f, -2.1f}, {1.5f, 1.0f}, {1.3f, 1.8f}, {0.8f, 2.4f}, {0, 2.7f}},
          12);
    Fins(&b, 3, 0.0, 1.4f, 2.2f, -2.4f, -1.3f);
    return b;
}

ToolModelBlock BlastMesh() {
    ToolModelBlock b = Block();
    Lathe(&b, SphereProfile(4.2f, 10), 16);
    return b;
}

struct EffectLook {
    const char* texture;
    float diffuse[3];
    float emission[3];
};
constexpr EffectLook kLooks[kToolEffectPairs] = {
    {"effect_rocket", {0.8f, 0.8f, 0.8f}, {0.1f, 0.1f, 0.1f}},
    {"effect_disc", {0.6f, 0.8f, 1.0f}, {0.4f, 0.6f, 0.9f}},
    {"effect_dart", {1.0f, 0.8f, 0.4f}, {0.5f, 0.35f, 0.1f}},
    {"effect_shell", {0.7f, 0.75f, 0.6f}, {0.05f, 0.05f, 0.05f}},
    {"effect_blast", {1.0f, 0.7f, 0.3f}, {1.0f, 0.6f, 0.2f}},
};

}  // namespace

std::string ToolEffectTextureName(int pair) {
    return pair >= 0 && pair < kToolEffectPairs ? kLooks[pair].texture : "";
}

ToolModel ToolEffectModel(int pair) {
    ToolModel m;
    if (pair < 0 || pair >= kToolEffectPairs) return m;
    ToolModelNode n;
    n.id = 0;
    ToolModelSurface s;
    s.id = 1;
    const EffectLook& look = kLooks[pair];
    for (int k = 0; k < 3; ++k) {
        s.ambient[k] = look.diffuse[k] * 0.4f;
        s.diffuse[k] = look.diffuse[k];
        s.emission[k] = look.emission[k];
    }
    s.texture = look.texture;
    ToolModelBlock (*const meshes[kToolEffectPairs])() = {RocketMesh, DiscMesh, DartMesh, ShellMesh,
                                                           BlastMesh};
    s.blocks.push_back(meshes[pair]());
    n.surfaces.push_back(s);
    m.nodes.push_back(n);
    return m;
}

ToolImage ToolEffectModelTexture(int pair) {
    ToolImage im = Blank(64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const double s = (x + 0.5) / 64, t = (y + 0.5) / 64;
            const double grain = Cloud(s * 2, t * 2, 71 + pair);
            Rgba c;
            switch (pair) {
            case 0:  // grey body, a red band behind the nose, dark fins
                c = t > 0.62 && t < 0.7 ? Rgba{0.85, 0.15, 0.1, 1} : Rgba{0.75, 0.76, 0.8, 1};
                if (s > 0.85) c = Rgba{0.3, 0.3, 0.35, 1};
                break;
            case 1:  // glowing rings out to the rim
                c = Mix(Rgba{1, 1, 1, 1}, kCyan, 0.5 + 0.5 * std::sin(t * kPi * 8));
                break;
            case 2:  // amber with a bright spine
                c = Mix(kHotYellow, kOrange, std::abs(s - 0.5) * 2);
                break;
            case 3:  // olive shell with yellow hazard stripes near the tail
                c = t < 0.3 && std::fmod(s * 12, 2.0) < 1.0 ? Rgba{0.95, 0.8, 0.1, 1} : Rgba{0.45, 0.5, 0.35, 1};
                break;
            default:  // rolling fire
                c = Mix(kHotYellow, kOrange, grain * 1.4);
                break;
            }
            const double shade = 0.85 + 0.15 * grain;
            c.r *= shade;
            c.g *= shade;
            c.b *= shade;
            c.a = 1;
            Put(&im, x, y, c);
        }
    return im;
}

ToolPack ToolEffectPack() {
    ToolPack p;
    for (int i = 0; i < kToolEffectPairs; ++i) {
        ToolPackAddSkip(&p, 3, 4);
        ToolPackAddModel(&p, ToolEffectModel(i));
    }
    ToolPackAddEnd(&p);
    return p;
}

bool ToolWriteEffectArt(const std::string& folder, std::vector<std::string>* written,
                        std::string* error) {
    const std::string file = "Effect2.tex";
    if (!ToolWriteTexturePack(folder + "/" + file,
                              {ToolMakeEffectAtlas(), ToolMakeBurstSheet(), ToolMakeSparkSheet()})) {
        if (error) *error = "cannot write " + folder + "/" + file;
        return false;
    }
    if (written) written->push_back(file);
    for (int i = 0; i < kToolEffectPairs; ++i) {
        const std::string name = ToolEffectTextureName(i) + ".tex";
        if (!ToolWriteTexture(folder + "/" + name, ToolEffectModelTexture(i))) {
            if (error) *error = "cannot write " + folder + "/" + name;
            return false;
        }
        if (written) written->push_back(name);
    }
    const std::string pack = "../MOD/Effect.mod";
    if (!ToolWritePack(folder + "/" + pack, ToolEffectPack())) {
        if (error) *error = "cannot write " + folder + "/" + pack;
        return false;
    }
    if (written) written->push_back(pack);
    return true;
}
