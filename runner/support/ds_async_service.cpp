/*
 * Wraps the map table's create, destroy and add calls as plain functions and hands their pointers,
 * with the shared DsMutex, to the asynchronous events.
 */
#include "support/ds_async_service.h"

#include "networking/async_event.h"
#include "platform/installed_services.h"
#include "support/ds_common.h"
#include "support/ds_map.h"
#include "support/ds_registry.h"

static int32_t CreateMap() {
    return DsMap_Create(DS_MAP_DEFAULT_BUCKETS);
}

static bool DestroyMap(int32_t map) {
    // One hold spans lookup and destruction, so no other thread taking DsMutex can remove the map
    // in between.
    DsMutexGuard hold;
    if (DsMap_Find(map) == nullptr) return false;
    DsMap_DestroyIndex(map);
    return true;
}

static void AddReal(int32_t map, const char* key, double value) {
    DsMap_AddRealChecked(map, key, value);
}

static void AddString(int32_t map, const char* key, const char* value) {
    DsMap_AddStringChecked(map, key, value);
}

void DsMap_InstallAsyncService() {
    InstalledServices_Note(__func__);
    // Static, so the address passed below stays valid after returning.
    static AsyncMapService service;
    service.dsMutex = DsMutex_Get();
    service.create = CreateMap;
    service.destroy = DestroyMap;
    service.addReal = AddReal;
    service.addString = AddString;
    AsyncEvent_SetMapService(&service);
}
