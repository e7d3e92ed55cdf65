// The operating-system names of the global group: os_type (0 on this platform) and
// os_version (major x 65536 + minor of the kernel, -1 when it cannot be read). Read only.
#include "host/os_info.h"
#include "variable/global_variables_internal.h"

namespace {

bool GV_OsType(CInstance*, int32_t, RValue* out) {
    Variable_ReturnNumber(out, 0.0);
    return true;
}
bool GV_OsVersion(CInstance*, int32_t, RValue* out) {
    Variable_ReturnNumber(out, HostOs_Version());
    return true;
}

constexpr GlobalVariableDef kOs[] = {
    {"os_type", GV_OsType, nullptr},
    {"os_version", GV_OsVersion, nullptr},
};

}  // namespace

std::span<const GlobalVariableDef> GlobalVariables_Os() {
    return kOs;
}
