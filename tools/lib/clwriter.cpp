/*
 * Packs a triangle list into the bytes of a collision mesh: equal corners are merged, planes are
 * taken from the winding, and the triangles are sorted into the cells of an x/z grid. The size
 * checks run before the large allocation and again before the first byte goes out. Quad helpers
 * append to a caller's list, the builder turns that list into bytes in memory, and the file writer
 * stores them. Corner order carries meaning all the way, because the normals come from it.
 */
#include "tools/lib/clwriter.h"

#include <array>
#include <cmath>
#include <cstring>
#include <unordered_map>

#include "gwlib/src/mth.h"
#include "gwlib/src/bytes.h"
#include "platform/plat.h"

namespace {

// A cross product shorter than this share of its edges' product (the sine of
// the corner's angle) gives a normal that rounding has bent.
constexpr double kMinSine = 1e-4;

bool Finite3(const float p[3]) {
    return std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]);
}

// The plane of the winding, false when its normal cannot be trusted.
bool SoundPlane(const float* p[3], float plane[4]) {
    double e[2][3], len[2];
    for (int k = 0; k < 2; ++k) {
        for (int i = 0; i < 3; ++i) e[k][i] = double(p[k + 1][i]) - double(p[0][i]);
        len[k] = std::sqrt(e[k][0] * e[k][0] + e[k][1] * e[k][1] + e[k][2] * e[k][2]);
    }
    const double cx = e[0][1] * e[1][2] - e[0][2] * e[1][1];
    const double cy = e[0][2] * e[1][0] - e[0][0] * e[1][2];
    const double cz = e[0][0] * e[1][1] - e[0][1] * e[1][0];
    const double cross = std::sqrt(cx * cx + cy * cy + cz * cz);
    // Both tests are written so that NaN fails them. Two edges 1000 long need a cross product of
    // at least 100, a triangle about 0.1 high. With two equal corners both sides of the first test
    // can be 0, so the second one refuses them.
    if (!(cross >= kMinSine * len[0] * len[1]) || !(cross > 0.0)) return false;
    MthPlaneFromPoints(plane, p[0], p[1], p[2]);
    const double n = std::sqrt(double(plane[0]) * plane[0] + double(plane[1]) * plane[1] +
                               double(plane[2]) * plane[2]);
    return std::fabs(n - 1.0) < 1e-3 && std::isfinite(plane[3]);
}

// Cell range [lo, hi] that the extent [a, b] touches on an axis of count cells.
void CellRange(float a, float b, float origin, float cellSize, int count, int* lo, int* hi) {
    *lo = int(std::floor((a - origin) / cellSize));
    *hi = int(std::floor((b - origin) / cellSize));
    // With no margin the largest coordinate can lie on the grid's outer edge, where floor gives
    // count, one past the last cell. The clamp brings it back inside.
    if (*lo < 0) *lo = 0;
    if (*hi > count - 1) *hi = count - 1;
}

}  // namespace

void ToolClAddQuad(std::vector<ToolClTriangle>* tris, const float a[3], const float b[3],
                   const float c[3], const float d[3], uint32_t flags) {
    // Both halves carry bit-identical copies of a and c, so the builder stores four vertices for
    // the quad, not six.
    ToolClTriangle t0{}, t1{};
    for (int i = 0; i < 3; ++i) {
        t0.a[i] = a[i];
        t0.b[i] = b[i];
        t0.c[i] = c[i];
        t1.a[i] = a[i];
        t1.b[i] = c[i];
        t1.c[i] = d[i];
    }
    t0.flags = t1.flags = flags;
    tris->push_back(t0);
    tris->push_back(t1);
}

void ToolClAddFloor(std::vector<ToolClTriangle>* tris, float x0, float z0, float x1, float z1,
                    float y0, float y1, uint32_t flags) {
    // Faces up while x0 < x1 and z0 < z1. Swapping just one of the pairs turns it face down.
    const float a[3] = {x0, y0, z0}, b[3] = {x0, y0, z1}, c[3] = {x1, y1, z1}, d[3] = {x1, y1, z0};
    ToolClAddQuad(tris, a, b, c, d, flags);
}

void ToolClAddWall(std::vector<ToolClTriangle>* tris, float x0, float z0, float x1, float z1,
                   float y0, float y1, uint32_t flags) {
    // For direction (1, 0) and y1 above y0 the normal is (0, 0, 1). With y1 below y0 it would
    // point the other way.
    const float a[3] = {x0, y0, z0}, b[3] = {x1, y0, z1}, c[3] = {x1, y1, z1}, d[3] = {x0, y1, z0};
    ToolClAddQuad(tris, a, b, c, d, flags);
}

