/*
 * Loads a collision mesh from a file into one memory block and answers sphere, capsule, box,
 * segment and downward-probe queries on it. The mesh is a grid over x and z whose cells list
 * triangles. A shape query first fills g_cells with the cells near the shape; then Scan filters
 * and tests their triangles and leaves the hits in g_hits. Probes look in a single cell and touch
 * neither list. The lists and the stamps in the mesh are shared, so results last only until the
 * next shape query, and two such queries must not run at once.
 */
#include "k3/race/mesh.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "gwlib/src/bytes.h"
#include "k3/race/course.h"
#include "k3/race/geom.h"
#include "k3/shell/pf_data.h"

namespace {

// File layout.
constexpr size_t kFileHeader = 8;
constexpr size_t kMeshHeader = 40;
constexpr size_t kVertexBytes = 12;
constexpr size_t kTriangleBytes = 32;
constexpr size_t kCellBytes = 8;

constexpr float kProbeTop = 1.0f;  // the probe starts this far above the point
constexpr float kProbeBottom = -10000.0f;
// Lies below kProbeBottom, so the first real hit replaces it.
constexpr float kNoGround = -100000.0f;

// Both lists end with a null entry, hence the one extra place. Cells or hits past kMeshListMax are
// dropped.
const MeshCell* g_cells[kMeshListMax + 1];
MeshTriangle* g_hits[kMeshListMax + 1];

// ---- loading ----------------------------------------------------------------

bool Finite(float f) { return std::isfinite(f); }

// What the header and the cell counts of a file say, checked against its length.
struct FileShape {
    uint16_t vertexCount, triangleCount;
    int16_t rows, columns;
    float minX, maxX, minZ, maxZ, cellSize;
    size_t listEntries;  // all index list lengths together
    uint64_t blockSize;  // the loaded layout with 32-bit pointers
};

// Checks every size, count and index of the file; false for a bad file.
bool CheckFile(const unsigned char* data, size_t len, FileShape* s) {
    if (len < kFileHeader + kMeshHeader) return false;
    if (data[0] != 'C' || data[1] != 'L') return false;
    const unsigned char* h = data + kFileHeader;
    s->vertexCount = BytesU16(h);
    s->triangleCount = BytesU16(h + 2);
    s->minX = BytesF32(h + 12);
    s->maxX = BytesF32(h + 16);
    s->minZ = BytesF32(h + 20);
    s->maxZ = BytesF32(h + 24);
    s->cellSize = BytesF32(h + 28);
    s->rows = int16_t(BytesU16(h + 32));
    s->columns = int16_t(BytesU16(h + 34));
    if (s->rows <= 0 || s->columns <= 0) return false;
    if (!Finite(s->cellSize) || !(s->cellSize > 0.0f)) return false;
    if (!Finite(s->minX) || !Finite(s->maxX) || !Finite(s->minZ) || !Finite(s->maxZ)) return false;
    // A grid without extent would have no point strictly inside it.
    if (!(s->minX < s->maxX) || !(s->minZ < s->maxZ)) return false;

    // The size tests below subtract at from len, both unsigned. at moves only over bytes already
    // checked, so the difference cannot wrap.
    size_t at = kFileHeader + kMeshHeader;
    const size_t vertexBytes = kVertexBytes * size_t(s->vertexCount);
    if (len - at < vertexBytes) return false;
    for (size_t i = 0; i < 3 * size_t(s->vertexCount); ++i, at += 4) {
        if (!Finite(BytesF32(data + at))) return false;
    }
    // Non-finite planes would pass the inside tests and read as hits everywhere.
    if (len - at < kTriangleBytes * s->triangleCount) return false;
    for (size_t t = 0; t < s->triangleCount; ++t, at += kTriangleBytes) {
        for (int k = 0; k < 3; ++k) {
            // TriangleCorners and Scan use the stored indices without a check, so a bad one has to
            // be refused here.
            if (BytesU16(data + at + 4 + 2 * k) >= s->vertexCount) return false;
        }
        for (int k = 0; k < 4; ++k) {
            if (!Finite(BytesF32(data + at + 12 + 4 * k))) return false;
        }
    }
    const size_t rowCells = kCellBytes * size_t(s->columns);
    uint64_t padded = 0;
    s->listEntries = 0;
    for (int r = 0; r < s->rows; ++r) {
        // Rows follow one another in the file: first the cell records of a row, then the index
        // lists of its cells.
        if (len - at < rowCells) return false;
        const unsigned char* cells = data + at;
        at += rowCells;
        for (int c = 0; c < s->columns; ++c) {
            const size_t n = BytesU16(cells + kCellBytes * c);
            if (len - at < 2 * n) return false;
            for (size_t i = 0; i < n; ++i) {
                if (BytesU16(data + at + 2 * i) >= s->triangleCount) return false;
            }
            at += 2 * n;
            s->listEntries += n;
            // The block size rounds an odd list up to a multiple of four bytes, but the file has
            // no filler: 3 entries count as 8 bytes here while at moves by 6.
            padded += 2 * n + (n & 1 ? 2 : 0);
        }
    }
    // With 3 vertices, 1 triangle and a single cell listing it, this is 40 + 36 + 32 + 4 + 8 + 4 =
    // 124, and the file must carry the same number at offset 4. It is only a check; BuildMesh
    // works out its own size, as pointers may be wider here.
    s->blockSize = kMeshHeader + kVertexBytes * uint64_t(s->vertexCount) +
                   kTriangleBytes * uint64_t(s->triangleCount) + 4 * uint64_t(s->rows) +
                   kCellBytes * uint64_t(s->rows) * uint64_t(s->columns) + padded;
    return BytesU32(data + 4) == s->blockSize;
}

// Builds the mesh block from a file that CheckFile accepted.
CollisionMesh* BuildMesh(const unsigned char* data, const FileShape& s) {
    const size_t cellCount = size_t(s.rows) * size_t(s.columns);
    // One allocation holds the header and its arrays, so a single free of the mesh pointer
    // releases them together. The 16-bit lists come last, where they cannot upset the alignment of
    // the wider parts.
    const size_t bytes = sizeof(CollisionMesh) + sizeof(MeshCell) * cellCount +
                         sizeof(MeshTriangle) * s.triangleCount +
                         sizeof(float[3]) * s.vertexCount + sizeof(uint16_t) * s.listEntries;
    unsigned char* block = static_cast<unsigned char*>(std::malloc(bytes));
    if (!block) return nullptr;
    CollisionMesh* m = reinterpret_cast<CollisionMesh*>(block);
    unsigned char* at = block + sizeof(CollisionMesh);
    m->cells = reinterpret_cast<MeshCell*>(at);
    at += sizeof(MeshCell) * cellCount;
    m->triangles = reinterpret_cast<MeshTriangle*>(at);
    at += sizeof(MeshTriangle) * s.triangleCount;
    m->vertices = reinterpret_cast<float(*)[3]>(at);
    at += sizeof(float[3]) * s.vertexCount;
    uint16_t* lists = reinterpret_cast<uint16_t*>(at);

    m->vertexCount = s.vertexCount;
    m->triangleCount = s.triangleCount;
    m->minX = s.minX;
    m->maxX = s.maxX;
    m->minZ = s.minZ;
    m->maxZ = s.maxZ;
    m->cellSize = s.cellSize;
    m->rows = s.rows;
    m->columns = s.columns;
    // NextStamp raises this before a scan, so triangles with link 0 do not look listed.
    m->stamp = 0;

    const unsigned char* in = data + kFileHeader + kMeshHeader;
    for (size_t v = 0; v < s.vertexCount; ++v, in += kVertexBytes) {
        for (int k = 0; k < 3; ++k) m->vertices[v][k] = BytesF32(in + 4 * k);
    }
    for (size_t t = 0; t < s.triangleCount; ++t, in += kTriangleBytes) {
        MeshTriangle& tri = m->triangles[t];
        tri.flags = BytesU32(in);
        for (int k = 0; k < 3; ++k) tri.vertex[k] = BytesU16(in + 4 + 2 * k);
        for (int k = 0; k < 4; ++k) tri.plane[k] = BytesF32(in + 12 + 4 * k);
        tri.link = 0;
    }
    MeshCell* cell = m->cells;
    for (int r = 0; r < s.rows; ++r) {
        // Keeps the place of the row's cell records while in moves on through the index lists
        // behind them.
        const unsigned char* records = in;
        in += kCellBytes * size_t(s.columns);
        for (int c = 0; c < s.columns; ++c, ++cell) {
            cell->count = BytesU16(records + kCellBytes * c);
            // An empty cell gets null, and its count of 0 keeps the loops from reading it.
            cell->list = cell->count ? lists : nullptr;
            for (size_t i = 0; i < cell->count; ++i, in += 2) *lists++ = BytesU16(in);
        }
    }
    return m;
}

// ---- grid ---------------------------------------------------------------------

bool StrictlyInside(const CollisionMesh* m, float x, float z) {
    // A point on the border counts as outside, and so does a NaN coordinate, since its comparisons
    // fail.
    return m->minX < x && x < m->maxX && m->minZ < z && z < m->maxZ;
}

// Row or column of a coordinate strictly inside the grid, truncated and clamped.
int GridIndex(float offset, float cellSize, int count) {
    // The clamp covers bounds that reach past the last cell. With cells of 100 and 4 columns,
    // offset 250 gives 2, while 350 and 420 both give 3. Testing before the cast also keeps huge
    // quotients out of the int.
    const float f = offset / cellSize;
    if (!(f < float(count - 1))) return count - 1;
    return f > 0.0f ? int(f) : 0;
}

struct GridPos {
    int row, column;
};

bool CellOf(const CollisionMesh* m, float x, float z, GridPos* g) {
    if (!m || !StrictlyInside(m, x, z)) return false;
    g->row = GridIndex(z - m->minZ, m->cellSize, m->rows);
    g->column = GridIndex(x - m->minX, m->cellSize, m->columns);
    return true;
}

// Cells of two points and the row and column range between them.
struct CellRange {
    GridPos a, b;
    int r0, r1, c0, c1;
};

bool RangeOf(const CollisionMesh* m, const float p[3], const float q[3], CellRange* g) {
    // Both points must lie inside the grid. A segment or rectangle that touches or passes the
    // border gives no range, so its query lists no cells and reports no hit.
    if (!CellOf(m, p[0], p[2], &g->a) || !CellOf(m, q[0], q[2], &g->b)) return false;
    g->r0 = g->a.row < g->b.row ? g->a.row : g->b.row;
    g->r1 = g->a.row < g->b.row ? g->b.row : g->a.row;
    g->c0 = g->a.column < g->b.column ? g->a.column : g->b.column;
    g->c1 = g->a.column < g->b.column ? g->b.column : g->a.column;
    return true;
}

const MeshCell* CellAt(const CollisionMesh* m, int row, int column) {
    // Cells are stored row by row, with rows along z and columns along x.
    return &m->cells[size_t(row) * size_t(m->columns) + size_t(column)];
}

int EndCellLists(int n) {
    g_cells[n] = nullptr;
    return n;
}

// Does the x/z segment cross the edge from (u0, v0) to (u1, v1)?
bool CrossesEdge(const float a[2], const float b[2], float u0, float v0, float u1, float v1) {
    const float e0[2] = {u0, v0}, e1[2] = {u1, v1};
    return GeoIntersectSegments2d(a, b, e0, e1, nullptr) == 1;
}

// ---- shape queries ------------------------------------------------------------

enum Filter {
    kFilterSolid,   // not marker, not event
    kFilterMask,    // and the mask
    kFilterTarget,  // and the target rule for target-bound triangles, else the mask
};

bool IsMarkerOrEvent(uint32_t flags) { return (flags & (kMeshAreaMarker | kMeshEventMarker)) != 0; }

bool Passes(uint32_t flags, Filter filter, uint32_t mask) {
    if (IsMarkerOrEvent(flags)) return false;
    if (filter == kFilterSolid) return true;
    // The mask plays no part for a target-bound triangle: its flags without the bound bit are the
    // target's number, and it counts only while that target is alive. Under kFilterMask the same
    // triangle goes by the mask.
    if (filter == kFilterTarget && (flags & kMeshTargetBound)) {
        return (CourseIsTargetAlive(int(flags & ~kMeshTargetBound)) & 0xFF) != 0;
    }
    return (flags & mask) != 0;
}

void TriangleCorners(const CollisionMesh* m, const MeshTriangle& t, float out[9]) {
    for (int k = 0; k < 3; ++k) {
        const float* v = m->vertices[t.vertex[k]];
        out[3 * k] = v[0];
        out[3 * k + 1] = v[1];
        out[3 * k + 2] = v[2];
    }
}

// Starts a collecting query: a fresh stamp marks the triangles it lists.
void NextStamp(CollisionMesh* m) {
    // When the counter wraps to 0, links from old queries could match new stamps, so they are
    // cleared and counting restarts at 1. Zero stays reserved for triangles that were not listed.
    if (++m->stamp == 0) {
        for (size_t t = 0; t < m->triangleCount; ++t) m->triangles[t].link = 0;
        m->stamp = 1;
    }
}

// Visits the listed cells' triangles in order; test(tri, corners) decides a hit.
// collectAll lists every hit once in order of first encounter, else the first.
template <class Test>
int Scan(CollisionMesh* m, MeshTriangle** out, Filter filter, uint32_t mask, bool collectAll,
         Test test) {
    // Done before the null check, so a query without a mesh leaves an empty hit list and not the
    // previous one.
    g_hits[0] = nullptr;
    if (!m) return 0;
    NextStamp(m);
    int hits = 0;
    for (int c = 0; g_cells[c]; ++c) {
        const MeshCell* cell = g_cells[c];
        for (int i = 0; i < cell->count; ++i) {
            MeshTriangle* t = &m->triangles[cell->list[i]];
            // A triangle may stand in several cells, and the stamp keeps one that has already hit
            // from being listed twice. Misses are not stamped and can be tested again from another
            // cell.
            if (t->link == m->stamp || !Passes(t->flags, filter, mask)) continue;
            float corners[9];
            TriangleCorners(m, *t, corners);
            if (!test(*t, corners)) continue;
            // A null out asks only whether anything is hit: the scan ends at the first hit and the
            // hit list stays empty.
            if (!out) return 1;
            t->link = m->stamp;
            // Past the limit a hit is still stamped but no longer stored.
            if (hits < kMeshListMax) g_hits[hits++] = t;
            // This is the first hit in cell and list order, which need not be the nearest.
            if (!collectAll) break;
        }
        if (hits && !collectAll) break;
    }
    g_hits[hits] = nullptr;
    // A miss leaves the caller's pointer as it was.
    if (!hits) return 0;
    *out = g_hits[0];
    return 1;
}

// Lists the cells of the x/z rectangle around points (a sphere's centre, a
// capsule's ends, a box's corners), widened by r.
void CollectAround(const float* ends, int endCount, float r, const CollisionMesh* m) {
    // Height plays no part, because cells divide only x and z. A sphere at x 100, z 50 with radius
    // 5 gives the rectangle 95 to 105 by 45 to 55.
    float lo[3] = {ends[0], 0.0f, ends[2]}, hi[3] = {ends[0], 0.0f, ends[2]};
    for (int e = 1; e < endCount; ++e) {
        const float* p = ends + 3 * e;
        lo[0] = p[0] < lo[0] ? p[0] : lo[0];
        lo[2] = p[2] < lo[2] ? p[2] : lo[2];
        hi[0] = p[0] > hi[0] ? p[0] : hi[0];
        hi[2] = p[2] > hi[2] ? p[2] : hi[2];
    }
    lo[0] -= r;
    lo[2] -= r;
    hi[0] += r;
    hi[2] += r;
    MeshCollectCellsInRect(lo, hi, m);
}

int SphereQuery(const float* sphere, CollisionMesh* m, MeshTriangle** out, Filter filter,
                uint32_t mask, bool collectAll) {
    // Nothing is collected without a mesh, and this keeps the cell list from showing an earlier
    // query's cells.
    g_cells[0] = nullptr;
    if (m) CollectAround(sphere, 1, sphere[3], m);
    return Scan(m, out, filter, mask, collectAll, [&](const MeshTriangle& t, const float* c) {
        return GeoTestSphereTriangle(sphere, c, t.plane) == 1;
    });
}

int CapsuleQuery(const float* capsule, const float* sphere, CollisionMesh* m, MeshTriangle** out,
                 Filter filter, uint32_t mask, bool collectAll) {
    g_cells[0] = nullptr;
    // A capsule is two end points followed by its radius at index 6.
    if (m) CollectAround(capsule, 2, capsule[6], m);
    return Scan(m, out, filter, mask, collectAll, [&](const MeshTriangle& t, const float* c) {
        // The optional sphere is a further condition: a triangle must touch it as well. It goes
        // first, so a miss spares the capsule test.
        if (sphere && GeoTestSphereTriangle(sphere, c, t.plane) != 1) return false;
        return GeoTestCapsuleTriangle(capsule, c, t.plane) == 1;
    });
}

int SegmentQuery(const float start[3], const float end[3], bool oneSided, CollisionMesh* m,
                 MeshTriangle** out, Filter filter, uint32_t mask, bool collectAll) {
    g_cells[0] = nullptr;
    if (m) MeshCollectCellsOnSegment(start, end, m);
    const float dir[3] = {end[0] - start[0], end[1] - start[1], end[2] - start[2]};
    return Scan(m, out, filter, mask, collectAll, [&](const MeshTriangle& t, const float* c) {
        if (GeoIntersectSegmentTriangle(c, t.plane, start, end, nullptr) != 1) return false;
        // A one-sided query keeps faces whose normal points against the segment or lies square to
        // it. Direction (0, -10, 0) on normal (0, 1, 0) gives -10 and counts; the opposite
        // direction gives 10 and does not.
        return !oneSided || dir[0] * t.plane[0] + dir[1] * t.plane[1] + dir[2] * t.plane[2] <= 0.0f;
    });
}

// ---- vertical probes ----------------------------------------------------------

enum ProbeKind { kProbeAll, kProbeFirst, kProbeSolid };

// Tests the triangles of the one cell under the point. kProbeAll keeps the highest ground and
// merges the flags of the events it meets, kProbeFirst takes the first hit of each sort, and
// kProbeSolid ends at the first ground.
MeshTriangle* Probe(const float p[3], float* height, uint32_t* marker, uint32_t* events,
                    CollisionMesh* m, uint32_t mask, ProbeKind kind) {
    // Cleared before the cell lookup, so a point outside the grid also reports no marker and no
    // events.
    if (marker) *marker = 0;
    if (events) *events = 0;
    const MeshCell* cell = MeshGetCell(p, m);
    if (!cell) return nullptr;
    // The raised start lets a point that has sunk slightly into the floor still find it. From y 3
    // the segment begins at 4: floors at 2 and 3.5 are both hit and kProbeAll takes 3.5, while one
    // at 4.5 is missed.
    const float top[3] = {p[0], p[1] + kProbeTop, p[2]};
    const float bottom[3] = {p[0], kProbeBottom, p[2]};
    MeshTriangle* ground = nullptr;
    float best = kNoGround;
    for (int i = 0; i < cell->count; ++i) {
        MeshTriangle* t = &m->triangles[cell->list[i]];
        const uint32_t f = t->flags;
        // Markers and events need a bit of the mask as well, or they go unreported.
        if (!(f & mask)) continue;
        const bool isMarker = (f & kMeshAreaMarker) != 0;
        // A triangle with both bits counts as a marker only.
        const bool isEvent = !isMarker && (f & kMeshEventMarker) != 0;
        if (kind == kProbeSolid && (isMarker || isEvent)) continue;
        if (kind == kProbeFirst) {
            // Sorts already found, or not asked for, are skipped before the intersection test. The
            // loop still runs on, since a later triangle may supply a sort that is missing.
            if (isMarker && (!marker || *marker)) continue;
            if (isEvent && (!events || *events)) continue;
            if (!isMarker && !isEvent && ground) continue;
        }
        float corners[9], hit[3];
        TriangleCorners(m, *t, corners);
        if (!GeoIntersectSegmentTriangle(corners, t->plane, top, bottom, hit)) continue;
        if (isMarker && marker) {
            *marker = f;
        } else if (isEvent && events) {
            *events |= f;
        } else if (kind == kProbeAll) {
            if (hit[1] > best) {
                best = hit[1];
                ground = t;
            }
        } else {
            best = hit[1];
            ground = t;
            if (kind == kProbeSolid) break;
        }
    }
    // height keeps its old value when there is no ground, so callers must look at the returned
    // pointer first.
    if (ground && height) *height = best;
    return ground;
}

}  // namespace

