// Native libraries (the game's extension .so files): resolving a name inside the game's
// own folder, opening, looking up exports and closing. The only code of the runner that
// loads native code. A library is only ever opened by a full path that
// Host_LibraryResolveInFolder produced, so nothing outside the game's folder (no system
// search path, no save area, no symbolic link leading out) can supply code that runs.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

// An open library; null for none.
using HostLibrary = void*;

// The canonical full path of the regular file named by relativeName inside folder, or
// nothing when there is no such file, the name is absolute, or the file (after symbolic
// links are followed) lies outside folder. '\\' in the name counts as a separator.
std::optional<std::string> Host_LibraryResolveInFolder(const char* folder, const char* relativeName);
// Opens the library at fullPath with every symbol bound at once; null and *error (when
// given) set to the system's explanation when it cannot be loaded.
HostLibrary Host_LibraryOpen(const char* fullPath, std::string* error);
// Opens the runner's own module called fileName, looked for in the runner executable's
// folder (as Host_LibraryResolveInFolder resolves it); null when it is not there or cannot
// be loaded.
HostLibrary Host_LibraryOpenBesideRunner(const char* fileName);
// The address of the export called name, or null.
void* Host_LibrarySymbol(HostLibrary library, const char* name);
// Drops one reference to the library (the system unloads it at the last one).
void Host_LibraryClose(HostLibrary library);

// The function table of the runner's own module fileName: the result of its export
// tableSymbol (a function returning const Table*). Null when the module is missing, lacks
// the export or gives no table; the module is then closed. A module that gives its table
// stays loaded for the rest of the run.
template <class Table>
const Table* Host_LibraryOpenModuleTable(const char* fileName, const char* tableSymbol) {
    HostLibrary library = Host_LibraryOpenBesideRunner(fileName);
    if (library == nullptr) return nullptr;
    using TableFn = const Table* (*)();
    const auto entry = reinterpret_cast<TableFn>(Host_LibrarySymbol(library, tableSymbol));
    const Table* table = entry != nullptr ? entry() : nullptr;
    if (table == nullptr) Host_LibraryClose(library);
    return table;
}
// The machine number (ELF e_machine) of the code of this runner.
uint16_t Host_LibraryOwnMachine();
