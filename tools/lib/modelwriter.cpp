/*
 * Serialises an in-memory node tree, its animation tracks and camera paths into flat word streams,
 * and builds simple meshes to fill such a tree. A model passes down through PutLevel, PutObject,
 * PutSurface and PutBlock, which append to one growing byte vector, so the order of the calls is
 * the format itself. Links between nodes are written as ids, with 0 for no link. Several counts
 * can be overridden apart from the data, so a stream can be made to disagree with its own
 * contents. The finished bytes go into a pack chunk or into a file of their own.
 */
#include "tools/lib/modelwriter.h"

#include <cmath>
#include <cstring>

#include "gwlib/src/bytes.h"
#include "tools/lib/texfile.h"

namespace {
using Bytes = std::vector<uint8_t>;

void PutFloats(Bytes* o, const float* f, size_t n) {
    for (size_t i = 0; i < n; ++i) BytesPutF32(o, f[i]);
}

void PutTransform(Bytes* o, const Transform& t) {
    PutFloats(o, t.position, 3);
    PutFloats(o, t.rotation, 3);
    PutFloats(o, t.scale, 3);
}

// Field order is the format: 2 words, 18 floats, 7 words and a 9-float transform make 36 words, or
// 144 bytes, ahead of the texture name.
void PutSurface(Bytes* o, const ToolModelSurface& s) {
    BytesPut32(o, s.id);
    BytesPut32(o, s.flags);
    PutFloats(o, s.ambient, 4);
    PutFloats(o, s.diffuse, 4);
    PutFloats(o, s.specular, 4);
    PutFloats(o, s.emission, 4);
    BytesPutF32(o, s.shininess);
    BytesPutF32(o, s.alphaRef);
    BytesPut32(o, s.alphaFunc);
    BytesPut32(o, s.minFilter);
    BytesPut32(o, s.magFilter);
    BytesPut32(o, s.wrapS);
    BytesPut32(o, s.wrapT);
    BytesPut32(o, s.texGen);
    BytesPut32(o, s.envMode);
    PutTransform(o, s.texTransform);
}

// The field is a fixed 1024 bytes padded with zeros, whatever the name's length. Keep names under
// 1024 bytes: a longer one is cut, and one that fills the field has no zero after it.
void PutName(Bytes* o, const std::string& name) {
    char b[1024] = {};
    std::memcpy(b, name.data(), name.size() < sizeof b ? name.size() : sizeof b);
    o->insert(o->end(), b, b + sizeof b);
}

// An explicit count replaces only the written count word; the arrays still go out whole.
void PutBlock(Bytes* o, const ToolModelBlock& b, bool morph) {
    BytesPut32(o, b.mode);
    BytesPut32(o, b.format);
    if (!morph) {
        // Floats per vertex, matching what PutVertex pushes: a box of 36 vertices holds 216 floats
        // in the 6-float format, and 216 / 6 gives 36 back.
        const size_t stride = b.format == kToolFmtN3fV3f ? 6 : 8;
        BytesPut32(o, uint32_t(b.count >= 0 ? b.count : int64_t(b.vertices.size() / stride)));
        PutFloats(o, b.vertices.data(), b.vertices.size());
        return;
    }
    // Morph arrays go out one after another, not interleaved by vertex. The count comes from
    // vertexIndex alone, so normalIndex needs as many entries, and texCoords two floats for each
    // when the format has them.
    BytesPut32(o, uint32_t(b.count >= 0 ? b.count : int64_t(b.vertexIndex.size())));
    if (b.format == kToolFmtT2fN3fV3f) PutFloats(o, b.texCoords.data(), b.texCoords.size());
    for (uint32_t i : b.normalIndex) BytesPut32(o, i);
    for (uint32_t i : b.vertexIndex) BytesPut32(o, i);
}

void PutFrames(Bytes* o, const ToolModelMorph& m) {
    const size_t f = m.positions.size();
    BytesPut32(o, uint32_t(m.frameCount >= 0 ? m.frameCount : int64_t(f)));
    BytesPut32(o, uint32_t(m.vertexCount >= 0 ? m.vertexCount
                                              : int64_t(f ? m.positions[0].size() / 3 : 0)));
    // Weights belong to the gap after a frame, so the last frame has none: three frames give
    // positions, normals and weights twice, then positions and normals alone.
    for (size_t i = 0; i < f; ++i) {
        PutFloats(o, m.positions[i].data(), m.positions[i].size());
        if (i < m.normals.size()) PutFloats(o, m.normals[i].data(), m.normals[i].size());
        if (i + 1 < f && i < m.weights.size()) {
            BytesPut32(o, uint32_t(m.weights[i].size()));
            PutFloats(o, m.weights[i].data(), m.weights[i].size());
        }
    }
}

void PutObject(Bytes* o, const ToolModelNode& n, uint32_t parent, uint32_t sibling, bool raw,
               ToolModelLayout* layout) {
    ToolObjectLayout l;
    l.record = o->size();
    // Bit 31 of the id word marks a morph object, so node ids must stay below 0x80000000.
    BytesPut32(o, n.id | (n.morph ? 0x80000000u : 0));
    BytesPut32(o, 0);  // length, patched below
    BytesPut32(o, raw ? n.rawParent : parent);
    BytesPut32(o, raw ? n.rawChild : (n.children.empty() ? 0 : n.children[0].id));
    BytesPut32(o, raw ? n.rawSibling : sibling);
    PutTransform(o, n.pose);
    PutFloats(o, n.pivot, 3);
    BytesPut32(o, n.hasBox ? 1 : 0);
    PutFloats(o, &n.box[0][0], 24);
    BytesPut32(o, uint32_t(n.rawSurfaceCount >= 0 ? n.rawSurfaceCount
                                                  : int64_t(n.surfaces.size())));
    for (const ToolModelSurface& s : n.surfaces) {
        l.surfaces.push_back(o->size());
        PutSurface(o, s);
        l.names.push_back(o->size());
        PutName(o, s.texture);
        l.geometry.push_back(o->size());
        BytesPut32(o, uint32_t(s.blocks.size()));
        for (const ToolModelBlock& b : s.blocks) PutBlock(o, b, n.morph);
    }
    if (n.morph) {
        l.frames = o->size();
        PutFrames(o, n.frames);
    }
    l.end = o->size();
    // The length leaves out the id and length words, hence the 8: an object with neither surfaces
    // nor frames takes 172 bytes and stores 164. It is known only now, because surfaces vary in
    // size, and is patched in lowest byte first.
    const uint32_t length = uint32_t(l.end - l.record - 8);
    for (int i = 0; i < 4; ++i) (*o)[l.record + 4 + i] = uint8_t(length >> (8 * i));
    if (layout) layout->objects.push_back(l);
}

// Pre-order: a node, its children's subtrees, then its next sibling.
void PutLevel(Bytes* o, const std::vector<ToolModelNode>& level, uint32_t parent, bool raw,
              ToolModelLayout* layout) {
    for (size_t i = 0; i < level.size(); ++i) {
        // For a root 1 with children 2 and 3, node 2 gets parent 1 and sibling 3, and node 3 gets
        // parent 1 and sibling 0. An id of 0 would read as no link, so linked nodes need other
        // ids.
        const uint32_t sibling = i + 1 < level.size() ? level[i + 1].id : 0;
        PutObject(o, level[i], parent, sibling, raw, layout);
        PutLevel(o, level[i].children, level[i].id, raw, layout);
    }
}

// Has to visit nodes in the same order as PutLevel, or the tracks would no longer line up with the
// objects in the stream.
void TreeOrder(const std::vector<ToolModelNode>& level, std::vector<uint32_t>* ids) {
    for (const ToolModelNode& n : level) {
        ids->push_back(n.id);
        TreeOrder(n.children, ids);
    }
}

void PutVertex(ToolModelBlock* b, float s, float t, const float n[3], float x, float y, float z) {
    if (b->format != kToolFmtN3fV3f) {
        b->vertices.push_back(s);
        b->vertices.push_back(t);
    }
    b->vertices.insert(b->vertices.end(), {n[0], n[1], n[2], x, y, z});
}

}  // namespace

