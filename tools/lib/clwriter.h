// Writer of "CL" collision mesh files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "k3/race/mesh.h"

// Flags words of a triangle: the loader's definitions under the writer's names.
inline constexpr uint32_t kClRoad = kMeshRoad;
inline constexpr uint32_t kClGround = kMeshGround;
inline constexpr uint32_t kClWall = kMeshWall;
inline constexpr uint32_t ToolClArea(int areaId) { return MeshAreaFlags(areaId); }
inline constexpr uint32_t ToolClEvent(uint32_t bits) { return MeshEventFlags(bits); }
inline constexpr uint32_t ToolClTarget(int target) { return MeshTargetFlags(target); }

// Grid margin for course meshes: wider than any shape the race tests (a
// racer's bounding sphere and swept capsule, camera and shot spheres).
inline constexpr float kToolClCourseMargin = 500.0f;

// Corners in the order that makes the normal: counter-clockwise seen from the
// side it points to (for ground: seen from above).
struct ToolClTriangle {
    float a[3], b[3], c[3];
    uint32_t flags;
};

// Two triangles (a, b, c) and (a, c, d) of a planar quad, same winding.
void ToolClAddQuad(std::vector<ToolClTriangle>* tris, const float a[3], const float b[3],
                   const float c[3], const float d[3], uint32_t flags);
// A quad over x0..x1, z0..z1 whose height runs from y0 at x0 to y1 at x1,
// facing up.
void ToolClAddFloor(std::vector<ToolClTriangle>* tris, float x0, float z0, float x1, float z1,
                    float y0, float y1, uint32_t flags);
// An upright quad from (x0, z0) to (x1, z1), from y0 up to y1, facing
// (-dz, 0, dx) for the direction (dx, dz).
void ToolClAddWall(std::vector<ToolClTriangle>* tris, float x0, float z0, float x1, float z1,
                   float y0, float y1, uint32_t flags);

// Where the sections of a written file begin (byte offsets), for tests that
// damage a file on purpose.
struct ToolClLayout {
    size_t vertices;             // 48
    size_t triangles;            // vertices + 12 V
    std::vector<size_t> rows;    // each row's cell records
    uint32_t vertexCount, triangleCount;
    int rowCount, columnCount;
    float minX, minZ, cellSize;  // the grid: rowCount x columnCount cells
};

// The grid covers every vertex, widened by margin on each side (wider than
// the largest shape the game queries with, since shapes reaching past the
// grid's edge find nothing), in whole cells. Equal corners are stored once.
// False for whatever the loader would refuse or could not trust: an empty
// list, a corner that is not finite, a triangle too thin to give a sound unit
// normal, counts beyond the format, a file over the loader's size cap.
bool ToolBuildClFile(const std::vector<ToolClTriangle>& triangles, float cellSize, float margin,
                     std::vector<uint8_t>* out, ToolClLayout* layout = nullptr);
bool ToolWriteClFile(const std::string& path, const std::vector<ToolClTriangle>& triangles,
                     float cellSize, float margin);
