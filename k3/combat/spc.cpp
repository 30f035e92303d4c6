#include "k3/combat/spc.h"

#include "gwlib/src/mth.h"
#include "k3/race/geom.h"

void SpcIntersectSegmentPlane(float out[3], const float a[3], const float b[3], const float wallHit[6]) {
    const float* n = wallHit + 3;
    const float plane[4] = {n[0], n[1], n[2], -MthDot3(n, wallHit)};
    // A parallel segment leaves no crossing; the wall test's own point stands in.
    if (!GeoIntersectSegmentPlane(plane, a, b, out))
        for (int k = 0; k < 3; ++k) out[k] = wallHit[k];
}
