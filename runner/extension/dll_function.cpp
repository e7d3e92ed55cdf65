#include "extension/dll_function.h"

#include <cstring>
#include <memory>
#include <vector>

#include "code/console.h"
#include "extension/dll_diagnose.h"
#include "extension/runner_interface.h"
#include "host/filesystem.h"

namespace {

struct DllState {
    std::vector<std::unique_ptr<DLL_RFunction>> functions;
    std::string gameFolder;
    std::string lastFailedPath;   // the path of the last library that did not load
    std::string lastExplanation;  // and what was found wrong with it
};

DllState& State() {
    static DllState state;
    return state;
}

// Stands for the module of functions defined through the test seam (never unloaded).
int g_inProcessMarker = 0;

// Decorations tried, in order, on the bare name cut at its first '.' when the name itself
// does not load (Linux shared objects in place of the Windows library names).
constexpr const char* kNameDecorations[] = {"%s.so",     "lib%s.so",     "%s_x64.so",   "lib%s_x64.so",
                                            "%s_arm.so", "lib%s_arm.so", "%s_arm64.so", "lib%s_arm64.so"};

}  // namespace

static HostLibrary InProcessModule() {
    return &g_inProcessMarker;
}

void DLL_SetGameFolder(const char* folder) {
    State().gameFolder = folder != nullptr ? folder : "";
}

const std::string& DLL_GetGameFolder() {
    return State().gameFolder;
}

// Opens the library name of the game folder; *fullPath is set when it loaded, *error
// (when given) to the system's explanation when the file exists but did not load.
static HostLibrary OpenInGameFolder(const std::string& name, std::string* fullPath,
                                    std::string* error = nullptr) {
    const std::optional<std::string> resolved =
        Host_LibraryResolveInFolder(DLL_GetGameFolder().c_str(), name.c_str());
    if (!resolved) return nullptr;
    HostLibrary library = Host_LibraryOpen(resolved->c_str(), error);
    if (library != nullptr) *fullPath = *resolved;
    return library;
}

// The library under one of the decorated forms of its bare name (in the name's folder).
static HostLibrary OpenDecorated(const std::string& name, std::string* fullPath) {
    const size_t slash = name.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "" : name.substr(0, slash + 1);
    const std::string bare = slash == std::string::npos ? name : name.substr(slash + 1);
    const size_t dot = bare.find('.');
    if (dot == std::string::npos) return nullptr;
    const std::string stem = bare.substr(0, dot);
    for (const char* decoration : kNameDecorations) {
        const std::string candidate = folder + Console_Format(decoration, stem.c_str());
        if (HostLibrary library = OpenInGameFolder(candidate, fullPath)) return library;
    }
    return nullptr;
}

// Logs a library that did not load (systemText: why the system refused it, empty when
// the file is not in the game's folder), with an explanation computed once per path.
static void ReportLoadFailure(const std::string& name, const char* function, std::string systemText) {
    DllState& state = State();
    const std::optional<std::string> resolved =
        Host_LibraryResolveInFolder(state.gameFolder.c_str(), name.c_str());
    const std::string path = resolved ? *resolved : state.gameFolder + "/" + name;
    // 2: no such file (the system's number for it); -1: the system refused the file.
    const int32_t code = systemText.empty() ? 2 : -1;
    if (systemText.empty()) systemText = "the file is not in the game's folder";
    if (path != state.lastFailedPath) {
        state.lastFailedPath = path;
        state.lastExplanation = DLL_DiagnoseLoadFailure(path.c_str());
    }
    const bool explained = !state.lastExplanation.empty();
    OutputConsole_Printf("LoadLibraryW(\"%s\") for function \"%s\" failed with error code %d (\"%s\")%s%s\n",
                         path.c_str(), function != nullptr ? function : "", code, systemText.c_str(),
                         explained ? ". " : "", explained ? state.lastExplanation.c_str() : "");
}

HostLibrary DLL_Load(const char* file, const char* function, bool reuse, std::string* path) {
    const std::string name = Host_SystemPath(file);
    std::string fullPath;
    if (reuse) {
        const std::optional<std::string> resolved =
            Host_LibraryResolveInFolder(DLL_GetGameFolder().c_str(), name.c_str());
        const std::vector<std::unique_ptr<DLL_RFunction>>& functions = State().functions;
        for (auto it = functions.rbegin(); resolved && it != functions.rend(); ++it) {
            // A freed library is loaded again rather than handed out as null.
            if ((*it)->libraryPath == *resolved && (*it)->module != nullptr) {
                if (path != nullptr) *path = *resolved;
                return (*it)->module;
            }
        }
    }
    std::string systemText;
    HostLibrary library = name.empty() ? nullptr : OpenInGameFolder(name, &fullPath, &systemText);
    if (library == nullptr && !name.empty()) library = OpenDecorated(name, &fullPath);
    if (library == nullptr) {
        ReportLoadFailure(name, function, systemText);
        if (path != nullptr) *path = name;
        return nullptr;
    }
    if (path != nullptr) *path = fullPath;
    return library;
}