std::vector<uint8_t> ToolModelStream(const ToolModel& model, bool endWord,
                                     ToolModelLayout* layout) {
    Bytes o;
    // PutObject appends to the layout, so entries left from an earlier call must go first.
    if (layout) *layout = ToolModelLayout{};
    PutLevel(&o, model.nodes, 0, model.rawLinks, layout);
    // Set even when no end word is written, in which case it equals size.
    if (layout) layout->endWord = o.size();
    if (endWord) BytesPut32(&o, 0xFFFFFFFF);
    if (layout) layout->size = o.size();
    return o;
}

std::vector<uint8_t> ToolTrackStream(const std::vector<ToolTrack>& tracks) {
    Bytes o;
    BytesPut32(&o, uint32_t(tracks.size()));
    for (const ToolTrack& t : tracks) {
        BytesPut32(&o, t.id);
        BytesPut32(&o, uint32_t(t.keys.size()));
        for (size_t k = 0; k < t.keys.size(); ++k) {
            BytesPut32(&o, uint32_t(k));  // header: not read
            PutTransform(&o, t.keys[k]);
        }
    }
    return o;
}

std::vector<ToolTrack> ToolTracksForModel(const ToolModel& model,
                                          const std::vector<Transform>& keys) {
    std::vector<uint32_t> ids;
    TreeOrder(model.nodes, &ids);
    std::vector<ToolTrack> tracks;
    for (uint32_t id : ids) tracks.push_back({id, keys});
    return tracks;
}

