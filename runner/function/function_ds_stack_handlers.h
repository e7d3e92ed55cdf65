// The handlers of the ds_stack_*, ds_queue_* and ds_priority_* built-ins (registered by
// function_ds.cpp in their fixed order), and the structure-argument lookup they share with
// the grid built-ins. None takes "DsMutex"; main thread only.
#pragma once

#include <cstdint>

#include "code/argument_check.h"
#include "code/object.h"
#include "function/function_ds_support.h"

// The structure of a kind named by argument i, found with find; raises "Data structure with
// index does not exist." and gives null when there is none (also when the call gave no
// argument i). *index (may be null) receives the index read.
template <class T>
T* DsArg_Structure(int argc, RValue* args, int i, T* (*find)(int32_t), int32_t* index = nullptr) {
    if (i >= argc) {
        Ds_RaiseMissing();
        return nullptr;
    }
    const int32_t n = Arg_GetInt32(args, i);
    if (index != nullptr) *index = n;
    T* structure = find(n);
    if (structure == nullptr) Ds_RaiseMissing();
    return structure;
}

#define DS_HANDLER(name) \
    void name(RValue* result, QBObjectBase* self, QBObjectBase* other, int argc, RValue* args)

// Stacks.
DS_HANDLER(F_DsStackCreate);
DS_HANDLER(F_DsStackDestroy);
DS_HANDLER(F_DsStackClear);
DS_HANDLER(F_DsStackCopy);
DS_HANDLER(F_DsStackSize);
DS_HANDLER(F_DsStackEmpty);
DS_HANDLER(F_DsStackPush);
DS_HANDLER(F_DsStackPop);
DS_HANDLER(F_DsStackTop);
DS_HANDLER(F_DsStackWrite);
DS_HANDLER(F_DsStackRead);

// Queues.
DS_HANDLER(F_DsQueueCreate);
DS_HANDLER(F_DsQueueDestroy);
DS_HANDLER(F_DsQueueClear);
DS_HANDLER(F_DsQueueCopy);
DS_HANDLER(F_DsQueueSize);
DS_HANDLER(F_DsQueueEmpty);
DS_HANDLER(F_DsQueueEnqueue);
DS_HANDLER(F_DsQueueDequeue);
DS_HANDLER(F_DsQueueHead);
DS_HANDLER(F_DsQueueTail);
DS_HANDLER(F_DsQueueWrite);
DS_HANDLER(F_DsQueueRead);

// Priority queues.
DS_HANDLER(F_DsPriorityCreate);
DS_HANDLER(F_DsPriorityDestroy);
DS_HANDLER(F_DsPriorityClear);
DS_HANDLER(F_DsPriorityCopy);
DS_HANDLER(F_DsPrioritySize);
DS_HANDLER(F_DsPriorityEmpty);
DS_HANDLER(F_DsPriorityAdd);
DS_HANDLER(F_DsPriorityChangePriority);
DS_HANDLER(F_DsPriorityFindPriority);
DS_HANDLER(F_DsPriorityDeleteValue);
DS_HANDLER(F_DsPriorityDeleteMin);
DS_HANDLER(F_DsPriorityFindMin);
DS_HANDLER(F_DsPriorityDeleteMax);
DS_HANDLER(F_DsPriorityFindMax);
DS_HANDLER(F_DsPriorityWrite);
DS_HANDLER(F_DsPriorityRead);

#undef DS_HANDLER
