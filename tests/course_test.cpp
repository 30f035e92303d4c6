// Course models: the loader's chunk order and scales, damaged packs, zone
// visibility and the behind-view cull on screen, the mirrored pass, the
// course light, targets, and the generated course packs read back.
#include "k3/race/course.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "gwlib/src/obj.h"
#include "gwlib/src/tex.h"
#include "k3/combat/wpn.h"
#include "k3/race/ai.h"
#include "k3/race/coll.h"
#include "k3/race/race.h"
#include "k3/race/rcam.h"
#include "k3/race/rcr.h"
#include "k3/shell/gameinfo.h"
#include "k3/shell/pf_data.h"
#include "k3/shell/pf_obj.h"
#include "k3/shell/pf_view.h"
#include "platform/plat.h"
#include "tests/support/gl_fixture.h"
#include "tests/support/harness_fixture.h"
#include "tests/support/temp_dir.h"
#include "tools/harness/harness.h"
#include "tools/lib/coursegen.h"
#include "tools/lib/datadir.h"
#include "tools/lib/modelwriter.h"
#include "tools/lib/packwriter.h"

namespace {

// What the loader should find in the pack of each course index.
struct PackShape {
    const char* name;
    int parts;
    // Whether each part has a second model. Without it the pack holds two chunks a part instead of
    // four.
    bool hasB;
};
// Indexed by IndexOf(id), not by the course id, so the order of the rows matters.
constexpr PackShape kShapes[8] = {
    {"K2_C1", 6, true},  {"K2_C2", 7, true},     {"K2_C3", 8, true},  {"C1_S_Kzz", 9, true},
    {"K2_C4", 6, false}, {"K2D_COL1", 1, false}, {"C1_M_Kzz", 1, false}, {"K2D_COL2", 1, false},
};
// The position here gives the dome its test id: entry d is written with root id 300 + d, which the
// scale test compares against.
constexpr const char* kDomes[5] = {"k2_Doom01m", "k2_Doom02m", "k2_Doom03m", "K2D_DOOM1",
                                   "K2D_DOOM2"};

// Mirrored ids 5 to 9 share the packs of 0 to 4, and 10 to 12 follow as 5 to 7: id 7 gives 2 and
// id 12 gives 7. Valid for ids 0 to 12 only; 13 would give 8, past the end of kShapes.
int IndexOf(int id) { return id < 5 ? id : id < 10 ? id % 5 : id - 5; }

// A flat quad at height y, lit only by the ambient term: pure colour under
// every light mode, for pixel tests.
ToolModelNode PlateNode(uint32_t id, const std::vector<float>& xz, float y, const float rgb[3],
                        uint32_t flags = 0) {
    // xz holds the outline as x, z pairs in order round a convex shape.
    ToolModelNode n;
    n.id = id;
    ToolModelSurface s;
    s.flags = flags;
    // With no diffuse part the direction of the light cannot shade the plate, so a pixel test can
    // look for one exact colour.
    for (int k = 0; k < 3; ++k) {
        s.ambient[k] = rgb[k];
        s.diffuse[k] = 0;
    }
    ToolModelBlock b;
    const size_t corners = xz.size() / 2;
    // Splits the outline into a fan round corner 0: four corners give triangles (0, 1, 2) and (0,
    // 2, 3). Fewer than three corners give none.
    for (size_t k = 1; k + 1 < corners; ++k) {
        for (size_t c : {size_t(0), k, k + 1}) {
            // Six floats a vertex: an upward normal, then the position.
            for (float f : {0.0f, 1.0f, 0.0f, xz[c * 2], y, xz[c * 2 + 1]}) b.vertices.push_back(f);
        }
    }
    s.blocks.push_back(b);
    n.surfaces.push_back(s);
    return n;
}

ToolModel Model(ToolModelNode node) {
    ToolModel m;
    m.nodes.push_back(std::move(node));
    return m;
}

// A small model identified by its root node's id.
ToolModel Tagged(uint32_t id) {
    // Shape and colour do not matter here; the tests that use it read back the root id alone.
    const float grey[3] = {0.5f, 0.5f, 0.5f};
    return Model(PlateNode(id, {0, 0, 10, 0, 10, -10, 0, -10}, 0, grey));
}

// 0 stands for a missing model or root, so no test model that must be recognised may use 0 as its
// id.
uint32_t RootId(const ModelObject* m) { return m && m->root ? m->root->id : 0; }

// A failed write ends this helper but not the test that called it.
void WritePack(const std::string& path, const ToolPack& pack) {
    ASSERT_TRUE(ToolWritePack(path, pack)) << path;
}

// Model ids of a pack in the loader's order: part i's A is 100 + i, B 200 + i.
ToolPack OrderedPack(const PackShape& shape) {
    ToolPack p;
    // Each part takes a skip chunk in the texture-set place and then model A, followed by the same
    // pair for B if the shape has one. The loader goes by position, so leaving out a skip would
    // shift every later model.
    for (int i = 0; i < shape.parts; ++i) {
        ToolPackAddSkip(&p, 3, 4);
        ToolPackAddModel(&p, Tagged(100 + uint32_t(i)));
        if (!shape.hasB) continue;
        ToolPackAddSkip(&p, 0, 8);
        ToolPackAddModel(&p, Tagged(200 + uint32_t(i)));
    }
    // One more model after the last place: never read.
    ToolPackAddModel(&p, Tagged(999));
    ToolPackAddEnd(&p);
    return p;
}

// Laid out like half a part: a skip chunk in the texture place, then the model.
ToolPack DomePack(uint32_t id) {
    ToolPack p;
    ToolPackAddSkip(&p, 3, 4);
    ToolPackAddModel(&p, Tagged(id));
    ToolPackAddEnd(&p);
    return p;
}

// Exact comparison is meant: the expected scales are the very constants the loader should store,
// not results of a calculation. The null check returns early, before the placement is read.
void ExpectScale(const ModelObject* m, float x, float y, float z, const std::string& what) {
    ASSERT_NE(m, nullptr) << what;
    EXPECT_EQ(m->placement.scale[0], x) << what;
    EXPECT_EQ(m->placement.scale[1], y) << what;
    EXPECT_EQ(m->placement.scale[2], z) << what;
}

class CourseLoadTest : public GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        ASSERT_TRUE(ToolMakeDataDirs(dir_.path()));
        TexSetExtension("tex");
        PfSetDataDir(PF_DIR_TEX);
        GameInfoReset();
    }
    void TearDown() override {
        // The course must go before the base class takes down what GlTest set up. After a test
        // that has already freed it, this is a second call, which CourseFree has to allow.
        CourseFree();
        GameInfoReset();
        GlTest::TearDown();
    }
    std::string Mod(const std::string& name) const { return dir_ / ("Data/MOD/" + name + ".mod"); }
    void WriteAllPacks() {
        for (const PackShape& s : kShapes) WritePack(Mod(s.name), OrderedPack(s));
        for (int d = 0; d < 5; ++d) WritePack(Mod(kDomes[d]), DomePack(300 + uint32_t(d)));
    }
    TempDir dir_;
    WorkingDir cwd_{dir_.path()};
};

}  // namespace

