// Textures and texture files: loading, sharing by name and folder, GL objects,
// and the render state of a texture set.
#pragma once

#include <cstdint>

#include "gwlib/src/mth.h"

inline constexpr uint32_t kTexNoId = 0xFFFFFFFF;        // no GL object
inline constexpr uint32_t kTexAlphaTestOff = 0xFFFFFFFF;  // alpha function that disables the test
inline constexpr int kTexHeaderSize = 20;

// One loaded texture; shared textures sit in the module's list.
struct Texture {
    char name[1024];    // base name (a pack entry: the pack's name as given)
    char folder[1024];  // texture folder at load time, in the path resolver's spelling
    uint32_t glId;      // kTexNoId while no GL object exists
    int32_t refCount;
    uint32_t format;  // GL format, also the internal format
    uint32_t type;    // GL pixel type
    uint16_t width;
    uint16_t height;
    uint8_t* pixels;  // kept after upload so the texture can be re-created
    Texture* next;
};

// A list of textures with the render state to draw them.
struct TextureSet {
    Texture** textures;  // an entry is null when its file did not load
    int32_t count;
    uint32_t alphaFunc;  // kTexAlphaTestOff: no alpha test
    float alphaRef;
    uint32_t minFilter;
    uint32_t magFilter;
    uint32_t wrapS;
    uint32_t wrapT;
    int32_t texGen;   // 1 object linear, 2 eye linear, 3 sphere map, else off
    int32_t envMode;  // 1 modulate, 2 blend with white, else unchanged
    Transform transform;
};

// Bytes per pixel of the formats a texture file may hold (those GL 1.1 takes
// both as pixel and internal format, type unsigned byte); 0 for any other.
uint32_t TexPixelSize(uint32_t format);
void TexSetFolder(const char* folder);
void TexSetExtension(const char* extension);
// Loads name's base name + "." + the extension from the folder, or shares the
// record already loaded from the same folder. Null when missing or bad.
Texture* TexLoad(const char* name);
// Every complete entry of a pack; entries that are not usable are null. Never
// shared. Null when the pack does not open.
Texture** TexLoadPack(int32_t* count, const char* name);
// Drops one reference; the last one deletes the GL object and the record.
void TexFree(Texture* t);
void TexUpload(Texture* t);
void TexUnload(Texture* t);
// Binds entry index of the set (texture 0 when it has none) and applies the
// set's state. Does not enable texturing.
void TexApply(const TextureSet* set, int index);

void TexSetAlphaTest(unsigned function, float reference);
void TexSetFilters(int minFilter, int magFilter);
void TexSetWraps(int s, int t);
void TexSetEnvMode(int code);
void TexSetTexGen(int code);
void TexSetMatrix(const Transform* t);

void TexBind(Texture* t);
void TexGetSize(uint16_t* width, uint16_t* height);

// Render to texture.
void TexSetCaptureSize(int width, int height);
void TexCapture(int clear);
void TexFreeCapture();
void TexBindCapture();
