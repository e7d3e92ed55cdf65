// The JSON text of engine values written directly, without first building json-c objects
// for every map, list and value: the same text json-c's serialiser makes of Json_FromValue's
// result (plain: no white space; pretty: a member or element per line, two spaces a level),
// only without the allocations of the intermediate objects. Structs still go through
// Struct_ToJson (their getters run while their JSON object is built), whose object is then
// written by the same layout rules.
#include <json-c/json.h>

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "code/array.h"
#include "code/script_ref.h"
#include "code/struct_json.h"
#include "code/value.h"
#include "code/value_convert.h"
#include "code/value_text.h"
#include "support/ds_common.h"
#include "support/ds_list.h"
#include "support/ds_map.h"
#include "support/ds_registry.h"
#include "support/json_convert.h"

namespace {

struct JsonRelease {
    void operator()(json_object* object) const { json_object_put(object); }
};
using JsonPtr = std::unique_ptr<json_object, JsonRelease>;

// A map's members in iteration order: each key, its text and the value it names. A snapshot
// owns copies of the keys and values (released by its destructor); a plain gathering points
// into the map's own entries, which stay put only while no script code runs.
struct MapMembers {
    struct Entry {
        const RValue* key;
        const RValue* value;
        std::string_view text;
    };
    MapMembers() = default;
    ~MapMembers() {
        for (RValue& v : owned) Value_Destroy(&v);
    }
    MapMembers(const MapMembers&) = delete;
    MapMembers& operator=(const MapMembers&) = delete;

    std::vector<Entry> entries;
    std::vector<std::string> texts;  // texts of the keys that are not strings
    std::vector<RValue> owned;       // the snapshot's copies
};

class TextWriter {
public:
    TextWriter(bool pretty, std::string* out) : pretty_(pretty), out_(out) {}

    void Value(const RValue* value, int level);
    void Json(json_object* json, int level);

private:
    void Map(int32_t index, int level);
    void List(int32_t index, int level);
    // Writes one member or element value; true when script code may have run meanwhile
    // (a struct's getters), so the structure being walked may have changed.
    bool Member(const RValue* value, int level);
    void Array(RefDynamicArrayOfRValue* array, int level);
    void Marked(const RValue* value, int level);
    void Real(double real);
    void Double(double real);
    void Int64(int64_t value);
    void Integer(int64_t value);
    void String(const char* text, size_t length);
    void Text(const char* text) { out_->append(text); }

    // The punctuation around members and elements, as json-c lays them out.
    void Open(char bracket) {
        out_->push_back(bracket);
        if (pretty_) out_->push_back('\n');
    }
    void Separate(bool first, int level) {
        if (!first) {
            out_->push_back(',');
            if (pretty_) out_->push_back('\n');
        }
        Indent(level + 1);
    }
    void Close(char bracket, bool any, int level) {
        if (pretty_) {
            if (any) out_->push_back('\n');
            Indent(level);
        }
        out_->push_back(bracket);
    }
    void Indent(int level) {
        if (pretty_) out_->append(static_cast<size_t>(level) * 2, ' ');
    }
    void Key(const char* key, size_t length) {
        String(key, length);
        out_->push_back(':');
    }

    bool pretty_;
    std::string* out_;
    // Structs converted so far: their getters are the only script code a write runs.
    uint64_t structs_ = 0;
};

}  // namespace

// The escapes json-c writes: the named ones, "\/" for '/', "\u00xx" for other control bytes;
// everything else (bytes of 128 and above too) passes unchanged.
void TextWriter::String(const char* text, size_t length) {
    static constexpr char kHex[] = "0123456789abcdef";
    out_->push_back('"');
    size_t run = 0;  // start of the bytes not yet copied
    for (size_t i = 0; i < length; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c != '"' && c != '\\' && c != '/') continue;
        out_->append(text + run, i - run);
        run = i + 1;
        switch (c) {
            case '\b':
                out_->append("\\b");
                break;
            case '\n':
                out_->append("\\n");
                break;
            case '\r':
                out_->append("\\r");
                break;
            case '\t':
                out_->append("\\t");
                break;
            case '\f':
                out_->append("\\f");
                break;
            case '"':
                out_->append("\\\"");
                break;
            case '\\':
                out_->append("\\\\");
                break;
            case '/':
                out_->append("\\/");
                break;
            default: {
                const char escape[] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 0xF]};
                out_->append(escape, sizeof escape);
            }
        }
    }
    out_->append(text + run, length - run);
    out_->push_back('"');
}

