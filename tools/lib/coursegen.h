// Generated courses. One description per collision layout: a closed
// centreline with its width, heights and features, carrying one or more road
// lines. From it come the road-node lines, every collision mesh on the layout
// and the course models (made of the same sections, so the drawn road uses
// the very vertices of the collision ground).
//
// Names and grids come from the game's own tables (CollFileTable,
// AiRoadFileTable, RcrGridTable, RaceFinishLineTable).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/lib/clwriter.h"
#include "tools/lib/packwriter.h"
#include "tools/lib/roadwriter.h"

// A corner of the centreline: the road runs straight from corner to corner and
// rounds each corner by an arc of this radius. Corners are listed in the
// driving order of the layout's first line.
struct ToolCourseCorner {
    float x, z;
    float radius;
};

// A spot on the layout, given as the point the centreline passes nearest.
struct ToolCoursePoint {
    float x, z;
};

// A smooth rise (or dip, for a negative height) centred where the road passes
// nearest the point.
struct ToolCourseHill {
    ToolCoursePoint at;
    float length;
    float height;
};

// A jump: a straight ramp from the point on, then a steep drop back to the
// road, which the racer flies over to land on the road beyond.
struct ToolCourseJump {
    ToolCoursePoint at;  // where the ramp starts
    float length;        // of the ramp
    float height;        // of the lip
};

// A road line: the files of its rows, placed by one course's grid.
struct ToolCourseLine {
    std::vector<int> rows;  // road-file table rows naming its files
    int courseId;           // whose start point and finish line place node 0
    bool reverse;           // runs against the corner order
    float offset1;          // line 1, where a row names a file of its own: this far to the left
};

// The line-0 node that should pass near a point (a fixed camera of the zone
// tables); nodes between such anchors are spaced evenly.
struct ToolCourseAnchor {
    int node;
    float x, z;
};

// A collision mesh on the layout: the files of one course id (and of every id
// naming the same files).
struct ToolCourseMesh {
    int courseId;
    bool mirrored;  // x negated, winding reversed
    float y;        // road height where no hill or feature is
    std::vector<ToolCourseHill> hills;
    float field[4];  // on a field layout: x min, x max, z min, z max the floor covers at least
};

struct ToolCourseLayout {
    const char* name;
    std::vector<ToolCourseCorner> corners;
    float halfWidth;  // of the road
    float verge;      // secondary ground beside it, walls beyond
    std::vector<ToolCourseLine> lines;
    std::vector<ToolCourseMesh> meshes;
    std::vector<ToolCourseAnchor> anchors;   // of the first line
    int minNodes;                            // of the first line (0: from its length)
    std::vector<ToolCoursePoint> stretches;  // where stretches 0, 1, ... begin, in lap order
    int stretchCount;                        // without points: equal stretches
    std::vector<ToolCourseJump> jumps;
    float overpass;  // height of the upper pass where the centreline crosses itself
    float overpassRampIn, overpassRampOut;  // ramp lengths up to and down from it
    bool overpassFirst;                     // the pass met first from node 0 is the upper one
    bool field;                             // an open walled floor round the line instead of a road
};

// Every layout, in the order of the collision table's ids.
const std::vector<ToolCourseLayout>& ToolCourseLayouts();

// Course scale of an id as the grid uses it (outside game mode 4).
float ToolCourseScale(int courseId);

// One cross-section of a mesh's road, every few tens of units along the
// centreline; the ground between consecutive sections is one strip of quads.
struct ToolCourseSection {
    double s;          // along the centreline from the first line's seam
    float x, y, z;     // centre, y the road height
    float dirX, dirZ;  // along the corner order
    int stretch;       // area id of the ground from here to the next section
    uint32_t events;   // event bits of the ground from here to the next section
    bool upper;        // over another part of the road (an overpass deck)
    bool covered;      // under an overpass deck: no area marker
};

// What one mesh of a layout is made of, mirrored where the mesh is.
struct ToolCourseMeshData {
    std::vector<ToolClTriangle> walls;        // flags 4
    std::vector<ToolClTriangle> ground;       // road 1 and verge 2
    std::vector<int> groundStretch;           // stretch of each ground triangle
    std::vector<ToolClTriangle> markers;      // area and event markers, 1 under the ground
    std::vector<ToolCourseSection> sections;  // empty for a field
};

bool ToolCourseBuildMesh(const ToolCourseLayout& layout, int mesh, ToolCourseMeshData* out,
                         std::string* error = nullptr);

// The nodes of one line of a layout's road line (line 1 differs only with an
// offset), in world coordinates as the game sees them (no negation).
bool ToolCourseBuildLine(const ToolCourseLayout& layout, int line, int which,
                         std::vector<ToolRoadNode>* nodes, std::string* error = nullptr);

// Where the lap of a course id's road line starts: the seam point (x, z) and
// whether it lies on the id's finish line.
struct ToolCourseSeam {
    float x, z;
    bool onFinishLine;
};
ToolCourseSeam ToolCourseSeamOf(int courseId);

// Writes every wall and ground file of the collision table and every file of
// the road-file table into dir (the game's "DATA\DAT\" folder). Each written
// file name goes to written; false with a message on the first failure.
bool ToolWriteCourses(const std::string& dir, std::vector<std::string>* written,
                      std::string* error);

// Course models. The pack of a course index 0..7 in the course loader's chunk
// order (a skip chunk at every texture-set place, then the model): one node
// per part in model units (world / course scale), the road on the very
// vertices of the collision ground of its stretch, verges, walls where the
// collision walls stand and terrain beyond; object B the scenery. Indices 5
// to 7 are the arenas, one part each.
bool ToolCourseBuildPack(int courseIndex, ToolPack* pack, std::string* error = nullptr);
// Dome 0..4: a sky with its ground, enclosing the courses it serves at the
// scale the loader gives it (world radius below) and inside the far plane.
bool ToolCourseBuildDome(int dome, ToolPack* pack);
float ToolCourseDomeRadius(int dome);
// Writes the packs into dataDir/MOD and their surface textures into
// dataDir/TEX (dataDir is the game's "Data" folder).
bool ToolWriteCourseModels(const std::string& dataDir, std::vector<std::string>* written,
                           std::string* error);
