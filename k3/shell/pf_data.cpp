/*
 * Opens data files by folder kind and short name, and reads typed chunks from model packs.
 * PfSetDataDir stores a prefix that later opens put before the name, so the folder must be chosen
 * before opening. A pack is opened with PfOpenModelFile, read by repeated PfReadModelChunk calls
 * that move through the same file, then closed by the caller.
 */
#include "k3/shell/pf_data.h"

#include "gwlib/src/bytes.h"
#include "gwlib/src/gwloader.h"
#include "gwlib/src/obj.h"
#include "gwlib/src/tex.h"
#include "platform/plat.h"

namespace {
constexpr int kPathMax = 255;

constexpr const char* kSndDir = "DATA\\SND\\";
constexpr const char* kModDir = "DATA\\MOD\\";
constexpr const char* kTexDir = "DATA\\TEX\\";
constexpr const char* kDatDir = "DATA\\DAT\\";

// Points at one of the constants above, or is null for no prefix; it is not owned.
const char* g_prefix = nullptr;

// prefix + name + ext, or false when it does not fit.
bool BuildPath(char (&out)[kPathMax + 1], const char* name, const char* ext) {
    if (!name) return false;
    const int n = std::snprintf(out, sizeof out, "%s%s%s", g_prefix ? g_prefix : "", name, ext);
    // snprintf returns the length it needed, so a result above 255 means the path was cut and must
    // not be opened.
    return n >= 0 && n <= kPathMax;
}
}  // namespace

// The prefix is global and stays until the next call, whoever makes it. Kinds 3 and 4 share the
// default branch, so 7, clamped to 4, also selects the DAT folder.
void PfSetDataDir(int32_t kind) {
    if (kind < 0) kind = 0;
    if (kind > 4) kind = 4;
    switch (kind) {
        case PF_DIR_SND: g_prefix = kSndDir; break;
        case PF_DIR_MOD: g_prefix = kModDir; break;
        case PF_DIR_TEX:
            TexSetFolder(kTexDir);
            g_prefix = nullptr;
            break;
        default: g_prefix = kDatDir; break;
    }
}

const char* PfGetDataPrefix() { return g_prefix ? g_prefix : ""; }

FILE* PfOpenDataFile(const char* name, const char* mode) {
    char path[kPathMax + 1];
    if (!BuildPath(path, name, "")) return nullptr;
    return PlatOpenFile(path, mode);
}

size_t PfReadDataFile(void* dst, size_t size, size_t count, FILE* file) {
    // A null file or buffer reads as 0 elements, the same result as the end of the file.
    if (!file || !dst || size == 0) return 0;
    return std::fread(dst, size, count, file);
}

void PfCloseDataFile(FILE* file) {
    if (file) std::fclose(file);
}

FILE* PfOpenModelFile(const char* name) {
    char path[kPathMax + 1];
    if (!BuildPath(path, name, ".mod")) return nullptr;
    return PlatOpenFile(path, "rb");
}

// Null does not tell a skipped chunk from the end of the pack, so a caller cannot take it alone as
// the end. A returned object belongs to the caller, who must cast it to the type asked for and
// free it.
void* PfReadModelChunk(FILE* pack, int32_t expectedType) {
    if (!pack) return nullptr;
    unsigned char header[8];
    if (std::fread(header, 1, sizeof header, pack) != sizeof header) return nullptr;
    const int32_t type = BytesI32(header);
    const int32_t size = BytesI32(header + 4);
    // An empty chunk has no body, so the file already stands at the next header.
    if (size == 0) return nullptr;
    if (type != PF_CHUNK_MODEL && type != PF_CHUNK_TRACKS) {
        // A negative size cannot be skipped: the pack ends here.
        if (size < 0)
            std::fseek(pack, 0, SEEK_END);
        else
            std::fseek(pack, size, SEEK_CUR);
        return nullptr;
    }
    // The stream is read within the declared body, so a damaged chunk cannot
    // throw the rest of the pack out of step.
    const long bodyStart = std::ftell(pack);
    if (size < 0 || bodyStart < 0) {
        std::fseek(pack, 0, SEEK_END);
        return nullptr;
    }
    if (type == PF_CHUNK_MODEL) {
        ModelObject* model = LdrLoadSized(pack, uint64_t(size));
        // Surface flags and compiling are applied just to a model that will be returned; one read
        // while tracks were expected goes straight to LdrFree.
        if (model && expectedType == PF_CHUNK_MODEL) {
            ObjSetSurfaceFlags(model->root, 0xFF, 4);
            LdrCompile(model, 0);
            return model;
        }
        LdrFree(model);
    } else {
        TrackTable* tracks = LdrLoadTracksSized(pack, uint64_t(size));
        if (tracks && expectedType == PF_CHUNK_TRACKS) return tracks;
        LdrFreeTracks(tracks);
    }
    // Reached after a failed load or an unexpected type. Seeking from the body's start works
    // however much the loader consumed: a body at 108 of 40 bytes leads to 148.
    std::fseek(pack, bodyStart + long(size), SEEK_SET);
    return nullptr;
}

void PfCloseModelFile(FILE* pack) {
    if (pack) std::fclose(pack);
}

void PfInit() {}
bool PfStubFalse() { return false; }
void PfStubEmptyA() {}
