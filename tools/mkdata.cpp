// k3-mkdata: writes the game's data set below a folder (default: the current one).
#include <cstdio>
#include <string>
#include <vector>

#include "tools/lib/coursegen.h"
#include "tools/lib/datadir.h"
#include "tools/lib/soundgen.h"

int main(int argc, char** argv) {
    const std::string root = argc > 1 ? argv[1] : ".";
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
    // Sound effects and music, each table's files once.
    const struct {
        const char* folder;
        bool (*write)(const std::string&, std::vector<std::string>*, std::string*);
    } sounds[] = {{"Se", ToolWriteSoundEffects}, {"Bgm", ToolWriteMusic}};
    for (const auto& s : sounds) {
        written.clear();
        if (!s.write(root + "/Data/" + s.folder, &written, &error)) {
            std::fprintf(stderr, "k3-mkdata: sounds: %s\n", error.c_str());
            return 1;
        }
        for (const std::string& name : written)
            std::printf("k3-mkdata: wrote Data/%s/%s\n", s.folder, name.c_str());
    }
    std::printf("k3-mkdata: data written below %s/Data\n", root.c_str());
    return 0;
}
