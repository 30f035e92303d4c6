/*
 * Reads models, track tables and camera paths from files or memory, turns models into GL display
 * lists, and releases both again. Every read goes through a Source, which refuses to pass its
 * limit, and counts are checked against the bytes left before memory is allocated for them. A
 * model is read object by object into a chain, its ids are turned into pointers, the links are
 * checked, and only then are textures loaded; a failure before that frees the chain and gives
 * null. Compiling needs a current GL context and can be undone without losing the model data,
 * while freeing drops lists and data together.
 */
#include "gwlib/src/gwloader.h"

#include <GL/gl.h>

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "gwlib/src/bytes.h"
#include "gwlib/src/tex.h"
#include "platform/plat.h"

namespace {
constexpr uint32_t kEndWord = 0xFFFFFFFF;
// Takes the top bit off a node's id before it is compared with a link or a wanted id. The other
// side is compared unmasked, so a link with that bit set matches no node.
constexpr uint32_t kLinkMask = 0x7FFFFFFF;
// An object record is 20 bytes of header, a 36-byte transform, a 12-byte pivot, a 4-byte box flag,
// 96 bytes of corners and a 4-byte surface count: 172 in all.
constexpr uint64_t kObjectSize = 172;
constexpr uint64_t kSurfaceSize = 144;
constexpr uint64_t kNameSize = 1024;
constexpr uint64_t kTrackKeySize = 40;
constexpr uint64_t kCameraKeySize = 48;
constexpr int kMaxDepth = 24;  // one modelview push per level; GL's stack holds 32

// Out of memory and display lists that cannot be made stop the program; file
// contents never get here.
void LdrAssert(bool ok, const char* expression) {
    if (ok) return;
    PlatMessageBox(expression, "gwloader");
    std::abort();
}

template <class T>
T* LdrNew(const char* expression) {
    // T{} matters: the free functions run over half-read records too and count on unset pointers
    // being null.
    T* p = new (std::nothrow) T{};
    LdrAssert(p != nullptr, expression);
    return p;
}

// n zeroed elements; null for 0.
template <class T>
T* LdrNewArray(uint64_t n, const char* expression) {
    if (n == 0) return nullptr;
    T* p = new (std::nothrow) T[size_t(n)]();
    LdrAssert(p != nullptr, expression);
    return p;
}

// A file from its current place up to a limit or its end, or a buffer.
struct Source {
    FILE* file;
    const uint8_t* data;
    // left and used change together, so their sum stays the same; a failed read or skip changes
    // neither. For a buffer, used is also the offset of the next byte.
    uint64_t left;
    uint64_t used;
};

Source SrcFromFile(FILE* f, uint64_t limit) {
    // Starts with nothing left, so a null file or a failed seek gives a source on which any
    // non-empty read fails. With 500 bytes up to the end of the file and a limit of 300, left
    // becomes 300.
    Source s{f, nullptr, 0, 0};
    if (!f) return s;
    const long here = std::ftell(f);
    if (here < 0 || std::fseek(f, 0, SEEK_END) != 0) return s;
    const long end = std::ftell(f);
    std::fseek(f, here, SEEK_SET);
    if (end > here) s.left = uint64_t(end - here);
    if (s.left > limit) s.left = limit;
    return s;
}

Source SrcFromBuffer(const void* data, size_t size) {
    return Source{nullptr, static_cast<const uint8_t*>(data), data ? uint64_t(size) : 0, 0};
}

bool SrcRead(Source* s, void* dst, uint64_t n) {
    if (n > s->left) return false;
    // Empty reads succeed before dst is touched, because LdrNewArray gives null for a count of 0
    // and that pointer is passed here.
    if (n == 0) return true;
    if (s->file) {
        if (std::fread(dst, 1, size_t(n), s->file) != size_t(n)) return false;
    } else {
        std::memcpy(dst, s->data + s->used, size_t(n));
    }
    s->left -= n;
    s->used += n;
    return true;
}

bool SrcSkip(Source* s, uint64_t n) {
    if (n > s->left) return false;
    if (s->file && n > 0) {
        // fseek takes a long, which has 32 bits on some platforms, so a larger skip is refused
        // instead of being cut short.
        if (n > uint64_t(0x7FFFFFFF) || std::fseek(s->file, long(n), SEEK_CUR) != 0) return false;
    }
    s->left -= n;
    s->used += n;
    return true;
}

bool SrcReadU32(Source* s, uint32_t* v) {
    unsigned char b[4];
    if (!SrcRead(s, b, 4)) return false;
    *v = BytesU32(b);
    return true;
}

// The next word without taking it.
bool SrcPeekU32(Source* s, uint32_t* v) {
    if (!SrcReadU32(s, v)) return false;
    // Puts the file back to match the counters restored below; without it the next record would be
    // read four bytes late.
    if (s->file) std::fseek(s->file, -4, SEEK_CUR);
    s->left += 4;
    s->used -= 4;
    return true;
}

// count words read in place, then decoded one by one.
bool SrcReadWords(Source* s, void* dst, uint64_t count) {
    // Dividing left by 4 keeps the test free of overflow, which count * 4 could suffer for a huge
    // count; past the test the product is known to fit.
    if (count > s->left / 4 || !SrcRead(s, dst, count * 4)) return false;
    unsigned char* b = static_cast<unsigned char*>(dst);
    for (uint64_t i = 0; i < count; ++i) {
        const uint32_t v = BytesU32(b + 4 * i);
        // The decoded value replaces its own four raw bytes through memcpy, so one loop serves
        // both float and uint32_t arrays.
        std::memcpy(b + 4 * i, &v, 4);
    }
    return true;
}

void DecodeFloats(float* out, const unsigned char* b, int n) {
    for (int i = 0; i < n; ++i) out[i] = BytesF32(b + 4 * i);
}

void DecodeTransform(Transform* t, const unsigned char* b) {
    DecodeFloats(t->position, b, 3);
    DecodeFloats(t->rotation, b + 12, 3);
    DecodeFloats(t->scale, b + 24, 3);
}

// The state of one load; nothing outlives it but the records it hands back.
struct PendingTexture {
    ModelSurface* surface;
    // A copy, since the buffer the name was read into is gone by the time TexLoad is called.
    std::string name;
};
struct Load {
    ModelNode* first;
    ModelNode* last;
    // Tail of the surface list of the node in last. It is null right after a new node, which sends
    // the next surface to that node's pSurface.
    ModelSurface* lastSurface;
    std::vector<PendingTexture> textures;
};

bool IsMorph(const ModelNode* n) { return (n->id & kObjMorphBit) != 0; }

ModelNode* LdrNewNode(Load* ld, const unsigned char* rec) {
    ModelNode* n = LdrNew<ModelNode>("rtnValue");
    // The word at offset 4 is not stored; it is the skip distance that LdrLoadObjectById uses.
    n->id = BytesU32(rec);
    n->parentId = BytesU32(rec + 8);
    n->childId = BytesU32(rec + 12);
    n->siblingId = BytesU32(rec + 16);
    DecodeTransform(&n->initialPose, rec + 20);
    DecodeFloats(n->pivot, rec + 56, 3);
    n->pose = n->initialPose;
    // With the flag set, the corners are kept and the box waits for LdrCompileBox to make its
    // list. Otherwise the corner bytes are ignored and no list is ever made.
    if (BytesU32(rec + 68) != 0) {
        DecodeFloats(&n->boxCorners[0][0], rec + 72, 24);
        n->box = kObjBoxPending;
    } else {
        n->box = kObjNoBox;
    }
    (ld->last ? ld->last->next : ld->first) = n;
    // The node joins the chain before its surfaces are read, so a read that fails later still
    // leaves it where LdrFreeNodes finds it.
    ld->last = n;
    ld->lastSurface = nullptr;
    return n;
}

ModelNode* LdrNewMorphNode(Load* ld, const unsigned char* rec) {
    ModelNode* n = LdrNewNode(ld, rec);
    // An empty morph state lets LdrFreeMorphSurfaces run even if reading stops before
    // LdrReadFrames: its loop does nothing and delete[] gets null.
    n->frameCount = 0;
    n->vertexCount = 0;
    n->ppVertex = n->ppNormal = n->weights = nullptr;
    n->nbFrames = nullptr;
    return n;
}

ModelSurface* LdrNewSurface(Load* ld, const unsigned char* rec) {
    ModelSurface* s = LdrNew<ModelSurface>("rtnValue");
    s->id = BytesU32(rec);
    s->flags = BytesU32(rec + 4);
    DecodeFloats(s->ambient, rec + 8, 4);
    DecodeFloats(s->diffuse, rec + 24, 4);
    DecodeFloats(s->specular, rec + 40, 4);
    DecodeFloats(s->emission, rec + 56, 4);
    s->shininess = BytesF32(rec + 72);
    s->alphaFunc = BytesU32(rec + 80);  // the file has the reference first
    s->alphaRef = BytesF32(rec + 76);
    s->minFilter = BytesU32(rec + 84);
    // Magnification is linear whatever the file holds; the word at offset 88 is passed over.
    s->magFilter = GL_LINEAR;
    s->wrapS = BytesU32(rec + 92);
    s->wrapT = BytesU32(rec + 96);
    s->texGen = BytesU32(rec + 100);
    s->envMode = BytesU32(rec + 104);
    DecodeTransform(&s->texTransform, rec + 108);
    // Marks the surface as not compiled, so freeing it makes no glDeleteLists call.
    s->index = kObjNoList;
    // Surfaces go to the newest node, so a node must have been added to the Load first.
    ModelNode* node = ld->last;
    (ld->lastSurface ? ld->lastSurface->next : node->pSurface) = s;
    ld->lastSurface = s;
    return s;
}

// GL's primitive modes run without gaps from GL_POINTS, 0, to GL_POLYGON, 9, so one comparison
// covers them.
bool ValidMode(uint32_t mode) { return mode <= GL_POLYGON; }

// Block header: mode, format, count.
bool ReadBlockHeader(Source* src, uint32_t h[3]) {
    unsigned char b[12];
    if (!SrcRead(src, b, 12)) return false;
    for (int i = 0; i < 3; ++i) h[i] = BytesU32(b + 4 * i);
    return ValidMode(h[0]);
}

bool ReadBlockCount(Source* src, uint32_t* blocks) {
    // Each block has a header of at least 12 bytes, which bounds the count: with 100 bytes left,
    // more than 8 blocks cannot be genuine.
    return SrcReadU32(src, blocks) && *blocks <= src->left / 12;
}

// A new block from its header, appended after last (or as the first).
template <class Block>
Block* AppendBlock(Block** first, Block** last, const uint32_t h[3], const char* expression) {
    Block* b = LdrNew<Block>(expression);
    b->mode = h[0];
    b->format = h[1];
    b->count = h[2];
    (*last ? (*last)->next : *first) = b;
    *last = b;
    return b;
}

bool LdrReadGeometry(Source* src, ModelSurface* surf) {
    uint32_t blocks;
    if (!ReadBlockCount(src, &blocks)) return false;
    ModelVertexBlock* last = nullptr;
    for (uint32_t i = 0; i < blocks; ++i) {
        uint32_t h[3];
        if (!ReadBlockHeader(src, h)) return false;
        // A vertex is a normal and a position, 6 floats, or has two texture coordinates as well, 8
        // floats. Three vertices of the first kind take 18 floats, 72 bytes. The product is made
        // in 64 bits so that a large count cannot wrap round and pass the test below.
        const uint64_t floats = uint64_t(h[2]) * (h[1] == GL_N3F_V3F ? 6 : 8);
        if (floats > src->left / 4) return false;
        // The block is linked before its data is read, so a short read leaves it to be freed with
        // the rest of the model.
        ModelVertexBlock* b = AppendBlock(&surf->pVtx, &last, h, "pVtx");
        b->data = LdrNewArray<float>(floats, "pVtx->data");
        if (!SrcReadWords(src, b->data, floats)) return false;
    }
    return true;
}

// maxIndex gathers the largest index seen, checked once the vertex count is known.
bool LdrReadMorphGeometry(Source* src, ModelSurface* surf, int64_t* maxIndex) {
    uint32_t blocks;
    if (!ReadBlockCount(src, &blocks)) return false;
    ModelPrimBlock* last = nullptr;
    for (uint32_t i = 0; i < blocks; ++i) {
        uint32_t h[3];
        if (!ReadBlockHeader(src, h)) return false;
        const uint64_t n = h[2];
        const bool tex = h[1] == GL_T2F_N3F_V3F;
        // Each corner costs a normal index and a vertex index, plus two floats when textured: 100
        // textured corners need 400 words, or 1600 bytes. The three arrays follow one another in
        // the file and are not interleaved.
        if (n * (tex ? 4 : 2) > src->left / 4) return false;
        ModelPrimBlock* b = AppendBlock(&surf->pPrim, &last, h, "pPrim");
        if (tex) {
            b->texCoords = LdrNewArray<float>(n * 2, "pPrim->texCoords");
            if (!SrcReadWords(src, b->texCoords, n * 2)) return false;
        }
        b->iNormal = LdrNewArray<uint32_t>(n, "pPrim->iNormal");
        if (!SrcReadWords(src, b->iNormal, n)) return false;
        b->iVertex = LdrNewArray<uint32_t>(n, "pPrim->iVertex");
        if (!SrcReadWords(src, b->iVertex, n)) return false;
        for (uint64_t j = 0; j < n; ++j) {
            // Normals and positions share one vertex count in LdrReadFrames, so a single maximum
            // serves for both, gathered over all surfaces of the object.
            if (int64_t(b->iNormal[j]) > *maxIndex) *maxIndex = b->iNormal[j];
            if (int64_t(b->iVertex[j]) > *maxIndex) *maxIndex = b->iVertex[j];
        }
    }
    return true;
}

bool LdrReadFrames(Source* src, ModelNode* node, int64_t maxIndex) {
    uint32_t f, v;
    if (!SrcReadU32(src, &f) || !SrcReadU32(src, &v)) return false;
    // A morph needs two frames at least, both counts must fit int32_t, and every index gathered
    // from the surfaces must lie below the vertex count. maxIndex is -1 when there were no
    // indices, which passes even with no vertices.
    if (f < 2 || f > 0x7FFFFFFF || v > 0x7FFFFFFF || maxIndex >= int64_t(v)) return false;
    // Every gap holds at least a key count and one weight.
    const uint64_t frameBytes = uint64_t(v) * 24;
    // Smallest possible size, tested before allocating. For 3 frames of 10 vertices the two gaps
    // need 16 bytes and the frames 3 * 240, so 736 bytes must be left. The frame part is tested by
    // division because f * frameBytes can exceed 64 bits; the test for 0 guards that division.
    if (uint64_t(f - 1) * 8 > src->left) return false;
    if (frameBytes != 0 && f > (src->left - uint64_t(f - 1) * 8) / frameBytes) return false;
    node->frameCount = int32_t(f);
    node->vertexCount = int32_t(v);
    // These pointer arrays start zeroed, so if a later frame cannot be read, the entries not
    // reached are null and can be passed to delete[].
    node->ppVertex = LdrNewArray<float*>(f, "pObject->ppVertex");
    node->ppNormal = LdrNewArray<float*>(f, "pObject->ppNormal");
    node->nbFrames = LdrNewArray<int32_t>(f - 1, "pObject->nbFrames");
    node->weights = LdrNewArray<float*>(f - 1, "pObject->weights");
    for (uint32_t i = 0; i < f; ++i) {
        node->ppVertex[i] = LdrNewArray<float>(uint64_t(v) * 3, "pObject->ppVertex");
        if (!SrcReadWords(src, node->ppVertex[i], uint64_t(v) * 3)) return false;
        node->ppNormal[i] = LdrNewArray<float>(uint64_t(v) * 3, "pObject->ppNormal");
        if (!SrcReadWords(src, node->ppNormal[i], uint64_t(v) * 3)) return false;
        // Weights belong to the gap between two frames, and f frames have f - 1 gaps, so nothing
        // follows the last frame.
        if (i == f - 1) break;
        uint32_t k;
        if (!SrcReadU32(src, &k) || k == 0 || k > 0x7FFFFFFF || k > src->left / 4) return false;
        node->nbFrames[i] = int32_t(k);
        node->weights[i] = LdrNewArray<float>(k, "pObject->weights");
        if (!SrcReadWords(src, node->weights[i], k)) return false;
    }
    return true;
}

// One object whose 172-byte record is in rec; the rest comes from src.
bool LdrReadObject(Source* src, Load* ld, const unsigned char* rec) {
    const bool morph = (BytesU32(rec) & kObjMorphBit) != 0;
    ModelNode* node = morph ? LdrNewMorphNode(ld, rec) : LdrNewNode(ld, rec);
    const int32_t surfaces = BytesI32(rec + 168);
    if (surfaces < 0) return false;
    // A surface takes at least its record, its name field and a block count, 1172 bytes; 5000
    // bytes left allow no more than 4 surfaces.
    if (uint64_t(surfaces) > src->left / (kSurfaceSize + kNameSize + 4)) return false;
    int64_t maxIndex = -1;
    for (int32_t i = 0; i < surfaces; ++i) {
        unsigned char srec[kSurfaceSize];
        if (!SrcRead(src, srec, kSurfaceSize)) return false;
        ModelSurface* surf = LdrNewSurface(ld, srec);
        char name[kNameSize];
        // The name field must hold a terminating zero, or the string functions below would run
        // past the buffer.
        if (!SrcRead(src, name, kNameSize) || !std::memchr(name, 0, kNameSize)) return false;
        // A name is a path below the texture folder: nothing that leaves it.
        if (name[0] != 0 && !std::strpbrk(name, "/\\:")) ld->textures.push_back({surf, name});
        const bool ok =
            morph ? LdrReadMorphGeometry(src, surf, &maxIndex) : LdrReadGeometry(src, surf);
        if (!ok) return false;
    }
    // Frames come after all surfaces of a morph object, which is why the index check has to wait
    // until here.
    return !morph || LdrReadFrames(src, node, maxIndex);
}

ModelNode* LdrFindNode(ModelNode* first, uint32_t id) {
    // Searches in load order, so of several nodes with the same id the first one wins.
    for (ModelNode* n = first; n; n = n->next) {
        if ((n->id & kLinkMask) == id) return n;
    }
    return nullptr;
}

void LdrLinkNodes(ModelNode* first) {
    for (ModelNode* n = first; n; n = n->next) {
        // A link of 0 means none, and an id that no node has also becomes null, so a dangling link
        // does not reject the model. This needs the whole chain, since a link may point to a node
        // loaded later.
        n->parent = n->parentId ? LdrFindNode(first, n->parentId) : nullptr;
        n->child = n->childId ? LdrFindNode(first, n->childId) : nullptr;
        n->sibling = n->siblingId ? LdrFindNode(first, n->siblingId) : nullptr;
    }
}

bool LdrCheckWalk(const ModelNode* node, int level, std::unordered_set<const ModelNode*>* seen) {
    for (; node; node = node->sibling) {
        // Siblings are walked in the loop and children by recursion, starting at level 1. Meeting
        // a node twice fails, which catches loops as well as a node reached from two places, and
        // the level test bounds the recursion.
        if (level > kMaxDepth || !seen->insert(node).second) return false;
        if (node->child && !LdrCheckWalk(node->child, level + 1, seen)) return false;
    }
    return true;
}

// Walkers follow child and sibling links, ObjApplyNodePath parent links: none may loop.
bool LdrCheckTree(const ModelNode* first) {
    std::unordered_set<const ModelNode*> seen;
    if (!LdrCheckWalk(first, 1, &seen)) return false;
    size_t count = 0;
    for (const ModelNode* n = first; n; n = n->next) ++count;
    // Nodes whose parent chain is known to end. A later walk stops on meeting one, so shared
    // ancestors are not climbed again.
    std::unordered_set<const ModelNode*> good;
    std::vector<const ModelNode*> path;
    for (const ModelNode* n = first; n; n = n->next) {
        path.clear();
        for (const ModelNode* p = n; p && !good.count(p); p = p->parent) {
            // A path that already holds as many nodes as exist must be repeating. If two nodes
            // name each other as parent, the third step finds size 2 against count 2 and fails.
            if (path.size() >= count) return false;
            path.push_back(p);
        }
        good.insert(path.begin(), path.end());
    }
    return true;
}

void LdrFreeGeometry(ModelVertexBlock* b) {
    while (b) {
        ModelVertexBlock* next = b->next;
        delete[] b->data;
        delete b;
        b = next;
    }
}

void LdrFreeMorphGeometry(ModelPrimBlock* b) {
    while (b) {
        ModelPrimBlock* next = b->next;
        delete[] b->iVertex;
        delete[] b->iNormal;
        delete[] b->texCoords;
        delete b;
        b = next;
    }
}

void LdrFreeSurfaces(ModelNode* node) {
    for (ModelSurface* s = node->pSurface; s;) {
        ModelSurface* next = s->next;
        TexFree(s->texture);
        TexFree(s->texture2);
        LdrFreeGeometry(s->pVtx);
        // After a compile with mode 1 only the first surface of the node holds a list, and that
        // list covers all of them.
        if (s->index != kObjNoList) glDeleteLists(s->index, 1);
        delete s;
        s = next;
    }
    node->pSurface = nullptr;
}

void LdrFreeMorphSurfaces(ModelNode* node) {
    for (ModelSurface* s = node->pSurface; s;) {
        ModelSurface* next = s->next;
        TexFree(s->texture);
        TexFree(s->texture2);
        LdrFreeMorphGeometry(s->pPrim);
        delete s;
        s = next;
    }
    node->pSurface = nullptr;
    for (int32_t i = 0; i < node->frameCount; ++i) {
        if (node->ppVertex) delete[] node->ppVertex[i];
        if (node->ppNormal) delete[] node->ppNormal[i];
        // weights has one entry fewer than the frame arrays, so the last frame is left out.
        if (i + 1 < node->frameCount && node->weights) delete[] node->weights[i];
    }
    delete[] node->ppVertex;
    delete[] node->ppNormal;
    delete[] node->weights;
    delete[] node->nbFrames;
}

// box holds either one of two markers or the name of a display list; anything but the markers is a
// list that must be deleted.
bool HasBoxList(const ModelNode* n) { return n->box != kObjBoxPending && n->box != kObjNoBox; }

void LdrDeleteBox(ModelNode* node) {
    if (!HasBoxList(node)) return;
    glDeleteLists(node->box, 1);
    // Back to pending instead of no box, so a later LdrCompile builds the list again from the
    // corners.
    node->box = kObjBoxPending;
}

// The chain in load order, to walk from the last node back.
std::vector<ModelNode*> Chain(ModelNode* first) {
    std::vector<ModelNode*> v;
    for (ModelNode* n = first; n; n = n->next) v.push_back(n);
    return v;
}

void LoadTextures(Load* ld) {
    for (const PendingTexture& p : ld->textures) p.surface->texture = TexLoad(p.name.c_str());
}

// exact: the bytes the stream must fill (a pack chunk), or UINT64_MAX.
ModelObject* LdrParseModel(Source* src, uint64_t exact) {
    Load ld{};
    bool ok = true;
    // Objects follow one another until the end word or the last byte. Leftover bytes too few for a
    // record make the next SrcRead fail, and with it the load.
    while (ok && src->left > 0) {
        unsigned char rec[kObjectSize];
        ok = SrcRead(src, rec, kObjectSize) && LdrReadObject(src, &ld, rec);
        uint32_t word;
        // Looked at without taking it, because any other value is the id that begins the next
        // object.
        if (ok && SrcPeekU32(src, &word) && word == kEndWord) {
            SrcSkip(src, 4);
            break;
        }
    }
    if (ok && ld.first) {
        LdrLinkNodes(ld.first);
        // For a sized load the bytes used must match exactly: one plain object without surfaces
        // and its end word fill 176 bytes.
        ok = LdrCheckTree(ld.first) && (exact == UINT64_MAX || src->used == exact);
    }
    // Input without any object ends here as well, so a model that is handed back has a root.
    if (!ok || !ld.first) {
        LdrFreeNodes(ld.first);
        return nullptr;
    }
    LoadTextures(&ld);
    ModelObject* m = LdrNew<ModelObject>("rtnValue");
    m->root = ld.first;
    m->placement = kIdentityTransform;
    return m;
}

void DecodeTrackKey(TrackKey* k, const unsigned char* b) {
    k->header = BytesU32(b);
    DecodeTransform(&k->pose, b + 4);
}

void DecodeCameraKey(CameraKey* k, const unsigned char* b) {
    k->header = BytesU32(b);
    DecodeFloats(k->eye, b + 4, 3);
    k->kind = BytesU32(b + 16);
    DecodeFloats(k->abc, b + 20, 3);
    DecodeFloats(k->up, b + 32, 3);
    k->fovy = BytesF32(b + 44);
}

// These overloads let the shared template reach the count, whose field has a different name in
// each record type.
void SetCount(TrackTable* r, uint32_t n) { r->trackCount = n; }
void SetCount(CameraPath* r, uint32_t n) { r->pathCount = n; }
uint32_t CountOf(const TrackTable* r) { return r->trackCount; }
uint32_t CountOf(const CameraPath* r) { return r->pathCount; }

// Track tables and camera paths share one layout: count, then per record id,
// key count and the keys. Each record also carries the count.
template <class Record, class Key, uint64_t kKeySize, void (*Decode)(Key*, const unsigned char*)>
Record* ParseKeyed(Source* src) {
    uint32_t count;
    // A record needs at least 8 bytes for its id and key count, which bounds count before the
    // table is allocated.
    if (!SrcReadU32(src, &count) || count == 0 || count > src->left / 8) return nullptr;
    Record* table = LdrNewArray<Record>(count, "rtnValue");
    for (uint32_t i = 0; i < count; ++i) SetCount(&table[i], count);
    bool ok = true;
    Record* r = table;
    for (uint32_t i = 0; ok && i < count; ++i, ++r) {
        uint32_t id, keys;
        // Divided by the key size, the bytes left bound the allocation: 100 bytes allow at most 2
        // track keys of 40.
        ok = SrcReadU32(src, &id) && SrcReadU32(src, &keys) && keys <= src->left / kKeySize;
        if (!ok) break;
        r->id = id;
        r->keyCount = keys;
        r->keys = LdrNewArray<Key>(keys, "rtnValue");
        for (uint32_t k = 0; ok && k < keys; ++k) {
            unsigned char b[kKeySize];
            ok = SrcRead(src, b, kKeySize);
            if (ok) Decode(&r->keys[k], b);
        }
    }
    if (!ok) {
        // Walks the whole table even if reading stopped early; records not reached have null keys
        // because the array was zeroed.
        for (uint32_t i = 0; i < count; ++i) delete[] table[i].keys;
        delete[] table;
        return nullptr;
    }
    return table;
}

template <class Record>
void FreeKeyed(Record* table) {
    if (!table) return;
    // The first record alone tells how long the table is, and ParseKeyed gives out no table with
    // fewer than one record.
    const uint32_t count = CountOf(table);
    for (uint32_t i = 0; i < count; ++i) delete[] table[i].keys;
    delete[] table;
}

}  // namespace

