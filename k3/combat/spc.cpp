#include "k3/combat/spc.h"

#include "gwlib/src/mth.h"
#include "k3/combat/wpn.h"
#include "k3/race/geom.h"

void SpcIntersectSegmentPlane(float out[3], const float a[3], const float b[3], const float wallHit[6]) {
    const float* n = wallHit + 3;
    const float plane[4] = {n[0], n[1], n[2], -MthDot3(n, wallHit)};
    // A parallel segment leaves no crossing; the wall test's own point stands in.
    if (!GeoIntersectSegmentPlane(plane, a, b, out))
        for (int k = 0; k < 3; ++k) out[k] = wallHit[k];
}

// ---- types 4 to 6 (stand-ins until they land: no object is made) -------------------

bool SpcIsReady(const WeaponObject* object) {
    if (!object) return false;
    if (object->type >= 7 && object->type <= 11) return SpcIsReadyShots(object);
    return false;
}
WeaponObject* SpcCreateMissileVolley(int32_t) { return nullptr; }
void SpcFireMissileVolley(WeaponObject*) {}
void SpcUpdateMissileVolley(WeaponObject*) {}
void SpcDrawMissileVolley(WeaponObject*) {}
WeaponObject* SpcCreateRocketSwarm(int32_t) { return nullptr; }
void SpcFireRocketSwarm(WeaponObject*) {}
void SpcUpdateRocketSwarm(WeaponObject*) {}
void SpcDrawRocketSwarm(WeaponObject*) {}
WeaponObject* SpcCreateGroundShot(int32_t) { return nullptr; }
void SpcFireGroundShot(WeaponObject*) {}
void SpcUpdateGroundShot(WeaponObject*) {}
void SpcDrawGroundShot(WeaponObject*) {}
