#include "code/member_names.h"

#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>

// Names by slot id (index = id - VARIABLE_SLOT_BASE) and ids by name. A deque keeps
// each name's storage in place, so the map's views stay valid as names are added.
struct MemberNameTables {
    std::deque<std::string> names;
    std::unordered_map<std::string_view, int32_t> ids;
};

static MemberNameTables& Tables() {
    static MemberNameTables tables;
    return tables;
}

int32_t Variable_GetSlotId(const char* name) {
    if (name == nullptr) return -1;
    MemberNameTables& tables = Tables();
    const auto found = tables.ids.find(std::string_view(name));
    if (found != tables.ids.end()) return found->second;
    const int32_t id = VARIABLE_SLOT_BASE + static_cast<int32_t>(tables.names.size());
    const std::string& stored = tables.names.emplace_back(name);
    tables.ids.emplace(std::string_view(stored), id);
    return id;
}

int32_t Variable_FindSlotId(const char* name) {
    if (name == nullptr) return -1;
    const MemberNameTables& tables = Tables();
    const auto found = tables.ids.find(std::string_view(name));
    return found != tables.ids.end() ? found->second : -1;
}

const char* Variable_GetNameById(int32_t id) {
    const MemberNameTables& tables = Tables();
    const int64_t index = static_cast<int64_t>(id) - VARIABLE_SLOT_BASE;
    if (index < 0 || index >= static_cast<int64_t>(tables.names.size())) return "<unknown variable>";
    return tables.names[static_cast<size_t>(index)].c_str();
}

int32_t Variable_NameCount() {
    return static_cast<int32_t>(Tables().names.size());
}
