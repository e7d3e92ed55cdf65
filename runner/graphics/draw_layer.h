// Drawing the current room's layers for one view: every visible layer from the highest
// depth to the lowest, at its depth (or the forced one), through its shader and between its
// begin and end scripts, and within it every element by kind. Instances whose object has a
// Draw event run it here, in layer order; the others draw their sprite.
//
// Particle-system and sequence elements are drawn by their own subsystems through the hooks
// below; without a hook they draw nothing.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "code/value.h"
#include "graphics_api/view.h"
#include "room/layer.h"

// Every visible layer of the current room, culled against the view rectangle; nothing
// without a current room. The batch is flushed at the end.
void Layer_DrawAll(const ViewRect& view);
// One layer's turn in Layer_DrawAll (nothing for an invisible layer or null): its depth, its
// effect's begin, shader and begin script, its elements in order, then the same undone. The
// batch is not flushed.
void Layer_Draw(const ViewRect& view, CLayer* layer);
// One background element: its sprite tiled or stretched over the view from the layer's
// offset, or without a sprite the whole render target filled with blend and alpha.
void Layer_DrawBackground(const ViewRect& view, const CLayer& layer, const LayerBackgroundData& background);

// Where a walk over layer's elements goes on after running e, whose neighbours were prev and
// next before the run. A run that left e in its place (the usual case) goes on with what
// follows e now, so elements the run took off after it are not visited. But a Draw may take
// e itself off (its instance moved to another layer, or to the front of this one): e's link
// then leads into another layer or the pool's free list, and the rest of this layer would
// be skipped. The walk then goes on with next when that is still on this layer, else with
// what follows prev, else it ends. Records stay in their pools for the process, so reading
// a taken one is safe; one freed has no layer.
CLayerElement* Layer_NextAfterDraw(const CLayer* layer, const CLayerElement* e, CLayerElement* prev,
                                   CLayerElement* next);

// Where a walk over the room's layers (from the last, the deepest, to the first) goes on
// after layer's turn, whose neighbours were prev (walked next) and next before it. A layer
// still in its place goes on with the one before it now. But its turn may have destroyed it,
// merged it into another or moved it to another depth: its links then lead nowhere or
// elsewhere in the list, and the rest would be skipped or walked again. The walk then goes
// on with prev when that is still a layer of the room, else with what precedes next, else it
// ends. Records stay in their pools for the process, so reading a released one is safe.
CLayer* Layer_NextLayerToWalk(CRoom* room, const CLayer* layer, CLayer* prev, CLayer* next);

// An instance as a layer draws it, without the visibility checks: its Draw event when its
// object has one, else its sprite at its position, scale, angle, blend and alpha.
void Layer_DrawInstanceContent(CInstance* instance);

// Runs a layer's script value (script index, method, or -1 for none) with the layer as the
// current layer and the event type and subtype set; the three are restored afterwards.
void Layer_RunScript(int32_t layerId, const RValue* script, int32_t type, int32_t subtype);
// Selects the layer's shader (-1: none).
void Layer_SetShader(int32_t shader);

// What scripts see while layers draw: the current layer id, event type and subtype
// (-1, 0, 0 outside).
struct LayerDrawContext {
    int32_t layerId = -1;
    int32_t eventType = 0;
    int32_t eventSubtype = 0;
};
LayerDrawContext& Layer_DrawContext();

// Every layer draws at one depth while forcing is on (layer_force_draw_depth).
void Layer_SetForceDrawDepth(bool on, float depth);
bool Layer_IsDrawDepthForced();
float Layer_GetForcedDrawDepth();
// The drawing depth, clamped to -16000..16000.
void Draw_SetDepth(float depth);

// How particle-system and sequence elements are drawn (installed by those subsystems).
using LayerElementDrawHook = void (*)(const ViewRect& view, CLayer* layer, CLayerElement* element);
void Layer_SetParticleSystemDrawHook(LayerElementDrawHook hook);
void Layer_SetSequenceDrawHook(LayerElementDrawHook hook);
LayerElementDrawHook Layer_GetParticleSystemDrawHook();
LayerElementDrawHook Layer_GetSequenceDrawHook();
