/*
 * Reads one dump item from the running game and gives it back as JSON text. ProbeDump_Value
 * chooses by kind: plain numbers are printed directly, while runtime values go through
 * ProbeJson_Value, which builds a json-c tree, sorts it with SortedKeys and prints it. Items must
 * already carry the ids that binding stored; only the tilemap layer and the fixed names in Record
 * are looked up at the time of the dump.
 */
#include "probe_dump.h"

#include <json-c/json.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "code/compiled_support.h"
#include "code/global_struct.h"
#include "code/member_names.h"
#include "code/variable_access.h"
#include "function/function_registry.h"
#include "object/instance.h"
#include "object/instance_commands.h"
#include "object/object_table.h"
#include "probe_bind.h"
#include "room/layer.h"
#include "room/room.h"
#include "room/room_state.h"
#include "support/json_convert.h"

namespace {

// Taken while the process initialises, before main: the origin of the clock dump.
const std::chrono::steady_clock::time_point g_processStart = std::chrono::steady_clock::now();

// A copy of json whose objects list their keys in sorted order, so that a struct's dump does not
// depend on the order its members were given slots in (which moves whenever a name is added).
json_object* SortedKeys(json_object* json) {
    // Array elements keep their order, since their position has meaning, but objects inside them
    // are sorted too. Adding to the array takes over the reference SortedKeys returns, so no put
    // is needed.
    if (json_object_is_type(json, json_type_array)) {
        json_object* copy = json_object_new_array();
        for (size_t i = 0; i < json_object_array_length(json); ++i)
            json_object_array_add(copy, SortedKeys(json_object_array_get_idx(json, i)));
        return copy;
    }
    // Scalars are shared, not copied: the extra reference lets the caller release the result like
    // a fresh tree. A JSON null is a null pointer in json-c and passes through unchanged.
    if (!json_object_is_type(json, json_type_object)) return json_object_get(json);
    std::vector<std::string> keys;
    json_object_object_foreach(json, key, unused) {
        (void)unused;
        keys.emplace_back(key);
    }
    // Compares bytes, so "Z" sorts before "a". {"b":1,"a":{"d":2,"c":3}} comes out as
    // {"a":{"c":3,"d":2},"b":1}.
    std::sort(keys.begin(), keys.end());
    json_object* copy = json_object_new_object();
    for (const std::string& key : keys)
        json_object_object_add(copy, key.c_str(), SortedKeys(json_object_object_get(json, key.c_str())));
    return copy;
}

}  // namespace

std::string ProbeJson_Value(const RValue* value) {
    json_object* json = Json_FromValue(value);
    json_object* sorted = SortedKeys(json);
    std::string text = Json_ToText(sorted, false);
    // Both need a put: for a scalar they are one object holding two references, otherwise they are
    // two separate trees.
    json_object_put(sorted);
    json_object_put(json);
    return text;
}

