// A stand-in ds_map table and event sink for the asynchronous event tests: maps are kept
// as key -> text, and every fired event is recorded with the map async_load named then.
#pragma once

#include <cstdint>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "networking/async_event.h"

namespace async_test {

using FakeMap = std::map<std::string, std::string>;

// One fired event: its number, async_load, and the map's entries at that moment.
struct FiredEvent {
    int32_t eventNumber;
    int32_t asyncLoad;
    FakeMap map;
};

inline std::vector<std::optional<FakeMap>>& Slots() {
    static std::vector<std::optional<FakeMap>> slots;
    return slots;
}

inline std::vector<FiredEvent>& Fired() {
    static std::vector<FiredEvent> fired;
    return fired;
}

inline bool Live(int32_t map) {
    return map >= 0 && static_cast<size_t>(map) < Slots().size() && Slots()[map].has_value();
}

inline int32_t LiveCount() {
    int32_t n = 0;
    for (const auto& slot : Slots()) n += slot.has_value() ? 1 : 0;
    return n;
}

inline int32_t Create() {
    for (size_t i = 0; i < Slots().size(); ++i) {
        if (!Slots()[i]) {
            Slots()[i].emplace();
            return static_cast<int32_t>(i);
        }
    }
    Slots().emplace_back(FakeMap{});
    return static_cast<int32_t>(Slots().size() - 1);
}

inline bool Destroy(int32_t map) {
    if (!Live(map)) return false;
    Slots()[map].reset();
    return true;
}

inline void AddReal(int32_t map, const char* key, double value) {
    if (!Live(map)) return;
    char text[64];
    std::snprintf(text, sizeof text, "%.17g", value);
    (*Slots()[map])[key] = text;
}

inline void AddString(int32_t map, const char* key, const char* value) {
    if (Live(map)) (*Slots()[map])[key] = value;
}

inline void Perform(int32_t eventNumber) {
    const int32_t load = AsyncEvent_GetAsyncLoad();
    Fired().push_back({eventNumber, load, Live(load) ? *Slots()[load] : FakeMap{}});
}

// Installs the stand-ins with empty state; Uninstall removes them and forgets the list.
inline void Install() {
    static AsyncMapService service;
    service.create = Create;
    service.destroy = Destroy;
    service.addReal = AddReal;
    service.addString = AddString;
    Slots().clear();
    Fired().clear();
    AsyncEvent_SetMapService(&service);
    AsyncEvent_SetPerformAll(Perform);
}

inline void Uninstall() {
    HttpRequest_ForgetAll();
    AsyncEvent_SetPerformAll(nullptr);
    AsyncEvent_SetMapService(nullptr);
    Slots().clear();
    Fired().clear();
}

}  // namespace async_test
