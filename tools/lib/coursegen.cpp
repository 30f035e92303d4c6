/*
 * Generates race courses from the layouts coded here: collision meshes, road node files, drawn
 * models and their textures. A layout's corners become a closed centreline, Work pins the seams,
 * hills, jumps and stretches to it as arc lengths, and later steps ask At and Height for a place
 * by that one number. Road meshes are cut into sections along it, and the models are built from
 * the same sections, so the drawn road uses the collision ground's vertices. Failures travel up as
 * false with a text. The mesh writer and the model writer run independently of each other, both
 * starting from the shared list of layouts.
 */
#include "tools/lib/coursegen.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <set>

#include "k3/race/ai.h"
#include "k3/race/coll.h"
#include "k3/race/race.h"
#include "k3/race/rcr.h"
#include "tools/lib/modelwriter.h"
#include "tools/lib/texfile.h"

namespace {

// Bounds the loops over course ids and also those over road rows, so both tables are read up to
// this length.
constexpr int kIds = 27;
constexpr double kPi = 3.14159265358979323846;

// Course scale by id outside game mode 4 (the grid's reading).
constexpr float kScale[kIds] = {
    1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f,  1.0f,  1.0f, 1.0f, 1.0f, 1.0f,
    1.0f, 1.0f, 1.0f, 1.0f, 1.5f, 1.5f, 1.0f, 1.0f, 1.25f, 0.75f, 1.0f, 1.0f, 1.0f,
};

constexpr double kStep = 20.0;          // centreline sampling
// This is an upper limit for the even steps. The forced cuts at jumps and finish strips come on
// top, so real sections are often shorter.
constexpr double kSectionStep = 40.0;   // mesh sections
constexpr double kNodeSpacing = 100.0;  // road nodes without anchors
constexpr float kCellSize = 200.0f;
constexpr float kWallBelow = 100.0f;  // walls reach this far under the road
constexpr float kWallAbove = 500.0f;  // and this far over it, above any jump's arc
constexpr float kFieldWallAbove = 1600.0f;
// Area and event triangles lie this far below the ground triangles, which keeps the two off one
// plane.
constexpr float kMarkerDepth = 1.0f;
constexpr double kStripLength = 250.0;  // finish strip: several frames of travel
// A lip 150 high comes down over 90 units, and the ramp's event then reaches 72 units past the
// lip.
constexpr double kDropRatio = 0.6;      // jump: drop length per unit of lip height
constexpr double kJumpEventPast = 0.8;  // share of the drop the ramp's event reaches over
constexpr double kFieldTile = 500.0;
constexpr double kFieldMargin = 300.0;
// Node speeds: a computer racer turns a radius of about v^2 / 8 at full lock;
// corners are taken at sqrt(kTurn x R), and the speed falls before them no
// faster than lifting the throttle slows a racer (drag 0.2 v against a little
// drive), times kLift.
constexpr double kTurn = 6.0;
constexpr double kTopSpeed = 200.0;
constexpr double kMinSpeed = 40.0;
constexpr double kLift = 0.6;

// Rounds to sixteenths, so 10452.78 becomes 10452.75. A float holds sixteenths exactly up to about
// a million, so corners that two neighbours work out with tiny differences nearly always end up as
// the same bits and merge in the collision file.
float Snap(double v) { return float(std::round(v * 16.0) / 16.0); }

// Ids 5 to 9 fall on the rows of ids 0 to 4, so a mirrored course uses the road of its twin. Later
// ids move down by five: id 13 reads row 8.
int RoadRowOf(int id) { return id < 5 ? id : id - 5; }

// The names are compared as text and both must match. Ids that pass share one mesh, which then has
// to serve all of their grids and finish lines.
bool SameFiles(int a, int b) {
    return std::string(CollFileTable[a].wall) == CollFileTable[b].wall &&
           std::string(CollFileTable[a].ground) == CollFileTable[b].ground;
}

// ---- centreline ---------------------------------------------------------------

struct Sample {
    // The tangent (tx, tz) has unit length and points toward growing s. Left of it is (-tz, tx)
    // throughout the code.
    double x, z, tx, tz;
    double k;  // curvature of the piece from here to the next sample, + toward the left
    double s;  // raw arc length
};

struct Path {
    std::vector<Sample> p;  // closed: the last sample repeats the first at s = length
    double length = 0.0;
    // Layout s plus origin, wrapped to one lap, gives the raw arc length stored in the samples.
    // Work sets it once, before anything else is projected.
    double origin = 0.0;  // raw arc length of layout s = 0
};

struct Eval {
    double x, z, tx, tz, k;
};

// Returns false in every case so that callers can return its result directly. A null error drops
// the text.
bool Fail(std::string* error, const std::string& what) {
    if (error) *error = what;
    return false;
}

// Replaces each corner by an arc that touches both of its legs and joins the arcs with straights.
// The first pass works out the arcs, the second checks that neighbours leave room for each other,
// and the third samples the whole loop.
bool BuildPath(const std::vector<ToolCourseCorner>& c, Path* path, std::string* error) {
    const size_t n = c.size();
    if (n < 3) return Fail(error, "fewer than three corners");
    struct Arc {
        double ax, az, bx, bz, ox, oz, r, t, turn, phi0;
    };
    std::vector<Arc> arcs(n);
    for (size_t k = 0; k < n; ++k) {
        const ToolCourseCorner& a = c[(k + n - 1) % n];
        const ToolCourseCorner& m = c[k];
        const ToolCourseCorner& b = c[(k + 1) % n];
        double ix = m.x - a.x, iz = m.z - a.z, ox = b.x - m.x, oz = b.z - m.z;
        const double li = std::hypot(ix, iz), lo = std::hypot(ox, oz);
        if (li < 1.0 || lo < 1.0) return Fail(error, "corners on top of each other");
        ix /= li, iz /= li, ox /= lo, oz /= lo;
        // The signed angle from the incoming to the outgoing leg, positive toward the left: from
        // (1, 0) to (0, 1) it is +90 degrees.
        const double turn = std::atan2(ix * oz - iz * ox, ix * ox + iz * oz);
        if (std::fabs(turn) > kPi * 0.99) return Fail(error, "a corner turns back");
        // The arc touches the legs t away from the corner. A 90 degree turn of radius 1500 gives t
        // = 1500. Toward 180 degrees the tangent grows without bound, which is why turns that
        // sharp were refused above.
        const double r = m.radius, t = r * std::tan(std::fabs(turn) * 0.5);
        Arc& arc = arcs[k];
        arc.r = r;
        arc.t = t;
        arc.turn = turn;
        arc.ax = m.x - ix * t, arc.az = m.z - iz * t;
        arc.bx = m.x + ox * t, arc.bz = m.z + oz * t;
        const double side = turn >= 0 ? 1.0 : -1.0;
        // The centre lies one radius to the inner side of the incoming leg, measured from the
        // point where the arc leaves it.
        arc.ox = arc.ax - iz * r * side, arc.oz = arc.az + ix * r * side;
        arc.phi0 = std::atan2(arc.az - arc.oz, arc.ax - arc.ox);
    }
    for (size_t k = 0; k < n; ++k) {
        const Arc& a = arcs[(k + n - 1) % n];
        const Arc& b = arcs[k];
        const ToolCourseCorner& from = c[(k + n - 1) % n];
        // Two arcs share the leg between their corners, so their tangent lengths must fit in it.
        // Two 90 degree turns of radius 1500 need a leg of at least 3000. An exact fit passes and
        // leaves no straight between them.
        if (a.t + b.t > std::hypot(c[k].x - from.x, c[k].z - from.z))
            return Fail(error, "corner " + std::to_string(k) + ": arcs overlap");
    }
    path->p.clear();
    double s = 0.0;
    // The arc length adds up the chords between samples, not the true arcs. That matches At, which
    // moves along those same chords.
    auto push = [&](double x, double z, double tx, double tz, double k) {
        if (!path->p.empty()) {
            const Sample& q = path->p.back();
            s += std::hypot(x - q.x, z - q.z);
        }
        path->p.push_back({x, z, tx, tz, k, s});
    };
    for (size_t k = 0; k < n; ++k) {
        const Arc& prev = arcs[(k + n - 1) % n];
        const Arc& arc = arcs[k];
        const double lx = arc.ax - prev.bx, lz = arc.az - prev.bz, len = std::hypot(lx, lz);
        // Only the start and inner points of a straight are pushed, because the arc that follows
        // supplies its end. A straight of no length is left out, as its direction would divide by
        // zero.
        if (len > 1e-6) {
            const int steps = std::max(1, int(std::ceil(len / kStep)));
            for (int i = 0; i < steps; ++i)
                push(prev.bx + lx * i / steps, prev.bz + lz * i / steps, lx / len, lz / len, 0.0);
        }
        // A quarter turn of radius 1500 is about 2356 long and gets 118 steps, each just under
        // kStep.
        const int steps = std::max(1, int(std::ceil(arc.r * std::fabs(arc.turn) / kStep)));
        const double side = arc.turn >= 0 ? 1.0 : -1.0;
        for (int i = 0; i < steps; ++i) {
            // The angle moves with the sign of the turn, and the circle's derivative times side
            // gives the driving tangent. The curvature is constant over an arc, with the same sign
            // as the turn.
            const double phi = arc.phi0 + arc.turn * i / steps;
            push(arc.ox + arc.r * std::cos(phi), arc.oz + arc.r * std::sin(phi),
                 -std::sin(phi) * side, std::cos(phi) * side, side / arc.r);
        }
    }
    // The closing sample carries the full lap length as its s, so a lookup near the end of the lap
    // still has a sample on either side.
    const Sample first = path->p.front();
    push(first.x, first.z, first.tx, first.tz, first.k);
    path->length = s;
    return true;
}

double Wrap(double s, double length) {
    // fmod keeps the sign of its first argument, so negative values need one lap added: -30 on a
    // lap of 1000 becomes 970.
    s = std::fmod(s, length);
    return s < 0 ? s + length : s;
}

Eval At(const Path& path, double s) {
    const double raw = Wrap(s + path.origin, path.length);
    const auto& p = path.p;
    size_t lo = 0, hi = p.size() - 1;
    // Halving works because s never falls along the samples. p[lo].s stays at or below raw while
    // the two ends close in on neighbours.
    while (hi - lo > 1) {
        const size_t mid = (lo + hi) / 2;
        (p[mid].s <= raw ? lo : hi) = mid;
    }
    const Sample& a = p[lo];
    const Sample& b = p[hi];
    // Two samples may fall on the same s. The fraction is then 0 instead of a division by zero.
    const double f = b.s > a.s ? (raw - a.s) / (b.s - a.s) : 0.0;
    double tx = a.tx + (b.tx - a.tx) * f, tz = a.tz + (b.tz - a.tz) * f;
    const double tl = std::hypot(tx, tz);
    // A blend of two unit tangents is shorter than 1, so it is scaled back. Callers use the result
    // as a direction and as a sideways measure.
    tx /= tl, tz /= tl;
    return {a.x + (b.x - a.x) * f, a.z + (b.z - a.z) * f, tx, tz, a.k};
}

// Layout s of the centreline point nearest to (x, z).
double Project(const Path& path, double x, double z) {
    // Tests all pieces and keeps the first of equal distances. Where two legs run close together,
    // the point has to lie nearer to the leg it is meant for, or the result jumps to another part
    // of the lap.
    double best = 1e300, bestS = 0.0;
    for (size_t i = 0; i + 1 < path.p.size(); ++i) {
        const Sample& a = path.p[i];
        const Sample& b = path.p[i + 1];
        const double ux = b.x - a.x, uz = b.z - a.z, uu = ux * ux + uz * uz;
        double t = uu > 0 ? ((x - a.x) * ux + (z - a.z) * uz) / uu : 0.0;
        t = std::clamp(t, 0.0, 1.0);
        const double dx = a.x + ux * t - x, dz = a.z + uz * t - z, d = dx * dx + dz * dz;
        if (d < best) {
            best = d;
            bestS = a.s + (b.s - a.s) * t;
        }
    }
    return Wrap(bestS - path.origin, path.length);
}

// Where the centreline crosses itself: the two layout s of the crossing, in lap order.
bool FindCrossing(const Path& path, double* sa, double* sb, double* sine) {
    const auto& p = path.p;
    const double L = path.length;
    // Boxes of runs of segments, so only runs that overlap are compared.
    constexpr size_t kRun = 32;
    struct Box {
        double x0, x1, z0, z1;
    };
    std::vector<Box> boxes;
    for (size_t i = 0; i + 1 < p.size(); i += kRun) {
        Box b{p[i].x, p[i].x, p[i].z, p[i].z};
        // A run's box also takes in the first sample of the next run, so the segment that links
        // the two is covered.
        for (size_t k = i; k <= std::min(i + kRun, p.size() - 1); ++k) {
            b.x0 = std::min(b.x0, p[k].x), b.x1 = std::max(b.x1, p[k].x);
            b.z0 = std::min(b.z0, p[k].z), b.z1 = std::max(b.z1, p[k].z);
        }
        boxes.push_back(b);
    }
    for (size_t i = 0; i + 1 < p.size(); ++i) {
        const Box& bi = boxes[i / kRun];
        for (size_t j = i + 2; j + 1 < p.size(); ++j) {
            const Box& bj = boxes[j / kRun];
            if (bj.x0 > bi.x1 || bi.x0 > bj.x1 || bj.z0 > bi.z1 || bi.z0 > bj.z1) {
                // Jumps to the last index of the run and lets the loop's increment enter the next
                // one: from j = 40 to 63, then 64.
                j = (j / kRun + 1) * kRun - 1;
                continue;
            }
            const double gap = p[j].s - p[i].s;
            // Pieces less than 200 apart along the lap are taken as neighbours, counted both ways
            // round so that the closing point is covered too.
            if (gap < 200.0 || L - gap < 200.0) continue;
            const double ax = p[i].x, az = p[i].z, bx = p[i + 1].x - ax, bz = p[i + 1].z - az;
            const double cx = p[j].x, cz = p[j].z, dx = p[j + 1].x - cx, dz = p[j + 1].z - cz;
            const double den = bx * dz - bz * dx;
            if (std::fabs(den) < 1e-9) continue;
            // t and u are the fractions along the two segments where their lines meet. Each range
            // includes its start and leaves out its end, so a crossing exactly on a sample belongs
            // to one segment only.
            const double t = ((cx - ax) * dz - (cz - az) * dx) / den;
            const double u = ((cx - ax) * bz - (cz - az) * bx) / den;
            if (t < 0 || t >= 1 || u < 0 || u >= 1) continue;
            // Measuring from the layout's origin can reverse the order in which the two passes
            // were found, hence the swap. The search ends with the first crossing.
            double s1 = Wrap(p[i].s + (p[i + 1].s - p[i].s) * t - path.origin, L);
            double s2 = Wrap(p[j].s + (p[j + 1].s - p[j].s) * u - path.origin, L);
            if (s1 > s2) std::swap(s1, s2);
            *sa = s1;
            *sb = s2;
            *sine = std::fabs(den) / (std::hypot(bx, bz) * std::hypot(dx, dz));
            return true;
        }
    }
    return false;
}

// ---- the layout worked out ----------------------------------------------------

double Smooth(double t) {
    // Constant-slope ramp with rounded ends.
    constexpr double b = 0.2, m = 1.0 / (1.0 - b);
    // With b = 0.2 the slope m is 1.25. The rounded start reaches 0.125 at t = 0.2, exactly where
    // the straight part begins, and t = 0.5 gives 0.5. The end mirrors the start, so there is no
    // kink at either joint.
    t = std::clamp(t, 0.0, 1.0);
    if (t < b) return m * t * t / (2 * b);
    if (t > 1 - b) return 1 - m * (1 - t) * (1 - t) / (2 * b);
    return m * (t - b / 2);
}

struct Range {
    double from, to;  // layout s, from may exceed to across the seam
    bool Has(double s, double L) const {
        // Both distances are measured forward from the start, so a range may cross the seam. On a
        // lap of 10000, from 9900 to 150 is 250 long and s = 100 lies 200 into it. The end is left
        // out, and equal ends make an empty range.
        const double d = Wrap(s - from, L);
        return d < Wrap(to - from, L);
    }
};

struct Worked {
    // Only pointed to, so the layout must live as long as this struct is in use.
    const ToolCourseLayout* layout = nullptr;
    Path path;
    std::vector<double> seam;                 // layout s of each line's seam
    std::vector<double> stretchAt;            // layout s where each stretch begins
    std::vector<double> jumpAt;               // layout s of each jump's ramp start
    std::vector<std::vector<double>> hillAt;  // per mesh, layout s of each hill
    bool crossing = false;
    // Centres of the deck and of the road beneath it as layout s, and half the length over which
    // the deck stays level. They mean something only while crossing is true.
    double upper = 0, lower = 0, plateau = 0;  // overpass
};

// Start point (scaled) and grid direction of a course id, in x and z.
struct Grid {
    double x, z, dx, dz;
};

Grid GridOf(int id) {
    const RcrGridRow& g = RcrGridTable[id];
    const double sc = kScale[id];
    // Only the start point is scaled; the direction is left as the table gives it. The id is used
    // as an index without a check, so callers pass 0 to 26.
    return {g.start[0] * sc, g.start[2] * sc, g.dir[0], g.dir[2]};
}

// The order counts: the path first, then its origin, and only then the landmarks, since each
// projection is measured from that origin.
bool Work(const ToolCourseLayout& layout, Worked* w, std::string* error) {
    w->layout = &layout;
    if (!BuildPath(layout.corners, &w->path, error)) return false;
    if (layout.lines.empty()) return Fail(error, "no road line");
    const double L = w->path.length;
    for (const ToolCourseCorner& c : layout.corners) {
        // Keeps the inner edge of the road from folding over itself. A road of half width 250 with
        // a verge of 100 needs corners of radius 400 or more.
        if (c.radius < layout.halfWidth + layout.verge + 50.0f)
            return Fail(error, "a corner tighter than the road is wide");
    }
    // Layout s runs from the first line's seam.
    const ToolCourseSeam first = ToolCourseSeamOf(layout.lines[0].courseId);
    // Project subtracts the origin, so it must be zero while the first seam is located. The raw
    // length found then becomes the origin, and that seam lands on s = 0.
    w->path.origin = 0.0;
    w->path.origin = Project(w->path, first.x, first.z);
    w->seam.assign(1, 0.0);
    for (size_t l = 1; l < layout.lines.size(); ++l) {
        const ToolCourseSeam seam = ToolCourseSeamOf(layout.lines[l].courseId);
        w->seam.push_back(Project(w->path, seam.x, seam.z));
    }
    w->stretchAt.clear();
    for (const ToolCoursePoint& p : layout.stretches) {
        const double s = Project(w->path, p.x, p.z);
        // Order is judged by the distance from the first stretch point, so the list may run across
        // the seam. A point level with the one before it is refused as well, as its stretch would
        // be empty.
        if (!w->stretchAt.empty() &&
            Wrap(s - w->stretchAt[0], L) <= Wrap(w->stretchAt.back() - w->stretchAt[0], L))
            return Fail(error, "stretch points out of order");
        w->stretchAt.push_back(s);
    }
    w->jumpAt.clear();
    for (const ToolCourseJump& j : layout.jumps)
        w->jumpAt.push_back(Project(w->path, j.at.x, j.at.z));
    w->hillAt.clear();
    for (const ToolCourseMesh& m : layout.meshes) {
        w->hillAt.emplace_back();
        for (const ToolCourseHill& h : m.hills)
            w->hillAt.back().push_back(Project(w->path, h.at.x, h.at.z));
    }
    w->crossing = false;
    if (layout.overpass > 0.0f) {
        double sa, sb, sine;
        if (!FindCrossing(w->path, &sa, &sb, &sine)) return Fail(error, "no crossing to lift");
        w->crossing = true;
        w->upper = layout.overpassFirst ? sa : sb;
        w->lower = layout.overpassFirst ? sb : sa;
        // The lower road's reach along the deck grows as the crossing gets flatter. With half
        // width 250 and verge 100 the level part extends 600 to each side at a right angle and
        // 1100 at 30 degrees. Flatter crossings are treated as 30 degrees.
        w->plateau = (layout.halfWidth + layout.verge + 150.0) / std::max(sine, 0.5) + 100.0;
    }
    return true;
}

// Adds the hills, jumps and overpass to the mesh's base height. They are independent terms, so a
// hill under a ramp simply lifts it.
double Height(const Worked& w, int m, double s) {
    const ToolCourseLayout& layout = *w.layout;
    const ToolCourseMesh& mesh = layout.meshes[m];
    const double L = w.path.length;
    double y = mesh.y;
    for (size_t k = 0; k < mesh.hills.size(); ++k) {
        const ToolCourseHill& h = mesh.hills[k];
        const double c = w.hillAt[m][k];
        // The signed shortest way round the lap from c to s. On a lap of 10000, s = 100 and c =
        // 9900 give +200 and not -9800. The same form is used wherever a distance may cross the
        // seam.
        const double d = Wrap(s - c + L / 2, L) - L / 2;
        // A cosine bump: full height at the centre, half at a quarter of the length, and zero with
        // a level slope at both ends. A negative height makes a dip.
        if (std::fabs(d) < h.length / 2)
            y += h.height * 0.5 * (1 + std::cos(2 * kPi * d / h.length));
    }
    for (size_t j = 0; j < layout.jumps.size(); ++j) {
        const ToolCourseJump& jump = layout.jumps[j];
        const double d = Wrap(s - w.jumpAt[j], L), drop = jump.height * kDropRatio;
        // The road climbs evenly to the lip, then falls back to its old height over the short
        // drop. It stays one unbroken surface, with no gap in the mesh.
        if (d < jump.length) {
            y += jump.height * d / jump.length;
        } else if (d < jump.length + drop) {
            y += jump.height * (1 - (d - jump.length) / drop);
        }
    }
    if (w.crossing) {
        // d is negative before the crossing, so the incoming ramp takes the negative side and the
        // outgoing ramp the positive one. Both reach 1 exactly where the level part begins.
        const double d = Wrap(s - w.upper + L / 2, L) - L / 2, p = w.plateau;
        const double in = layout.overpassRampIn, out = layout.overpassRampOut;
        double f = 0;
        if (std::fabs(d) <= p) {
            f = 1;
        } else if (d < -p && d > -p - in) {
            f = Smooth((d + p + in) / in);
        } else if (d > p && d < p + out) {
            f = Smooth((p + out - d) / out);
        }
        y += layout.overpass * f;
    }
    return y;
}

// Layout s range of a line's finish strip: from the seam where that lies on
// the finish line, else from node 0, on along the line.
Range StripOf(const Worked& w, int line, const std::vector<double>& nodeU) {
    const ToolCourseLayout& layout = *w.layout;
    const ToolCourseLine& l = layout.lines[line];
    const double start = ToolCourseSeamOf(l.courseId).onFinishLine ? 0.0 : nodeU[0];
    const double a = w.seam[line] + (l.reverse ? -start : start);
    const double b = a + (l.reverse ? -kStripLength : kStripLength);
    // A reversed line moves toward smaller s, so its ends are swapped to keep the range running
    // forward. The values may lie outside one lap; Range::Has wraps them.
    return l.reverse ? Range{b, a} : Range{a, b};
}

// ---- road nodes ---------------------------------------------------------------

struct LinePlan {
    std::vector<double> u;  // distance of each node from the seam along the line
};

// Position along the line (driving direction) to layout s.
double LineS(const Worked& w, int line, double u) {
    // The result can be negative or more than a lap. At and Height wrap it themselves.
    return w.seam[line] + (w.layout->lines[line].reverse ? -u : u);
}

bool PlanLine(const Worked& w, int line, LinePlan* plan, std::string* error) {
    const ToolCourseLayout& layout = *w.layout;
    const double L = w.path.length;
    plan->u.clear();
    if (line != 0 || layout.anchors.empty()) {
        const int n = std::max(40, int(std::lround(L / kNodeSpacing)));
        for (int i = 0; i < n; ++i) plan->u.push_back((i + 0.5) * L / n);
        return true;
    }
    // Anchors: the nearest point of the line to each, in lap order.
    std::vector<std::pair<double, double>> keys = {{-0.5, 0.0}};
    // The keys pair a node number with a distance along the line. The first key puts the seam at
    // number -0.5, half a node before node 0, in step with the even spacing above.
    for (const ToolCourseAnchor& a : layout.anchors) {
        double best = 1e300, bestU = -1;
        // The search starts 50 past the previous anchor, so distances can only grow from key to
        // key. It keeps the best of the positions 10 apart, and bestU stays -1 when no room is
        // left before the seam.
        for (double u = keys.back().second + 50.0; u < L - 50.0; u += kStep * 0.5) {
            const Eval e = At(w.path, LineS(w, line, u));
            const double d = std::hypot(e.x - a.x, e.z - a.z);
            if (d < best) best = d, bestU = u;
        }
        if (bestU < 0 || a.node <= keys.back().first)
            return Fail(error, "anchor of node " + std::to_string(a.node) + " out of order");
        keys.push_back({double(a.node), bestU});
    }
    // The mean spacing up to the last anchor is carried on over the rest of the lap. With node 99
    // at 9950 the mean is 100, and a lap of 20000 then gets 200 nodes. A layout's minNodes can
    // raise that number.
    const double avg = keys.back().second / (keys.back().first + 0.5);
    const int n =
        std::max(layout.minNodes,
                 int(std::lround(keys.back().first + 0.5 + (L - keys.back().second) / avg)));
    keys.push_back({n - 0.5, L});
    size_t k = 0;
    for (int i = 0; i < n; ++i) {
        while (keys[k + 1].first < i) ++k;
        // Nodes between two keys are spread evenly. The last key is n - 0.5, above every node
        // number, so keys[k + 1] always exists.
        const double f = (i - keys[k].first) / (keys[k + 1].first - keys[k].first);
        plan->u.push_back(keys[k].second + (keys[k + 1].second - keys[k].second) * f);
    }
    return true;
}

bool BuildLine(const Worked& w, int line, int which, std::vector<ToolRoadNode>* nodes,
               std::string* error) {
    const ToolCourseLayout& layout = *w.layout;
    const ToolCourseLine& l = layout.lines[line];
    const double L = w.path.length, sign = l.reverse ? -1.0 : 1.0;
    const double offset = which == 1 ? l.offset1 : 0.0;
    LinePlan plan;
    if (!PlanLine(w, line, &plan, error)) return false;
    const size_t n = plan.u.size();
    nodes->assign(n, ToolRoadNode{});
    std::vector<double> v(n);
    for (size_t i = 0; i < n; ++i) {
        const double s = LineS(w, line, plan.u[i]);
        const Eval e = At(w.path, s);
        const double lx = -e.tz * sign, lz = e.tx * sign;  // left of the driving direction
        ToolRoadNode& node = (*nodes)[i];
        node.x = Snap(e.x + lx * offset);
        node.z = Snap(e.z + lz * offset);
        // Heights come from the layout's first mesh, whichever of its meshes the course using this
        // line has.
        node.y = Snap(Height(w, 0, s));
        node.dirX = float(e.tx * sign);
        node.dirZ = float(e.tz * sign);
        // The sharpest bend a little around and ahead of the node.
        double kmax = 0.0;
        // Looks from 50 behind to 250 ahead, so the speed is already down when a bend begins and
        // is held until just past its end.
        for (double du = -50.0; du <= 250.0; du += kStep) {
            const Eval f = At(w.path, LineS(w, line, plan.u[i] + du));
            const double o = offset * sign;  // toward the centreline's left
            // A line beside the centre has its own radius. In a left bend of radius 1500, an
            // offset of 110 to the left turns k = 1/1500 into 1/1390.
            kmax = std::max(kmax, std::fabs(f.k / (1.0 - f.k * o)));
        }
        // Radius 1500 gives about 95 and radius 600 gives 60. A straight has no curvature to
        // divide by and takes the top speed.
        v[i] = kmax > 0 ? std::sqrt(kTurn / kmax) : kTopSpeed;
        v[i] = std::clamp(v[i], kMinSpeed, kTopSpeed);
    }
    // Lowered early: no brake, only the throttle lifts.
    for (int pass = 0; pass < 2; ++pass) {
        // Walks backward so that a slow corner holds down the nodes before it. The lap is a ring:
        // the first pass meets the last node before node 0 has its final speed, and the second
        // carries the limit across the seam.
        for (size_t k = n; k-- > 0;) {
            const size_t next = (k + 1) % n;
            const double du = Wrap(plan.u[next] - plan.u[k], L);
            // The speed allowed to be lost per unit of distance. Ahead of a node at 62 it is (0.02
            // - 0.005) x 0.6 = 0.009, so a node 100 before it may run at 62.9 at most.
            const double slow = std::max(0.02 - 0.31 / v[next], 0.003) * kLift;
            v[k] = std::min(v[k], v[next] + du * slow);
        }
    }
    for (size_t i = 0; i < n; ++i) (*nodes)[i].speed = float(v[i]);
    return true;
}

// ---- meshes -------------------------------------------------------------------

struct Vec {
    float v[3];
};

Vec Point(double x, double y, double z) { return {{Snap(x), Snap(y), Snap(z)}}; }

// A triangle turned so that its normal leans toward want.
void AddTriangle(std::vector<ToolClTriangle>* out, const Vec& a, const Vec& b, const Vec& c,
                 uint32_t flags, const double want[3]) {
    const double e1[3] = {double(b.v[0]) - a.v[0], double(b.v[1]) - a.v[1],
                          double(b.v[2]) - a.v[2]};
    const double e2[3] = {double(c.v[0]) - a.v[0], double(c.v[1]) - a.v[1],
                          double(c.v[2]) - a.v[2]};
    const double n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                         e1[0] * e2[1] - e1[1] * e2[0]};
    // The cross product tells which way the given order faces, and swapping b and c turns it
    // round. Only the sign matters, so want need not have unit length, and callers need not work
    // out the winding.
    const bool flip = n[0] * want[0] + n[1] * want[1] + n[2] * want[2] < 0;
    ToolClTriangle t{};
    for (int i = 0; i < 3; ++i) {
        t.a[i] = a.v[i];
        t.b[i] = (flip ? c : b).v[i];
        t.c[i] = (flip ? b : c).v[i];
    }
    t.flags = flags;
    out->push_back(t);
}

