// Primary weapons: rapid shot (type 1), twin bolt (type 2), held beam (type 3).
#pragma once

#include <cstdint>

struct WeaponObject;

// Each create allocates the type's record for the owner racer; null when memory runs out.
WeaponObject* PriCreateRapidShot(int32_t racer);
void PriFireRapidShot(WeaponObject* object);
void PriReleaseRapidShot(WeaponObject* object);
void PriUpdateRapidShot(WeaponObject* object);
void PriDrawRapidShot(WeaponObject* object);
void PriHookRapidShot(WeaponObject* object);

WeaponObject* PriCreateTwinBolt(int32_t racer);
void PriFireTwinBolt(WeaponObject* object);
void PriReleaseTwinBolt(WeaponObject* object);
void PriUpdateTwinBolt(WeaponObject* object);
void PriDrawTwinBolt(WeaponObject* object);
void PriHookTwinBolt(WeaponObject* object);

WeaponObject* PriCreateBeam(int32_t racer);
void PriFireBeam(WeaponObject* object);
void PriReleaseBeam(WeaponObject* object);
void PriUpdateBeam(WeaponObject* object);
void PriDrawBeam(WeaponObject* object);
