// Ghost and replay recorder.
#pragma once

// 1 when the file opened and was read into the recorder, else 0.
int GhostReadFile(const char* path);
