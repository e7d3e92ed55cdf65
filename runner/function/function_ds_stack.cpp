// The ds_stack_* built-ins: each finds its stack (the first argument), converts the others,
// calls one stack operation and shapes the result.
#include "function/function_ds_stack_handlers.h"
#include "support/ds_stack.h"

// Null means the error has already been raised, so callers just return without touching result.
static CDS_Stack* StackArg(int argc, RValue* args, int i) {
    return DsArg_Structure(argc, args, i, DsStack_Find);
}

DS_BUILTIN(F_DsStackCreate) {
    Value_SetReal(result, DsStack_Create());
}

DS_BUILTIN(F_DsStackDestroy) {
    // Filled in by the lookup below; Take is reached only with an index that has just named a live
    // stack.
    int32_t index = -1;
    if (DsArg_Structure(argc, args, 0, DsStack_Find, &index) != nullptr)
        DsTables_Stacks().Take(index).reset();
}

DS_BUILTIN(F_DsStackClear) {
    if (CDS_Stack* stack = StackArg(argc, args, 0)) stack->Clear();
}

DS_BUILTIN(F_DsStackCopy) {
    CDS_Stack* destination = StackArg(argc, args, 0);
    // Returning here keeps a call with two bad indexes to a single error, and the source argument
    // is not read.
    if (destination == nullptr) return;
    if (CDS_Stack* source = StackArg(argc, args, 1)) destination->Copy(source);
}

DS_BUILTIN(F_DsStackSize) {
    if (CDS_Stack* stack = StackArg(argc, args, 0)) Value_SetReal(result, stack->GetCount());
}

DS_BUILTIN(F_DsStackEmpty) {
    if (CDS_Stack* stack = StackArg(argc, args, 0)) Value_SetReal(result, stack->Empty() ? 1.0 : 0.0);
}

DS_BUILTIN(F_DsStackPush) {
    // At least one value is required: a push that names only a live stack raises this error too,
    // unlike ds_queue_enqueue, which accepts such a call.
    if (argc < 2) {
        Ds_RaiseMissing();
        return;
    }
    CDS_Stack* stack = StackArg(argc, args, 0);
    if (stack == nullptr) return;
    // Values go on from left to right, so pushing 1, 2, 3 in one call leaves 3 on top.
    for (int i = 1; i < argc; ++i) stack->Push(&args[i]);
}

DS_BUILTIN(F_DsStackPop) {
    if (CDS_Stack* stack = StackArg(argc, args, 0)) stack->Pop(result);
}

DS_BUILTIN(F_DsStackTop) {
    CDS_Stack* stack = StackArg(argc, args, 0);
    if (stack == nullptr) return;
    // The item stays on the stack, so the script gets its own copy; a null top leaves result as it
    // was.
    if (const RValue* top = stack->Top()) DsValue_Return(result, top);
}

DS_BUILTIN(F_DsStackWrite) {
    if (CDS_Stack* stack = StackArg(argc, args, 0)) Value_SetString(result, stack->WriteToString().c_str());
}

DS_BUILTIN(F_DsStackRead) {
    // The text and the flag are read before the stack is looked up.
    const char* text = DsArg_String(argc, args, 1);
    // With two or four arguments the flag is false; with three, 0 and negative numbers also give
    // false.
    const bool legacy = argc == 3 && DsArg_Int32(argc, args, 2) > 0;
    if (CDS_Stack* stack = StackArg(argc, args, 0)) stack->ReadFromString(text, legacy);
}
