// The ds_map_* built-ins. Maps are the one kind other threads touch (asynchronous event
// maps, native extensions), so every handler holds "DsMutex" from before it reads its
// arguments until its result is stored; the guard also releases it when a script error
// unwinds through the handler.
#include <vector>

#include "code/array.h"
#include "code/script_error.h"
#include "code/value_text.h"
#include "function/function_ds_handlers.h"
#include "function/function_ds_support.h"
#include "support/ds_list.h"
#include "support/ds_map.h"
#include "support/ds_registry.h"

DS_BUILTIN(F_DsMapCreate) {
    DsMutexGuard hold;
    // Registered without arguments: exactly one argument is the bucket count.
    const int32_t buckets = argc == 1 ? DsArg_Int32(argc, args, 0) : DS_MAP_DEFAULT_BUCKETS;
    Value_SetReal(result, DsMap_Create(buckets));
}

DS_BUILTIN(F_DsMapDestroy) {
    DsMutexGuard hold;
    if (argc < 1) {
        Ds_RaiseMissing();
        return;
    }
    const int32_t index = DsArg_Int32(argc, args, 0);
    if (!DsTables_Maps().InRange(index)) {
        Ds_RaiseMissing();
        return;
    }
    DsMap_DestroyIndex(index);
}

DS_BUILTIN(F_DsMapClear) {
    DsMutexGuard hold;
    if (CDS_Map* map = DsArg_Map(argc, args, 0)) map->Clear();
}

DS_BUILTIN(F_DsMapCopy) {
    DsMutexGuard hold;
    CDS_Map* destination = DsArg_Map(argc, args, 0);
    if (destination == nullptr) return;
    CDS_Map* source = DsArg_Map(argc, args, 1);
    if (source == nullptr) return;
    destination->Copy(source);
}

DS_BUILTIN(F_DsMapSize) {
    DsMutexGuard hold;
    if (CDS_Map* map = DsArg_Map(argc, args, 0)) Value_SetReal(result, map->GetCount());
}

DS_BUILTIN(F_DsMapEmpty) {
    DsMutexGuard hold;
    if (CDS_Map* map = DsArg_Map(argc, args, 0)) Value_SetReal(result, map->Empty() ? 1.0 : 0.0);
}

DS_BUILTIN(F_DsMapAdd) {
    DsMutexGuard hold;
    Value_SetReal(result, 0.0);
    CDS_Map* map = DsArg_Map(argc, args, 0);
    if (map == nullptr) return;
    const bool added = map->Add(DsArg(argc, args, 1), DsArg(argc, args, 2));
    Value_SetReal(result, added ? 1.0 : 0.0);
}

DS_BUILTIN(F_DsMapSet) {
    DsMutexGuard hold;
    if (CDS_Map* map = DsArg_Map(argc, args, 0))
        map->Set(DsArg(argc, args, 1), DsArg(argc, args, 2), nullptr);
}

DS_BUILTIN(F_DsMapSetPre) {
    DsMutexGuard hold;
    // The result is the value argument, set before the map is looked up.
    DsValue_Return(result, DsArg(argc, args, 2));
    if (CDS_Map* map = DsArg_Map(argc, args, 0))
        map->Set(DsArg(argc, args, 1), DsArg(argc, args, 2), nullptr);
}

DS_BUILTIN(F_DsMapSetPost) {
    DsMutexGuard hold;
    CDS_Map* map = DsArg_Map(argc, args, 0);
    if (map == nullptr) return;
    if (map->Set(DsArg(argc, args, 1), DsArg(argc, args, 2), result)) result->kind &= ~DS_KIND_TOP_BYTE;
}

// True when index names a live structure of the kind a mark stands for.
static bool IsLiveNested(uint32_t mark, int32_t index) {
    return mark == DS_MARK_LIST ? DsList_Find(index) != nullptr : DsMap_Find(index) != nullptr;
}

static const char* InvalidIndexMessage(uint32_t mark) {
    return mark == DS_MARK_LIST ? "Invalid list index for value" : "Invalid map index for value";
}

// ds_map_add_list / ds_map_add_map: the index must be a plain real (kind word exactly 0)
// naming a live structure; the entry is added with the mark.
static void AddNested(RValue* result, int argc, RValue* args, uint32_t mark) {
    DsMutexGuard hold;
    Value_SetReal(result, 0.0);
    CDS_Map* map = DsArg_Map(argc, args, 0);
    if (map == nullptr) return;
    const RValue* index = DsArg(argc, args, 2);
    if (index->kind != VALUE_NUMBER || !IsLiveNested(mark, Real_TruncToInt32(index->real))) {
        Runtime_ErrorText(InvalidIndexMessage(mark));
        return;
    }
    RValue marked = *index;
    marked.kind = VALUE_NUMBER | mark;
    Value_SetReal(result, map->Add(DsArg(argc, args, 1), &marked) ? 1.0 : 0.0);
}

DS_BUILTIN(F_DsMapAddList) {
    AddNested(result, argc, args, DS_MARK_LIST);
}

DS_BUILTIN(F_DsMapAddMap) {
    AddNested(result, argc, args, DS_MARK_MAP);
}

DS_BUILTIN(F_DsMapReplace) {
    DsMutexGuard hold;
    Value_SetReal(result, 0.0);
    CDS_Map* map = DsArg_Map(argc, args, 0);
    if (map == nullptr) return;
    const bool replaced = map->Replace(DsArg(argc, args, 1), DsArg(argc, args, 2));
    Value_SetReal(result, replaced ? 1.0 : 0.0);
}

