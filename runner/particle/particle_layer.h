// How particle systems sit on room layers: each system of the layer runtime is drawn
// through one particle-system element of the current room, made when the system is
// created, moved by depth and layer changes, taken off at room end (non-persistent
// systems are destroyed then) and put back at the next room start on the layer of the
// same name or at the system's depth.
//
// Main thread only.
#pragma once

#include <cstdint>

struct CLayerElement;
struct CRoom;

// A new system in the lowest empty slot, reset; bound to element under the layer runtime
// (depth from layerId's layer when one is given). Its index.
int32_t ParticleSystem_New(int32_t layerId, bool persistent, CLayerElement* element);
// A new empty system on the layer, or at depth 0 of the current room for -1; -1 without
// the layer runtime, for a missing layer or when the element cannot be placed.
int32_t ParticleSystem_CreateEmpty(int32_t layerId, bool persistent);
// A system made from a particle-system asset: on element when given, else placed as
// ParticleSystem_CreateEmpty; -1 on the same failures or a missing asset.
int32_t ParticleSystem_Create(int32_t asset, int32_t layerId, bool persistent, CLayerElement* element);
// Particles and emitters freed, fields reset; with moveToDepth0 the system's element goes
// to a depth-0 layer unless its layer already has depth 0.
void ParticleSystem_Reset(int32_t system, bool moveToDepth0);
// Frees the system and its element.
void ParticleSystem_Destroy(int32_t system);
void ParticleSystem_DestroyAll();
// Stores the depth and queues the element's move (applied after the step phase).
void ParticleSystem_SetDepth(int32_t system, float depth);
// Places the system's element anew at its depth in the current room.
void ParticleSystem_ApplyDepth(int32_t system);
// Moves the system's element to the layer (else to its depth in the current room).
void ParticleSystem_SetLayer(int32_t system, int32_t layerId);
// The id of the layer holding the system's element in the current room, or -1.
int32_t ParticleSystem_GetLayer(int32_t system);
// Room end and room start (layer runtime only).
void ParticleSystem_RoomEnd();
void ParticleSystem_RoomStart();
// The room the layer built-ins act on (layer_set_target_room's, else the current room).
CRoom* Particle_TargetRoom();
