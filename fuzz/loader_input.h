// One input through both buffer readers of the model loader: the fuzz target's
// body, which the loader suite also runs over truncated and damaged streams.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "gwlib/src/gwloader.h"

enum : int {
    kFuzzModelAccepted = 1,
    kFuzzTracksAccepted = 2,
};

namespace fuzz {
// Every morph index lies within the node's frames.
inline bool MorphIsSound(const ModelNode* n) {
    if (!(n->id & kObjMorphBit)) return true;
    if (n->frameCount < 2 || n->vertexCount < 0) return false;
    const uint32_t v = uint32_t(n->vertexCount);
    for (const ModelSurface* s = n->pSurface; s; s = s->next)
        for (const ModelPrimBlock* b = s->pPrim; b; b = b->next)
            for (uint32_t j = 0; j < b->count; ++j)
                if (b->iVertex[j] >= v || b->iNormal[j] >= v) return false;
    return true;
}

// The walk from the root meets no node twice (visits stay within the count).
inline bool WalkIsSound(const ModelNode* n, size_t nodes, size_t* visits) {
    for (; n; n = n->sibling) {
        if (++*visits > nodes || !MorphIsSound(n)) return false;
        if (n->child && !WalkIsSound(n->child, nodes, visits)) return false;
    }
    return true;
}

// What the walkers rely on in an accepted model.
inline bool ModelIsSound(const ModelObject* m) {
    size_t nodes = 0, visits = 0;
    for (const ModelNode* n = m->root; n; n = n->next) ++nodes;
    return WalkIsSound(m->root, nodes, &visits);
}
}  // namespace fuzz

// Which readers accepted the bytes. A reader that reports more bytes than it
// was given, or an accepted model the walkers could not follow, stops the
// program so the fuzzer keeps the input.
inline int FuzzLoadBuffers(const uint8_t* data, size_t size) {
    int accepted = 0;
    size_t used = size + 1;
    if (ModelObject* m = LdrLoadBuffer(data, size, &used)) {
        if (used == 0 || used > size || !fuzz::ModelIsSound(m)) std::abort();
        LdrFree(m);
        accepted |= kFuzzModelAccepted;
    } else if (used != 0) {
        std::abort();
    }
    used = size + 1;
    if (TrackTable* t = LdrLoadTracksBuffer(data, size, &used)) {
        if (used == 0 || used > size || t->trackCount == 0) std::abort();
        for (uint32_t i = 0; i < t->trackCount; ++i)
            if (t[i].trackCount != t->trackCount || (t[i].keyCount != 0 && !t[i].keys)) std::abort();
        LdrFreeTracks(t);
        accepted |= kFuzzTracksAccepted;
    } else if (used != 0) {
        std::abort();
    }
    return accepted;
}
