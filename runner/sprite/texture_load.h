// The texture table's side of the load manager hooks, for the table's own units.
#pragma once

#include <cstdint>

// Tells the manager (when installed) that a texture of the group was freed.
void TextureLoad_GroupUnloaded(int32_t group);
