// The file system as the runner sees it. Paths are UTF-8 and either '/' or '\\' separates
// their parts (a game's paths may use the Windows separator); every call here turns '\\'
// into '/' before the system sees the path. Nothing here follows a symbolic link when
// deleting.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

// True for an existing regular file (not a directory, device, pipe or socket).
bool Host_IsRegularFile(const char* path);
// True for an existing directory.
bool Host_IsDirectory(const char* path);
// What keeps the path (links followed) from being read as a file: empty for a readable
// regular file, else a short reason ("no such file", "a folder, not a file", "not a
// regular file", "cannot be read: <system text>").
std::string Host_FileReadProblem(const char* path);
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

// ---- Files beneath a root folder ----------------------------------------------------------
// A root is a folder path (links in it are followed); the relative path inside it uses '/'
// (or '\\'), has no empty, "." or ".." part and no leading separator, or is refused. The
// file is opened so that nothing on the way from the root, symbolic links included, can
// lead outside the root; only regular files are opened (a directory, device or pipe is
// refused without blocking). With caseInsensitive a name that does not exist as spelled is
// looked up part by part ignoring ASCII case (the first match in listing order wins).

// Opens a C stream with a C mode text ("r", "rb", "w+", "a", "ab+"...); null on failure.
FILE* Host_OpenFileBeneath(const char* root, const char* relative, const char* mode, bool caseInsensitive);
// True when relative names a regular file beneath root.
bool Host_IsRegularFileBeneath(const char* root, const char* relative, bool caseInsensitive);
// Creates every missing folder of relativeDirectory beneath root (an empty text: the root
// itself must exist). True when the folder exists afterwards.
bool Host_MakeDirectoriesBeneath(const char* root, const char* relativeDirectory);
// Replaces the file with size bytes: written to a new file beside it and flushed to disk,
// then renamed over it in one step, so a failed write, a kill or a power cut at any moment
// leaves the old file whole or the new one. A file under a new name is written the same way
// but not flushed (no older content to keep). A replacing write also removes the temporaries
// that writes of the same name by processes no longer running left behind. True when written.
bool Host_WriteFileBeneath(const char* root, const char* relative, const void* data, size_t size);
// Test seam: a function told the name of each step of the writes, deletes and renames
// beneath a root just before the step runs ("write-data", "write-sync", "write-close",
// "write-rename", "delete", "rename"). Only tests set it: a test that kills a child process
// at each step in turn proves that no moment of a save loses the last complete file, which
// no timing-based kill can reach reliably. Null removes it.
using HostFileFaultHook = void (*)(const char* point);
void Host_SetFileFaultHookForTest(HostFileFaultHook hook);
// Deletes a regular file (or a link itself, never its target) beneath root; true when done.
bool Host_DeleteFileBeneath(const char* root, const char* relative);
// Opens any regular file as a C stream (links followed); null on failure, and for
// directories, devices and pipes.
FILE* Host_OpenFile(const char* path, const char* mode);
// The size of the regular file open as stream; -1 for anything else or when unknown.
int64_t Host_StreamFileSize(FILE* stream);
// Reads up to size bytes from the start of the file open as stream straight into buffer,
// with no stream buffer in between and without moving the stream's position. Returns the
// bytes read (fewer only when the file is shorter), or -1 on a read error.
// A large file is read in pieces by several threads at once (Host_ReadStreamInPieces), so
// that copying it out of the system's file cache and mapping the fresh pages it lands in
// use every core the process may run on.
int64_t Host_ReadStreamWhole(FILE* stream, void* buffer, size_t size);
// Host_ReadStreamWhole with the bytes cut into `pieces` parts of whole 4 KB pages (the
// last one takes the rest), each read by its own thread, the calling thread reading the
// first. The result is the same: the bytes read from the start until the first piece the
// file ended in, or -1 when any piece met a read error.
int64_t Host_ReadStreamInPieces(FILE* stream, void* buffer, size_t size, int pieces);
// Test seam: forces the part-by-part walk that refuses every symbolic link, as on a kernel
// without openat2.
void Host_ForceBeneathWalkForTest(bool force);

