/*
 * Null-guarded helpers that copy counted values and append objects to containers, none of them
 * checking for duplicates itself.
 */
#include "code/object_support.h"

#include "code/value.h"

void Value_CopyRef(RValue* destination, const RValue* source) {
    // A number or other uncounted kind leaves the destination untouched, so it must already hold a
    // valid value.
    if (destination == nullptr || source == nullptr || !Value_IsCountedKind(source->kind)) return;
    destination->kind = source->kind;
    destination->flags = source->flags;
    Value_CopyCounted(destination, source);
}

void ObjectSet_Add(PtrHashMap* set, QBObjectBase* object) {
    if (set == nullptr || object == nullptr) return;
    set->Insert(object, object);
}

int32_t TaggedPtrList_Push(TaggedPtrList* list, void* pointer, uint8_t tag) {
    list->pointers.push_back(pointer);
    list->tags.push_back(tag);
    // The new entry's index is this result minus one: the first push returns 1.
    return static_cast<int32_t>(list->pointers.size());
}

void GCWorkList::Push(QBObjectBase* object, bool force) {
    if (object == nullptr) return;
    if (force || object->generation == generation_) items_.push_back(object);
}