void ToolPackAddModel(ToolPack* pack, const ToolModel& model) {
    const Bytes b = ToolModelStream(model);
    ToolPackAddChunk(pack, 1, b.data(), b.size());
}

void ToolPackAddTracks(ToolPack* pack, const std::vector<ToolTrack>& tracks) {
    const Bytes b = ToolTrackStream(tracks);
    ToolPackAddChunk(pack, 2, b.data(), b.size());
}

bool ToolWriteModelFile(const std::string& path, const ToolModel& model) {
    return ToolWriteBytes(path, ToolModelStream(model, false));
}

bool ToolWriteTrackFile(const std::string& path, const std::vector<ToolTrack>& tracks) {
    return ToolWriteBytes(path, ToolTrackStream(tracks));
}

bool ToolWriteCameraPathFile(const std::string& path, const std::vector<ToolCameraPath>& paths) {
    Bytes o;
    BytesPut32(&o, uint32_t(paths.size()));
    for (const ToolCameraPath& p : paths) {
        BytesPut32(&o, p.id);
        BytesPut32(&o, uint32_t(p.keys.size()));
        // Each key is twelve words, 48 bytes, in this fixed order.
        for (const CameraKey& k : p.keys) {
            BytesPut32(&o, k.header);
            PutFloats(&o, k.eye, 3);
            BytesPut32(&o, k.kind);
            PutFloats(&o, k.abc, 3);
            PutFloats(&o, k.up, 3);
            BytesPutF32(&o, k.fovy);
        }
    }
    return ToolWriteBytes(path, o);
}