ModelObject* LdrLoadSized(FILE* file, uint64_t size) {
    if (!file) return nullptr;
    // The file must stand at the start of the chunk. If it ends before size bytes, the exact match
    // in LdrParseModel cannot be met and the result is null.
    Source src = SrcFromFile(file, size);
    // A chunk the stream does not fill exactly is damaged.
    return LdrParseModel(&src, size);
}

ModelObject* LdrLoad(FILE* file) {
    if (!file) return nullptr;
    Source src = SrcFromFile(file, UINT64_MAX);
    return LdrParseModel(&src, UINT64_MAX);
}

ModelObject* LdrLoadBuffer(const void* data, size_t size, size_t* used) {
    Source src = SrcFromBuffer(data, size);
    ModelObject* m = LdrParseModel(&src, UINT64_MAX);
    // Tells the caller where the data after the model begins, or 0 when nothing was loaded.
    if (used) *used = m ? size_t(src.used) : 0;
    return m;
}

TrackTable* LdrLoadTracks(FILE* file) {
    if (!file) return nullptr;
    Source src = SrcFromFile(file, UINT64_MAX);
    return ParseKeyed<TrackTable, TrackKey, kTrackKeySize, DecodeTrackKey>(&src);
}

TrackTable* LdrLoadTracksSized(FILE* file, uint64_t size) {
    if (!file) return nullptr;
    Source src = SrcFromFile(file, size);
    TrackTable* t = ParseKeyed<TrackTable, TrackKey, kTrackKeySize, DecodeTrackKey>(&src);
    // ParseKeyed does not know the chunk size, so a table that leaves bytes over is freed and
    // refused here.
    if (t && src.used != size) {
        LdrFreeTracks(t);
        return nullptr;
    }
    return t;
}

