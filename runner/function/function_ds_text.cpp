// ds_list_write, ds_list_read, ds_map_write and ds_map_read: the text form of
// support/ds_text.h through the list and map classes. A text that cannot be read raises no
// error; the structure then stays as it was.
#include "code/argument_check.h"
#include "function/function_ds_handlers.h"
#include "function/function_ds_support.h"
#include "support/ds_list.h"
#include "support/ds_map.h"

DS_BUILTIN(F_DsListWrite) {
    if (CDS_List* list = DsArg_List(argc, args, 0)) Value_SetString(result, list->WriteToString().c_str());
}

DS_BUILTIN(F_DsListRead) {
    // Unlike the other list built-ins, the text and (with exactly three arguments) the legacy
    // flag are read before the list is looked up.
    const char* text = DsArg_String(argc, args, 1);
    const bool legacy = argc == 3 && DsArg_Int32(argc, args, 2) > 0;
    if (CDS_List* list = DsArg_List(argc, args, 0)) list->ReadFromString(text, legacy);
}

DS_BUILTIN(F_DsMapWrite) {
    DsMutexGuard hold;
    if (CDS_Map* map = DsArg_Map(argc, args, 0)) Value_SetString(result, map->WriteToString().c_str());
}

DS_BUILTIN(F_DsMapRead) {
    DsMutexGuard hold;
    // The text (and a legacy flag, which maps ignore) are read before the map is looked up.
    const char* text = DsArg_String(argc, args, 1);
    if (argc == 3) DsArg_Int32(argc, args, 2);
    if (CDS_Map* map = DsArg_Map(argc, args, 0)) map->ReadFromString(text);
}
