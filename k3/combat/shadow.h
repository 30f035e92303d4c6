// A soft shadow quad under every racer, following the road surface.
#pragma once

struct RaceContext;
struct TextureSet;

// Loads the shadow set only when it is not loaded (a replay sets up again).
void ShadowInit(RaceContext* context);
void ShadowExit();
void ShadowDraw();

// Test reads.
const RaceContext* ShadowGetContext();
const TextureSet* ShadowGetTexSet();
// Calls since program start.
int ShadowGetDrawCount();
