#include "support/json_convert.h"

#include <json-c/json.h>

#include <cctype>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "code/array.h"
#include "code/gc.h"
#include "code/object.h"
#include "code/script_ref.h"
#include "code/struct.h"
#include "code/struct_json.h"
#include "code/value.h"
#include "code/value_convert.h"
#include "code/value_text.h"
#include "support/ds_common.h"
#include "support/ds_list.h"
#include "support/ds_map.h"
#include "support/ds_registry.h"

static constexpr uint32_t kMemberFlags =
    VALUE_FLAG_ENUMERABLE | VALUE_FLAG_CONFIGURABLE | VALUE_FLAG_WRITABLE;

namespace {

struct JsonRelease {
    void operator()(json_object* object) const { json_object_put(object); }
};
using JsonPtr = std::unique_ptr<json_object, JsonRelease>;

struct TokenerRelease {
    void operator()(json_tokener* tokener) const { json_tokener_free(tokener); }
};

// Keeps a new object or array reachable for the collector while it is being filled.
class RootScope {
public:
    explicit RootScope(QBObjectBase* object) { GCRoot_Push(object); }
    ~RootScope() { GCRoot_Pop(1); }
    RootScope(const RootScope&) = delete;
    RootScope& operator=(const RootScope&) = delete;
};

}  // namespace

bool Json_ParseWhole(const char* text, size_t length, json_object** out) {
    *out = nullptr;
    if (text == nullptr || length >= static_cast<size_t>(INT32_MAX) || text[length] != '\0') return false;
    // One tokener per thread, reset for every text: making one allocates its parse stack,
    // a request large enough to make the allocator sweep every small freed block first.
    thread_local std::unique_ptr<json_tokener, TokenerRelease> tokener(json_tokener_new());
    if (tokener == nullptr) return false;
    json_tokener_reset(tokener.get());
    // The terminating NUL is passed too: without an end the tokener cannot tell that a
    // number or literal at the very end of the text is complete.
    JsonPtr parsed(json_tokener_parse_ex(tokener.get(), text, static_cast<int>(length) + 1));
    if (json_tokener_get_error(tokener.get()) != json_tokener_success) return false;
    // Anything but white space after the value makes the text something other than JSON.
    for (size_t i = json_tokener_get_parse_end(tokener.get()); i < length; ++i) {
        if (!std::isspace(static_cast<unsigned char>(text[i]))) return false;
    }
    *out = parsed.release();
    return true;
}

// ---- JSON to values -----------------------------------------------------------------------

// The value of a marker string, or false when text is no marker.
static bool MarkerToValue(const char* text, size_t length, RValue* out) {
    if (length > 10 && std::strncmp(text, "@i64@", 5) == 0 && std::strcmp(text + length - 5, "$i64$") == 0) {
        unsigned long long bits = 0;
        if (std::sscanf(text, "@i64@%llx", &bits) == 1) {
            Value_InitInt64(out, static_cast<int64_t>(bits));
            return true;
        }
    }
    if (std::strcmp(text, "@@nan$$") == 0) {
        Value_InitReal(out, NAN);
    } else if (std::strcmp(text, "@@infinity$$") == 0) {
        Value_InitReal(out, INFINITY);
    } else if (std::strcmp(text, "@@-infinity$$") == 0) {
        Value_InitReal(out, -INFINITY);
    } else {
        return false;
    }
    return true;
}

// A JSON integer: a real within the 32-bit range and wherever a double holds it exactly,
// else a 64-bit integer (or, past the signed range, the nearest real).
static void IntegerToValue(json_object* json, RValue* out) {
    constexpr int64_t kExact = int64_t{1} << 53;
    const int64_t value = json_object_get_int64(json);
    if (value == INT64_MAX && json_object_get_uint64(json) > static_cast<uint64_t>(INT64_MAX)) {
        Value_InitReal(out, static_cast<double>(json_object_get_uint64(json)));
    } else if (value >= -kExact && value <= kExact) {
        Value_InitReal(out, static_cast<double>(value));
    } else {
        Value_InitInt64(out, value);
    }
}

