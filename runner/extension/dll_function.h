// Defined external functions: the exports of native extension libraries that scripts
// may call, each recorded once by (library path, export name) in an array whose index is
// what a definition returns. Libraries are loaded only from the game's own folder (never
// from the save area, never through the system's search path), so a folder the game
// writes to cannot supply code that runs. Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "host/library.h"

// Arguments a defined function may take.
constexpr int32_t DLL_MAX_ARGUMENTS = 16;
// Argument types of a definition.
constexpr int32_t DLL_TYPE_NUMBER = 0;
constexpr int32_t DLL_TYPE_TEXT = 1;

// How an export was found.
enum DllDecoration : int32_t {
    DLL_EXPORT_PLAIN = 0,      // the name itself
    DLL_EXPORT_DECORATED = 1,  // "_%s@%d" with the arguments' byte count
    DLL_EXPORT_BUILTIN = 2,    // a function of the built-in handler's form
};

// One defined external function.
struct DLL_RFunction {
    std::string libraryPath;       // the full path the library was loaded from
    HostLibrary module = nullptr;  // null after DLL_Free
    std::string functionName;      // the export looked up
    void* entryPoint = nullptr;    // its address
    int32_t decoration = DLL_EXPORT_PLAIN;
    int32_t argumentCount = 0;                      // 0 to 16
    int32_t argumentTypes[DLL_MAX_ARGUMENTS] = {};  // DLL_TYPE_NUMBER or DLL_TYPE_TEXT
    bool resultIsText = false;
};

// The folder libraries are loaded from: the game's own folder (the data file's). Set at
// start-up; while it is empty nothing loads.
void DLL_SetGameFolder(const char* folder);
const std::string& DLL_GetGameFolder();

// Defines the export name of the library file (a name inside the game folder) with count
// arguments of the given types (count entries of 0 or 1; null: all numbers): the index of
// its record (the same index for the same library and export), or -1 when count is
// outside 0 to 16, when more than 4 arguments are not all numbers, or when the library or
// export cannot be found (each refusal logged). An export whose name contains
// "RegisterCallbacks" is called at once with the runner's four async callbacks.
int32_t DLL_Define(const char* file, const char* name, int32_t convention, int32_t count,
                   const int32_t* types, bool resultIsText);
// Loads the library file from the game folder, trying the usual decorations of its bare
// name when the name itself does not load; *path receives the path tried. With reuse, a
// library already defined from that path is not loaded again. Null when nothing loads
// (logged on the output console with an explanation of why).
HostLibrary DLL_Load(const char* file, const char* function, bool reuse, std::string* path);
// The entry point of name in module: plain, decorated, or of the built-in handler's form
// (*decoration says which). Null when none; logged when types are given.
void* DLL_ResolveEntry(HostLibrary module, const char* path, const char* name, int32_t* decoration,
                       int32_t count, const int32_t* types);
// The record at index, or null.
DLL_RFunction* DLL_GetFunction(int32_t index);
int32_t DLL_GetFunctionCount();
// Unloads the library whose full path is path (once) and forgets its module in every
// record defined from it; later calls of those functions answer 0.
void DLL_Free(const char* path);
// Unloads every library and forgets every definition (shutdown; tests).
void DLL_Reset();

// Calls the library's pre-graphics hook: for the first name of the '|'-separated list
// that exists in the game folder, loads it and calls function with the argument text.
// Logs "Failed to initialized extension, tried files: %s." when no name exists.
void Extension_PreGraphicsInit(const char* fileList, const char* function, const char* argument);

// Test seam: defines a function whose entry point is already known (a function of this
// process), as if found in a library. Its record has no library to unload.
int32_t DLL_DefineEntryPoint(const char* name, void* entryPoint, int32_t decoration, int32_t count,
                             const int32_t* types, bool resultIsText);
