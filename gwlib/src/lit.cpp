/*
 * Manages the fixed-function GL lights as slots and animates them from keyframe tracks. LitInit
 * must run first with a GL context, since no slot is in range before it. Setters change only the
 * stored light; LitApply sends an enabled one to GL. A track gets its slot from LitCreateHandle,
 * and LitApplyTrack blends two neighbouring keys into that slot and applies it. The reader at the
 * end builds track tables from a file, and LitFreeTracks releases them.
 */
#include "gwlib/src/lit.h"

#include <GL/gl.h>

#include <cmath>
#include <cstring>
#include <new>

#include "gwlib/src/bytes.h"
#include "gwlib/src/gfx.h"
#include "platform/plat.h"

namespace {
// The state goes from free to allocated to enabled and back; LitEnable and LitDisable ignore a
// slot that is not in the state they expect.
struct LightSlot {
    uint32_t state;
    Light light;
};

// GL divides by the attenuation, so the constant term starts at 1.
constexpr Light kDefaultLight = {
    kLitDirectional, {1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 0}, {0, 0, -1}, 0, 0,
    1,               0,            0,            {0, 0, 0},    {0, 0, 0},
};

LightSlot g_slots[kLitSlots];
// Slot numbers run below this count, which stays 0 until LitInit.
int g_usable = 0;

bool InRange(int slot) { return slot >= 0 && slot < g_usable; }

void Set3(float* dst, float x, float y, float z) {
    dst[0] = x;
    dst[1] = y;
    dst[2] = z;
}
void Add3(float* dst, float x, float y, float z) {
    dst[0] += x;
    dst[1] += y;
    dst[2] += z;
}

// Applies op to field of the slot's light when the slot is in range.
template <typename Op>
void WithLight(int slot, Op op) {
    // Checks the range but not the state, so a free slot can be written too; LitCreate overwrites
    // whatever it held.
    if (Light* l = LitGetSlot(slot)) op(*l);
}

float Lerp(float a, float b, float f) { return a + (b - a) * f; }
// Blends three components only; a fourth, such as alpha, keeps the value already in dst.
void LerpRgb(float* dst, const float* a, const float* b, float f) {
    for (int i = 0; i < 3; ++i) dst[i] = Lerp(a[i], b[i], f);
}
}  // namespace

void LitInit() {
    for (LightSlot& s : g_slots) s.state = kLitFree;
    // Starts at 0 so that a query which writes nothing leaves no slot usable.
    GLint n = 0;
    glGetIntegerv(GL_MAX_LIGHTS, &n);
    g_usable = n < kLitSlots ? (n > 0 ? n : 0) : kLitSlots;
}

int LitCreate(uint8_t type) {
    if (type > kLitSpot) return -1;
    const int slot = LitAllocSlot();
    if (slot < 0) return -1;
    g_slots[slot].light = kDefaultLight;
    // Runs after the defaults are copied, because it adjusts the position's w and the cutoff to
    // the type.
    LitSetType(slot, type);
    return slot;
}

void LitDestroy(int slot) {
    if (!InRange(slot) || g_slots[slot].state == kLitFree) return;
    // Turns the GL light off first; once the slot is marked free, LitDisable would ignore it.
    LitDisable(slot);
    g_slots[slot].state = kLitFree;
}

void LitEnable(int slot) {
    if (!InRange(slot) || g_slots[slot].state != kLitAllocated) return;
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0 + slot);
    g_slots[slot].state = kLitEnabled;
}

void LitDisable(int slot) {
    if (!InRange(slot) || g_slots[slot].state != kLitEnabled) return;
    glDisable(GL_LIGHT0 + slot);
    g_slots[slot].state = kLitAllocated;
    // GL_LIGHTING is shared, so it goes off only with the last enabled slot.
    for (int i = 0; i < g_usable; ++i)
        if (g_slots[i].state == kLitEnabled) return;
    glDisable(GL_LIGHTING);
}

