/*
 * Connects script calls on paths to the path table and to CPath. A call arrives as a raw argument
 * array; small readers fill in what the call leaves out, argument 0 is looked up as a path index,
 * and the rest goes to one CPath method or table function. The value readers share one template
 * that also covers a missing path, and the editors skip their work when the lookup gives null.
 * Duplicating, assigning, appending, deleting and drawing raise a script error instead. The
 * functions at the end add the handlers to the built-in table in three groups.
 */
#include "function/function_path.h"

#include <cstdint>

#include "code/argument_check.h"
#include "code/object.h"
#include "code/script_error.h"
#include "code/value.h"
#include "function/function_registry.h"
#include "object/instance.h"
#include "object/instance_motion.h"
#include "path/path.h"
#include "path/path_table.h"

// Gives each handler the signature the built-in table stores. The second object has no name
// because no body here uses it, and maybe_unused lets a body ignore the other parameters without a
// warning.
#define PATH_BUILTIN(name)                                                                 \
    static void name([[maybe_unused]] RValue* result, [[maybe_unused]] QBObjectBase* self, \
                     [[maybe_unused]] QBObjectBase*, [[maybe_unused]] int argc,            \
                     [[maybe_unused]] RValue* args)

// Argument i, or the given value when the call has fewer arguments.
static int32_t IntArg(int argc, RValue* args, int i, int32_t missing = -1) {
    // The count is tested before the array is touched, so args is not read past its end. Only
    // absence gives the fallback; an argument that is present goes through the type check.
    return i < argc ? Arg_GetInt32(args, i) : missing;
}
static float FloatArg(int argc, RValue* args, int i) {
    return i < argc ? Arg_GetFloat(args, i) : 0.0f;
}
static bool BoolArg(int argc, RValue* args, int i) {
    return i < argc && Arg_GetBool(args, i);
}

// The path named by argument 0, or null.
static CPath* PathArg(int argc, RValue* args) {
    // A call without arguments looks up index -1. Callers must test the result for null before
    // using it.
    return Path_Find(IntArg(argc, args, 0));
}

// ---- Table ------------------------------------------------------------------------------

PATH_BUILTIN(F_PathExists) {
    Value_SetReal(result, Path_Exists(IntArg(argc, args, 0)) ? 1 : 0);
}

PATH_BUILTIN(F_PathGetName) {
    Value_SetString(result, Path_GetName(IntArg(argc, args, 0)));
}

PATH_BUILTIN(F_PathAdd) {
    Value_SetReal(result, Path_Add());
}

PATH_BUILTIN(F_PathDuplicate) {
    const int32_t index = IntArg(argc, args, 0);
    // The result is still written after the error, so the script gets 0 if Runtime_ErrorText comes
    // back here.
    if (!Path_Exists(index)) {
        Runtime_ErrorText("Trying to duplicate non-existing path.");
        Value_SetReal(result, 0);
        return;
    }
    Value_SetReal(result, Path_Duplicate(index));
}

PATH_BUILTIN(F_PathAssign) {
    // Path_Assign judges both indices itself, so one message covers a bad target and a bad source
    // alike.
    if (!Path_Assign(IntArg(argc, args, 0), IntArg(argc, args, 1)))
        Runtime_ErrorText("Error assigning a path.");
}

PATH_BUILTIN(F_PathAppend) {
    CPath* target = PathArg(argc, args);
    // The target is checked first: when both paths are missing, only this error is raised and
    // argument 1 is not read.
    if (target == nullptr) {
        Runtime_ErrorText("Appending to non-existing path.");
        return;
    }
    const CPath* source = Path_Find(IntArg(argc, args, 1));
    if (source == nullptr) {
        Runtime_ErrorText("Appending a non-existing path.");
        return;
    }
    target->Append(*source);
}

PATH_BUILTIN(F_PathDelete) {
    const int32_t index = IntArg(argc, args, 0);
    if (!Path_Exists(index)) {
        Runtime_ErrorText("Trying to delete non-existing path.");
        Value_SetReal(result, 0);
        return;
    }
    Value_SetReal(result, Path_Delete(index) ? 1 : 0);
}

// ---- Readers ------------------------------------------------------------------------------

// result := read(path), or missing for a missing path.
template <typename Read>
static void ReadPath(RValue* result, int argc, RValue* args, double missing, Read read) {
    // read runs only on a path that was found, so the lambdas below need no null test. For
    // coordinates and speeds the fallback -1 can also be a real value; path_exists is the way to
    // tell the two apart.
    const CPath* path = PathArg(argc, args);
    Value_SetReal(result, path != nullptr ? read(*path) : missing);
}