void Json_ScalarToValue(json_object* json, RValue* out, bool inList) {
    Value_Destroy(out);
    switch (json_object_get_type(json)) {
        case json_type_null:
            if (inList) {
                out->i64 = 0;
                out->flags = 0;
                out->kind = VALUE_UNDEFINED;
            } else {
                out->ptr = nullptr;
                out->flags = 0;
                out->kind = VALUE_PTR;
            }
            return;
        case json_type_boolean:
            Value_InitReal(out, json_object_get_boolean(json) ? 1.0 : 0.0);
            return;
        case json_type_int:
            IntegerToValue(json, out);
            return;
        case json_type_double:
            Value_InitReal(out, json_object_get_double(json));
            return;
        case json_type_string: {
            const char* text = json_object_get_string(json);
            const size_t length = static_cast<size_t>(json_object_get_string_len(json));
            if (text[0] == '@' && MarkerToValue(text, length, out)) return;
            Value_InitString(out, text);
            return;
        }
        default:
            out->i64 = 0;
            out->flags = 0;
            out->kind = VALUE_UNDEFINED;
    }
}

// A new struct of the object's members, in the object's order.
static void ObjectToStruct(json_object* json, RValue* out) {
    Struct_Create(out);
    Object_InitPlainStruct(out);
    QBObjectBase* object = out->obj;
    object->className = "___struct___";
    RootScope root(object);
    json_object_object_foreach(json, name, member) {
        LocalValue converted;
        Json_ToValue(member, &converted.value);
        object->AddValue(name, &converted.value, kMemberFlags);
    }
}

// A new array of the JSON array's elements, sized once and filled from the last element.
static void ArrayToArray(json_object* json, RValue* out) {
    RefDynamicArrayOfRValue* array = Array_Create();
    array->owner = Array_GetCurrentOwner();
    Value_Destroy(out);
    out->arr = array;
    out->flags = 0;
    out->kind = VALUE_ARRAY;
    const size_t length = json_object_array_length(json);
    if (length == 0 || length > static_cast<size_t>(INT32_MAX) ||
        !Array_Grow(array, static_cast<int32_t>(length)))
        return;
    RootScope root(array);
    for (size_t i = length; i-- > 0;) {
        LocalValue converted;
        Json_ToValue(json_object_array_get_idx(json, i), &converted.value);
        Value_Assign(Array_GetElementPtr(array, static_cast<int32_t>(i)), &converted.value);
    }
}

void Json_ToValue(json_object* json, RValue* out) {
    switch (json_object_get_type(json)) {
        case json_type_object:
            ObjectToStruct(json, out);
            return;
        case json_type_array:
            ArrayToArray(json, out);
            return;
        default:
            Json_ScalarToValue(json, out, false);
    }
}

namespace {

// The key strings of one conversion: JSON texts repeat the same member names in object
// after object, so each name is made once, with its hash, and every map shares it (strings
// are shared by count anyway, and a shared one is never written in place).
class KeyCache {
public:
    KeyCache() = default;
    ~KeyCache() {
        for (auto& [name, key] : keys_) Value_Destroy(&key.value);
    }
    KeyCache(const KeyCache&) = delete;
    KeyCache& operator=(const KeyCache&) = delete;

    // Makes *key a string of name (key must be empty) and gives its map hash.
    uint32_t Make(const char* name, RValue* key) {
        const std::string_view text(name);
        auto found = keys_.find(text);
        if (found == keys_.end()) {
            Value_InitString(key, name);
            const uint32_t hash = CDS_Map::HashKey(key);
            // Past the limit the names are evidently not repeating: stop remembering them.
            if (keys_.size() >= kLimit || key->str == nullptr || key->str->text == nullptr) return hash;
            Cached cached{*key, hash};
            Value_Copy(&cached.value, key);
            keys_.emplace(std::string_view(cached.value.str->text, text.size()), cached);
            return hash;
        }
        Value_Copy(key, &found->second.value);
        return found->second.hash;
    }

private:
    static constexpr size_t kLimit = 256;
    struct Cached {
        RValue value;
        uint32_t hash;
    };
    std::unordered_map<std::string_view, Cached> keys_;
};

}  // namespace

static void FillMapWith(CDS_Map* map, json_object* object, KeyCache* keys);
static void FillListWith(CDS_List* list, json_object* array, KeyCache* keys);

