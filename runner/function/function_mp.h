// The motion-planning built-ins: the linear and potential-field planners (mp_linear_*,
// mp_potential_*) and the grid built-ins (mp_grid_*). The planners move or plan for the
// calling instance (self); with a self that is not an instance they give 0 and change
// nothing. The path forms raise "Trying to assign to a non-existing path." for a path index
// that names no path. The game registrar adds the rows in MPFunctions_Rows' order.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <span>

#include "code/object.h"
#include "function/function_registry.h"

struct RValue;

// One row of the game registrar: name, handler and argument count (never checked on a call).
using MPFunctionRow = BuiltinRow;

// The mp_* rows in the game registrar's order (they follow distance_to_object and the path
// rows there).
std::span<const MPFunctionRow> MPFunctions_Rows();
// Adds the rows to the built-in table in that order.
void MPFunctions_Register();

// The form of every handler here: BuiltinHandler without the pointer.
using MPHandler = void(RValue* result, QBObjectBase* self, QBObjectBase* other, int argc, RValue* args);

MPHandler F_MPLinearStep, F_MPLinearPath, F_MPLinearStepObject, F_MPLinearPathObject, F_MPPotentialSettings,
    F_MPPotentialStep, F_MPPotentialPath, F_MPPotentialStepObject, F_MPPotentialPathObject;
MPHandler F_MPGridCreate, F_MPGridDestroy, F_MPGridClearAll, F_MPGridClearCell, F_MPGridClearRectangle,
    F_MPGridAddCell, F_MPGridGetCell, F_MPGridAddRectangle, F_MPGridAddInstances, F_MPGridPath, F_MPGridDraw,
    F_MPGridToDsGrid;
