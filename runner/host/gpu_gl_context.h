// Where the GL device draws: the SDL window's GL context when the window has one, else an
// EGL surfaceless context on Mesa (no display needed), else a hidden SDL window's context.
// The device renders every frame into its own framebuffer; the context only has to show it.
//
// Main thread only.
#pragma once

#include <memory>
#include <string>

class GpuGLContext {
public:
    virtual ~GpuGLContext() = default;
    // "SDL window", "EGL surfaceless" or "SDL offscreen", for the start-up log.
    virtual const char* Kind() const = 0;
    // True when Present shows something (a window's default framebuffer exists).
    virtual bool HasWindow() const = 0;
    // The window's drawable size in pixels (0, 0 without a window).
    virtual void WindowSize(int* w, int* h) const = 0;
    // Shows the default framebuffer, waiting for interval vertical blanks when it can.
    virtual void Swap(int interval) = 0;
};

// Makes a GL 3.3 core context current on this thread: the SDL window's when useWindow and
// the window has GL, else a headless one. Null with *error when none can be made.
std::unique_ptr<GpuGLContext> GpuGLContext_Create(bool useWindow, std::string* error);