void AddQuad(std::vector<ToolClTriangle>* out, const Vec& a, const Vec& b, const Vec& c,
             const Vec& d, uint32_t flags, const double want[3]) {
    // The corners must go round the outline, since a and c form the diagonal. Each half is turned
    // on its own, so either direction round will do.
    AddTriangle(out, a, b, c, flags, want);
    AddTriangle(out, a, c, d, flags, want);
}

constexpr double kUp[3] = {0, 1, 0};

// A point of a section's cross-line, o to the left of the centre.
Vec SectionPoint(const ToolCourseSection& q, double o, double dy) {
    // Collision and drawn surfaces both take their corners from here, rounding included. That is
    // what makes them coincide, so a change moves both together.
    return Point(q.x - q.dirZ * o, q.y + dy, q.z + q.dirX * o);
}

std::vector<int> IdsOfMesh(const ToolCourseMesh& mesh) {
    std::vector<int> ids;
    // Collects the ids that load this very pair of files, because the mesh has to hold the finish
    // strips or grid slots of them all.
    for (int id = 0; id < kIds; ++id)
        if (SameFiles(id, mesh.courseId)) ids.push_back(id);
    return ids;
}

int LineOfRow(const ToolCourseLayout& layout, int row) {
    for (size_t l = 0; l < layout.lines.size(); ++l)
        for (int r : layout.lines[l].rows)
            if (r == row) return int(l);
    return -1;
}

