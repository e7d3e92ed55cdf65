// The ds_list_* built-ins: each finds its list (the list argument first), converts the other
// arguments, calls one list operation and shapes the result. Only create and clear hold
// "DsMutex"; the others run unlocked on the main thread.
#include "code/console.h"
#include "code/script_error.h"
#include "function/function_ds_handlers.h"
#include "function/function_ds_support.h"
#include "support/ds_list.h"
#include "support/ds_registry.h"

DS_BUILTIN(F_DsListCreate) {
    DsMutexGuard hold;
    Value_SetReal(result, DsList_Create());
}

DS_BUILTIN(F_DsListDestroy) {
    if (argc < 1) {
        Ds_RaiseMissing();
        return;
    }
    const int32_t index = DsArg_Int32(argc, args, 0);
    // A freed entry below the length is ignored; outside the table is an error.
    if (!DsTables_Lists().InRange(index)) {
        Ds_RaiseMissing();
        return;
    }
    DsList_DestroyIndex(index);
}

DS_BUILTIN(F_DsListClear) {
    DsMutexGuard hold;
    if (CDS_List* list = DsArg_List(argc, args, 0)) list->Clear();
}

DS_BUILTIN(F_DsListCopy) {
    CDS_List* destination = DsArg_List(argc, args, 0);
    if (destination == nullptr) return;
    CDS_List* source = DsArg_List(argc, args, 1);
    if (source == nullptr) return;
    destination->Copy(source);
}

DS_BUILTIN(F_DsListSize) {
    Value_SetReal(result, 0.0);
    if (CDS_List* list = DsArg_List(argc, args, 0)) Value_SetReal(result, list->GetCount());
}

DS_BUILTIN(F_DsListEmpty) {
    if (CDS_List* list = DsArg_List(argc, args, 0)) Value_SetReal(result, list->Empty() ? 1.0 : 0.0);
}

DS_BUILTIN(F_DsListAdd) {
    if (argc < 2) {
        Ds_RaiseMissing();
        return;
    }
    CDS_List* list = DsArg_List(argc, args, 0);
    if (list == nullptr) return;
    for (int i = 1; i < argc; ++i) list->Add(&args[i]);
}

DS_BUILTIN(F_DsListInsert) {
    CDS_List* list = DsArg_List(argc, args, 0);
    if (list == nullptr) return;
    const int32_t position = DsArg_Int32(argc, args, 1);
    list->Insert(position, DsArg(argc, args, 2));
}

DS_BUILTIN(F_DsListReplace) {
    CDS_List* list = DsArg_List(argc, args, 0);
    if (list == nullptr) return;
    const int32_t position = DsArg_Int32(argc, args, 1);
    list->Replace(position, DsArg(argc, args, 2));
}

DS_BUILTIN(F_DsListDelete) {
    if (CDS_List* list = DsArg_List(argc, args, 0)) list->Delete(DsArg_Int32(argc, args, 1));
}

DS_BUILTIN(F_DsListFindIndex) {
    if (CDS_List* list = DsArg_List(argc, args, 0)) {
        Value_SetReal(result, list->FindIndex(DsArg(argc, args, 1)));
    }
}

DS_BUILTIN(F_DsListFindValue) {
    CDS_List* list = DsArg_List(argc, args, 0);
    if (list == nullptr) return;
    if (const RValue* stored = list->GetValue(DsArg_Int32(argc, args, 1))) DsValue_Return(result, stored);
}

// ds_list_is_map / ds_list_is_list: whether the entry carries the mark; undefined outside.
static void TestMark(RValue* result, int argc, RValue* args, uint32_t mark) {
    CDS_List* list = DsArg_List(argc, args, 0);
    if (list == nullptr) return;
    if (const RValue* stored = list->GetValue(DsArg_Int32(argc, args, 1))) {
        Value_SetBool(result, (stored->kind & mark) != 0);
    }
}

DS_BUILTIN(F_DsListIsMap) {
    TestMark(result, argc, args, DS_MARK_MAP);
}

DS_BUILTIN(F_DsListIsList) {
    TestMark(result, argc, args, DS_MARK_LIST);
}

// ds_list_mark_as_list / ds_list_mark_as_map: -1 outside the list, else the mark is added
// (another mark stays) and the value returned without marks.
static void SetMark(RValue* result, int argc, RValue* args, uint32_t mark) {
    CDS_List* list = DsArg_List(argc, args, 0);
    if (list == nullptr) return;
    const int32_t position = DsArg_Int32(argc, args, 1);
    Value_SetReal(result, -1.0);
    if (RValue* stored = list->GetValue(position)) {
        stored->kind |= mark;
        DsValue_Return(result, stored);
    }
}

DS_BUILTIN(F_DsListMarkAsList) {
    SetMark(result, argc, args, DS_MARK_LIST);
}

DS_BUILTIN(F_DsListMarkAsMap) {
    SetMark(result, argc, args, DS_MARK_MAP);
}

DS_BUILTIN(F_DsListSort) {
    if (CDS_List* list = DsArg_List(argc, args, 0)) list->Sort(DsArg_Bool(argc, args, 1));
}

DS_BUILTIN(F_DsListShuffle) {
    if (CDS_List* list = DsArg_List(argc, args, 0)) list->Shuffle();
}

DS_BUILTIN(F_DsListSet) {
    int32_t index = -1;
    CDS_List* list = DsArg_List(argc, args, 0, &index);
    if (list == nullptr) return;
    const int32_t position = DsArg_Int32(argc, args, 1);
    if (position < 0) {
        OutputConsole_Printf("LIST %d index is negative (%d)\n", index, position);
        return;
    }
    list->Set(position, DsArg(argc, args, 2), nullptr);
}

DS_BUILTIN(F_DsListSetPost) {
    CDS_List* list = DsArg_List(argc, args, 0);
    if (list == nullptr) return;
    const int32_t position = DsArg_Int32(argc, args, 1);
    // The old value comes back as stored; a script never sees a mark.
    if (list->Set(position, DsArg(argc, args, 2), result) != nullptr) result->kind &= ~DS_KIND_TOP_BYTE;
}

DS_BUILTIN(F_DsListSetPre) {
    CDS_List* list = DsArg_List(argc, args, 0);
    if (list == nullptr) return;
    const int32_t position = DsArg_Int32(argc, args, 1);
    list->Set(position, DsArg(argc, args, 2), nullptr);
    // A refused position stored nothing and finds no entry.
    if (const RValue* stored = list->GetValue(position)) DsValue_Return(result, stored);
}
