// The device's life and the shape of every frame: start-up (GR_D3D_Init), the frame
// bracket (Start_Frame / End_Frame), the present of the screen texture with its pacing, the
// screen size, and shutdown. The whole frame is drawn into the screen texture, a render
// target of the game window's size. Where a quad would copy it unchanged (no shader of the
// game's, no fog) the device shows it in one copy (into the window, or offscreen into the
// back buffer); otherwise the present draws it into the back buffer with one quad and shows
// that.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "host/gpu.h"

struct DeviceTexture;

// Header flag bits read here.
constexpr uint32_t GR_FLAG_FULLSCREEN = 0x1;
constexpr uint32_t GR_FLAG_VSYNC = 0x2;
constexpr uint32_t GR_FLAG_INTERPOLATE = 0x8;
constexpr uint32_t GR_FLAG_KEEP_ASPECT = 0x10;

// Takes device (null: no device; frames then do nothing) with a requested size of w x h
// and the header flags: makes the screen texture, the built-in shaders, resets the render
// state, clears and sets the default view. Always true: without a device the runner goes
// on and its frames draw nothing.
bool GR_D3D_Init(std::unique_ptr<GpuDevice> device, int32_t w, int32_t h, uint32_t flags);
// Releases everything made on the device and the device itself.
void GR_D3D_Shutdown();

// False without a device; else opens the frame on the screen texture.
bool Start_Frame();
// False without a device; else closes the frame, then presents (or only paces when
// present is false).
bool End_Frame(bool present);
void GR_D3D_BeginFrame();
void GR_D3D_EndFrame();
bool GR_D3D_Present();
// Paces the frame; true when it did not wait for a vertical blank.
bool GR_D3D_WaitVsync();
bool GR_D3D_DrawAppSurface();

// The window's client area became w x h (the frame loop's display reset): the back buffer,
// the game window size, the screen texture and the default view follow it, the target is
// cleared and the render state sent again. A size of 0 or less keeps the current one.
bool GR_D3D_HandleResize(int32_t w, int32_t h);

// The area the default view covers, clamped to the game window size.
void GR_D3D_SetScreenSize(int32_t w, int32_t h);
void GR_D3D_GetScreenSize(int32_t* w, int32_t* h);
int32_t Window_GetGameWidth();
int32_t Window_GetGameHeight();
// The screen texture (null without a device).
const DeviceTexture* GR_D3D_ScreenTexture();

// Pacing options.
void GR_D3D_SetVsync(bool on);
bool GR_D3D_GetVsync();
void GR_D3D_SetSleepTiming(bool requested);  // display_set_timing_method (0 sets it)
bool GR_D3D_SleepTimingForced();
void GR_D3D_SetMultisample(int32_t level);
int32_t GR_D3D_GetMultisample();
int32_t GR_D3D_MultisampleSupport();
// The time the last present took, without its vertical-blank wait (microseconds).
int64_t GR_D3D_LastPresentTime();