// A value for a map member or list element: nested objects and arrays as new marked maps
// and lists.
static void ToDsValue(json_object* json, RValue* out, bool inList, KeyCache* keys) {
    const json_type type = json_object_get_type(json);
    if (type == json_type_object || type == json_type_array) {
        const bool isMap = type == json_type_object;
        Value_Destroy(out);
        if (isMap) {
            const int32_t index = DsMap_Create(DS_MAP_DEFAULT_BUCKETS);
            FillMapWith(DsMap_Find(index), json, keys);
            out->real = index;
        } else {
            const int32_t index = DsList_Create();
            FillListWith(DsList_Find(index), json, keys);
            out->real = index;
        }
        out->flags = 0;
        out->kind = VALUE_NUMBER | (isMap ? DS_MARK_MAP : DS_MARK_LIST);
        return;
    }
    Json_ScalarToValue(json, out, inList);
}

// Json_FillMap with the key strings of the whole conversion; the caller holds "DsMutex".
static void FillMapWith(CDS_Map* map, json_object* object, KeyCache* keys) {
    if (map == nullptr || !json_object_is_type(object, json_type_object)) return;
    json_object_object_foreach(object, name, member) {
        LocalValue key;
        const uint32_t hash = keys->Make(name, &key.value);
        LocalValue value;
        ToDsValue(member, &value.value, false, keys);
        // A nested structure made for a key the map already has is not kept: destroyed now,
        // with what it holds, rather than left in the tables for some later clear.
        if (!map->AddTaken(&key.value, &value.value, hash)) {
            DsCascade cascade;
            DsCascade_Release(&value.value);
            cascade.Finish();
        }
    }
}

// Json_FillList with the key strings of the whole conversion; the caller holds "DsMutex".
static void FillListWith(CDS_List* list, json_object* array, KeyCache* keys) {
    if (list == nullptr || !json_object_is_type(array, json_type_array)) return;
    const size_t length = json_object_array_length(array);
    for (size_t i = 0; i < length; ++i) {
        LocalValue value;
        ToDsValue(json_object_array_get_idx(array, i), &value.value, true, keys);
        list->Add(&value.value);
    }
}

void Json_FillMap(CDS_Map* map, json_object* object) {
    DsMutexGuard hold;
    KeyCache keys;
    FillMapWith(map, object, &keys);
}

void Json_FillList(CDS_List* list, json_object* array) {
    DsMutexGuard hold;
    KeyCache keys;
    FillListWith(list, array, &keys);
}

int32_t Json_ToMap(json_object* object) {
    DsMutexGuard hold;
    const int32_t index = DsMap_Create(DS_MAP_DEFAULT_BUCKETS);
    Json_FillMap(DsMap_Find(index), object);
    return index;
}

int32_t Json_ToList(json_object* array) {
    DsMutexGuard hold;
    const int32_t index = DsList_Create();
    Json_FillList(DsList_Find(index), array);
    return index;
}

// ---- Values to JSON -----------------------------------------------------------------------

// The JSON form of a real: a number, or one of the marker texts for NaN and the infinities.
static json_object* RealToJson(double real) {
    if (std::isnan(real)) return json_object_new_string("@@nan$$");
    if (std::isinf(real)) return json_object_new_string(real > 0 ? "@@infinity$$" : "@@-infinity$$");
    return json_object_new_double(real);
}

// A 64-bit integer: a JSON integer inside the 32-bit range (less its two ends), a JSON double
// when the double holds it exactly, else the i64 marker.
static json_object* Int64ToJson(int64_t value) {
    if (value >= -2147483647 && value <= 2147483646) return json_object_new_int64(value);
    const double real = static_cast<double>(value);
    if (real >= -9223372036854775808.0 && real < 9223372036854775808.0 && static_cast<int64_t>(real) == value)
        return json_object_new_double(real);
    char marker[32];
    std::snprintf(marker, sizeof marker, "@i64@%llx$i64$", static_cast<unsigned long long>(value));
    return json_object_new_string(marker);
}

// The JSON array of a list's values in order.
// The values are copied first: a struct's getter may change or destroy the list while the
// values are converted.
static json_object* ListToJson(CDS_List* list) {
    JsonPathEntry entry(list);
    if (!entry.Entered()) return nullptr;
    std::vector<LocalValue> values(static_cast<size_t>(list->GetCount()));
    for (size_t i = 0; i < values.size(); ++i)
        Value_Copy(&values[i].value, list->GetValue(static_cast<int32_t>(i)));
    JsonPtr json(json_object_new_array());
    for (const LocalValue& value : values) json_object_array_add(json.get(), Json_FromValue(&value.value));
    return json.release();
}