CollisionMesh* MeshLoad(const char* name) {
    FILE* f = PfOpenDataFile(name, "rb");
    if (!f) return nullptr;
    CollisionMesh* mesh = nullptr;
    // Stays -1 when the seek fails. The range test below refuses that, a failed ftell, an empty
    // file and one larger than kMeshFileMax.
    long len = -1;
    if (std::fseek(f, 0, SEEK_END) == 0) len = std::ftell(f);
    if (len > 0 && len <= kMeshFileMax && std::fseek(f, 0, SEEK_SET) == 0) {
        unsigned char* data = static_cast<unsigned char*>(std::malloc(size_t(len)));
        FileShape shape;
        // A short read is a failure, because CheckFile takes len bytes as present.
        if (data && PfReadDataFile(data, 1, size_t(len), f) == size_t(len) &&
            CheckFile(data, size_t(len), &shape)) {
            mesh = BuildMesh(data, shape);
        }
        // BuildMesh copies what it needs, so the file image can go. Freeing null after a failed
        // allocation does nothing.
        std::free(data);
    }
    PfCloseDataFile(f);
    return mesh;
}

const MeshCell* MeshGetCell(const float p[3], const CollisionMesh* mesh) {
    GridPos g;
    if (!CellOf(mesh, p[0], p[2], &g)) return nullptr;
    return CellAt(mesh, g.row, g.column);
}

