// Debug text and 2-D overlays.
#pragma once

bool OvlLoadFont();
void OvlFreeFont();
