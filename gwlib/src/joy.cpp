// Placeholder: joysticks are not built yet; no device ever opens.
#include "gwlib/src/joy.h"

int JoyInit(PlatWindow* window, uint16_t* padType, int) {
    if (!window || !padType) return -3;
    *padType = 0;
    return -1;
}

void JoyExit(int) {}

JoyState* JoyRead(int) { return nullptr; }

bool JoyIsOpen(int) { return false; }

void JoyClearState(JoyState* s) {
    if (!s) return;
    s->x = s->y = s->z = s->rz = 0;
    s->pov = 0;
    s->held = 0;
    s->notHeld = 0xFFFFFFFFu;
    s->pressed = s->released = 0;
}
