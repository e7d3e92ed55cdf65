// The runner's small file-system services: existence tests, directories, renames, the
// working and temporary directories, and splitting paths into their parts. Paths are
// UTF-8; '/' and '\\' both separate parts. Results are new strings owned by the caller.
#pragma once

#include <optional>
#include <string>

struct RValue;

// True for an existing file that is neither a directory nor a device.
bool Path_IsFile(const char* path);
// True for an existing directory.
bool Directory_Exists(const char* path);
// Creates one directory; true when the system created it.
bool Directory_Create(const char* path);
// Creates the directory and any missing parents; true when the directory exists afterwards
// (null or empty: false). The caller's text is never changed.
bool Directory_CreatePath(const char* path);
// Deletes the directory with all its content; stops at the first entry that cannot be
// deleted. Links inside are removed, never followed; a path that is itself a link (with or
// without a trailing separator) is refused, and so are null, empty and root paths and a
// last part "." or "..". True when the directory itself was removed.
bool Directory_Delete(const char* path);
// Renames a file; 0 on success, -1 on failure (an existing target is never replaced).
int File_Rename(const char* oldPath, const char* newPath);
// The working directory as UTF-8 (empty when it cannot be read).
std::string Directory_GetCurrent();

// Finds the temporary directory: the environment's TMPDIR, TEMP, TMP, temp or tmp (the first
// set and non-empty), else "/tmp". Called once at start-up; a later call replaces it.
void TempDir_Init();
// The temporary directory found by TempDir_Init (empty before it).
std::string TempDir_Get();

// The path up to its last '\\' or '/' (including it when withSeparator); empty when none.
std::string Path_GetDirectoryPart(const char* path, bool withSeparator);
// The drive part ("C:": the first character when a ':' follows it); empty otherwise.
std::string Path_GetDrive(const char* path);
// The part after the last '\\' or '/', or the whole path.
std::string Path_GetFileName(const char* path);
// The file name's extension from its last '.' (dot included); empty when the last part of
// the path has no '.'.
std::string Path_GetExtension(const char* name);

// Sets value to the path as a string with a '/' appended when it ends in neither '\\' nor
// '/' (the directory built-in variables); an empty or null path stays empty.
void Value_SetDirectoryString(RValue* value, const char* path);

// Asks the user for the game's data file with the open-file dialog (any file that exists);
// the chosen path, or nothing when cancelled or when no dialog can be shown (no display:
// it never waits then; *unavailable, when given, says why no dialog could be shown).
std::optional<std::string> Runner_ChooseGameFile(std::string* unavailable = nullptr);
