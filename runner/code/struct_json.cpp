#include "code/struct_json.h"

#include <json-c/json.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "code/array.h"
#include "code/js_object.h"
#include "code/member_names.h"
#include "code/script_error.h"
#include "code/script_ref.h"
#include "code/value.h"
#include "code/var_hash_map.h"

// Structs and arrays nested deeper than this are refused: the conversion recurses once per
// level, and a long chain of structs must not exhaust the native stack.
static constexpr size_t kMaxDepth = 1000;

namespace {

struct JsonRelease {
    void operator()(json_object* object) const { json_object_put(object); }
};
using JsonPtr = std::unique_ptr<json_object, JsonRelease>;

// The structs and arrays being converted, outermost first (main thread only).
std::vector<const void*> s_path;

// One struct or array on the conversion path for a scope. Entering fails (after the script
// error, which returns only while errors are trapped) for an object already on the path,
// which would otherwise recurse forever, or past the depth limit.
class PathEntry {
public:
    explicit PathEntry(const void* object) : entered_(Enter(object)) {}
    ~PathEntry() {
        if (entered_) s_path.pop_back();
    }
    PathEntry(const PathEntry&) = delete;
    PathEntry& operator=(const PathEntry&) = delete;
    bool Entered() const { return entered_; }

private:
    static bool Enter(const void* object) {
        if (s_path.size() >= kMaxDepth) {
            Runtime_Error("Struct_ToJson: nesting is too deep");
            return false;
        }
        if (std::find(s_path.begin(), s_path.end(), object) != s_path.end()) {
            Runtime_Error("Struct_ToJson: recursive struct found");
            return false;
        }
        s_path.push_back(object);
        return true;
    }
    bool entered_;
};

}  // namespace

// Adds the members of holder's member map to json, read with self as self; with
// keepExisting a name already present is left as it is.
static void AddMembers(json_object* json, QBObjectBase* holder, QBObjectBase* self, bool keepExisting) {
    if (holder->members == nullptr) return;
    // Getters may add or remove members (and so rebuild the map): walk a copy of the ids.
    std::vector<int32_t> ids;
    holder->members->ForEach([&ids](int32_t id, RValue*) { ids.push_back(id); });
    for (const int32_t id : ids) {
        const RValue* cell = holder->members != nullptr ? holder->members->Find(id) : nullptr;
        if (cell == nullptr || Value_Kind(cell) == VALUE_UNSET || JS_IsCallable(cell)) continue;
        const char* name = Variable_GetNameById(id);
        if (keepExisting && json_object_object_get_ex(json, name, nullptr)) continue;
        LocalValue member;
        Value_Copy(&member.value, cell);  // the cell may go away while a getter runs
        LocalValue read;
        Array_AccessElement(&read.value, &member.value, self, ARRAY_NO_INDEX, false, false);
        JsonPtr converted(Value_ToJsonObject(&read.value));
        json_object_object_add(json, name, converted.release());
    }
}

json_object* Struct_ToJson(QBObjectBase* object) {
    JsonPtr json(json_object_new_object());
    if (object == nullptr || json == nullptr) return json.release();
    PathEntry entry(object);
    if (!entry.Entered()) return nullptr;
    // The object's own members first; a prototype's member is added only under a name not
    // yet taken, so what the object holds itself is what its JSON shows.
    uint32_t links = JS_PrototypeWalkLimit();
    for (QBObjectBase* o = object; o != nullptr && links-- > 0; o = o->prototype)
        AddMembers(json.get(), o, object, o != object);
    return json.release();
}

// The JSON array of a script array's elements.
static json_object* ArrayToJson(RefDynamicArrayOfRValue* array) {
    PathEntry entry(array);
    if (!entry.Entered()) return nullptr;
    JsonPtr json(json_object_new_array());
    if (json == nullptr) return nullptr;
    // A getter of a nested struct may resize the array: read the length and each element anew.
    for (int32_t i = 0; i < Array_GetLength(array); ++i) {
        LocalValue element;
        Value_Copy(&element.value, Array_GetElementPtr(array, i));
        json_object_array_add(json.get(), Value_ToJsonObject(&element.value));
    }
    return json.release();
}

// The JSON form of a real: a number, or one of the texts that stand for NaN and infinities.
static json_object* RealToJson(double real) {
    if (std::isnan(real)) return json_object_new_string("@@nan$$");
    if (std::isinf(real)) return json_object_new_string(real > 0 ? "@@infinity$$" : "@@-infinity$$");
    return json_object_new_double(real);
}

json_object* Value_ToJsonObject(const RValue* value) {
    if (value == nullptr) return nullptr;
    switch (Value_Kind(value)) {
        case VALUE_NUMBER:
            return RealToJson(value->real);
        case VALUE_INT32:
            return json_object_new_int(value->i32);
        case VALUE_INT64:
            return json_object_new_int64(value->i64);
        case VALUE_BOOL:
            return json_object_new_boolean(value->real != 0.0 ? 1 : 0);
        case VALUE_STRING:
            return json_object_new_string(
                value->str != nullptr && value->str->text != nullptr ? value->str->text : "");
        case VALUE_ARRAY:
            return value->arr != nullptr ? ArrayToJson(value->arr) : nullptr;
        case VALUE_OBJECT:
            if (value->obj == nullptr || Object_IsScriptRef(value->obj)) return nullptr;
            return Struct_ToJson(value->obj);
        default:
            return nullptr;
    }
}
