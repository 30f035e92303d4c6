// Model objects, math in degrees and display objects, as game code sees them.
#pragma once

#include <cstdint>

struct ModelObject;
struct ModelNode;
struct TrackTable;
struct BlendPose;
struct TextureSet;

// A drawable of the course: its kind picks static, keyframed or morph drawing.
struct DisplayObject {
    int32_t kind;        // 1..12; other kinds draw nothing
    float time;          // animation time of the keyframed kinds
    TextureSet* textureSet;
    ModelObject* model;
    TrackTable* tracksA;
    TrackTable* tracksB;
};

// Draw modes: 6 draws through the compiled lists; every other mode draws alike.
inline constexpr int kPfDrawLists = 6;

// Model objects.
ModelNode* PfFindModelNode(ModelObject* model, const char* path);
void PfDrawModel(int mode, ModelObject* model);
void PfDrawModelAnimated(int mode, ModelObject* model, TrackTable* tracks, float time);
void PfDrawModelBlended(int mode, ModelObject* model, const BlendPose* pose, float factor);
void PfDrawModelMorph(int mode, ModelObject* model, TrackTable* tracks, TrackTable* tracksB, float time);
void PfSetModelNodeRotation(ModelNode* node, float x, float y, float z);
void PfSetObjectPos(ModelObject* model, float x, float y, float z);
void PfSetObjectRot(ModelObject* model, float x, float y, float z);
void PfSetObjectScale(ModelObject* model, float x, float y, float z);
void PfAddObjectPos(ModelObject* model, float x, float y, float z);
void PfAddObjectRot(ModelObject* model, float x, float y, float z);
void PfAddObjectScale(ModelObject* model, float x, float y, float z);
void PfGetObjectPos(const ModelObject* model, float* x, float* y, float* z);
void PfGetObjectRot(const ModelObject* model, float* x, float* y, float* z);
void PfGetObjectScale(const ModelObject* model, float* x, float* y, float* z);
// The node's current pose position and scale.
void PfGetObjectWorldPos(const ModelNode* node, float* x, float* y, float* z);
void PfGetObjectWorldVec(const ModelNode* node, float* x, float* y, float* z);
void PfSetObjectFlagsAll(ModelNode* node);
void PfFreeModel(ModelObject* model);
void PfFreeTracks(TrackTable* tracks);

// Hooks the drawing code calls at fixed places; they do nothing.
void PfPrepareModel(void* model, int a, int b);
void PfBeginPartDraw();
void PfEndPartDraw();
void PfDrawHookA();
void PfDrawHookB();
void PfStubEmptyC();
void PfStubEmptyD();

// Seeds the one random generator of the game and the library.
void PfSeedRandom(uint32_t seed);
// The next value of the generator, 0..32767.
int PfRandom();
// lo..hi, and hi + 1 when the generator gives its maximum.
int PfRandInt(int lo, int hi);
// lo..hi, both ends included.
float PfRandFloat(float lo, float hi);

// Trigonometry in degrees, computed in double.
float PfSinDeg(float degrees);
float PfCosDeg(float degrees);
float PfTanDeg(float degrees);
float PfAcosDeg(float x);
float PfAsinDeg(float x);
float PfAtanDeg(float x);
// Rotates v in place about the axis by the angle in degrees.
void PfTransformVector(float v[3], const float axis[3], float degrees);

// Display objects.
void PfDrawDisplayObject(const DisplayObject* object);
// Frees what the record holds and clears its fields; the record itself stays.
void PfFreeDisplayObject(DisplayObject* object);
