// The motion-planning built-ins: thin handlers over the planners (path/mp_plan.h) and the
// grids (path/mp_grid.h), and their rows for the game registrar.
#include "function/function_mp.h"

#include "code/console.h"
#include "code/script_error.h"
#include "code/value.h"
#include "function/function_math_args.h"
#include "function/function_registry.h"
#include "object/collision_query.h"
#include "object/instance.h"
#include "object/instance_iterator.h"
#include "path/mp_grid.h"
#include "path/mp_plan.h"
#include "path/path_table.h"

// Sets a boolean result as the real 1 or 0.
static void SetFlag(RValue* result, bool flag) {
    Value_SetReal(result, flag ? 1.0 : 0.0);
}

// The path named by argument i, or null after raising the path built-ins' message.
static CPath* RequirePath(int argc, RValue* args, int i) {
    CPath* path = Path_Find(Builtin_Int32(argc, args, i));
    // Raising the message does not leave the handler: the null is still returned, so the caller
    // has to test it before using the path.
    if (path == nullptr) Runtime_ErrorText("Trying to assign to a non-existing path.");
    return path;
}

// ---- Planners ------------------------------------------------------------------------------

// The blockers argument at i: an object or checkall.
static MPBlockers BlockersArg(int argc, RValue* args, int i, bool byObject) {
    // The same argument position is read in two ways, so byObject has to agree with the built-in's
    // name. A 1 passed to mp_linear_step means "check all", while a 1 passed to
    // mp_linear_step_object is object index 1.
    return byObject ? MPBlockers::Object(Builtin_Int32(argc, args, i))
                    : MPBlockers::CheckAll(Builtin_Bool(argc, args, i));
}

// The step forms: xgoal, ygoal, stepsize, then checkall or object.
template <class Step>
static void PlanStep(RValue* result, QBObjectBase* self, int argc, RValue* args, bool byObject, Step step) {
    // Stored first so that the early return below leaves a proper 0; the planner's own answer
    // overwrites it at the end.
    SetFlag(result, false);
    // Self is settled before an argument is read, so a self that is not an instance ends the call
    // without converting anything.
    CInstance* me = Collision_SelfInstance(self);
    if (me == nullptr) return;
    const float xGoal = Builtin_Float(argc, args, 0);
    const float yGoal = Builtin_Float(argc, args, 1);
    const float stepSize = Builtin_Float(argc, args, 2);
    const MPBlockers blockers = BlockersArg(argc, args, 3, byObject);
    // The planner comes in as a template parameter, which lets both planners share this body as
    // long as they take the instance, goal, step size and blockers in this order and return
    // something usable as a bool.
    SetFlag(result, step(me, xGoal, yGoal, stepSize, blockers));
}

FUNCTION_HANDLER(F_MPLinearStep) {
    PlanStep(result, self, argc, args, false, MP_LinearStep);
}

FUNCTION_HANDLER(F_MPLinearStepObject) {
    PlanStep(result, self, argc, args, true, MP_LinearStep);
}

FUNCTION_HANDLER(F_MPPotentialStep) {
    PlanStep(result, self, argc, args, false, MP_PotentialStep);
}

FUNCTION_HANDLER(F_MPPotentialStepObject) {
    PlanStep(result, self, argc, args, true, MP_PotentialStep);
}

// mp_linear_path(_object): path, xgoal, ygoal, stepsize, checkall or object.
static void LinearPath(RValue* result, QBObjectBase* self, int argc, RValue* args, bool byObject) {
    SetFlag(result, false);
    // The path is looked up before self is tested. A bad path index therefore raises its message
    // even when self is not an instance, and the result is 0 in both cases.
    CPath* path = RequirePath(argc, args, 0);
    CInstance* me = Collision_SelfInstance(self);
    if (path == nullptr || me == nullptr) return;
    const float xGoal = Builtin_Float(argc, args, 1);
    const float yGoal = Builtin_Float(argc, args, 2);
    const float stepSize = Builtin_Float(argc, args, 3);
    // The blockers sit at index 4 here, one later than in the step forms, because the path takes
    // index 0 and shifts the goal and step size along.
    const MPBlockers blockers = BlockersArg(argc, args, 4, byObject);
    SetFlag(result, MP_LinearPath(me, path, xGoal, yGoal, stepSize, blockers));
}

FUNCTION_HANDLER(F_MPLinearPath) {
    LinearPath(result, self, argc, args, false);
}

FUNCTION_HANDLER(F_MPLinearPathObject) {
    LinearPath(result, self, argc, args, true);
}