// The JSON array of a script array's elements (the length read anew: a getter may resize it).
static json_object* ArrayToJson(RefDynamicArrayOfRValue* array) {
    JsonPathEntry entry(array);
    if (!entry.Entered()) return nullptr;
    JsonPtr json(json_object_new_array());
    for (int32_t i = 0; i < Array_GetLength(array); ++i) {
        LocalValue element;
        Value_Copy(&element.value, Array_GetElementPtr(array, i));
        json_object_array_add(json.get(), Json_FromValue(&element.value));
    }
    return json.release();
}

// The nested map or list a marked value names, as JSON; false when the index names none.
static bool MarkedToJson(const RValue* value, json_object** out) {
    const int32_t index = Real_TruncToInt32(value->real);
    if ((value->kind & DS_MARK_MAP) != 0) {
        CDS_Map* map = DsMap_Find(index);
        if (map == nullptr) return false;
        *out = Json_MapToObject(map);
        return true;
    }
    CDS_List* list = DsList_Find(index);
    if (list == nullptr) return false;
    *out = ListToJson(list);
    return true;
}

json_object* Json_FromValue(const RValue* value) {
    if (value == nullptr) return nullptr;
    DsMutexGuard hold;
    json_object* nested = nullptr;
    if (Value_Kind(value) == VALUE_NUMBER && (value->kind & DS_MARK_BITS) != 0 &&
        MarkedToJson(value, &nested))
        return nested;
    switch (Value_Kind(value)) {
        case VALUE_NUMBER:
            return RealToJson(value->real);
        case VALUE_INT32:
        case VALUE_REF:
            return json_object_new_int(value->i32);
        case VALUE_INT64:
            return Int64ToJson(value->i64);
        case VALUE_BOOL:
            return json_object_new_boolean(value->real != 0.0 ? 1 : 0);  // NaN counts as true
        case VALUE_STRING:
            return json_object_new_string(
                value->str != nullptr && value->str->text != nullptr ? value->str->text : "");
        case VALUE_ARRAY:
            return value->arr != nullptr ? ArrayToJson(value->arr) : nullptr;
        case VALUE_OBJECT:
            if (value->obj == nullptr || Object_IsScriptRef(value->obj)) return nullptr;
            return Struct_ToJson(value->obj);
        case VALUE_PTR: {
            if (value->ptr == nullptr) return nullptr;
            char text[32];
            std::snprintf(text, sizeof text, "%p", value->ptr);
            return json_object_new_string(text);
        }
        default:
            return nullptr;
    }
}

json_object* Json_MapToObject(CDS_Map* map) {
    DsMutexGuard hold;
    JsonPathEntry entry(map);
    if (!entry.Entered()) return nullptr;
    // Keys and values are copied first: a key's toString or a struct's getter may change or
    // destroy the map while they are converted.
    std::vector<LocalValue> entries(2 * static_cast<size_t>(map->GetCount()));
    size_t next = 0;
    map->ForEach([&](CDS_MapEntry* item) {
        Value_Copy(&entries[next++].value, &item->key);
        Value_Copy(&entries[next++].value, &item->value);
    });
    JsonPtr json(json_object_new_object());
    for (size_t i = 0; i < entries.size(); i += 2) {
        const RValue* key = &entries[i].value;
        std::string name;
        if (Value_Kind(key) == VALUE_STRING) {
            name = key->str != nullptr && key->str->text != nullptr ? key->str->text : "";
        } else {
            TextBuffer text;
            TextBuffer_AppendValue(&text, key);
            name = text.text != nullptr ? text.text : "";
            TextBuffer_Free(&text);
        }
        json_object_object_add(json.get(), name.c_str(), Json_FromValue(&entries[i + 1].value));
    }
    return json.release();
}

std::string Json_ToText(json_object* json, bool pretty) {
    const char* text = json_object_to_json_string_ext(json, pretty ? JSON_C_TO_STRING_PRETTY : 0);
    return text != nullptr ? std::string(text) : std::string("null");
}

int32_t Json_DecodeInto(const char* text, int32_t index) {
    if (text == nullptr) return -1;
    json_object* parsed = nullptr;
    Json_ParseWhole(text, std::strlen(text), &parsed);
    JsonPtr json(parsed);
    if (!json_object_is_type(json.get(), json_type_object)) return -1;
    DsMutexGuard hold;
    if (index < 0) return Json_ToMap(json.get());
    CDS_Map* map = DsMap_Find(index);
    if (map != nullptr) Json_FillMap(map, json.get());
    return -1;
}
