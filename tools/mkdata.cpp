// k3-mkdata: writes the game's data set below a folder (default: the current one).
// Options: --no-demos skips the attract demos; --font FILE draws the text of the
// generated pictures in that font instead of DejaVu Sans Bold.
#include <cstdio>
#include <string>
#include <vector>

#include "tools/harness/demomaker.h"
#include "tools/lib/coursegen.h"
#include "tools/lib/datadir.h"
#include "tools/lib/effectgen.h"
#include "tools/lib/envart.h"
#include "tools/lib/hudart.h"
#include "tools/lib/mechgen.h"
#include "tools/lib/menuart.h"
#include "tools/lib/ovlart.h"
#include "tools/lib/soundgen.h"
#include "tools/lib/textrender.h"

int main(int argc, char** argv) {
    std::string root = ".";
    std::vector<std::string> options;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--font" && i + 1 < argc) ToolSetFontPath(argv[++i]);
        else if (!a.empty() && a[0] == '-') options.push_back(a);
        else root = a;
    }
    if (!ToolMakeDataDirs(root)) {
        std::fprintf(stderr, "k3-mkdata: cannot create the data folders below %s\n", root.c_str());
        return 1;
    }
    // Each writer with the folder below root it is given and the folder the
    // file names it reports are relative to, each table's files once. The
    // game reads "DATA\DAT\" below its working directory; the resolver finds
    // Data/DAT whatever the case.
    const struct {
        const char* folder;
        const char* shown;
        bool (*write)(const std::string&, std::vector<std::string>*, std::string*);
    } writers[] = {{"/Data/DAT", "Data/DAT", ToolWriteCourses},
                   {"/Data", "Data", ToolWriteCourseModels},
                   {"", "Data", ToolWriteMechs},
                   {"/Data/Se", "Data/Se", ToolWriteSoundEffects},
                   {"/Data/Bgm", "Data/Bgm", ToolWriteMusic},
                   {"/Data/TEX", "Data/TEX", ToolWriteOverlayArt},
                   {"/Data/TEX", "Data/TEX", ToolWriteMenuArt},
                   {"/Data/TEX", "Data/TEX", ToolWriteEffectArt},
                   {"/Data/TEX", "Data/TEX", ToolWriteHudArt},
                   {"/Data/TEX", "Data/TEX", ToolWriteEnvArt}};
    for (const auto& s : writers) {
        std::vector<std::string> written;
        std::string error;
        if (!s.write(root + s.folder, &written, &error)) {
            std::fprintf(stderr, "k3-mkdata: %s: %s\n", s.shown, error.c_str());
            return 1;
        }
        for (const std::string& name : written)
            std::printf("k3-mkdata: wrote %s/%s\n", s.shown, name.c_str());
    }
    if (!DemoMakerRunForMkdata(root, options)) return 1;  // --no-demos skips
    std::printf("k3-mkdata: data written below %s/Data\n", root.c_str());
    return 0;
}