// A finite double as json-c writes it: "%.17g", with ".0" added to a plain integer form.
void TextWriter::Double(double real) {
    // A whole number under 10^17 has at most 17 digits, so "%.17g" writes it in full and
    // without an exponent: its integer digits and ".0", without the slow float printing.
    if (real == std::trunc(real) && std::fabs(real) < 1e17) {
        if (real == 0) return Text(std::signbit(real) ? "-0.0" : "0.0");
        Integer(static_cast<int64_t>(real));
        return Text(".0");
    }
    char text[64];
    int size = std::snprintf(text, sizeof text, "%.17g", real);
    if (size <= 0 || static_cast<size_t>(size) >= sizeof text) return Text("null");
    char* point = std::strchr(text, ',');  // a locale's decimal comma reads as a point
    if (point != nullptr) {
        *point = '.';
    } else {
        point = std::strchr(text, '.');
    }
    const bool numeric = std::isdigit(static_cast<unsigned char>(text[0])) ||
                         (size > 1 && text[0] == '-' && std::isdigit(static_cast<unsigned char>(text[1])));
    if (point == nullptr && numeric && std::strchr(text, 'e') == nullptr) {
        text[size++] = '.';
        text[size++] = '0';
    }
    out_->append(text, static_cast<size_t>(size));
}

void TextWriter::Integer(int64_t value) {
    char text[24];
    const std::to_chars_result end = std::to_chars(text, text + sizeof text, value);
    out_->append(text, static_cast<size_t>(end.ptr - text));
}

// A real: a number, or the marker text of NaN or an infinity.
void TextWriter::Real(double real) {
    if (std::isnan(real)) return String("@@nan$$", 7);
    if (std::isinf(real)) return real > 0 ? String("@@infinity$$", 12) : String("@@-infinity$$", 13);
    Double(real);
}

// A 64-bit integer: an integer inside the 32-bit range (less its two ends), a double when
// the double holds it exactly, else the i64 marker.
void TextWriter::Int64(int64_t value) {
    if (value >= -2147483647 && value <= 2147483646) return Integer(value);
    const double real = static_cast<double>(value);
    if (real >= -9223372036854775808.0 && real < 9223372036854775808.0 && static_cast<int64_t>(real) == value)
        return Double(real);
    char marker[32];
    const int size =
        std::snprintf(marker, sizeof marker, "@i64@%llx$i64$", static_cast<unsigned long long>(value));
    String(marker, static_cast<size_t>(size));
}

// A list's values in order. The list is looked up by index for every element: a struct's
// getter may change or destroy it, and then what is left of it (or nothing) is written.
void TextWriter::List(int32_t index, int level) {
    CDS_List* list = DsList_Find(index);
    JsonPathEntry entry(list);
    if (!entry.Entered()) return Text("null");
    Open('[');
    int32_t i = 0;
    for (; (list = DsList_Find(index)) != nullptr && i < list->GetCount(); ++i) {
        Separate(i == 0, level);
        Member(list->GetValue(i), level + 1);
    }
    Close(']', i > 0, level);
}

// A script array's elements (the length read anew: a struct's getter may resize it).
void TextWriter::Array(RefDynamicArrayOfRValue* array, int level) {
    JsonPathEntry entry(array);
    if (!entry.Entered()) return Text("null");
    Open('[');
    int32_t i = 0;
    for (; i < Array_GetLength(array); ++i) {
        Separate(i == 0, level);
        LocalValue element;
        Value_Copy(&element.value, Array_GetElementPtr(array, i));
        Value(&element.value, level + 1);
    }
    Close(']', i > 0, level);
}

// True when two of the keys share a text: a JSON object keeps one member a name.
static bool HasRepeatedKey(const std::vector<MapMembers::Entry>& entries) {
    if (entries.size() <= 16) {
        for (size_t i = 0; i < entries.size(); ++i) {
            for (size_t j = i + 1; j < entries.size(); ++j) {
                if (entries[i].text == entries[j].text) return true;
            }
        }
        return false;
    }
    std::unordered_set<std::string_view> seen;
    seen.reserve(entries.size());
    for (const MapMembers::Entry& entry : entries) {
        if (!seen.insert(entry.text).second) return true;
    }
    return false;
}

