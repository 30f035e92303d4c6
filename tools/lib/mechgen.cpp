/*
 * Generates jointed robot models from tables: node trees of coloured blocks at several levels of
 * detail, keyframe clips and a grey panel texture. BuildParts is the common source: it takes sizes
 * from BodyOf, gives node ids to roles through AssignRoles, and yields one Part per id with a rest
 * pose and blocks. ToolMechModel links the parts into a tree, and ToolMechClip adds angles by role
 * to the same rest poses, so models and clips agree on ids and joints. ToolMechPack puts both into
 * one pack in a fixed order, and ToolWriteMechs checks the ids before it writes a mech's files.
 */
#include "tools/lib/mechgen.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>

#include "k3/race/mdl.h"

namespace {

constexpr uint32_t kFmt = kToolFmtT2fN3fV3f;
constexpr float kPi = 3.14159265358979f;
// The root carries the inverse of the loader's object scale, so every part
// below it is authored in world units.
constexpr float kRootScale = 1.0f / kMdlModelScale;

// Body capsule of the land rows (height, radius, length), world units / 10.
struct Capsule {
    float height, radius, length;
};
// The index is the mech number, as in kStyles, so the rows of both tables must stay in step.
constexpr Capsule kCapsules[kToolMechs] = {
    {5, 2.1f, 4.5f},
    {5, 2.1f, 4.5f},
    {4, 2.7f, 5.5f},
    {5, 2.1f, 4.5f},
    {5, 5.1f, 3.75f},
    {2, 2.1f, 2.75f},
    {2, 2.1f, 2.75f},
    {4.5f, 1.95f, 4.0f},
    {5, 2.1f, 4.5f},
    {5, 3.75f, 3.25f},
    {3.5f, 2.25f, 2.5f},
    {5, 2.1f, 4.5f},
};

enum Weapon { kBlades, kCannon, kRifle, kGlaive, kClaws, kPods };

struct Style {
    uint32_t primary, secondary, accent;  // 0xRRGGBB
    float legShare;                       // hip height / height
    float bulk;                           // limb thickness factor
    Weapon weapon;
    bool wings, tail, horns;
    // Counts the root too, so ids run from 0 to nodes - 1. AssignRoles hands out at least 14 fixed
    // roles (the root, five for the arms, eight for the body) and would run out of ids below that;
    // the smallest entry here is 16.
    int nodes;
};
constexpr Style kStyles[kToolMechs] = {
    {0xE8E8F0, 0xC02020, 0x30D0F0, 0.48f, 1.0f, kBlades, false, false, false, 30},
    {0xF0C020, 0x404048, 0xF0F0F0, 0.46f, 1.1f, kCannon, false, false, false, 20},
    {0xD07020, 0x603010, 0xF0E040, 0.40f, 1.4f, kCannon, false, false, true, 24},
    {0x40A040, 0x205020, 0xF0E8C8, 0.45f, 1.1f, kPods, false, false, true, 24},
    {0x8040C0, 0xC0A0E0, 0xF0F040, 0.44f, 1.2f, kCannon, true, false, false, 22},
    {0x60A0E0, 0xF0F0F0, 0x203060, 0.36f, 1.3f, kRifle, false, false, false, 42},
    {0xC04080, 0x402030, 0xF0F0F0, 0.36f, 1.3f, kRifle, false, false, false, 18},
    {0x303038, 0x20C0C0, 0xE0E0E0, 0.50f, 0.9f, kClaws, false, false, false, 32},
    {0x202024, 0xD0A020, 0xE02020, 0.48f, 1.0f, kGlaive, false, false, false, 27},
    {0xA02020, 0x383838, 0xF09020, 0.42f, 1.2f, kClaws, true, true, false, 29},
    {0xC0A060, 0xE08020, 0x181818, 0.46f, 1.0f, kPods, false, false, false, 16},
    {0x5070A0, 0x909098, 0xF0E8C8, 0.45f, 1.1f, kCannon, false, false, true, 20},
};

enum Role {
    kPelvis, kTorso, kHead, kThighL, kShinL, kFootL, kThighR, kShinR, kFootR,
    kUpperArmL, kForeArmL, kUpperArmR, kForeArmR, kWeapon, kBladeL, kExtra,
};
// The order decides who gets which id, because AssignRoles takes ids from the front of its lists
// in this order.
constexpr Role kArmRoles[] = {kUpperArmR, kForeArmR, kUpperArmL, kForeArmL, kWeapon};
constexpr Role kBodyRoles[] = {kTorso, kHead, kThighL, kShinL, kFootL, kThighR, kShinR, kFootR};

struct V3 {
    float x, y, z;
};
V3 Add(V3 a, V3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
V3 Sub(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
V3 Mul(V3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
float Dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
V3 Cross(V3 a, V3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
// Divides by the length, so the vector must not be zero: Blade and Rod need two distinct end
// points.
V3 Unit(V3 a) { return Mul(a, 1.0f / std::sqrt(Dot(a, a))); }

// Columns of a rotation: where the block's x, y and z axes go.
struct Basis {
    V3 x, y, z;
};
constexpr Basis kSame = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
// In both bases z is still x cross y. A mirrored basis would reverse the winding of the triangles
// and turn the block inside out.
constexpr Basis kAlongZ = {{1, 0, 0}, {0, 0, 1}, {0, -1, 0}};  // a cylinder's axis to z
constexpr Basis kAlongX = {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}};  // ... to x

V3 Apply(const Basis& b, V3 v) { return Add(Add(Mul(b.x, v.x), Mul(b.y, v.y)), Mul(b.z, v.z)); }

ToolModelBlock Placed(ToolModelBlock block, const Basis& b, V3 at) {
    // The last six floats of a vertex are normal and position; the longer format has two texture
    // coordinates before them, so n0 is 0 or 2. Normals are turned but not moved, and since the
    // bases are pure rotations they keep their length.
    const size_t stride = block.format == kToolFmtN3fV3f ? 6 : 8, n0 = stride - 6;
    for (size_t i = 0; i + stride <= block.vertices.size(); i += stride) {
        float* v = &block.vertices[i + n0];
        const V3 n = Apply(b, {v[0], v[1], v[2]});
        const V3 p = Add(Apply(b, {v[3], v[4], v[5]}), at);
        v[0] = n.x, v[1] = n.y, v[2] = n.z, v[3] = p.x, v[4] = p.y, v[5] = p.z;
    }
    return block;
}

ToolModelBlock Box(float sx, float sy, float sz, V3 at) {
    return Placed(ToolMeshBox(sx, sy, sz, kFmt), kSame, at);
}
ToolModelBlock Cyl(float r, float len, const Basis& axis, V3 at, int sides = 8) {
    return Placed(ToolMeshCylinder(r, len, sides, kFmt), axis, at);
}

// A flat box whose one long edge runs from p0 to p1, its body on the side of
// inward: a blade whose cutting edge is that line.
ToolModelBlock Blade(V3 p0, V3 p1, V3 inward, float width, float thick) {
    const V3 d = Unit(Sub(p1, p0));
    // Removes the part of inward that runs along the edge, so the two directions are square to
    // each other. An inward direction parallel to the edge would leave nothing to normalise.
    const V3 u = Unit(Sub(inward, Mul(d, Dot(inward, d))));
    const V3 w = Cross(d, u);
    const float len = std::sqrt(Dot(Sub(p1, p0), Sub(p1, p0)));
    // The box is built round its centre, so it moves half its width inwards to bring one side onto
    // the line p0 to p1: width 0.12 puts the centre 0.06 from the edge.
    const V3 mid = Add(Mul(Add(p0, p1), 0.5f), Mul(u, width / 2));
    return Placed(ToolMeshBox(len, width, thick, kFmt), {d, u, w}, mid);
}

// A rod from a to b.
ToolModelBlock Rod(V3 a, V3 b, float thick) {
    const V3 d = Unit(Sub(b, a));
    // The cross-section needs a direction not parallel to the rod. Near the vertical the y hint
    // would shrink to almost nothing once its share along d is removed, so x takes over.
    const V3 hint = std::fabs(d.y) < 0.9f ? V3{0, 1, 0} : V3{1, 0, 0};
    const V3 u = Unit(Sub(hint, Mul(d, Dot(hint, d))));
    const float len = std::sqrt(Dot(Sub(b, a), Sub(b, a)));
    return Placed(ToolMeshBox(len, thick, thick, kFmt), {d, u, Cross(d, u)}, Mul(Add(a, b), 0.5f));
}

// Rotation of a Transform (degrees, applied y, x, z) as a basis.
Basis RotationBasis(float ry, float rx, float rz) {
    // A vector is turned about z first, then x, then y, which is the matrix product Ry Rx Rz.
    // AnglesFor depends on this order.
    auto rotate = [&](V3 v) {
        const float cz = std::cos(rz * kPi / 180), sz = std::sin(rz * kPi / 180);
        v = {v.x * cz - v.y * sz, v.x * sz + v.y * cz, v.z};
        const float cx = std::cos(rx * kPi / 180), sx = std::sin(rx * kPi / 180);
        v = {v.x, v.y * cx - v.z * sx, v.y * sx + v.z * cx};
        const float cy = std::cos(ry * kPi / 180), sy = std::sin(ry * kPi / 180);
        return V3{v.x * cy + v.z * sy, v.y, -v.x * sy + v.z * cy};
    };
    return {rotate({1, 0, 0}), rotate({0, 1, 0}), rotate({0, 0, 1})};
}

// Transform angles (quarter turns) that send the node's x and y axes to the
// given parent directions.
V3 AnglesFor(V3 x, V3 y) {
    // Tries the 64 combinations of quarter turns and returns the first match as x, y, z angles,
    // although the loops run y, x, z. For x to (0, -1, 0) and y to (0, 0, 1) the result is 180,
    // 90, 90: the x axis goes to +y by the z turn and to -y by the x turn, and the y axis goes to
    // -x and then to +z.
    for (int a = 0; a < 4; ++a)
        for (int b = 0; b < 4; ++b)
            for (int c = 0; c < 4; ++c) {
                const Basis r = RotationBasis(90.0f * a, 90.0f * b, 90.0f * c);
                // The tolerance is needed because sines and cosines of quarter turns are not
                // exactly 0 or 1 in floats. Matching two axes fixes the third.
                if (Dot(r.x, x) > 0.99f && Dot(r.y, y) > 0.99f)
                    return {90.0f * b, 90.0f * a, 90.0f * c};
            }
    // Reached only when the directions are not two perpendicular axis directions; the node then
    // stays unturned.
    return {0, 0, 0};
}

struct Colour {
    float r, g, b;
};
Colour ColourOf(uint32_t rgb) {
    return {float((rgb >> 16) & 255) / 255, float((rgb >> 8) & 255) / 255, float(rgb & 255) / 255};
}

struct Part {
    uint32_t id = 0;
    Role role = kExtra;
    uint32_t parent = 0;
    Transform rest = kIdentityTransform;
    bool core = false;  // kept by the first lower level
    // Blocks by colour: 0 primary, 1 secondary, 2 accent.
    std::vector<ToolModelBlock> blocks[3];
};

// Sizes of one mech, world units.
struct Body {
    float H, bw, depth, hip, thigh, shin, foot, limb, torso, head, upper, fore, shoulderY,
        shoulderX, bladeScale;
};

Body BodyOf(int m) {
    const Capsule& c = kCapsules[m];
    const Style& s = kStyles[m];
    Body b{};
    // Capsule values are in tens of world units. Mech 0 gets 50 + 21 = 71; mech 4, with a radius
    // of 51, is held to 50 + 25 = 75.
    b.H = c.height * 10 + std::min(c.radius * 10, 25.0f);
    // The half width of the torso follows the capsule but is capped by the height: mech 4 would
    // get 38.25 and is held to 0.24 * 75 = 18.
    b.bw = std::min(c.radius * 10 * 0.75f, b.H * 0.24f);
    b.depth = std::min(c.radius * 10, b.H * 0.3f) * 0.9f;
    b.hip = b.H * s.legShare;
    b.thigh = b.hip * 0.48f;
    b.shin = b.hip * 0.42f;
    // The foot takes what thigh and shin leave, a tenth of the hip height, so the three add up to
    // the hip and the soles rest at height 0.
    b.foot = b.hip - b.thigh - b.shin;
    b.limb = b.H * 0.085f * s.bulk;
    // Legs and torso share 0.80 of the height, so longer legs mean a shorter torso: for mech 0 it
    // is 0.32 * 71 = 22.7.
    b.torso = b.H * (0.80f - s.legShare);
    b.head = b.H * 0.13f;
    b.upper = b.H * 0.24f;
    b.fore = b.H * 0.22f;
    b.shoulderY = b.torso * 0.9f;
    // The torso box reaches out to bw, so the shoulder joint lies 0.6 of a limb beyond its side.
    b.shoulderX = b.bw + b.limb * 0.6f;
    b.bladeScale = m == 8 ? b.H * 0.45f : b.H * 0.6f;
    return b;
}

std::vector<uint32_t> ActionIds(int m) {
    std::vector<uint32_t> ids;
    const MdlChannelMap& map = MdlChannelMapTable[m];
    // Channel 1 marks the nodes of the special action. Id 0 is passed over because it is the root,
    // which has its role already.
    for (uint32_t id = 0; id < map.length; ++id)
        if (map.channel[id] == 1 && id != 0) ids.push_back(id);
    return ids;
}

// Ids by role: the root is 0, blade nodes are fixed, the arms take the
// special action's ids first and the body the others.
std::map<uint32_t, Role> AssignRoles(int m) {
    const int count = kStyles[m].nodes;
    std::map<uint32_t, Role> roles;
    roles[0] = kPelvis;
    // These ids must be the node numbers that MdlBladeTable uses for the mech: BuildCore makes
    // blade geometry only for rows whose node equals the part's id, so another id would leave the
    // weapon without a blade.
    if (m == 0) roles[9] = kBladeL, roles[11] = kWeapon;
    if (m == 8) roles[8] = kWeapon;
    std::vector<uint32_t> action, free;
    for (uint32_t id : ActionIds(m))
        if (!roles.count(id)) action.push_back(id);
    for (uint32_t id = 1; id < uint32_t(count); ++id)
        if (!roles.count(id) && std::find(action.begin(), action.end(), id) == action.end())
            free.push_back(id);
    // Takes the lowest id of the preferred list and falls back to the other when that one is
    // empty. One of the two must still hold an id, which the node counts in kStyles ensure.
    auto take = [&](std::vector<uint32_t>* first, std::vector<uint32_t>* second) {
        std::vector<uint32_t>* from = first->empty() ? second : first;
        const uint32_t id = from->front();
        from->erase(from->begin());
        return id;
    };
    auto assigned = [&](Role r) {
        for (const auto& [id, role] : roles)
            if (role == r) return true;
        return false;
    };
    // Skips roles that the fixed blade ids have filled; a second id for the same role would leave
    // two weapon nodes.
    for (Role r : kArmRoles)
        if (!assigned(r)) roles[take(&action, &free)] = r;
    // Body roles prefer ids outside the special action, so that the action's ids are left for the
    // arms and their decorations.
    for (Role r : kBodyRoles) roles[take(&free, &action)] = r;
    for (uint32_t id : action) roles[id] = kExtra;
    for (uint32_t id : free) roles[id] = kExtra;
    return roles;
}

// 1 for the parts on the mech's left (+x), -1 for the others.
float SideOf(Role r) {
    const bool left = r == kThighL || r == kShinL || r == kFootL || r == kUpperArmL ||
                      r == kForeArmL || r == kBladeL;
    return left ? 1.0f : -1.0f;
}

// Geometry and rest pose of a core part.
void BuildCore(int m, const Body& b, Part* p, const std::map<Role, uint32_t>& ids) {
    const Style& s = kStyles[m];
    // Blocks are placed relative to the part's joint. Limb blocks hang down from the origin, so
    // that turning the node bends the limb at its upper end.
    const float L = b.limb;
    const float sx = SideOf(p->role);
    p->core = true;
    switch (p->role) {
    case kPelvis:
        // The root's scale applies to its blocks and children but not to its own position, so this
        // height has to be scaled by hand. ToolMechClip does the same for the lift.
        p->rest.position[1] = b.hip * kRootScale;  // in the object's units
        p->rest.scale[0] = p->rest.scale[1] = p->rest.scale[2] = kRootScale;
        p->blocks[1].push_back(Box(b.bw * 1.5f, b.H * 0.1f, b.depth * 0.7f, {0, 0, 0}));
        p->blocks[0].push_back(Cyl(L * 0.55f, b.bw * 1.9f, kAlongX, {0, -b.H * 0.02f, 0}));
        break;
    case kTorso:
        p->parent = 0;
        p->rest.position[1] = b.H * 0.04f;
        p->blocks[0].push_back(Box(b.bw * 2.0f, b.torso * 0.55f, b.depth, {0, b.torso * 0.68f, 0}));
        p->blocks[1].push_back(
            Box(b.bw * 1.3f, b.torso * 0.4f, b.depth * 0.75f, {0, b.torso * 0.22f, 0}));
        p->blocks[2].push_back(Box(b.bw * 0.9f, b.torso * 0.25f, b.depth * 0.2f,
                                   {0, b.torso * 0.7f, b.depth * 0.55f}));
        break;
    case kHead:
        // Parents are looked up by role, and at() throws if a role has no id, so a role named here
        // must be one that AssignRoles gave out.
        p->parent = ids.at(kTorso);
        p->rest.position[1] = b.torso * 0.96f;
        p->blocks[0].push_back(Box(b.head * 0.9f, b.head, b.head * 1.1f, {0, b.head * 0.5f, 0}));
        p->blocks[2].push_back(Box(b.head * 0.75f, b.head * 0.22f, b.head * 0.15f,
                                   {0, b.head * 0.6f, b.head * 0.58f}));
        break;
    case kThighL:
    case kThighR:
        p->parent = 0;
        p->rest.position[0] = sx * b.bw * 0.6f;
        p->blocks[0].push_back(Box(L * 1.2f, b.thigh, L * 1.3f, {0, -b.thigh * 0.5f, 0}));
        break;
    case kShinL:
    case kShinR:
        p->parent = ids.at(p->role == kShinL ? kThighL : kThighR);
        // The joint sits at the lower end of the thigh's block, as the foot's does at the end of
        // the shin, so a change to one length in BodyOf carries down the leg without gaps.
        p->rest.position[1] = -b.thigh;
        p->blocks[1].push_back(Box(L * 1.1f, b.shin, L * 1.2f, {0, -b.shin * 0.5f, 0}));
        p->blocks[0].push_back(Cyl(L * 0.6f, L * 1.5f, kAlongX, {0, 0, 0}));
        break;
    case kFootL:
    case kFootR:
        p->parent = ids.at(p->role == kFootL ? kShinL : kShinR);
        p->rest.position[1] = -b.shin;
        p->blocks[0].push_back(Box(L * 1.4f, b.foot, L * 2.6f, {0, -b.foot * 0.5f, L * 0.5f}));
        break;
    case kUpperArmL:
    case kUpperArmR:
        p->parent = ids.at(kTorso);
        p->rest.position[0] = sx * b.shoulderX;
        p->rest.position[1] = b.shoulderY;
        // The sign follows the side, so both arms lean 6 degrees away from the body.
        p->rest.rotation[2] = sx * 6.0f;
        p->blocks[0].push_back(Box(L, b.upper, L, {0, -b.upper * 0.5f, 0}));
        p->blocks[1].push_back(Box(L * 1.6f, L * 1.1f, L * 1.6f, {0, 0, 0}));
        break;
    case kForeArmL:
    case kForeArmR:
        p->parent = ids.at(p->role == kForeArmL ? kUpperArmL : kUpperArmR);
        p->rest.position[1] = -b.upper;
        // A negative x angle swings the hanging forearm towards +z, the front. Mech 8 bends its
        // right arm further to hold the glaive.
        p->rest.rotation[0] = m == 8 && p->role == kForeArmR ? -60.0f : -25.0f;
        p->blocks[1].push_back(Box(L * 1.15f, b.fore, L * 1.25f, {0, -b.fore * 0.5f, 0}));
        p->blocks[0].push_back(Box(L * 0.9f, L * 0.6f, L * 0.9f, {0, -b.fore, 0}));
        break;
    case kWeapon:
    case kBladeL:
        p->parent = ids.at(p->role == kBladeL ? kForeArmL : kForeArmR);
        p->rest.position[1] = -b.fore;
        if (s.weapon == kBlades || s.weapon == kGlaive) {
            // Blade nodes carry a scale; the blade's edge runs between the
            // trail points of its node.
            const float k = b.bladeScale;
            // The blade table's points and the sizes below are in the node's own units and grow by
            // this factor: for mech 0 it is 0.6 * 71 = 42.6, which makes a blade width of 0.12
            // about 5.1 world units.
            p->rest.scale[0] = p->rest.scale[1] = p->rest.scale[2] = k;
            for (const MdlBladeRow& row : MdlBladeTable) {
                if (row.mech != m || row.node != p->id) continue;
                const V3 p0{row.point[0][0], row.point[0][1], row.point[0][2]};
                const V3 p1{row.point[1][0], row.point[1][1], row.point[1][2]};
                if (m == 0) {
                    // Along the forearm's front: x down the arm, y forward.
                    const V3 a = AnglesFor({0, -1, 0}, {0, 0, 1});
                    // Replaces the position at the end of the forearm set above, so the blade
                    // starts further up the arm.
                    p->rest.position[1] = -b.fore * 0.6f;
                    p->rest.rotation[0] = a.x, p->rest.rotation[1] = a.y, p->rest.rotation[2] = a.z;
                    p->blocks[2].push_back(Blade(p0, p1, {0, -1, 0}, 0.12f, 0.025f));
                    p->blocks[1].push_back(Rod({-0.3f, 0.0f, p0.z}, {-0.3f, 0.2f, p0.z}, 0.05f));
                } else {
                    // Here the body of the blade lies on the +z side of its edge, and the shaft
                    // runs from the hand at the origin to the blade's first point.
                    p->blocks[2].push_back(Blade(p0, p1, {0, 0, 1}, 0.12f, 0.03f));
                    p->blocks[1].push_back(Rod({0, 0, 0}, p0, 0.05f));
                    p->blocks[0].push_back(Box(0.14f, 0.06f, 0.14f, {0, -0.1f, 0}));
                }
            }
        } else if (s.weapon == kCannon) {
            const float len = b.H * 0.45f;
            // Undoes the forearm's -25, so the barrel lies level and points forward in the rest
            // pose; the rifle and the pods do the same.
            p->rest.rotation[0] = 25.0f;
            p->blocks[1].push_back(Box(L * 1.4f, L * 1.4f, len * 0.45f, {0, 0, len * 0.1f}));
            p->blocks[0].push_back(Cyl(L * 0.4f, len, kAlongZ, {0, L * 0.2f, len * 0.45f}));
            // The barrel runs from -0.05 to 0.95 of len and this ring from 0.86 to 0.98, so it
            // wraps the muzzle and stands out a little.
            p->blocks[2].push_back(
                Cyl(L * 0.48f, len * 0.12f, kAlongZ, {0, L * 0.2f, len * 0.92f}));
        } else if (s.weapon == kRifle) {
            const float len = b.H * 0.9f;
            p->rest.rotation[0] = 25.0f;
            p->blocks[1].push_back(Box(L * 0.8f, L * 1.2f, len * 0.35f, {0, 0, len * 0.05f}));
            p->blocks[0].push_back(Cyl(L * 0.3f, len, kAlongZ, {0, L * 0.2f, len * 0.45f}, 6));
            p->blocks[2].push_back(
                Cyl(L * 0.25f, len * 0.2f, kAlongZ, {0, L * 0.85f, len * 0.1f}, 6));
        } else if (s.weapon == kClaws) {
            // The claws start 0.35 L apart and end 0.5 L apart, so they spread towards the tips.
            for (int i = -1; i <= 1; ++i)
                p->blocks[2].push_back(Rod({L * 0.35f * float(i), 0, 0},
                                           {L * 0.5f * float(i), -L * 1.6f, L * 1.4f}, L * 0.22f));
            p->blocks[1].push_back(Box(L * 1.2f, L * 0.5f, L * 1.2f, {0, 0, 0}));
        } else {
            p->rest.rotation[0] = 25.0f;
            p->blocks[1].push_back(Box(L * 1.8f, L * 1.6f, L * 2.2f, {0, 0, L * 0.6f}));
            // The low bit of i picks the column and i < 2 the row, giving a 2 x 2 block of tubes.
            // The box ends at 1.7 L and the tubes at 2.0 L, so 0.3 L of each shows.
            for (int i = 0; i < 4; ++i)
                p->blocks[2].push_back(Cyl(L * 0.25f, L * 0.5f, kAlongZ,
                                           {L * (i % 2 ? 0.4f : -0.4f), L * (i < 2 ? 0.4f : -0.4f),
                                            L * 1.75f}, 6));
        }
        break;
    default:
        break;
    }
}

// Decoration slots of the arms and of the body, in the order they fill.
struct Slot {
    Role parent;
    int colour;
    bool cylinder;
    float size[3];  // in limb units (cylinders: radius, length)
    // In limb units; on the torso y in quarters of its height and z in thirds
    // of its depth, on a leg y and its size in quarters of that segment.
    float at[3];
};
// Slots fill in this order, so a mech with few spare nodes gets only the first ones. A tenth arm
// decoration returns to the first slot as a second pass.
constexpr Slot kArmSlots[] = {
    {kUpperArmR, 2, false, {1.8f, 0.5f, 1.8f}, {0, 0.7f, 0}},
    {kUpperArmL, 2, false, {1.8f, 0.5f, 1.8f}, {0, 0.7f, 0}},
    {kForeArmR, 0, false, {0.5f, 1.4f, 0.8f}, {-0.8f, -1.5f, 0}},
    {kForeArmL, 0, false, {0.5f, 1.4f, 0.8f}, {0.8f, -1.5f, 0}},
    {kUpperArmR, 1, true, {0.7f, 1.3f, 0}, {0, -2.6f, 0}},
    {kUpperArmL, 1, true, {0.7f, 1.3f, 0}, {0, -2.6f, 0}},
    {kForeArmR, 2, false, {0.9f, 0.4f, 1.0f}, {0, -2.2f, 0.3f}},
    {kForeArmL, 2, false, {0.9f, 0.4f, 1.0f}, {0, -2.2f, 0.3f}},
    {kWeapon, 2, false, {0.6f, 0.6f, 0.6f}, {0, 0.9f, 0}},
};
// Matching left and right pieces stand next to each other, so a mech whose nodes run out between
// them gets only one of the pair. There are 25 slots before a second pass begins.
constexpr Slot kBodySlots[] = {
    {kTorso, 1, false, {2.2f, 1.8f, 1.0f}, {0, 2.6f, -1.9f}},     // backpack
    {kHead, 2, false, {0.15f, 1.6f, 0.15f}, {0.45f, 2.0f, -0.2f}}, // antennas
    {kHead, 2, false, {0.15f, 1.6f, 0.15f}, {-0.45f, 2.0f, -0.2f}},
    {kTorso, 0, true, {0.5f, 1.4f, 0}, {1.1f, 2.0f, -2.5f}},       // thrusters
    {kTorso, 0, true, {0.5f, 1.4f, 0}, {-1.1f, 2.0f, -2.5f}},
    {kPelvis, 0, false, {1.6f, 1.6f, 0.4f}, {0, -0.9f, 1.6f}},     // skirt
    {kPelvis, 0, false, {1.6f, 1.6f, 0.4f}, {0, -0.9f, -1.6f}},
    {kShinL, 2, false, {1.3f, 1.0f, 0.5f}, {0, -0.4f, 0.9f}},      // knee guards
    {kShinR, 2, false, {1.3f, 1.0f, 0.5f}, {0, -0.4f, 0.9f}},
    {kTorso, 2, false, {2.4f, 0.4f, 1.8f}, {0, 3.7f, 0}},          // collar
    {kPelvis, 1, false, {0.5f, 1.5f, 1.4f}, {2.4f, -0.6f, 0}},     // hip armour
    {kPelvis, 1, false, {0.5f, 1.5f, 1.4f}, {-2.4f, -0.6f, 0}},
    {kFootL, 1, false, {1.0f, 3.0f, 0.8f}, {0, -2.0f, 2.2f}},      // toes
    {kFootR, 1, false, {1.0f, 3.0f, 0.8f}, {0, -2.0f, 2.2f}},
    {kThighL, 1, false, {1.4f, 1.8f, 0.4f}, {0, -2.0f, 0.8f}},     // thigh plates
    {kThighR, 1, false, {1.4f, 1.8f, 0.4f}, {0, -2.0f, 0.8f}},
    {kTorso, 2, true, {0.35f, 0.5f, 0}, {0, 2.4f, 1.6f}},          // chest lamp
    {kHead, 1, false, {1.0f, 0.4f, 0.8f}, {0, 1.35f, -0.2f}},      // crest
    {kShinL, 0, false, {0.5f, 1.8f, 0.6f}, {0, -2.0f, -0.9f}},     // calf fins
    {kShinR, 0, false, {0.5f, 1.8f, 0.6f}, {0, -2.0f, -0.9f}},
    {kTorso, 1, false, {0.3f, 2.0f, 0.3f}, {1.6f, 4.0f, -1.8f}},   // aerials
    {kTorso, 1, false, {0.3f, 2.0f, 0.3f}, {-1.6f, 4.0f, -1.8f}},
    {kTorso, 0, false, {2.6f, 0.4f, 2.2f}, {0, 0.9f, 0}},          // waist ring
    {kFootL, 2, false, {1.2f, 3.0f, 0.6f}, {0, -2.0f, -1.1f}},     // heels
    {kFootR, 2, false, {1.2f, 3.0f, 0.6f}, {0, -2.0f, -1.1f}},
};

void BuildExtra(const Body& b, Part* p, const Slot& slot, const std::map<Role, uint32_t>& ids,
                int pass) {
    const float L = b.limb;
    p->parent = ids.at(slot.parent);
    // A second pass round the slots stacks a smaller copy further out.
    const float k = pass == 0 ? 1.0f : 0.7f;
    const bool torso = slot.parent == kTorso;
    const Role r = slot.parent;
    const float seg = (r == kThighL || r == kThighR) ? b.thigh
                      : (r == kShinL || r == kShinR) ? b.shin
                      : (r == kFootL || r == kFootR) ? b.foot : 0.0f;
    // The unit follows the parent's proportions, so a piece stays in place on short and long
    // bodies alike. The backpack's y of 2.6 means 0.65 of the torso height, and its z of -1.9
    // means 0.63 of the depth behind the centre, where the torso box ends at 0.5.
    const float yUnit = torso ? b.torso / 4 : seg > 0 ? seg / 4 : L;
    const float z = torso ? slot.at[2] * b.depth / 3 : slot.at[2] * L;
    // On a leg the y offset is a share of the segment, and a lift would push the copy towards the
    // next joint, so only z moves there.
    const float lift = seg > 0 ? 0.0f : float(pass) * L * 0.5f;
    const V3 at{slot.at[0] * L, slot.at[1] * yUnit + lift, z * (1.0f + 0.2f * float(pass))};
    const float sx = slot.size[0] * L * k, sz = slot.size[2] * L * k;
    // Leg boxes stretch with their segment too, but cylinders keep limb units for their length.
    const float sy = slot.size[1] * (seg > 0 && !slot.cylinder ? yUnit : L) * k;
    p->rest.position[0] = at.x, p->rest.position[1] = at.y, p->rest.position[2] = at.z;
    if (slot.cylinder)
        p->blocks[slot.colour].push_back(Cyl(sx, sy, kSame, {0, 0, 0}));
    else
        p->blocks[slot.colour].push_back(Box(sx, sy, sz, {0, 0, 0}));
}

// Wings, tail and horns stand in the first body slots of the mechs that have them.
void BuildFeature(int m, const Body& b, Part* p, int feature, const std::map<Role, uint32_t>& ids) {
    const float L = b.limb;
    const float sx = feature == 1 ? -1.0f : 1.0f;
    if (feature <= 1) {  // wings
        p->parent = ids.at(kTorso);
        p->rest.position[0] = sx * b.bw * 0.7f;
        p->rest.position[1] = b.torso * 0.75f;
        p->rest.position[2] = -b.depth * 0.5f;
        // Opposite signs on the two sides raise both wing tips by 20 degrees.
        p->rest.rotation[2] = sx * 20.0f;
        // Wings span at least 0.55 of the height, or reach the capsule's edge if that is further:
        // for mech 4, 41.25 against 51 - 18 = 33.
        const float span = std::max(b.H * 0.55f, float(kCapsules[m].radius) * 10 - b.bw);
        p->blocks[1].push_back(Box(span, L * 0.3f, L * 2.5f, {sx * span * 0.5f, 0, -L}));
        p->blocks[2].push_back(
            Box(span * 0.6f, L * 0.35f, L * 1.2f, {sx * span * 0.7f, 0, -L * 2.6f}));
    } else if (feature == 2) {  // tail
        p->parent = 0;
        p->rest.position[1] = -b.H * 0.02f;
        p->rest.position[2] = -b.depth * 0.4f;
        p->rest.rotation[0] = 15.0f;
        p->blocks[0].push_back(Rod({0, 0, 0}, {0, 0, -b.H * 0.5f}, L * 1.1f));
        p->blocks[1].push_back(Rod({0, 0, -b.H * 0.5f}, {0, -b.H * 0.08f, -b.H * 0.75f}, L * 0.7f));
    } else {  // horns
        // Both horns belong to one node, so this feature uses up one id where the wings use two.
        p->parent = ids.at(kHead);
        for (int i = -1; i <= 1; i += 2)
            p->blocks[2].push_back(Rod({b.head * 0.4f * float(i), b.head * 0.7f, b.head * 0.3f},
                                       {b.head * 0.9f * float(i), b.head * 1.2f, b.head * 0.8f},
                                       L * 0.3f));
    }
}

std::vector<Part> BuildParts(int m) {
    const Body b = BodyOf(m);
    const Style& s = kStyles[m];
    const std::map<uint32_t, Role> roles = AssignRoles(m);
    std::map<Role, uint32_t> ids;
    // Turns the map round so that parts can find their parents by role. Extras are left out
    // because many ids share that role and none of them is a parent.
    for (const auto& [id, role] : roles)
        if (role != kExtra) ids[role] = id;
    std::vector<Part> parts;
    std::vector<int> features;
    if (s.wings) features.insert(features.end(), {0, 1});
    if (s.tail) features.push_back(2);
    if (s.horns) features.push_back(3);
    size_t armSlot = 0, bodySlot = 0, feature = 0;
    // The map runs in ascending id order, so parts come out sorted and the root is first;
    // ToolMechModel takes parts.front() as the root.
    for (const auto& [id, role] : roles) {
        Part p;
        p.id = id;
        p.role = role;
        if (role != kExtra) {
            BuildCore(m, b, &p, ids);
        } else {
            const bool onAction =
                id < MdlChannelMapTable[m].length && MdlChannelMapTable[m].channel[id] == 1;
            // Spare nodes of the special action go on the arms, except for mech 8, whose spares
            // join the body. The length test above must come before the channel is read, since ids
            // can lie beyond the map.
            if (onAction && m != 8) {
                // The remainder picks the slot and the quotient the pass: with 9 arm slots, the
                // tenth decoration is slot 0 in pass 1.
                const size_t n = std::size(kArmSlots);
                BuildExtra(b, &p, kArmSlots[armSlot % n], ids, int(armSlot / n));
                ++armSlot;
            } else if (feature < features.size()) {
                BuildFeature(m, b, &p, features[feature++], ids);
            } else {
                const size_t n = std::size(kBodySlots);
                BuildExtra(b, &p, kBodySlots[bodySlot % n], ids, int(bodySlot / n));
                ++bodySlot;
            }
        }
        parts.push_back(std::move(p));
    }
    return parts;
}

ToolModelSurface SurfaceOf(int m, int colour, const std::string& texture) {
    const Style& s = kStyles[m];
    const Colour c = ColourOf(colour == 0 ? s.primary : colour == 1 ? s.secondary : s.accent);
    ToolModelSurface f;
    // Ids are 1 to 3 by colour and repeat from node to node.
    f.id = uint32_t(colour + 1);
    // Lit by ambient 1.3 and diffuse 0.8: a low ambient share keeps the shading.
    const float amb[4] = {c.r * 0.35f, c.g * 0.35f, c.b * 0.35f, 1};
    // At full light a channel of 1 gives 1.3 * 0.35 + 0.8 * 0.8 = 1.095, and turned away from the
    // light 0.455, so the shaded side is well under half as bright.
    const float dif[4] = {c.r * 0.8f, c.g * 0.8f, c.b * 0.8f, 1};
    std::copy(amb, amb + 4, f.ambient);
    std::copy(dif, dif + 4, f.diffuse);
    f.texture = texture;
    return f;
}

ToolModelNode NodeOf(int m, const Part& p, bool withSurfaces, bool firstBlockOnly) {
    ToolModelNode n;
    n.id = p.id;
    n.pose = p.rest;
    // The node still goes into the tree with its pose, so ids stay complete even where nothing is
    // drawn.
    if (!withSurfaces) return n;
    for (int c = 0; c < 3; ++c) {
        if (p.blocks[c].empty()) continue;
        ToolModelSurface f = SurfaceOf(m, c, MechModelTable[m][0]);
        f.blocks = p.blocks[c];
        // Lower levels draw one block a node: the first block of the first colour that has any.
        // The pelvis therefore keeps its cylinder and not its box, which makes the push order in
        // BuildCore matter.
        if (firstBlockOnly) f.blocks.resize(1);
        n.surfaces.push_back(f);
        if (firstBlockOnly) break;
    }
    return n;
}

// The tree below id, children in id order.
ToolModelNode Tree(int m, const std::vector<Part>& parts, uint32_t id, int level) {
    const Part* self = nullptr;
    for (const Part& p : parts)
        if (p.id == id) self = &p;
    // Level 1 keeps the full tree but draws only core parts, and level 2 also drops the other
    // nodes. The id must exist among the parts, or self stays null.
    const bool surfaces = level == 0 || self->core;
    ToolModelNode n = NodeOf(m, *self, surfaces, level >= 1);
    for (const Part& p : parts) {
        // The root names itself as parent, because parent defaults to 0; without the id test it
        // would become its own child and the recursion would not end.
        if (p.id == id || p.parent != id) continue;
        if (level >= 2 && !p.core) continue;
        // Dropping a node drops what hangs below it. At this level feet and weapons have only
        // decorations as children, and those are gone already.
        if (level >= 2 &&
            (p.role == kFootL || p.role == kFootR || p.role == kWeapon || p.role == kBladeL))
            continue;
        n.children.push_back(Tree(m, parts, p.id, level));
    }
    return n;
}

void TreeOrder(const ToolModelNode& n, std::vector<uint32_t>* out) {
    // Parents come before their children; ToolMechClip writes its tracks in this order.
    out->push_back(n.id);
    for (const ToolModelNode& c : n.children) TreeOrder(c, out);
}

// Angle offsets of a role in one key of a clip: {rx, ry, rz} and a lift of
// the root.
struct Delta {
    float rx = 0, ry = 0, rz = 0, lift = 0;
};

// Starts and stops with zero speed and maps 0 to 0, 0.5 to 0.5 and 1 to 1. It expects t within
// 0..1, and the callers clamp or split their time to match.
float Ease(float t) { return t * t * (3 - 2 * t); }

// The special action: blade and claw mechs slash with both arms, gun mechs
// raise the weapon and fire, mech 8 spins its glaive round.
Delta ActionDelta(int m, Role r, float t, float H) {
    Delta d;
    const Weapon w = kStyles[m].weapon;
    if (m == 8) {
        // A full turn ends facing the way it began, and the dip is zero at both ends, so the root
        // leaves and rejoins its pose without a jump.
        if (r == kPelvis) d.ry = 360.0f * Ease(t), d.lift = -H * 0.04f * std::sin(kPi * t);
        // The factor 1.5 finishes the arm's swing at t = 2/3, before the turn is over, and the min
        // holds it there.
        if (r == kUpperArmR) d.rz = -75.0f * std::sin(kPi * std::min(1.0f, t * 1.5f)), d.rx = -20;
        if (r == kUpperArmL) d.rz = 50.0f * std::sin(kPi * t);
        if (r == kThighL || r == kThighR) d.rx = -25.0f * std::sin(kPi * t);
        if (r == kShinL || r == kShinR) d.rx = 40.0f * std::sin(kPi * t);
        return d;
    }
    // The arm angle goes from 0 to 50 at t 0.3, to -110 at 0.6 and to -60 at the end. Each phase
    // starts at the value where the last one stopped, so changing one number means changing its
    // neighbour.
    if (w == kBlades || w == kClaws) {
        // Wind up, strike, recover.
        const float a = t < 0.3f ? 50.0f * Ease(t / 0.3f)
                        : t < 0.6f ? 50.0f - 160.0f * Ease((t - 0.3f) / 0.3f)
                                   : -110.0f + 50.0f * Ease((t - 0.6f) / 0.4f);
        // Both arms swing together and move away from the body with the size of the swing: 22
        // degrees at the strike's -110.
        if (r == kUpperArmR || r == kUpperArmL)
            d.rx = a, d.rz = (r == kUpperArmL ? 1 : -1) * 0.2f * std::fabs(a);
        if (r == kForeArmR || r == kForeArmL) d.rx = 15.0f * std::sin(kPi * t);
        if (r == kTorso) d.ry = 25.0f * std::sin(2 * kPi * t);
        return d;
    }
    // Aim, fire with a kick, hold.
    const float aim = -80.0f * Ease(std::min(1.0f, t / 0.3f));
    // The recoil lies between t 0.45 and 0.65, after the aim has settled at -80 at 0.3, and peaks
    // halfway with 12 degrees more: -92.
    const float kick = t > 0.45f && t < 0.65f ? -12.0f * std::sin(kPi * (t - 0.45f) / 0.2f) : 0.0f;
    if (r == kUpperArmR) d.rx = aim + kick;
    // Cancels the forearm's rest angle of -25, so the arm is straight once the aim is reached.
    if (r == kForeArmR) d.rx = 25.0f * Ease(std::min(1.0f, t / 0.3f));
    if (r == kUpperArmL) d.rx = aim * 0.4f;
    return d;
}

Delta ClipDelta(int m, int clip, Role r, int key, int keys, float H) {
    Delta d;
    // Divides by keys and not keys - 1: the last key stops one step short of a full cycle, so a
    // looping clip does not show the first pose twice.
    const float ph = 2 * kPi * float(key) / float(keys);
    const float s = std::sin(ph), c = std::cos(ph);
    const float side = SideOf(r);
    switch (clip) {
    case 0:  // running: legs and arms swing in opposition
        // The doubled phase dips the body twice a cycle, by up to 0.04 H, at the moments when the
        // legs are furthest apart.
        if (r == kPelvis) d.lift = -H * 0.02f * (1 - std::cos(2 * ph)), d.ry = 5 * s;
        if (r == kTorso) d.rx = 12, d.ry = -8 * s;
        if (r == kHead) d.rx = -10;
        if (r == kThighL || r == kThighR) d.rx = -34 * side * s;
        // Runs from 0 to 44 and never goes negative, so the knee bends only backwards. The cosine
        // sets it a quarter cycle off the thigh's sine.
        if (r == kShinL || r == kShinR) d.rx = 22 + 22 * side * c;
        if (r == kFootL || r == kFootR) d.rx = -10 * side * s;
        // Has the opposite sign to the thigh on the same side, so each arm swings against its leg.
        if (r == kUpperArmL || r == kUpperArmR) d.rx = 30 * side * s;
        if (r == kForeArmL || r == kForeArmR) d.rx = -15;
        break;
    case 1:  // after a reset: breathing, looking round
        if (r == kPelvis) d.lift = -H * 0.006f * (1 - c);
        if (r == kTorso) d.rx = 2 * s;
        if (r == kHead) d.ry = 14 * s;
        if (r == kUpperArmL || r == kUpperArmR) d.rx = 3 * s, d.rz = side * 2 * (1 - c);
        break;
    case 2:  // standing: the weapon arm ready
        if (r == kPelvis) d.lift = -H * 0.01f * (1 - c);
        if (r == kTorso) d.ry = 6 * s;
        if (r == kHead) d.rx = 5 * s;
        if (r == kUpperArmR) d.rx = -18 + 3 * s;
        if (r == kForeArmR) d.rx = -20;
        if (r == kShinL || r == kShinR) d.rx = 6;
        if (r == kThighL || r == kThighR) d.rx = -4;
        break;
    case 3:
        // Dividing by keys - 1 makes the last key land on t = 1, the end of the action. The clip
        // therefore needs at least two keys.
        return ActionDelta(m, r, float(key) / float(keys - 1), H);
    case 4:  // braking: leaning back, legs braced forward
        // Clips 4 to 6 have a single key, so these are fixed poses that use neither s nor c.
        if (r == kPelvis) d.lift = -H * 0.05f;
        if (r == kTorso) d.rx = -14;
        if (r == kThighL || r == kThighR) d.rx = -30;
        if (r == kShinL || r == kShinR) d.rx = 18;
        if (r == kUpperArmL || r == kUpperArmR) d.rx = 25, d.rz = side * 15;
        break;
    case 5:  // take-off: legs tucked, arms up
        if (r == kTorso) d.rx = 10;
        if (r == kThighL || r == kThighR) d.rx = -50;
        if (r == kShinL || r == kShinR) d.rx = 70;
        if (r == kUpperArmL || r == kUpperArmR) d.rx = -35, d.rz = side * 30;
        break;
    case 6:  // stunned: slumped
        if (r == kPelvis) d.lift = -H * 0.08f;
        if (r == kTorso) d.rx = 32;
        if (r == kHead) d.rx = 25;
        if (r == kThighL || r == kThighR) d.rx = -20;
        if (r == kShinL || r == kShinR) d.rx = 35;
        if (r == kUpperArmL || r == kUpperArmR) d.rx = 12, d.rz = side * 8;
        if (r == kForeArmL || r == kForeArmR) d.rx = 20;
        break;
    default:
        break;
    }
    return d;
}

// The index is the clip number of ClipDelta. Entries with 1 are still poses; more keys there would
// only repeat the same pose.
constexpr int kClipKeys[kMdlClips] = {24, 40, 30, 20, 1, 1, 1};

std::string PackTextureName(int m) { return std::string(MechModelTable[m][0]) + ".tex"; }

}  // namespace

int ToolMechNodeCount(int mech) { return mech >= 0 && mech < kToolMechs ? kStyles[mech].nodes : 0; }

ToolModel ToolMechModel(int mech, int level) {
    ToolModel model;
    // An unknown mech gives a model with no nodes, so callers that read nodes.front() must pass a
    // number in range.
    if (mech < 0 || mech >= kToolMechs) return model;
    const std::vector<Part> parts = BuildParts(mech);
    if (level >= 3) {
        const Body b = BodyOf(mech);
        // Copies the root for its id and rest pose and replaces its blocks, so the coarsest level
        // is one node with one box.
        Part whole = parts.front();
        whole.core = true;
        for (auto& blocks : whole.blocks) blocks.clear();
        // The origin is the hip, so the box moves down until it stands on the ground: for mech 0
        // its centre lies 35.5 - 34.08 = 1.42 above the hip.
        whole.blocks[0].push_back(Box(b.bw * 2, b.H, b.depth, {0, b.H * 0.5f - b.hip, 0}));
        model.nodes.push_back(NodeOf(mech, whole, true, true));
        return model;
    }
    model.nodes.push_back(Tree(mech, parts, 0, level));
    return model;
}

std::vector<ToolTrack> ToolMechClip(int mech, int clip) {
    std::vector<ToolTrack> tracks;
    if (mech < 0 || mech >= kToolMechs || clip < 0 || clip >= kMdlClips) return tracks;
    const std::vector<Part> parts = BuildParts(mech);
    const float H = BodyOf(mech).H;
    std::vector<uint32_t> order;
    // The level 0 tree holds all the parts, so each node gets a track, including those the lower
    // levels leave out.
    TreeOrder(Tree(mech, parts, 0, 0), &order);
    const int keys = kClipKeys[clip];
    for (uint32_t id : order) {
        const Part* p = nullptr;
        for (const Part& q : parts)
            if (q.id == id) p = &q;
        ToolTrack t;
        t.id = id;
        for (int k = 0; k < keys; ++k) {
            const Delta d = ClipDelta(mech, clip, p->role, k, keys, H);
            Transform x = p->rest;  // whole poses: the rest scale is kept in every key
            x.rotation[0] += d.rx;
            x.rotation[1] += d.ry;
            x.rotation[2] += d.rz;
            // The root's position is in the object's units, so its lift needs the same factor as
            // its rest height; unscaled, it would be off by that factor.
            x.position[1] += p->role == kPelvis ? d.lift * kRootScale : d.lift;
            t.keys.push_back(x);
        }
        tracks.push_back(t);
    }
    return tracks;
}

ToolImage ToolMechTexture(int mech) {
    // Light panels with dark seams, rivets and one hazard band: the material
    // colour tints it.
    const uint32_t n = 128;
    ToolImage img = ToolSolidImage(n, n, 0xFFFFFFFFu);
    for (uint32_t y = 0; y < n; ++y) {
        for (uint32_t x = 0; x < n; ++x) {
            // A repeating grain between 226 and 242; the mech number shifts it, so the textures
            // differ slightly.
            uint8_t v = uint8_t(226 + ((x * 7 + y * 13 + uint32_t(mech) * 5) % 17));
            // Four panels of 64 pixels, each with a two-pixel seam along its top and left edge and
            // a rivet near each corner.
            const uint32_t px = x % 64, py = y % 64;
            if (px < 2 || py < 2) v = 120;
            else if ((px == 6 || px == 57) && (py == 6 || py == 57)) v = 150;
            // Comes last so that the band also covers the upright seams. Its diagonal stripes
            // repeat every 16 pixels, which divides 128, so they continue across the texture's
            // left and right edges.
            if (y >= 100 && y < 112 && ((x + y) / 8) % 2 == 0) v = 170;
            uint8_t* p = &img.pixels[(y * n + x) * 4];
            p[0] = p[1] = p[2] = v;
            p[3] = 255;
        }
    }
    return img;
}

ToolPack ToolMechPack(int mech) {
    ToolPack pack;
    // Goes before each of the first three models but not before the fourth. No call passes a level
    // or clip number, so the order of these entries alone tells them apart and must not change.
    auto textureSet = [&] { ToolPackAddSkip(&pack, 0, 4); };
    textureSet();
    ToolPackAddModel(&pack, ToolMechModel(mech, 0));
    textureSet();
    ToolPackAddModel(&pack, ToolMechModel(mech, 1));
    textureSet();
    ToolPackAddModel(&pack, ToolMechModel(mech, 2));
    ToolPackAddModel(&pack, ToolMechModel(mech, 3));
    for (int c = 0; c < kMdlClips; ++c) ToolPackAddTracks(&pack, ToolMechClip(mech, c));
    ToolPackAddEnd(&pack);
    return pack;
}

int ToolMechTriangles(const ToolModel& model) {
    int tris = 0;
    // A std::function by name, because the lambda calls itself for the children.
    std::function<void(const ToolModelNode&)> count = [&](const ToolModelNode& n) {
        for (const ToolModelSurface& s : n.surfaces)
            for (const ToolModelBlock& b : s.blocks) {
                const int v = int(b.vertices.size() / (b.format == kToolFmtN3fV3f ? 6 : 8));
                // Mode 4 uses three vertices for each triangle; other modes count as strips or
                // fans, where each vertex after the second adds one. 36 vertices make 12 triangles
                // or 34. The max keeps blocks of fewer than two vertices from counting negative.
                tris += b.mode == 4 ? v / 3 : std::max(0, v - 2);
            }
        for (const ToolModelNode& c : n.children) count(c);
    };
    for (const ToolModelNode& n : model.nodes) count(n);
    return tris;
}

bool ToolWriteMechs(const std::string& root, std::vector<std::string>* written,
                    std::string* error) {
    for (int m = 0; m < kToolMechs; ++m) {
        const std::string name = MechModelTable[m][0];
        // The loader's maps must find every channel-1 id among the nodes.
        std::vector<uint32_t> ids;
        TreeOrder(ToolMechModel(m, 0).nodes.front(), &ids);
        std::sort(ids.begin(), ids.end());
        // After sorting, each id must equal its index, which rules out gaps and duplicates: 0, 1,
        // 3 fails at index 2. The check comes before this mech's files are written, but files of
        // earlier mechs stay.
        bool dense = ids.size() >= MdlChannelMapTable[m].length;
        for (size_t i = 0; i < ids.size(); ++i) dense = dense && ids[i] == i;
        if (!dense) {
            if (error) *error = name + ": node ids do not cover the channel map";
            return false;
        }
        const std::string pack = root + "/Data/MOD/" + name + ".mod";
        if (!ToolWritePack(pack, ToolMechPack(m))) {
            if (error) *error = "cannot write " + pack;
            return false;
        }
        const std::string tex = root + "/Data/TEX/" + PackTextureName(m);
        if (!ToolWriteTexture(tex, ToolMechTexture(m))) {
            if (error) *error = "cannot write " + tex;
            return false;
        }
        // Names are recorded relative to the Data folder, and only once both files of the mech are
        // written.
        if (written) {
            written->push_back("MOD/" + name + ".mod");
            written->push_back("TEX/" + PackTextureName(m));
        }
    }
    return true;
}
