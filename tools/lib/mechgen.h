// The twelve land mechs of the data set: machines of boxes and cylinders
// sized from their racer's body capsule, facing +z with the feet at the
// origin, each with four levels of detail, seven clips and a panel texture.
#pragma once

#include <string>
#include <vector>

#include "tools/lib/modelwriter.h"
#include "tools/lib/packwriter.h"
#include "tools/lib/texfile.h"

inline constexpr int kToolMechs = 12;

// Node count of a mech's full model (ids 0 .. count - 1, 0 the root).
int ToolMechNodeCount(int mech);
// Level 0 is the full model; 1 to 3 are ever simpler.
ToolModel ToolMechModel(int mech, int level);
// Clip 0..6 of the full model: one track per node in tree order.
std::vector<ToolTrack> ToolMechClip(int mech, int clip);
ToolImage ToolMechTexture(int mech);
// Texture-set places hold skip chunks: texture set 0, model 0, texture set 1,
// model 1, texture set 2, models 2 and 3, clips 0 to 6, the end.
ToolPack ToolMechPack(int mech);
int ToolMechTriangles(const ToolModel& model);
// Writes every pack into root/Data/MOD and its texture into root/Data/TEX;
// the file names written go to written (paths below root/Data).
bool ToolWriteMechs(const std::string& root, std::vector<std::string>* written,
                    std::string* error);
