// The GL context of the program's one window, the frame, the clear colour and
// the global ambient light.
#pragma once

struct PlatWindow;
struct PlatGLContext;

void GfxInit(PlatWindow* window);
void GfxExit(PlatWindow* window);
void GfxGetClientSize(int* width, int* height);
void GfxGetWindowSize(int* width, int* height);
PlatWindow* GfxGetWindow();
PlatGLContext* GfxGetDC();
void GfxClear();
void GfxClearDepth();
void GfxClearColorBuffer();
void GfxEndFrame();
void GfxSetClearColor(float r, float g, float b, float a);
void GfxSetClearColorArray(const float c[4]);
void GfxGetClearColor(float out[4]);
void GfxSetAmbient(const float c[4]);
void GfxSetAmbientRgba(float r, float g, float b, float a);
void GfxGetAmbient(float out[4]);
