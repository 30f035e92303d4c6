// The race camera.
#pragma once

void RcamSetDefaultProjection();
