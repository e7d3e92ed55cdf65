#include "code/struct_json.h"

#include <json-c/json.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "code/array.h"
#include "code/js_object.h"
#include "code/member_names.h"
#include "code/script_error.h"
#include "code/script_ref.h"
#include "code/value.h"
#include "code/var_hash_map.h"
#include "support/json_convert.h"

// Structures nested deeper than this are refused: the conversion recurses once per level.
static constexpr size_t kMaxDepth = 1000;

namespace {

struct JsonRelease {
    void operator()(json_object* object) const { json_object_put(object); }
};
using JsonPtr = std::unique_ptr<json_object, JsonRelease>;

// The maps, lists, arrays and structs being converted on this thread, outermost first.
thread_local std::vector<const void*> t_path;

}  // namespace

// Enters structure on the path; false for one already on it (a cycle) and past the depth
// limit (after the script error, which returns only while errors are trapped).
static bool EnterPath(const void* structure) {
    if (std::find(t_path.begin(), t_path.end(), structure) != t_path.end()) return false;
    if (t_path.size() >= kMaxDepth) {
        Runtime_ErrorText("JSON conversion: nesting is too deep");
        return false;
    }
    t_path.push_back(structure);
    return true;
}

JsonPathEntry::JsonPathEntry(const void* structure) : entered_(EnterPath(structure)) {}

JsonPathEntry::~JsonPathEntry() {
    if (entered_) t_path.pop_back();
}

// Adds the members of holder's member map to json, read with self as self; with
// keepExisting a name already present is left as it is.
static void AddMembers(json_object* json, QBObjectBase* holder, QBObjectBase* self, bool keepExisting) {
    if (holder->members == nullptr) return;
    // Getters may add or remove members (and so rebuild the map): walk a copy of the ids.
    std::vector<int32_t> ids;
    ids.reserve(holder->members->count);
    holder->members->ForEach([&ids](int32_t id, RValue*) { ids.push_back(id); });
    for (const int32_t id : ids) {
        const RValue* cell = holder->members != nullptr ? holder->members->Find(id) : nullptr;
        if (cell == nullptr || Value_Kind(cell) == VALUE_UNSET || JS_IsCallable(cell)) continue;
        const char* name = Variable_GetNameById(id);
        if (name == nullptr || (keepExisting && json_object_object_get_ex(json, name, nullptr))) continue;
        LocalValue member;
        Value_Copy(&member.value, cell);  // the cell may go away while a getter runs
        LocalValue read;
        Array_AccessElement(&read.value, &member.value, self, ARRAY_NO_INDEX, false, false);
        json_object_object_add(json, name, Value_ToJsonObject(&read.value));
    }
}

json_object* Struct_ToJson(QBObjectBase* object) {
    if (object == nullptr) return json_object_new_object();
    JsonPathEntry entry(object);
    if (!entry.Entered()) return nullptr;
    JsonPtr json(json_object_new_object());
    // The object's own members first; a prototype's member is added only under a name not
    // yet taken, so what the object holds itself is what its JSON shows.
    uint32_t links = JS_PrototypeWalkLimit();
    for (QBObjectBase* o = object; o != nullptr && links-- > 0; o = o->prototype)
        AddMembers(json.get(), o, object, o != object);
    return json.release();
}

json_object* Value_ToJsonObject(const RValue* value) {
    return Json_FromValue(value);
}
