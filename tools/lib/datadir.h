// The data folders the game reads below its working directory.
#pragma once

#include <string>

// Creates root/Data and its sub-folders. True when they all exist afterwards.
bool ToolMakeDataDirs(const std::string& root);