PATH_BUILTIN(F_PathGetLength) {
    // Braces compile only when the conversion to double is not narrowing. The integer readers
    // below use static_cast because int to double counts as narrowing there.
    ReadPath(result, argc, args, -1, [](const CPath& p) { return double{p.GetLength()}; });
}
PATH_BUILTIN(F_PathGetKind) {
    ReadPath(result, argc, args, -1, [](const CPath& p) { return static_cast<double>(p.GetKind()); });
}
PATH_BUILTIN(F_PathGetClosed) {
    // The fallback is 0 here, not -1, so a missing path reads as open and the answer stays a plain
    // 0 or 1.
    ReadPath(result, argc, args, 0, [](const CPath& p) { return p.GetClosed() ? 1.0 : 0.0; });
}
PATH_BUILTIN(F_PathGetPrecision) {
    ReadPath(result, argc, args, -1, [](const CPath& p) { return static_cast<double>(p.GetPrecision()); });
}
PATH_BUILTIN(F_PathGetNumber) {
    ReadPath(result, argc, args, -1, [](const CPath& p) { return static_cast<double>(p.GetCount()); });
}
PATH_BUILTIN(F_PathGetPointX) {
    // Argument 1 is read before the path is looked up, so its type is checked even when the path
    // is missing. The range of n is left to GetPoint.
    const int32_t n = IntArg(argc, args, 1);
    ReadPath(result, argc, args, -1, [n](const CPath& p) { return double{p.GetPoint(n).x}; });
}
PATH_BUILTIN(F_PathGetPointY) {
    const int32_t n = IntArg(argc, args, 1);
    ReadPath(result, argc, args, -1, [n](const CPath& p) { return double{p.GetPoint(n).y}; });
}
PATH_BUILTIN(F_PathGetPointSpeed) {
    const int32_t n = IntArg(argc, args, 1);
    ReadPath(result, argc, args, -1, [n](const CPath& p) { return double{p.GetPoint(n).speed}; });
}
PATH_BUILTIN(F_PathGetX) {
    const float at = FloatArg(argc, args, 1);
    ReadPath(result, argc, args, -1, [at](const CPath& p) { return double{p.GetX(at)}; });
}
PATH_BUILTIN(F_PathGetY) {
    const float at = FloatArg(argc, args, 1);
    ReadPath(result, argc, args, -1, [at](const CPath& p) { return double{p.GetY(at)}; });
}
PATH_BUILTIN(F_PathGetSpeed) {
    const float at = FloatArg(argc, args, 1);
    ReadPath(result, argc, args, -1, [at](const CPath& p) { return double{p.GetSpeed(at)}; });
}

// ---- Editing ------------------------------------------------------------------------------

PATH_BUILTIN(F_PathSetKind) {
    // The lookup sits in the condition, so on a missing path the other arguments are not read or
    // type-checked. A kind that is left out reads as 0 instead of the usual -1.
    if (CPath* p = PathArg(argc, args)) p->SetKind(IntArg(argc, args, 1, 0));
}
PATH_BUILTIN(F_PathSetClosed) {
    if (CPath* p = PathArg(argc, args)) p->SetClosed(BoolArg(argc, args, 1));
}
PATH_BUILTIN(F_PathSetPrecision) {
    if (CPath* p = PathArg(argc, args)) p->SetPrecision(IntArg(argc, args, 1, 0));
}
PATH_BUILTIN(F_PathAddPoint) {
    // C++ does not fix the order in which the three argument reads run, so when several have the
    // wrong type, which one is reported first is not defined.
    if (CPath* p = PathArg(argc, args))
        p->AddPoint(FloatArg(argc, args, 1), FloatArg(argc, args, 2), FloatArg(argc, args, 3));
}
PATH_BUILTIN(F_PathInsertPoint) {
    if (CPath* p = PathArg(argc, args))
        p->InsertPoint(IntArg(argc, args, 1), FloatArg(argc, args, 2), FloatArg(argc, args, 3),
                       FloatArg(argc, args, 4));
}
PATH_BUILTIN(F_PathChangePoint) {
    if (CPath* p = PathArg(argc, args))
        p->ChangePoint(IntArg(argc, args, 1), FloatArg(argc, args, 2), FloatArg(argc, args, 3),
                       FloatArg(argc, args, 4));
}
PATH_BUILTIN(F_PathDeletePoint) {
    if (CPath* p = PathArg(argc, args)) p->DeletePoint(IntArg(argc, args, 1));
}
PATH_BUILTIN(F_PathClearPoints) {
    if (CPath* p = PathArg(argc, args)) p->Clear();
}
PATH_BUILTIN(F_PathReverse) {
    if (CPath* p = PathArg(argc, args)) p->Reverse();
}
PATH_BUILTIN(F_PathMirror) {
    if (CPath* p = PathArg(argc, args)) p->Mirror();
}
PATH_BUILTIN(F_PathFlip) {
    if (CPath* p = PathArg(argc, args)) p->Flip();
}
PATH_BUILTIN(F_PathRotate) {
    if (CPath* p = PathArg(argc, args)) p->Rotate(FloatArg(argc, args, 1));
}
PATH_BUILTIN(F_PathRescale) {
    if (CPath* p = PathArg(argc, args)) p->Rescale(FloatArg(argc, args, 1), FloatArg(argc, args, 2));
}
PATH_BUILTIN(F_PathShift) {
    if (CPath* p = PathArg(argc, args)) p->Shift(FloatArg(argc, args, 1), FloatArg(argc, args, 2));
}