// mp_potential_path(_object): path, xgoal, ygoal, stepsize, factor, checkall or object.
static void PotentialPath(RValue* result, QBObjectBase* self, int argc, RValue* args, bool byObject) {
    SetFlag(result, false);
    // Same order as in LinearPath: the path message comes first, then the silent 0 for a self that
    // is not an instance.
    CPath* path = RequirePath(argc, args, 0);
    CInstance* me = Collision_SelfInstance(self);
    if (path == nullptr || me == nullptr) return;
    const float xGoal = Builtin_Float(argc, args, 1);
    const float yGoal = Builtin_Float(argc, args, 2);
    const float stepSize = Builtin_Float(argc, args, 3);
    const float factor = Builtin_Float(argc, args, 4);
    // The factor takes index 4, so the blockers move to index 5. Adding an argument before them
    // means changing this index and the counts in kRows together.
    const MPBlockers blockers = BlockersArg(argc, args, 5, byObject);
    SetFlag(result, MP_PotentialPath(me, path, xGoal, yGoal, stepSize, factor, blockers));
}

FUNCTION_HANDLER(F_MPPotentialPath) {
    PotentialPath(result, self, argc, args, false);
}

FUNCTION_HANDLER(F_MPPotentialPathObject) {
    PotentialPath(result, self, argc, args, true);
}

// Self plays no part here, so the four values are not tied to the calling instance, and no result
// is stored by this handler.
FUNCTION_HANDLER(F_MPPotentialSettings) {
    const float maxRotation = Builtin_Float(argc, args, 0);
    const float rotationStep = Builtin_Float(argc, args, 1);
    const float lookAhead = Builtin_Float(argc, args, 2);
    const bool onSpot = Builtin_Bool(argc, args, 3);
    MP_PotentialSettings(maxRotation, rotationStep, lookAhead, onSpot);
}

// ---- Grids ---------------------------------------------------------------------------------

FUNCTION_HANDLER(F_MPGridCreate) {
    int32_t v[6];
    // C++ leaves the order in which call arguments are evaluated open, so reading them in a loop
    // first fixes the order as 0 to 5.
    for (int i = 0; i < 6; ++i) v[i] = Builtin_Int32(argc, args, i);
    const int32_t id = MPGrid_Create(v[0], v[1], v[2], v[3], v[4], v[5]);
    // A refused grid is reported on the console and not as a script error. The script carries on
    // and receives the negative id, which it can test.
    if (id < 0) {
        OutputConsole_Printf(
            "mp_grid_create: cell counts and sizes must be 1 or more, with at most %lld cells\n",
            static_cast<long long>(MP_GRID_MAX_CELLS));
    }
    Value_SetReal(result, id);
}

FUNCTION_HANDLER(F_MPGridDestroy) {
    MPGrid_Destroy(Builtin_Int32(argc, args, 0));
}

FUNCTION_HANDLER(F_MPGridClearAll) {
    // An index that names no grid is ignored without a message, as in the other handlers that
    // change a grid.
    if (CGrid* grid = MPGrid_Get(Builtin_Int32(argc, args, 0))) grid->ClearAll();
}

// mp_grid_clear_cell and mp_grid_add_cell: id, h, v.
static void SetCell(int argc, RValue* args, int32_t value) {
    // The cell position is read even when the grid does not exist; the null test waits until all
    // the arguments have been converted.
    CGrid* grid = MPGrid_Get(Builtin_Int32(argc, args, 0));
    const int32_t h = Builtin_Int32(argc, args, 1);
    const int32_t v = Builtin_Int32(argc, args, 2);
    if (grid != nullptr) grid->SetCell(h, v, value);
}

FUNCTION_HANDLER(F_MPGridClearCell) {
    // Clearing and adding differ just in the value written, so both go through SetCell and cannot
    // drift apart in how they read their arguments.
    SetCell(argc, args, MP_CELL_FREE);
}

FUNCTION_HANDLER(F_MPGridAddCell) {
    SetCell(argc, args, MP_CELL_BLOCKED);
}

FUNCTION_HANDLER(F_MPGridGetCell) {
    const CGrid* grid = MPGrid_Get(Builtin_Int32(argc, args, 0));
    const int32_t h = Builtin_Int32(argc, args, 1);
    const int32_t v = Builtin_Int32(argc, args, 2);
    // A missing grid reads as blocked, not free, so a script that probes a bad index sees a wall
    // and does not take the cell as passable.
    Value_SetReal(result, grid != nullptr ? grid->GetCell(h, v) : MP_CELL_BLOCKED);
}

// mp_grid_clear_rectangle and mp_grid_add_rectangle: id, x1, y1, x2, y2.
static void SetRectangle(int argc, RValue* args, int32_t value) {
    CGrid* grid = MPGrid_Get(Builtin_Int32(argc, args, 0));
    int32_t c[4];
    // The corners follow the grid id, hence the offset of 1: c[0] to c[3] come from arguments 1 to
    // 4.
    for (int i = 0; i < 4; ++i) c[i] = Builtin_Int32(argc, args, i + 1);
    if (grid != nullptr) grid->SetRectangle(c[0], c[1], c[2], c[3], value);
}

FUNCTION_HANDLER(F_MPGridClearRectangle) {
    SetRectangle(argc, args, MP_CELL_FREE);
}