TEST_F(CourseLoadTest, ChunkOrderPerRecordAndKinds) {
    WriteAllPacks();
    // One id for each of the eight pack shapes; 5 to 9 are left out because they reuse the packs
    // of 0 to 4.
    for (int id : {0, 1, 2, 3, 4, 10, 11, 12}) {
        CourseLoad(id, 0);
        const PackShape& shape = kShapes[IndexOf(id)];
        const std::string what = "course " + std::to_string(id);
        // Goes on past the shape's own part count, so places without a part are checked to be
        // empty as well.
        for (int i = 0; i < kCourseParts; ++i) {
            const DisplayObject* a = CourseGetDisplayObject(i, 0);
            const DisplayObject* b = CourseGetDisplayObject(i, 1);
            const bool exists = i < shape.parts;
            EXPECT_EQ(RootId(a->model), exists ? 100u + uint32_t(i) : 0u) << what << " part " << i;
            EXPECT_EQ(RootId(b->model), exists && shape.hasB ? 200u + uint32_t(i) : 0u)
                << what << " part " << i;
            // Texture-set places are skip chunks; no track table is in the records.
            EXPECT_EQ(a->textureSet, nullptr);
            EXPECT_EQ(b->textureSet, nullptr);
            EXPECT_EQ(a->tracksA, nullptr);
            EXPECT_EQ(b->tracksB, nullptr);
            EXPECT_EQ(a->kind, 1) << what;
            // Model A has kind 1 on each of these courses, but B has it on courses 1, 2 and 3
            // only.
            EXPECT_EQ(b->kind, id == 0 || id >= 4 ? 0 : 1) << what;
        }
        // Part -1 stands for the dome.
        EXPECT_EQ(CourseGetDisplayObject(-1, 0)->kind, 4) << what;
        CourseFree();
        // The display objects themselves outlast the course: after CourseFree they can still be
        // asked for, with a null model.
        EXPECT_EQ(CourseGetDisplayObject(0, 0)->model, nullptr);
        EXPECT_EQ(CourseGetDisplayObject(-1, 0)->model, nullptr);
    }
    CourseFree();  // twice is safe
}

TEST_F(CourseLoadTest, ScalesMirrorAndDomesByCourseAndMode) {
    WriteAllPacks();
    // Mirroring turns the sign of x alone, for parts and dome alike. Courses 10 and 12 scale their
    // parts by 15 in mode 4 and by 1 in the other modes listed, while their domes stay at 15 in
    // both.
    struct Case {
        int id, mode;
        float part;  // x scale of the parts (y and z: its magnitude)
        uint32_t dome;
        float domeX, domeYZ;
    } cases[] = {
        {0, 1, 1.0f, 301, 1.15f, 1.15f},   {7, 1, -1.0f, 300, -1.15f, 1.15f},
        {2, 1, 1.0f, 300, 1.15f, 1.15f},   {3, 1, 1.0f, 300, 1.15f, 1.15f},
        {4, 1, 1.0f, 302, 1.15f, 1.15f},   {9, 4, -1.0f, 302, -1.15f, 1.15f},
        {10, 4, 15.0f, 303, 15.0f, 15.0f}, {10, 1, 1.0f, 303, 15.0f, 15.0f},
        {11, 4, 1.0f, 303, 15.0f, 15.0f},  {12, 4, 15.0f, 304, 15.0f, 15.0f},
        {12, 2, 1.0f, 304, 15.0f, 15.0f},  {5, 4, -1.0f, 301, -1.15f, 1.15f},
    };
    for (const Case& c : cases) {
        GameInfoSet(0, 0, 0, c.mode);
        CourseLoad(c.id, 0);
        const std::string what = "id " + std::to_string(c.id) + " mode " + std::to_string(c.mode);
        // y and z take the size of the scale without its sign, so a mirrored course expects (-1,
        // 1, 1).
        const float m = std::fabs(c.part);
        ExpectScale(CourseGetDisplayObject(0, 0)->model, c.part, m, m, what);
        const DisplayObject* dome = CourseGetDisplayObject(-1, 0);
        EXPECT_EQ(RootId(dome->model), c.dome) << what;
        ExpectScale(dome->model, c.domeX, c.domeYZ, c.domeYZ, what);
        CourseFree();
    }
}

