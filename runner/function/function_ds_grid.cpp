// The grid built-ins that create, size, copy and access single cells, and the accessors of
// compiled code.
#include "function/function_ds_grid.h"

#include "code/console.h"
#include "code/script_error.h"
#include "function/function_ds_stack_handlers.h"
#include "function/function_registry.h"
#include "platform/installed_services.h"
#include "support/ds_grid.h"

static CDS_Grid* GridArg(int argc, RValue* args, int i, int32_t* index = nullptr) {
    return DsArg_Structure(argc, args, i, DsGrid_Find, index);
}

// Raises the size error; false when width x height may not be made.
static bool CheckSize(int32_t width, int32_t height) {
    if (DsGrid_SizeAllowed(width, height)) return true;
    Runtime_Error("Grid size %d x %d is too large", width, height);
    return false;
}

int32_t DsGrid_Create(int32_t width, int32_t height) {
    if (!CheckSize(width, height)) return -1;
    return DsTables_Grids().Create(width, height);
}

// The guarded write: out of bounds prints and stores nothing. post (may be null) receives
// the cell's old value, pre the stored value; both only when the cell is inside.
static void GuardedSet(int32_t index, CDS_Grid* grid, int32_t x, int32_t y, const RValue* value, RValue* pre,
                       RValue* post) {
    RValue* cell = grid->Cell(x, y);
    if (cell == nullptr) {
        OutputConsole_Printf("Grid %d, index out of bounds writing [%d,%d] - size is [%d,%d]\n", index, x, y,
                             grid->GetWidth(), grid->GetHeight());
        return;
    }
    if (post != nullptr) DsValue_Return(post, cell);
    // Held first: value may be the result slot or the cell itself.
    RValue held;
    Value_Copy(&held, value);
    grid->Set(x, y, &held);
    if (pre != nullptr) DsValue_Return(pre, &held);
    Value_Destroy(&held);
}

// The guarded read: out of bounds prints and leaves out as it was.
static void GuardedGet(int32_t index, const CDS_Grid* grid, int32_t x, int32_t y, RValue* out) {
    const RValue* cell = grid->Cell(x, y);
    if (cell == nullptr) {
        OutputConsole_Printf("Grid %d, index out of bounds reading [%d,%d] - size is [%d,%d]\n", index, x, y,
                             grid->GetWidth(), grid->GetHeight());
        return;
    }
    DsValue_Return(out, cell);
}

RValue* DsGrid_Get(RValue* out, int32_t grid, int32_t x, int32_t y) {
    CDS_Grid* g = DsGrid_Find(grid);
    if (DebugChecks) {
        if (g == nullptr) {
            Value_SetUndefined(out);
            Ds_RaiseMissing();
            return out;
        }
        Value_SetUndefined(out);
        GuardedGet(grid, g, x, y, out);
        return out;
    }
    const RValue* cell = g != nullptr ? g->Cell(x, y) : nullptr;
    if (cell != nullptr) {
        DsValue_Return(out, cell);
    } else {
        Value_SetUndefined(out);
    }
    return out;
}

void DsGrid_Set(int32_t grid, int32_t x, int32_t y, const RValue* value) {
    CDS_Grid* g = DsGrid_Find(grid);
    if (DebugChecks) {
        if (g == nullptr) {
            Ds_RaiseMissing();
            return;
        }
        GuardedSet(grid, g, x, y, value, nullptr, nullptr);
        return;
    }
    // Unguarded: correct compiled code never names a missing grid or a cell outside, and
    // anything else is dropped silently.
    if (g != nullptr) g->Set(x, y, value);
}

DS_BUILTIN(DsGrid_SetUnchecked) {
    if (argc < 4) return;
    CDS_Grid* grid = DsGrid_Find(Arg_GetInt32(args, 0));
    if (grid != nullptr) grid->Set(Arg_GetInt32(args, 1), Arg_GetInt32(args, 2), &args[3]);
}

DS_BUILTIN(DsGrid_GetUnchecked) {
    if (argc < 3) return;
    const CDS_Grid* grid = DsGrid_Find(Arg_GetInt32(args, 0));
    const RValue* cell = grid != nullptr ? grid->Cell(Arg_GetInt32(args, 1), Arg_GetInt32(args, 2)) : nullptr;
    if (cell != nullptr) DsValue_Return(result, cell);
}

