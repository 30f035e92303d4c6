// k3-mkdata: writes the game's data set below a folder (default: the current one).
#include <cstdio>
#include <string>

#include "tools/lib/datadir.h"

int main(int argc, char** argv) {
    const std::string root = argc > 1 ? argv[1] : ".";
    if (!ToolMakeDataDirs(root)) {
        std::fprintf(stderr, "k3-mkdata: cannot create the data folders below %s\n", root.c_str());
        return 1;
    }
    std::printf("k3-mkdata: data written below %s/Data\n", root.c_str());
    return 0;
}
