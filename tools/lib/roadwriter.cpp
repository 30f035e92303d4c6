/*
 * Lays road nodes out as a flat byte image, two 32-bit words and then six floats a node, and
 * writes it to disk once the values have been checked.
 */
#include "tools/lib/roadwriter.h"

#include <cmath>
#include <fstream>

#include "gwlib/src/bytes.h"

std::vector<uint8_t> ToolBuildRoadFile(uint32_t openFlag, const std::vector<ToolRoadNode>& nodes,
                                       bool negateX) {
    std::vector<uint8_t> o;
    BytesPut32(&o, openFlag);
    BytesPut32(&o, uint32_t(nodes.size()));
    // Position and heading flip together, so a mirrored node still points along its own line.
    const float sx = negateX ? -1.0f : 1.0f;
    for (const ToolRoadNode& n : nodes) {
        BytesPutF32(&o, n.x * sx);
        BytesPutF32(&o, n.y);
        BytesPutF32(&o, n.z);
        BytesPutF32(&o, n.dirX * sx);
        BytesPutF32(&o, n.dirZ);
        BytesPutF32(&o, n.speed);
    }
    return o;
}

bool ToolWriteRoadFile(const std::string& path, uint32_t openFlag,
                       const std::vector<ToolRoadNode>& nodes, bool negateX) {
    // Runs before the file is opened with trunc, so a rejected list leaves an existing file as it
    // was.
    for (const ToolRoadNode& n : nodes)
        for (float v : {n.x, n.y, n.z, n.dirX, n.dirZ, n.speed})
            if (!std::isfinite(v)) return false;
    const std::vector<uint8_t> bytes = ToolBuildRoadFile(openFlag, nodes, negateX);
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    if (!f) return false;
    f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return bool(f);
}
