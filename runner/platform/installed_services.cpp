#include "platform/installed_services.h"

#include <algorithm>

// The names as the installers pass them: each installer passes its own __func__, the same
// address on every call, so a repeat (the draw pass installs its hooks every frame) costs
// one pointer scan and no string comparison.
static std::vector<const char*>& Record() {
    static std::vector<const char*> record;
    return record;
}

void InstalledServices_Note(const char* installer) {
    if (installer == nullptr) return;
    std::vector<const char*>& record = Record();
    if (std::find(record.begin(), record.end(), installer) != record.end()) return;
    if (InstalledServices_Has(installer)) return;
    record.push_back(installer);
}

bool InstalledServices_Has(const std::string& installer) {
    const std::vector<const char*>& record = Record();
    return std::any_of(record.begin(), record.end(),
                       [&](const char* name) { return installer == name; });
}

std::vector<std::string> InstalledServices_List() {
    return std::vector<std::string>(Record().begin(), Record().end());
}

void InstalledServices_Clear() {
    Record().clear();
}