// ds_map_replace_list / ds_map_replace_map: any number kind names the structure; the value
// keeps the low 28 bits of its kind word and gains the mark.
static void ReplaceNested(RValue* result, int argc, RValue* args, uint32_t mark) {
    DsMutexGuard hold;
    Value_SetReal(result, 0.0);
    int32_t own = -1;
    CDS_Map* map = DsArg_Map(argc, args, 0, &own);
    if (map == nullptr) return;
    const int32_t index = DsArg_Int32(argc, args, 2);
    if (mark == DS_MARK_MAP && index == own) {
        Runtime_Error("Unable to use same map for replace");
        return;
    }
    if (!IsLiveNested(mark, index)) {
        Runtime_ErrorText(InvalidIndexMessage(mark));
        return;
    }
    RValue marked = *DsArg(argc, args, 2);
    marked.kind = (marked.kind & 0x0FFFFFFFu) | mark;
    Value_SetReal(result, map->Replace(DsArg(argc, args, 1), &marked) ? 1.0 : 0.0);
}

DS_BUILTIN(F_DsMapReplaceList) {
    ReplaceNested(result, argc, args, DS_MARK_LIST);
}

DS_BUILTIN(F_DsMapReplaceMap) {
    ReplaceNested(result, argc, args, DS_MARK_MAP);
}

DS_BUILTIN(F_DsMapDelete) {
    DsMutexGuard hold;
    if (CDS_Map* map = DsArg_Map(argc, args, 0)) map->Delete(DsArg(argc, args, 1));
}

DS_BUILTIN(F_DsMapExists) {
    DsMutexGuard hold;
    if (CDS_Map* map = DsArg_Map(argc, args, 0))
        Value_SetReal(result, map->Exists(DsArg(argc, args, 1)) ? 1.0 : 0.0);
}

// ds_map_keys_to_array / ds_map_values_to_array: the keys (values) in iteration order,
// appended to the given array (through the element store's copy-on-write rule) or to a new
// one made by the first store.
static void ExportToArray(RValue* result, QBObjectBase* self, int argc, RValue* args, bool keys) {
    DsMutexGuard hold;
    CDS_Map* map = DsArg_Map(argc, args, 0);
    if (map == nullptr) return;
    int32_t next = 0;
    if (argc >= 2) {
        if (Value_Kind(&args[1]) != VALUE_ARRAY) {
            Runtime_Error("expected array got %s\n", Value_KindName(&args[1]));
            return;
        }
        Value_Set(result, &args[1]);
        next = args[1].arr != nullptr ? Array_GetLength(args[1].arr) : 0;
    }
    // Copies first: the element store must not run while the map is being walked.
    std::vector<RValue> items;
    items.reserve(static_cast<size_t>(map->GetCount()));
    map->ForEach([&items, keys](CDS_MapEntry* entry) {
        RValue copy;
        Value_Copy(&copy, keys ? &entry->key : &entry->value);
        copy.kind &= ~DS_KIND_TOP_BYTE;
        items.push_back(copy);
    });
    struct Release {
        std::vector<RValue>& items;
        ~Release() {
            for (RValue& v : items) Value_Destroy(&v);
        }
    } release{items};
    for (const RValue& item : items) Array_SetElement(result, &item, self, next++);
}

DS_BUILTIN(F_DsMapKeysToArray) {
    ExportToArray(result, self, argc, args, true);
}

DS_BUILTIN(F_DsMapValuesToArray) {
    ExportToArray(result, self, argc, args, false);
}

DS_BUILTIN(F_DsMapFindValue) {
    DsMutexGuard hold;
    CDS_Map* map = DsArg_Map(argc, args, 0);
    if (map == nullptr) return;
    if (const CDS_MapEntry* entry = map->FindValue(DsArg(argc, args, 1)))
        DsValue_Return(result, &entry->value);
}

// ds_map_is_map / ds_map_is_list: whether the key's value carries the mark; undefined when
// the key is absent.
static void TestMark(RValue* result, int argc, RValue* args, uint32_t mark) {
    DsMutexGuard hold;
    CDS_Map* map = DsArg_Map(argc, args, 0);
    if (map == nullptr) return;
    if (const CDS_MapEntry* entry = map->FindValue(DsArg(argc, args, 1))) {
        Value_SetBool(result, (entry->value.kind & mark) != 0);
    }
}

DS_BUILTIN(F_DsMapIsMap) {
    TestMark(result, argc, args, DS_MARK_MAP);
}

DS_BUILTIN(F_DsMapIsList) {
    TestMark(result, argc, args, DS_MARK_LIST);
}

// Hands a found entry's key back to the script (undefined for none).
static void ReturnKey(RValue* result, const CDS_MapEntry* entry) {
    if (entry != nullptr) DsValue_Return(result, &entry->key);
}

DS_BUILTIN(F_DsMapFindPrevious) {
    DsMutexGuard hold;
    if (CDS_Map* map = DsArg_Map(argc, args, 0)) ReturnKey(result, map->FindPrevious(DsArg(argc, args, 1)));
}

DS_BUILTIN(F_DsMapFindNext) {
    DsMutexGuard hold;
    if (CDS_Map* map = DsArg_Map(argc, args, 0)) ReturnKey(result, map->FindNext(DsArg(argc, args, 1)));
}

DS_BUILTIN(F_DsMapFindFirst) {
    DsMutexGuard hold;
    if (CDS_Map* map = DsArg_Map(argc, args, 0)) ReturnKey(result, map->FindFirst());
}

DS_BUILTIN(F_DsMapFindLast) {
    DsMutexGuard hold;
    if (CDS_Map* map = DsArg_Map(argc, args, 0)) ReturnKey(result, map->FindLast());
}