FUNCTION_HANDLER(F_MPGridAddRectangle) {
    SetRectangle(argc, args, MP_CELL_BLOCKED);
}

FUNCTION_HANDLER(F_MPGridAddInstances) {
    CGrid* grid = MPGrid_Get(Builtin_Int32(argc, args, 0));
    const int32_t object = Builtin_Int32(argc, args, 1);
    const bool precise = Builtin_Bool(argc, args, 2);
    if (grid == nullptr) return;
    // One of these bits is enough to leave an instance out, since the test below needs the masked
    // flags to be 0. An instance that is merely deactivated is thus not stamped into the grid.
    constexpr uint32_t kSkipped =
        INSTANCE_FLAG_DELETED | INSTANCE_FLAG_DEACTIVATED | INSTANCE_FLAG_DESTROY_PENDING;
    InstanceIterator it;
    // The handler's self and other are handed to the iterator along with the object argument, so
    // the target is resolved relative to the caller.
    it.Begin(object, self, other, false);
    while (QBObjectBase* current = it.Current()) {
        // The iterator moves on before the current object is used, so an object skipped by the
        // tests below cannot hold the loop in place.
        it.Next();
        // Objects that are not instances come back null here and are passed over.
        CInstance* instance = Collision_SelfInstance(current);
        if (instance != nullptr && (instance->instanceFlags & kSkipped) == 0)
            grid->AddInstance(instance, precise);
    }
}

FUNCTION_HANDLER(F_MPGridPath) {
    SetFlag(result, false);
    const int32_t id = Builtin_Int32(argc, args, 0);
    // The path is checked before the grid: with both indices bad, the path message is raised. A
    // bad grid index alone gives 0 silently.
    CPath* path = RequirePath(argc, args, 1);
    if (path == nullptr) return;
    int32_t p[4];
    // Start and goal follow the grid id and the path, so p[0] to p[3] come from arguments 2 to 5
    // and the diagonal flag from argument 6, seven arguments in all.
    for (int i = 0; i < 4; ++i) p[i] = Builtin_Int32(argc, args, i + 2);
    const bool allowDiagonal = Builtin_Bool(argc, args, 6);
    CGrid* grid = MPGrid_Get(id);
    // FindPath runs just when the grid exists; otherwise the 0 stored at the top stands and the
    // path is not handed on.
    if (grid != nullptr) SetFlag(result, grid->FindPath(path, p[0], p[1], p[2], p[3], allowDiagonal));
}

FUNCTION_HANDLER(F_MPGridDraw) {
    MPGrid_Draw(Builtin_Int32(argc, args, 0));
}

FUNCTION_HANDLER(F_MPGridToDsGrid) {
    const int32_t id = Builtin_Int32(argc, args, 0);
    const int32_t dsGrid = Builtin_Int32(argc, args, 1);
    MPGrid_ToDsGrid(id, dsGrid);
}

// ---- Rows ----------------------------------------------------------------------------------

// In the game registrar's order. mp_grid_to_ds_grid is registered with 1 although it takes
// two arguments; counts are never checked on a call.
static constexpr MPFunctionRow kRows[] = {
    {"mp_linear_step", F_MPLinearStep, 4},
    {"mp_linear_path", F_MPLinearPath, 5},
    {"mp_linear_step_object", F_MPLinearStepObject, 4},
    {"mp_linear_path_object", F_MPLinearPathObject, 5},
    {"mp_potential_settings", F_MPPotentialSettings, 4},
    {"mp_potential_step", F_MPPotentialStep, 4},
    {"mp_potential_path", F_MPPotentialPath, 6},
    {"mp_potential_step_object", F_MPPotentialStepObject, 4},
    {"mp_potential_path_object", F_MPPotentialPathObject, 6},
    {"mp_grid_create", F_MPGridCreate, 6},
    {"mp_grid_destroy", F_MPGridDestroy, 1},
    {"mp_grid_clear_all", F_MPGridClearAll, 1},
    {"mp_grid_clear_cell", F_MPGridClearCell, 3},
    {"mp_grid_clear_rectangle", F_MPGridClearRectangle, 5},
    {"mp_grid_add_cell", F_MPGridAddCell, 3},
    {"mp_grid_get_cell", F_MPGridGetCell, 3},
    {"mp_grid_add_rectangle", F_MPGridAddRectangle, 5},
    {"mp_grid_add_instances", F_MPGridAddInstances, 3},
    {"mp_grid_path", F_MPGridPath, 7},
    {"mp_grid_draw", F_MPGridDraw, 1},
    {"mp_grid_to_ds_grid", F_MPGridToDsGrid, 1},
};

// The span points into the static table, so it stays valid for the whole run and the caller has
// nothing to free. Its length follows the table when a row is added.
std::span<const MPFunctionRow> MPFunctions_Rows() {
    return kRows;
}

void MPFunctions_Register() {
    Function_AddRows(kRows);
}
