// Allow lists of the file sandbox: paths outside the bundle and the save area that the
// runner may still use because the user picked them in a file dialog or an extension or
// an asynchronous buffer group asked for them. Entries are never removed.
//
// Paths are compared in their full form ('\\' read as '/', "." and ".." folded, no
// trailing separator), so "a/b/../../c" can never pass an entry for "a/b". A prefix entry
// admits the path itself and everything below it, matched by whole path components:
// "/data" admits "/data/x.txt" but not "/dataOld/x.txt". An exact entry admits exactly
// that path (byte for byte: the file system is case-sensitive, so "X.txt" is another file).
#pragma once

#include <memory>
#include <string>

// One entry of an allow list.
struct PathListEntry {
    std::unique_ptr<PathListEntry> next;  // the entry added before this one
    std::string path;                     // full form of the path
    bool prefix = false;                  // true: the path and everything below it
};

// An allow list, newest entry first.
struct PathList {
    std::unique_ptr<PathListEntry> head;
    PathList() = default;
    // Frees the entries one by one (no recursion however long the list).
    ~PathList();
    PathList(const PathList&) = delete;
    PathList& operator=(const PathList&) = delete;
};

// The list consulted when resolving into the bundle (files picked for opening).
PathList& FileAccess_BundleAllowList();
// The list consulted when resolving into the save area (files picked for saving).
PathList& FileAccess_SaveAllowList();

// True when a prefix entry of the list admits the path (exact entries are ignored).
bool FileAccess_IsAllowed(const PathList& list, const char* path);
// True when any entry of the list admits the path.
bool FileAccess_IsListed(const PathList& list, const char* path);
// Pushes a new entry for the path at the head of the list (a null or empty path, or one
// that has no full form, is ignored).
void FileAccess_AllowPath(PathList& list, const char* path, bool prefix);
// Empties both allow lists (tests; a new run).
void FileAccess_ClearAll();

// The full form of a path: absolute (relative paths are taken against the working
// directory), '\\' read as '/', empty parts and "." dropped, ".." folded lexically (never
// above the root), no trailing separator except for the root "/" itself. Empty for a null
// or empty path or when the working directory cannot be read.
std::string FileAccess_FullPath(const char* path);
// True when path equals base or lies below it, by whole components (both in full form).
bool FileAccess_IsUnder(const std::string& path, const std::string& base);
