#include "run/file_move.h"

#include "host/filesystem.h"

// A name that may be moved: a plain file (a regular file without the read-only, hidden or
// system attribute; links, folders, devices and pipes carry no archive bit).
static bool IsPlainFile(const HostDirectoryEntry& entry) {
    constexpr int kExcluded =
        HOST_ATTRIBUTE_DIRECTORY | HOST_ATTRIBUTE_READONLY | HOST_ATTRIBUTE_HIDDEN | HOST_ATTRIBUTE_SYSTEM;
    return (entry.attributes & HOST_ATTRIBUTE_ARCHIVE) != 0 && (entry.attributes & kExcluded) == 0;
}

// True for a part that names a place of its own inside the folder.
static bool IsCleanPart(const std::string& part) {
    return !part.empty() && part != "." && part != "..";
}

std::string FileMove_TargetPath(const std::string& name) {
    if (name.find('@') == std::string::npos) return "";
    // A separator of the name's own would reach past the parts checked here.
    if (name.find('/') != std::string::npos || name.find('\\') != std::string::npos) return "";
    std::string target;
    size_t start = 0;
    for (;;) {
        const size_t at = name.find('@', start);
        const std::string part = name.substr(start, at == std::string::npos ? std::string::npos : at - start);
        if (!IsCleanPart(part)) return "";
        target += part;
        if (at == std::string::npos) return target;
        target.push_back('/');
        start = at + 1;
    }
}

// Moves one '@' file beneath folder; fills result.
static void MoveOne(const std::string& folder, const std::string& name, FileMoveResult* result) {
    result->name = name;
    const std::string target = FileMove_TargetPath(name);
    if (target.empty()) {
        result->reason = "the name has an empty, \".\" or \"..\" part";
        return;
    }
    const std::string directory = target.substr(0, target.rfind('/'));
    if (!Host_MakeDirectoriesBeneath(folder.c_str(), directory.c_str())) {
        result->reason = "its folder cannot be made there";
        return;
    }
    if (Host_RenameBeneath(folder.c_str(), name.c_str(), target.c_str()) != 0) {
        result->reason = "the target exists or cannot be written";
        return;
    }
    result->target = target;
    result->moved = true;
}

std::vector<FileMoveResult> FileMove_MoveAtFiles(const std::string& folder) {
    std::vector<FileMoveResult> results;
    std::vector<HostDirectoryEntry> entries;
    if (folder.empty() || !Host_ListDirectoryBeneath(folder.c_str(), "", &entries)) return results;
    for (const HostDirectoryEntry& entry : entries) {
        if (entry.name.find('@') == std::string::npos || !IsPlainFile(entry)) continue;
        FileMoveResult result;
        MoveOne(folder, entry.name, &result);
        results.push_back(std::move(result));
    }
    return results;
}
