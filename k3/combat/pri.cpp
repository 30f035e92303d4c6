#include "k3/combat/pri.h"

// Stand-ins until the primary weapons land: no object is made.
WeaponObject* PriCreateRapidShot(int32_t) { return nullptr; }
void PriFireRapidShot(WeaponObject*) {}
void PriReleaseRapidShot(WeaponObject*) {}
void PriUpdateRapidShot(WeaponObject*) {}
void PriDrawRapidShot(WeaponObject*) {}
void PriHookRapidShot(WeaponObject*) {}
WeaponObject* PriCreateTwinBolt(int32_t) { return nullptr; }
void PriFireTwinBolt(WeaponObject*) {}
void PriReleaseTwinBolt(WeaponObject*) {}
void PriUpdateTwinBolt(WeaponObject*) {}
void PriDrawTwinBolt(WeaponObject*) {}
void PriHookTwinBolt(WeaponObject*) {}
WeaponObject* PriCreateBeam(int32_t) { return nullptr; }
void PriFireBeam(WeaponObject*) {}
void PriReleaseBeam(WeaponObject*) {}
void PriUpdateBeam(WeaponObject*) {}
void PriDrawBeam(WeaponObject*) {}
