// The virtual-key table and its saved record.
#include "io/input_save.h"

#include "buffer/buffer.h"
#include "code/value.h"

namespace {

// Bytes of one saved slot: two 16-bit and ten 32-bit values.
constexpr int64_t kSlotBytes = 2 * 2 + 10 * 4;

VirtualKeyTable MakeNumberedTable() {
    VirtualKeyTable table{};
    for (int32_t i = 0; i < kVirtualKeyCount; ++i) table[static_cast<size_t>(i)].id = static_cast<int16_t>(i);
    return table;
}

VirtualKeyTable g_virtualKeys = MakeNumberedTable();

bool Put(IBuffer* buffer, int32_t type, int32_t v) {
    RValue value{};
    Value_InitReal(&value, v);
    return buffer->Write(type, &value) == BUFFER_OK;
}

// Reads one fixed-width integer item; false when the buffer has no more.
bool Get(IBuffer* buffer, int32_t type, int32_t* out) {
    RValue value{};
    Value_InitReal(&value, 0);
    // s16 and s32 items read as 32-bit integers.
    if (buffer->Read(type, &value) != BUFFER_OK || Value_Kind(&value) != VALUE_INT32) return false;
    *out = value.i32;
    return true;
}

// The ten 32-bit words of a slot in record order.
std::array<int32_t*, 10> Words(VirtualKeySlot& s) {
    return {&s.x,      &s.y,        &s.right,    &s.bottom, &s.width,
            &s.height, &s.spare[0], &s.spare[1], &s.key,    &s.button};
}

bool ReadSlot(IBuffer* buffer, VirtualKeySlot* slot) {
    int32_t flags = 0;
    int32_t id = 0;
    if (!Get(buffer, BUFFER_S16, &flags) || !Get(buffer, BUFFER_S16, &id)) return false;
    slot->flags = static_cast<int16_t>(flags);
    slot->id = static_cast<int16_t>(id);
    for (int32_t* word : Words(*slot))
        if (!Get(buffer, BUFFER_S32, word)) return false;
    return true;
}

}  // namespace

VirtualKeyTable& IO_VirtualKeys() {
    return g_virtualKeys;
}

void IO_ResetVirtualKeys() {
    g_virtualKeys = MakeNumberedTable();
}

bool IO_WriteState(IBuffer* buffer) {
    if (buffer == nullptr) return false;
    bool ok = Put(buffer, BUFFER_S32, kInputStateTag) && Put(buffer, BUFFER_S32, kVirtualKeyCount);
    for (VirtualKeySlot& slot : g_virtualKeys) {
        ok = ok && Put(buffer, BUFFER_S16, slot.flags) && Put(buffer, BUFFER_S16, slot.id);
        for (int32_t* word : Words(slot)) ok = ok && Put(buffer, BUFFER_S32, *word);
    }
    return ok;
}

bool IO_ReadState(IBuffer* buffer) {
    if (buffer == nullptr) return false;
    int32_t tag = 0;
    int32_t count = 0;
    if (!Get(buffer, BUFFER_S32, &tag) || tag != kInputStateTag) return false;
    if (!Get(buffer, BUFFER_S32, &count) || count < 0) return false;
    // Every slot takes at least 44 bytes: a count the bytes left cannot hold is damage, not
    // a reason to read on (a wrapping buffer would never run out).
    if (static_cast<int64_t>(count) * kSlotBytes > static_cast<int64_t>(buffer->size) - buffer->position)
        return false;
    // Read into a copy, so a record cut short leaves the table as it was.
    VirtualKeyTable table = g_virtualKeys;
    for (int32_t i = 0; i < count; ++i) {
        VirtualKeySlot slot;
        if (!ReadSlot(buffer, &slot)) return false;
        if (i < kVirtualKeyCount) table[static_cast<size_t>(i)] = slot;
    }
    g_virtualKeys = table;
    return true;
}
