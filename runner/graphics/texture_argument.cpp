#include "graphics/texture_argument.h"

#include "code/value.h"
#include "sprite/texture_table.h"

int32_t Texture_IdFromArgument(const RValue* value) {
    if (value == nullptr) return -1;
    int64_t id = -1;
    if (Value_Kind(value) == VALUE_PTR) {
        id = static_cast<int64_t>(reinterpret_cast<intptr_t>(value->ptr));
    } else {
        id = Value_GetInt64(value);
    }
    if (id < 0 || id >= Texture_GetCount()) return -1;
    const auto texture = static_cast<int32_t>(id);
    return Texture_EnsureLoaded(texture, false, false, false, true) ? texture : -1;
}

const DeviceTexture* Texture_DeviceFromArgument(const RValue* value) {
    const int32_t id = Texture_IdFromArgument(value);
    if (id < 0) return nullptr;
    const TextureEntry* entry = Texture_Get(id, false, false, false, true);
    return entry != nullptr ? entry->deviceTexture : nullptr;
}
