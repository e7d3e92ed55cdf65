#include "code/member_read.h"

#include <cstdint>

#include "code/array.h"
#include "code/member_names.h"
#include "code/object.h"
#include "code/object_table.h"
#include "code/value.h"

// The object's own cell for id, or null.
static RValue* OwnCell(QBObjectBase* object, int32_t id) {
    if (object->slots != nullptr && static_cast<uint32_t>(id) < object->slotCount) return &object->slots[id];
    return object->FindOwnVar(id);
}

bool Object_ReadMember(QBObjectBase* object, const char* name, RValue* out) {
    if (object == nullptr) return false;
    const int32_t id = Variable_FindSlotId(name);
    if (id < 0) return false;  // a name never used has no member anywhere
    // More links than live objects mean a prototype cycle, which must not hang a lookup.
    uint32_t links = static_cast<uint32_t>(GCObjectTable_LiveCount()) + 64;
    for (QBObjectBase* holder = object; holder != nullptr && links-- > 0; holder = holder->prototype) {
        RValue* cell = OwnCell(holder, id);
        if (cell == nullptr || Value_Kind(cell) == VALUE_UNSET) continue;
        Array_AccessElement(out, cell, object, ARRAY_NO_INDEX, false, false);
        return true;
    }
    return false;
}