TEST_F(CourseLoadTest, MissingPackOrDome) {
    // Only course 0's pack is written, with the two domes the cases below rely on.
    WritePack(Mod("K2_C1"), OrderedPack(kShapes[0]));
    WritePack(Mod("k2_Doom01m"), DomePack(300));
    WritePack(Mod("k2_Doom02m"), DomePack(301));
    // Pack and dome there.
    CourseLoad(0, 0);
    EXPECT_NE(CourseGetDisplayObject(5, 0)->model, nullptr);
    EXPECT_NE(CourseGetDisplayObject(-1, 0)->model, nullptr);
    // No pack: no part and no dome, though the dome is there.
    CourseLoad(2, 0);
    // Course 2 would use the dome k2_Doom01m, which exists, so an empty sky here comes from the
    // missing pack.
    for (int i = 0; i < kCourseParts; ++i) EXPECT_EQ(CourseGetDisplayObject(i, 0)->model, nullptr);
    EXPECT_EQ(CourseGetDisplayObject(-1, 0)->model, nullptr);
    // No dome: the parts without a sky.
    std::filesystem::remove(Mod("k2_Doom02m"));
    // Course 5 mirrors course 0 and shares its pack and dome, so the pack is found and just the
    // removed dome is lacking.
    CourseLoad(5, 0);
    EXPECT_NE(CourseGetDisplayObject(0, 0)->model, nullptr);
    EXPECT_EQ(CourseGetDisplayObject(-1, 0)->model, nullptr);
    // Ids without a pack draw nothing; ids outside the table neither.
    for (int id : {13, 26, 27, -1, 1000}) {
        // Covers an id with no pack, the last id, one past it, a negative one and one far out.
        CourseLoad(id, 0);
        EXPECT_EQ(CourseGetDisplayObject(0, 0)->model, nullptr) << id;
        EXPECT_EQ(CourseGetDisplayObject(-1, 0)->model, nullptr) << id;
        // Drawing with nothing loaded must do no harm and still return the viewer's area.
        EXPECT_EQ(CourseDraw(0), RcrGetArea(0)) << id;
    }
}

// Every chunk place of a pack given the wrong type: that field stays null,
// every other place loads as usual (chunks are read within their size).
TEST_F(CourseLoadTest, WrongChunkTypeAtEachPlace) {
    // Seven parts with two models each make 28 places, and each round writes a new pack with one
    // of them wrong.
    const PackShape& shape = kShapes[1];
    const int places = shape.parts * 4;
    const std::vector<uint8_t> tracks = ToolTrackStream({{1, {kIdentityTransform}}});
    const std::vector<uint8_t> model = ToolModelStream(Tagged(77));
    for (int bad = 0; bad < places; ++bad) {
        ToolPack p;
        for (int place = 0; place < places; ++place) {
            // Even slots are texture places; slot 1 is model A and slot 3 model B. Place 13, for
            // example, is part 3, slot 1, so its model has id 103.
            const int part = place / 4, slot = place % 4;
            const bool texPlace = slot % 2 == 0;
            const uint32_t id = (slot < 2 ? 100u : 200u) + uint32_t(part);
            if (place != bad) {
                if (texPlace) ToolPackAddSkip(&p, 3, 4);
                else ToolPackAddModel(&p, Tagged(id));
            } else if (texPlace) {
                // A whole, valid model with its true size, so the loader has to step over it by
                // the chunk's size to find the next place.
                ToolPackAddChunk(&p, 1, model.data(), model.size());  // a model where none is read
            } else {
                ToolPackAddChunk(&p, 2, tracks.data(), tracks.size());  // tracks for a model
            }
        }
        ToolPackAddEnd(&p);
        WritePack(Mod(shape.name), p);
        CourseLoad(1, 0);
        // Starts at 1 and steps by 2 to visit the model places only. When the bad place is a
        // texture place, every model must still be there.
        for (int place = 1; place < places; place += 2) {
            const int part = place / 4;
            const DisplayObject* o = CourseGetDisplayObject(part, place % 4 == 1 ? 0 : 1);
            const uint32_t want = place == bad ? 0u : (place % 4 == 1 ? 100u : 200u) + uint32_t(part);
            EXPECT_EQ(RootId(o->model), want) << "bad place " << bad << ", place " << place;
            EXPECT_EQ(o->textureSet, nullptr);
        }
        CourseFree();
    }
}

// A pack cut anywhere loads what lies before the cut and nothing after.
TEST_F(CourseLoadTest, TruncatedPacks) {
    ToolPack whole = OrderedPack(kShapes[0]);
    const size_t size = whole.bytes.size();
    // Tries about 97 cuts over the whole length, starting with an empty file. The max keeps the
    // step at 1 or more; a step of 0 would never end the loop.
    for (size_t cut = 0; cut < size; cut += std::max<size_t>(1, size / 97)) {
        ToolPack p;
        p.bytes.assign(whole.bytes.begin(), whole.bytes.begin() + long(cut));
        WritePack(Mod("K2_C1"), p);
        WritePack(Mod("k2_Doom02m"), DomePack(301));
        CourseLoad(0, 0);
        // A before B, part by part, is the order of the models in the file. Once one is missing,
        // every later one must be missing too, or the loader has read past the cut.
        bool gap = false;
        for (int i = 0; i < 6; ++i) {
            for (int which : {0, 1}) {
                const ModelObject* m = CourseGetDisplayObject(i, which)->model;
                if (!m) gap = true;
                else EXPECT_FALSE(gap) << "cut " << cut << ": a model after a lost one";
            }
        }
        // The dome has its own file and must load however short the pack is, even empty. A pack
        // file that is absent altogether gives no dome.
        EXPECT_EQ(RootId(CourseGetDisplayObject(-1, 0)->model), 301u);
        CourseFree();
    }
}

