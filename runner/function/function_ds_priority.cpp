// The ds_priority_* built-ins: each finds its priority queue (the first argument), converts
// the others, calls one operation and shapes the result.
#include "function/function_ds_stack_handlers.h"
#include "support/ds_priority.h"

// Binds the shared lookup to the priority queue finder. A null return means the error for an
// absent argument or an unknown index has already been raised, so the handlers below only test for
// null and leave result alone.
static CDS_Priority* PriorityArg(int argc, RValue* args, int i) {
    return DsArg_Structure(argc, args, i, DsPriority_Find);
}

// The result gets a counted copy of slot, or stays as it was for none.
static void ReturnSlot(RValue* result, const RValue* slot) {
    if (slot != nullptr) DsValue_Return(result, slot);
}

DS_BUILTIN(F_DsPriorityCreate) {
    Value_SetReal(result, DsPriority_Create());
}

DS_BUILTIN(F_DsPriorityDestroy) {
    // The -1 never reaches Take: DsArg_Structure writes the index it read before looking it up,
    // and Take runs only when that same index has just named a live queue.
    int32_t index = -1;
    if (DsArg_Structure(argc, args, 0, DsPriority_Find, &index) != nullptr) {
        DsTables_Priorities().Take(index).reset();
    }
}

DS_BUILTIN(F_DsPriorityClear) {
    if (CDS_Priority* queue = PriorityArg(argc, args, 0)) queue->Clear();
}

DS_BUILTIN(F_DsPriorityCopy) {
    CDS_Priority* destination = PriorityArg(argc, args, 0);
    // The destination is settled before the source is read, so a call with two bad indexes raises
    // one error, for argument 0.
    if (destination == nullptr) return;
    if (CDS_Priority* source = PriorityArg(argc, args, 1)) destination->Copy(source);
}

DS_BUILTIN(F_DsPrioritySize) {
    if (CDS_Priority* queue = PriorityArg(argc, args, 0)) Value_SetReal(result, queue->GetCount());
}

DS_BUILTIN(F_DsPriorityEmpty) {
    if (CDS_Priority* queue = PriorityArg(argc, args, 0)) Value_SetReal(result, queue->Empty() ? 1.0 : 0.0);
}

// Absent arguments do not raise an error here. With only the queue given, both DsArg calls return
// the same shared undefined value, and Add receives that one pointer twice.
DS_BUILTIN(F_DsPriorityAdd) {
    if (CDS_Priority* queue = PriorityArg(argc, args, 0))
        queue->Add(DsArg(argc, args, 1), DsArg(argc, args, 2));
}

DS_BUILTIN(F_DsPriorityChangePriority) {
    CDS_Priority* queue = PriorityArg(argc, args, 0);
    if (queue != nullptr) queue->ChangePriority(DsArg(argc, args, 1), DsArg(argc, args, 2));
}

DS_BUILTIN(F_DsPriorityFindPriority) {
    if (CDS_Priority* queue = PriorityArg(argc, args, 0))
        ReturnSlot(result, queue->FindPriority(DsArg(argc, args, 1)));
}

DS_BUILTIN(F_DsPriorityDeleteValue) {
    if (CDS_Priority* queue = PriorityArg(argc, args, 0)) queue->DeleteValue(DsArg(argc, args, 1));
}

// The queue gets result itself here, because the removed item no longer has a slot to point at.
// F_DsPriorityFindMin leaves the item in place, so it goes through ReturnSlot to copy it.
DS_BUILTIN(F_DsPriorityDeleteMin) {
    if (CDS_Priority* queue = PriorityArg(argc, args, 0)) queue->DeleteMin(result);
}

DS_BUILTIN(F_DsPriorityFindMin) {
    if (CDS_Priority* queue = PriorityArg(argc, args, 0)) ReturnSlot(result, queue->FindMin());
}

DS_BUILTIN(F_DsPriorityDeleteMax) {
    if (CDS_Priority* queue = PriorityArg(argc, args, 0)) queue->DeleteMax(result);
}

DS_BUILTIN(F_DsPriorityFindMax) {
    if (CDS_Priority* queue = PriorityArg(argc, args, 0)) ReturnSlot(result, queue->FindMax());
}

DS_BUILTIN(F_DsPriorityWrite) {
    if (CDS_Priority* queue = PriorityArg(argc, args, 0))
        Value_SetString(result, queue->WriteToString().c_str());
}

DS_BUILTIN(F_DsPriorityRead) {
    // The text and the flag are read before the queue is looked up.
    const char* text = DsArg_String(argc, args, 1);
    // The flag counts only when there are exactly three arguments; two or four give false. It is
    // read as a truth value, while the stack and queue readers test for an integer above 0.
    const bool legacy = argc == 3 && DsArg_Bool(argc, args, 2);
    if (CDS_Priority* queue = PriorityArg(argc, args, 0)) queue->ReadFromString(text, legacy);
}
