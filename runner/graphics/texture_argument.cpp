#include "graphics/texture_argument.h"

#include "code/value.h"
#include "graphics/texture_ref.h"
#include "sprite/texture_table.h"

int32_t Texture_IdFromArgument(const RValue* value) {
    if (value == nullptr) return -1;
    const int64_t raw = Value_Kind(value) == VALUE_PTR
                            ? static_cast<int64_t>(reinterpret_cast<intptr_t>(value->ptr))
                            : Value_GetInt64(value);
    // A page entry (sprite_get_texture, font_get_texture) names the page it lies on: a sprite
    // meant for sampling has a page of its own, so the sampler sees exactly its picture.
    const TextureRef ref = TextureRef_Resolve(raw);
    if (ref.kind != TextureRefKind::Texture && ref.kind != TextureRefKind::PageEntry) return -1;
    if (ref.texture < 0 || ref.texture >= Texture_GetCount()) return -1;
    return Texture_EnsureLoaded(ref.texture, false, false, false, true) ? ref.texture : -1;
}

const DeviceTexture* Texture_DeviceFromArgument(const RValue* value) {
    const int32_t id = Texture_IdFromArgument(value);
    if (id < 0) return nullptr;
    const TextureEntry* entry = Texture_Get(id, false, false, false, true);
    return entry != nullptr ? entry->deviceTexture : nullptr;
}
