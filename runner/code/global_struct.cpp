/*
 * Keeps one current global struct and its variable count in file statics, which creation
 * overwrites, the getters read and clearing resets without freeing the object itself.
 */
#include "code/global_struct.h"

#include <algorithm>

#include "code/gc.h"
#include "code/object_container.h"
#include "code/object_table.h"
#include "code/value.h"

static QBObjectBase* s_globalStruct = nullptr;
static uint32_t s_globalCount = 0;

QBObjectBase* GlobalStruct_Create(uint32_t globalCount, uint32_t instanceVarCount) {
    GCContainer_Forget();
    // With 10 globals and 200 instance variables this allocates 200 slots, yet
    // GlobalStruct_GetGlobalCount still answers 10, so that count is not the slot array's length.
    QBObjectBase* global =
        Object_Alloc(std::max(globalCount, instanceVarCount), VALUE_UNSET, OBJECT_KIND_PLAIN, true);
    global->prototype = nullptr;
    s_globalStruct = global;
    s_globalCount = globalCount;
    global->AddObject("ObjectContainer", GCContainer_Create(), 0);
    GC_RememberInGeneration(4, global);
    return global;
}

QBObjectBase* GlobalStruct_Get() {
    return s_globalStruct;
}

uint32_t GlobalStruct_GetGlobalCount() {
    return s_globalStruct != nullptr ? s_globalCount : 0;
}

void GlobalStruct_Clear() {
    s_globalStruct = nullptr;
    s_globalCount = 0;
    GCContainer_Forget();
}