TrackTable* LdrLoadTracksBuffer(const void* data, size_t size, size_t* used) {
    Source src = SrcFromBuffer(data, size);
    TrackTable* t = ParseKeyed<TrackTable, TrackKey, kTrackKeySize, DecodeTrackKey>(&src);
    if (used) *used = t ? size_t(src.used) : 0;
    return t;
}

namespace {
bool HasGlTexture(const Texture* t) { return t && t->glId != kTexNoId; }

// The client arrays are restored after each block, so GL keeps no pointer into data.
void LdrEmitBlocks(const ModelSurface* s) {
    for (const ModelVertexBlock* b = s->pVtx; b; b = b->next) {
        // Formats outside the two were read with 8 floats a vertex.
        const GLenum format = b->format == GL_N3F_V3F ? GL_N3F_V3F : GL_T2F_N3F_V3F;
        glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
        // The strides are 6 and 8 floats of 4 bytes. While a list is being compiled, glDrawArrays
        // copies the vertices into it, so the list does not depend on the arrays later.
        glInterleavedArrays(format, format == GL_N3F_V3F ? 24 : 32, b->data);
        glDrawArrays(b->mode, 0, GLsizei(b->count));
        glPopClientAttrib();
    }
}

void LdrCompileSurface(ModelSurface* s) {
    if (s->index != kObjNoList) return;
    // Uploaded before glNewList, so that the upload is not recorded into the list.
    TexUpload(s->texture);
    s->index = glGenLists(1);
    LdrAssert(s->index != 0, "prmlpTSurface->index");
    glNewList(s->index, GL_COMPILE);
    // With the flag set, the list carries no material and draws with whichever one is current when
    // it is called.
    if (!(s->flags & kObjSurfDrawMaterial)) ObjEmitMaterial(s, s->diffuse);
    if (HasGlTexture(s->texture))
        glEnable(GL_TEXTURE_2D);
    else
        glDisable(GL_TEXTURE_2D);
    LdrEmitBlocks(s);
    glEndList();
}

void LdrEmitSurface(const ModelSurface* s) {
    // Meant for a list shared by several surfaces: both branches below set the lighting and
    // culling state outright, or a two-sided surface would pass its settings on to the next one.
    ObjSetTextureAndAlpha(s);
    glShadeModel(s->flags & kObjSurfFlat ? GL_FLAT : GL_SMOOTH);
    if (s->flags & kObjSurfTwoSided) {
        glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, 1);
        glDisable(GL_CULL_FACE);
    } else {
        glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, 0);
        glEnable(GL_CULL_FACE);
    }
    ObjEmitMaterial(s, s->diffuse);
    TexSetMatrix(&s->texTransform);
    LdrEmitBlocks(s);
}