bool ToolBuildClFile(const std::vector<ToolClTriangle>& tris, float cellSize, float margin,
                     std::vector<uint8_t>* out, ToolClLayout* layout) {
    // Triangle numbers are stored in 16 bits, hence the limit. The negated comparisons also refuse
    // NaN.
    if (tris.empty() || tris.size() > 0xFFFF || !(cellSize > 0.0f) || !(margin >= 0.0f))
        return false;

    // Shared corners and the planes from the winding.
    // Corners by their bit patterns, -0 counted as 0.
    struct Key {
        uint32_t b[3];
        // There is no tolerance: corners one rounding step apart stay two vertices, so
        // neighbouring triangles must be given identical floats to share one.
        bool operator==(const Key& o) const {
            return b[0] == o.b[0] && b[1] == o.b[1] && b[2] == o.b[2];
        }
    };
    struct Hash {
        size_t operator()(const Key& k) const {
            return (size_t(k.b[0]) * 73856093u) ^ (size_t(k.b[1]) * 19349663u) ^
                   (size_t(k.b[2]) * 83492791u);
        }
    };
    std::unordered_map<Key, uint16_t, Hash> index;
    index.reserve(tris.size() * 2);
    std::vector<const float*> vertices;
    std::vector<std::array<uint16_t, 3>> corners(tris.size());
    std::vector<std::array<float, 4>> planes(tris.size());
    float lo[3] = {tris[0].a[0], 0, tris[0].a[2]}, hi[3] = {lo[0], 0, lo[2]};
    for (size_t t = 0; t < tris.size(); ++t) {
        const float* p[3] = {tris[t].a, tris[t].b, tris[t].c};
        for (int k = 0; k < 3; ++k) {
            // A NaN has to be caught here, since fmin and fmax below would pass over it without a
            // trace.
            if (!Finite3(p[k])) return false;
            Key key;
            for (int i = 0; i < 3; ++i) {
                // Adding +0 turns -0 into +0 and changes no other value. Their bit patterns
                // differ, so they would otherwise become two vertices.
                const float v = p[k][i] + 0.0f;
                std::memcpy(&key.b[i], &v, sizeof v);
            }
            auto it = index.find(key);
            if (it == index.end()) {
                // Stopping at 65535 vertices keeps both the count and the highest index, 65534,
                // within 16 bits.
                if (vertices.size() >= 0xFFFF) return false;
                it = index.emplace(key, uint16_t(vertices.size())).first;
                vertices.push_back(p[k]);
            }
            corners[t][k] = it->second;
            for (int i : {0, 2}) {
                lo[i] = std::fmin(lo[i], p[k][i]);
                hi[i] = std::fmax(hi[i], p[k][i]);
            }
        }
        if (!SoundPlane(p, planes[t].data())) return false;
    }

    const float minX = lo[0] - margin, minZ = lo[2] - margin;
    // An extent of 0 to 1050 with margin 500 and cells of 200 gives 2050 / 200, rounded up to 11
    // columns. The counts stay doubles until the range test, so a huge extent never reaches the
    // cast to int.
    const double columns = std::ceil((hi[0] + margin - minX) / cellSize);
    const double rows = std::ceil((hi[2] + margin - minZ) / cellSize);
    if (columns < 1 || rows < 1 || columns > 32767 || rows > 32767) return false;
    const int C = int(columns), R = int(rows);
    const float maxX = minX + float(C) * cellSize, maxZ = minZ + float(R) * cellSize;
    // Far from the origin one float step can exceed the grid's whole width, which would leave the
    // two edges equal.
    if (!std::isfinite(minX) || !std::isfinite(minZ) || !(minX < maxX) || !(minZ < maxZ))
        return false;
    // Before the lists: a grid too large for the loader is refused without building it.
    uint64_t file = 48 + 12 * uint64_t(vertices.size()) + 32 * uint64_t(tris.size()) +
                    8 * uint64_t(R) * uint64_t(C);
    // The terms are 48 header bytes, 12 per vertex, 32 per triangle and 8 per cell record. The
    // lists are added once their lengths are known.
    if (file > uint64_t(kMeshFileMax)) return false;

    // Every triangle in every cell its x/z extent touches.
    std::vector<std::vector<uint16_t>> cells(size_t(R) * size_t(C));
    // Triangles enter the cells in input order, so a caller decides by its own order which one a
    // cell lists first.
    for (size_t t = 0; t < tris.size(); ++t) {
        const float* p[3] = {tris[t].a, tris[t].b, tris[t].c};
        float x0 = p[0][0], x1 = p[0][0], z0 = p[0][2], z1 = p[0][2];
        for (int k = 1; k < 3; ++k) {
            x0 = std::fmin(x0, p[k][0]);
            x1 = std::fmax(x1, p[k][0]);
            z0 = std::fmin(z0, p[k][2]);
            z1 = std::fmax(z1, p[k][2]);
        }
        int c0, c1, r0, r1;
        CellRange(x0, x1, minX, cellSize, C, &c0, &c1);
        CellRange(z0, z1, minZ, cellSize, R, &r0, &r1);
        for (int r = r0; r <= r1; ++r)
            for (int c = c0; c <= c1; ++c) cells[size_t(r) * C + c].push_back(uint16_t(t));
    }

    // The loaded layout's size with 32-bit pointers; the file's with its lists.
    uint64_t block = 40 + 12 * uint64_t(vertices.size()) + 32 * uint64_t(tris.size()) +
                     4 * uint64_t(R) + 8 * uint64_t(R) * uint64_t(C);
    for (const auto& list : cells) {
        if (list.size() > 0xFFFF) return false;
        // A list of odd length is padded in the loaded block only: three entries take 8 bytes
        // there and 6 in the file.
        block += 2 * list.size() + (list.size() % 2 ? 2 : 0);
        file += 2 * list.size();
    }
    if (block > 0xFFFFFFFFu || file > uint64_t(kMeshFileMax)) return false;

    // Nothing below returns false, so a refused mesh leaves out and layout as the caller passed
    // them.
    out->clear();
    out->reserve(size_t(file));
    out->push_back('C');
    out->push_back('L');
    BytesPut16(out, 0);
    BytesPut32(out, uint32_t(block));
    BytesPut16(out, uint32_t(vertices.size()));
    BytesPut16(out, uint32_t(tris.size()));
    BytesPut32(out, 0);
    BytesPut32(out, 0);
    BytesPutF32(out, minX);
    BytesPutF32(out, maxX);
    BytesPutF32(out, minZ);
    BytesPutF32(out, maxZ);
    BytesPutF32(out, cellSize);
    BytesPut16(out, uint32_t(R));
    BytesPut16(out, uint32_t(C));
    BytesPut32(out, 0);
    if (layout) {
        layout->vertices = out->size();
        layout->vertexCount = uint32_t(vertices.size());
        layout->triangleCount = uint32_t(tris.size());
        layout->rowCount = R;
        layout->columnCount = C;
        layout->minX = minX;
        layout->minZ = minZ;
        layout->cellSize = cellSize;
        layout->rows.clear();
    }
    for (const float* v : vertices)
        for (int k = 0; k < 3; ++k) BytesPutF32(out, v[k]);
    if (layout) layout->triangles = out->size();
    for (size_t t = 0; t < tris.size(); ++t) {
        BytesPut32(out, tris[t].flags);
        for (int k = 0; k < 3; ++k) BytesPut16(out, corners[t][k]);
        BytesPut16(out, 0);
        for (int k = 0; k < 4; ++k) BytesPutF32(out, planes[t][k]);
        BytesPut32(out, 0);
    }
    for (int r = 0; r < R; ++r) {
        if (layout) layout->rows.push_back(out->size());
        // A row's cell records all come before its lists. The lists follow in column order, so
        // each one is found by adding up the counts before it.
        for (int c = 0; c < C; ++c) {
            BytesPut16(out, uint32_t(cells[size_t(r) * C + c].size()));
            BytesPut16(out, 0);
            BytesPut32(out, 0);
        }
        for (int c = 0; c < C; ++c)
            for (uint16_t t : cells[size_t(r) * C + c]) BytesPut16(out, t);
    }
    return true;
}

bool ToolWriteClFile(const std::string& path, const std::vector<ToolClTriangle>& triangles,
                     float cellSize, float margin) {
    std::vector<uint8_t> bytes;
    // A refused mesh returns before the write, so a file already at path is left alone.
    if (!ToolBuildClFile(triangles, cellSize, margin, &bytes)) return false;
    return PlatWriteFileAtomic(path.c_str(), bytes.data(), bytes.size());
}
