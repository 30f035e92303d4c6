// k3-mkdata: writes the game's data set below a folder (default: the current one).
#include <cstdio>
#include <string>
#include <vector>

#include "tools/harness/demomaker.h"
#include "tools/lib/coursegen.h"
#include "tools/lib/datadir.h"
#include "tools/lib/mechgen.h"
#include "tools/lib/menuart.h"
#include "tools/lib/ovlart.h"
#include "tools/lib/soundgen.h"

int main(int argc, char** argv) {
    const std::string root = argc > 1 && argv[1][0] != '-' ? argv[1] : ".";
    if (!ToolMakeDataDirs(root)) {
        std::fprintf(stderr, "k3-mkdata: cannot create the data folders below %s\n", root.c_str());
        return 1;
    }
    std::vector<std::string> written;
    std::string error;
    // The game reads "DATA\DAT\" below its working directory; the resolver
    // finds Data/DAT whatever the case.
    if (!ToolWriteCourses(root + "/Data/DAT", &written, &error)) {
        std::fprintf(stderr, "k3-mkdata: courses: %s\n", error.c_str());
        return 1;
    }
    for (const std::string& name : written)
        std::printf("k3-mkdata: wrote Data/DAT/%s\n", name.c_str());
    if (!ToolMakeCourseModels(root)) return 1;
    if (!ToolMakeMechModels(root)) return 1;
    // Sound effects and music, each table's files once.
    const struct {
        const char* folder;
        bool (*write)(const std::string&, std::vector<std::string>*, std::string*);
    } sounds[] = {{"Se", ToolWriteSoundEffects}, {"Bgm", ToolWriteMusic},
                  {"TEX", ToolWriteOverlayArt}, {"TEX", ToolWriteMenuArt}};
    for (const auto& s : sounds) {
        written.clear();
        if (!s.write(root + "/Data/" + s.folder, &written, &error)) {
            std::fprintf(stderr, "k3-mkdata: sounds: %s\n", error.c_str());
            return 1;
        }
        for (const std::string& name : written)
            std::printf("k3-mkdata: wrote Data/%s/%s\n", s.folder, name.c_str());
    }
    if (!DemoMakerRunForMkdata(root, {argv + 1, argv + argc})) return 1;  // --no-demos skips
    std::printf("k3-mkdata: data written below %s/Data\n", root.c_str());
    return 0;
}