void DsGrid_InstallAccessors(bool checksOn) {
    InstalledServices_Note(__func__);
    Function_Replace("ds_grid_set", checksOn ? F_DsGridSet : DsGrid_SetUnchecked);
    Function_Replace("ds_grid_get", checksOn ? F_DsGridGet : DsGrid_GetUnchecked);
}

DS_BUILTIN(F_DsGridCreate) {
    const int32_t width = DsArg_Int32(argc, args, 0);
    const int32_t height = DsArg_Int32(argc, args, 1);
    const int32_t index = DsGrid_Create(width, height);
    if (index >= 0) Value_SetReal(result, index);
}

DS_BUILTIN(F_DsGridDestroy) {
    int32_t index = -1;
    if (GridArg(argc, args, 0, &index) != nullptr) DsTables_Grids().Take(index).reset();
}

DS_BUILTIN(F_DsGridCopy) {
    CDS_Grid* destination = GridArg(argc, args, 0);
    if (destination == nullptr) return;
    if (CDS_Grid* source = GridArg(argc, args, 1)) destination->Copy(source);
}

DS_BUILTIN(F_DsGridResize) {
    CDS_Grid* grid = GridArg(argc, args, 0);
    if (grid == nullptr) return;
    const int32_t width = DsArg_Int32(argc, args, 1);
    const int32_t height = DsArg_Int32(argc, args, 2);
    if (CheckSize(width, height)) grid->Resize(width, height);
}

DS_BUILTIN(F_DsGridWidth) {
    Value_SetReal(result, 0.0);
    if (CDS_Grid* grid = GridArg(argc, args, 0)) Value_SetReal(result, grid->GetWidth());
}

DS_BUILTIN(F_DsGridHeight) {
    Value_SetReal(result, 0.0);
    if (CDS_Grid* grid = GridArg(argc, args, 0)) Value_SetReal(result, grid->GetHeight());
}

DS_BUILTIN(F_DsGridClear) {
    if (CDS_Grid* grid = GridArg(argc, args, 0)) grid->Clear(DsArg(argc, args, 1));
}

// Reads grid, x and y and performs the guarded write with the result as pre or post.
static void SetBuiltin(RValue* result, int argc, RValue* args, bool pre, bool post) {
    int32_t index = -1;
    CDS_Grid* grid = GridArg(argc, args, 0, &index);
    if (grid == nullptr) return;
    const int32_t x = DsArg_Int32(argc, args, 1);
    const int32_t y = DsArg_Int32(argc, args, 2);
    GuardedSet(index, grid, x, y, DsArg(argc, args, 3), pre ? result : nullptr, post ? result : nullptr);
}

DS_BUILTIN(F_DsGridSet) {
    SetBuiltin(result, argc, args, false, false);
}

DS_BUILTIN(F_DsGridSetPre) {
    SetBuiltin(result, argc, args, true, false);
}

DS_BUILTIN(F_DsGridSetPost) {
    SetBuiltin(result, argc, args, false, true);
}

DS_BUILTIN(F_DsGridGet) {
    int32_t index = -1;
    const CDS_Grid* grid = GridArg(argc, args, 0, &index);
    if (grid == nullptr) return;
    const int32_t x = DsArg_Int32(argc, args, 1);
    const int32_t y = DsArg_Int32(argc, args, 2);
    GuardedGet(index, grid, x, y, result);
}

DS_BUILTIN(F_DsGridShuffle) {
    if (CDS_Grid* grid = GridArg(argc, args, 0)) grid->Shuffle();
}

DS_BUILTIN(F_DsGridWrite) {
    if (CDS_Grid* grid = GridArg(argc, args, 0)) Value_SetString(result, grid->WriteToString().c_str());
}

DS_BUILTIN(F_DsGridRead) {
    // The text and the flag are read before the grid is looked up.
    const char* text = DsArg_String(argc, args, 1);
    const bool legacy = argc == 3 && DsArg_Int32(argc, args, 2) > 0;
    if (CDS_Grid* grid = GridArg(argc, args, 0)) grid->ReadFromString(text, legacy);
}

DS_BUILTIN(F_DsGridSort) {
    CDS_Grid* grid = GridArg(argc, args, 0);
    if (grid == nullptr) return;
    const int32_t column = DsArg_Int32(argc, args, 1);
    const bool ascending = DsArg_Bool(argc, args, 2);
    grid->Sort(column, ascending ? 1 : -1);
}