// Every slot of an id's grid: ranks 1 to 10, both facings from id 10 on.
std::vector<std::pair<double, double>> GridSlots(int id) {
    std::vector<std::pair<double, double>> slots;
    const Grid g = GridOf(id);
    for (int facing = 0; facing < (id >= 10 ? 2 : 1); ++facing) {
        const double dx = facing ? -g.dx : g.dx, dz = facing ? -g.dz : g.dz;
        for (int r = 1; r <= 10; ++r) {
            // Rank 1 stands 100 behind the start point and each further rank 400 more. Odd ranks
            // stand 50 to the left of the grid direction and even ranks 50 to the right, so rank 2
            // is 500 back on the right.
            const double back = 100.0 + 400.0 * (r - 1);
            const double side = r % 2 == 0 ? 50.0 : -50.0;
            slots.push_back({g.x - dx * back + side * dz, g.z - dz * back - side * dx});
        }
    }
    if (id == 10) slots.push_back({400.0, 50.0});
    return slots;
}

void Mirror(std::vector<ToolClTriangle>* tris) {
    for (ToolClTriangle& t : *tris) {
        t.a[0] = -t.a[0];
        t.b[0] = -t.b[0];
        t.c[0] = -t.c[0];
        // Negating x reverses the winding and would turn floors face down. Exchanging two corners
        // sets the normals right again.
        std::swap(t.b, t.c);
    }
}

bool BuildField(const Worked& w, const ToolCourseMesh& mesh, ToolCourseMeshData* out,
                std::string* error) {
    const ToolCourseLayout& layout = *w.layout;
    double x0 = mesh.field[0], x1 = mesh.field[1], z0 = mesh.field[2], z1 = mesh.field[3];
    // Only ever widens the given rectangle, so a start slot or road node near its edge pushes the
    // wall out instead of ending up behind it.
    auto cover = [&](double x, double z) {
        x0 = std::min(x0, x - kFieldMargin);
        x1 = std::max(x1, x + kFieldMargin);
        z0 = std::min(z0, z - kFieldMargin);
        z1 = std::max(z1, z + kFieldMargin);
    };
    for (int id : IdsOfMesh(mesh))
        for (const auto& slot : GridSlots(id)) cover(slot.first, slot.second);
    for (size_t l = 0; l < layout.lines.size(); ++l) {
        std::vector<ToolRoadNode> nodes;
        if (!BuildLine(w, int(l), 0, &nodes, error)) return false;
        for (const ToolRoadNode& n : nodes) cover(n.x, n.z);
    }
    x0 = std::floor(x0 / 100) * 100, x1 = std::ceil(x1 / 100) * 100;
    z0 = std::floor(z0 / 100) * 100, z1 = std::ceil(z1 / 100) * 100;
    // Tiles are at most 500 long, and their size is stretched to fit: a side of 6400 gets 13 tiles
    // of about 492.
    const int nx = int(std::ceil((x1 - x0) / kFieldTile)),
              nz = int(std::ceil((z1 - z0) / kFieldTile));
    const double y = mesh.y;
    // Corners are worked out from tile numbers and not by adding up widths, so neighbouring tiles
    // and the walls get the same values.
    auto at = [&](int i, int j, double dy) {
        return Point(x0 + (x1 - x0) * i / nx, y + dy, z0 + (z1 - z0) * j / nz);
    };
    for (int j = 0; j < nz; ++j) {
        for (int i = 0; i < nx; ++i) {
            AddQuad(&out->ground, at(i, j, 0), at(i + 1, j, 0), at(i + 1, j + 1, 0),
                    at(i, j + 1, 0), kMeshRoad, kUp);
            AddQuad(&out->markers, at(i, j, -kMarkerDepth), at(i + 1, j, -kMarkerDepth),
                    at(i + 1, j + 1, -kMarkerDepth), at(i, j + 1, -kMarkerDepth), MeshAreaFlags(0),
                    kUp);
        }
    }
    // One entry per ground triangle, all 0, since a field has a single stretch.
    out->groundStretch.assign(out->ground.size(), 0);
    // Walls round the floor, facing in.
    const double lo = y - kWallBelow, hi = y + kFieldWallAbove;
    auto wall = [&](int i0, int j0, int i1, int j1, double wx, double wz) {
        // The wanted normal points into the field: the wall along the low z edge faces +z, and the
        // one along the high z edge faces -z.
        const double want[3] = {wx, 0, wz};
        const Vec a = at(i0, j0, 0), b = at(i1, j1, 0);
        AddQuad(&out->walls, Point(a.v[0], lo, a.v[2]), Point(b.v[0], lo, b.v[2]),
                Point(b.v[0], hi, b.v[2]), Point(a.v[0], hi, a.v[2]), kMeshWall, want);
    };
    for (int i = 0; i < nx; ++i) {
        wall(i, 0, i + 1, 0, 0, 1);
        wall(i, nz, i + 1, nz, 0, -1);
    }
    for (int j = 0; j < nz; ++j) {
        wall(0, j, 0, j + 1, 1, 0);
        wall(nx, j, nx, j + 1, -1, 0);
    }
    return true;
}