TEST_F(CourseLoadTest, CornerQuadsFromPartModelA) {
    ToolPack p;
    const float grey[3] = {0.5f, 0.5f, 0.5f};
    for (int i = 0; i < 6; ++i) {
        ToolPackAddSkip(&p, 3, 4);
        const float x = float(i) * 1000.0f;
        // A triangle, so the corners must come from the x/z bounds and not from the vertices. Part
        // i spans x from 1000 * i to 1000 * i + 400 and z from -700 to 300.
        ToolPackAddModel(&p, Model(PlateNode(1, {x, 100, x + 400, 300, x + 250, -700}, 5, grey)));
        ToolPackAddSkip(&p, 3, 4);
        // Model B has no surface, so the corners can come from model A alone.
        ToolModelNode empty;
        empty.id = 1;
        ToolPackAddModel(&p, Model(empty));
    }
    WritePack(Mod("K2_C1"), p);
    CourseLoad(0, 0);
    float c[8];
    ASSERT_TRUE(CourseGetPartCorners(2, c));
    // x/z bounds in model units, the second value of each pair z negated.
    const float want[8] = {2000, 700, 2000, -300, 2400, -300, 2400, 700};
    for (int k = 0; k < 8; ++k) EXPECT_EQ(c[k], want[k]) << k;
    EXPECT_FALSE(CourseGetPartCorners(6, c));  // no part
    // None from index 5 on.
    WritePack(Mod("K2D_COL1"), p);
    // The same pack under the name of index 5, so the refusal depends on the course and not on the
    // models. Without corners a part does not count as behind the view.
    CourseLoad(10, 0);
    EXPECT_FALSE(CourseGetPartCorners(0, c));
    EXPECT_EQ(CourseIsPartBehindView(0, 0), 0);
}

TEST_F(CourseLoadTest, AreaIdsOutsideTheZoneRowsSeeNothing) {
    WriteAllPacks();
    CourseLoad(0, 0);
    RacerState* r = RcrGetState(0);
    const int32_t saved = r->areaId;
    // Includes -1 and values far past the rows. CourseDraw hands the area back unchanged, and no
    // part may end up marked visible.
    for (int32_t area : {40, 41, 1000, 65534, -1}) {
        r->areaId = area;
        EXPECT_EQ(CourseDraw(0), area);
        for (int i = 0; i < kCourseParts; ++i) EXPECT_EQ(CourseIsPartVisible(i), 0) << area;
        // The area id is used here as a part number, to check that an index out of range gives 0
        // as well.
        EXPECT_EQ(CourseIsPartVisible(area), 0);
    }
    // The racer's state lives outside the fixture, so it is put back for later tests.
    r->areaId = saved;
}

// ---- the light ----------------------------------------------------------------------

namespace {

// Returns the first of the eight lights that is switched on, so the test does not depend on which
// one the game uses. With none on it falls back to the first.
GLenum SceneLight() {
    for (GLenum l = GL_LIGHT0; l < GL_LIGHT0 + 8; ++l)
        if (glIsEnabled(l)) return l;
    return GL_LIGHT0;
}

// The vector must not be zero, since its length is the divisor.
void Normalise(float v[3]) {
    const float n = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    for (int k = 0; k < 3; ++k) v[k] /= n;
}

// Multiplies by the upper 3x3 of a column-major matrix and leaves out the translation, as suits a
// direction. out and v must be different arrays, because v is still read after out[0] is written.
void Turn(float out[3], const float m[16], const float v[3]) {
    out[0] = m[0] * v[0] + m[4] * v[1] + m[8] * v[2];
    out[1] = m[1] * v[0] + m[5] * v[1] + m[9] * v[2];
    out[2] = m[2] * v[0] + m[6] * v[1] + m[10] * v[2];
}

}  // namespace

TEST_F(CourseLoadTest, LightValuesPerMode) {
    // Has to come before SceneLight, which looks for a light that is already on.
    CourseInitLight();
    PfResetCamera();
    PfSetPerspective(60, 2, 65535);
    // The view is slanted on every axis, so a missing or doubled turn by the view matrix shows up
    // in the result. Target minus eye is (300, -60, -200), the direction listed for mode 8.
    PfSetCameraEye(0, 100, 0);
    PfSetCameraTarget(300, 40, -200);
    PfApplyCamera();
    float view[16];
    PfGetViewMatrix(view);
    const GLenum light = SceneLight();
    struct Case {
        int mode;
        float dir[3];  // before turning; mode 8: the view direction
        bool turned;
        float ambient, diffuse, specular;
    } cases[] = {
        {1, {0.2f, -1, 0.2f}, true, 1.3f, 0.8f, 0.1f},
        {0, {0, -1, 0}, true, 2.0f, 0.0f, 0.1f},  // the specular colour stays
        {8, {300, -60, -200}, false, 1.3f, 0.8f, 0.1f},
    };
    for (const Case& c : cases) {
        CourseSetLight(c.mode, 3);
        float v[4];
        glGetLightfv(light, GL_AMBIENT, v);
        EXPECT_NEAR(v[0], c.ambient, 1e-6) << c.mode;
        EXPECT_NEAR(v[2], c.ambient, 1e-6) << c.mode;
        glGetLightfv(light, GL_DIFFUSE, v);
        EXPECT_NEAR(v[1], c.diffuse, 1e-6) << c.mode;
        glGetLightfv(light, GL_SPECULAR, v);
        EXPECT_NEAR(v[0], c.specular, 1e-6) << c.mode;
        // The light shines along the direction; GL keeps it under the view matrix.
        float d[3] = {c.dir[0], c.dir[1], c.dir[2]}, t[3], eye[3];
        // Rebuilds the expected light vector. Modes 0 and 1 turn their fixed direction by the view
        // matrix first; mode 8 takes the view direction as it is.
        Normalise(d);
        if (c.turned) {
            Turn(t, view, d);
            Normalise(t);
        } else {
            std::copy(d, d + 3, t);
        }
        // For a directional light GL stores the vector towards the light, the opposite of the way
        // it shines.
        for (float& k : t) k = -k;
        // GL multiplies a light position by the current modelview matrix when it is set and
        // returns the result. The expected vector therefore goes through the view once more, which
        // makes two turns for modes 0 and 1.
        Turn(eye, view, t);
        glGetLightfv(light, GL_POSITION, v);
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(v[k], eye[k], 1e-5) << "mode " << c.mode << " " << k;
        EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
    }
    // Other modes change nothing.
    float before[4], after[4];
    glGetLightfv(light, GL_AMBIENT, before);
    // An unknown mode; the ambient colour left by the last case must survive it.
    CourseSetLight(5, 0);
    glGetLightfv(light, GL_AMBIENT, after);
    EXPECT_EQ(before[0], after[0]);
    CourseSetFixedLight();
    glGetLightfv(light, GL_DIFFUSE, after);
    EXPECT_NEAR(after[0], 0.9f, 1e-6);
    glGetLightfv(light, GL_AMBIENT, after);
    EXPECT_NEAR(after[0], 1.3f, 1e-6);
}

