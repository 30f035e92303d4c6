// The course camera tables: zones by road node, fixed cameras, the combat
// demo's cut cameras and schedule, the arena grids, the orbit distances; and
// the cuts a replay and a combat demo make with them on generated courses.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "k3/combat/trail.h"
#include "k3/race/ai.h"
#include "k3/race/ctl.h"
#include "k3/race/race.h"
#include "k3/race/rcam.h"
#include "k3/race/rcr.h"
#include "platform/plat.h"
#include "tests/support/harness_fixture.h"
#include "tests/support/temp_dir.h"
#include "tools/harness/harness.h"
#include "tools/lib/datadir.h"

namespace {

// The road rows need no files: a course id picks the row and the mirror flag.
class CamTableTest : public ::testing::Test {
protected:
    // The members below initialise in declaration order: dir_ has to stay ahead of cwd_, whose
    // initialiser uses its path. They are destroyed in reverse.
    void SetUp() override { ASSERT_TRUE(ToolMakeDataDirs(dir_.path())); }
    // Tests load one road after another and leave the last one loaded; it is released here.
    void TearDown() override { AiFreeRoad(); }
    TempDir dir_;
    WorkingDir cwd_{dir_.path()};
};

// Each of the four trails gets a sample; afterwards, how many of an owner's
// two were emptied.
void FillTrails() {
    // One sample per trail is enough: a record whose count is 0 afterwards must have been emptied
    // since this call.
    const TrailSample sample{};
    for (int owner = 0; owner < 2; ++owner)
        for (int slot = 0; slot < 2; ++slot) {
            TrailEnable(owner, slot);
            TrailPush(owner, &sample, slot);
        }
}
// Gives 0 to 2 for one owner, so a full reset of both owners adds up to 4 in the tests below.
int TrailResets(int owner) {
    int n = 0;
    for (int slot = 0; slot < 2; ++slot) n += TrailGetRecord(owner, slot)->count == 0;
    return n;
}

TEST_F(CamTableTest, TablesAreOrdered) {
    // The last counted row has key 0, so the strictly rising order is checked only up to the row
    // before it.
    for (int i = 1; i < kAiFixedCameraCount - 1; ++i)
        EXPECT_LT(FixedCameraTable[i - 1].key, FixedCameraTable[i].key) << i;
    EXPECT_EQ(FixedCameraTable[kAiFixedCameraCount - 1].key, 0);
    for (const AiZoneRow& z : ZoneViewTable)
        for (int i = 1; i < z.count; ++i) EXPECT_LT(z.bounds[i - 1], z.bounds[i]);
    // Every camera number of a zone names a fixed camera.
    for (const AiZoneRow& z : ZoneViewTable)
        for (int i = 0; i <= z.count; ++i) {
            // A zone with count bounds has count + 1 values, hence the inclusive loop. Values
            // below 101, such as 9 or 11, are view numbers with no row in the fixed camera table
            // and are skipped.
            if (z.values[i] < 101) continue;
            bool found = false;
            for (const AiCameraRecord& r : FixedCameraTable) found = found || r.key == z.values[i];
            EXPECT_TRUE(found) << z.values[i];
        }
}

// A bound belongs to the zone that starts there: on course 0 node 20 still gives 201 and node 21
// gives 11. Nodes below the first bound, negative ones included, get the first value, nodes past
// the last bound get the last, and a course without zones gives 0.
TEST_F(CamTableTest, ZoneByNode) {
    struct Case {
        int courseId, node, value;
    } cases[] = {
        {0, 20, 201}, {0, 21, 11},  {0, 49, 11},  {0, 50, 203},  {0, 230, 208},  {0, 231, 201},
        {0, 60000, 201}, {0, -1, 201}, {0, -70000, 201},
        {5, 50, 203},  // mirrored ids share the row
        {1, 9, 301},   {1, 10, 9},   {1, 391, 313}, {1, 392, 301},
        {2, 441, 417}, {2, 442, 401}, {3, 341, 114}, {3, 342, 101},
        {4, 0, 501},   {4, 421, 15}, {4, 422, 9},   {4, 493, 517}, {4, 494, 518}, {4, 564, 519}, {4, 565, 501},
        {10, 0, 521},  {11, 134, 525}, {12, 135, 521},
        {13, 0, 0},    {13, 300, 0}, {26, 50, 0},  {99, 50, 0},
    };
    for (const Case& c : cases) {
        AiLoadRoad(c.courseId);
        EXPECT_EQ(AiGetZoneAtNode(c.node), c.value) << "course " << c.courseId << " node " << c.node;
    }
    // The result is the number of bounds at or below the value, from 0 to the count: 9 gives 0, 10
    // gives 1, 29 gives 2 and 30 gives 3. With a count of 0 the answer is 0 whatever the array
    // holds.
    const uint16_t bounds[3] = {10, 20, 30};
    struct Interval {
        int value, want;
    } intervals[] = {{-5, 0}, {9, 0}, {10, 1}, {19, 1}, {20, 2}, {29, 2}, {30, 3}, {65535, 3}};
    for (const Interval& i : intervals) EXPECT_EQ(AiFindIntervalU16(i.value, bounds, 3), i.want);
    EXPECT_EQ(AiFindIntervalU16(5, bounds, 0), 0);
}

// Mirroring negates x only, so camera 201 stands at -3150 on course 0 and 3150 on course 5. The
// raise shows in camera 525, whose y is 200 on course 11 and 700 on course 10.
TEST_F(CamTableTest, FixedCameras) {
    struct Case {
        int courseId, key;
        bool found;
        float x, y, z, zoom;
    } cases[] = {
        {0, 201, true, -3150, 238, -2240, 6000},
        {5, 201, true, 3150, 238, -2240, 6000},  // mirrored
        {8, 104, true, -1657.8f, 84.899994f, -6461.4f, 500000},
        {10, 521, true, 1000, 710, -1000, 10000},  // row 5 raised
        {10, 525, true, 800, 700, 800, 80000},     // past the closing 0 key
        {11, 525, true, 800, 200, 800, 80000},
        {4, 519, true, 5200, 675, 4221, 50000000000.0f},
        {0, 9, false, 0, 0, 0, 0},
        {0, 0, false, 0, 0, 0, 0},
        {0, 526, false, 0, 0, 0, 0},
        {0, 210, false, 0, 0, 0, 0},
        {0, 70000, false, 0, 0, 0, 0},
        {0, -201, false, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        AiLoadRoad(c.courseId);
        // Markers that no case expects. A failed lookup must leave eye and zoom untouched, so
        // callers have to set them beforehand; the flag is written as 0 whether or not the key is
        // found.
        float eye[3] = {-1, -2, -3}, zoom = -4;
        uint8_t flag = 7;
        AiGetFixedCamera(c.key, eye, &flag, &zoom);
        EXPECT_EQ(flag, 0);
        const std::vector<float> got = {eye[0], eye[1], eye[2], zoom};
        if (c.found) {
            EXPECT_EQ(got, (std::vector<float>{c.x, c.y, c.z, c.zoom})) << c.key;
        } else {
            EXPECT_EQ(got, (std::vector<float>{-1, -2, -3, -4})) << c.key << " unchanged";
        }
    }
}

TEST_F(CamTableTest, ACutToAnotherFixedCameraResetsTheTrailsOnce) {
    AiLoadRoad(0);
    float eye[3], zoom;
    // Makes 203 the last camera used, so the first step to 201 counts as a change whatever ran
    // before this test.
    AiGetFixedCamera(203, eye, nullptr, &zoom);
    struct Step {
        int key, resets;
    } steps[] = {{201, 4}, {201, 0}, {9, 0}, {201, 0}, {204, 4}, {0, 0}, {201, 4}};
    // The last fixed camera is remembered across lookups that find none: after 201, key 9 resets
    // nothing, and going back to 201 resets nothing either. Only a different fixed camera, such as
    // 204, empties the four trails.
    for (const Step& s : steps) {
        // Refilled at each step, so the count below belongs to this one lookup.
        FillTrails();
        AiGetFixedCamera(s.key, eye, nullptr, &zoom);
        EXPECT_EQ(TrailResets(0) + TrailResets(1), s.resets) << s.key;
        EXPECT_EQ(TrailResets(0), TrailResets(1));
    }
}

// Ids that differ in their thousands are rows of their own, not aliases: 1007 and 2007 share an
// eye but zoom 5000000 against 1000000, and 2010 stands at x 300 where 1010 stands at 700. A fixed
// camera key such as 201 is not a cut id.
TEST_F(CamTableTest, CutCameras) {
    struct Case {
        int id;
        bool found;
        float x, y, z, zoom;
    } cases[] = {
        {1000, true, -2100, 400, -1900, 5000},  {1015, true, 1900, 400, 2300, 50000},
        {2007, true, 2300, 400, -900, 1000000}, {1007, true, 2300, 400, -900, 5000000},
        {2010, true, 300, 300, 1500, 15000},    {1010, true, 700, 300, 1500, 30000000},
        {2011, true, 2250, 50, 750, 8000},      {3011, true, 2250, 400, 750, 8000},
        {3010, true, 700, 300, 1500, 10000},    {3007, true, 2300, 400, -900, 5000000},
        {999, false, 0, 0, 0, 0},               {1016, false, 0, 0, 0, 0},
        {201, false, 0, 0, 0, 0},
    };
    // Neither mirrored nor raised, whatever the course.
    for (int courseId : {10, 5}) {
        // These two courses raise or mirror the fixed cameras, so equal results on both show that
        // neither change reaches the cut cameras.
        AiLoadRoad(courseId);
        for (const Case& c : cases) {
            float eye[3] = {-1, -2, -3}, zoom = -4;
            uint8_t flag = 7;
            AiGetCameraCutPos(1, c.id, eye, &flag, &zoom);
            EXPECT_EQ(flag, 0);
            const std::vector<float> got = {eye[0], eye[1], eye[2], zoom};
            if (c.found) EXPECT_EQ(got, (std::vector<float>{c.x, c.y, c.z, c.zoom})) << c.id;
            else EXPECT_EQ(got, (std::vector<float>{-1, -2, -3, -4})) << c.id;
        }
    }
}

// A cut starts on its own timer value: on course 10, 149 still belongs to racer 0 and 150 to racer
// 1, with the same camera 1011. Times before the start get the first entry. Course 10 holds its
// last cut however large the timer grows, while course 5 gives 0 at 1830.
TEST_F(CamTableTest, CutScheduleByTimer) {
    struct Case {
        int courseId, t, value, racer;
    } cases[] = {
        {10, -270, 1011, 0}, {10, 149, 1011, 0}, {10, 150, 1011, 1}, {10, 450, 10, 1},
        {10, 1350, 14, 1},   {10, 1889, 12, 0},  {10, 1890, 1009, 1}, {10, 2147483647, 1009, 1},
        {11, 59, 2011, 0},   {11, 60, 1005, 1},  {11, 359, 12, 1},    {11, 360, 1005, 0},
        {11, 719, 7, 1},     {11, 720, 2011, 0}, {11, 1079, 1011, 1}, {11, 1080, 13, 0},
        {12, 89, 3010, 0},   {12, 90, 3010, 1},  {12, 329, 8, 0},     {12, 330, 8, 1},
        {12, 629, 3010, 0},  {12, 630, 3010, 1},
        {0, -1, 1001, 0},    {0, 300, 8, 1},     {3, 1499, 1003, 0},  {13, 1650, 1005, 0},
        {4, 1829, 1005, 0},  {5, 1830, 0, 0},
    };
    for (const Case& c : cases) {
        AiLoadRoad(c.courseId);
        // Not a racer index, so the check on it also proves that racer is written when the
        // returned value is 0.
        int32_t racer = -5;
        EXPECT_EQ(AiGetCameraCut(c.t, &racer), c.value) << "course " << c.courseId << " t " << c.t;
        EXPECT_EQ(racer, c.racer) << "course " << c.courseId << " t " << c.t;
        // The racer output is optional, and the value must not depend on it.
        EXPECT_EQ(AiGetCameraCut(c.t, nullptr), c.value);
    }
}

// Course 9 reads the same pair as course 4. Courses 13 and 26 have no zones but still get a
// distance and a height, and the call returns 1 for them too.
TEST_F(CamTableTest, OrbitDistanceByRow) {
    struct Case {
        int courseId;
        float distance, height;
    } cases[] = {
        {0, 150, 30},  {1, 150, 80},  {2, 220, 130}, {3, 90, 30},   {4, 300, 120},
        {9, 300, 120}, {10, 500, 50}, {11, 1500, 30}, {12, 1200, 60}, {13, 90, 30},
        {26, 90, 30},
    };
    for (const Case& c : cases) {
        AiLoadRoad(c.courseId);
        float d = 0, h = 0;
        EXPECT_EQ(AiGetCameraDistance(&d, &h), 1);
        EXPECT_EQ(d, c.distance) << c.courseId;
        EXPECT_EQ(h, c.height) << c.courseId;
    }
}

// The cell number is column + row * columns, with x choosing the column and z the row. Course 12
// has 7 columns, so its far corner is 6 + 4 * 7 = 34. Positions outside the grid take the nearest
// edge cell, NaN takes cell 0, and a course without a grid gives 0.
TEST_F(CamTableTest, GridCells) {
    const float nan = std::nanf("");
    struct Case {
        int courseId;
        float x, z;
        int value;
    } cases[] = {
        {12, -3850, -5800, 1005},  // cell 0
        {12, 5000, 9000, 1011},    // past both maxima: cell 34
        {12, -9000, -9000, 1005},  // before both minima
        {12, 0, 0, 3010},          // cell 3 + 2 x 7
        {12, -3000, 5000, 1012},   // cell 0 + 4 x 7
        {12, nan, nan, 1005},
        {10, 0, 0, 1011},          // cell 12
        {10, -3300, 3499, 1012},   // cell 20
        {10, 3099, -3450, 1007},   // cell 4
        {11, 0, 0, 1010},
        {11, 4000, 0, 1007},       // cell 4 + 2 x 5
        {0, 0, 0, 0},
        {4, 1000, 1000, 0},
        {13, 0, 0, 0},
    };
    for (const Case& c : cases) {
        AiLoadRoad(c.courseId);
        const float p[3] = {c.x, 123, c.z};
        EXPECT_EQ(AiGetGridCellValue(p), c.value) << "course " << c.courseId << " (" << c.x
                                                   << ", " << c.z << ")";
    }
}

// ---- cuts in races on generated courses ------------------------------------------

using CamCutTest = HarnessFixture<>;

// Searches the table directly instead of calling AiGetFixedCamera, so it serves as an independent
// reference and does not disturb the remembered camera. The eye it returns is neither mirrored nor
// raised. Key 0 is refused because the table holds a row with that key; null means the view is not
// a fixed camera.
const AiCameraRecord* FixedCamera(uint32_t key) {
    for (const AiCameraRecord& r : FixedCameraTable)
        if (r.key != 0 && r.key == key) return &r;
    return nullptr;
}

// The zone value of a node of a row, read off the table.
int ZoneOf(int row, int node) {
    // Steps over each bound at or below the node, the same rule AiGetZoneAtNode has to follow. The
    // row is used as an index without a check, so it must come from a course that has zones.
    const AiZoneRow& z = ZoneViewTable[row];
    int i = 0;
    while (i < z.count && node >= z.bounds[i]) ++i;
    return z.values[i];
}

// A live race of one racer on the course, driven by the bot until its line-0
// node passes the last node wanted, then its replay with the view applied
// after every frame: each fixed camera of a zone shows its eye, the trails
// reset once per cut.
void ReplayCuts(int courseId, bool mirrored, int lastNode, const std::vector<int>& wantOrder) {
    HarnessSetup s;
    s.mode = 1;
    s.courseId = courseId;
    s.racerCount = 1;
    s.humanCount = 1;
    HarnessApplyGameInfo(s);
    HarnessStartRace(s, 0);
    // This pointer is read again after the second HarnessStartRace, so the test relies on the
    // racer state staying at the same address from one race to the next.
    const RacerState* r = RcrGetState(0);
    int frames = 0;
    // The timer test keeps nodes seen before the start from ending the run. The window of 40 nodes
    // does the same for high numbers near the end of a lap, which are also at or above lastNode:
    // for 120 it accepts 120 to 159.
    for (; frames < 4000 && !(RaceGetContext()->raceTimer > 0 && r->node[0] >= lastNode &&
                              r->node[0] < lastNode + 40);
         ++frames) {
        HarnessPads pads;
        HarnessBotPad(0, frames, {}, &pads);
        int32_t code = 0;
        ASSERT_TRUE(HarnessFrame(pads, &code));
    }
    // ASSERT macros return from the enclosing function, which therefore has to be void. They leave
    // this helper only, not the test that called it.
    ASSERT_LT(frames, 4000) << "the bot never reached node " << lastNode << ": "
                            << HarnessDescribe(0);

    HarnessStartRace(s, 1);
    const RaceContext* ctx = RaceGetContext();
    std::vector<int> order;
    int last = -1;
    for (int f = 0; f < frames; ++f) {
        // Read before the frame runs, because the view is chosen from the node the racer had then;
        // near a bound, the node after the frame could already lie in the next zone.
        const int nodeBefore = r->node[0];
        FillTrails();
        int32_t code = 0;
        ASSERT_TRUE(HarnessFrame(HarnessPads{}, &code));
        const uint32_t view = ctx->controls[ctx->watched].viewMode;
        // Up to this timer value the view is not compared with the zone; the camera and trail
        // checks below still run.
        if (ctx->raceTimer > -260) {
            ASSERT_EQ(int(view), ZoneOf(AiGetRoadRow(), nodeBefore)) << "node " << nodeBefore;
        }
        RcamApplyView(ctx->watched);
        const int resets = TrailResets(0) + TrailResets(1);
        const AiCameraRecord* cam = FixedCamera(view);
        // A view without a fixed camera must leave the trails alone. last is kept, so returning to
        // the same camera afterwards counts as no cut, as in AiGetFixedCamera.
        if (!cam) {
            EXPECT_EQ(resets, 0) << "view " << view;
            continue;
        }
        const RcamState st = RcamGetState(ctx->watched);
        // Only the mirror is allowed for. A course whose cameras are raised would fail the y
        // comparison, so this helper fits rows without a raise.
        EXPECT_EQ(st.camera.eye[0], mirrored ? -cam->x : cam->x) << "camera " << view;
        EXPECT_EQ(st.camera.eye[1], cam->y);
        EXPECT_EQ(st.camera.eye[2], cam->z);
        if (int(view) != last) {
            // The first camera's resets are not checked: they depend on which camera was
            // remembered from before this replay.
            if (last != -1) {
                EXPECT_EQ(resets, 4) << "cut to " << view;
            }
            order.push_back(int(view));
            last = int(view);
        } else {
            EXPECT_EQ(resets, 0) << "still camera " << view;
        }
    }
    EXPECT_EQ(order, wantOrder);
}

TEST_F(CamCutTest, ReplayCutsFromCameraToCameraByZone) {
    // Views between cameras do not appear in the list: 201 holds up to node 20, view 11 follows
    // from node 21, and 203 starts at node 50.
    ReplayCuts(0, false, 120, {201, 203, 204, 205});
}

TEST_F(CamCutTest, ReplayCutsOnTheMirroredCourse) {
    // Same row as course 0 and so the same camera order; the flag only turns the sign of the
    // expected x.
    ReplayCuts(5, true, 120, {201, 203, 204, 205});
}

TEST_F(CamCutTest, CombatDemoFollowsItsCutSchedule) {
    HarnessSetup s;
    s.mode = 4;
    s.courseId = 10;
    s.racerCount = 2;
    s.humanCount = 1;
    HarnessApplyGameInfo(s);
    HarnessStartRace(s, 0);
    const int frames = 2300;
    for (int f = 0; f < frames; ++f) {
        HarnessPads pads;
        HarnessBotPad(0, f, {}, &pads);
        int32_t code = 0;
        // Ending early is accepted here and in the demo loop below; the final checks compare only
        // as many cuts as were seen, with a minimum.
        if (!HarnessFrame(pads, &code)) break;
    }
    RaceEnd();
    HarnessSetup demo = s;
    demo.demoNumber = 3;
    HarnessApplyGameInfo(demo);
    HarnessStartRace(demo, 1);
    const RaceContext* ctx = RaceGetContext();
    std::vector<int> seen;
    for (int f = 0; f < frames; ++f) {
        int32_t code = 0;
        if (!HarnessFrame(HarnessPads{}, &code)) break;
        RcamApplyView(0);
        int32_t racer = -1;
        // Must run before RcrGetState(racer) below, since it replaces the -1, which would be no
        // valid index.
        const int value = AiGetCameraCut(ctx->raceTimer, &racer);
        // Records a change of value, not of racer: 1011 for racer 0 followed by 1011 for racer 1
        // is a single entry.
        if (seen.empty() || seen.back() != value) seen.push_back(value);
        const RcamState st = RcamGetState(0);
        const float* p = RcrGetState(racer)->pos;
        const std::string at = "timer " + std::to_string(ctx->raceTimer);
        if (value >= 1000) {
            const AiCameraCut* cut = nullptr;
            for (const AiCameraCut& c : CameraCutTable)
                if (int(c.id) == value) cut = &c;
            ASSERT_NE(cut, nullptr);
            EXPECT_EQ(st.camera.eye[0], cut->x) << at;
            EXPECT_EQ(st.camera.eye[1], cut->y) << at;
            EXPECT_EQ(st.camera.eye[2], cut->z) << at;
            // Looking at the racer of the cut.
            double d[3] = {p[0] - st.camera.eye[0], p[1] + 10.0 - st.camera.eye[1], p[2] - st.camera.eye[2]};
            // The length turns the offset into a unit vector to compare with dir. The aim point
            // lies 10 units above the racer's position.
            const double l = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
            for (int i = 0; i < 3; ++i) EXPECT_NEAR(st.camera.dir[i], d[i] / l, 1e-4) << at;
        } else if (value >= 8 && value <= 15) {
            // Values 8 to 15 orbit the racer at the distance AiGetCameraDistance gives for course
            // 10, which is 500, measured in x and z only.
            EXPECT_NEAR(std::hypot(st.camera.eye[0] - p[0], st.camera.eye[2] - p[2]), 500.0, 1e-2)
                << at << ": orbit of racer " << racer;
        } else if (value == 7) {
            // View 7 must use the chase eye exactly, so there is no tolerance.
            EXPECT_EQ(std::vector<float>(st.camera.eye, st.camera.eye + 3),
                      std::vector<float>(st.chase.eye, st.chase.eye + 3))
                << at;
        }
    }
    // The cuts in schedule order, as far as the demo ran.
    const std::vector<int> all = {1011, 8, 10, 1011, 1002, 8, 14, 10, 1011, 7, 12, 1009};
    ASSERT_GE(seen.size(), 8u);
    // Has to stop the test before the next line, where a longer list would move the iterator past
    // the end of all.
    ASSERT_LE(seen.size(), all.size());
    EXPECT_EQ(seen, std::vector<int>(all.begin(), all.begin() + long(seen.size())));
}

// Each fixed camera of a zone stands within 1000 units (x/z) of a line-0
// node of its interval, so the racer passes it while it is shown. The last
// zone and the first show the same camera across the lap's seam: one interval.
TEST_F(CamCutTest, GeneratedRoadsPassTheirZoneCameras) {
    for (int id : {0, 1, 2, 3, 4, 5, 10}) {
        AiLoadRoad(id);
        const AiZoneRow& z = ZoneViewTable[AiGetRoadRow()];
        const int n = AiGetNodeCount(0);
        ASSERT_GT(n, z.bounds[z.count - 1]) << "course " << id << ": line 0 ends inside the zones";
        ASSERT_EQ(z.values[0], z.values[z.count]);
        for (int i = 0; i < z.count; ++i) {
            const AiCameraRecord* c = FixedCamera(z.values[i]);
            if (!c) continue;
            // The first zone is joined to the last by starting at a negative node. If the last
            // bound were 231 and the line had 250 nodes, lo would be -19, and nodes 231 to 249
            // would be searched before 0. hi itself belongs to the next zone and is left out.
            const int lo = i == 0 ? z.bounds[z.count - 1] - n : z.bounds[i - 1], hi = z.bounds[i];
            const float x = AiGetMirrorFlag() ? -c->x : c->x;
            // Larger than any real distance, so an interval without nodes fails the check instead
            // of passing.
            double nearest = 1e30;
            for (int j = lo; j < hi; ++j) {
                const int k = j < 0 ? j + n : j;
                float p[3] = {0, 0, 0};
                AiGetNodePos(0, k, p);
                nearest = std::min(nearest, std::hypot(double(p[0] - x), double(p[2] - c->z)));
            }
            EXPECT_LT(nearest, 1000.0) << "course " << id << " camera " << c->key << " over nodes "
                                       << lo << ".." << hi - 1;
        }
        // The TearDown of CamTableTest does not run for this fixture, so the road is released here
        // before the next one is loaded.
        AiFreeRoad();
    }
}

}  // namespace
