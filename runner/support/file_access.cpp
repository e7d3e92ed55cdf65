#include "support/file_access.h"

#include <optional>

#include "host/filesystem.h"

PathList& FileAccess_BundleAllowList() {
    static PathList list;
    return list;
}

PathList& FileAccess_SaveAllowList() {
    static PathList list;
    return list;
}

std::string FileAccess_FullPath(const char* path) {
    if (path == nullptr || path[0] == '\0') return {};
    std::string text = Host_SystemPath(path);
    if (text[0] != '/') {
        const std::optional<std::string> current = Host_CurrentDirectory();
        if (!current || current->empty()) return {};
        text = *current + "/" + text;
    }
    // Fold the parts lexically, as the system's full-path routine does: ".." never climbs
    // above the root, and links are not consulted (the open beneath a root guards those).
    std::string full;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('/', start);
        if (end == std::string::npos) end = text.size();
        const std::string_view part(text.data() + start, end - start);
        if (part == "..") {
            const size_t cut = full.rfind('/');
            full.resize(cut == std::string::npos ? 0 : cut);
        } else if (!part.empty() && part != ".") {
            full += '/';
            full.append(part);
        }
        start = end + 1;
    }
    return full.empty() ? std::string("/") : full;
}

bool FileAccess_IsUnder(const std::string& path, const std::string& base) {
    if (base.empty() || path.size() < base.size() || path.compare(0, base.size(), base) != 0) return false;
    // Whole components only: "/game" is not a base of "/gameOld".
    return path.size() == base.size() || base.back() == '/' || path[base.size()] == '/';
}

// The first entry (newest first) that admits the full path; exact entries only when asked.
static bool AnyEntryAdmits(const PathList& list, const char* path, bool includeExact) {
    const std::string full = FileAccess_FullPath(path);
    if (full.empty()) return false;
    for (const PathListEntry* entry = list.head.get(); entry != nullptr; entry = entry->next.get()) {
        if (entry->prefix ? FileAccess_IsUnder(full, entry->path) : includeExact && full == entry->path)
            return true;
    }
    return false;
}

bool FileAccess_IsAllowed(const PathList& list, const char* path) {
    return AnyEntryAdmits(list, path, false);
}

bool FileAccess_IsListed(const PathList& list, const char* path) {
    return AnyEntryAdmits(list, path, true);
}

void FileAccess_AllowPath(PathList& list, const char* path, bool prefix) {
    std::string full = FileAccess_FullPath(path);
    if (full.empty()) return;
    auto entry = std::make_unique<PathListEntry>();
    entry->path = std::move(full);
    entry->prefix = prefix;
    entry->next = std::move(list.head);
    list.head = std::move(entry);
}

// Unlinks the entries one by one, so a long list cannot exhaust the stack in destructors.
static void ClearList(PathList& list) {
    while (list.head) list.head = std::move(list.head->next);
}

PathList::~PathList() {
    ClearList(*this);
}

void FileAccess_ClearAll() {
    ClearList(FileAccess_BundleAllowList());
    ClearList(FileAccess_SaveAllowList());
}
