#include "support/json_convert.h"

#include <json-c/json.h>

#include <algorithm>
#include <cctype>
#include <cinttypes>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "code/array.h"
#include "code/gc.h"
#include "code/member_names.h"
#include "code/object.h"
#include "code/object_member_layout.h"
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

}  // namespace

namespace {

// The white space the tokener skips between tokens, whatever its version.
bool IsTokenSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The end of a plain string whose opening quote is at text[at]: the index of its closing
// quote, or npos when it holds an escape or a control byte (or has no end). A plain string's
// bytes are its value, as the tokener would give it.
size_t PlainStringEnd(const char* text, size_t length, size_t at) {
    for (size_t i = at + 1; i < length; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '"') return i;
        if (c < 0x20 || c == '\\') return std::string_view::npos;
    }
    return std::string_view::npos;
}

size_t SkipTokenSpace(const char* text, size_t length, size_t at) {
    while (at < length && IsTokenSpace(text[at])) ++at;
    return at;
}

// An object whose members are all plain strings (a saved file of texts: a room's tile grids
// are megabytes of them), built without the tokener, which takes every byte one by one: the
// same object json-c makes of it, each name added as the tokener adds it (a repeated name
// keeps its first place and takes the last value). False, nothing made, for any other text:
// the tokener then reads it.
bool ParseStringObject(const char* text, size_t length, json_object** out) {
    size_t at = SkipTokenSpace(text, length, 0);
    if (at >= length || text[at] != '{') return false;
    JsonPtr object(json_object_new_object());
    if (object == nullptr) return false;
    at = SkipTokenSpace(text, length, at + 1);
    bool closed = at < length && text[at] == '}';
    std::string name;
    while (!closed) {
        if (at >= length || text[at] != '"') return false;
        const size_t nameEnd = PlainStringEnd(text, length, at);
        if (nameEnd == std::string_view::npos) return false;
        name.assign(text + at + 1, nameEnd - at - 1);
        at = SkipTokenSpace(text, length, nameEnd + 1);
        if (at >= length || text[at] != ':') return false;
        at = SkipTokenSpace(text, length, at + 1);
        if (at >= length || text[at] != '"') return false;
        const size_t valueEnd = PlainStringEnd(text, length, at);
        if (valueEnd == std::string_view::npos || valueEnd - at - 1 >= static_cast<size_t>(INT32_MAX)) return false;
        json_object* value = json_object_new_string_len(text + at + 1, static_cast<int>(valueEnd - at - 1));
        if (value == nullptr || json_object_object_add(object.get(), name.c_str(), value) != 0) {
            json_object_put(value);
            return false;
        }
        at = SkipTokenSpace(text, length, valueEnd + 1);
        if (at < length && text[at] == ',') {
            at = SkipTokenSpace(text, length, at + 1);
            continue;
        }
        if (at >= length || text[at] != '}') return false;
        closed = true;
    }
    // Anything but white space after the object is left to the general path's verdict.
    for (size_t i = at + 1; i < length; ++i) {
        if (!std::isspace(static_cast<unsigned char>(text[i]))) return false;
    }
    *out = object.release();
    return true;
}

}  // namespace

bool Json_ParseWhole(const char* text, size_t length, json_object** out) {
    *out = nullptr;
    if (text == nullptr || length >= static_cast<size_t>(INT32_MAX) || text[length] != '\0') return false;
    if (ParseStringObject(text, length, out)) return true;
    // A new tokener for every text, as json-c's own one-call parse makes one. Keeping one
    // instead saves its allocation but measures slower: the parse stack it allocates is a
    // request large enough to make the C heap merge the small blocks the previous tree
    // freed, so the new tree is laid out in address order rather than scattered over
    // reused fragments.
    std::unique_ptr<json_tokener, TokenerRelease> tokener(json_tokener_new());
    if (tokener == nullptr) return false;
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

// A JSON integer: the real of its value clamped to the 32-bit signed range. json-c reads
// an integer past the 64-bit range as the 64-bit end of its sign, which clamps to the same
// end. (64-bit values travel as their marker text or as JSON reals, which stay exact.)
static void IntegerToValue(json_object* json, RValue* out) {
    const int64_t value = json_object_get_int64(json);
    Value_InitReal(out, static_cast<double>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX)));
}