// ---- targets -----------------------------------------------------------------------

TEST(CourseTargets, StandFallAndOutOfRange) {
    // Clears the sparks first, since the test later checks that exactly one slot is active.
    WpnInitObjectSparks();
    // Targets count from 1, so 0 is out of range like the negative number and the one past the
    // end.
    for (int t : {0, 12, -5}) {
        EXPECT_EQ(CourseIsTargetAlive(t), 0) << t;
        EXPECT_EQ(CourseGetTargetPos(t), nullptr) << t;
    }
    CourseResetTargets();
    for (int t = 1; t <= kCourseTargets; ++t) EXPECT_EQ(CourseIsTargetAlive(t), 1) << t;
    // Without a model the position is the module vector, left as it was.
    const float* p = CourseGetTargetPos(4);
    ASSERT_NE(p, nullptr);
    // Copies the values, because the pointer leads to a vector the module shares between targets
    // and a later call may write to it.
    const float was[3] = {p[0], p[1], p[2]};
    // The same address comes back for another target: the result holds until the next call and
    // must not be kept as one target's own position.
    EXPECT_EQ(CourseGetTargetPos(9), p);
    EXPECT_EQ(p[0], was[0]);
    // A target stands 3 points of damage: after 2 it is still up, and 1 more brings it down.
    CourseHitTarget(4, 2);
    EXPECT_EQ(CourseIsTargetAlive(4), 1);
    CourseHitTarget(4, 1);
    EXPECT_EQ(CourseIsTargetAlive(4), 0);
    CourseHitTarget(4, 5);  // a fallen target takes no more hits
    // The fall starts target 4's spark (slot 3), raised above the target.
    for (int slot = 0; slot < kWpnObjectSparks; ++slot)
        EXPECT_EQ(WpnGetObjectSpark(slot)->active, slot == 3 ? 1 : 0) << slot;
    EXPECT_EQ(WpnGetObjectSpark(3)->pos[1], p[1] + 15.0f);
    // Hits on numbers out of range must be ignored.
    CourseHitTarget(0, 3);
    CourseHitTarget(12, 3);
    // One hit of 3 fells a fresh target. Target 4 is down already and must stay down.
    for (int t = 1; t <= kCourseTargets; ++t) CourseHitTarget(t, 3);
    for (int t = 1; t <= kCourseTargets; ++t) EXPECT_EQ(CourseIsTargetAlive(t), 0) << t;
}

// ---- on screen, with the race camera ---------------------------------------------

