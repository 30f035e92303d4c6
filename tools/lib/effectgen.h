// The weapons' effect textures: "Effect2", three RGBA sheets of 4 x 4 cells
// (the sprite atlas, the burst sheet, the spark sheet).
#pragma once

#include <string>
#include <vector>

#include "tools/lib/modelwriter.h"
#include "tools/lib/packwriter.h"
#include "tools/lib/texfile.h"

inline constexpr int kToolEffectSheetSize = 256;  // pixels a side; cells of 64
inline constexpr int kToolEffectPairs = 5;

// Texture 0: the sprite atlas. Cell 0 a soft glow and puff with a clear
// border, 1 a plasma streak, 2 and 3 the missile heads, 4 a small spark,
// 5 the forming ball, 6 and 7 plasma bands, 8, 9, 12, 13 tip flares, and the
// lower right quarter (cells 10, 11, 14, 15) one beam band across u.
ToolImage ToolMakeEffectAtlas();
// Texture 1: a blast growing and fading, cell by cell.
ToolImage ToolMakeBurstSheet();
// Texture 2: a spark star flaring and dying, cell by cell.
ToolImage ToolMakeSparkSheet();

// The five weapon models of "Effect", pairs 0..4: rocket, spinning disc,
// fan dart, cluster shell, blast sphere (radius 4.2). Noses point along +z.
ToolModel ToolEffectModel(int pair);
// The surface texture of pair n's model, named by ToolEffectTextureName.
ToolImage ToolEffectModelTexture(int pair);
std::string ToolEffectTextureName(int pair);
// Five pairs, each a skipped chunk (the texture-set slot) and a model.
ToolPack ToolEffectPack();

// Writes "Effect2.tex" and the models' textures into folder (the texture
// folder) and "Effect.mod" into the MOD folder beside it.
bool ToolWriteEffectArt(const std::string& folder, std::vector<std::string>* written,
                        std::string* error);
