// 2-D and 3-D primitives and sprites.
#pragma once

// Marks the projection as the 3-D one, so the next 2-D call sets its own.
void PrimSet3DMode();
