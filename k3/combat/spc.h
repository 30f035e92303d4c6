// Special weapons, types 4 to 11, and the shared wall-plane crossing.
#pragma once

#include <cstdint>

struct WeaponObject;

// The point where the line through a and b crosses the plane of a wall hit
// (hit point x, y, z, then the plane normal); the hit point itself when the
// segment runs parallel to the plane.
void SpcIntersectSegmentPlane(float out[3], const float a[3], const float b[3], const float wallHit[6]);

// May a special object of types 4 to 11 fire now (nothing of it still in flight).
bool SpcIsReady(const WeaponObject* object);
// The same for types 7 to 11, whose records live with their code (spc_shots.cpp).
bool SpcIsReadyShots(const WeaponObject* object);

// Each create allocates the type's record for the owner racer; null when memory runs out.
WeaponObject* SpcCreateMissileVolley(int32_t racer);  // type 4
void SpcFireMissileVolley(WeaponObject* object);
void SpcUpdateMissileVolley(WeaponObject* object);
void SpcDrawMissileVolley(WeaponObject* object);

WeaponObject* SpcCreateRocketSwarm(int32_t racer);  // type 5
void SpcFireRocketSwarm(WeaponObject* object);
void SpcUpdateRocketSwarm(WeaponObject* object);
void SpcDrawRocketSwarm(WeaponObject* object);

WeaponObject* SpcCreateGroundShot(int32_t racer);  // type 6
void SpcFireGroundShot(WeaponObject* object);
void SpcUpdateGroundShot(WeaponObject* object);
void SpcDrawGroundShot(WeaponObject* object);

WeaponObject* SpcCreateSpinShots(int32_t racer);  // type 7
void SpcFireSpinShots(WeaponObject* object);
void SpcUpdateSpinShots(WeaponObject* object);
void SpcDrawSpinShots(WeaponObject* object);

WeaponObject* SpcCreateFanShots(int32_t racer);  // type 8
void SpcFireFanShots(WeaponObject* object);
void SpcUpdateFanShots(WeaponObject* object);
void SpcDrawFanShots(WeaponObject* object);

WeaponObject* SpcCreateClusterShot(int32_t racer);  // type 9
void SpcFireClusterShot(WeaponObject* object);
void SpcUpdateClusterShot(WeaponObject* object);
void SpcDrawClusterShot(WeaponObject* object);

WeaponObject* SpcCreateBendBeamA(int32_t racer);  // type 10, with the sweep
void SpcFireBendBeamA(WeaponObject* object);
void SpcUpdateBendBeamA(WeaponObject* object);
void SpcDrawBendBeamA(WeaponObject* object);

WeaponObject* SpcCreateBendBeamB(int32_t racer);  // type 11, without the sweep
void SpcFireBendBeamB(WeaponObject* object);
void SpcUpdateBendBeamB(WeaponObject* object);
void SpcDrawBendBeamB(WeaponObject* object);