void LdrCompileBox(ModelNode* n) {
    if (n->box != kObjBoxPending) return;
    n->box = glGenLists(1);
    LdrAssert(n->box != 0, "prmPtObject->box");
    glNewList(n->box, GL_COMPILE);
    glBegin(GL_QUADS);
    // Corners are sent in stored order, four to a quad, so their order in the file decides the
    // shape.
    for (const float* c : n->boxCorners) glVertex3fv(c);
    glEnd();
    glEndList();
}

void LdrCompileNodes(ModelNode* first, int mode) {
    std::vector<ModelNode*> chain = Chain(first);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        ModelNode* n = *it;
        for (ModelSurface* s = n->pSurface; s; s = s->next) TexUpload(s->texture);
        if (!IsMorph(n)) {
            // Mode 1 records all surfaces of a node, state included, into one list kept in the
            // first surface. Any other mode gives each surface its own list. Morph nodes get only
            // texture uploads and a box.
            if (mode != 1) {
                for (ModelSurface* s = n->pSurface; s; s = s->next) LdrCompileSurface(s);
            } else if (n->pSurface) {
                // A node already compiled is left as it is, box included.
                if (n->pSurface->index != kObjNoList) continue;
                n->pSurface->index = glGenLists(1);
                LdrAssert(n->pSurface->index != 0, "pObject->pSurface->index");
                glNewList(n->pSurface->index, GL_COMPILE);
                for (ModelSurface* s = n->pSurface; s; s = s->next) LdrEmitSurface(s);
                glEndList();
            }
        }
        LdrCompileBox(n);
    }
}

