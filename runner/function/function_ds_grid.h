// The ds_grid_* built-ins (registered by function_ds.cpp in their fixed order) and the grid
// accessors that compiled code calls directly: create, read a cell, write a cell. With
// DebugChecks on the accessors and ds_grid_get/ds_grid_set are guarded (missing grids raise,
// cells outside print a message); off, they skip the messages but still never touch
// anything outside a live grid's cells. No grid built-in takes "DsMutex".
#pragma once

#include <cstdint>

#include "code/object.h"

// Creates a grid as ds_grid_create does: its index (-1, with an error raised, for a size
// that is not allowed).
int32_t DsGrid_Create(int32_t width, int32_t height);
// Reads cell (x, y) of grid into out (released first): undefined outside the grid.
RValue* DsGrid_Get(RValue* out, int32_t grid, int32_t x, int32_t y);
// Writes a copy of value into cell (x, y) of grid.
void DsGrid_Set(int32_t grid, int32_t x, int32_t y, const RValue* value);
// Installs the guarded (checks on) or unguarded handlers of "ds_grid_set" and "ds_grid_get".
void DsGrid_InstallAccessors(bool checksOn);

#define DS_HANDLER(name) \
    void name(RValue* result, QBObjectBase* self, QBObjectBase* other, int argc, RValue* args)

// The unguarded forms of ds_grid_set and ds_grid_get.
DS_HANDLER(DsGrid_SetUnchecked);
DS_HANDLER(DsGrid_GetUnchecked);

// In registration order.
DS_HANDLER(F_DsGridCreate);
DS_HANDLER(F_DsGridDestroy);
DS_HANDLER(F_DsGridCopy);
DS_HANDLER(F_DsGridResize);
DS_HANDLER(F_DsGridWidth);
DS_HANDLER(F_DsGridHeight);
DS_HANDLER(F_DsGridClear);
DS_HANDLER(F_DsGridSet);
DS_HANDLER(F_DsGridSetPre);
DS_HANDLER(F_DsGridSetPost);
DS_HANDLER(F_DsGridAdd);
DS_HANDLER(F_DsGridMultiply);
DS_HANDLER(F_DsGridSetRegion);
DS_HANDLER(F_DsGridAddRegion);
DS_HANDLER(F_DsGridMultiplyRegion);
DS_HANDLER(F_DsGridSetDisk);
DS_HANDLER(F_DsGridAddDisk);
DS_HANDLER(F_DsGridMultiplyDisk);
DS_HANDLER(F_DsGridSetGridRegion);
DS_HANDLER(F_DsGridAddGridRegion);
DS_HANDLER(F_DsGridMultiplyGridRegion);
DS_HANDLER(F_DsGridGet);
DS_HANDLER(F_DsGridGetSum);
DS_HANDLER(F_DsGridGetMax);
DS_HANDLER(F_DsGridGetMin);
DS_HANDLER(F_DsGridGetMean);
DS_HANDLER(F_DsGridGetDiskSum);
DS_HANDLER(F_DsGridGetDiskMax);
DS_HANDLER(F_DsGridGetDiskMin);
DS_HANDLER(F_DsGridGetDiskMean);
DS_HANDLER(F_DsGridValueExists);
DS_HANDLER(F_DsGridValueX);
DS_HANDLER(F_DsGridValueY);
DS_HANDLER(F_DsGridValueDiskExists);
DS_HANDLER(F_DsGridValueDiskX);
DS_HANDLER(F_DsGridValueDiskY);
DS_HANDLER(F_DsGridShuffle);
DS_HANDLER(F_DsGridWrite);
DS_HANDLER(F_DsGridRead);
DS_HANDLER(F_DsGridSort);

#undef DS_HANDLER
