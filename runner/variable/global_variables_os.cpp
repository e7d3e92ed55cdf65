// The operating-system names of the global group: os_type (0 on this platform), os_device
// and os_browser (-1: no device class, not a browser), os_version (major x 65536 + minor of
// the kernel, -1 when it cannot be read) and browser_width and browser_height (the
// window's client size). Read only.
#include "host/os_info.h"
#include "host/window.h"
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

bool GV_MinusOne(CInstance*, int32_t, RValue* out) {
    Variable_ReturnNumber(out, -1.0);
    return true;
}
// The window's client width (Width true) or height.
template <bool Width>
bool GV_BrowserSize(CInstance*, int32_t, RValue* out) {
    int32_t width = 0;
    int32_t height = 0;
    HostWindow_ClientSize(&width, &height);
    Variable_ReturnNumber(out, Width ? width : height);
    return true;
}

constexpr GlobalVariableDef kOs[] = {
    {"os_type", GV_OsType, nullptr},
    {"os_device", GV_MinusOne, nullptr},
    {"os_version", GV_OsVersion, nullptr},
    {"os_browser", GV_MinusOne, nullptr},
    {"browser_width", GV_BrowserSize<true>, nullptr},
    {"browser_height", GV_BrowserSize<false>, nullptr},
};

}  // namespace

std::span<const GlobalVariableDef> GlobalVariables_Os() {
    return kOs;
}
