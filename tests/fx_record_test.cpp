// The race effects as data: every primitive call of the trails, rain streaks,
// sparks, lock-on markers and smoke billboards recorded in call order, and
// checked against the numbers of each effect.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "gwlib/src/cam.h"
#include "gwlib/src/prim.h"
#include "k3/combat/mark.h"
#include "k3/combat/smoke.h"
#include "k3/combat/spark.h"
#include "k3/combat/trail.h"
#include "k3/combat/weather.h"
#include "k3/race/race.h"
#include "k3/race/rcam.h"
#include "k3/race/rcr.h"
#include "k3/shell/pf_obj.h"
#include "k3/shell/pf_view.h"
#include "tests/support/effect_gl.h"
#include "tests/support/float_expect.h"
#include "tests/support/harness_fixture.h"

namespace {

// Every primitive call while it lives.
struct Recording {
    std::vector<PrimRecord> log;
    Recording() { PrimSetRecorder(&log); }
    ~Recording() { PrimSetRecorder(nullptr); }
    Recording(const Recording&) = delete;
    Recording& operator=(const Recording&) = delete;
};

bool AllFinite(const std::vector<float>& v) {
    return std::all_of(v.begin(), v.end(), [](float x) { return std::isfinite(x); });
}

// Vertex i of a record against (x, y, z), within tol.
void ExpectVertex(const PrimRecord& r, int i, const float want[3], float tol,
                  const std::string& what) {
    ASSERT_LT(size_t(3 * i + 2), r.xyz.size()) << what;
    ExpectFloatsNear(&r.xyz[size_t(3 * i)], want, 3, tol, what.c_str());
}

void ExpectColour(const PrimRecord& r, int i, float cr, float cg, float cb, float ca,
                  const std::string& what) {
    ASSERT_LT(size_t(4 * i + 3), r.rgba.size()) << what;
    const float want[4] = {cr, cg, cb, ca};
    for (int k = 0; k < 4; ++k)
        EXPECT_FLOAT_EQ(r.rgba[size_t(4 * i + k)], want[k]) << what << " channel " << k;
}

// ---- trails ----------------------------------------------------------------------------

// Push i: every point its own x, y and depth.
TrailSample Push(int i) {
    TrailSample s{};
    for (int p = 0; p < 4; ++p) {
        s.point[p][0] = 10.0f * float(i) + float(p);
        s.point[p][1] = 100.0f * float(p) + float(i);
        s.point[p][2] = -(100.0f + 10.0f * float(i) + float(p));
    }
    return s;
}

// The effect suites' GL fixture; every suite here starts with no burst and
// trail (0, 1) off and empty.
class EffectRecordTest : public EffectGlTest {
protected:
    void SetUp() override {
        EffectGlTest::SetUp();
        Clear();
        EffectGlCamera();
    }
    void TearDown() override {
        Clear();
        CamResetToClient();
        EffectGlTest::TearDown();
    }
    static void Clear() {
        SparkInit();
        TrailDisable(0, 1);
        TrailReset(0, 1);
    }
};
using TrailRecordTest = EffectRecordTest;

TEST_F(TrailRecordTest, RibbonQuadsNewestFirstFadingAtTheNewerDepth) {
    TrailEnable(0, 1);
    {
        Recording rec;
        TrailDraw(0, 1);
        const TrailSample first = Push(1);
        TrailPush(0, &first, 1);
        TrailDraw(0, 1);
        EXPECT_TRUE(rec.log.empty()) << "0 or 1 samples draw nothing";
    }
    for (int i = 2; i <= 12; ++i) {
        const TrailSample s = Push(i);
        TrailPush(0, &s, 1);
    }
    Recording rec;
    TrailDraw(0, 1);
    // Ten samples kept: nine segments, each a quad per ribbon.
    ASSERT_EQ(rec.log.size(), 18u);
    float a = 0.8f;
    for (int k = 1; k <= 9; ++k) {
        const TrailSample newer = Push(12 - (k - 1)), older = Push(12 - k);
        for (int ribbon = 0; ribbon < 2; ++ribbon) {
            const PrimRecord& r = rec.log[size_t(2 * (k - 1) + ribbon)];
            const std::string what =
                "segment " + std::to_string(k) + " ribbon " + std::to_string(ribbon);
            const int e0 = 2 * ribbon, e1 = 2 * ribbon + 1;
            const float depth = newer.point[e0][2] * 50.0f;
            EXPECT_EQ(r.mode, uint32_t(GL_POLYGON)) << what;
            EXPECT_TRUE(r.twoD) << what;
            EXPECT_EQ(r.flags, 16) << what;
            EXPECT_TRUE(r.blend) << what;
            EXPECT_FALSE(r.alphaTest) << what;
            EXPECT_EQ(r.depth, depth) << what;
            ASSERT_EQ(r.count(), 4u) << what;
            EXPECT_TRUE(r.uv.empty()) << what;
            const float corners[4][3] = {{newer.point[e0][0], newer.point[e0][1], depth},
                                         {newer.point[e1][0], newer.point[e1][1], depth},
                                         {older.point[e1][0], older.point[e1][1], depth},
                                         {older.point[e0][0], older.point[e0][1], depth}};
            for (int c = 0; c < 4; ++c) {
                ExpectVertex(r, c, corners[c], 0.0f, what + " corner " + std::to_string(c));
                ExpectColour(r, c, 0.925f, 0.925f, 0.5f, c < 2 ? a : a * 0.8f,
                             what + " corner " + std::to_string(c));
            }
        }
        a = a * 0.8f;
    }

    // Switched off, a push leaves the trail as it was and nothing is drawn.
    const TrailRecord before = *TrailGetRecord(0, 1);
    TrailDisable(0, 1);
    const TrailSample late = Push(99);
    TrailPush(0, &late, 1);
    rec.log.clear();
    TrailDraw(0, 1);
    EXPECT_TRUE(rec.log.empty());
    const TrailRecord& after = *TrailGetRecord(0, 1);
    EXPECT_EQ(after.count, before.count);
    EXPECT_EQ(std::memcmp(after.sample, before.sample, sizeof before.sample), 0);
}

// ---- sparks ----------------------------------------------------------------------------

constexpr float kSparkHeadRgba[4] = {0.925f, 0.925f, 0.5f, 1.0f};

bool IsSparkLine(const PrimRecord& r) {
    return r.mode == uint32_t(GL_LINES) && !r.twoD && r.count() == 2 && r.rgba.size() == 8 &&
           std::equal(kSparkHeadRgba, kSparkHeadRgba + 4, r.rgba.begin());
}

class SparkRecordTest : public EffectRecordTest {
protected:
    // A seed whose first draw of the life range gives life.
    static void SeedForLife(int32_t life) {
        for (uint32_t seed = 1; seed < 1000000; ++seed) {
            PfSeedRandom(seed);
            if (PfRandInt(30, 60) != life) continue;
            PfSeedRandom(seed);
            return;
        }
        FAIL() << "no seed gives life " << life;
    }
};

// One burst and one call: 75 lines, each from the streak's head to where it
// was, hot yellow at the head and a random tail colour per streak.
TEST_F(SparkRecordTest, ABurstIs75LinesFromTheHeadsToWhereTheyWere) {
    PfSeedRandom(11);
    SparkSpawn(40, 50, 60, 0, 0, 0);
    std::vector<std::vector<float>> tails;
    for (int call = 0; call < 2; ++call) {
        Recording rec;
        SparkUpdateDraw();
        ASSERT_EQ(rec.log.size(), size_t(kSparkStreaks)) << "call " << call;
        const SparkBurst& b = *SparkGetBurst(0);
        std::vector<float> tail;
        for (int s = 0; s < kSparkStreaks; ++s) {
            const PrimRecord& r = rec.log[size_t(s)];
            const std::string what =
                "call " + std::to_string(call) + " streak " + std::to_string(s);
            ASSERT_TRUE(IsSparkLine(r)) << what;
            EXPECT_EQ(r.flags, 16) << what;
            EXPECT_TRUE(r.blend) << what;
            EXPECT_TRUE(r.uv.empty()) << what;
            ExpectVertex(r, 0, b.streak[s].pos, 0.0f, what);
            ExpectVertex(r, 1, b.streak[s].prev, 0.0f, what);
            if (call == 0)
                ExpectVertex(r, 1, b.origin, 0.0f, what + ": the first step leaves the origin");
            EXPECT_EQ(r.rgba[4], 1.0f) << what;
            for (int k = 5; k < 8; ++k) {
                EXPECT_GE(r.rgba[size_t(k)], 0.0f) << what;
                EXPECT_LE(r.rgba[size_t(k)], 1.0f) << what;
                tail.push_back(r.rgba[size_t(k)]);
            }
        }
        std::vector<float> firstTail(tail.begin(), tail.begin() + 3);
        int same = 0;
        for (size_t i = 0; i < tail.size(); i += 3)
            same += std::equal(firstTail.begin(), firstTail.end(), tail.begin() + long(i));
        EXPECT_LT(same, 3) << "each streak draws its own tail colour";
        tails.push_back(tail);
    }
    EXPECT_NE(tails[0], tails[1]) << "and again at every draw";
}

// A burst of life L gives 75 lines in each of L calls and none after; the
// top random value gives 61.
TEST_F(SparkRecordTest, LifeCountsTheCallsThatDraw) {
    for (int32_t life : {30, 61}) {
        SparkInit();
        SeedForLife(life);
        SparkSpawn(0, 0, 0, 0, 0, 0);
        ASSERT_EQ(SparkGetBurst(0)->life, life);
        Recording rec;
        for (int32_t call = 1; call <= life + 1; ++call) {
            rec.log.clear();
            SparkUpdateDraw();
            const size_t want = call <= life ? size_t(kSparkStreaks) : 0u;
            ASSERT_EQ(rec.log.size(), want) << "life " << life << " call " << call;
        }
        rec.log.clear();
        SparkUpdateDraw();
        EXPECT_TRUE(rec.log.empty()) << "life " << life;
    }
}

TEST_F(SparkRecordTest, ASeventhBurstIsDropped) {
    for (int i = 0; i < 7; ++i) SparkSpawn(1000.0f * float(i), 0, 0, 0, 0, 0);
    Recording rec;
    SparkUpdateDraw();
    ASSERT_EQ(rec.log.size(), size_t(6 * kSparkStreaks));
    // Slot order: 75 lines leaving each of the first six origins.
    for (size_t n = 0; n < rec.log.size(); ++n) {
        const PrimRecord& r = rec.log[n];
        ASSERT_TRUE(IsSparkLine(r)) << n;
        const float origin[3] = {1000.0f * float(n / kSparkStreaks), 0, 0};
        ExpectVertex(r, 1, origin, 0.0f, "line " + std::to_string(n));
    }
}

// ---- lock-on markers -----------------------------------------------------------------

struct MarkView {
    const char* what;
    int viewer;
    int viewportY, viewportH;  // of a 640-wide viewport in the 640 x 480 window
    float x, y;                // the marker point of a target on the view axis
    float scaleX, scaleY;
};
// The view's centre in window rows from the top, doubled (viewer 1 from the
// middle); 480 and more becomes 440.
constexpr MarkView kMarkViews[] = {
    {"upper half, viewer 0", 0, 240, 240, 320, 240, 2, 4},
    {"lower half, viewer 1", 1, 0, 240, 320, 240, 2, 4},
    {"whole window, viewer 0", 0, 0, 480, 320, 440, 2, 8},
};

class MarkRecordTest : public EffectRecordTest {
protected:
    static void ViewOf(const MarkView& v) {
        CamReset();
        CamSetViewport(0, v.viewportY, 640, v.viewportH);
        CamSetEye(0, 0, 0);
        CamSetTarget(0, 0, -100);
        CamSetUp(0, 1, 0);
        CamSetPerspective(60, 2, 65535);
        CamApply();
    }
    // A white line loop of the triangle, rotated, scaled and placed.
    static void ExpectTriangle(const PrimRecord& r, const float tri[9], float x, float y,
                               double angle, float sx, float sy, float alpha,
                               const std::string& what) {
        EXPECT_EQ(r.mode, uint32_t(GL_LINE_LOOP)) << what;
        EXPECT_TRUE(r.twoD) << what;
        EXPECT_EQ(r.flags, 22) << what;
        EXPECT_EQ(r.depth, -1.0f) << what;
        EXPECT_FALSE(r.depthTest) << what;
        EXPECT_TRUE(r.blend) << what;
        ASSERT_EQ(r.count(), 3u) << what;
        const double c = std::cos(angle), s = std::sin(angle);
        for (int v = 0; v < 3; ++v) {
            const double px = tri[3 * v] * sx, py = tri[3 * v + 1] * sy;
            const float want[3] = {float(px * c - py * s + x), float(px * s + py * c + y), -1.0f};
            ExpectVertex(r, v, want, 2e-3f, what + " vertex " + std::to_string(v));
            ExpectColour(r, v, 1, 1, 1, alpha, what + " vertex " + std::to_string(v));
        }
    }
};

TEST_F(MarkRecordTest, LockedMarkIsThreeLoopsOnTheTarget) {
    const float target[3] = {0, 0, -100};
    for (const MarkView& v : kMarkViews) {
        ViewOf(v);
        Recording rec;
        MarkDrawLocked(target, v.viewer);
        ASSERT_EQ(rec.log.size(), 3u) << v.what;
        for (int m = 0; m < 3; ++m)
            ExpectTriangle(rec.log[size_t(m)], MarkLockedShape[m], v.x, v.y, 0.0, v.scaleX,
                           v.scaleY, 1.0f, std::string(v.what) + " triangle " + std::to_string(m));
    }
}

// n = t + 1 copies (at most 10) of the three blades, copy k at a = t + k on
// its curved path from the reference point, turned -20a degrees and fainter.
TEST_F(MarkRecordTest, LockingBladesSwingInFromTheReferencePoints) {
    const float target[3] = {0, 0, -100};
    for (const MarkView& v : kMarkViews) {
        ViewOf(v);
        const float w = 640.0f, h = float(v.viewportH);
        const float ref[3][2] = {{w / 2, h}, {0, 0}, {w, 0}};
        for (int32_t t : {1, 9, 30}) {
            Recording rec;
            EXPECT_EQ(MarkDrawLocking(target, t, v.viewer), 1);
            const int n = std::min(t + 1, 10);
            ASSERT_EQ(rec.log.size(), size_t(3 * n)) << v.what << " t " << t;
            for (int k = 0; k < n; ++k) {
                const int a = t + k;
                const float f = float(a) / 30.0f;
                const double angle = -20.0 * a * 3.14159265358979323846 / 180.0;
                const float alpha = 1.0f - 0.8f * float(k) / float(n);
                for (int m = 0; m < 3; ++m) {
                    const float dx = v.x - ref[m][0], dy = v.y - ref[m][1];
                    const float x = v.x - (dx - (1 - f) * dy) * f,
                                y = v.y - ((1 - f) * dx + dy) * f;
                    if (t == 30 && k == 0) {
                        EXPECT_FLOAT_EQ(x, ref[m][0])
                            << "the first copy starts on its reference point";
                        EXPECT_FLOAT_EQ(y, ref[m][1]);
                    }
                    ExpectTriangle(rec.log[size_t(3 * k + m)], MarkLockingShape[m], x, y, angle,
                                   v.scaleX, v.scaleY, alpha,
                                   std::string(v.what) + " t " + std::to_string(t) + " copy " +
                                       std::to_string(k) + " blade " + std::to_string(m));
                }
            }
        }
    }
}

// ---- races: rain and smoke ---------------------------------------------------------------

class RaceRecordTest : public HarnessFixture<> {
protected:
    void TearDown() override {
        RaceEnd();
        HarnessFixture::TearDown();
    }
    // A live race, not drawn: the records carry what the draws send.
    static RaceContext* Start(int racers, int stage) {
        HarnessSetup s;
        s.racerCount = racers;
        s.humanCount = 1;
        s.stage = stage;
        HarnessApplyGameInfo(s);
        HarnessStartRace(s, 0);
        RaceContext* c = RaceGetContext();
        c->raceTimer = 0;  // past the start's swing: the chase view
        return c;
    }
    // Camera 0's chase view from eye.
    static void ViewFrom(const float eye[3]) {
        RcamSetChaseEye(0, eye);
        RcamApplyView(0);
    }
};

struct Streak {
    float from[3], to[3];
};

// The streaks of viewport 0, worked out from the particles, the camera and
// the racer's height.
std::vector<Streak> RainStreaks(const RaceContext* c, int* aboveTheVanishingPoint) {
    float e[3] = {0, 0, 0}, d[3] = {0, 0, 0}, vel[3] = {0, 0, 0}, s = 0;
    RcamGetEyeAndDir(0, e, d);
    RcamGetVelocity(0, &s, vel);
    auto unit = [](float x, float z, double out[2]) {
        const double len = std::sqrt(double(x) * x + double(z) * z);
        out[0] = len > 0 ? x / len : 0;
        out[1] = len > 0 ? z / len : 0;
    };
    double dn[2], vn[2];
    unit(d[0], d[2], dn);
    unit(vel[0], vel[2], vn);
    const float f = float(std::min(std::fabs(dn[0] * vn[0] + dn[1] * vn[1]), 1.0));
    const float q[3] = {e[0] + 5 * vel[0] * s * 10, e[1] + (700 - 600 * f) * 10,
                        e[2] + 5 * vel[2] * s * 10};
    const float ground = c->racers[0].pos[1];
    std::vector<Streak> out;
    *aboveTheVanishingPoint = 0;
    for (int i = 0; i < kWeatherParticles; ++i) {
        const WeatherParticle& p = *WeatherGetParticle(0, i);
        if (p.age == 0) continue;
        const float t = float(p.age);
        const float at[3] = {p.pos[0] + t * p.drift[0], p.pos[1] - 200 * t,
                             p.pos[2] + t * p.drift[1]};
        if (!(at[1] >= ground)) continue;
        if (q[1] <= at[1]) {
            ++*aboveTheVanishingPoint;
            continue;
        }
        const float k = 200 / (q[1] - at[1]);
        out.push_back({{at[0], at[1], at[2]},
                       {at[0] + (at[0] - q[0]) * k, at[1] - 200, at[2] + (at[2] - q[2]) * k}});
    }
    return out;
}

// Stage 6 rain: the streaks from each drop away from the vanishing point;
// the line call draws the first 32 in particle order.
TEST_F(RaceRecordTest, RainStreaksFromTheVanishingPointFirst32Drawn) {
    RaceContext* c = Start(2, 6);
    float eye[3] = {0, 0, 0}, dir[3];
    RcamGetEyeAndDir(0, eye, dir);
    struct Case {
        const char* what;
        float move[3];  // of the eye since the view before
        bool dropsAboveQ;
    } cases[] = {
        {"camera at rest", {0, 0, 0}, false},
        {"camera falling past the drops", {0, -9000, 0}, true},
    };
    // Falling, it also drifts across its view: the drops of ten steps and
    // less stay above the vanishing point, about 2000 above the new eye.
    const RacerState& racer = c->racers[0];
    const float hx = racer.pos[0] - eye[0], hz = racer.pos[2] - eye[2];
    const float hl = std::sqrt(hx * hx + hz * hz);
    ASSERT_GT(hl, 1.0f);
    cases[1].move[0] = -5.0f * hz / hl;
    cases[1].move[2] = 5.0f * hx / hl;
    const float ground = racer.pos[1];
    for (const Case& k : cases) {
        c->racers[0].pos[1] = ground;
        ViewFrom(eye);
        const float to[3] = {eye[0] + k.move[0], eye[1] + k.move[1], eye[2] + k.move[2]};
        ViewFrom(to);
        c->racers[0].pos[1] = -1e6f;  // every drop above the ground
        float got[3] = {0, 0, 0}, speed = -1, vel[3] = {9, 9, 9};
        RcamGetEyeAndDir(0, got, dir);
        RcamGetVelocity(0, &speed, vel);
        ASSERT_NEAR(got[1], to[1], 0.05f) << k.what << ": the chase eye is the view's";
        if (k.move[1] == 0) {
            ASSERT_EQ(speed, 0.0f) << k.what;
            // Spawning at rest: no NaN from the zero velocity.
            WeatherStep(0);
            for (int i = 0; i < kWeatherParticles; ++i) {
                const WeatherParticle& p = *WeatherGetParticle(0, i);
                ASSERT_TRUE(std::isfinite(p.pos[0]) && std::isfinite(p.pos[1]) &&
                            std::isfinite(p.pos[2]) && std::isfinite(p.drift[0]) &&
                            std::isfinite(p.drift[1]))
                    << k.what << " particle " << i;
            }
        }
        int above = 0;
        const std::vector<Streak> want = RainStreaks(c, &above);
        Recording rec;
        WeatherDraw(0);
        EXPECT_EQ(WeatherGetStreakCount(), int(want.size())) << k.what;
        if (k.dropsAboveQ) {
            EXPECT_GT(above, 0) << k.what << ": drops at or above the vanishing point";
        } else {
            EXPECT_EQ(above, 0) << k.what;
        }
        ASSERT_GT(want.size(), 32u) << k.what;
        ASSERT_EQ(rec.log.size(), 1u) << k.what;
        const PrimRecord& r = rec.log[0];
        EXPECT_EQ(r.mode, uint32_t(GL_LINES)) << k.what;
        EXPECT_FALSE(r.twoD) << k.what;
        EXPECT_EQ(r.flags, kPrimNoAlphaTest) << k.what;
        EXPECT_TRUE(r.blend) << k.what;
        ASSERT_EQ(r.count(), uint32_t(2 * kPfMaxPrimItems)) << k.what;
        EXPECT_TRUE(AllFinite(r.xyz)) << k.what;
        for (int i = 0; i < kPfMaxPrimItems; ++i) {
            const std::string what = std::string(k.what) + " streak " + std::to_string(i);
            const Streak& s = want[size_t(i)];
            // The vanishing point of a moving camera lies far out: relative tolerance.
            const float tol = 1e-5f * std::max({1.0f, std::fabs(s.to[0]), std::fabs(s.to[2])});
            ExpectVertex(r, 2 * i, s.from, 1e-3f, what);
            ExpectVertex(r, 2 * i + 1, s.to, tol, what);
            ExpectColour(r, 2 * i, 0.75f, 0.75f, 0.75f, 0.125f, what);
            ExpectColour(r, 2 * i + 1, 0.75f, 0.75f, 0.75f, 0.625f, what);
        }
    }
}

// Puffs of four racers: two at the same spot (equal depth keys), one farther
// along racer 0's view and one nearer. Far to near, the later of the equal
// pair first; each a billboard whose modelview keeps only the position.
TEST_F(RaceRecordTest, SmokeBillboardsFaceTheCameraFarthestFirst) {
    RaceContext* c = Start(4, 0);
    ASSERT_EQ(SmokeGetContext(), c);
    SmokeClear();
    float eye[3] = {0, 0, 0}, dir[3] = {0, 0, 0};
    RcamGetEyeAndDir(0, eye, dir);
    struct Puff {
        float along;  // from the eye along the view
        float side;   // side speed: the life and so the alpha
        float alpha;  // (16 - age) / 16 with age 16 - (8 + int(0.2 x side))
    } puffs[4] = {{500, 0, 0.5f}, {500, 30, 0.875f}, {800, 10, 0.625f}, {300, 10, 0.625f}};
    float at[4][3];
    for (int i = 0; i < 4; ++i) {
        RacerState& r = c->racers[i];
        r.airborne = 0;
        r.speed = 10.0f;
        r.sideSpeed = puffs[i].side;
        r.heading[0] = 1.0f;
        r.heading[1] = r.heading[2] = 0.0f;
        // The puff starts 60 behind the racer and 4 above.
        for (int k = 0; k < 3; ++k) r.pos[k] = eye[k] + puffs[i].along * dir[k];
        r.pos[0] += 60.0f;
        SmokeUpdate(i);
        ASSERT_EQ(SmokeCountLive(i), 1) << i;
        for (int k = 0; k < 3; ++k) at[i][k] = eye[k] + puffs[i].along * dir[k];
        at[i][1] += 4.0f;
    }
    RcamApplyView(0);
    float view[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, view);
    Recording rec;
    SmokeDraw();
    ASSERT_EQ(rec.log.size(), 4u);
    const int order[4] = {2, 1, 0, 3};
    for (int n = 0; n < 4; ++n) {
        const PrimRecord& r = rec.log[size_t(n)];
        const int i = order[n];
        const std::string what =
            "billboard " + std::to_string(n) + " (racer " + std::to_string(i) + ")";
        EXPECT_EQ(r.mode, uint32_t(GL_POLYGON)) << what;
        EXPECT_FALSE(r.twoD) << what;
        EXPECT_EQ(r.flags, kPrimTextured | kPrimNoAlphaTest) << what;
        EXPECT_TRUE(r.blend) << what;
        for (int col = 0; col < 3; ++col)
            for (int row = 0; row < 3; ++row)
                EXPECT_EQ(r.modelview[col * 4 + row], col == row ? 1.0f : 0.0f)
                    << what << ": no rotation";
        // The translation is the puff's place in the eye's frame.
        for (int row = 0; row < 3; ++row) {
            const float eyeSpace = view[row] * at[i][0] + view[4 + row] * at[i][1] +
                                   view[8 + row] * at[i][2] + view[12 + row];
            EXPECT_NEAR(r.modelview[12 + row], eyeSpace, 0.05f) << what << " row " << row;
        }
        // One step old: 73.5 wide and 43.5 high about the middle.
        ASSERT_EQ(r.count(), 4u) << what;
        const float corners[4][3] = {
            {-36.75f, 21.75f, 0}, {36.75f, 21.75f, 0}, {36.75f, -21.75f, 0}, {-36.75f, -21.75f, 0}};
        for (int v = 0; v < 4; ++v) {
            ExpectVertex(r, v, corners[v], 1e-4f, what);
            ExpectColour(r, v, 1, 1, 1, puffs[i].alpha, what);
        }
    }
}

}  // namespace
