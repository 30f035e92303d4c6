// Data files, data folders and model-pack chunks, as game code sees them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

// Folder kinds of PfSetDataDir.
enum {
    PF_DIR_SND = 0,   // "DATA\SND\"
    PF_DIR_MOD = 1,   // "DATA\MOD\": model packs
    PF_DIR_TEX = 2,   // textures: the texture folder "DATA\TEX\", no prefix
    PF_DIR_ROAD = 3,  // "DATA\DAT\": road nodes
    PF_DIR_COLL = 4,  // "DATA\DAT\": collision meshes
};

// Chunk types of a model pack; other types are skipped.
enum {
    PF_CHUNK_MODEL = 1,   // a ModelObject
    PF_CHUNK_TRACKS = 2,  // a TrackTable
};

// Kinds below 0 count as 0, above 4 as 4.
void PfSetDataDir(int32_t kind);
// Current prefix ("" when none). Kind 2 sets the library's texture folder instead.
const char* PfGetDataPrefix();

// Opens prefix + name. Null when it cannot be opened or the path would be
// longer than 255 characters.
FILE* PfOpenDataFile(const char* name, const char* mode);
// Reads up to count elements; returns the number of whole elements read.
size_t PfReadDataFile(void* dst, size_t size, size_t count, FILE* file);
void PfCloseDataFile(FILE* file);

// Opens prefix + name + ".mod" for binary reading.
FILE* PfOpenModelFile(const char* name);
// Reads the next chunk. The object when the chunk holds the expected type
// (PF_CHUNK_MODEL or PF_CHUNK_TRACKS); null for a skipped chunk, the end of
// the pack, a bad chunk or a chunk of another type (which is freed).
void* PfReadModelChunk(FILE* pack, int32_t expectedType);
void PfCloseModelFile(FILE* pack);

void PfInit();
bool PfStubFalse();
void PfStubEmptyA();