// Json_ScalarToValue of a JSON value whose type the caller has already read.
static void ScalarToValue(json_object* json, json_type type, RValue* out, bool inList) {
    Value_Destroy(out);
    switch (type) {
        case json_type_null:
            if (inList) {
                Value_InitUndefined(out);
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
            Value_InitUndefined(out);
    }
}

void Json_ScalarToValue(json_object* json, RValue* out, bool inList) {
    ScalarToValue(json, json_object_get_type(json), out, inList);
}

namespace {

// The member names of one conversion: JSON texts repeat the same names in object after
// object, so each name's key string (with its map hash) and slot id are made once and
// shared (strings are shared by count anyway, and a shared one is never written in place).
// Records repeat their names in the same order too, so the name that followed the last one
// the previous time is tried first, with one comparison, before the name table.
class KeyCache {
public:
    KeyCache() = default;
    ~KeyCache() {
        for (Cached& cached : entries_) Value_Destroy(&cached.value);
    }
    KeyCache(const KeyCache&) = delete;
    KeyCache& operator=(const KeyCache&) = delete;

    // Makes *key a string of name (key must be empty) and gives its map hash.
    uint32_t Make(const char* name, RValue* key) {
        const int32_t found = Find(name);
        if (found < 0) {
            Value_InitString(key, name);
            return CDS_Map::HashKey(key);
        }
        Value_Copy(key, &entries_[static_cast<size_t>(found)].value);
        return entries_[static_cast<size_t>(found)].hash;
    }
    // The slot id of the member name (made for a new name), as Variable_GetSlotId gives it.
    int32_t SlotId(const char* name) {
        const int32_t found = Find(name);
        if (found < 0) return Variable_GetSlotId(name);
        Cached& cached = entries_[static_cast<size_t>(found)];
        if (cached.slotId == kNoSlotId) cached.slotId = Variable_GetSlotId(name);
        return cached.slotId;
    }
    // The slot id of the member name when it has one already, else -1: nothing is made, so
    // new names still get their ids in the order the conversion meets them.
    int32_t KnownSlotId(const char* name) {
        const int32_t found = Find(name);
        if (found < 0) return Variable_FindSlotId(name);
        Cached& cached = entries_[static_cast<size_t>(found)];
        if (cached.slotId == kNoSlotId) {
            const int32_t id = Variable_FindSlotId(name);
            if (id >= 0) cached.slotId = id;
            return id;
        }
        return cached.slotId;
    }

private:
    static constexpr size_t kLimit = 256;
    static constexpr int32_t kNoSlotId = INT32_MIN;
    struct Cached {
        RValue value;      // the key string, with text
        const char* text;  // its text
        uint32_t hash;
        int32_t slotId;  // kNoSlotId until asked for
        int32_t next;    // the entry looked up after this one the last time, or -1
    };

    // The entry of name (made when there is room), or -1 when it has none. The guess is
    // small enough to be inlined into every use; the table lookup is not.
    int32_t Find(const char* name) {
        if (last_ >= 0) {
            const int32_t guess = entries_[static_cast<size_t>(last_)].next;
            if (guess >= 0 && std::strcmp(entries_[static_cast<size_t>(guess)].text, name) == 0)
                return last_ = guess;
        }
        return Lookup(name);
    }
    // Find when the guess failed: the name table.
    int32_t Lookup(const char* name) {
        const auto at = index_.find(std::string_view(name));
        const int32_t found = at != index_.end() ? at->second : Add(name);
        if (last_ >= 0 && found >= 0) entries_[static_cast<size_t>(last_)].next = found;
        last_ = found;
        return found;
    }
    // A new entry for name, or -1 past the limit (the names are evidently not repeating)
    // or when its string cannot be made.
    int32_t Add(const char* name) {
        if (entries_.size() >= kLimit) return -1;
        RValue key{};
        Value_InitString(&key, name);
        if (key.str == nullptr || key.str->text == nullptr) {
            Value_Destroy(&key);
            return -1;
        }
        const int32_t index = static_cast<int32_t>(entries_.size());
        entries_.push_back(Cached{key, key.str->text, CDS_Map::HashKey(&key), kNoSlotId, -1});
        index_.emplace(std::string_view(key.str->text), index);
        return index;
    }

    std::vector<Cached> entries_;
    std::unordered_map<std::string_view, int32_t> index_;  // views of the entries' texts
    int32_t last_ = -1;                                    // the entry found last, or -1
};

}  // namespace

// The collector's barrier for a value just stored in holder. Only objects and arrays refer
// to anything it tracks, so the call is skipped for the numbers and texts that make up most
// of a JSON text (the barrier would return at once for them).
static void StoreBarrier(QBObjectBase* holder, const RValue* stored) {
    const uint32_t kind = Value_Kind(stored);
    if (kind == VALUE_OBJECT || kind == VALUE_ARRAY || kind == VALUE_ACCESSOR)
        GC_WriteBarrier(holder, Value_ReferencedObject(stored));
}

// The member cell of slot id in a new object, or null when the object takes no members.
// The object is new and a JSON object holds each name once (json-c keeps the last value of
// a repeated name), so id is never a member yet: the cell is made with no lookup first.
static RValue* NewMemberCell(QBObjectBase* object, int32_t id) {
    if ((object->flags & OBJECT_FLAG_EXTENSIBLE) == 0 || id < 0) return nullptr;
    return object->AllocAbsentSlot(id);
}

static bool IsContainer(json_type type) {
    return type == json_type_object || type == json_type_array;
}

static void ContainerToValue(json_object* json, json_type type, RValue* out, KeyCache* keys);

// Stores a scalar member straight into its new cell, as QBObjectBase::AddValue stores one.
static void ScalarIntoCell(json_object* member, json_type type, RValue* cell) {
    ScalarToValue(member, type, cell, false);
    cell->flags = kMemberFlags;
}

// Moves a converted struct or array (left undefined) into its new member cell, as
// QBObjectBase::AddValue stores one.
static void ConvertedIntoCell(QBObjectBase* object, RValue* converted, RValue* cell) {
    Value_Destroy(cell);
    Value_MoveInto(cell, converted);
    cell->flags = kMemberFlags;
    StoreBarrier(object, cell);
}

// Converts a member into its new cell.
static void MemberIntoCell(QBObjectBase* object, json_object* member, RValue* cell, KeyCache* keys) {
    const json_type type = json_object_get_type(member);
    if (!IsContainer(type)) {
        ScalarIntoCell(member, type, cell);
        return;
    }
    LocalValue converted;
    ContainerToValue(member, type, &converted.value, keys);
    ConvertedIntoCell(object, &converted.value, cell);
}

// The members of an object whose names all have slot ids already (the records of a text
// after the first), their cells made together in the object's order through the member
// layout of the id sequence; false (nothing made) when a name is new or the object is too
// big for a layout.
static bool MembersByLayout(QBObjectBase* object, json_object* json, KeyCache* keys) {
    if (json_object_object_length(json) > static_cast<int>(OBJECT_LAYOUT_MAX_MEMBERS)) return false;
    int32_t ids[OBJECT_LAYOUT_MAX_MEMBERS];
    json_object* members[OBJECT_LAYOUT_MAX_MEMBERS];
    RValue* cells[OBJECT_LAYOUT_MAX_MEMBERS];
    uint32_t count = 0;
    json_object_object_foreach(json, name, member) {
        if (count == OBJECT_LAYOUT_MAX_MEMBERS) return false;
        members[count] = member;
        ids[count] = keys->KnownSlotId(name);
        if (ids[count++] < 0) return false;
    }
    object->AllocAbsentSlots(ids, count, cells);
    for (uint32_t i = 0; i < count; ++i)
        if (cells[i] != nullptr) MemberIntoCell(object, members[i], cells[i], keys);
    return true;
}

// A new struct of the object's members, in the object's order, each stored as
// QBObjectBase::AddValue stores one. Scalars (most members) are converted straight into
// their cells; a nested struct or array is made first and then moved in.
static void ObjectToStruct(json_object* json, RValue* out, KeyCache* keys) {
    Struct_Create(out);
    Object_InitPlainStruct(out);
    QBObjectBase* object = out->obj;
    object->className = "___struct___";
    GCRootScope root(object);  // reachable for the collector while it is filled
    if ((object->flags & OBJECT_FLAG_EXTENSIBLE) != 0 && MembersByLayout(object, json, keys)) return;
    json_object_object_foreach(json, name, member) {
        const json_type type = json_object_get_type(member);
        if (!IsContainer(type)) {
            if (RValue* cell = NewMemberCell(object, keys->SlotId(name))) ScalarIntoCell(member, type, cell);
            continue;
        }
        // Converted before the member's own name is looked up, so names met inside get
        // their ids first, as adding the finished value would give them.
        LocalValue converted;
        ContainerToValue(member, type, &converted.value, keys);
        if (RValue* cell = NewMemberCell(object, keys->SlotId(name)))
            ConvertedIntoCell(object, &converted.value, cell);
    }
}

// A new array of the JSON array's elements, sized once and filled from the last element.
static void ArrayToArray(json_object* json, RValue* out, KeyCache* keys) {
    RefDynamicArrayOfRValue* array = Array_CreateInValue(out);
    const size_t length = json_object_array_length(json);
    if (length == 0 || length > static_cast<size_t>(INT32_MAX) ||
        !Array_Grow(array, static_cast<int32_t>(length)))
        return;
    GCRootScope root(array);  // reachable for the collector while it is filled
    for (size_t i = length; i-- > 0;) {
        json_object* item = json_object_array_get_idx(json, i);
        const json_type type = json_object_get_type(item);
        if (!IsContainer(type)) {
            RValue* element = Array_GetElementPtr(array, static_cast<int32_t>(i));
            ScalarToValue(item, type, element, false);
            element->flags = 0;
            continue;
        }
        LocalValue converted;
        ContainerToValue(item, type, &converted.value, keys);
        RValue* element = Array_GetElementPtr(array, static_cast<int32_t>(i));
        Value_Destroy(element);
        Value_MoveInto(element, &converted.value);
        StoreBarrier(array, element);
    }
}

static void ContainerToValue(json_object* json, json_type type, RValue* out, KeyCache* keys) {
    if (type == json_type_object) {
        ObjectToStruct(json, out, keys);
    } else {
        ArrayToArray(json, out, keys);
    }
}

static void ToValueWith(json_object* json, RValue* out, KeyCache* keys) {
    const json_type type = json_object_get_type(json);
    if (IsContainer(type)) {
        ContainerToValue(json, type, out, keys);
    } else {
        ScalarToValue(json, type, out, false);
    }
}

void Json_ToValue(json_object* json, RValue* out) {
    KeyCache keys;
    ToValueWith(json, out, &keys);
}

static void FillMapWith(CDS_Map* map, json_object* object, bool fresh, KeyCache* keys);
static void FillListWith(CDS_List* list, json_object* array, KeyCache* keys);

// A nested object or array as a new marked map or list. Made straight in the tables: the
// caller already holds "DsMutex". Kept out of line so that ToDsValue stays small enough to
// be inlined into the loops.
[[gnu::noinline]] static void ContainerToDsValue(json_object* json, json_type type, RValue* out,
                                                 KeyCache* keys) {
    const bool isMap = type == json_type_object;
    Value_Destroy(out);
    int32_t index = -1;
    if (isMap) {
        FillMapWith(DsTables_Maps().CreateGet(&index, DS_MAP_DEFAULT_BUCKETS), json, true, keys);
    } else {
        FillListWith(DsTables_Lists().CreateGet(&index), json, keys);
    }
    out->real = index;
    out->flags = 0;
    out->kind = VALUE_NUMBER | (isMap ? DS_MARK_MAP : DS_MARK_LIST);
}

// A value for a map member or list element of a type the caller has read. Small, so that
// it is inlined into the loops: most members are scalars, which then cost one call less.
static void ToDsValue(json_object* json, json_type type, RValue* out, bool inList, KeyCache* keys) {
    if (IsContainer(type)) {
        ContainerToDsValue(json, type, out, keys);
    } else {
        ScalarToValue(json, type, out, inList);
    }
}

// Json_FillMap with the key strings of the whole conversion; the caller holds "DsMutex".
// fresh: the map was made for this object and holds nothing else, so no member can meet a
// key already there (a JSON object holds each name once).
static void FillMapWith(CDS_Map* map, json_object* object, bool fresh, KeyCache* keys) {
    if (map == nullptr || !json_object_is_type(object, json_type_object)) return;
    if (fresh) map->Reserve(json_object_object_length(object));
    json_object_object_foreach(object, name, member) {
        LocalValue key;
        const uint32_t hash = keys->Make(name, &key.value);
        if (fresh) {
            // Decoded values are numbers, texts, null pointers and marked indices, none of
            // which the collector tracks: the entry is made first and the value converted
            // straight into it.
            const json_type type = json_object_get_type(member);
            ToDsValue(member, type, map->InsertAbsentUnmanaged(&key.value, hash), false, keys);
            continue;
        }
        LocalValue value;
        ToDsValue(member, json_object_get_type(member), &value.value, false, keys);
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
    list->Reserve(static_cast<int32_t>(std::min<size_t>(list->GetCount() + length, DS_LIST_MAX_COUNT)));
    for (size_t i = 0; i < length; ++i) {
        json_object* item = json_object_array_get_idx(array, i);
        // As in a map: no decoded value is one the collector tracks, so it is converted
        // straight into its slot when the list has room.
        if (RValue* slot = list->AppendUnmanaged()) {
            ToDsValue(item, json_object_get_type(item), slot, true, keys);
            continue;
        }
        LocalValue value;
        ToDsValue(item, json_object_get_type(item), &value.value, true, keys);
        list->AddTaken(&value.value);
    }
}

static bool FreshMap(CDS_Map* map) {
    return map != nullptr && map->Empty();
}

void Json_FillMap(CDS_Map* map, json_object* object) {
    DsMutexGuard hold;
    KeyCache keys;
    FillMapWith(map, object, false, &keys);
}

void Json_FillList(CDS_List* list, json_object* array) {
    DsMutexGuard hold;
    KeyCache keys;
    FillListWith(list, array, &keys);
}

int32_t Json_ToMap(json_object* object) {
    DsMutexGuard hold;
    const int32_t index = DsMap_Create(DS_MAP_DEFAULT_BUCKETS);
    CDS_Map* map = DsMap_Find(index);
    KeyCache keys;
    FillMapWith(map, object, FreshMap(map), &keys);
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