bool BuildRoadMesh(const Worked& w, int m, ToolCourseMeshData* out, std::string* error) {
    const ToolCourseLayout& layout = *w.layout;
    const ToolCourseMesh& mesh = layout.meshes[m];
    const double L = w.path.length;
    // Finish strips of the ids on this mesh, laid by their lines.
    std::vector<Range> strips;
    for (int id : IdsOfMesh(mesh)) {
        if (id >= 10 && id <= 12) continue;  // arenas have no laps
        const int line = LineOfRow(layout, RoadRowOf(id));
        // Every lap course on this mesh needs its line in the same layout, or there would be no
        // place to lay its finish strip.
        if (line < 0) return Fail(error, "course " + std::to_string(id) + " has no line here");
        LinePlan plan;
        if (!PlanLine(w, line, &plan, error)) return false;
        // The strip may begin at the line's node 0, so the nodes are planned here with the same
        // function that later writes the road file.
        strips.push_back(StripOf(w, line, plan.u));
    }
    // Section cuts: even steps, plus every boundary of a strip or a jump.
    std::vector<double> forced;
    // A section carries one set of events for its whole length. Forcing cuts at these places lets
    // an event begin and end exactly where it should, and puts the ramp's lip on a vertex.
    for (const Range& r : strips) forced.push_back(r.from), forced.push_back(r.to);
    for (size_t j = 0; j < layout.jumps.size(); ++j) {
        const double s = w.jumpAt[j], len = layout.jumps[j].length;
        const double drop = layout.jumps[j].height * kDropRatio;
        forced.push_back(s);
        forced.push_back(s + len);
        forced.push_back(s + len + drop * kJumpEventPast);
        forced.push_back(s + len + drop);
    }
    for (double& f : forced) f = Wrap(f, L);
    std::sort(forced.begin(), forced.end());
    std::vector<double> cuts;
    const int steps = int(std::ceil(L / kSectionStep));
    for (int i = 0; i < steps; ++i) {
        const double s = L * i / steps;
        bool near = false;
        // An even cut within 8 units of a forced one is dropped, which avoids slivers that the
        // collision writer might refuse as too thin. The forced cut stays, as its place is the one
        // that matters.
        for (double f : forced) near = near || std::fabs(Wrap(f - s + L / 2, L) - L / 2) < 8.0;
        if (!near) cuts.push_back(s);
    }
    cuts.insert(cuts.end(), forced.begin(), forced.end());
    std::sort(cuts.begin(), cuts.end());
    // Forced cuts can coincide, for instance when two ids share a finish strip. Of cuts less than
    // 0.5 apart only the first remains, so no section has zero length there.
    cuts.erase(std::unique(cuts.begin(), cuts.end(),
                           [](double a, double b) { return std::fabs(a - b) < 0.5; }),
               cuts.end());

    auto stretchOf = [&](double s) {
        if (w.stretchAt.empty()) {
            const int count = std::max(1, layout.stretchCount);
            // Without stretch points the lap is divided evenly. The min keeps a value of s at the
            // very end of the lap from counting as one stretch too many.
            return std::min(count - 1, int(s / L * count));
        }
        const double from = w.stretchAt[0];
        int k = 0;
        // Finds the last stretch point at or before s, counted from the first one. A place just
        // short of the first point therefore belongs to the last stretch.
        while (k + 1 < int(w.stretchAt.size()) &&
               Wrap(w.stretchAt[k + 1] - from, L) <= Wrap(s - from, L))
            ++k;
        return k;
    };
    auto eventsOf = [&](double s) {
        uint32_t e = 0;
        for (const Range& r : strips)
            if (r.Has(s, L)) e |= kMeshEventFinish;
        for (size_t j = 0; j < layout.jumps.size(); ++j) {
            const double d = Wrap(s - w.jumpAt[j], L);
            const double reach =
                layout.jumps[j].length + layout.jumps[j].height * kDropRatio * kJumpEventPast;
            // Covers the ramp and 80 percent of the drop. For a ramp 400 long with a lip of 150
            // that is 400 + 72 = 472 from its start.
            if (d < reach) e |= kMeshEventJump;
        }
        if (w.crossing) {
            const double d = Wrap(s - w.upper + L / 2, L) - L / 2;
            // Takes in both ramps as well as the level part, unlike the upper flag further down,
            // which covers the level part alone.
            if (d > -w.plateau - layout.overpassRampIn && d < w.plateau + layout.overpassRampOut)
                e |= kMeshEventHighest;
        }
        return e;
    };

    const size_t n = cuts.size();
    out->sections.resize(n);
    for (size_t i = 0; i < n; ++i) {
        // Stretch and events are judged at the section's middle. Its start can lie exactly on a
        // boundary, where rounding would decide the outcome. The wrap lets the last section reach
        // across the seam.
        const double s = cuts[i], mid = Wrap(s + Wrap(cuts[(i + 1) % n] - s, L) / 2, L);
        const Eval e = At(w.path, s);
        ToolCourseSection& sec = out->sections[i];
        sec.s = s;
        sec.x = float(e.x);
        sec.y = float(Height(w, m, s));
        sec.z = float(e.z);
        sec.dirX = float(e.tx);
        sec.dirZ = float(e.tz);
        sec.stretch = stretchOf(mid);
        sec.events = eventsOf(mid);
        sec.upper = false;
        sec.covered = false;
        if (w.crossing) {
            // upper marks the level deck and covered the stretch of road beneath it. Both use the
            // same half length, and with it the surfaces and markers below are told apart.
            sec.upper = std::fabs(Wrap(mid - w.upper + L / 2, L) - L / 2) <= w.plateau;
            sec.covered = std::fabs(Wrap(mid - w.lower + L / 2, L) - L / 2) <= w.plateau;
        }
    }

    const double hw = layout.halfWidth, W = layout.halfWidth + layout.verge;
    std::vector<ToolClTriangle> upper, other;
    std::vector<int> upperStretch, otherStretch;
    for (size_t i = 0; i < n; ++i) {
        const ToolCourseSection& a = out->sections[i];
        const ToolCourseSection& b = out->sections[(i + 1) % n];
        auto p = [](const ToolCourseSection& q, double o, double dy) {
            return SectionPoint(q, o, dy);
        };
        std::vector<ToolClTriangle>& g = a.upper ? upper : other;
        std::vector<int>& gs = a.upper ? upperStretch : otherStretch;
        const size_t before = g.size();
        // Road and verges share the corners at the road's edge, so there is no crack between them
        // and the collision file stores those corners once.
        AddQuad(&g, p(a, -hw, 0), p(a, hw, 0), p(b, hw, 0), p(b, -hw, 0), kMeshRoad, kUp);
        AddQuad(&g, p(a, -W, 0), p(a, -hw, 0), p(b, -hw, 0), p(b, -W, 0), kMeshGround, kUp);
        AddQuad(&g, p(a, hw, 0), p(a, W, 0), p(b, W, 0), p(b, hw, 0), kMeshGround, kUp);
        // Keeps one stretch number per ground triangle; the three quads above add six.
        gs.insert(gs.end(), g.size() - before, a.stretch);
        for (int side : {1, -1}) {
            // The left wall has to face right and the right wall left, so the road-facing normal
            // is the left direction turned round and multiplied by side.
            const double want[3] = {a.dirZ * side, 0, -a.dirX * side};  // toward the road
            AddQuad(&out->walls, p(a, W * side, -kWallBelow), p(b, W * side, -kWallBelow),
                    p(b, W * side, kWallAbove), p(a, W * side, kWallAbove), kMeshWall, want);
        }
        const Vec m[4] = {p(a, -W, -kMarkerDepth), p(a, W, -kMarkerDepth), p(b, W, -kMarkerDepth),
                          p(b, -W, -kMarkerDepth)};
        // Under the deck the area marker is left out, while events are still laid there. A section
        // with events gets a second pair of triangles on the same corners, told apart by the flags
        // alone.
        if (!a.covered)
            AddQuad(&out->markers, m[0], m[1], m[2], m[3], MeshAreaFlags(a.stretch), kUp);
        if (a.events) AddQuad(&out->markers, m[0], m[1], m[2], m[3], MeshEventFlags(a.events), kUp);
    }
    // Decks first, so a probe taking the first surface in cell order finds them.
    out->ground = upper;
    // The order lasts into the file, because the writer fills each cell's list in input order.
    // Sorting or regrouping these triangles later would undo it.
    out->ground.insert(out->ground.end(), other.begin(), other.end());
    // Joined in the same order as the triangles, or the stretch numbers would belong to the wrong
    // ones.
    out->groundStretch = upperStretch;
    out->groundStretch.insert(out->groundStretch.end(), otherStretch.begin(), otherStretch.end());
    return true;
}

// ---- the layouts --------------------------------------------------------------

ToolCourseLayout Layout(const char* name, std::vector<ToolCourseCorner> corners, float halfWidth,
                        std::vector<ToolCourseLine> lines, std::vector<ToolCourseMesh> meshes) {
    // Sets what the layouts have in common. MakeLayouts changes single fields after the call, so a
    // new setting needs its neutral value here.
    ToolCourseLayout l{};
    l.name = name;
    l.corners = std::move(corners);
    l.halfWidth = halfWidth;
    l.verge = 100.0f;
    l.lines = std::move(lines);
    l.meshes = std::move(meshes);
    l.minNodes = 0;
    l.stretchCount = 8;
    l.overpass = 0.0f;
    l.overpassRampIn = l.overpassRampOut = 0.0f;
    l.overpassFirst = false;
    l.field = false;
    return l;
}

