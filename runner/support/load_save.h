// The save area and the file sandbox: every file name a script, an asset loader or a
// native extension hands to the runner is resolved here into the game bundle (the
// directory of the data file, read-only assets) or the save area (a per-user folder where
// everything the game writes goes). Paths outside both are refused unless an allow list
// admits them (support/file_access.h) or the sandbox is switched off.
//
// On top of the resolvers: whole-file reads and writes, existence tests, deletes and C
// streams. Files inside the bundle or the save area are opened beneath that folder, so a
// symbolic link inside it can never lead outside; bundle lookups fall back to a
// case-insensitive match (games name their files as they were spelled on another system).
//
// Names are UTF-8; '\\' is read as a separator. Main thread only, except the asynchronous
// read, whose job runs on a worker.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>

#include "host/mapped_file.h"

// ---- Base directories (set up at start-up) ---------------------------------------------

// Records the data file's path: the data-file directory (up to and including its last
// separator, '/' searched before '\\') and the game directory (the same, in full form,
// ending with '/'). A path without a separator gives the working directory in full form
// as the game directory and an empty data-file directory.
void LoadSave_SetDataFilePath(const char* dataFilePath);
// Computes the save directory for the game's name: $XDG_DATA_HOME (or ~/.local/share)
// joined with the name reduced to one safe path component, ending with '/', and logs
// "SavePrePend = %s\n" on the debug console. The folder is created when missing. An empty
// name, or no home folder, leaves the save directory empty: the save area then admits
// nothing (it is never the working directory). Returns the save directory.
const char* LoadSave_InitSaveDirectory(const char* gameName);
// Replaces the save directory (the override of the relaunch step and tests); null or ""
// clears it. The text is taken in full form with a trailing '/'.
void LoadSave_SetSaveDirectory(const char* directory);
// Turns the file sandbox off (bit 28 of the options chunk's flag word) or back on.
void LoadSave_SetSandboxOff(bool off);
bool LoadSave_IsSandboxOff();
// Forgets the base directories and the sandbox switch (tests; a relaunch).
void LoadSave_Reset();

// The game directory ending with '/' (empty before LoadSave_SetDataFilePath).
const char* Game_GetDirectory();
// The save directory ending with '/' (empty when the game has none).
const char* Game_GetSaveDirectory();

// ---- Resolvers ------------------------------------------------------------------------

// Writes the full path of name resolved into the bundle into out (size bytes, always
// terminated). 0 with the path, 0 with an empty text when refused (silently), -1 with an
// empty text for a null name or a null/zero-sized out; a path that does not fit in out is
// refused (empty text), never cut.
int LoadSave_BundlePath(char* out, size_t size, const char* name);
// As LoadSave_BundlePath into the save area; -1 also for an empty name. A refused name
// writes "Error! not allowing file operation with filename '%s'.\n" on the output console.
int LoadSave_SavePath(char* out, size_t size, const char* name);

// ---- Whole-file operations ------------------------------------------------------------

// A block from the memory manager (freed through it).
struct LoadSaveBlockDeleter {
    void operator()(char* block) const;
};
using LoadSaveBlock = std::unique_ptr<char, LoadSaveBlockDeleter>;

// True when the path names a regular file that can be opened for reading.
bool File_Exists(const char* path);
// True when name resolves into the bundle and that file exists.
bool LoadSave_FileExists(const char* name);
// True when name resolves into the save area and that file exists.
bool LoadSave_SaveFileExists(const char* name);
// The same without reporting a name the sandbox refuses (for callers that try several
// places and report a miss once themselves).
bool LoadSave_SaveFileExistsQuiet(const char* name);
// Reads the whole file at a resolved path into a new block with a NUL after the bytes and
// stores the byte count in *size (when given). Null, *size unchanged, when it cannot be
// read or is 2 GiB or larger.
LoadSaveBlock LoadSave_ReadWholeFile(const char* path, int32_t* size);
// Reads a file the user named (the data file on the command line) as named, links
// followed and outside the sandbox: the user's choice, never a script's. As
// LoadSave_ReadWholeFile otherwise.
LoadSaveBlock LoadSave_ReadUserFile(const char* path, int32_t* size);
// LoadSave_ReadWholeFile of the bundle path of name.
LoadSaveBlock LoadSave_ReadBundleFile(const char* name, int32_t* size);
// LoadSave_ReadWholeFile of the save path of name.
LoadSaveBlock LoadSave_ReadSaveFile(const char* name, int32_t* size);
// The whole file at a resolved path (as LoadSave_ReadWholeFile opens it) mapped read-only
// instead of read: for large files that nothing writes while they are in use, of which a
// reader touches only parts. Empty when it cannot be opened or mapped (or is empty, or
// 2 GiB or larger); the caller may then read it instead.
HostMappedFile LoadSave_MapWholeFile(const char* path);
// LoadSave_MapWholeFile of the bundle path of name.
HostMappedFile LoadSave_MapBundleFile(const char* name);

// Receives an asynchronous read on the worker thread: the data (the callee owns it; null
// when the file could not be read), its size and the caller's context.
using LoadSaveAsyncCallback = void (*)(LoadSaveBlock data, int32_t size, void* context);
// Resolves name into the bundle now and reads the file on a job worker; true when the job
// was queued (false for a null name or callback, or when the queue refused).
bool LoadSave_ReadBundleFileAsync(const char* name, LoadSaveAsyncCallback callback, void* context);

// Writes length bytes to name in the save area, creating its folders; the file is
// replaced whole (a failed write leaves the old file). True when written.
bool LoadSave_WriteSaveFile(const char* name, const void* data, int64_t length);
// Deletes name in the save area; true when a file was deleted (never a directory).
bool LoadSave_DeleteSaveFile(const char* name);
// Opens a resolved path as a C stream with a C mode text ("r", "wb", "a+", ...); null when
// it cannot be opened. Writing modes create missing folders of a save-area path.
FILE* LoadSave_OpenFile(const char* path, const char* mode);
// Creates every missing folder of the path's directory part (up to its last '\\', else
// its last '/'; nothing without one). True when that folder exists afterwards.
bool File_CreateFolderFor(const char* path);
