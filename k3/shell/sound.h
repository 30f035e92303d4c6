// Sound device set-up and the sound tables.
#pragma once

struct PlatWindow;

void SysInitSound(PlatWindow* window);
void SysExitSound();
