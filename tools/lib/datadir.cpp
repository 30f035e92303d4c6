#include "tools/lib/datadir.h"

#include <filesystem>

namespace fs = std::filesystem;

bool ToolMakeDataDirs(const std::string& root) {
    // One texture folder: the game spells it both DATA\TEX\ and .\Data\tex\, and
    // the path resolver matches either spelling to it.
    static const char* const kDirs[] = {"Data/MOD", "Data/TEX", "Data/DAT",
                                        "Data/Se",  "Data/Bgm", "Data/demo"};
    std::error_code ec;
    for (const char* d : kDirs) {
        fs::create_directories(fs::path(root) / d, ec);
        if (!fs::is_directory(fs::path(root) / d)) return false;
    }
    return true;
}