// The per-user data folder: $XDG_DATA_HOME when it is a full path, else ~/.local/share;
// no trailing '/'; empty when no home folder is known.
std::string Host_UserDataDirectory();
// The per-user cache folder: $XDG_CACHE_HOME when it is a full path, else ~/.cache; the
// same form.
std::string Host_UserCacheDirectory();

// ---- Listings, attributes, folders and renames beneath a root ---------------------------
// The same rules as above: relative paths cannot leave the root, and nothing is followed
// through a symbolic link that leads outside it.

// Attribute bits as the scripts see them (the values of the system they were written for).
constexpr int HOST_ATTRIBUTE_READONLY = 1;
constexpr int HOST_ATTRIBUTE_HIDDEN = 2;
constexpr int HOST_ATTRIBUTE_SYSTEM = 4;
constexpr int HOST_ATTRIBUTE_DIRECTORY = 16;
constexpr int HOST_ATTRIBUTE_ARCHIVE = 32;

// One entry of a folder listing.
struct HostDirectoryEntry {
    std::string name;    // the entry's own name, never "." or ".."
    int attributes = 0;  // HOST_ATTRIBUTE_* bits
};

// Lists the folder relativeDirectory beneath root (an empty text: the root itself) in
// listing order. A link is listed with its own attributes (never as a directory). False
// when the folder cannot be opened.
bool Host_ListDirectoryBeneath(const char* root, const char* relativeDirectory,
                               std::vector<HostDirectoryEntry>* entries);
// The attribute bits of relative beneath root (a link itself, not its target): directory
// 16, a regular file 32 (this system keeps no archive flag; every file counts as changed),
// read-only 1 when the owner may not write, hidden 2 for a name starting with '.'. -1 when
// nothing is there.
int Host_AttributesBeneath(const char* root, const char* relative);
// True when relative is a directory beneath root (an empty text: the root itself).
bool Host_IsDirectoryBeneath(const char* root, const char* relative);
// Deletes the folder relative (never empty: the root itself is refused) beneath root with
// everything in it. The folder itself must not be a link; links inside are removed, never
// followed. True when the folder was removed.
bool Host_DeleteTreeBeneath(const char* root, const char* relative);
// Renames oldRelative to newRelative, both beneath root; the target's folder must exist and
// an existing target is never replaced. 0 on success, -1 on failure.
int Host_RenameBeneath(const char* root, const char* oldRelative, const char* newRelative);

// ---- Deleting a whole directory by its path -----------------------------------------------
// Added for the directory-deletion service of the file support unit.

// Deletes the directory path with everything in it, as Host_DeleteTree, but refuses what
// must never be emptied by mistake: an empty path, the file-system root (however spelled:
// "/", "//", a path that leads to it), and a last part "." or "..". Trailing separators are
// ignored, so "link/" is the link itself and is refused like "link" (never its target). The
// directory is removed through its parent, so nothing is looked up by path twice. True
// when the directory itself was removed.
bool Host_DeleteDirectoryTree(const char* path);
// Test seam: the directory that counts as the root for Host_DeleteDirectoryTree (null: the
// real root again), so the refusal can be shown without putting the real root at risk.
void Host_SetFileSystemRootForTest(const char* path);

// ---- Choosing a file with the desktop's open-file dialog --------------------------------
// Added for the file support unit (choosing the game's data file when none is known).

// Shows the desktop's open-file dialog (the "zenity" program) for an existing file of any
// kind and waits for the answer: the chosen path, or nothing when the user cancels, when
// the dialog program is missing, or when there is no display to show it on (no DISPLAY or
// WAYLAND_DISPLAY, or SDL_VIDEODRIVER "offscreen" or "dummy"): then it returns at once,
// with why the dialog could not be shown in *unavailable (when given; "" otherwise).
std::optional<std::string> Host_ChooseExistingFile(const char* title, std::string* unavailable = nullptr);
// Test seam: answers instead of the dialog (receives the title). Null restores the dialog.
using HostFileDialogScript = std::optional<std::string> (*)(const char* title);
void Host_SetFileDialogScriptForTest(HostFileDialogScript script);
