/*
 * Checks that storing a young object in an old holder, or in the object container, is enough to
 * keep it through a collection of generation 0 alone. The holder belongs to generation 4, so the
 * collector must learn of the new reference from the store itself. Each case runs one kind of
 * store, collects, and then looks at the stored object and at an unreferenced one made beside it.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "code/gc.h"
#include "code/global_struct.h"
#include "code/object.h"
#include "code/object_container.h"
#include "code/object_table.h"
#include "code/struct.h"
#include "code/value.h"
#include "code/weak_ref.h"

namespace object_barrier_test {

namespace {

// Objects made inside the scope belong to generation 4, as while the data file loads.
struct LoadGeneration {
    // The creation generation is global, so the destructor puts it back to 0; otherwise the
    // objects meant to be young would be made old.
    LoadGeneration() { GC_SetCreationGeneration(4); }
    ~LoadGeneration() { GC_SetCreationGeneration(0); }
};

// True when object still holds its table index (not collected).
bool Alive(const QBObjectBase* object, int32_t index) {
    // Both directions must agree, since a freed index could be given to another object.
    return GCObjectTable_Get(index) == object && object->tableIndex == index;
}

TEST(ObjectBarrier, EveryStoreOfAManagedReferenceKeepsAYoungObjectThroughAGenerationZeroCollection) {
    QBObjectBase* holder = nullptr;
    {
        const LoadGeneration load;
        // Another test in the same process may have created the global struct already.
        if (GlobalStruct_Get() == nullptr) GlobalStruct_Create(4, 4);
        holder = Struct_CreateObject();
        GC_RememberInGeneration(4, holder);  // reachable, as a global would be
    }
    struct Case {
        const char* store;
        std::function<QBObjectBase*(QBObjectBase* holder)> run;  // stores a young object, returns it
    };
    const Case cases[] = {
        {"AddObject",
         [](QBObjectBase* h) {
             QBObjectBase* young = Struct_CreateObject();
             h->AddObject("barrier_member", young, 0);
             return young;
         }},
        {"AddValue",
         [](QBObjectBase* h) {
             RValue v{};
             v.obj = Struct_CreateObject();
             v.kind = VALUE_OBJECT;
             h->AddValue("barrier_value", &v, 0);
             return v.obj;
         }},
        {"SetPrototype",
         [](QBObjectBase* h) {
             QBObjectBase* young = Struct_CreateObject();
             h->SetPrototype(young);
             return young;
         }},
        {"AddWeakRef",
         [](QBObjectBase* h) {
             CWeakRef* young = WeakRef_Create(nullptr);
             // The young object here is the weak reference itself, which the holder must keep; its
             // target is the old one.
             young->SetTarget(h);
             return static_cast<QBObjectBase*>(young);
         }},
        {"GCContainer_Add",
         [](QBObjectBase*) {
             QBObjectBase* young = Struct_CreateObject();
             GCContainer_Add(young);
             return young;
         }},
    };
    for (const Case& c : cases) {
        // Nothing refers to this object, so its disappearance proves that the collection really
        // ran and the survival below means something.
        QBObjectBase* garbage = Struct_CreateObject();
        const int32_t garbageIndex = garbage->tableIndex;
        QBObjectBase* young = c.run(holder);
        // Taken before collecting, because a collected object no longer has its index.
        const int32_t youngIndex = young->tableIndex;
        ASSERT_EQ(young->generation, 0) << c.store;
        GC_Collect(0);
        EXPECT_TRUE(Alive(young, youngIndex)) << c.store << ": the young object was collected";
        EXPECT_FALSE(Alive(garbage, garbageIndex)) << c.store << ": the collection did not run";
    }
}

}  // namespace

}  // namespace object_barrier_test
