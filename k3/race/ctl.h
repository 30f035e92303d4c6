// Pad polling and racer control.
#pragma once

// False when the five-button combination ends the frame, else true.
bool CtlPollPads();
// The menu input code of pads 0 to 3 this frame.
int CtlReadMenuAnyPad();
