// Special weapons, types 7 to 11: spin shots, fan shots, cluster shot, bending beams.
#include "k3/combat/spc.h"

#include "k3/combat/wpn.h"

// ---- stand-ins until they land: no object is made ------------------------------------

bool SpcIsReadyShots(const WeaponObject*) { return false; }
WeaponObject* SpcCreateSpinShots(int32_t) { return nullptr; }
void SpcFireSpinShots(WeaponObject*) {}
void SpcUpdateSpinShots(WeaponObject*) {}
void SpcDrawSpinShots(WeaponObject*) {}
WeaponObject* SpcCreateFanShots(int32_t) { return nullptr; }
void SpcFireFanShots(WeaponObject*) {}
void SpcUpdateFanShots(WeaponObject*) {}
void SpcDrawFanShots(WeaponObject*) {}
WeaponObject* SpcCreateClusterShot(int32_t) { return nullptr; }
void SpcFireClusterShot(WeaponObject*) {}
void SpcUpdateClusterShot(WeaponObject*) {}
void SpcDrawClusterShot(WeaponObject*) {}
WeaponObject* SpcCreateBendBeamA(int32_t) { return nullptr; }
void SpcFireBendBeamA(WeaponObject*) {}
void SpcUpdateBendBeamA(WeaponObject*) {}
void SpcDrawBendBeamA(WeaponObject*) {}
WeaponObject* SpcCreateBendBeamB(int32_t) { return nullptr; }
void SpcFireBendBeamB(WeaponObject*) {}
void SpcUpdateBendBeamB(WeaponObject*) {}
void SpcDrawBendBeamB(WeaponObject*) {}
