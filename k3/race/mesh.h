// Collision mesh: a triangle mesh with an x/z grid over it, loaded from a "CL"
// file, and the queries that test shapes against the triangles of the cells a
// shape covers. The queries share one cell list and one hit list, valid until
// the next query: they are not reentrant.
#pragma once

#include <cstdint>

// Flags word of a triangle, classified in this order. The one definition the
// loader, the collision service and the writer share.
inline constexpr uint32_t kMeshAreaMarker = 0x80000000u;   // low 16 bits: area id + 1
inline constexpr uint32_t kMeshEventMarker = 0x40000000u;  // low 6 bits: event bits
inline constexpr uint32_t kMeshTargetBound = 0x20000000u;  // rest: course target 1..11
inline constexpr uint32_t kMeshMarkers = kMeshAreaMarker | kMeshEventMarker;
inline constexpr uint32_t kMeshAreaIdMask = 0xFFFFu;
inline constexpr uint32_t kMeshEventBits = 0x3Fu;
// Surface classes in the low byte.
inline constexpr uint32_t kMeshRoad = 1;
inline constexpr uint32_t kMeshGround = 2;
inline constexpr uint32_t kMeshWall = 4;
inline constexpr uint32_t kMeshAllSurfaces = 255;
// Event bits, as the ground probe reports them.
inline constexpr uint32_t kMeshEvent1 = 1;
inline constexpr uint32_t kMeshEventFinish = 2;
inline constexpr uint32_t kMeshEventJump = 4;
inline constexpr uint32_t kMeshEvent8 = 8;
inline constexpr uint32_t kMeshEventHighest = 16;  // the next probe takes the highest surface
inline constexpr uint32_t kMeshEvent32 = 32;

// Flags words of a marker or target-bound triangle.
inline constexpr uint32_t MeshAreaFlags(int areaId) {
    return kMeshAreaMarker | (uint32_t(areaId + 1) & kMeshAreaIdMask);
}
inline constexpr uint32_t MeshEventFlags(uint32_t bits) {
    return kMeshEventMarker | (bits & kMeshEventBits);
}
inline constexpr uint32_t MeshTargetFlags(int target) {
    return kMeshTargetBound | uint32_t(target);
}

// The loader refuses a file longer than this (far above any course).
inline constexpr long kMeshFileMax = 256L << 20;

inline constexpr int kMeshListMax = 400;  // cells or hits a query lists at most

struct MeshTriangle {
    uint32_t flags;
    uint16_t vertex[3];
    float plane[4];  // unit normal x, y, z and d: n.p + d = 0 on the plane
    uint32_t link;   // stamp of the last collecting query that listed it
};

struct MeshCell {
    uint16_t count;
    const uint16_t* list;  // triangle indices; null when count is 0
};

// One heap block (free it with free): this record, then its arrays.
struct CollisionMesh {
    uint16_t vertexCount;
    uint16_t triangleCount;
    float minX, maxX, minZ, maxZ;
    float cellSize;
    int16_t rows;     // along z
    int16_t columns;  // along x
    float (*vertices)[3];
    MeshTriangle* triangles;
    MeshCell* cells;  // rows x columns, row by row
    uint32_t stamp;   // of the last collecting query
};

// Null when the file is missing or not a valid "CL" file.
CollisionMesh* MeshLoad(const char* name);

// Cell under the point (x and z strictly inside the grid), else null.
const MeshCell* MeshGetCell(const float p[3], const CollisionMesh* mesh);
int MeshCollectCellsOnSegment(const float start[3], const float end[3], const CollisionMesh* mesh);
int MeshCollectCellsInRect(const float a[3], const float b[3], const CollisionMesh* mesh);
// The shared lists, null-terminated.
const MeshCell* const* MeshGetCellList();
MeshTriangle* const* MeshGetHitList();

// Shape queries: 1 on a hit, with *out = the first triangle of the hit list.
int MeshHitBox(const float* box, CollisionMesh* mesh, MeshTriangle** out);
int MeshHitSphereFixed(const float* sphere, CollisionMesh* mesh, MeshTriangle** out,
                       uint32_t mask);
int MeshHitSphere(const float* sphere, CollisionMesh* mesh, MeshTriangle** out, uint32_t mask);
int MeshHitCapsuleFixed(const float* capsule, CollisionMesh* mesh, MeshTriangle** out,
                        uint32_t mask);
int MeshHitCapsuleFirst(const float* capsule, CollisionMesh* mesh, MeshTriangle** out,
                        uint32_t mask);
int MeshHitCapsule(const float* capsule, const float* sphere, CollisionMesh* mesh,
                   MeshTriangle** out, uint32_t mask);
int MeshHitCapsuleBounded(const float* capsule, const float* sphere, CollisionMesh* mesh,
                          MeshTriangle** out, uint32_t mask);
int MeshHitSegmentFixed(const float start[3], const float end[3], CollisionMesh* mesh,
                        MeshTriangle** out, uint32_t mask);
int MeshHitSegment(const float start[3], const float end[3], uint8_t oneSided,
                   CollisionMesh* mesh, MeshTriangle** out, uint32_t mask);

// Vertical probes down from y + 1 through the triangles of the one cell under
// the point: the ground triangle chosen, with *height its crossing, or null.
MeshTriangle* MeshProbeDown(const float p[3], float* height, uint32_t* marker, uint32_t* events,
                            CollisionMesh* mesh, uint32_t mask);
MeshTriangle* MeshProbeDownFirst(const float p[3], float* height, uint32_t* marker,
                                 uint32_t* events, CollisionMesh* mesh, uint32_t mask);
MeshTriangle* MeshProbeDownSolid(const float p[3], float* height, CollisionMesh* mesh,
                                 uint32_t mask);
