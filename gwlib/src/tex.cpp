/*
 * Loads texture files into reference-counted records, uploads their pixels to OpenGL and sets the
 * state they are drawn with. TexLoad keeps its records in a linked list and shares one when base
 * name and folder match, while TexLoadPack reads many from one file and leaves them unshared.
 * Loading does not upload: until TexUpload succeeds, TexApply and TexBind bind texture 0. Both
 * also set the current texture, whose size TexGetSize reports. A separate capture texture copies
 * the frame buffer, in the order set size, draw, capture, bind, free.
 */
#include "gwlib/src/tex.h"

#include <GL/gl.h>

#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "gwlib/src/bytes.h"
#include "gwlib/src/cam.h"
#include "gwlib/src/gfx.h"
#include "platform/plat.h"

namespace {
// Records from TexLoad in load order, linked through next; both pointers are null when the list is
// empty.
Texture* g_head = nullptr;
Texture* g_tail = nullptr;
char g_folder[1024] = "";
char g_extension[1024] = "gwt";
Texture* g_current = nullptr;
// kTexNoId means no capture; while one exists, TexSetCaptureSize and TexCapture do nothing.
uint32_t g_captureId = kTexNoId;
int g_captureWidth = 0, g_captureHeight = 0;

// Cuts the text at 1023 characters and terminates it; null becomes an empty string.
void CopyString(char (&dst)[1024], const char* src) {
    std::snprintf(dst, sizeof dst, "%s", src ? src : "");
}

struct Header {
    uint32_t width, height, format, type, dataSize;
};


// False at the end of the file too, which is how the counting loop in TexLoadPack normally ends.
bool ReadHeader(FILE* f, Header* h) {
    unsigned char b[kTexHeaderSize];
    if (std::fread(b, 1, sizeof b, f) != sizeof b) return false;
    h->width = BytesU32(b);
    h->height = BytesU32(b + 4);
    h->format = BytesU32(b + 8);
    h->type = BytesU32(b + 12);
    h->dataSize = BytesU32(b + 16);
    return true;
}

// True when the header describes pixels that glTexImage2D can read whole from
// its data block.
bool HeaderUsable(const Header& h) {
    // ReadRecord keeps 16 bits of each side, so the same bits are checked: a width of 65536 counts
    // as 0 and is refused. The product needs 64 bits, as 65535 * 65535 * 4 does not fit in 32.
    const uint64_t w = h.width & 0xFFFF, ht = h.height & 0xFFFF;
    const uint32_t px = TexPixelSize(h.format);
    if (h.type != GL_UNSIGNED_BYTE || px == 0 || w == 0 || ht == 0) return false;
    return w * ht * px <= h.dataSize;
}

long BytesLeft(FILE* f) {
    const long here = std::ftell(f);
    if (here < 0 || std::fseek(f, 0, SEEK_END) != 0) return -1;
    const long end = std::ftell(f);
    if (std::fseek(f, here, SEEK_SET) != 0) return -1;
    return end - here;
}

// A new record for header h with its pixels read from f; null when the header
// is not usable or the pixels are not all there.
Texture* ReadRecord(FILE* f, const Header& h, const char* name, const std::string& folder) {
    // Comparing with what the file holds before allocating keeps a wrong dataSize from asking for
    // up to 4 GB.
    const long left = BytesLeft(f);
    if (!HeaderUsable(h) || left < 0 || uint64_t(left) < h.dataSize) return nullptr;
    Texture* t = new (std::nothrow) Texture{};
    if (!t) return nullptr;
    t->pixels = new (std::nothrow) uint8_t[h.dataSize];
    if (!t->pixels || std::fread(t->pixels, 1, h.dataSize, f) != h.dataSize) {
        delete[] t->pixels;
        delete t;
        return nullptr;
    }
    CopyString(t->name, name);
    CopyString(t->folder, folder.c_str());
    t->glId = kTexNoId;
    t->refCount = 1;
    t->format = h.format;
    t->type = h.type;
    t->width = uint16_t(h.width);
    t->height = uint16_t(h.height);
    return t;
}

void Unlink(Texture* t) {
    Texture* prev = nullptr;
    for (Texture* p = g_head; p; prev = p, p = p->next) {
        if (p != t) continue;
        (prev ? prev->next : g_head) = p->next;
        if (g_tail == p) g_tail = prev;
        return;
    }
}

GLuint GlName(const Texture* t) { return t && t->glId != kTexNoId ? t->glId : 0; }
}  // namespace