std::vector<ToolCourseLayout> MakeLayouts() {
    std::vector<ToolCourseLayout> all;

    // Course 0 and its mirror: a long loop, the grid on its west side, node 0
    // ahead of it; parts 0, 1 and 5 of the course record hold stretches 0, 1, 5.
    {
        // Both meshes take the same hills. The mirrored one is built unmirrored and turned over at
        // the end, so these positions are never negated.
        const std::vector<ToolCourseHill> hills = {{{1400, -800}, 3000, 120}};
        ToolCourseLayout l = Layout(
            "K2_C1",
            {{-3400, -6000, 1100}, {1600, -6600, 1200}, {1200, 3900, 1200}, {-3400, 4400, 1100}},
            250, {{{0}, 0, false, 0}}, {{0, false, 0, hills, {}}, {5, true, 0, hills, {}}});
        l.anchors = {{10, -3150, -2240}, {63, 300, -5800},  {95, 900, -3100},
                     {129, 1850, 400},   {156, 1350, 3550}, {220, -3050, 1950}};
        l.minNodes = 233;
        // Six points make stretches 0 to 5, one for each of the six parts of this course's pack.
        // BuildRoadParts refuses a stretch that has no part.
        l.stretches = {{-3400, 360}, {-3050, -5750}, {1200, -6500},
                       {1400, 700},  {1000, 3950},   {-1700, 4230}};
        all.push_back(l);
    }
    // Course 1 and its mirror: the jump.
    {
        ToolCourseLayout l =
            Layout("K2_C2",
                   {{-7000, 4800, 1800},
                    {-2500, 6000, 1500},
                    {3000, 4300, 1500},
                    {6600, -300, 1500},
                    {6000, -6300, 1500},
                    {2000, -7300, 1500},
                    {-2900, -5600, 1500},
                    {-7000, -5800, 1000}},
                   250, {{{1}, 1, false, 0}}, {{1, false, 100, {}, {}}, {6, true, 100, {}, {}}});
        l.anchors = {{5, -7120, -204},  {58, -3910, 5600},   {122, 2600, 3900},
                     {154, 4872, 1442}, {186, 6000, -1200},  {218, 5600, -4806},
                     {280, 100, -6100}, {344, -6200, -5000}, {376, -6700, -1800}};
        l.minNodes = 394;
        l.stretchCount = 7;
        l.jumps = {{{6420, -1900}, 400, 150}};
        all.push_back(l);
    }
    // Course 2 and its mirror: rolling.
    {
        const std::vector<ToolCourseHill> hills = {{{-6500, -1000}, 4000, 200},
                                                   {{3000, -4400}, 2500, -80}};
        ToolCourseLayout l = Layout("K2_C3",
                                    {{5600, 3850, 1400},
                                     {10000, -800, 1500},
                                     {8400, -4000, 1400},
                                     {0, -4300, 1500},
                                     {-6300, -5300, 1500},
                                     {-6500, 2600, 1500},
                                     {-2600, 8200, 800},
                                     {-2000, 3850, 1200}},
                                    250, {{{2}, 2, false, 0}},
                                    {{2, false, 100, hills, {}}, {7, true, 100, hills, {}}});
        // Camera 401 stands beside the grid, behind node 0: no anchor.
        l.anchors = {{32, 6200, 2800},    {61, 8066, 900},    {86, 10139, -750},
                     {135, 6229, -4163},  {164, 3162, -4446}, {199, 0, -4200},
                     {278, -6100, -4300}, {311, -6550, 581},  {333, -6348, 3078},
                     {356, -4451, 4758},  {383, -2900, 7100}, {430, 996, 3859}};
        l.minNodes = 444;
        // Seven stretches against eight parts in the pack: the last part is left for the ring of
        // hills.
        l.stretchCount = 7;
        all.push_back(l);
    }
    // Course 3 and its mirror: the overpass, where a cloverleaf turn passes
    // over its own entry.
    {
        ToolCourseLayout l =
            Layout("vorksrace",
                   {{-2400, -3000, 1200},
                    {-900, -5600, 1200},
                    {2200, -6700, 1200},
                    {4300, -5700, 1000},
                    {4200, -3300, 1000},
                    {900, -1200, 1200},
                    {1400, 1200, 1000},
                    {2800, 3000, 1000},
                    {2800, 9500, 1100},
                    {5100, 9500, 1100},
                    {5100, 6500, 1100},
                    {-3700, 6500, 800},
                    {-3700, 5350, 800},
                    {-2400, 4050, 800}},
                   250, {{{3}, 3, false, 0}}, {{3, false, 0, {}, {}}, {8, true, 0, {}, {}}});
        l.anchors = {{10, -1893.6f, -1763.2f}, {31, -1699.2f, -4172.9f}, {54, -163.4f, -5463.2f},
                     {77, 1657.8f, -6461.4f},  {95, 3757.9f, -5794.5f},  {112, 3937.1f, -3856.3f},
                     {132, 2378.6f, -2486.6f}, {152, 1118.1f, -921.1f},  {175, 1381.7f, 1065.4f},
                     {200, 2720, 3957.3f},     {272, -3058.4f, 6099.8f}, {293, -3924.9f, 4321.7f},
                     {315, -2791.5f, 2855.8f}, {333, -2384.4f, 701.2f}};
        l.minNodes = 344;
        l.stretchCount = 8;
        // The middle of a ramp is 1.25 times steeper than its mean, so 1100 over 7000 climbs at
        // just under 0.2. Shorter ramps would be steeper in proportion.
        l.overpass = 1100;
        l.overpassRampIn = 7000;
        l.overpassRampOut = 7000;
        l.overpassFirst = true;
        all.push_back(l);
    }
    // Course 4 and its mirror: a wide flat sea loop.
    {
        ToolCourseLayout l =
            Layout("K2_C4",
                   {{6080, -3800, 1800},
                    {4000, -6900, 1500},
                    {2000, -6300, 1500},
                    {-1600, -5000, 1500},
                    {-4400, -6800, 1500},
                    {-7400, -9800, 1500},
                    {-9800, -6500, 1500},
                    {-8900, -3200, 1500},
                    {-6400, -1800, 1500},
                    {-3400, -700, 1500},
                    {-4000, 2700, 1500},
                    {-2600, 6200, 1500},
                    {-100, 8000, 1200},
                    {-600, 10500, 1200},
                    {2400, 11800, 1500},
                    {5700, 10600, 1500},
                    {6700, 7600, 1500},
                    {6080, 5600, 1200}},
                   450, {{{4}, 4, false, 0}}, {{4, false, 0, {}, {}}, {9, true, 0, {}, {}}});
        l.anchors = {
            {8, 6500, -300},     {32, 5800, -4017},   {64, 4400, -6700},   {101, 2000, -6100},
            {133, -1613, -5313}, {160, -4364, -7055}, {194, -7193, -9500}, {226, -9341, -6491},
            {287, -6418, -1484}, {318, -3400, -400},  {348, -3800, 2700},  {379, -2600, 5940},
            {461, 2353, 11500},  {484, 5500, 10459},  {519, 6300, 7421},   {554, 5200, 4221}};
        l.minNodes = 567;
        l.stretchCount = 6;
        all.push_back(l);
    }
    // Courses 10 to 12: walled fields round one loop past the arena cameras.
    {
        ToolCourseLayout l = Layout("fields",
                                    {{1100, -1300, 600},
                                     {-2300, -2300, 700},
                                     {-3300, -200, 700},
                                     {-1200, 1200, 600},
                                     {900, 1000, 500}},
                                    100, {{{5, 6, 7}, 10, false, 0}},
                                    {{10, false, 0, {}, {-3300, 3100, -3450, 3500}},
                                     {11, false, 0, {}, {-4100, 4100, -4100, 4100}},
                                     {12, false, 0, {}, {-3850, 3800, -5800, 5400}}});
        l.verge = 0;
        // Sends the layout to BuildField. The line then gives only the road nodes and the area the
        // floor must cover; it gets no road surface or walls of its own.
        l.field = true;
        l.anchors = {{11, 1000, -1000},
                     {38, -2000, -2000},
                     {68, -3200, -300},
                     {98, -1200, 900},
                     {124, 800, 800}};
        l.minNodes = 137;
        l.stretchCount = 1;
        all.push_back(l);
    }
    // Course 13: a flat sea loop; node 0 on the finish line ahead of the grid.
    all.push_back(Layout("c5s",
                         {{4500, 4450, 1500},
                          {4500, -3500, 1500},
                          {-1500, -2000, 1500},
                          {-7500, -3500, 1500},
                          {-7500, 4450, 1500}},
                         450, {{{8}, 13, false, 0}}, {{13, false, 100, {}, {}}}));
    // Course 14: line 1 of its own, inside the road.
    all.push_back(Layout("c5m",
                         {{6000, 4520, 1500},
                          {7000, -2000, 1500},
                          {-1000, -4000, 1500},
                          {-6500, -1000, 1500},
                          {-6000, 4520, 1500}},
                         250, {{{9}, 14, false, 110}},
                         {{14, false, 100, {{{-1000, -4000}, 4000, 150}}, {}}}));
    // Course 15.
    all.push_back(
        Layout("c5ss",
               {{-7500, -1000, 1500}, {-7000, 6000, 1500}, {5500, 6500, 1500}, {6000, -1000, 1500}},
               250, {{{10}, 15, false, 0}}, {{15, false, 100, {{{-1000, 6300}, 5000, 200}}, {}}}));
    // Courses 16, 24 and 25 share a mesh; 24 runs it the other way.
    all.push_back(Layout(
        "C1_hanteiM", {{7000, 0, 1800}, {6000, 7000, 1800}, {-6000, 7500, 1800}, {-7000, 0, 1800}},
        250, {{{11, 20}, 16, false, 110}, {{19}, 24, true, 0}},
        {{16, false, 100, {{{0, 7300}, 5000, 200}}, {}}}));
    // Courses 17 and 26 share a mesh; rows 22 and 23 run it the other way.
    all.push_back(Layout("C1_hanteiL",
                         {{-8000, 0, 2000},
                          {-7000, -9000, 2000},
                          {0, -6000, 1500},
                          {7000, -9500, 2000},
                          {8000, 0, 2000}},
                         250, {{{12, 21}, 17, false, 0}, {{22, 23}, 17, true, 0}},
                         {{17, false, 100, {{{0, -6000}, 3000, -120}}, {}}}));
    // Course 18 (scale 1.5: its finish line lies far off, node 0 is at the grid).
    all.push_back(Layout(
        "C7S", {{8000, 0, 1800}, {8000, -8000, 1800}, {-8000, -8000, 1800}, {-8000, 0, 1800}}, 250,
        {{{13}, 18, false, 0}},
        {{18, false, 300, {{{0, -8000}, 6000, 250}, {{8000, -4000}, 3000, -100}}, {}}}));
    // Course 19.
    all.push_back(Layout("C7M",
                         {{7000, 0, 1500},
                          {9000, 6000, 1500},
                          {0, 9000, 1800},
                          {-9000, 6000, 1500},
                          {-7000, 0, 1500}},
                         250, {{{14}, 19, false, 0}},
                         {{19, false, 300, {{{0, 9000}, 5000, 200}}, {}}}));
    // Courses 20 to 22: one line over three meshes. Grids 20 and 22 share a
    // wide straight with node 0 ahead of both; 21's grid lies on the straight
    // before it, which the line's nodes reach walking back from node 0.
    all.push_back(Layout(
        "C7_hanteiL",
        {{737, -15500, 1500}, {-15000, -15500, 1700}, {-15000, -4480, 1700}, {737, -4480, 1300}},
        900, {{{15, 16, 17, 24, 25, 26}, 22, false, 0}},
        {{20, false, 300, {{{-15000, -10000}, 6000, 250}, {{-7000, -15500}, 5000, -150}}, {}},
         {21, false, 4000, {{{-7000, -15500}, 12000, 400}, {{-15000, -10000}, 10000, -300}}, {}},
         {22, false, 2000, {{{-7000, -15500}, 8000, 300}}, {}}}));
    // Course 23: a raised sky road, scale 0.75.
    all.push_back(Layout(
        "sky3",
        {{-17000, 10452.75f, 1800},
         {-17000, 2000, 1800},
         {-3000, 2000, 1800},
         {-3000, 10452.75f, 1800}},
        300, {{{18}, 23, false, 0}},
        {{23, false, 1000, {{{-10000, 2000}, 12000, 400}, {{-17000, 6000}, 8000, -200}}, {}}}));
    return all;
}

}  // namespace

const std::vector<ToolCourseLayout>& ToolCourseLayouts() {
    // Built on the first call and kept until the program ends, so references and the pointers held
    // in Worked stay good.
    static const std::vector<ToolCourseLayout> layouts = MakeLayouts();
    return layouts;
}

float ToolCourseScale(int courseId) {
    return courseId >= 0 && courseId < kIds ? kScale[courseId] : 1.0f;
}

ToolCourseSeam ToolCourseSeamOf(int courseId) {
    const int id = std::clamp(courseId, 0, kIds - 1);
    const Grid g = GridOf(id);
    const RaceFinishLineRow& fin = RaceFinishLineTable[id];
    const double at = fin.at * (fin.scaled ? kScale[id] : 1.0f);
    double ahead = -1.0;
    // A distance ahead is only worked out when the grid looks straight along the axis the finish
    // line is measured on. Otherwise ahead stays -1 and the line counts as not laid.
    if (fin.axis == 0 && std::fabs(g.dx) == 1.0) ahead = (at - g.x) * g.dx;
    if (fin.axis == 1 && std::fabs(g.dz) == 1.0) ahead = (at - g.z) * g.dz;
    // The finish line must lie between the grid and 2000 ahead of it. From z = 0 facing +z, a line
    // at 600 is 600 ahead; facing -z it is -600, and the seam falls back to the start point.
    const bool laid = ahead >= 0.0 && ahead <= 2000.0 && !(id >= 10 && id <= 12);
    if (!laid) return {float(g.x), float(g.z), false};
    return {float(g.x + g.dx * ahead), float(g.z + g.dz * ahead), true};
}

namespace {

bool BuildMesh(const Worked& w, int mesh, ToolCourseMeshData* out, std::string* error) {
    const ToolCourseLayout& layout = *w.layout;
    *out = ToolCourseMeshData{};
    if (mesh < 0 || mesh >= int(layout.meshes.size())) return Fail(error, "no such mesh");
    const ToolCourseMesh& m = layout.meshes[mesh];
    if (!(layout.field ? BuildField(w, m, out, error) : BuildRoadMesh(w, mesh, out, error)))
        return false;
    // Mirroring comes last, on the finished mesh, so heights, cuts and events are worked out once
    // for both versions. Positive offsets from a mirrored section then lead to the opposite side
    // of the road.
    if (m.mirrored) {
        Mirror(&out->walls);
        Mirror(&out->ground);
        Mirror(&out->markers);
        for (ToolCourseSection& s : out->sections) {
            s.x = -s.x;
            s.dirX = -s.dirX;
        }
    }
    return true;
}

}  // namespace

bool ToolCourseBuildMesh(const ToolCourseLayout& layout, int mesh, ToolCourseMeshData* out,
                         std::string* error) {
    Worked w;
    // BuildMesh runs only if Work has succeeded. The pointer that w holds to the caller's layout
    // is gone when this returns.
    return Work(layout, &w, error) && BuildMesh(w, mesh, out, error);
}

bool ToolCourseBuildLine(const ToolCourseLayout& layout, int line, int which,
                         std::vector<ToolRoadNode>* nodes, std::string* error) {
    // Cleared first, so a failed call leaves an empty list and not the nodes of an earlier one.
    nodes->clear();
    if (line < 0 || line >= int(layout.lines.size())) return Fail(error, "no such line");
    Worked w;
    if (!Work(layout, &w, error)) return false;
    return BuildLine(w, line, which, nodes, error);
}

bool ToolWriteCourses(const std::string& dir, std::vector<std::string>* written,
                      std::string* error) {
    // Several table rows name the same file. The first layout to reach a name writes it and later
    // ones pass over it, so the order of the layouts decides whose version is kept.
    std::set<std::string> done;
    auto note = [&](const std::string& name) {
        done.insert(name);
        if (written) written->push_back(name);
    };
    for (const ToolCourseLayout& layout : ToolCourseLayouts()) {
        Worked w;
        std::string why;
        if (!Work(layout, &w, &why)) return Fail(error, std::string(layout.name) + ": " + why);
        for (size_t m = 0; m < layout.meshes.size(); ++m) {
            const CollFileRow& files = CollFileTable[layout.meshes[m].courseId];
            if (done.count(files.wall) && done.count(files.ground)) continue;
            ToolCourseMeshData data;
            if (!BuildMesh(w, int(m), &data, &why))
                return Fail(error, std::string(layout.name) + ": " + why);
            // Walls and ground in one file; or the wall file with the ground too
            // (shots and sight lines meet it there), the ground file with the markers.
            using Part = const std::vector<ToolClTriangle>*;
            auto write = [&](const char* name, std::initializer_list<Part> parts) {
                std::vector<ToolClTriangle> tris;
                // The order of the parts becomes the order within each grid cell, so listing the
                // ground first puts it ahead of walls and markers.
                for (Part p : parts) tris.insert(tris.end(), p->begin(), p->end());
                if (!ToolWriteClFile(dir + "/" + name, tris, kCellSize, kToolClCourseMargin))
                    return Fail(error, std::string("cannot write ") + name);
                note(name);
                return true;
            };
            if (std::string(files.wall) == files.ground) {
                if (!write(files.wall, {&data.ground, &data.walls, &data.markers})) return false;
            } else if (!write(files.wall, {&data.walls, &data.ground}) ||
                       !write(files.ground, {&data.ground, &data.markers})) {
                return false;
            }
        }
        for (size_t l = 0; l < layout.lines.size(); ++l) {
            for (int row : layout.lines[l].rows) {
                for (int which = 0; which < 2; ++which) {
                    const std::string name = AiRoadFileTable[row][which];
                    if (done.count(name)) continue;
                    std::vector<ToolRoadNode> nodes;
                    const int lineOf = which == 1 && name != AiRoadFileTable[row][0] ? 1 : 0;
                    if (!BuildLine(w, int(l), lineOf, &nodes, &why))
                        return Fail(error, std::string(layout.name) + ": " + why);
                    if (!ToolWriteRoadFile(dir + "/" + name, 0, nodes, row >= 5))
                        return Fail(error, "cannot write " + name);
                    note(name);
                }
            }
        }
    }
    // Checks the result against both tables, so a name that no layout covers is reported here and
    // not discovered when the course is loaded.
    for (int id = 0; id < kIds; ++id) {
        for (const char* name : {CollFileTable[id].wall, CollFileTable[id].ground})
            if (!done.count(name)) return Fail(error, std::string("no layout writes ") + name);
    }
    for (int row = 0; row < kIds; ++row) {
        for (const char* name : AiRoadFileTable[row])
            if (!done.count(name)) return Fail(error, std::string("no layout writes ") + name);
    }
    return true;
}

// ---- course models ------------------------------------------------------------

