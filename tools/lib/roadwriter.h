// Writer of road-node files: one line of nodes per file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A node as the game sees it (world coordinates).
struct ToolRoadNode {
    float x, y, z;
    float dirX, dirZ;
    float speed;
};

// The file bytes: open flag (1 open line, else looped), count, records.
// negateX stores -x and -dir x, as files of road rows 5 and up hold them
// (the loader negates them back).
std::vector<uint8_t> ToolBuildRoadFile(uint32_t openFlag, const std::vector<ToolRoadNode>& nodes,
                                       bool negateX);
// False for a node with a value that is not finite (the loader refuses it).
bool ToolWriteRoadFile(const std::string& path, uint32_t openFlag,
                       const std::vector<ToolRoadNode>& nodes, bool negateX);
