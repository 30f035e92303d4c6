// Writer of model streams, track streams and camera path files from an
// in-memory tree, with a layout report so tests can damage a stream.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "gwlib/src/cam.h"
#include "gwlib/src/mth.h"
#include "tools/lib/packwriter.h"

inline constexpr uint32_t kToolFmtN3fV3f = 0x2A25;    // normal, position
inline constexpr uint32_t kToolFmtT2fN3fV3f = 0x2A2B; // s, t, normal, position

// A static block holds vertices (6 or 8 floats each, as the format says); a
// morph block holds, per index, texture coordinates (0x2A2B only) and normal
// and position indices into the node's frames.
struct ToolModelBlock {
    uint32_t mode = 4;  // GL_TRIANGLES
    uint32_t format = kToolFmtN3fV3f;
    std::vector<float> vertices;
    std::vector<float> texCoords;
    std::vector<uint32_t> normalIndex;
    std::vector<uint32_t> vertexIndex;
    int64_t count = -1;  // written count; -1: taken from the data
};

struct ToolModelSurface {
    uint32_t id = 1;
    uint32_t flags = 0;
    float ambient[4] = {0.2f, 0.2f, 0.2f, 1};
    float diffuse[4] = {0.8f, 0.8f, 0.8f, 1};
    float specular[4] = {0, 0, 0, 1};
    float emission[4] = {0, 0, 0, 1};
    float shininess = 0;
    float alphaRef = -1;
    uint32_t alphaFunc = 0x0204;  // GL_GREATER
    uint32_t minFilter = 0x2601;  // GL_LINEAR
    uint32_t magFilter = 0x2601;
    uint32_t wrapS = 0x2901;  // GL_REPEAT
    uint32_t wrapT = 0x2901;
    uint32_t texGen = 0;
    uint32_t envMode = 1;
    Transform texTransform = kIdentityTransform;
    std::string texture;  // empty: untextured
    std::vector<ToolModelBlock> blocks;
};

// Frames of a morph node: F frames of V positions and normals; F - 1 gaps of weight keys.
struct ToolModelMorph {
    std::vector<std::vector<float>> positions;
    std::vector<std::vector<float>> normals;
    std::vector<std::vector<float>> weights;
    int64_t frameCount = -1;   // written F; -1: positions.size()
    int64_t vertexCount = -1;  // written V; -1: positions[0].size() / 3
};

struct ToolModelNode {
    uint32_t id = 0;  // without bit 31
    bool morph = false;
    Transform pose = kIdentityTransform;
    float pivot[3] = {0, 0, 0};
    bool hasBox = false;
    float box[8][3] = {};
    std::vector<ToolModelSurface> surfaces;
    ToolModelMorph frames;
    std::vector<ToolModelNode> children;
    // Raw mode only: the link words as written.
    uint32_t rawParent = 0, rawChild = 0, rawSibling = 0;
    int64_t rawSurfaceCount = -1;  // -1: surfaces.size()
};

// The first top-level node is the root; the others are its siblings.
struct ToolModel {
    std::vector<ToolModelNode> nodes;
    bool rawLinks = false;  // tests only: write each node's raw link ids
};

// Byte offsets of one object's records within the stream.
struct ToolObjectLayout {
    size_t record = 0;
    std::vector<size_t> surfaces;  // surface records
    std::vector<size_t> names;     // texture names
    std::vector<size_t> geometry;  // block counts
    size_t frames = 0;             // F word of a morph object, else 0
    size_t end = 0;                // just after the object
};
struct ToolModelLayout {
    std::vector<ToolObjectLayout> objects;  // in stream (tree) order
    size_t endWord = 0;
    size_t size = 0;
};

struct ToolTrack {
    uint32_t id = 0;
    std::vector<Transform> keys;
};

struct ToolCameraPath {
    uint32_t id = 0;
    std::vector<CameraKey> keys;
};

// The objects in tree order, then the end word when asked.
std::vector<uint8_t> ToolModelStream(const ToolModel& model, bool endWord = true,
                                     ToolModelLayout* layout = nullptr);
std::vector<uint8_t> ToolTrackStream(const std::vector<ToolTrack>& tracks);
// One track per node in tree order, each with the node's id and the given keys.
std::vector<ToolTrack> ToolTracksForModel(const ToolModel& model,
                                          const std::vector<Transform>& keys);
void ToolPackAddModel(ToolPack* pack, const ToolModel& model);
void ToolPackAddTracks(ToolPack* pack, const std::vector<ToolTrack>& tracks);
// Files read by name: a model file has no end word.
bool ToolWriteModelFile(const std::string& path, const ToolModel& model);
bool ToolWriteTrackFile(const std::string& path, const std::vector<ToolTrack>& tracks);
bool ToolWriteCameraPathFile(const std::string& path, const std::vector<ToolCameraPath>& paths);

// Mesh helpers (static blocks, counter-clockwise faces seen from outside).
ToolModelBlock ToolMeshQuad(float w, float h, uint32_t format = kToolFmtN3fV3f);
ToolModelBlock ToolMeshBox(float sx, float sy, float sz, uint32_t format = kToolFmtN3fV3f);
ToolModelBlock ToolMeshCylinder(float radius, float height, int sides,
                                uint32_t format = kToolFmtN3fV3f);
// A tree of box nodes: depth levels of branches children each, ids from firstId on.
ToolModelNode ToolMeshTree(int depth, int branches, uint32_t firstId = 1);
