// The rollback session's guard over managed instances: while a phase that must leave the
// saved world alone runs (drawing, or any step before the rollback game has started),
// instances of managed objects may be neither created, destroyed nor changed into another
// object. Each check raises the
// script error and returns true when it refuses.
//
// Main thread only.
#pragma once

#include <cstdint>

class CInstance;

// Creating an instance of the object is refused now (the object is managed and the guard
// is raised).
bool Instance_RefuseManagedCreate(int32_t objectIndex);
// Destroying the instance is refused now (its object is managed and the guard is raised).
bool Instance_RefuseManagedDestroy(const CInstance* instance);
// Changing the instance's object is refused now (its object is managed and the guard is
// raised).
bool Instance_RefuseManagedChange(const CInstance* instance);
