// The temporary surfaces of layer filters: pooled by size and kept for one further step
// after release, so a filter running every frame reuses its surface instead of making one
// per frame. The effects step counter lives here too (one per game step). Main thread only.
#pragma once

#include <cstdint>

// A surface of w x h: a free pooled one of that size whose surface still exists, else a new
// 8-bit RGBA surface entered in the pool. -1 when none can be made.
int32_t EffectSurfacePool_Acquire(int32_t w, int32_t h);
// Frees the pool's entries of that surface for reuse, stamped with the step counter; an
// entry that is not in use is reported on the debug console.
void EffectSurfacePool_Release(int32_t surfaceId);
// The step's sweep: an entry stays while in use, or released no more than one step ago with
// its surface still there; any other has its surface freed and leaves the pool. Then the
// step counter grows by one.
void EffectSurfacePool_Step();
// Game end: every pooled surface is freed and the pool emptied.
void EffectSurfacePool_FreeAll();

int32_t EffectSurfacePool_Count();
uint32_t Effects_StepCounter();