int MeshCollectCellsOnSegment(const float start[3], const float end[3], const CollisionMesh* m) {
    CellRange g;
    if (!RangeOf(m, start, end, &g)) return EndCellLists(0);
    const float s0[2] = {start[0], start[2]}, s1[2] = {end[0], end[2]};
    const float cs = m->cellSize;
    int n = 0;
    for (int r = g.r0; r <= g.r1 && n < kMeshListMax; ++r) {
        for (int c = g.c0; c <= g.c1 && n < kMeshListMax; ++c) {
            // The cells of both ends are listed outright, because a segment that stays within one
            // cell crosses no edge.
            bool listed = (r == g.a.row && c == g.a.column) || (r == g.b.row && c == g.b.column);
            const float x0 = m->minX + float(c) * cs, x1 = m->minX + float(c + 1) * cs;
            const float z0 = m->minZ + float(r) * cs, z1 = m->minZ + float(r + 1) * cs;
            // Edges on the outside of the range are left out, as both ends lie within it. With
            // cells of 10 starting at 0, a segment from (5, 5) to (25, 8) spans columns 0 to 2 of
            // row 0, and column 1 is listed because the segment crosses its edge at x = 20.
            if (!listed && r != g.r0) listed = CrossesEdge(s0, s1, x0, z0, x1, z0);
            if (!listed && c != g.c1) listed = CrossesEdge(s0, s1, x1, z0, x1, z1);
            if (!listed && r != g.r1) listed = CrossesEdge(s0, s1, x1, z1, x0, z1);
            if (!listed && c != g.c0) listed = CrossesEdge(s0, s1, x0, z1, x0, z0);
            if (listed) g_cells[n++] = CellAt(m, r, c);
        }
    }
    return EndCellLists(n);
}