namespace {

constexpr int kCourseIndices = 8;
constexpr int kDomeCount = 5;
// What the course loader reads of each course index: the pack, the course id
// whose collision ground it draws, world units per model unit (the packs of
// indices 5 and 7 are drawn at scale 15), its parts and whether each part has
// an object B.
struct PackRow {
    const char* name;
    int courseId;
    float unit;
    int parts;
    bool hasB;
};
// The first five rows are road courses and the rest arenas; ToolCourseBuildPack divides them at
// index 5. The number of parts must exceed the highest stretch of the matching layout, and indices
// 2 and 3 have one part more for distant objects.
constexpr PackRow kPackRows[kCourseIndices] = {
    {"K2_C1", 0, 1.0f, 6, true},      // 0
    {"K2_C2", 1, 1.0f, 7, true},      // 1
    {"K2_C3", 2, 1.0f, 8, true},      // 2
    {"C1_S_Kzz", 3, 1.0f, 9, true},   // 3
    {"K2_C4", 4, 1.0f, 6, false},     // 4
    {"K2D_COL1", 10, 15.0f, 1, false},  // 5
    {"C1_M_Kzz", 11, 1.0f, 1, false},   // 6
    {"K2D_COL2", 12, 15.0f, 1, false},  // 7
};
// Domes: pack, the scale the loader gives them, the sky's world radius, palette.
struct DomeRow {
    const char* name;
    float scale;
    float radius;
};
constexpr DomeRow kDomeRows[kDomeCount] = {
    {"k2_Doom01m", 1.15f, 40000.0f},  // 0
    {"k2_Doom02m", 1.15f, 40000.0f},  // 1
    {"k2_Doom03m", 1.15f, 40000.0f},  // 2
    {"K2D_DOOM1", 15.0f, 30000.0f},   // 3
    {"K2D_DOOM2", 15.0f, 30000.0f},   // 4
};

// Texture lengths in world units.
constexpr double kRoadRepeat = 600.0;
constexpr double kWallRepeat = 400.0;
constexpr double kLandRepeat = 800.0;
constexpr double kWallTop = 90.0;        // drawn walls, under the chase eye; the collision walls reach higher
constexpr double kTerrainWidth = 2500.0;  // beside the walls, the dome's ground beyond
constexpr double kTerrainDrop = 10.0;     // under the lowest road
constexpr double kDomeGround = -30.0;     // the dome's ground disc, under every terrain
constexpr int kSideStep = 4;              // sections per wall and terrain quad

// The order matches the texture names below, and kMaterials, being last, is the count. A new
// material needs a name in the same place and an image in ToolWriteCourseModels.
enum Material { kRoad, kVerge, kWall, kLand, kTree, kBark, kBuilding, kRock, kFloor, kMaterials };
constexpr const char* kMaterialTexture[kMaterials] = {"k3road", "k3verge", "k3wall",
                                                      "k3land", "k3tree",  "k3bark",
                                                      "k3bldg", "k3rock",  "k3floor"};

// One surface's triangles: s, t, normal, position per vertex.
struct Geo {
    // Eight floats per vertex and 24 per triangle. MakeSurface relies on the position being the
    // last three of each eight.
    std::vector<float> v;
};
struct PartGeo {
    // a fills a part's first model. b fills the second, which is written only for packs with an
    // object B.
    Geo a[kMaterials];
    Geo b[kMaterials];
};

struct V {
    double x, y, z, s, t;
};

V At3(const Vec& p, double s, double t) { return {p.v[0], p.v[1], p.v[2], s, t}; }

// A triangle whose normal leans toward want; positions are kept as given.
void Tri(Geo* g, V a, V b, V c, const double want[3]) {
    double e1[3] = {b.x - a.x, b.y - a.y, b.z - a.z}, e2[3] = {c.x - a.x, c.y - a.y, c.z - a.z};
    double n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                   e1[0] * e2[1] - e1[1] * e2[0]};
    // Whole vertices are swapped, so the texture coordinates move with their corners. The normal
    // is negated to match, because it was computed from the old order.
    if (n[0] * want[0] + n[1] * want[1] + n[2] * want[2] < 0) {
        std::swap(b, c);
        for (double& k : n) k = -k;
    }
    const double len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    // A triangle without area has no normal and is dropped silently. Callers may therefore pass
    // quads that have collapsed on one side.
    if (len == 0) return;
    for (const V& p : {a, b, c}) {
        for (double f : {p.s, p.t, n[0] / len, n[1] / len, n[2] / len, p.x, p.y, p.z})
            g->v.push_back(float(f));
    }
}

void Quad(Geo* g, const V& a, const V& b, const V& c, const V& d, const double want[3]) {
    Tri(g, a, b, c, want);
    Tri(g, a, c, d, want);
}

// Four walls and a roof; the texture repeats every rep units.
void Box(Geo* g, double cx, double y0, double cz, double sx, double sy, double sz, double rep) {
    const double x0 = cx - sx / 2, x1 = cx + sx / 2, z0 = cz - sz / 2, z1 = cz + sz / 2,
                 y1 = y0 + sy;
    const double ty = sy / rep;
    struct Side {
        double ax, az, bx, bz, wx, wz;
    } sides[4] = {{x0, z0, x1, z0, 0, -1}, {x1, z0, x1, z1, 1, 0}, {x1, z1, x0, z1, 0, 1},
                  {x0, z1, x0, z0, -1, 0}};
    for (const Side& s : sides) {
        const double w[3] = {s.wx, 0, s.wz};
        // Wall textures are measured in world units, so a larger box shows more repeats and not
        // stretched ones. The roof takes a quarter of the texture each way whatever its size, and
        // the bottom is left open.
        const double tu = std::hypot(s.bx - s.ax, s.bz - s.az) / rep;
        Quad(g, {s.ax, y0, s.az, 0, 0}, {s.bx, y0, s.bz, tu, 0}, {s.bx, y1, s.bz, tu, ty},
             {s.ax, y1, s.az, 0, ty}, w);
    }
    Quad(g, {x0, y1, z0, 0, 0}, {x1, y1, z0, 0.25, 0}, {x1, y1, z1, 0.25, 0.25},
         {x0, y1, z1, 0, 0.25}, kUp);
}

// A cone of sides faces round (cx, cz) from y0 + base to the apex at y0 + height.
void Cone(Geo* g, double cx, double y0, double cz, double radius, double base, double height,
          int sides) {
    for (int k = 0; k < sides; ++k) {
        const double a0 = 2 * kPi * k / sides, a1 = 2 * kPi * (k + 1) / sides;
        const double mid = (a0 + a1) / 2;
        // Turns each face outward from the axis and a little upward. The base stays open, which
        // the ground or a trunk is there to hide.
        const double w[3] = {std::cos(mid), 0.5, std::sin(mid)};
        Tri(g, {cx, y0 + height, cz, (k + 0.5) / sides, 1},
            {cx + radius * std::cos(a0), y0 + base, cz + radius * std::sin(a0), double(k) / sides, 0},
            {cx + radius * std::cos(a1), y0 + base, cz + radius * std::sin(a1),
             double(k + 1) / sides, 0},
            w);
    }
}

uint32_t HashInt(uint32_t x) {
    // A fixed mixing of bits with no stored state, so scenery and textures come out the same on
    // each run.
    x ^= x >> 16;
    x *= 0x7feb352dU;
    x ^= x >> 15;
    x *= 0x846ca68bU;
    x ^= x >> 16;
    return x;
}
double Hash01(uint32_t a, uint32_t b, uint32_t seed) {
    // Dividing by 2 to the 32nd gives a value from 0 up to but not including 1. The hashes are
    // nested, so exchanging a and b gives a different result.
    return HashInt(a * 73856093U ^ HashInt(b * 19349663U ^ HashInt(seed))) / 4294967296.0;
}

void Tree(Geo* foliage, Geo* bark, double x, double y, double z, double size) {
    // At size 1 the trunk is 170 high and the foliage starts at 110, so the two overlap and no gap
    // shows.
    Box(bark, x, y, z, 40 * size, 170 * size, 40 * size, 200 * size);
    Cone(foliage, x, y, z, 190 * size, 110 * size, 620 * size, 7);
}

// Clear of every section's road by at least gap.
bool Clear(const std::vector<ToolCourseSection>& sec, double x, double z, double gap) {
    // Distances are to the centres of the sections, so gap has to include half the road's width.
    // The callers start from W for that reason.
    for (const ToolCourseSection& q : sec)
        if (std::hypot(q.x - x, q.z - z) < gap) return false;
    return true;
}

// The layout, worked out, and the mesh whose ground a pack draws.
bool MeshOfPack(int index, Worked* w, ToolCourseMeshData* d, std::string* error) {
    for (const ToolCourseLayout& l : ToolCourseLayouts())
        for (size_t m = 0; m < l.meshes.size(); ++m)
            if (l.meshes[m].courseId == kPackRows[index].courseId && !l.meshes[m].mirrored)
                return Work(l, w, error) && BuildMesh(*w, int(m), d, error);
    return Fail(error, "no layout");
}

// Trees and buildings beside a part's road, off every road of the course.
void AddScenery(const std::vector<ToolCourseSection>& sec, double W, double y, int index,
                int part, PartGeo* g) {
    // Looks at every twelfth section, up to about 480 units apart, and changes sides from one to
    // the next.
    for (size_t i = 0; i < sec.size(); i += 12) {
        const ToolCourseSection& q = sec[i];
        if (q.stretch != part || q.upper || q.covered) continue;
        // Each section of each course has its own key, and each draw uses a different second
        // number. Size, kind and distance therefore do not depend on one another.
        const uint32_t key = uint32_t(index * 100000 + int(i));
        const double side = (i / 12) % 2 ? 1.0 : -1.0;
        // Places the object 450 to 1750 beyond the wall. Another leg of the course may pass there,
        // so the spot is tested against all sections and given up when too close.
        const double o = side * (W + 450 + 1300 * Hash01(key, 1, 7));
        const double x = q.x - q.dirZ * o, z = q.z + q.dirX * o;
        if (!Clear(sec, x, z, W + 350)) continue;
        if (Hash01(key, 2, 7) < 0.72) {
            const double size = 0.8 + 0.6 * Hash01(key, 3, 7);
            Tree(&g->b[kTree], &g->b[kBark], x, y, z, size);
            if (Clear(sec, x + 260, z + 140, W + 350))
                Tree(&g->b[kTree], &g->b[kBark], x + 260, y, z + 140, size * 0.8);
        } else {
            Box(&g->b[kBuilding], x, y, z, 300 + 300 * Hash01(key, 4, 7), 300 + 600 * Hash01(key, 5, 7),
                300 + 300 * Hash01(key, 6, 7), 300);
        }
    }
}