// ---- Drawing and following ------------------------------------------------------------------

PATH_BUILTIN(F_DrawPath) {
    const CPath* path = PathArg(argc, args);
    if (path == nullptr) {
        Runtime_ErrorText("Trying to drawn non-existing path.");
        return;
    }
    // Argument 3 decides whether the position counts. With true, arguments 1 and 2 are not read
    // and the path is drawn from 0, 0; with false, draw_path(p, 50, 80, false) becomes Draw(50,
    // 80, false).
    if (BoolArg(argc, args, 3)) {
        path->Draw(0.0f, 0.0f, true);
    } else {
        path->Draw(FloatArg(argc, args, 1), FloatArg(argc, args, 2), false);
    }
}

// The instance a built-in runs for, or null when self is not an instance.
static CInstance* SelfInstance(QBObjectBase* self) {
    // The cast below does no check at run time, so the kind must be tested first; casting another
    // kind of object to CInstance would be undefined behaviour.
    if (self == nullptr || self->objectKind != OBJECT_KIND_INSTANCE) return nullptr;
    return static_cast<CInstance*>(self);
}

PATH_BUILTIN(F_PathStart) {
    CInstance* instance = SelfInstance(self);
    if (instance == nullptr) return;
    // The script's order differs from the callee's, and its last flag is negated: path_start(4, 3,
    // 0, true) passes path 4, speed 3, 1, 0, false and end action 0. A flag that is left out reads
    // as false and so arrives as true.
    Instance_StartPath(instance, IntArg(argc, args, 0), FloatArg(argc, args, 1), 1.0f, 0.0f,
                       !BoolArg(argc, args, 3), IntArg(argc, args, 2, PATH_END_STOP));
}

PATH_BUILTIN(F_PathEnd) {
    CInstance* instance = SelfInstance(self);
    if (instance == nullptr) return;
    // Ending a path uses the same entry point as starting one, with index -1 and speed 0, so
    // changes to Instance_StartPath must keep handling that index.
    Instance_StartPath(instance, -1, 0.0f, 1.0f, 0.0f, false, PATH_END_STOP);
}

void PathFunctions_Register() {
    // The number is the argument count and includes the path itself: path_add_point has 4, for
    // path, x, y and speed. Each call appends one entry, and a built-in's id is its position in
    // the table, so moving or inserting a line shifts the ids after it.
    Function_Add("path_exists", F_PathExists, 1);
    Function_Add("path_get_name", F_PathGetName, 1);
    Function_Add("path_get_length", F_PathGetLength, 1);
    Function_Add("path_get_kind", F_PathGetKind, 1);
    Function_Add("path_get_closed", F_PathGetClosed, 1);
    Function_Add("path_get_precision", F_PathGetPrecision, 1);
    Function_Add("path_get_number", F_PathGetNumber, 1);
    Function_Add("path_get_point_x", F_PathGetPointX, 2);
    Function_Add("path_get_point_y", F_PathGetPointY, 2);
    Function_Add("path_get_point_speed", F_PathGetPointSpeed, 2);
    Function_Add("path_get_x", F_PathGetX, 2);
    Function_Add("path_get_y", F_PathGetY, 2);
    Function_Add("path_get_speed", F_PathGetSpeed, 2);
    Function_Add("path_set_kind", F_PathSetKind, 2);
    Function_Add("path_set_closed", F_PathSetClosed, 2);
    Function_Add("path_set_precision", F_PathSetPrecision, 2);
    Function_Add("path_add", F_PathAdd, 0);
    Function_Add("path_duplicate", F_PathDuplicate, 1);
    Function_Add("path_assign", F_PathAssign, 2);
    Function_Add("path_append", F_PathAppend, 2);
    Function_Add("path_delete", F_PathDelete, 1);
    Function_Add("path_add_point", F_PathAddPoint, 4);
    Function_Add("path_insert_point", F_PathInsertPoint, 5);
    Function_Add("path_change_point", F_PathChangePoint, 5);
    Function_Add("path_delete_point", F_PathDeletePoint, 2);
    Function_Add("path_clear_points", F_PathClearPoints, 1);
    Function_Add("path_reverse", F_PathReverse, 1);
    Function_Add("path_mirror", F_PathMirror, 1);
    Function_Add("path_flip", F_PathFlip, 1);
    Function_Add("path_rotate", F_PathRotate, 2);
    Function_Add("path_rescale", F_PathRescale, 3);
    Function_Add("path_shift", F_PathShift, 3);
}

void PathFunctions_RegisterDraw() {
    Function_Add("draw_path", F_DrawPath, 4);
}

void PathFunctions_RegisterInstance() {
    // Both act on the calling instance, so neither takes an instance argument, and path_end takes
    // none at all.
    Function_Add("path_start", F_PathStart, 4);
    Function_Add("path_end", F_PathEnd, 0);
}