ToolModelBlock ToolMeshQuad(float w, float h, uint32_t format) {
    ToolModelBlock b;
    b.mode = 5;  // GL_TRIANGLE_STRIP
    b.format = format;
    const float n[3] = {0, 0, 1};
    // Strip order is bottom left, bottom right, top left, top right, which makes both triangles
    // counter-clockwise seen from +z, the side the normal points to.
    PutVertex(&b, 0, 0, n, -w / 2, -h / 2, 0);
    PutVertex(&b, 1, 0, n, w / 2, -h / 2, 0);
    PutVertex(&b, 0, 1, n, -w / 2, h / 2, 0);
    PutVertex(&b, 1, 1, n, w / 2, h / 2, 0);
    return b;
}

ToolModelBlock ToolMeshBox(float sx, float sy, float sz, uint32_t format) {
    ToolModelBlock b;
    b.mode = 4;  // GL_TRIANGLES
    b.format = format;
    const float h[3] = {sx / 2, sy / 2, sz / 2};
    // Each face: its axis, sign, and the two in-plane axes in counter-clockwise order.
    for (int axis = 0; axis < 3; ++axis) {
        for (int sign = -1; sign <= 1; sign += 2) {
            // Swapping u and v with the sign keeps u cross v along the outward normal. For axis 0,
            // +x takes u = y and v = z, while -x takes u = z and v = y, so both faces wind
            // counter-clockwise from outside.
            const int u = (axis + (sign > 0 ? 1 : 2)) % 3, v = (axis + (sign > 0 ? 2 : 1)) % 3;
            float n[3] = {0, 0, 0};
            n[axis] = float(sign);
            const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
            float p[4][3];
            for (int c = 0; c < 4; ++c) {
                p[c][axis] = sign * h[axis];
                p[c][u] = corners[c][0] * h[u];
                p[c][v] = corners[c][1] * h[v];
            }
            for (int c : {0, 1, 2, 0, 2, 3})
                PutVertex(&b, (corners[c][0] + 1) / 2, (corners[c][1] + 1) / 2, n, p[c][0], p[c][1],
                          p[c][2]);
        }
    }
    return b;
}

ToolModelBlock ToolMeshCylinder(float radius, float height, int sides, uint32_t format) {
    ToolModelBlock b;
    b.mode = 5;  // GL_TRIANGLE_STRIP around the side
    b.format = format;
    if (sides < 3) sides = 3;
    // Runs one step past the last side, so the seam has two vertex pairs, one at u = 0 and one at
    // u = 1, and the texture does not run backwards across the final side. Four sides give 10
    // vertices; the ends stay open.
    for (int i = 0; i <= sides; ++i) {
        const double a = 2 * kMthPi * i / sides;
        const float c = float(std::cos(a)), s = float(std::sin(a));
        const float n[3] = {c, 0, s};
        const float u = float(i) / float(sides);
        PutVertex(&b, u, 1, n, radius * c, height / 2, radius * s);
        PutVertex(&b, u, 0, n, radius * c, -height / 2, radius * s);
    }
    return b;
}

namespace {
ToolModelNode TreeNode(int depth, int branches, uint32_t* nextId) {
    ToolModelNode n;
    // Taking the id before the recursion numbers nodes in stream order: depth 3 with 2 branches
    // from id 1 gives root 1, child 2 over 3 and 4, and child 5 over 6 and 7.
    n.id = (*nextId)++;
    ToolModelSurface s;
    s.id = n.id;
    s.blocks.push_back(ToolMeshBox(1, 1, 1));
    n.surfaces.push_back(s);
    for (int i = 0; depth > 1 && i < branches; ++i) {
        ToolModelNode c = TreeNode(depth - 1, branches, nextId);
        // Centres the children on their parent one unit apart: three sit at -1, 0 and 1, two at
        // -0.5 and 0.5.
        c.pose.position[0] = float(i - (branches - 1) / 2.0);
        c.pose.position[1] = 1.5f;
        n.children.push_back(c);
    }
    return n;
}
}  // namespace

ToolModelNode ToolMeshTree(int depth, int branches, uint32_t firstId) {
    return TreeNode(depth < 1 ? 1 : depth, branches, &firstId);
}