// True when a key's text conversion may run script code (a struct's toString).
static bool KeyMayRunCode(const RValue* key) {
    const uint32_t kind = Value_Kind(key);
    return kind == VALUE_OBJECT || kind == VALUE_ARRAY;
}

// Gathers the map's members; with snapshot, copies of its keys and values (then no change
// to the map can reach them), else pointers into the map.
static void GatherMembers(CDS_Map* map, bool snapshot, MapMembers* members) {
    const size_t count = static_cast<size_t>(map->GetCount());
    members->entries.reserve(count);
    if (snapshot) members->owned.reserve(2 * count);  // no reallocation: entries point in
    size_t others = 0;
    map->ForEach([&](CDS_MapEntry* item) {
        const RValue* key = &item->key;
        const RValue* value = &item->value;
        if (snapshot) {
            for (const RValue* source : {key, value}) {
                members->owned.emplace_back();
                Value_Copy(&members->owned.back(), source);
            }
            key = &members->owned[members->owned.size() - 2];
            value = &members->owned.back();
        }
        if (Value_Kind(key) != VALUE_STRING) ++others;
        const char* text = Value_Kind(key) == VALUE_STRING && key->str != nullptr ? key->str->text : nullptr;
        members->entries.push_back(
            {key, value, text != nullptr ? std::string_view(text) : std::string_view()});
    });
    if (others == 0) return;
    // Keys that are not strings are named by their text conversion, made after the walk (a
    // struct key's toString is script code); reserved first, so the views stay valid.
    members->texts.reserve(others);
    for (MapMembers::Entry& entry : members->entries) {
        if (Value_Kind(entry.key) == VALUE_STRING) continue;
        TextBuffer text;
        TextBuffer_AppendValue(&text, entry.key);
        members->texts.emplace_back(text.text != nullptr ? text.text : "");
        TextBuffer_Free(&text);
        entry.text = members->texts.back();
    }
}

// A map's entries as members, in the map's iteration order. While no script code runs the
// members are read in place; once a struct's getter (or a key's toString) may have run, the
// map is looked up again and the rest of it is read from a snapshot.
void TextWriter::Map(int32_t index, int level) {
    CDS_Map* map = DsMap_Find(index);
    if (map == nullptr) return Text("null");
    bool snapshot = false;
    map->ForEach([&](CDS_MapEntry* item) { snapshot = snapshot || KeyMayRunCode(&item->key); });
    MapMembers first;
    std::unique_ptr<MapMembers> later;  // a snapshot taken after the map may have changed
    MapMembers* members = &first;
    GatherMembers(map, snapshot, members);
    // Two keys of one text: json-c keeps the first one's place and the last one's value.
    // Rare enough to leave to json-c itself (which copies the map first).
    if (HasRepeatedKey(members->entries)) {
        if ((map = DsMap_Find(index)) == nullptr) return Text("null");
        JsonPtr json(Json_MapToObject(map));
        return Json(json.get(), level);
    }
    JsonPathEntry entry(map);
    if (!entry.Entered()) return Text("null");
    Open('{');
    size_t written = 0;
    for (size_t i = 0; i < members->entries.size(); ++i) {
        Separate(written == 0, level);
        Key(members->entries[i].text.data(), members->entries[i].text.size());
        ++written;
        if (!Member(members->entries[i].value, level + 1) || snapshot) continue;
        // The map may have changed: the rest of it is read from a snapshot of it as it is now
        // (by position: keeping the map sane while it is written is the script's part).
        if ((map = DsMap_Find(index)) == nullptr) break;
        later = std::make_unique<MapMembers>();
        members = later.get();
        GatherMembers(map, true, members);
        snapshot = true;
    }
    Close('}', written > 0, level);
}