// GL objects of textures that other holders share stay.
void LdrUnloadIfOwned(Texture* t, const std::unordered_map<Texture*, int32_t>& held) {
    if (!t) return;
    const auto it = held.find(t);
    // held counts the references within this model. If it holds 2 of 3, someone else still uses
    // the texture and it stays; if it holds all 3, its GL object can go.
    if (it != held.end() && it->second >= t->refCount) TexUnload(t);
}

void LdrUncompileSurface(ModelSurface* s, const std::unordered_map<Texture*, int32_t>& held) {
    if (s->index != kObjNoList) glDeleteLists(s->index, 1);
    s->index = kObjNoList;
    LdrUnloadIfOwned(s->texture, held);
    LdrUnloadIfOwned(s->texture2, held);
}

void LdrUncompileNodes(ModelNode* first) {
    std::unordered_map<Texture*, int32_t> held;
    // Counted over the whole model before anything is unloaded, since several surfaces may share
    // one texture.
    for (ModelNode* n = first; n; n = n->next) {
        for (ModelSurface* s = n->pSurface; s; s = s->next) {
            if (s->texture) ++held[s->texture];
            if (s->texture2) ++held[s->texture2];
        }
    }
    std::vector<ModelNode*> chain = Chain(first);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        ModelNode* n = *it;
        for (ModelSurface* s = n->pSurface; s; s = s->next) {
            if (IsMorph(n)) {
                LdrUnloadIfOwned(s->texture, held);
                LdrUnloadIfOwned(s->texture2, held);
            } else {
                LdrUncompileSurface(s, held);
            }
        }
        LdrDeleteBox(n);
    }
}
}  // namespace

