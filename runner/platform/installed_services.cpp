#include "platform/installed_services.h"

#include <algorithm>

static std::vector<std::string>& Record() {
    static std::vector<std::string> record;
    return record;
}

void InstalledServices_Note(const char* installer) {
    if (installer == nullptr || InstalledServices_Has(installer)) return;
    Record().emplace_back(installer);
}

bool InstalledServices_Has(const std::string& installer) {
    const std::vector<std::string>& record = Record();
    return std::find(record.begin(), record.end(), installer) != record.end();
}

const std::vector<std::string>& InstalledServices_List() {
    return Record();
}

void InstalledServices_Clear() {
    Record().clear();
}