// The argument types as "1, 0, 0" for the log.
static std::string TypeList(int32_t count, const int32_t* types) {
    std::string list;
    for (int32_t i = 0; i < count && i < DLL_MAX_ARGUMENTS; ++i) {
        if (i > 0) list += ", ";
        list += std::to_string(types[i]);
    }
    return list;
}

void* DLL_ResolveEntry(HostLibrary module, const char* path, const char* name, int32_t* decoration,
                       int32_t count, const int32_t* types) {
    if (module == nullptr || name == nullptr) return nullptr;
    if (void* entry = Host_LibrarySymbol(module, name)) {
        *decoration = DLL_EXPORT_PLAIN;
        return entry;
    }
    int32_t bytes = 0;
    for (int32_t i = 0; i < count && i < DLL_MAX_ARGUMENTS; ++i)
        bytes += types != nullptr && types[i] != 0 ? 4 : 8;
    if (void* entry = Host_LibrarySymbol(module, Console_Format("_%s@%d", name, bytes).c_str())) {
        *decoration = DLL_EXPORT_DECORATED;
        return entry;
    }
    // A function of the built-in handler's form: (RValue&, CInstance*, CInstance*, int, RValue*),
    // as the Windows and the Linux C++ compilers name it.
    const std::string builtinForms[] = {
        Console_Format("?%s@@YAXAEAURValue@@PEAVCInstance@@1HPEAU1@@Z", name),
        Console_Format("_Z%zu%sR6RValueP9CInstanceS2_iPS_", std::strlen(name), name)};
    for (const std::string& form : builtinForms) {
        if (void* entry = Host_LibrarySymbol(module, form.c_str())) {
            *decoration = DLL_EXPORT_BUILTIN;
            return entry;
        }
    }
    if (types != nullptr) {
        OutputConsole_Printf("Could not find function \"%s\" in \"%s\" with argument types [%s].\n", name,
                             path != nullptr ? path : "", TypeList(count, types).c_str());
    }
    return nullptr;
}

// Completes a record found or made by a definition; returns its index.
static int32_t FinishDefinition(int32_t index, int32_t count, const int32_t* types, bool resultIsText) {
    DLL_RFunction& record = *State().functions[static_cast<size_t>(index)];
    record.argumentCount = count;
    for (int32_t i = 0; i < DLL_MAX_ARGUMENTS; ++i)
        record.argumentTypes[i] =
            i < count && types != nullptr && types[i] != 0 ? DLL_TYPE_TEXT : DLL_TYPE_NUMBER;
    record.resultIsText = resultIsText;
    if (record.functionName.find("RegisterCallbacks") != std::string::npos && record.entryPoint != nullptr) {
        void* callbacks[4];
        RunnerInterface_AsyncCallbacks(callbacks);
        using Register = void (*)(void*, void*, void*, void*);
        reinterpret_cast<Register>(record.entryPoint)(callbacks[0], callbacks[1], callbacks[2], callbacks[3]);
    }
    return index;
}

// The index of the record of path and name, else -1.
static int32_t FindRecord(const std::string& path, const char* name) {
    const std::vector<std::unique_ptr<DLL_RFunction>>& functions = State().functions;
    for (size_t i = 0; i < functions.size(); ++i) {
        if (functions[i]->libraryPath == path && functions[i]->functionName == name)
            return static_cast<int32_t>(i);
    }
    return -1;
}

// DLL_Define's refusals of the argument list; true when it is acceptable.
static bool CheckArguments(const char* name, int32_t count, const int32_t* types) {
    if (count < 0 || count > DLL_MAX_ARGUMENTS) {
        DebugConsole_Printf(
            "ERROR :: DLL_Define :: function %s has too many parameters (limit 16) - has %d\n", name, count);
        return false;
    }
    bool allNumbers = true;
    for (int32_t i = 0; i < count && types != nullptr; ++i) allNumbers = allNumbers && types[i] == 0;
    if (count > 4 && !allNumbers) {
        DebugConsole_Printf(
            "ERROR :: DLL_Define :: function %s has more than 4 parameters and they are not all numbers\n",
            name);
        return false;
    }
    return true;
}

