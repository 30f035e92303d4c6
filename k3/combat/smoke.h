// Dust puffs that a fast racer kicks up behind it.
#pragma once

#include <cstdint>

#include "gwlib/src/prim.h"

struct RaceContext;
struct Texture;

inline constexpr int kSmokeRacers = 10;
inline constexpr int kSmokePuffs = 15;  // per racer

struct SmokePuff {
    int32_t age;    // 0 free, else 1..16
    int32_t steps;  // since the puff started
    float origin[3];
    Sprite sprite;
    float depthKey;
    SmokePuff* next;  // the draw list
};

void SmokeInit(RaceContext* context);
// Clears every puff (replay start).
void SmokeClear();
void SmokeExit();
// Once per race step for every racer.
void SmokeUpdate(int racer);
void SmokeDraw();

void SmokeStartPuff(SmokePuff* puff);
void SmokeStepPuff(SmokePuff* puff);
// Into the list kept in descending depth key; before the first entry whose
// key is not greater.
void SmokeInsertSorted(SmokePuff** head, SmokePuff* puff);
void SmokeClearPuffs();

// Test reads.
const RaceContext* SmokeGetContext();
const Texture* SmokeGetTexture();
// Racer 0..9, puff 0..14; null outside.
const SmokePuff* SmokeGetPuff(int racer, int puff);
int SmokeCountLive(int racer);
// The head of the list the last draw built.
const SmokePuff* SmokeGetDrawList();
// Calls since program start.
int SmokeGetDrawCount();