int MeshCollectCellsInRect(const float a[3], const float b[3], const CollisionMesh* m) {
    CellRange g;
    // The two corners may come in either order, since RangeOf sorts the rows and columns.
    if (!RangeOf(m, a, b, &g)) return EndCellLists(0);
    int n = 0;
    for (int r = g.r0; r <= g.r1 && n < kMeshListMax; ++r) {
        for (int c = g.c0; c <= g.c1 && n < kMeshListMax; ++c) g_cells[n++] = CellAt(m, r, c);
    }
    return EndCellLists(n);
}

const MeshCell* const* MeshGetCellList() { return g_cells; }
// The MeshHit functions return 1 or 0, never a count. To see the hits, walk this list up to its
// null entry before the next query replaces it.
MeshTriangle* const* MeshGetHitList() { return g_hits; }

// Takes eight corners of three floats each. There is no mask: whatever is neither marker nor event
// can be hit, and the hits are collected.
int MeshHitBox(const float* box, CollisionMesh* mesh, MeshTriangle** out) {
    g_cells[0] = nullptr;
    if (mesh) CollectAround(box, 8, 0.0f, mesh);
    return Scan(mesh, out, kFilterSolid, 0, true, [&](const MeshTriangle& t, const float* c) {
        return GeoTestBoxTriangle(box, c, t.plane) == 1;
    });
}

