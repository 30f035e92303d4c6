// Race sound control.
#pragma once

void SeStopAll();
void SeStopMusic();
