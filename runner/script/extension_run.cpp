#include "script/extension_run.h"

#include <string>

#include "code/script_error.h"
#include "code/value.h"
#include "extension/dll_call.h"
#include "extension/extension_load.h"
#include "extension/extension_package.h"
#include "object/instance.h"
#include "object/object_record.h"
#include "script/script.h"
#include "script/script_execute.h"

namespace {

// Arguments every initialisation and finalisation call receives (all zero bytes).
constexpr int kRunArguments = 16;

// Which of a file's two functions a walk runs.
enum class RunKind { kInitialise, kFinalise };

// Deletes a temporary instance at the end of its run, also when a script error passes.
struct TemporaryInstance {
    CInstance* instance;
    ~TemporaryInstance() { Instance_Destroy(instance); }
};

}  // namespace

// The instance a function runs on: for initialisation one of the internal object the
// object table ends with (left to the collector); for finalisation one of object 0 that
// the caller destroys. Neither enters its object's instance list.
static CInstance* MakeRunInstance(RunKind kind) {
    const int32_t objectIndex = kind == RunKind::kInitialise ? Object_GetCount() - 1 : 0;
    return new CInstance(0.0f, 0.0f, 0, objectIndex, false);
}

// Runs one named function of package on instance; false after raising its error.
static bool RunFunction(const CExtensionPackage& package, const std::string& name, RunKind kind,
                        CInstance* instance, RValue* result) {
    RValue arguments[kRunArguments] = {};
    const int32_t script = Script_FindByFullName((SCRIPT_NAME_PREFIX + name).c_str());
    if (script >= 0) {
        if (Script_Execute(script, instance, instance, 0, result, arguments)) return true;
        Runtime_ErrorText(Error_GetLastText());
        return false;
    }
    const CExtensionFunction* function = package.FindFunction(name.c_str());
    if (function == nullptr) {
        Runtime_Error(kind == RunKind::kInitialise ? "Could not locate initialization function %s"
                                                   : "Could not locate finalization function %s",
                      name.c_str());
        return false;
    }
    // A function bound to script code runs nothing; one without a table entry neither.
    if (Extension_GetCallKind(function->id) == EXTENSION_CALL_EXTERNAL) {
        DLL_Call(instance, instance, Extension_GetDefinedIndex(function->id), 0, arguments, result);
    }
    return true;
}

// The walk over every package's files shared by both directions.
static bool RunAll(RunKind kind) {
    LocalValue result;
    for (int32_t p = 0; p < Extension_GetPackageCount(); ++p) {
        const CExtensionPackage* package = Extension_GetPackage(p);
        if (package == nullptr) continue;
        for (int32_t f = 0; f < package->GetFileCount(); ++f) {
            const CExtensionFile* file = package->GetFile(f);
            const std::string& name = kind == RunKind::kInitialise ? file->initFunction : file->finalFunction;
            if (name.empty()) continue;
            if (kind == RunKind::kInitialise) {
                if (!RunFunction(*package, name, kind, MakeRunInstance(kind), &result.value)) return false;
            } else {
                const TemporaryInstance temporary{MakeRunInstance(kind)};
                if (!RunFunction(*package, name, kind, temporary.instance, &result.value)) return false;
            }
        }
    }
    return true;
}

bool Extension_Initialize() {
    return RunAll(RunKind::kInitialise);
}

bool Extension_Finalize() {
    return RunAll(RunKind::kFinalise);
}