bool TextWriter::Member(const RValue* value, int level) {
    if (value == nullptr) {
        Text("null");
        return false;
    }
    const uint64_t before = structs_;
    const uint32_t kind = Value_Kind(value);
    if (kind == VALUE_OBJECT || kind == VALUE_ARRAY) {
        // Held by a copy: the getters may remove the value from its structure.
        LocalValue held;
        Value_Copy(&held.value, value);
        Value(&held.value, level);
    } else {
        Value(value, level);
    }
    return structs_ != before;
}

// The nested map or list a marked value names; the number itself when it names none.
void TextWriter::Marked(const RValue* value, int level) {
    const int32_t index = Real_TruncToInt32(value->real);
    if ((value->kind & DS_MARK_MAP) != 0) {
        if (DsMap_Find(index) != nullptr) return Map(index, level);
    } else if (DsList_Find(index) != nullptr) {
        return List(index, level);
    }
    Real(value->real);
}

void TextWriter::Value(const RValue* value, int level) {
    if (value == nullptr) return Text("null");
    switch (Value_Kind(value)) {
        case VALUE_NUMBER:
            if ((value->kind & DS_MARK_BITS) != 0) return Marked(value, level);
            return Real(value->real);
        case VALUE_INT32:
        case VALUE_REF:
            return Integer(value->i32);
        case VALUE_INT64:
            return Int64(value->i64);
        case VALUE_BOOL:
            return Text(value->real != 0.0 ? "true" : "false");  // NaN counts as true
        case VALUE_STRING: {
            const char* text = value->str != nullptr ? value->str->text : nullptr;
            return text != nullptr ? String(text, std::strlen(text)) : String("", 0);
        }
        case VALUE_ARRAY:
            return value->arr != nullptr ? Array(value->arr, level) : Text("null");
        case VALUE_OBJECT: {
            if (value->obj == nullptr || Object_IsScriptRef(value->obj)) return Text("null");
            ++structs_;
            JsonPtr json(Struct_ToJson(value->obj));
            return Json(json.get(), level);
        }
        case VALUE_PTR: {
            if (value->ptr == nullptr) return Text("null");
            char text[32];
            const int size = std::snprintf(text, sizeof text, "%p", value->ptr);
            return String(text, static_cast<size_t>(size));
        }
        default:
            return Text("null");
    }
}

// A json-c value laid out as json-c lays it out. Numbers that json-c would write from a
// text of their own (or that sit outside the signed range) are left to json-c.
void TextWriter::Json(json_object* json, int level) {
    switch (json_object_get_type(json)) {
        case json_type_null:
            return Text("null");
        case json_type_boolean:
            return Text(json_object_get_boolean(json) ? "true" : "false");
        case json_type_double:
            if (json_object_get_userdata(json) != nullptr) break;
            return Double(json_object_get_double(json));
        case json_type_int:
            if (json_object_get_int64(json) == INT64_MAX) break;
            return Integer(json_object_get_int64(json));
        case json_type_string:
            return String(json_object_get_string(json),
                          static_cast<size_t>(json_object_get_string_len(json)));
        case json_type_array: {
            Open('[');
            const size_t count = json_object_array_length(json);
            for (size_t i = 0; i < count; ++i) {
                Separate(i == 0, level);
                Json(json_object_array_get_idx(json, i), level + 1);
            }
            return Close(']', count > 0, level);
        }
        case json_type_object: {
            Open('{');
            bool first = true;
            json_object_object_foreach(json, key, member) {
                Separate(first, level);
                first = false;
                Key(key, std::strlen(key));
                Json(member, level + 1);
            }
            return Close('}', !first, level);
        }
    }
    Text(json_object_to_json_string_ext(json, pretty_ ? JSON_C_TO_STRING_PRETTY : JSON_C_TO_STRING_PLAIN));
}

std::string Json_ValueToText(const RValue* value, bool pretty) {
    DsMutexGuard hold;
    std::string text;
    TextWriter(pretty, &text).Value(value, 0);
    return text;
}

bool Json_MapToText(int32_t index, bool pretty, std::string* text) {
    DsMutexGuard hold;
    CDS_Map* map = DsMap_Find(index);
    if (map == nullptr) return false;
    std::string written;
    RValue marked{};
    marked.real = index;
    marked.kind = VALUE_NUMBER | DS_MARK_MAP;
    TextWriter(pretty, &written).Value(&marked, 0);
    *text = std::move(written);
    return true;
}
