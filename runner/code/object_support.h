// Small containers and value helpers the runner's own code uses when it builds managed
// objects for scripts: a reference-taking value copy, a pointer set of objects, a list of
// pointers with a tag byte each, and a collector work list filtered by generation.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "code/object.h"
#include "code/ptr_hash_map.h"

// Copies a value that holds a reference (string, array, object) into a fresh destination,
// taking the reference: a string's count + 1; an array's count + 1, an owner given when it
// has none, the write barrier; an object the write barrier. Other kinds are not copied.
void Value_CopyRef(RValue* destination, const RValue* source);

// Enters a non-null object in a pointer set (key and value the object); null is ignored.
void ObjectSet_Add(PtrHashMap* set, QBObjectBase* object);

// Pointers with a tag byte each, in the order they were pushed.
struct TaggedPtrList {
    std::vector<void*> pointers;
    std::vector<uint8_t> tags;
};
// Appends pointer with its tag; returns the new length.
int32_t TaggedPtrList_Push(TaggedPtrList* list, void* pointer, uint8_t tag);

// A list of objects for the collector to visit, for one generation.
class GCWorkList {
public:
    explicit GCWorkList(int32_t generation) : generation_(generation) {}
    // Appends a non-null object when forced or when it belongs to the list's generation.
    void Push(QBObjectBase* object, bool force);
    int32_t Count() const { return static_cast<int32_t>(items_.size()); }
    QBObjectBase* At(int32_t i) const { return items_[static_cast<size_t>(i)]; }
    int32_t Generation() const { return generation_; }

private:
    int32_t generation_;
    std::vector<QBObjectBase*> items_;
};