// Bytes per pixel with one byte per component; 0 marks a format that HeaderUsable refuses.
uint32_t TexPixelSize(uint32_t format) {
    switch (format) {
    case GL_ALPHA:
    case GL_LUMINANCE: return 1;
    case GL_LUMINANCE_ALPHA: return 2;
    case GL_RGB: return 3;
    case GL_RGBA: return 4;
    default: return 0;
    }
}

void TexSetFolder(const char* folder) { CopyString(g_folder, folder); }
void TexSetExtension(const char* extension) { CopyString(g_extension, extension); }

// Loads a texture or adds a reference to one already loaded; a successful call needs one TexFree.
// Leading dots are skipped and the name ends at the next dot, so wall.tga opens wall.gwt with the
// default extension.
Texture* TexLoad(const char* name) {
    if (!name) return nullptr;
    while (*name == '.') ++name;
    const size_t len = std::strcspn(name, ".");
    if (len == 0 || len >= sizeof Texture::name) return nullptr;
    const std::string base(name, len);
    // Folders are compared in the resolver's spelling, so "DATA\TEX\" and
    // ".\Data\tex\" share when they name one folder.
    const std::string folder = PlatResolvePath(g_folder);
    // The extension is not compared, so a loaded texture is shared even after TexSetExtension.
    for (Texture* t = g_head; t; t = t->next) {
        if (base == t->name && folder == t->folder) {
            ++t->refCount;
            return t;
        }
    }
    const std::string path = folder + base + "." + g_extension;
    FILE* f = PlatOpenFile(path.c_str(), "rb");
    if (!f) return nullptr;
    Header h;
    Texture* t = ReadHeader(f, &h) ? ReadRecord(f, h, base.c_str(), folder) : nullptr;
    std::fclose(f);
    if (!t) return nullptr;
    (g_tail ? g_tail->next : g_head) = t;
    g_tail = t;
    return t;
}

// Reads the file twice, first to count entries, then to load them. The caller takes over the array
// and its records, which carry the pack's name. A file with no entries gives a non-null array and
// a count of 0.
Texture** TexLoadPack(int32_t* count, const char* name) {
    if (!count || !name) return nullptr;
    const std::string folder = PlatResolvePath(g_folder);
    FILE* f = PlatOpenFile((folder + name).c_str(), "rb");
    if (!f) return nullptr;
    // Only entries whose pixels are all in the file count; a cut-off last
    // entry is dropped.
    int32_t n = 0;
    Header h;
    while (ReadHeader(f, &h)) {
        const long left = BytesLeft(f);
        if (left < 0 || uint64_t(left) < h.dataSize) break;
        if (std::fseek(f, long(h.dataSize), SEEK_CUR) != 0) break;
        ++n;
    }
    std::rewind(f);
    Texture** list = new (std::nothrow) Texture*[n > 0 ? n : 1]{};
    if (!list) {
        std::fclose(f);
        return nullptr;
    }
    for (int32_t i = 0; i < n; ++i) {
        if (!ReadHeader(f, &h)) break;
        // ReadRecord may stop before, inside or after the data, so the next header is found from
        // this position.
        const long start = std::ftell(f);
        list[i] = ReadRecord(f, h, name, folder);
        // A bad entry leaves a null in its place; the next one starts after its data.
        if (std::fseek(f, start + long(h.dataSize), SEEK_SET) != 0) break;
    }
    std::fclose(f);
    *count = n;
    return list;
}

void TexFree(Texture* t) {
    if (!t) return;
    if (--t->refCount > 0) return;
    Unlink(t);
    TexUnload(t);
    if (g_current == t) g_current = nullptr;
    delete[] t->pixels;
    delete t;
}

// Does nothing when already uploaded. The pixels stay in memory, so the texture can be uploaded
// again after TexUnload. On failure glId keeps kTexNoId and the call can be repeated.
void TexUpload(Texture* t) {
    if (!t || t->glId != kTexNoId || !t->pixels) return;
    GLuint id = 0;
    glGenTextures(1, &id);
    if (id == 0) return;
    glBindTexture(GL_TEXTURE_2D, id);
    // Rows are packed: a 3-pixel GL_RGB row takes 9 bytes, where GL's default alignment of 4 would
    // step 12.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // Old errors are cleared so that the check after glTexImage2D sees just its own.
    while (glGetError() != GL_NO_ERROR) {
    }
    glTexImage2D(GL_TEXTURE_2D, 0, GLint(t->format), t->width, t->height, 0, t->format, t->type,
                 t->pixels);
    if (glGetError() != GL_NO_ERROR) {
        glDeleteTextures(1, &id);
        return;
    }
    t->glId = id;
}