// Target-bound triangles go by the mask here, whether or not their target is alive. The hits are
// collected in the hit list.
int MeshHitSphereFixed(const float* sphere, CollisionMesh* mesh, MeshTriangle** out,
                       uint32_t mask) {
    return SphereQuery(sphere, mesh, out, kFilterMask, mask, true);
}

// Applies the target rule and stops at the first hit, so the hit list holds one entry at most.
int MeshHitSphere(const float* sphere, CollisionMesh* mesh, MeshTriangle** out, uint32_t mask) {
    return SphereQuery(sphere, mesh, out, kFilterTarget, mask, false);
}

int MeshHitCapsuleFixed(const float* capsule, CollisionMesh* mesh, MeshTriangle** out,
                        uint32_t mask) {
    return CapsuleQuery(capsule, nullptr, mesh, out, kFilterMask, mask, true);
}

int MeshHitCapsuleFirst(const float* capsule, CollisionMesh* mesh, MeshTriangle** out,
                        uint32_t mask) {
    return CapsuleQuery(capsule, nullptr, mesh, out, kFilterMask, mask, false);
}

// Applies the target rule and collects the hits; sphere may be null, which leaves the capsule test
// alone to decide.
int MeshHitCapsule(const float* capsule, const float* sphere, CollisionMesh* mesh,
                   MeshTriangle** out, uint32_t mask) {
    return CapsuleQuery(capsule, sphere, mesh, out, kFilterTarget, mask, true);
}

