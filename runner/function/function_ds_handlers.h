// The handlers of the data-structure built-ins, in registration order (function_ds.cpp
// holds the table). Every handler has the common built-in form.
#pragma once

#include "code/object.h"

// Gives each declaration the same five parameters, so that all fit one handler type in the table.
// A definition with different parameters would be a new overload, leaving the declared one
// undefined at link time. The macro is removed at the end because function_ds_grid.h defines the
// same name for its own list.
#define DS_HANDLER(name) \
    void name(RValue* result, QBObjectBase* self, QBObjectBase* other, int argc, RValue* args)

// Kind-independent.
DS_HANDLER(F_DsSetPrecision);
DS_HANDLER(F_DsExists);

// Lists.
DS_HANDLER(F_DsListCreate);
DS_HANDLER(F_DsListDestroy);
DS_HANDLER(F_DsListClear);
DS_HANDLER(F_DsListCopy);
DS_HANDLER(F_DsListSize);
DS_HANDLER(F_DsListEmpty);
// Takes a varying number of arguments: each one after the list becomes an entry, in order.
DS_HANDLER(F_DsListAdd);
DS_HANDLER(F_DsListInsert);
DS_HANDLER(F_DsListReplace);
DS_HANDLER(F_DsListDelete);
DS_HANDLER(F_DsListFindIndex);
DS_HANDLER(F_DsListFindValue);
DS_HANDLER(F_DsListIsMap);
DS_HANDLER(F_DsListIsList);
DS_HANDLER(F_DsListMarkAsList);
DS_HANDLER(F_DsListMarkAsMap);
DS_HANDLER(F_DsListSort);
DS_HANDLER(F_DsListShuffle);
DS_HANDLER(F_DsListWrite);
DS_HANDLER(F_DsListRead);
DS_HANDLER(F_DsListSet);
// For lists the post form comes before the pre form, the reverse of the maps below, and the table
// keeps both orders.
DS_HANDLER(F_DsListSetPost);
DS_HANDLER(F_DsListSetPre);

// Maps.
DS_HANDLER(F_DsMapCreate);
DS_HANDLER(F_DsMapDestroy);
DS_HANDLER(F_DsMapClear);
DS_HANDLER(F_DsMapCopy);
DS_HANDLER(F_DsMapSize);
DS_HANDLER(F_DsMapEmpty);
DS_HANDLER(F_DsMapAdd);
DS_HANDLER(F_DsMapSet);
DS_HANDLER(F_DsMapSetPre);
DS_HANDLER(F_DsMapSetPost);
DS_HANDLER(F_DsMapAddList);
DS_HANDLER(F_DsMapAddMap);
DS_HANDLER(F_DsMapReplace);
DS_HANDLER(F_DsMapReplaceList);
DS_HANDLER(F_DsMapReplaceMap);
DS_HANDLER(F_DsMapDelete);
DS_HANDLER(F_DsMapExists);
DS_HANDLER(F_DsMapKeysToArray);
DS_HANDLER(F_DsMapValuesToArray);
DS_HANDLER(F_DsMapFindValue);
DS_HANDLER(F_DsMapIsMap);
DS_HANDLER(F_DsMapIsList);
DS_HANDLER(F_DsMapFindPrevious);
DS_HANDLER(F_DsMapFindNext);
DS_HANDLER(F_DsMapFindFirst);
DS_HANDLER(F_DsMapFindLast);
DS_HANDLER(F_DsMapWrite);
DS_HANDLER(F_DsMapRead);

#undef DS_HANDLER
