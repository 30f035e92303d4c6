// The game's sound effects and music, synthesised: every file of the sound
// table and the music table, short and recognisable for its use.
#pragma once

#include <string>
#include <vector>

#include "tools/lib/wavwriter.h"

struct ToolSound {
    ToolWavFormat format;
    std::vector<int16_t> samples;  // interleaved
    bool loop = false;             // made to wrap without a click
};

// File names without folder and extension, each once, in table order.
std::vector<std::string> ToolSoundEffectNames();
std::vector<std::string> ToolMusicNames();
// Empty samples for a name the tables do not have.
ToolSound ToolMakeSoundEffect(const std::string& name);
// Rows 0..7 of the music table; empty samples otherwise.
ToolSound ToolMakeMusic(int row);
// Writes every effect into dir (the game's Data/Se) or every music row into
// dir (Data/Bgm); written receives the file names.
bool ToolWriteSoundEffects(const std::string& dir, std::vector<std::string>* written,
                           std::string* error);
bool ToolWriteMusic(const std::string& dir, std::vector<std::string>* written, std::string* error);