// Tests the same shapes as MeshHitCapsule, but goes by the mask alone and ends at the first hit.
int MeshHitCapsuleBounded(const float* capsule, const float* sphere, CollisionMesh* mesh,
                          MeshTriangle** out, uint32_t mask) {
    return CapsuleQuery(capsule, sphere, mesh, out, kFilterMask, mask, false);
}

int MeshHitSegmentFixed(const float start[3], const float end[3], CollisionMesh* mesh,
                        MeshTriangle** out, uint32_t mask) {
    return SegmentQuery(start, end, false, mesh, out, kFilterMask, mask, true);
}

// Unlike MeshHitSegmentFixed, this applies the target rule, can drop faces seen from behind and
// ends at the first hit, which need not be the one closest to start.
int MeshHitSegment(const float start[3], const float end[3], uint8_t oneSided,
                   CollisionMesh* mesh, MeshTriangle** out, uint32_t mask) {
    return SegmentQuery(start, end, oneSided != 0, mesh, out, kFilterTarget, mask, false);
}

MeshTriangle* MeshProbeDown(const float p[3], float* height, uint32_t* marker, uint32_t* events,
                            CollisionMesh* mesh, uint32_t mask) {
    return Probe(p, height, marker, events, mesh, mask, kProbeAll);
}

MeshTriangle* MeshProbeDownFirst(const float p[3], float* height, uint32_t* marker,
                                 uint32_t* events, CollisionMesh* mesh, uint32_t mask) {
    return Probe(p, height, marker, events, mesh, mask, kProbeFirst);
}

// Takes the first ground in the cell's list order. Where floors lie above one another that need
// not be the highest; MeshProbeDown compares them.
MeshTriangle* MeshProbeDownSolid(const float p[3], float* height, CollisionMesh* mesh,
                                 uint32_t mask) {
    return Probe(p, height, nullptr, nullptr, mesh, mask, kProbeSolid);
}
