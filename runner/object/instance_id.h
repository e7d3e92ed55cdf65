// The instance id counter: the last id handed out. The data file's header sets it, saved
// games store and restore it, and every new instance takes the next id.
//
// Main thread only.
#pragma once

#include <cstdint>

// The last instance id handed out.
extern int32_t InstanceIdCounter;

// Moves the counter on and returns the new id (counter + 1).
int32_t Instance_NextId();
// Sets the counter (the header's last instance id, a saved game's value).
void Instance_SetIdCounter(int32_t lastId);
