// The race camera.
#pragma once

#include <cstdint>

struct RaceContext;

void RcamSetDefaultProjection();
void RcamInit(RaceContext* context);
void RcamUpdateFollow(int camera);
void RcamApplyView(int camera);
void RcamResetOffsets(int camera);
// 0 draw the racer at that point, 6 do not.
int32_t RcamGetLodLevel(int viewport, const float point[3], const float heading[3]);
// Viewport number 1..count (1-based) of a layout of count 1 or 2.
void RcamSetViewport(int32_t count, int32_t number);