void LitApply(int slot) {
    if (!InRange(slot) || g_slots[slot].state != kLitEnabled) return;
    const Light& l = g_slots[slot].light;
    const GLenum gl = GL_LIGHT0 + slot;
    // GL transforms a light's position and spot direction by the modelview matrix current at the
    // call, so the view must already be loaded. The light's own transform is pushed on top for
    // these calls only.
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glTranslatef(l.translate[0], l.translate[1], l.translate[2]);
    // GL applies the last call first: the light is turned about y, then x, then z, and moved last.
    // Angles are in degrees.
    glRotatef(l.rotate[2], 0, 0, 1);
    glRotatef(l.rotate[0], 1, 0, 0);
    glRotatef(l.rotate[1], 0, 1, 0);
    glLightfv(gl, GL_AMBIENT, l.ambient);
    glLightfv(gl, GL_DIFFUSE, l.diffuse);
    glLightfv(gl, GL_SPECULAR, l.specular);
    // A spot falls through to share the attenuation calls. Directional lights skip them, as GL
    // does not attenuate a light whose w is 0.
    switch (l.type) {
    case kLitSpot:
        glLightfv(gl, GL_SPOT_DIRECTION, l.spotDirection);
        glLightf(gl, GL_SPOT_EXPONENT, l.spotExponent);
        glLightf(gl, GL_SPOT_CUTOFF, l.spotCutoff);
        [[fallthrough]];
    case kLitPoint:
        glLightf(gl, GL_CONSTANT_ATTENUATION, l.constantAttenuation);
        glLightf(gl, GL_LINEAR_ATTENUATION, l.linearAttenuation);
        glLightf(gl, GL_QUADRATIC_ATTENUATION, l.quadraticAttenuation);
        break;
    case kLitDirectional: break;
    // Pops before leaving so the matrix stack stays balanced.
    default: glPopMatrix(); return;
    }
    glLightfv(gl, GL_POSITION, l.position);
    glPopMatrix();
}

void LitSetType(int slot, uint8_t type) {
    static constexpr float kW[3] = {0, 1, 1};
    static constexpr float kCutoff[3] = {180, 180, 90};
    // The tables are indexed by type, so this test must come first. In GL, w 0 makes a light
    // directional, cutoff 180 means no cone, and 90 is the widest cone.
    if (type > kLitSpot) return;
    WithLight(slot, [&](Light& l) {
        l.type = type;
        l.position[3] = kW[type];
        l.spotCutoff = kCutoff[type];
    });
}

// The colour setters leave alpha as it was. Nothing reaches GL until LitApply.
void LitSetAmbient(int slot, float r, float g, float b) {
    WithLight(slot, [&](Light& l) { Set3(l.ambient, r, g, b); });
}
void LitSetDiffuse(int slot, float r, float g, float b) {
    WithLight(slot, [&](Light& l) { Set3(l.diffuse, r, g, b); });
}
void LitSetSpecular(int slot, float r, float g, float b) {
    WithLight(slot, [&](Light& l) { Set3(l.specular, r, g, b); });
}
// Leaves w alone, since LitSetType owns it.
void LitSetPosition(int slot, float x, float y, float z) {
    WithLight(slot, [&](Light& l) { Set3(l.position, x, y, z); });
}
void LitSetSpotDirection(int slot, float x, float y, float z) {
    WithLight(slot, [&](Light& l) { Set3(l.spotDirection, x, y, z); });
}
void LitSetSpotExponent(int slot, float value) {
    WithLight(slot, [&](Light& l) { l.spotExponent = value; });
}
void LitSetSpotCutoff(int slot, float value) {
    WithLight(slot, [&](Light& l) { l.spotCutoff = value; });
}
void LitSetAttenuation(int slot, float constant, float linear, float quadratic) {
    WithLight(slot, [&](Light& l) {
        l.constantAttenuation = constant;
        l.linearAttenuation = linear;
        l.quadraticAttenuation = quadratic;
    });
}
void LitSetTranslate(int slot, float x, float y, float z) {
    WithLight(slot, [&](Light& l) { Set3(l.translate, x, y, z); });
}
void LitSetRotate(int slot, float x, float y, float z) {
    WithLight(slot, [&](Light& l) { Set3(l.rotate, x, y, z); });
}
// The Add functions accumulate in the stored light, without limiting the sum.
void LitAddAmbient(int slot, float x, float y, float z) {
    WithLight(slot, [&](Light& l) { Add3(l.ambient, x, y, z); });
}
void LitAddDiffuse(int slot, float x, float y, float z) {
    WithLight(slot, [&](Light& l) { Add3(l.diffuse, x, y, z); });
}
void LitAddSpecular(int slot, float x, float y, float z) {
    WithLight(slot, [&](Light& l) { Add3(l.specular, x, y, z); });
}
void LitAddPosition(int slot, float x, float y, float z) {
    WithLight(slot, [&](Light& l) { Add3(l.position, x, y, z); });
}
void LitAddSpotDirection(int slot, float x, float y, float z) {
    WithLight(slot, [&](Light& l) { Add3(l.spotDirection, x, y, z); });
}
void LitAddTranslate(int slot, float x, float y, float z) {
    WithLight(slot, [&](Light& l) { Add3(l.translate, x, y, z); });
}
void LitAddRotate(int slot, float x, float y, float z) {
    WithLight(slot, [&](Light& l) { Add3(l.rotate, x, y, z); });
}

