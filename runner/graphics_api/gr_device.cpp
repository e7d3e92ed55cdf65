/*
 * Owns the single device and turns failed results into a console line and a message box. The lost
 * flag links the two: a removed device sets it, and reports then stay silent until
 * GR_D3D_SetDevice or GR_D3D_SetDeviceLost clears it.
 */
#include "graphics_api/gr_device.h"

#include <cstring>
#include <string>

#include "code/console.h"
#include "host/message_box.h"
#include "run/command_line.h"

namespace {

struct DeviceState {
    std::unique_ptr<GpuDevice> device;
    bool lost = false;
};

DeviceState& State() {
    static DeviceState state;
    return state;
}

}  // namespace

GpuDevice* GR_D3D_Device() {
    return State().device.get();
}

void GR_D3D_SetDevice(std::unique_ptr<GpuDevice> device) {
    State().device = std::move(device);
    State().lost = false;
}

bool GR_D3D_DeviceLost() {
    return State().lost;
}

void GR_D3D_SetDeviceLost(bool lost) {
    State().lost = lost;
}

void GR_D3D_CheckHResult(HResult result, const char* call, const char* file, int line) {
    if (!HR_Failed(result) || State().lost) return;
    const char* name = file != nullptr ? file : "";
    // The slash itself is kept, so "/a/b.cpp" is reported as "/b.cpp"; a name without one is used
    // whole.
    if (const char* slash = std::strrchr(name, '/')) name = slash;
    std::string text =
        Console_Format("Win32 function failed: HRESULT: 0x%x\n\nCall: %s at line %d in file %s",
                       static_cast<unsigned>(result), call != nullptr ? call : "", line, name);
    // Setting the flag before returning makes this the last report, and the return keeps a lost
    // device on the console without a message box.
    if (result == HR_DXGI_ERROR_DEVICE_REMOVED) {
        // GL gives no removal reason; the device reports itself as the reason.
        State().lost = true;
        text += Console_Format("\nDevice lost - reason: 0x%x\n", static_cast<unsigned>(result));
        DebugConsole_Printf("%s", text.c_str());
        return;
    }
    DebugConsole_Printf("%s\n", text.c_str());
    GR_D3D_ShowMessage(text.c_str());
}

void GR_D3D_ShowMessage(const char* text) {
    // A headless run has nobody to answer a box (and one without a display never shows it).
    if (g_CommandLineOptions.headless) return;
    const MessageBoxButton ok{1, "OK"};
    MessageBox_Show("", text, &ok, 1);
}
