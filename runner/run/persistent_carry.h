// The carry of persistent instances from the room that ends into the room that starts:
// collected at room end with the names of their layers, placed into the next room at its
// start, and dropped or freed when the game restarts or the process shuts down. The carry
// itself is g_PersistentInstances, g_PersistentLayerNames and g_PersistentCount
// (room/room_state.h).
//
// Main thread only.
#pragma once

struct CRoom;

// Room end: frees every active instance's physics state and carries each persistent
// instance that is neither deleted, deactivated nor destroy-pending, with the name of its
// layer (none for a layer made at run time for a depth).
void Carry_Collect(CRoom* room);
// Room start: puts every carried instance into room (its object's lists, the id map, the
// end of the active list, the layer of its carried name, made when missing, else a layer
// at its depth); a placed element for its id is dropped. The carry ends empty.
void Carry_PlaceInto(CRoom* room);
// A new game (restart): the carried instances of the game that ended are given back to
// the collector (or freed without it); the carry ends empty.
void Carry_Drop();
// Shutdown: every carried instance still registered with the collector is freed at once.
void Carry_FreeAll();
