// Special weapons: the shared wall-plane crossing.
#pragma once

// The point where the line through a and b crosses the plane of a wall hit
// (hit point x, y, z, then the plane normal); the hit point itself when the
// segment runs parallel to the plane.
void SpcIntersectSegmentPlane(float out[3], const float a[3], const float b[3], const float wallHit[6]);
