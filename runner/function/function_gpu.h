// The GPU-state and lighting built-ins: scripts' direct control of blending, depth,
// culling, fog, alpha test, the colour write mask and the eight sampler stages, the state
// stack and snapshots of the whole state as a ds_map, the eight script lights, and the
// batch and texture flushes. Setters write the render-state cache (render_state.h) and
// getters read its current, not yet committed, values; nothing here talks to the device.
// Main thread only.
#pragma once

#include <cstdint>

// Registers the matrix built-ins (function_matrix.h), the flushes and, with the newer
// runtime, the matrix stack, the gpu_set / gpu_get built-ins, the state stack and
// snapshots and the lights, in their fixed order. With the newer runtime it also makes the
// draw colour opaque white and the matrix stack's base the identity.
void GPU_Register();

// The script lights back to their start (all zero, lighting off) (tests).
void GpuLights_Reset();