// Replaces the whole light, including type, w and cutoff, so the caller's copy must already agree
// with itself.
void LitSetLight(int slot, const Light* light) {
    if (light) WithLight(slot, [&](Light& l) { l = *light; });
}
void LitGetLight(int slot, Light* out) {
    if (out) WithLight(slot, [&](Light& l) { *out = l; });
}

// Claims the lowest free slot but leaves its old light values; LitCreate fills in the defaults.
int LitAllocSlot() {
    for (int i = 0; i < g_usable; ++i) {
        if (g_slots[i].state == kLitFree) {
            g_slots[i].state = kLitAllocated;
            return i;
        }
    }
    return -1;
}

Light* LitGetSlot(int slot) { return InRange(slot) ? &g_slots[slot].light : nullptr; }

// Changes the record only and makes no GL call.
void LitSetSlotState(int slot, uint32_t state) {
    if (InRange(slot)) g_slots[slot].state = state;
}
int LitGetSlotState(int slot) { return InRange(slot) ? int(g_slots[slot].state) : -1; }
int LitGetUsableCount() { return g_usable; }

// Types above kLitSpot, as well as a full table, give -1, which the slot functions ignore as out
// of range.
void LitCreateHandle(LightTrack* track) {
    if (!track) return;
    track->slot = track->type <= kLitSpot ? LitCreate(uint8_t(track->type)) : -1;
}

void LitDestroyHandle(LightTrack* track) {
    if (!track || track->slot == -1) return;
    LitDestroy(track->slot);
    // Makes a second destroy do nothing, even if the slot has since gone to another light.
    track->slot = -1;
}

void LitEnableHandle(LightTrack* track) {
    if (track && track->type != kLitTrackAmbient) LitEnable(track->slot);
}
void LitDisableHandle(LightTrack* track) {
    if (track && track->type != kLitTrackAmbient) LitDisable(track->slot);
}

// The whole part of t picks a key and the fraction blends towards the next, the last leading back
// to the first. With 4 keys, t = 7.25 takes key 3 and moves a quarter of the way to key 0.
void LitApplyTrack(const LightTrack* track, float t) {
    if (!track || !track->keys || track->keyCount == 0 || !std::isfinite(t)) return;
    // Times far outside the int range are taken modulo the key count like any other.
    const double whole = std::trunc(double(t));
    const float frac = float(double(t) - whole);
    // The remainder is taken first because converting a double beyond the int64 range is
    // undefined.
    const uint32_t i = uint32_t(int64_t(std::fmod(whole, 4294967296.0)));
    const uint32_t k = i % track->keyCount;
    const uint32_t n = k + 1 == track->keyCount ? 0 : k + 1;
    const LightTrackKey& a = track->keys[k];
    const LightTrackKey& b = track->keys[n];
    // An ambient track sets the scene's ambient colour and needs no slot. Its alpha comes from the
    // first key unblended.
    if (track->type == kLitTrackAmbient) {
        float c[4] = {a.ambient[0], a.ambient[1], a.ambient[2], a.ambient[3]};
        if (frac != 0.0f) LerpRgb(c, a.ambient, b.ambient, frac);
        GfxSetAmbient(c);
        return;
    }
    // Also guards the index below: an out-of-range slot reports -1, which never equals enabled.
    if (LitGetSlotState(track->slot) != int(kLitEnabled)) return;
    Light& l = g_slots[track->slot].light;
    const float f = frac;
    std::memcpy(l.ambient, a.ambient, sizeof l.ambient);
    std::memcpy(l.diffuse, a.diffuse, sizeof l.diffuse);
    std::memcpy(l.specular, a.specular, sizeof l.specular);
    Set3(l.position, a.position[0], a.position[1], a.position[2]);
    Set3(l.spotDirection, a.spotDirection[0], a.spotDirection[1], a.spotDirection[2]);
    l.spotExponent = a.spotExponent;
    l.spotCutoff = a.spotCutoff;
    l.linearAttenuation = a.linearAttenuation;
    // Keys carry only the linear term, so the other two are reset on every call.
    l.constantAttenuation = 1.0f;
    l.quadraticAttenuation = 0.0f;
    if (f != 0.0f) {
        LerpRgb(l.ambient, a.ambient, b.ambient, f);
        LerpRgb(l.diffuse, a.diffuse, b.diffuse, f);
        LerpRgb(l.specular, a.specular, b.specular, f);
        LerpRgb(l.position, a.position, b.position, f);
        LerpRgb(l.spotDirection, a.spotDirection, b.spotDirection, f);
        l.spotCutoff = Lerp(a.spotCutoff, b.spotCutoff, f);
        l.spotExponent = Lerp(a.spotExponent, b.spotExponent, f);
        l.linearAttenuation = Lerp(a.linearAttenuation, b.linearAttenuation, f);
    }
    LitApply(track->slot);
}

