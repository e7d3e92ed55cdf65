// What a camera follows: target 100000 and above is an instance id, 0 to 99999 an object
// index whose first usable instance is followed.
#pragma once

#include <cstdint>

class CInstance;

// The instance a camera with this target follows, or null: a missing instance, one that
// is deleted, deactivated or waiting to be destroyed, and a negative target give null.
CInstance* Camera_FindTarget(int32_t target);
