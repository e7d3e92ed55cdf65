// The extension and external-library built-ins: argument checks, limits and messages
// around the extension layer.
#include "function/function_extension.h"

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>

#include "code/argument_check.h"
#include "code/script_error.h"
#include "code/value.h"
#include "extension/dll_call.h"
#include "extension/dll_function.h"
#include "extension/extension_options.h"
#include "extension/extension_package.h"
#include "host/filesystem.h"
#include "host/library.h"

namespace {

// The path each library name given to external_define was loaded from, so that
// external_free of the same name releases that library even when the loader found it
// under a decorated form of the name.
std::unordered_map<std::string, std::string> g_definedPaths;

// True when argc is expected; otherwise raises message and gives false.
bool CheckCount(int argc, RValue* args, int expected, const char* message) {
    if (args != nullptr && argc == expected) return true;
    Runtime_ErrorText(message);
    return false;
}

// The package index of the extension named by argument 0.
int32_t PackageArg(RValue* args) {
    return Extension_FindByName(Arg_GetString(args, 0));
}

// The full path external_free releases for a library name.
std::optional<std::string> LibraryPathOf(const std::string& name) {
    const auto found = g_definedPaths.find(name);
    if (found != g_definedPaths.end()) return found->second;
    return Host_LibraryResolveInFolder(DLL_GetGameFolder().c_str(), Host_SystemPath(name.c_str()).c_str());
}

}  // namespace

// ---- External library functions ------------------------------------------------------------

void F_ExternalDefine(RValue* result, QBObjectBase*, QBObjectBase*, int argc, RValue* args) {
    Value_SetReal(result, -1);
    const int64_t count = args != nullptr && argc > 4 ? Arg_GetInt32(args, 4) : -1;
    if (argc <= 4 || argc != count + 5)
        return Runtime_Error("Wrong number of arguments to external_define()");
    if (count > DLL_MAX_ARGUMENTS) return Runtime_Error("DLL functions can have at most 16 arguments");
    int32_t flags[DLL_MAX_ARGUMENTS] = {};
    bool allNumbers = true;
    for (int32_t i = 0; i < count; ++i) {
        const int32_t type = Arg_GetInt32(args, 5 + i);
        allNumbers = allNumbers && type == 0;
        flags[i] = type == DLL_TYPE_TEXT ? 1 : 0;
    }
    if (count > 4 && !allNumbers)
        return Runtime_Error("DLL functions with more than 4 arguments cannot have string arguments");
    // Texts are copied at once: a later argument's conversion may reuse the frame's text.
    const std::string library = Arg_GetString(args, 0);
    const std::string name = Arg_GetString(args, 1);
    const int32_t convention = Arg_GetInt32(args, 2);
    const bool resultIsText = Arg_GetInt32(args, 3) == DLL_TYPE_TEXT;
    const int32_t id = DLL_Define(library.c_str(), name.c_str(), convention, static_cast<int32_t>(count),
                                  flags, resultIsText);
    if (id == -1) return Runtime_Error("Error defining an external function.");
    if (const DLL_RFunction* record = DLL_GetFunction(id)) g_definedPaths[library] = record->libraryPath;
    Value_SetReal(result, id);
}

void F_ExternalCall(RValue* result, QBObjectBase* self, QBObjectBase* other, int argc, RValue* args) {
    Value_SetReal(result, -1);
    if (args == nullptr || argc < 1) return;
    const int32_t id = Arg_GetInt32(args, 0);
    if (id < 0) return;
    DLL_Call(self, other, id, argc - 1, args + 1, result);
}

void F_ExternalFree(RValue* result, QBObjectBase*, QBObjectBase*, int argc, RValue* args) {
    Value_SetUndefined(result);
    if (args == nullptr || argc < 1) return;
    const std::optional<std::string> path = LibraryPathOf(Arg_GetString(args, 0));
    if (path) DLL_Free(path->c_str());
}

// ---- Extension options ---------------------------------------------------------------------

void F_ExtensionExists(RValue* result, QBObjectBase*, QBObjectBase*, int argc, RValue* args) {
    // The message names extension_get_option_value: scripts and their tests match that text.
    if (!CheckCount(argc, args, 1, "extension_get_option_value() - requires one argument to be passed in"))
        return;
    Value_SetReal(result, PackageArg(args) >= 0 ? 1 : 0);
}

void F_ExtensionGetOptions(RValue* result, QBObjectBase*, QBObjectBase*, int argc, RValue* args) {
    if (!CheckCount(argc, args, 1, "extension_get_options() - requires one argument to be passed in")) return;
    Extension_GetOptions(PackageArg(args), result);
}

void F_ExtensionGetOptionCount(RValue* result, QBObjectBase*, QBObjectBase*, int argc, RValue* args) {
    if (!CheckCount(argc, args, 1, "extension_get_option_count() - requires one argument to be passed in"))
        return;
    const int32_t count = Extension_GetOptionCount(PackageArg(args));
    if (count < 0) return Value_SetUndefined(result);
    Value_SetInt64(result, count);
}

void F_ExtensionGetOptionNames(RValue* result, QBObjectBase*, QBObjectBase*, int argc, RValue* args) {
    if (!CheckCount(argc, args, 1, "extension_get_option_names() - requires one argument to be passed in"))
        return;
    Extension_GetOptionNames(PackageArg(args), result);
}

void F_ExtensionGetOptionValue(RValue* result, QBObjectBase*, QBObjectBase*, int argc, RValue* args) {
    if (!CheckCount(argc, args, 2, "extension_get_option_value() - requires two arguments to be passed in"))
        return;
    const int32_t package = PackageArg(args);
    Extension_GetOptionValueByIndex(package, Arg_GetString(args, 1), result);
}
