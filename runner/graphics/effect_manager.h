// The layer effects of the running game: setting up the effects that room data and the
// "effect_" / "filter_" layer naming give layers, the per-step callbacks of effect
// instances (each instance once per step, however many layers share it), the room start
// and end callbacks, the temporary-surface sweep, and the release of everything at game
// end. One per process; main thread only.
#pragma once

#include <cstdint>

struct CRoom;
struct CLayer;

// Game start: the construction self of script effects, then the layer effects of every
// room of the room table. Runs once until the next Effects_FreeAll.
void Effects_Init();
// The effects of every layer of room that has effect data or an effect name and no
// effect yet.
void Effects_SetupRoom(CRoom* room);
// One layer's effect: from its effect data, else from its "effect_" / "filter_" name.
void Layer_SetupEffect(CRoom* room, CLayer* layer);
// The step callbacks of room's enabled, visible layers' effects (null: the current room),
// the pool sweep, then the step counter.
void Effects_Step(CRoom* room);
// Calls the host method name of every layer effect of room (null: the current room), of
// visible layers only when visibleOnly.
void Effects_CallLayerCallbacks(const char* name, CRoom* room, bool visibleOnly);
// The layer's effect callback name with the draw context (layer id, event type, subtype)
// set: nothing without a host. The layer id is the argument.
void Layer_CallEffectCallback(CLayer* layer, const char* name, int32_t type, int32_t subtype);
// Game end (also before a restart): the rooms' layer effects released, the pool emptied;
// the next Effects_Init sets them up again.
void Effects_FreeAll();
// A relaunch in the same process: Effects_FreeAll and the definitions table emptied.
void Effects_ResetForRelaunch();
bool Effects_IsInitialised();
