// The graphics device on OpenGL 3.3 core. Every frame is drawn into framebuffers of the
// device's own (the back buffer is one), with the upper-left origin and 0..1 depth, so
// Direct3D's conventions hold and read-backs come out top row first; Present copies the
// back buffer into the window (flipped to GL's lower-left origin) when there is one, and
// PresentTexture copies a render target there in the same way. A target's depth and
// stencil clear waits until a draw tests either.
//
// Main thread only.
#pragma once

#include <memory>
#include <string>

#include "host/gpu.h"

// A GL device with a back buffer of width x height: on the SDL window's context when
// useWindow and the window has GL, else headless. Null with *error when no context can be
// made. *where names the context ("SDL window", "EGL surfaceless", "SDL offscreen").
// programFolder, when not empty, keeps the linked programs between runs
// (host/gl_program_cache.h).
std::unique_ptr<GpuDevice> GpuDevice_CreateGL(bool useWindow, int32_t width, int32_t height,
                                              std::string* where, std::string* error,
                                              const std::string& programFolder = {});
