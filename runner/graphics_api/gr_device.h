// The one graphics device of the process and the reporter of its failed calls. The
// device is made at "Init Graphics" (GR_D3D_Init, gr_init.h); tests install a fake one.
//
// Main thread only.
#pragma once

#include <memory>

#include "host/gpu.h"

// The device, null while there is none.
GpuDevice* GR_D3D_Device();
// Installs a device (null removes it); the previous one is destroyed. The caller releases
// what it made on the old device first (GR_D3D_ReleaseDevice).
void GR_D3D_SetDevice(std::unique_ptr<GpuDevice> device);

// Reports a failed device call: "Win32 function failed: HRESULT: 0x%x\n\nCall: %s at line
// %d in file %s" on the debug console and in a message box (which never blocks without a
// display). A removed device is reported once and sets the device-lost flag, after which
// nothing more is reported. Successes do nothing.
void GR_D3D_CheckHResult(HResult result, const char* call, const char* file, int line);
#define GR_CHECK(result, call) GR_D3D_CheckHResult((result), (call), __FILE__, __LINE__)
// Shows text in the device's message box (not in headless runs).
void GR_D3D_ShowMessage(const char* text);

// The device-lost flag (cleared when a device is created).
bool GR_D3D_DeviceLost();
void GR_D3D_SetDeviceLost(bool lost);