// Parts of a road course: each stretch's road on the collision ground's own
// vertices, its verges, walls and terrain; scenery as object B.
bool BuildRoadParts(int index, std::vector<PartGeo>* parts, std::string* error) {
    const PackRow& row = kPackRows[index];
    Worked w;
    ToolCourseMeshData d;
    if (!MeshOfPack(index, &w, &d, error)) return false;
    const ToolCourseLayout* layout = w.layout;
    const std::vector<ToolCourseSection>& sec = d.sections;
    const size_t n = sec.size();
    const double L = w.path.length, hw = layout->halfWidth, W = hw + layout->verge;
    double lowest = sec.empty() ? 0.0 : sec[0].y;
    for (const ToolCourseSection& q : sec) lowest = std::min(lowest, double(q.y));
    // The terrain is one level plane for the whole course, 10 under its lowest section. Walls
    // reach down to it wherever the road is higher.
    const double ground = lowest - kTerrainDrop;
    parts->assign(size_t(row.parts), PartGeo{});
    // Checked before the drawing loops, which use the stretch as an index into parts.
    for (const ToolCourseSection& q : sec)
        if (q.stretch < 0 || q.stretch >= row.parts) return Fail(error, "stretch without a part");
    auto along = [&](size_t i) { return sec[i].s; };
    // Gives the end of a quad as a distance beyond its start, even across the seam. Taking
    // sec[0].s directly would run the texture backward over the entire lap in the last quad.
    auto next = [&](size_t i, size_t j) { return sec[i].s + Wrap(sec[j % n].s - sec[i].s, L); };
    for (size_t i = 0; i < n; ++i) {
        const ToolCourseSection& a = sec[i];
        const ToolCourseSection& b = sec[(i + 1) % n];
        PartGeo& g = (*parts)[size_t(a.stretch)];
        // Distance along the lap sets the texture position, so it runs on from section to section:
        // s = 900 gives 1.5.
        const double ta = along(i) / kRoadRepeat, tb = next(i, i + 1) / kRoadRepeat;
        auto P = [](const ToolCourseSection& q, double o, double u, double t) {
            return At3(SectionPoint(q, o, 0), u, t);
        };
        Quad(&g.a[kRoad], P(a, -hw, 0, ta), P(a, hw, 1, ta), P(b, hw, 1, tb), P(b, -hw, 0, tb), kUp);
        Quad(&g.a[kVerge], P(a, -W, 1, ta), P(a, -hw, 0, ta), P(b, -hw, 0, tb), P(b, -W, 1, tb),
             kUp);
        Quad(&g.a[kVerge], P(a, hw, 0, ta), P(a, W, 1, ta), P(b, W, 1, tb), P(b, hw, 0, tb), kUp);
    }
    // Walls and terrain a few sections a quad, never across a part's end.
    for (size_t i = 0; i < n;) {
        size_t j = i + 1;
        // A group holds at most four sections and ends where the stretch or the deck does, so a
        // wall belongs to one part and is either all deck or all ground. It also ends with the
        // list, leaving the wrap to b alone.
        while (j < n && j - i < size_t(kSideStep) && sec[j].stretch == sec[i].stretch &&
               sec[j].upper == sec[i].upper)
            ++j;
        const ToolCourseSection& a = sec[i];
        const ToolCourseSection& b = sec[j % n];
        PartGeo& g = (*parts)[size_t(a.stretch)];
        const double ua = along(i) / kWallRepeat, ub = next(i, j) / kWallRepeat;
        for (int side : {1, -1}) {
            const double want[3] = {a.dirZ * side, 0, -a.dirX * side};
            const double o = W * side;
            // Decks show their sides only: the road below passes under them.
            auto low = [&](const ToolCourseSection& q) {
                // The value is relative to the section's own height. With the lowest road at 100
                // the terrain lies at 90 and the walls end at 80, slightly buried, so no light
                // shows under them.
                return a.upper ? -60.0 : ground - kTerrainDrop - q.y;
            };
            auto wp = [&](const ToolCourseSection& q, double dy, double u) {
                // The texture spans road level to wall top once. Below the road the coordinate
                // turns negative and the pattern repeats downward.
                return At3(SectionPoint(q, o, dy), u, dy / kWallTop);
            };
            Quad(&g.a[kWall], wp(a, low(a), ua), wp(b, low(b), ub), wp(b, kWallTop, ub),
                 wp(a, kWallTop, ua), want);
            if (a.upper) continue;
            auto tp = [&](const ToolCourseSection& q, double off) {
                // Subtracting the section's height levels the strip out. The exact ground height
                // is then written in place of the rounded one, and the texture follows world
                // position so that neighbouring quads match.
                const Vec p = SectionPoint(q, off * side, ground - q.y);
                return V{p.v[0], ground, p.v[2], p.v[0] / kLandRepeat, p.v[2] / kLandRepeat};
            };
            Quad(&g.a[kLand], tp(a, W), tp(a, W + kTerrainWidth), tp(b, W + kTerrainWidth), tp(b, W),
                 kUp);
        }
        i = j;
    }
    // Index 0 still has an object B for each part, but it stays empty and becomes a node without
    // surfaces.
    if (row.hasB && index != 0)
        for (int p = 0; p < row.parts; ++p) AddScenery(sec, W, ground, index, p, &(*parts)[size_t(p)]);
    // Extra parts: hills round course 2 seen from every zone, stands and a
    // tower by course 3's start seen from its first two.
    double reach = 0.0;
    for (const ToolCourseSection& q : sec) reach = std::max(reach, std::hypot(double(q.x), double(q.z)));
    if (index == 2) {
        PartGeo& g = parts->back();
        for (int k = 0; k < 20; ++k) {
            // Each hill moves by up to half a step from its even place. With their feet 5000 to
            // 7500 beyond the farthest section, the ring encloses the whole course.
            const double ang = 2 * kPi * (k + 0.5 * Hash01(k, 1, 11)) / 20;
            const double r = reach + 5000 + 2500 * Hash01(k, 2, 11);
            Cone(&g.a[kRock], r * std::cos(ang), ground, r * std::sin(ang),
                 2600 + 1200 * Hash01(k, 3, 11), 0, 2200 + 2200 * Hash01(k, 4, 11), 6);
        }
    }
    if (index == 3) {
        PartGeo& g = parts->back();
        int stands = 0;
        // Tries every twentieth section of the first two stretches until four objects stand. Each
        // section gets at most one, on the left if that is clear, and boxes take turns with tall
        // cones.
        for (size_t i = 0; i < n && stands < 4; i += 20) {
            const ToolCourseSection& q = sec[i];
            if (q.stretch > 1 || q.upper || q.covered) continue;
            for (int side : {1, -1}) {
                const double o = side * (W + 250);
                const double x = q.x - q.dirZ * o, z = q.z + q.dirX * o;
                if (!Clear(sec, x, z, W + 200)) continue;
                if (stands % 2 == 0)
                    Box(&g.a[kBuilding], x, ground, z, 320, 260, 320, 260);
                else
                    Cone(&g.a[kRock], x, ground, z, 160, 0, 1400, 8);
                ++stands;
                break;
            }
        }
    }
    return true;
}

// The arena: the collision floor's own tiles, walls round it, land beyond,
// lamp towers at the corners.
bool BuildArenaPart(int index, std::vector<PartGeo>* parts, std::string* error) {
    Worked w;
    ToolCourseMeshData d;
    if (!MeshOfPack(index, &w, &d, error)) return false;
    if (d.ground.empty()) return Fail(error, "no floor");
    parts->assign(1, PartGeo{});
    PartGeo& g = parts->front();
    double x0 = d.ground[0].a[0], x1 = x0, z0 = d.ground[0].a[2], z1 = z0;
    // A field's floor is level, so the first corner gives the height for all of it.
    const double y = d.ground[0].a[1];
    for (const ToolClTriangle& t : d.ground) {
        const float* p[3] = {t.a, t.b, t.c};
        V v[3];
        for (int k = 0; k < 3; ++k) {
            v[k] = {p[k][0], p[k][1], p[k][2], p[k][0] / kFieldTile, p[k][2] / kFieldTile};
            x0 = std::min(x0, v[k].x), x1 = std::max(x1, v[k].x);
            z0 = std::min(z0, v[k].z), z1 = std::max(z1, v[k].z);
        }
        Tri(&g.a[kFloor], v[0], v[1], v[2], kUp);
    }
    const double ground = y - kTerrainDrop, top = y + 400.0, T = kTerrainWidth;
    struct Side {
        double ax, az, bx, bz, wx, wz;
    } sides[4] = {{x0, z0, x1, z0, 0, 1}, {x1, z0, x1, z1, -1, 0}, {x1, z1, x0, z1, 0, -1},
                  {x0, z1, x0, z0, 1, 0}};
    for (const Side& s : sides) {
        const double want[3] = {s.wx, 0, s.wz};
        const double len = std::hypot(s.bx - s.ax, s.bz - s.az) / kWallRepeat;
        // The wall begins 10 under the floor and ends 400 above it, so its texture runs from
        // -0.025 to 1 and the pattern starts at floor level.
        const double tl = (ground - y) / (top - y), th = 1.0;  // one band up the wall
        Quad(&g.a[kWall], {s.ax, ground, s.az, 0, tl}, {s.bx, ground, s.bz, len, tl},
             {s.bx, top, s.bz, len, th}, {s.ax, top, s.az, 0, th}, want);
        // Land outward: the corners are pushed out along both sides.
        const double ox = -s.wx * T, oz = -s.wz * T;
        // The outer corners move out by T and also along the side by T. Neighbouring strips thus
        // meet on a diagonal and close the corner without overlap.
        const double dx = (s.bx - s.ax) / std::max(1e-9, std::hypot(s.bx - s.ax, s.bz - s.az)),
                     dz = (s.bz - s.az) / std::max(1e-9, std::hypot(s.bx - s.ax, s.bz - s.az));
        auto land = [&](double x, double z) {
            return V{x, ground, z, x / kLandRepeat, z / kLandRepeat};
        };
        Quad(&g.a[kLand], land(s.ax, s.az), land(s.bx, s.bz),
             land(s.bx + ox + dx * T, s.bz + oz + dz * T), land(s.ax + ox - dx * T, s.az + oz - dz * T),
             kUp);
    }
    for (double cx : {x0 - 400, x1 + 400})
        for (double cz : {z0 - 400, z1 + 400}) Box(&g.a[kBuilding], cx, ground, cz, 220, 1500, 220, 300);
    return true;
}

ToolModelSurface MakeSurface(uint32_t id, const char* texture, const Geo& geo, double unit,
                             float ambient, float diffuse) {
    ToolModelSurface s;
    s.id = id;
    for (int k = 0; k < 3; ++k) {
        s.ambient[k] = ambient;
        s.diffuse[k] = diffuse;
    }
    s.texture = texture;
    ToolModelBlock b;
    b.format = kToolFmtT2fN3fV3f;
    b.vertices = geo.v;
    // Only positions are divided by the unit; texture coordinates and normals keep their values.
    // At 15 units per model unit, x = 3000 is stored as 200.
    for (size_t i = 0; i < b.vertices.size(); i += 8)
        for (size_t k = 5; k < 8; ++k) b.vertices[i + k] = float(double(b.vertices[i + k]) / unit);
    s.blocks.push_back(std::move(b));
    return s;
}

// One node in model units; a part without geometry is a node without surfaces.
ToolModel MakeModel(const Geo (&geo)[kMaterials], double unit) {
    ToolModel m;
    ToolModelNode node;
    node.id = 1;
    uint32_t id = 1;
    // Surface ids count only the materials that have triangles, so the same material can have
    // different ids in different parts.
    for (int k = 0; k < kMaterials; ++k)
        if (!geo[k].v.empty())
            node.surfaces.push_back(MakeSurface(id++, kMaterialTexture[k], geo[k], unit, 0.42f, 0.4f));
    m.nodes.push_back(std::move(node));
    return m;
}

void AddSkip(ToolPack* pack) { ToolPackAddSkip(pack, 3, 4); }

// ---- generated textures -------------------------------------------------------

struct Rgb {
    double r, g, b;
};
Rgb Mix(const Rgb& a, const Rgb& b, double f) {
    f = std::clamp(f, 0.0, 1.0);
    return {a.r + (b.r - a.r) * f, a.g + (b.g - a.g) * f, a.b + (b.b - a.b) * f};
}
Rgb Scale(const Rgb& a, double f) { return {a.r * f, a.g * f, a.b * f}; }

// Value noise that tiles with the texture: cells across [0, 1).
double Noise(double u, double v, int cells, uint32_t seed) {
    const double x = u * cells, y = v * cells;
    const int i = int(std::floor(x)), j = int(std::floor(y));
    const double fx = x - i, fy = y - j;
    auto h = [&](int a, int b) {
        // Grid points are wrapped, so with 8 cells column 8 reads the value of column 0 and the
        // right edge of the image continues into the left.
        return Hash01(uint32_t(((a % cells) + cells) % cells), uint32_t(((b % cells) + cells) % cells),
                      seed);
    };
    // Smooths the fractions so that the slope is zero at the grid points. A plain linear blend
    // would show the grid as creases.
    const double sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
    const double top = h(i, j) + (h(i + 1, j) - h(i, j)) * sx;
    const double bottom = h(i, j + 1) + (h(i + 1, j + 1) - h(i, j + 1)) * sx;
    return top + (bottom - top) * sy;
}
double Fbm(double u, double v, int cells, uint32_t seed, int octaves = 4) {
    double sum = 0, amp = 0.5, norm = 0;
    for (int o = 0; o < octaves; ++o) {
        // Each octave has twice the cells at half the strength and still tiles, as its cell count
        // is whole. Dividing by the sum of the strengths brings the result back to the range of a
        // single layer.
        sum += amp * Noise(u, v, cells << o, seed + uint32_t(o));
        norm += amp;
        amp *= 0.5;
    }
    return sum / norm;
}

template <typename F>
ToolImage Paint(uint32_t width, uint32_t height, F colour) {
    ToolImage im;
    im.width = width;
    im.height = height;
    im.format = 0x1907;  // GL_RGB
    im.type = 0x1401;    // GL_UNSIGNED_BYTE
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            // Colours are taken at the middle of each pixel, and the first row stored is the one
            // next to v = 0. Channels may overshoot in the colour functions, since they are
            // clamped here.
            const Rgb c = colour((x + 0.5) / width, (y + 0.5) / height);
            for (double k : {c.r, c.g, c.b})
                im.pixels.push_back(uint8_t(std::lround(std::clamp(k, 0.0, 1.0) * 255)));
        }
    return im;
}

// u across the road, v along it.
ToolImage RoadImage() {
    return Paint(128, 256, [](double u, double v) {
        Rgb c = Scale({0.36, 0.36, 0.38}, 0.85 + 0.3 * Fbm(u, v, 16, 31));
        // Two soft dark bands where wheels run, centred 0.22 to each side of the middle, at u =
        // 0.28 and 0.72.
        const double wear = std::exp(-std::pow((std::fabs(u - 0.5) - 0.22) / 0.06, 2));
        c = Scale(c, 1.0 - 0.12 * wear);
        const bool edge = (u > 0.04 && u < 0.075) || (u > 0.925 && u < 0.96);
        // The dash fills half of the length, so with a repeat of 600 the centre line is 300 on and
        // 300 off.
        const bool dash = u > 0.488 && u < 0.512 && v < 0.5;
        if (edge || dash) c = Mix(c, {0.92, 0.92, 0.88}, 0.85 + 0.15 * Fbm(u, v, 32, 37));
        return c;
    });
}

