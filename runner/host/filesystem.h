// The file system as the runner sees it. Paths are UTF-8 and either '/' or '\\' separates
// their parts (a game's paths may use the Windows separator); every call here turns '\\'
// into '/' before the system sees the path. Nothing here follows a symbolic link when
// deleting.
#pragma once

#include <optional>
#include <string>

// True for an existing regular file (not a directory, device, pipe or socket).
bool Host_IsRegularFile(const char* path);
// True for an existing directory.
bool Host_IsDirectory(const char* path);
// Creates one directory; true when this call created it.
bool Host_MakeDirectory(const char* path);
// Deletes the directory and everything in it. Read-only directories are made writable
// first; a symbolic link inside is removed itself, never followed; a path that is itself
// a link is refused. Stops at the first entry that cannot be deleted (the rest stays).
// True when the directory itself was removed.
bool Host_DeleteTree(const char* path);
// Renames a file or directory; 0 on success, -1 on failure. An existing target is never
// replaced (the rename fails instead).
int Host_Rename(const char* oldPath, const char* newPath);
// The working directory as the system spells it, or nothing when it cannot be read.
std::optional<std::string> Host_CurrentDirectory();
// The path as handed to the system ('\\' turned into '/').
std::string Host_SystemPath(const char* path);