namespace {

std::string MemberValues(const ProbeDumpItem& item) {
    std::string json = "[";
    // There is no count beforehand; the loop runs until Instance_Find has no n-th instance. Three
    // instances of which the second lacks the member give [1,null,3], so positions still match the
    // instances, and no instances give [].
    for (int32_t n = 0;; ++n) {
        CInstance* instance = Instance_Find(nullptr, nullptr, item.objectIndex, n);
        if (instance == nullptr) break;
        Local value;
        if (n > 0) json += ",";
        json += Object_GetVar(instance, item.id, ARRAY_NO_INDEX, &value.v) ? ProbeJson_Value(&value.v)
                                                                           : "null";
    }
    return json + "]";
}

// The active player record: players_list[Player_id] of the main controller, each name read
// by its slot id and the list element by the runtime's own ds_list_find_value.
bool Record(const ProbeDumpItem& item, std::string* json, std::string* error) {
    const int32_t controller = Object_FindByName("o_Controller_main");
    CInstance* main = controller >= 0 ? Instance_Find(nullptr, nullptr, controller, 0) : nullptr;
    int32_t find = -1;
    Local list, id, record, group, value;
    // The order of the tests matters: main is checked for null before it is read, and any failed
    // step stops the rest, so the builtin call below has its list, its index and its function id.
    if (main == nullptr || !Object_GetVar(main, Variable_FindSlotId("players_list"), ARRAY_NO_INDEX, &list.v) ||
        !Variable_GetGlobalValue(Probe_FindGlobal("Player_id"), &id.v) ||
        !Function_Find("ds_list_find_value", &find)) {
        *error = "no player record: the main controller, its players_list or Player_id is missing";
        return false;
    }
    // ds_list_find_value takes the list first and the position second.
    RValue* arguments[2] = {&list.v, &id.v};
    QBObjectBase* global = GlobalStruct_Get();
    Builtin_CallByIndex(global, global, &record.v, 2, find, arguments);
    // obj may be read only once the value is known to be an object, so the kind is tested before
    // each step inwards. A missing group is an error, while a missing field in the group is dumped
    // as null.
    if (Value_Kind(&record.v) != VALUE_OBJECT ||
        !Object_GetVar(record.v.obj, item.groupId, ARRAY_NO_INDEX, &group.v) ||
        Value_Kind(&group.v) != VALUE_OBJECT) {
        *error = "the player record has no group " + item.object;
        return false;
    }
    *json = Object_GetVar(group.v.obj, item.id, ARRAY_NO_INDEX, &value.v) ? ProbeJson_Value(&value.v) : "null";
    return true;
}

bool Tilemap(const ProbeDumpItem& item, std::string* json, std::string* error) {
    // With no current room, layer stays null and the error is the same as for an unknown layer.
    CLayer* layer = g_CurrentRoom != nullptr ? Layer_GetFromName(g_CurrentRoom, item.name.c_str()) : nullptr;
    if (layer == nullptr) {
        *error = "the room has no layer \"" + item.name + "\"";
        return false;
    }
    // Elements of a layer form a linked list of mixed kinds, so other kinds are passed over until
    // the first tilemap.
    const CLayerElement* map = layer->elements.first;
    while (map != nullptr && map->kind != LAYER_ELEMENT_TILEMAP) map = map->next;
    if (map == nullptr) {
        *error = "layer \"" + item.name + "\" has no tilemap";
        return false;
    }
    *json = "{\"width\":" + std::to_string(map->width) + ",\"height\":" + std::to_string(map->height) +
            ",\"cells\":[";
    // Widened before multiplying: 50000 by 50000 is 2500000000, too much for 32 bits. A map
    // without cell data still reports its width and height, with an empty cells array.
    const int64_t cells = map->cells != nullptr ? int64_t{map->width} * map->height : 0;
    for (int64_t i = 0; i < cells; ++i) {
        if (i > 0) *json += ",";
        *json += std::to_string(map->cells[i]);
    }
    *json += "]}";
    return true;
}

}  // namespace

std::string ProbeJson_String(const std::string& text) {
    // The length is passed, so a zero byte inside the text does not cut it short.
    json_object* string = json_object_new_string_len(text.data(), static_cast<int>(text.size()));
    // The printed text belongs to the json-c object, so it is copied before the put. Slashes stay
    // unescaped, which keeps a path such as out/a.png readable.
    std::string json =
        json_object_to_json_string_ext(string, JSON_C_TO_STRING_PLAIN | JSON_C_TO_STRING_NOSLASHESCAPE);
    json_object_put(string);
    return json;
}

bool ProbeDump_Value(const ProbeDumpItem& item, std::string* json, std::string* error) {
    switch (item.kind) {
        case ProbeDumpKind::Room:
            *json = std::to_string(g_CurrentRoomIndex);
            return true;
        case ProbeDumpKind::Global: {
            // A global that cannot be read is dumped as null and does not fail the action.
            Local value;
            *json = Variable_GetGlobalValue(item.id, &value.v) ? ProbeJson_Value(&value.v) : "null";
            return true;
        }
        case ProbeDumpKind::Member:
            *json = MemberValues(item);
            return true;
        case ProbeDumpKind::Count:
            *json = std::to_string(Instance_Number(item.objectIndex));
            return true;
        case ProbeDumpKind::Tilemap:
            return Tilemap(item, json, error);
        case ProbeDumpKind::Record:
            return Record(item, json, error);
        case ProbeDumpKind::Clock:
            *json = std::to_string(std::chrono::duration_cast<std::chrono::microseconds>(
                                       std::chrono::steady_clock::now() - g_processStart)
                                       .count());
            return true;
    }
    return true;
}