// u from the road's edge (0) to the wall (1): a kerb, then grass.
ToolImage VergeImage() {
    return Paint(64, 128, [](double u, double v) {
        // On a verge 100 wide the kerb takes 16 units, and its eight blocks to a repeat of 600 are
        // 75 long each.
        if (u < 0.16) return int(v * 8) % 2 ? Rgb{0.85, 0.12, 0.1} : Rgb{0.92, 0.92, 0.9};
        const double n = Fbm(u, v, 8, 41);
        return Mix({0.22, 0.42, 0.14}, {0.38, 0.5, 0.2}, n);
    });
}

// u along the wall, v up it from the road: panels of red and white on a base.
ToolImage WallImage() {
    return Paint(128, 64, [](double u, double v) {
        const double n = 0.9 + 0.2 * Fbm(u, v, 8, 53);
        if (v < 0.18) return Scale({0.45, 0.45, 0.44}, n);
        if (v > 0.86) return Scale({0.7, 0.7, 0.68}, n);
        // Four panels to a repeat of 400 make each one 100 long. The number is even, so the
        // colours still alternate where the texture repeats.
        const bool red = int(u * 4) % 2 == 0;
        return Scale(red ? Rgb{0.8, 0.14, 0.12} : Rgb{0.93, 0.93, 0.9}, n);
    });
}

ToolImage LandImage() {
    return Paint(256, 256, [](double u, double v) {
        const double patch = Fbm(u, v, 4, 61, 3), fine = Fbm(u, v, 32, 67, 2);
        Rgb c = Mix({0.25, 0.43, 0.16}, {0.46, 0.43, 0.24}, (patch - 0.35) * 2.2);
        return Scale(c, 0.85 + 0.3 * fine);
    });
}

ToolImage TreeImage() {
    return Paint(64, 64, [](double u, double v) {
        // The cone's texture coordinate is 1 at the tip, so trees grow lighter toward the top.
        return Scale(Mix({0.1, 0.3, 0.1}, {0.2, 0.45, 0.15}, Fbm(u, v, 8, 71)), 0.8 + 0.3 * v);
    });
}

ToolImage BarkImage() {
    return Paint(32, 32, [](double u, double v) {
        // Using a quarter of v stretches the noise along the trunk, which reads as grain.
        return Scale({0.4, 0.27, 0.15}, 0.75 + 0.4 * Noise(u, v * 0.25, 8, 73));
    });
}

// Facades: a grid of windows.
ToolImage BuildingImage() {
    return Paint(128, 128, [](double u, double v) {
        // Gives the position within one of four by four window cells. Buildings repeat the texture
        // every 300 units, which sets the windows 75 apart.
        const double fu = u * 4 - std::floor(u * 4), fv = v * 4 - std::floor(v * 4);
        const Rgb wall = Scale({0.72, 0.68, 0.6}, 0.9 + 0.15 * Fbm(u, v, 8, 79));
        if (fu > 0.2 && fu < 0.8 && fv > 0.25 && fv < 0.75)
            return Mix({0.16, 0.22, 0.35}, {0.45, 0.55, 0.7}, fv);
        return wall;
    });
}

// Rock up the slope (v), snow on top.
ToolImage RockImage() {
    return Paint(128, 128, [](double u, double v) {
        const double n = Fbm(u, v, 8, 83);
        const Rgb rock = Scale({0.45, 0.42, 0.38}, 0.75 + 0.5 * n);
        // Mix clamps the factor, so the rock stays bare up to a limit and then turns white
        // quickly. With noise of 0.5 the snow starts at v = 0.595 and is full by about 0.76;
        // stronger noise brings it lower.
        return Mix(rock, {0.95, 0.95, 0.97}, (v + 0.25 * n - 0.72) * 6);
    });
}

// Arena floor: one panel of a tile with seams and a painted ring.
ToolImage FloorImage() {
    return Paint(256, 256, [](double u, double v) {
        Rgb c = Scale({0.55, 0.56, 0.58}, 0.88 + 0.2 * Fbm(u, v, 16, 89));
        // Distance to the nearest edge of the tile. On a tile of 500 the dark seam is 7.5 wide on
        // each side, and the ring below has a radius of 150.
        const double e = std::min(std::min(u, 1 - u), std::min(v, 1 - v));
        if (e < 0.015) return Scale(c, 0.45);
        const double r = std::hypot(u - 0.5, v - 0.5);
        if (std::fabs(r - 0.3) < 0.012) return Rgb{0.9, 0.75, 0.1};
        return c;
    });
}

// The sky by elevation: t 0 at 20 degrees under the horizon, 1 at the zenith.
struct SkyPalette {
    Rgb zenith, horizon, below, cloud;
    double clouds;
};
constexpr double kSkyLow = 20.0, kSkySpan = 110.0;
ToolImage SkyImage(const SkyPalette& p, uint32_t seed) {
    return Paint(256, 128, [&](double u, double v) {
        // The row gives the elevation by the same two constants the dome uses for its stacks, so
        // both must change together. The horizon lies at v of about 0.18.
        const double el = v * kSkySpan - kSkyLow;
        if (el < 0) return Mix(p.horizon, p.below, -el / 6.0);
        Rgb c = Mix(p.horizon, p.zenith, std::pow(el / 90.0, 0.55));
        // Clouds fade in from 3 to 13 degrees, are full up to 30 and are gone at 55. That keeps
        // them away from the zenith, where the texture is pinched together.
        const double band = std::clamp((el - 3.0) / 10.0, 0.0, 1.0) * std::clamp((55.0 - el) / 25.0, 0.0, 1.0);
        const double n = Fbm(u, v * 0.5, 8, seed, 5);
        // With clouds at 0.45 the cover begins where the noise passes 0.55 and is complete at 0.8.
        // A higher setting means more sky covered.
        const double cover = std::clamp((n - (1.0 - p.clouds)) * 4.0, 0.0, 1.0) * band;
        return Mix(c, p.cloud, cover);
    });
}
constexpr SkyPalette kSkies[kDomeCount] = {
    {{0.16, 0.36, 0.75}, {0.72, 0.82, 0.92}, {0.5, 0.55, 0.5}, {0.97, 0.97, 0.97}, 0.45},
    {{0.2, 0.42, 0.8}, {0.78, 0.86, 0.95}, {0.52, 0.56, 0.48}, {1.0, 1.0, 1.0}, 0.38},
    {{0.1, 0.3, 0.62}, {0.62, 0.76, 0.86}, {0.42, 0.5, 0.52}, {0.92, 0.94, 0.96}, 0.3},
    {{0.16, 0.14, 0.38}, {0.92, 0.58, 0.36}, {0.4, 0.3, 0.28}, {0.96, 0.76, 0.62}, 0.4},
    {{0.05, 0.06, 0.2}, {0.36, 0.3, 0.5}, {0.18, 0.16, 0.22}, {0.55, 0.5, 0.65}, 0.3},
};

// Used both for the name inside the dome's model and for the texture file, which ties the two
// together.
std::string SkyTexture(int dome) { return "k3sky" + std::to_string(dome); }

}  // namespace

bool ToolCourseBuildPack(int courseIndex, ToolPack* pack, std::string* error) {
    *pack = ToolPack{};
    if (courseIndex < 0 || courseIndex >= kCourseIndices) return Fail(error, "no such course index");
    const PackRow& row = kPackRows[courseIndex];
    std::vector<PartGeo> parts;
    const bool built = courseIndex < 5 ? BuildRoadParts(courseIndex, &parts, error)
                                       : BuildArenaPart(courseIndex, &parts, error);
    if (!built) return false;
    // Models go in part by part, each behind its own skip, with object B directly after its part.
    // B is added even when it is empty, so the sequence stays the same for all parts.
    for (const PartGeo& g : parts) {
        AddSkip(pack);
        ToolPackAddModel(pack, MakeModel(g.a, row.unit));
        if (!row.hasB) continue;
        AddSkip(pack);
        ToolPackAddModel(pack, MakeModel(g.b, row.unit));
    }
    ToolPackAddEnd(pack);
    return true;
}

float ToolCourseDomeRadius(int dome) {
    return dome >= 0 && dome < kDomeCount ? kDomeRows[dome].radius : 0.0f;
}

bool ToolCourseBuildDome(int dome, ToolPack* pack) {
    *pack = ToolPack{};
    if (dome < 0 || dome >= kDomeCount) return false;
    const DomeRow& row = kDomeRows[dome];
    // The loader enlarges the dome, so sizes are divided by its scale first. A radius of 30000 at
    // scale 15 is stored as 2000, and the ground at -30 as -2.
    const double R = row.radius / row.scale, gy = kDomeGround / row.scale;
    constexpr int kStacks = 10, kSlices = 24;
    Geo sky, land;
    auto at = [&](int i, int k) {
        const double el = (-kSkyLow + kSkySpan * i / kStacks) * kPi / 180.0;
        const double az = 2 * kPi * k / kSlices;
        // The texture goes round the sky twice, and its height follows the stack. Stack 0 lies 20
        // degrees below the horizon and stack 10 at the zenith, 11 degrees apart.
        return V{R * std::cos(el) * std::cos(az), R * std::sin(el), R * std::cos(el) * std::sin(az),
                 2.0 * k / kSlices, double(i) / kStacks};
    };
    for (int i = 0; i < kStacks; ++i)
        for (int k = 0; k < kSlices; ++k) {
            const V a = at(i, k), b = at(i, k + 1), c = at(i + 1, k + 1), d = at(i + 1, k);
            // Points from the middle of the patch back to the centre, since the sky is seen from
            // inside.
            const double in[3] = {-(a.x + c.x) / 2, -(a.y + c.y) / 2, -(a.z + c.z) / 2};
            if (i + 1 == kStacks) {
                // Here c and d fall together, so the second half of a quad would have practically
                // no area.
                Tri(&sky, a, b, d, in);  // the top ring meets at the zenith
            } else {
                Quad(&sky, a, b, c, d, in);
            }
        }
    // Ground under the sky out to its foot, below every course's terrain.
    const double rg = std::sqrt(R * R - gy * gy) * 0.995, tile = 4000.0 / row.scale;
    for (int k = 0; k < kSlices; ++k) {
        const double a0 = 2 * kPi * k / kSlices, a1 = 2 * kPi * (k + 1) / kSlices;
        auto p = [&](double a) {
            const double x = rg * std::cos(a), z = rg * std::sin(a);
            return V{x, gy, z, x / tile, z / tile};
        };
        Tri(&land, {0, gy, 0, 0, 0}, p(a0), p(a1), kUp);
    }
    ToolModel m;
    ToolModelNode node;
    node.id = 1;
    // The unit is 1 because the sizes were already divided by the scale. Diffuse is 0, so the
    // direction of the light adds no shading to the sky.
    node.surfaces.push_back(MakeSurface(1, SkyTexture(dome).c_str(), sky, 1.0, 0.45f, 0.0f));
    node.surfaces.push_back(MakeSurface(2, "k3land", land, 1.0, 0.3f, 0.0f));
    m.nodes.push_back(std::move(node));
    AddSkip(pack);
    ToolPackAddModel(pack, m);
    ToolPackAddEnd(pack);
    return true;
}

bool ToolWriteCourseModels(const std::string& dataDir, std::vector<std::string>* written,
                           std::string* error) {
    auto note = [&](const std::string& name) {
        if (written) written->push_back(name);
    };
    // Stops at the first failure and leaves the files already written in place; written then lists
    // exactly those.
    for (int i = 0; i < kCourseIndices; ++i) {
        ToolPack pack;
        std::string why;
        if (!ToolCourseBuildPack(i, &pack, &why))
            return Fail(error, std::string(kPackRows[i].name) + ": " + why);
        const std::string name = std::string("MOD/") + kPackRows[i].name + ".mod";
        if (!ToolWritePack(dataDir + "/" + name, pack)) return Fail(error, "cannot write " + name);
        note(name);
    }
    for (int d = 0; d < kDomeCount; ++d) {
        ToolPack pack;
        // The result can be ignored, because the only failure is a dome number out of range and
        // the loop stays within it.
        ToolCourseBuildDome(d, &pack);
        const std::string name = std::string("MOD/") + kDomeRows[d].name + ".mod";
        if (!ToolWritePack(dataDir + "/" + name, pack)) return Fail(error, "cannot write " + name);
        note(name);
    }
    // The names must be those in kMaterialTexture, since the models refer to their textures by
    // name only.
    std::vector<std::pair<std::string, ToolImage>> textures = {
        {"k3road", RoadImage()},   {"k3verge", VergeImage()}, {"k3wall", WallImage()},
        {"k3land", LandImage()},   {"k3tree", TreeImage()},   {"k3bark", BarkImage()},
        {"k3bldg", BuildingImage()}, {"k3rock", RockImage()}, {"k3floor", FloorImage()}};
    // A separate seed for each dome gives each sky its own clouds.
    for (int d = 0; d < kDomeCount; ++d)
        textures.push_back({SkyTexture(d), SkyImage(kSkies[d], 101 + uint32_t(d))});
    for (const auto& t : textures) {
        const std::string name = "TEX/" + t.first + ".tex";
        if (!ToolWriteTexture(dataDir + "/" + name, t.second)) return Fail(error, "cannot write " + name);
        note(name);
    }
    return true;
}