namespace {

// The eye's place on the ground plane, with unit vectors forward (dx, dz) and to the right (rx,
// rz), plus the height for test plates. Plates can then be placed relative to the view, whatever
// way the course's start faces.
struct Plan {
    float ex, ez, dx, dz, rx, rz, y;
    // World point f ahead and s to the right of the eye, as x, z.
    std::vector<float> At(std::initializer_list<std::pair<float, float>> pts, bool mirrored) const {
        std::vector<float> out;
        for (const auto& [f, s] : pts) {
            const float x = ex + dx * f + rx * s;
            // A mirrored course is drawn at x scale -1, so the model holds -x for the plate to
            // appear at x.
            out.push_back(mirrored ? -x : x);
            out.push_back(ez + dz * f + rz * s);
        }
        return out;
    }
};

// Counts the pixels of a 640 x 480 frame that match 0xRRGGBB exactly, so even a slightly shaded
// plate would count as 0. The frame must be drawn and finished before the call.
int CountRgb(uint32_t rgb) {
    std::vector<unsigned char> px(640 * 480 * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, 640, 480, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    int n = 0;
    for (size_t i = 0; i < px.size(); i += 4)
        n += (uint32_t(px[i]) << 16 | uint32_t(px[i + 1]) << 8 | px[i + 2]) == rgb;
    return n;
}

constexpr float kRed[3] = {1, 0, 0}, kGreen[3] = {0, 1, 0}, kBlue[3] = {0, 0, 1},
                kYellow[3] = {1, 1, 0}, kWhiteRgb[3] = {1, 1, 1};

}  // namespace

class CourseViewTest : public HarnessFixture<> {
protected:
    void SetUp() override {
        HarnessFixture<>::SetUp();
        CourseInitLight();  // the game's set-up, which the harness leaves out
    }
    // A race on the id, past the countdown, racer 0's chase eye behind and
    // above it; the plan of its eye and view.
    Plan StartRace(int id) {
        HarnessSetup s;
        s.courseId = id;
        s.racerCount = 1;
        s.humanCount = 1;
        s.headless = false;
        HarnessApplyGameInfo(s);
        HarnessStartRace(s, 0);
        // Puts the race past its countdown without running any frames.
        RaceGetContext()->raceTimer = 10;
        const RacerState* r = RcrGetState(0);
        // 150 units back along the racer's heading and 90 above it.
        const float eye[3] = {r->pos[0] - r->heading[0] * 150, r->pos[1] + 90,
                              r->pos[2] - r->heading[2] * 150};
        RcamSetChaseEye(0, eye);
        RcamSetViewport(1, 1);
        // The eye and direction are read back after the view is applied, so the plan follows the
        // camera really in use rather than the eye asked for.
        RcamApplyView(0);
        float e[3] = {0, 0, 0}, d[3] = {0, 0, 0};
        RcamGetEyeAndDir(0, e, d);
        // Forward is scaled to length 1 in the ground plane, so distances given to At are true
        // ground units. A view straight down would divide by zero here; the chase eye behind the
        // racer avoids that.
        const float n = std::hypot(d[0], d[2]);
        Plan p{e[0], e[2], d[0] / n, d[2] / n, 0, 0, r->pos[1] + 1};
        // Right is forward turned a quarter: looking along -z, (0, -1), gives right = (1, 0),
        // which is +x.
        p.rx = -p.dz;
        p.rz = p.dx;
        return p;
    }
    std::string Mod(const std::string& name) const { return dir_ / ("Data/MOD/" + name + ".mod"); }
    void Draw(int viewer) {
        // Black is none of the colours counted, so the background adds nothing to the totals.
        PfSetClearColour(0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        RcamApplyView(0);
        CourseDraw(viewer);
        glFinish();
    }
};

// Zone 0 of course 0 sees parts 0, 1 and 5: part 2 in plain view is not
// drawn, part 1 wholly behind the eye is skipped, part 5 with one corner in
// front is drawn.
TEST_F(CourseViewTest, ZoneMaskAndBehindViewCull) {
    // The race must start first, because the plates are laid out from its camera.
    const Plan p = StartRace(0);
    ToolPack pack;
    // Adds one part in the loader's order of four chunks. Model B stays empty, so whatever shows
    // on screen comes from model A.
    auto add = [&](ToolModelNode a) {
        ToolPackAddSkip(&pack, 3, 4);
        ToolPackAddModel(&pack, Model(std::move(a)));
        ToolPackAddSkip(&pack, 3, 4);
        ToolModelNode empty;
        empty.id = 2;
        ToolPackAddModel(&pack, Model(empty));
    };
    // The calls give parts 0 to 5 in turn. Red lies ahead on the right, yellow wholly behind,
    // green ahead on the left; the two white ones are fillers behind the eye, and blue reaches
    // from 800 behind to 900 ahead.
    add(PlateNode(1, p.At({{300, 150}, {300, 260}, {500, 260}, {500, 150}}, false), p.y, kRed));
    add(PlateNode(1, p.At({{-300, -60}, {-300, 60}, {-900, 60}, {-900, -60}}, false), p.y, kYellow));
    add(PlateNode(1, p.At({{300, -260}, {300, -150}, {500, -150}, {500, -260}}, false), p.y, kGreen));
    add(PlateNode(1, p.At({{-900, 500}, {-900, 600}, {-800, 600}}, false), p.y, kWhiteRgb));
    add(PlateNode(1, p.At({{-900, -600}, {-900, -500}, {-800, -500}}, false), p.y, kWhiteRgb));
    add(PlateNode(1, p.At({{-500, -300}, {900, 0}, {-500, 300}, {-800, 0}}, false), p.y, kBlue));
    WritePack(Mod("K2_C1"), pack);
    CourseLoad(0, 0);
    RcrGetState(0)->areaId = 0;
    // Visibility is worked out while drawing, so the checks below hold for this draw and its area
    // id only.
    Draw(0);
    EXPECT_EQ(CourseIsPartVisible(0), 1);
    EXPECT_EQ(CourseIsPartVisible(1), 0) << "wholly behind";
    EXPECT_EQ(CourseIsPartVisible(2), 0) << "outside the zone";
    EXPECT_EQ(CourseIsPartVisible(5), 1) << "a corner in front";
    EXPECT_EQ(CourseIsPartBehindView(1, 0), 1);
    EXPECT_EQ(CourseIsPartBehindView(5, 0), 0);
    EXPECT_GT(CountRgb(0xFF0000), 100);
    // Green lies in plain view, so a count of 0 is the zone's doing and not the behind-view
    // cull's.
    EXPECT_EQ(CountRgb(0x00FF00), 0);
    EXPECT_GT(CountRgb(0x0000FF), 100);
    // Zone 2 sees parts 1, 2 and 3: now the green part shows, the red does not.
    RcrGetState(0)->areaId = 2;
    // Same pack and camera as before; the area id is the one thing changed.
    Draw(0);
    EXPECT_GT(CountRgb(0x00FF00), 100);
    EXPECT_EQ(CountRgb(0xFF0000), 0);
    // Looking straight down there is no plan direction: nothing counts as behind.
    const RacerState* r = RcrGetState(0);
    // Directly above the racer, so the view has no part along the ground.
    const float above[3] = {r->pos[0], r->pos[1] + 500, r->pos[2]};
    RcamSetChaseEye(0, above);
    RcamApplyView(0);
    float e[3], d[3];
    RcamGetEyeAndDir(0, e, d);
    // Confirms the premise exactly: the least sideways part would give a direction, and parts
    // could then lie behind it.
    ASSERT_EQ(std::hypot(d[0], d[2]), 0.0f);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(CourseIsPartBehindView(i, 0), 0) << i;
}

// Mirrored courses draw at x scale -1 with the cull face set to front during
// the pass: a surface that turns culling on leaves the next one visible only
// when the mode matches the mirror. Back is the mode left afterwards.
TEST_F(CourseViewTest, MirroredPassCullFace) {
    // Both ids read the same pack name, so each round writes the file anew with plates placed for
    // its own camera.
    for (int id : {0, 5}) {
        const bool mirrored = id == 5;
        const Plan p = StartRace(id);
        // The red surface carries flag 2, which turns culling on. The blue one is appended after
        // it and is drawn with that state still in force.
        ToolModelNode a = PlateNode(1, p.At({{300, -60}, {300, 60}, {500, 60}, {500, -60}}, mirrored),
                                    p.y, kRed, 2);
        // Counter-clockwise seen from above in model units.
        ToolModelNode top = PlateNode(1, p.At({{600, -60}, {800, -60}, {800, 60}, {600, 60}}, mirrored),
                                      p.y, kBlue);
        // Six floats a vertex: normal, position.
        std::vector<float>& v = top.surfaces[0].blocks[0].vertices;
        // Each vertex is normal then position, so the positions of the first triangle start at
        // floats 3, 9 and 15.
        const float ax = v[3], az = v[5], bx = v[9], bz = v[11], cx = v[15], cz = v[17];
        if ((bx - ax) * (cz - az) - (bz - az) * (cx - ax) > 0) {  // clockwise from above: turn it
            // A triangle is 18 floats. Swapping its second and third vertices, normals included,
            // reverses the winding and leaves the shape alone.
            for (size_t t = 0; t < v.size(); t += 18)
                for (int k = 0; k < 6; ++k) std::swap(v[t + 6 + size_t(k)], v[t + 12 + size_t(k)]);
        }
        // The order of the surfaces matters: with blue first, nothing would have turned culling on
        // before it was drawn.
        a.surfaces.push_back(top.surfaces[0]);
        ToolPack pack;
        for (int i = 0; i < 6; ++i) {
            ToolPackAddSkip(&pack, 3, 4);
            // Only the first part has surfaces; the other five are empty but keep their places in
            // the pack.
            ToolModelNode node = i == 0 ? a : ToolModelNode{};
            node.id = 1;
            ToolPackAddModel(&pack, Model(node));
            ToolPackAddSkip(&pack, 3, 4);
            ToolPackAddModel(&pack, Model(ToolModelNode{}));
        }
        WritePack(Mod("K2_C1"), pack);
        CourseLoad(id, 0);
        ExpectScale(CourseGetDisplayObject(0, 0)->model, mirrored ? -1.0f : 1.0f, 1, 1, "part 0");
        RcrGetState(0)->areaId = 0;
        Draw(0);
        // Red shows that the plates are in view at all, so a count of 0 for blue alone points to
        // the cull face.
        EXPECT_GT(CountRgb(0xFF0000), 100) << id;
        EXPECT_GT(CountRgb(0x0000FF), 100) << id << ": culled by the wrong face";
        GLint mode = 0;
        glGetIntegerv(GL_CULL_FACE_MODE, &mode);
        EXPECT_EQ(mode, GL_BACK) << id;
        if (mirrored) {
            EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
        }
        // Ends this race before the loop starts the next one.
        RaceEnd();
    }
}

// ---- the generated data set --------------------------------------------------------

namespace {

struct Triangle {
    float p[3][3];
    // Bounds in x and z, used to pass over far triangles before the exact test.
    float x0, x1, z0, z1;
};

// Road and floor triangles of every loaded part, in world units.
std::vector<Triangle> DrawnGround() {
    std::vector<Triangle> out;
    for (int i = 0; i < kCourseParts; ++i) {
        const ModelObject* m = CourseGetDisplayObject(i, 0)->model;
        if (!m) continue;
        // Vertices are in model units; the scale brings in the mirroring and the factor 15, so the
        // result can be compared with the collision mesh.
        const float* sc = m->placement.scale;
        for (const ModelNode* n = m->root; n; n = n->next)
            for (const ModelSurface* s = n->pSurface; s; s = s->next) {
                if (!s->texture) continue;
                const std::string name = s->texture->name;
                // Keeps the surfaces one can drive on, told apart by texture name; anything else
                // would add heights that the ground probe does not know.
                if (name != "k3road" && name != "k3verge" && name != "k3floor") continue;
                for (const ModelVertexBlock* b = s->pVtx; b; b = b->next) {
                    // A vertex has 6 floats in this format and is taken as 8 in any other. The
                    // position is the last three either way, so it starts at stride - 3.
                    const uint32_t stride = b->format == GL_N3F_V3F ? 6 : 8;
                    // Takes the vertices as separate triangles, three at a time; one or two left
                    // over at the end are ignored.
                    for (uint32_t v = 0; v + 2 < b->count; v += 3) {
                        Triangle t;
                        for (uint32_t k = 0; k < 3; ++k)
                            for (int c = 0; c < 3; ++c)
                                t.p[k][c] = b->data[(v + k) * stride + stride - 3 + uint32_t(c)] * sc[c];
                        t.x0 = std::min({t.p[0][0], t.p[1][0], t.p[2][0]});
                        t.x1 = std::max({t.p[0][0], t.p[1][0], t.p[2][0]});
                        t.z0 = std::min({t.p[0][2], t.p[1][2], t.p[2][2]});
                        t.z1 = std::max({t.p[0][2], t.p[1][2], t.p[2][2]});
                        out.push_back(t);
                    }
                }
            }
    }
    return out;
}

// Heights of the drawn ground over (x, z).
std::vector<double> HeightsAt(const std::vector<Triangle>& tris, double x, double z) {
    // May return several heights, for a bridge over a road or a point on the edge two triangles
    // share, and none where nothing is drawn.
    std::vector<double> h;
    for (const Triangle& t : tris) {
        if (x < t.x0 || x > t.x1 || z < t.z0 || z > t.z1) continue;
        const double ax = t.p[0][0], az = t.p[0][2];
        const double bx = t.p[1][0] - ax, bz = t.p[1][2] - az, cx = t.p[2][0] - ax,
                     cz = t.p[2][2] - az;
        // Twice the signed area seen from above. It is 0 for a triangle standing upright, which
        // has no single height at a point.
        const double det = bx * cz - bz * cx;
        if (det == 0) continue;
        // u and w are the shares of the second and third corner. For corners (0, 0), (10, 0), (0,
        // 10) and the point (2, 3), det is 100, u is 0.2 and w is 0.3; their sum is below 1, so
        // the point is inside.
        const double u = ((x - ax) * cz - (z - az) * cx) / det,
                     w = ((z - az) * bx - (x - ax) * bz) / det;
        // The small tolerance keeps points on an edge, which rounding could otherwise put outside
        // both neighbouring triangles.
        if (u < -1e-6 || w < -1e-6 || u + w > 1 + 1e-6) continue;
        h.push_back(t.p[0][1] + u * (t.p[1][1] - t.p[0][1]) + w * (t.p[2][1] - t.p[0][1]));
    }
    return h;
}

class CourseDataSet : public ::testing::Test {
protected:
    // The data set is written once and shared by the tests of this suite, so they must only read
    // it.
    static void SetUpTestSuite() {
        dir_ = new TempDir;
        // The course models are added to the folders the harness has written, so the order counts.
        // If the first step fails, the second is not run and error_ stays empty.
        ok_ = HarnessWriteData(dir_->path()) &&
              ToolWriteCourseModels(dir_->path() + "/Data", nullptr, &error_);
    }
    static void TearDownTestSuite() {
        delete dir_;
        dir_ = nullptr;
    }
    void SetUp() override {
        ASSERT_TRUE(ok_) << error_;
        window_ = HarnessOpen();
        ASSERT_NE(window_, nullptr);
        PfSetDataDir(PF_DIR_TEX);
    }
    void TearDown() override {
        // Course, collision and road data are released before the window closes. A test may have
        // freed them already, or never loaded them.
        CourseFree();
        CollFree();
        AiFreeRoad();
        GameInfoReset();
        HarnessClose(window_);
    }
    static TempDir* dir_;
    static bool ok_;
    static std::string error_;
    // Reads dir_ when the fixture object is built. That works because SetUpTestSuite runs before
    // the first fixture of the suite is made.
    WorkingDir cwd_{dir_->path()};
    PlatWindow* window_ = nullptr;
};
TempDir* CourseDataSet::dir_ = nullptr;
bool CourseDataSet::ok_ = false;
std::string CourseDataSet::error_;

}  // namespace

TEST_F(CourseDataSet, EveryCourseIdLoadsItsPartsAndDome) {
    for (int id = 0; id <= 12; ++id) {
        // Mode 4 for courses 10 and 12, the two whose parts it scales by 15; mode 1 for the
        // others.
        GameInfoSet(0, 0, 0, id >= 10 && id != 11 ? 4 : 1);
        PfSetDataDir(PF_DIR_TEX);
        CourseLoad(id, 0);
        const PackShape& shape = kShapes[IndexOf(id)];
        for (int i = 0; i < kCourseParts; ++i) {
            const ModelObject* a = CourseGetDisplayObject(i, 0)->model;
            const ModelObject* b = CourseGetDisplayObject(i, 1)->model;
            // Has to stop the test on a mismatch, because the lines below read through the
            // pointer.
            ASSERT_EQ(a != nullptr, i < shape.parts) << "id " << id << " part " << i;
            EXPECT_EQ(b != nullptr, i < shape.parts && shape.hasB) << "id " << id << " part " << i;
            if (!a) continue;
            ASSERT_NE(a->root, nullptr);
            for (const ModelSurface* s = a->root->pSurface; s; s = s->next)
                EXPECT_NE(s->texture, nullptr) << "id " << id << " part " << i << ": a texture is missing";
        }
        const ModelObject* dome = CourseGetDisplayObject(-1, 0)->model;
        ASSERT_NE(dome, nullptr) << id;
        ASSERT_NE(dome->root->pSurface, nullptr);
        EXPECT_NE(dome->root->pSurface->texture, nullptr) << id;
        float corners[8];
        // Indexes 0 to 4 give corners for the behind-view cull; the single-part courses 10 to 12
        // give none.
        EXPECT_EQ(CourseGetPartCorners(0, corners), IndexOf(id) < 5) << id;
        CourseFree();
    }
}

// The domes enclose every course they serve and stay inside the far plane
// from anywhere on it.
TEST_F(CourseDataSet, DomesEncloseTheirCourses) {
    for (int id = 0; id <= 12; ++id) {
        const int index = IndexOf(id);
        // The dome each index uses, as a position in kDomes; indexes 0 and 1 fall through to dome
        // 1.
        const int dome = index == 2 || index == 3 ? 0 : index == 4 ? 2 : index == 5 || index == 6 ? 3
                                                                   : index == 7 ? 4 : 1;
        AiLoadRoad(id);
        const float radius = ToolCourseDomeRadius(dome);
        for (int i = 0; i < AiGetNodeCount(0); ++i) {
            float p[3];
            AiGetNodePos(0, i, p);
            const float d = std::hypot(p[0], p[2]);
            // Distances are from the origin, where the dome is centred for this check. The sky
            // must stay at least 3000 units beyond the farthest road node.
            EXPECT_LT(d + 3000.0f, radius) << "id " << id << " node " << i;
            // Seen from a node at distance d, the far side of the dome is d + radius away. The
            // limit is 90 percent of 65535, about 58981.
            EXPECT_LT(d + radius, 65535.0f * 0.9f) << "id " << id << " node " << i;
        }
        AiFreeRoad();
    }
}

TEST_F(CourseDataSet, DrawnRoadMeetsTheGroundProbeAtTheRoadNodes) {
    for (int id = 0; id <= 12; ++id) {
        // The parts' scale depends on the mode, so it must be set before CourseLoad for the drawn
        // road to match the collision mesh.
        GameInfoSet(0, 0, 0, id >= 10 && id != 11 ? 4 : 1);
        PfSetDataDir(PF_DIR_TEX);
        CourseLoad(id, 0);
        CollLoad(id);
        AiLoadRoad(id);
        const std::vector<Triangle> tris = DrawnGround();
        ASSERT_FALSE(tris.empty()) << id;
        const int n = AiGetNodeCount(0);
        ASSERT_GT(n, 0) << id;
        int checked = 0;
        for (int i = 0; i < n; i += 2) {
            float p[3];
            AiGetNodePos(0, i, p);
            float h = 0;
            // Nodes where the probe finds no ground are left out, and the count below makes sure
            // that not too many are.
            if (CollProbeGround(0, p, &h, nullptr, nullptr) == 0) continue;
            const std::vector<double> drawn = HeightsAt(tris, p[0], p[2]);
            ASSERT_FALSE(drawn.empty()) << "id " << id << " node " << i << ": no road drawn";
            double best = 1e9;
            // Where roads cross, several heights are drawn at one point, so the one nearest the
            // probe's answer is compared.
            for (double y : drawn) best = std::min(best, std::fabs(y - h));
            EXPECT_LT(best, 1e-3) << "id " << id << " node " << i << " probe " << h;
            ++checked;
        }
        // Every second node is visited, so more than about half of those must have been compared:
        // with 100 nodes, 50 are visited and at least 26 must count. Without this the test could
        // pass having checked nothing.
        EXPECT_GT(checked, n / 4) << id;
        CourseFree();
        CollFree();
        AiFreeRoad();
    }
}


