// The ds_queue_* built-ins: each finds its queue (the first argument), converts the others,
// calls one queue operation and shapes the result.
#include "function/function_ds_stack_handlers.h"
#include "support/ds_queue.h"

static CDS_Queue* QueueArg(int argc, RValue* args, int i) {
    return DsArg_Structure(argc, args, i, DsQueue_Find);
}

DS_BUILTIN(F_DsQueueCreate) {
    Value_SetReal(result, DsQueue_Create());
}

DS_BUILTIN(F_DsQueueDestroy) {
    int32_t index = -1;
    if (DsArg_Structure(argc, args, 0, DsQueue_Find, &index) != nullptr)
        DsTables_Queues().Take(index).reset();
}

DS_BUILTIN(F_DsQueueClear) {
    if (CDS_Queue* queue = QueueArg(argc, args, 0)) queue->Clear();
}

DS_BUILTIN(F_DsQueueCopy) {
    CDS_Queue* destination = QueueArg(argc, args, 0);
    if (destination == nullptr) return;
    if (CDS_Queue* source = QueueArg(argc, args, 1)) destination->Copy(source);
}

DS_BUILTIN(F_DsQueueSize) {
    if (CDS_Queue* queue = QueueArg(argc, args, 0)) Value_SetReal(result, queue->Size());
}

DS_BUILTIN(F_DsQueueEmpty) {
    if (CDS_Queue* queue = QueueArg(argc, args, 0)) Value_SetReal(result, queue->Empty() ? 1.0 : 0.0);
}

DS_BUILTIN(F_DsQueueEnqueue) {
    // A live queue given no values is left alone without an error.
    CDS_Queue* queue = QueueArg(argc, args, 0);
    if (queue == nullptr) return;
    for (int i = 1; i < argc; ++i) queue->Enqueue(&args[i]);
}

DS_BUILTIN(F_DsQueueDequeue) {
    if (CDS_Queue* queue = QueueArg(argc, args, 0)) queue->Dequeue(result);
}

DS_BUILTIN(F_DsQueueHead) {
    CDS_Queue* queue = QueueArg(argc, args, 0);
    if (queue == nullptr) return;
    if (const RValue* head = queue->Head()) DsValue_Return(result, head);
}

DS_BUILTIN(F_DsQueueTail) {
    CDS_Queue* queue = QueueArg(argc, args, 0);
    if (queue == nullptr) return;
    if (const RValue* tail = queue->Tail()) DsValue_Return(result, tail);
}

DS_BUILTIN(F_DsQueueWrite) {
    if (CDS_Queue* queue = QueueArg(argc, args, 0)) Value_SetString(result, queue->WriteToString().c_str());
}

DS_BUILTIN(F_DsQueueRead) {
    // The text and the flag are read before the queue is looked up.
    const char* text = DsArg_String(argc, args, 1);
    const bool legacy = argc == 3 && DsArg_Int32(argc, args, 2) > 0;
    if (CDS_Queue* queue = QueueArg(argc, args, 0)) queue->ReadFromString(text, legacy);
}