void TexUnload(Texture* t) {
    if (!t || t->glId == kTexNoId) return;
    const GLuint id = t->glId;
    glDeleteTextures(1, &id);
    t->glId = kTexNoId;
}

void TexApply(const TextureSet* set, int index) {
    Texture* t = nullptr;
    if (set && set->textures && index >= 0 && index < set->count) t = set->textures[index];
    g_current = t;
    // Binding comes first because filters and wraps are stored in the bound texture. A bad index
    // binds 0 and still applies the set's other state.
    glBindTexture(GL_TEXTURE_2D, GlName(t));
    if (!set) return;
    TexSetAlphaTest(set->alphaFunc, set->alphaRef);
    TexSetFilters(int(set->minFilter), int(set->magFilter));
    TexSetWraps(int(set->wrapS), int(set->wrapT));
    TexSetEnvMode(set->envMode);
    TexSetTexGen(set->texGen);
    TexSetMatrix(&set->transform);
}

void TexSetAlphaTest(unsigned function, float reference) {
    if (function == kTexAlphaTestOff) {
        glDisable(GL_ALPHA_TEST);
        return;
    }
    glEnable(GL_ALPHA_TEST);
    glAlphaFunc(function, reference);
}

void TexSetFilters(int minFilter, int magFilter) {
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minFilter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, magFilter);
}

void TexSetWraps(int s, int t) {
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, s);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, t);
}

// Codes other than 1 and 2 leave the mode as it was. Code 2 blends the fragment colour towards
// white by the texture's colour.
void TexSetEnvMode(int code) {
    static constexpr GLfloat kWhite[4] = {1, 1, 1, 1};
    if (code == 1) {
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    } else if (code == 2) {
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_BLEND);
        glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, kWhite);
    }
}

void TexSetTexGen(int code) {
    static constexpr GLint kModes[4] = {0, GL_OBJECT_LINEAR, GL_EYE_LINEAR, GL_SPHERE_MAP};
    if (code < 1 || code > 3) {
        glDisable(GL_TEXTURE_GEN_S);
        glDisable(GL_TEXTURE_GEN_T);
        return;
    }
    glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, kModes[code]);
    glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, kModes[code]);
    glEnable(GL_TEXTURE_GEN_S);
    glEnable(GL_TEXTURE_GEN_T);
}

// Null gives the identity. Leaves GL_MODELVIEW as the matrix mode, whatever it was before.
void TexSetMatrix(const Transform* t) {
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    if (t) MthApplyTransform(t);
    glMatrixMode(GL_MODELVIEW);
}

void TexBind(Texture* t) {
    g_current = t;
    glBindTexture(GL_TEXTURE_2D, GlName(t));
}

void TexGetSize(uint16_t* width, uint16_t* height) {
    if (width) *width = g_current ? g_current->width : 0;
    if (height) *height = g_current ? g_current->height : 0;
}

// Call before drawing the picture to capture; the viewport stays at this size until TexCapture
// puts the camera's back.
void TexSetCaptureSize(int width, int height) {
    if (g_captureId != kTexNoId) return;
    glViewport(0, 0, width, height);
    g_captureWidth = width;
    g_captureHeight = height;
}

void TexCapture(int clear) {
    if (g_captureId != kTexNoId) return;
    GLuint id = 0;
    glGenTextures(1, &id);
    g_captureId = id;
    glBindTexture(GL_TEXTURE_2D, id);
    glCopyTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, 0, 0, g_captureWidth, g_captureHeight, 0);
    if (clear == 1) GfxClear();
    Camera cam;
    CamGet(&cam);
    CamSetViewport(int(cam.viewport[0]), int(cam.viewport[1]), int(cam.viewport[2]),
                   int(cam.viewport[3]));
}

void TexFreeCapture() {
    if (g_captureId == kTexNoId) return;
    const GLuint id = g_captureId;
    glDeleteTextures(1, &id);
    g_captureId = kTexNoId;
}

// g_current is not changed, so TexGetSize still reports the earlier texture.
void TexBindCapture() {
    if (g_captureId == kTexNoId) return;
    glBindTexture(GL_TEXTURE_2D, g_captureId);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // The capture has one level, and GL's default minifying filter needs mipmaps.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
}
