#include "extension/extension_load.h"

#include <cstring>
#include <string>
#include <vector>

#include "extension/dll_function.h"
#include "extension/extension_package.h"
#include "extension/runner_interface.h"

namespace {

// The per-id tables: call kind and defined-function index of ids 0 to the highest.
struct CallTables {
    std::vector<int32_t> kinds;
    std::vector<int32_t> definedIndices;
};

CallTables g_tables;

// The initialisation export under the names the two compiler families give it (returning
// nothing, a bool or a double; the result is never read), then as a C function.
constexpr const char* kInitialiseExports[] = {
    "?QBExtensionInitialise@@YAXPEBUQBRunnerInterface@@_K@Z",
    "?QBExtensionInitialise@@YA_NPEBUQBRunnerInterface@@_K@Z",
    "?QBExtensionInitialise@@YANPEBUQBRunnerInterface@@_K@Z",
    "_Z21QBExtensionInitialisePK17QBRunnerInterfacem",
    "_Z21QBExtensionInitialisePK17QBRunnerInterfacey",
    "QBExtensionInitialise",
};

}  // namespace

// True for the reserved package, which is never bound.
static bool IsReserved(const CExtensionPackage& package) {
    return package.idText == EXTENSION_RESERVED_PACKAGE;
}

// True for a file of script functions compiled into the game: the three characters after
// the last '.' are "qvl".
static bool IsScriptFile(const std::string& fileName) {
    const size_t dot = fileName.rfind('.');
    return dot != std::string::npos && fileName.compare(dot + 1, 3, "qvl") == 0;
}

// The largest function id outside the reserved package; -1 when there is none.
static int32_t HighestId() {
    int32_t highest = -1;
    for (int32_t p = 0; p < Extension_GetPackageCount(); ++p) {
        const CExtensionPackage* package = Extension_GetPackage(p);
        if (package == nullptr || IsReserved(*package)) continue;
        for (const auto& file : package->files)
            for (const auto& function : file->functions)
                if (function->id > highest) highest = function->id;
    }
    return highest;
}

// Defines one function of a library file and enters it in the tables.
static void BindFunction(CExtensionPackage* package, const CExtensionFile& file,
                         CExtensionFunction* function) {
    function->package = package;
    int32_t types[DLL_MAX_ARGUMENTS + 1] = {};
    for (int32_t i = 0; i < DLL_MAX_ARGUMENTS; ++i)
        types[i] = function->argumentTypes[i] == EXTENSION_TYPE_TEXT ? DLL_TYPE_TEXT : DLL_TYPE_NUMBER;
    const int32_t convention = function->kind == 12 ? 0 : 1;
    const int32_t index =
        DLL_Define(file.fileName.c_str(), function->externalName.c_str(), convention, function->argumentCount,
                   types, function->resultType == EXTENSION_TYPE_TEXT);
    Extension_SetCallEntry(function->id, EXTENSION_CALL_EXTERNAL, index);
}

// Calls the library's initialisation export, when it has one, with the interface table.
static void InitialiseLibrary(const CExtensionFile& file) {
    std::string path;
    if (DLL_Load(file.fileName.c_str(), "QBExtensionInitialise", true, &path) == nullptr) return;
    for (const char* name : kInitialiseExports) {
        const int32_t index = DLL_Define(file.fileName.c_str(), name, 0, 0, nullptr, false);
        const DLL_RFunction* record = DLL_GetFunction(index);
        if (record == nullptr || record->decoration != DLL_EXPORT_PLAIN) continue;
        QBRunnerInterface table;
        RunnerInterface_Fill(&table);
        using Initialise = void (*)(const QBRunnerInterface*, size_t);
        reinterpret_cast<Initialise>(record->entryPoint)(&table, sizeof table);
        return;
    }
}

void Extension_Load() {
    const int32_t highest = HighestId();
    g_tables.kinds.assign(static_cast<size_t>(highest + 1), EXTENSION_CALL_NONE);
    g_tables.definedIndices.assign(static_cast<size_t>(highest + 1), -1);
    for (int32_t p = 0; p < Extension_GetPackageCount(); ++p) {
        CExtensionPackage* package = Extension_GetPackage(p);
        if (package == nullptr || IsReserved(*package)) continue;
        for (const auto& file : package->files) {
            if (IsScriptFile(file->fileName)) continue;
            for (const auto& function : file->functions) BindFunction(package, *file, function.get());
            InitialiseLibrary(*file);
        }
    }
}

int32_t Extension_GetHighestId() {
    return static_cast<int32_t>(g_tables.kinds.size()) - 1;
}

int32_t Extension_GetCallKind(int32_t id) {
    if (id < 0 || id > Extension_GetHighestId()) return EXTENSION_CALL_NONE;
    return g_tables.kinds[static_cast<size_t>(id)];
}

int32_t Extension_GetDefinedIndex(int32_t id) {
    if (id < 0 || id > Extension_GetHighestId()) return -1;
    return g_tables.definedIndices[static_cast<size_t>(id)];
}

void Extension_SetCallEntry(int32_t id, int32_t kind, int32_t definedIndex) {
    if (id < 0) return;
    if (id > Extension_GetHighestId()) {
        g_tables.kinds.resize(static_cast<size_t>(id) + 1, EXTENSION_CALL_NONE);
        g_tables.definedIndices.resize(static_cast<size_t>(id) + 1, -1);
    }
    g_tables.kinds[static_cast<size_t>(id)] = kind;
    g_tables.definedIndices[static_cast<size_t>(id)] = definedIndex;
}

void Extension_Unload() {
    g_tables = CallTables{};
    Extension_ClearPackages();
    DLL_Reset();
}