void LdrCompile(ModelObject* model, int mode) {
    if (model) LdrCompileNodes(model->root, mode);
}

void LdrUncompile(ModelObject* model) {
    if (model) LdrUncompileNodes(model->root);
}

void LdrFreeNodes(ModelNode* first) {
    // The pointers are copied out first, so walking backwards never reads next from a node already
    // deleted. A null first gives an empty list.
    std::vector<ModelNode*> chain = Chain(first);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        ModelNode* n = *it;
        // The node kind decides which geometry its surfaces own, pPrim or pVtx, and whether there
        // are frame arrays to free.
        if (IsMorph(n))
            LdrFreeMorphSurfaces(n);
        else
            LdrFreeSurfaces(n);
        LdrDeleteBox(n);
        delete n;
    }
}

void LdrFree(ModelObject* model) {
    if (!model) return;
    LdrFreeNodes(model->root);
    delete model;
}

void LdrFreeTracks(TrackTable* tracks) { FreeKeyed(tracks); }

ModelObject* LdrLoadByName(const char* name) {
    FILE* f = name ? PlatOpenFile(name, "rb") : nullptr;
    if (!f) return nullptr;
    ModelObject* m = LdrLoad(f);
    std::fclose(f);
    return m;
}

ModelNode* LdrLoadObjectById(const char* name, uint32_t id) {
    FILE* f = name ? PlatOpenFile(name, "rb") : nullptr;
    if (!f) return nullptr;
    Source src = SrcFromFile(f, UINT64_MAX);
    unsigned char rec[kObjectSize];
    bool found = false;
    // Length words are checked before the skip; running out means no match.
    while (SrcRead(&src, rec, 8)) {
        // Only the id and length word have been read so far. For a miss the length counts from
        // here, so a 172-byte object must carry 164 to lead to the next one.
        if ((BytesU32(rec) & kLinkMask) == id) {
            found = true;
            break;
        }
        if (!SrcSkip(&src, BytesU32(rec + 4))) break;
    }
    ModelNode* node = nullptr;
    // A matching morph object is not loaded and gives null. Otherwise the remaining 164 bytes
    // complete the record that LdrReadObject expects.
    if (found && !(BytesU32(rec) & kObjMorphBit) && SrcRead(&src, rec + 8, kObjectSize - 8)) {
        Load ld{};
        if (LdrReadObject(&src, &ld, rec)) {
            LoadTextures(&ld);
            // LdrLinkNodes is not run, so the node comes back without parent, child or sibling
            // pointers. There is no ModelObject round it; LdrFreeNodes releases it.
            node = ld.first;
        } else {
            LdrFreeNodes(ld.first);
        }
    }
    std::fclose(f);
    return node;
}

TrackTable* LdrLoadTrackFile(const char* name) {
    FILE* f = name ? PlatOpenFile(name, "rb") : nullptr;
    if (!f) return nullptr;
    TrackTable* t = LdrLoadTracks(f);
    std::fclose(f);
    return t;
}

CameraPath* LdrLoadCameraPath(const char* name) {
    FILE* f = name ? PlatOpenFile(name, "rb") : nullptr;
    if (!f) return nullptr;
    Source src = SrcFromFile(f, UINT64_MAX);
    CameraPath* p = ParseKeyed<CameraPath, CameraKey, kCameraKeySize, DecodeCameraKey>(&src);
    std::fclose(f);
    return p;
}

void LdrFreeCameraPath(CameraPath* paths) { FreeKeyed(paths); }

LightTrack* LdrLoadExtTracks(const char* name) { return name ? LitLoadTrackFile(name) : nullptr; }

void LdrFreeExtTracks(LightTrack* tracks) { LitFreeTracks(tracks); }