int32_t DLL_Define(const char* file, const char* name, int32_t /*convention*/, int32_t count,
                   const int32_t* types, bool resultIsText) {
    if (file == nullptr || name == nullptr) return -1;
    if (!CheckArguments(name, count, types)) return -1;
    std::string path;
    HostLibrary module = DLL_Load(file, name, true, &path);
    if (module == nullptr) return -1;
    int32_t index = FindRecord(path, name);
    if (index < 0) {
        auto record = std::make_unique<DLL_RFunction>();
        record->libraryPath = path;
        record->module = module;
        record->functionName = name;
        record->entryPoint = DLL_ResolveEntry(module, path.c_str(), name, &record->decoration, count, types);
        if (record->entryPoint == nullptr) {
            // The module stays loaded: other definitions of the library may still use it.
            return -1;
        }
        State().functions.push_back(std::move(record));
        index = static_cast<int32_t>(State().functions.size()) - 1;
    } else if (DLL_RFunction& record = *State().functions[static_cast<size_t>(index)]; record.module == nullptr) {
        // The library was freed: loaded again it may lie elsewhere, so the entry point is
        // resolved again rather than kept.
        void* entry = DLL_ResolveEntry(module, path.c_str(), name, &record.decoration, count, types);
        if (entry == nullptr) return -1;
        record.module = module;
        record.entryPoint = entry;
    }
    return FinishDefinition(index, count, types, resultIsText);
}

int32_t DLL_DefineEntryPoint(const char* name, void* entryPoint, int32_t decoration, int32_t count,
                             const int32_t* types, bool resultIsText) {
    if (name == nullptr || entryPoint == nullptr || !CheckArguments(name, count, types)) return -1;
    auto record = std::make_unique<DLL_RFunction>();
    record->libraryPath = "<in-process>";
    record->module = InProcessModule();
    record->functionName = name;
    record->entryPoint = entryPoint;
    record->decoration = decoration;
    State().functions.push_back(std::move(record));
    return FinishDefinition(static_cast<int32_t>(State().functions.size()) - 1, count, types, resultIsText);
}

DLL_RFunction* DLL_GetFunction(int32_t index) {
    if (index < 0 || index >= DLL_GetFunctionCount()) return nullptr;
    return State().functions[static_cast<size_t>(index)].get();
}

int32_t DLL_GetFunctionCount() {
    return static_cast<int32_t>(State().functions.size());
}

void DLL_Free(const char* path) {
    if (path == nullptr) return;
    bool unloaded = false;
    for (const std::unique_ptr<DLL_RFunction>& record : State().functions) {
        if (record->libraryPath != path) continue;
        if (!unloaded && record->module != nullptr) {
            if (record->module != InProcessModule()) Host_LibraryClose(record->module);
            unloaded = true;
        }
        record->module = nullptr;
    }
}

void DLL_Reset() {
    DllState& state = State();
    std::vector<HostLibrary> closed;
    for (const std::unique_ptr<DLL_RFunction>& record : state.functions) {
        if (record->module == nullptr || record->module == InProcessModule()) continue;
        bool seen = false;
        for (HostLibrary library : closed) seen = seen || library == record->module;
        if (!seen) closed.push_back(record->module);
    }
    for (HostLibrary library : closed) Host_LibraryClose(library);
    state.functions.clear();
    state.lastFailedPath.clear();
    state.lastExplanation.clear();
}

void Extension_PreGraphicsInit(const char* fileList, const char* function, const char* argument) {
    const std::string list = fileList != nullptr ? fileList : "";
    size_t start = 0;
    while (start <= list.size()) {
        const size_t bar = list.find('|', start);
        const std::string token =
            list.substr(start, bar == std::string::npos ? std::string::npos : bar - start);
        start = bar == std::string::npos ? list.size() + 1 : bar + 1;
        if (token.empty() || !Host_LibraryResolveInFolder(DLL_GetGameFolder().c_str(), token.c_str()))
            continue;
        std::string path;
        HostLibrary module = DLL_Load(token.c_str(), function, false, &path);
        const int32_t types[1] = {DLL_TYPE_TEXT};
        int32_t decoration = DLL_EXPORT_PLAIN;
        void* entry = DLL_ResolveEntry(module, path.c_str(), function, &decoration, 1, types);
        if (entry != nullptr && decoration != DLL_EXPORT_BUILTIN) {
            using Hook = double (*)(const char*);
            reinterpret_cast<Hook>(entry)(argument != nullptr ? argument : "");
        }
        return;
    }
    OutputConsole_Printf("Failed to initialized extension, tried files: %s.\n", list.c_str());
}
