#include <cctype>
#include <string>
#include <unordered_set>
#include <vector>

#include "code/argument_check.h"
#include "function/function_file.h"
#include "function/function_file_handlers.h"
#include "function/function_file_support.h"
#include "host/filesystem.h"

namespace {

// The result of the last file_find_first: unique names (never "." or ".."), the index of
// the name file_find_next returns next, and whether a search is active.
struct FileFindList {
    std::vector<std::string> names;
    std::unordered_set<std::string> listed;  // the same names, for the uniqueness test
    size_t next = 0;
    bool active = false;
};

FileFindList& FindList() {
    static FileFindList list;
    return list;
}

}  // namespace

// True when name matches the wildcard mask ('*' any run, '?' one byte), ignoring ASCII
// case as the system the games were written for does. Iterative, with one backtrack
// point, so a long mask of stars cannot take exponential time.
static bool MatchesMask(const std::string& mask, const std::string& name) {
    size_t m = 0;
    size_t n = 0;
    size_t starMask = std::string::npos;
    size_t starName = 0;
    const auto same = [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
    };
    while (n < name.size()) {
        if (m < mask.size() && (mask[m] == '?' || (mask[m] != '*' && same(mask[m], name[n])))) {
            ++m;
            ++n;
        } else if (m < mask.size() && mask[m] == '*') {
            starMask = m++;
            starName = n;
        } else if (starMask != std::string::npos) {
            m = starMask + 1;
            n = ++starName;
        } else {
            return false;
        }
    }
    while (m < mask.size() && mask[m] == '*') ++m;
    return m == mask.size();
}

// True when an entry with these attribute bits passes the asked attributes: directories
// only when 16 is asked; files when nothing but 16 is asked, or when they have one of the
// asked bits 1, 2, 4 and 32.
static bool Wanted(int entryAttributes, int asked) {
    if ((entryAttributes & HOST_ATTRIBUTE_DIRECTORY) != 0) return (asked & HOST_ATTRIBUTE_DIRECTORY) != 0;
    const int fileBits =
        HOST_ATTRIBUTE_READONLY | HOST_ATTRIBUTE_HIDDEN | HOST_ATTRIBUTE_SYSTEM | HOST_ATTRIBUTE_ARCHIVE;
    return (asked & fileBits) == 0 || (entryAttributes & asked & fileBits) != 0;
}

// Adds the names of the resolved pattern's folder that match its last part.
static void AddMatches(const std::string& resolvedPattern, int asked, FileFindList* list) {
    if (resolvedPattern.empty()) return;
    const size_t cut = resolvedPattern.rfind('/');
    if (cut == std::string::npos) return;
    std::string mask = resolvedPattern.substr(cut + 1);
    // "*.*" means every name, with or without a dot.
    if (mask == "*.*") mask = "*";
    const std::string folder = cut == 0 ? "/" : resolvedPattern.substr(0, cut);
    const FileRootedPath rooted = FilePath_Rooted(folder);
    std::vector<HostDirectoryEntry> entries;
    if (!Host_ListDirectoryBeneath(rooted.root.c_str(), rooted.relative.c_str(), &entries)) return;
    for (const HostDirectoryEntry& entry : entries) {
        if (!MatchesMask(mask, entry.name) || !Wanted(entry.attributes, asked)) continue;
        if (list->listed.insert(entry.name).second) list->names.push_back(entry.name);
    }
}

void F_FileFindFirst(RValue* result, QBObjectBase*, QBObjectBase*, int argc, RValue* args) {
    FileFindList& list = FindList();
    list = FileFindList{};
    const char* pattern = FileArg_Text(argc, args, 0);
    const int asked = argc > 1 ? Arg_GetInt32(args, 1) : 0;
    if (pattern != nullptr && pattern[0] != '\0') {
        // Save-area names first, so they hide bundle names.
        AddMatches(FilePath_Save(pattern), asked, &list);
        AddMatches(FilePath_Bundle(pattern), asked, &list);
    }
    list.active = !list.names.empty();
    FileResult_SetText(result, list.active ? list.names[0] : std::string());
}

void F_FileFindNext(RValue* result, QBObjectBase*, QBObjectBase*, int, RValue*) {
    FileFindList& list = FindList();
    if (list.active && list.next + 1 < list.names.size()) {
        ++list.next;
        FileResult_SetText(result, list.names[list.next]);
        return;
    }
    if (list.active) list.next = list.names.size();
    FileResult_SetText(result, std::string());
}

void F_FileFindClose(RValue*, QBObjectBase*, QBObjectBase*, int, RValue*) {
    File_FindReset();
}

void File_FindReset() {
    FindList() = FileFindList{};
}
