// The water of course id 10: a scrolling translucent plane, a waterfall and
// the foam at its foot.
#pragma once

struct RaceContext;
struct TextureSet;

void WaterInit(RaceContext* context);
void WaterExit();
// Every viewport pass of course id 10.
void WaterDraw();

// Test reads.
const RaceContext* WaterGetContext();
const TextureSet* WaterGetTexSet();
// Texture v offset of the plane, 0..1; never reset.
float WaterGetScroll();
// Calls since program start.
int WaterGetDrawCount();
int WaterGetExitCount();