namespace {
// The size of one stored key: 4 header, 12 position, 4 unused, 12 direction, 48 for three colours
// and 12 for three floats. DecodeKey's offsets follow this layout.
constexpr size_t kKeyBytes = 92;

// Reads n bytes while that many are left.
bool ReadBytes(FILE* f, unsigned char* b, size_t n, uint64_t* left) {
    // Checks the budget before reading, so a failure there leaves the file position alone.
    if (*left < n || std::fread(b, 1, n, f) != n) return false;
    *left -= n;
    return true;
}

void DecodeFloats(float* out, const unsigned char* b, int n) {
    for (int i = 0; i < n; ++i) out[i] = BytesF32(b + 4 * i);
}

LightTrackKey DecodeKey(const unsigned char* b) {
    LightTrackKey k;
    k.header = BytesU32(b);
    DecodeFloats(k.position, b + 4, 3);
    k.unused = BytesU32(b + 16);
    DecodeFloats(k.spotDirection, b + 20, 3);
    DecodeFloats(k.ambient, b + 32, 4);
    DecodeFloats(k.diffuse, b + 48, 4);
    DecodeFloats(k.specular, b + 64, 4);
    k.spotCutoff = BytesF32(b + 80);
    k.spotExponent = BytesF32(b + 84);
    k.linearAttenuation = BytesF32(b + 88);
    return k;
}
}  // namespace

// Needs a seekable file: it measures the bytes from the current place to the end, and that budget
// bounds the counts read below.
LightTrack* LitReadTracks(FILE* f) {
    if (!f) return nullptr;
    const long here = std::ftell(f);
    if (here < 0 || std::fseek(f, 0, SEEK_END) != 0) return nullptr;
    const long end = std::ftell(f);
    if (end < here || std::fseek(f, here, SEEK_SET) != 0) return nullptr;
    uint64_t left = uint64_t(end - here);
    unsigned char b[kKeyBytes];
    if (!ReadBytes(f, b, 4, &left)) return nullptr;
    const uint32_t n = BytesU32(b);
    // Every track needs at least its 12-byte head.
    if (n == 0 || n > left / 12) return nullptr;
    // The braces null the key pointers, so LitFreeTracks can release a partly filled table.
    LightTrack* tracks = new (std::nothrow) LightTrack[n]{};
    if (!tracks) return nullptr;
    tracks[0].trackCount = n;
    for (uint32_t i = 0; i < n; ++i) {
        LightTrack& t = tracks[i];
        bool ok = ReadBytes(f, b, 12, &left);
        if (ok) {
            t = {BytesI32(b), BytesU32(b + 4), BytesU32(b + 8), nullptr, n};
            // Bounds the count before allocating: 200 bytes left allow at most 2 keys. Refusing 0
            // keys also keeps the modulo in LitApplyTrack valid.
            ok = t.type <= kLitTrackAmbient && t.keyCount > 0 && t.keyCount <= left / kKeyBytes;
        }
        if (ok) {
            t.keys = new (std::nothrow) LightTrackKey[t.keyCount];
            ok = t.keys != nullptr;
        }
        for (uint32_t k = 0; ok && k < t.keyCount; ++k) {
            ok = ReadBytes(f, b, kKeyBytes, &left);
            if (ok) t.keys[k] = DecodeKey(b);
        }
        if (!ok) {
            LitFreeTracks(tracks);
            return nullptr;
        }
    }
    return tracks;
}

LightTrack* LitLoadTrackFile(const char* path) {
    FILE* f = PlatOpenFile(path, "rb");
    if (!f) return nullptr;
    LightTrack* t = LitReadTracks(f);
    std::fclose(f);
    return t;
}

// Takes the start of the table, since the count is read from its first track. The keys go first,
// as they are reached through the table.
void LitFreeTracks(LightTrack* tracks) {
    if (!tracks) return;
    for (uint32_t i = 0; i < tracks[0].trackCount; ++i) delete[] tracks[i].keys;
    delete[] tracks;
}
