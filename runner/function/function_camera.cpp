/*
 * Implements the script functions for cameras and views and registers them by name. Handlers that
 * take a camera id, apart from camera_set_default, go through CameraArg, which presets the result
 * to -1 and finds the camera; getters then replace that result and setters leave it. Changes to
 * position, size or angle only mark the camera dirty, and the matrix handlers apply a pending
 * rebuild before they read or write a matrix. View functions hold no state of their own: they
 * forward to the built-in view variables. Templates and macros produce the handlers that differ
 * only in a member, a variable or a name.
 */
#include "function/function_camera.h"

#include "code/array.h"
#include "code/script_error.h"
#include "code/value.h"
#include "function/function_array_support.h"
#include "function/function_math_args.h"
#include "function/function_registry.h"
#include "graphics_api/view.h"
#include "room/camera.h"
#include "variable/builtin_variable.h"

namespace {

// Sets the result to -1, checks the argument count and finds the camera of argument 0;
// null (after raising for a wrong count) when the handler has nothing more to do.
CCamera* CameraArg(const char* name, int32_t expected, RValue* result, int argc, RValue* args) {
    // Set before any check, so a wrong count or an unknown camera leaves -1 as the answer. Setters
    // never overwrite it, which makes -1 their normal result too.
    Value_SetReal(result, -1.0);
    // The count must match exactly; extra arguments are refused as well as missing ones.
    if (argc != expected) {
        Runtime_Error("%s() - wrong number of arguments", name);
        return nullptr;
    }
    return CameraManager().GetCamera(Builtin_Int32(argc, args, 0));
}

// The projection as the device gets it: y flipped.
Matrix4 DeviceProjection(const CCamera& camera) {
    Matrix4 flip;
    // Element 5 is the second diagonal entry (1 * 4 + 1), the scale of y. Multiplying by this
    // matrix after the projection negates the y that the projection produces and leaves the other
    // axes alone.
    flip[5] = -1;
    return Matrix_Multiply(camera.GetProjMat(), flip);
}

// Replaces the preset -1 with a new array of 16 reals in the matrix's own element order, the same
// order in which MatrixArg reads one back.
void ReturnMatrix(RValue* result, const Matrix4& m) {
    RefDynamicArrayOfRValue* array = Result_NewArray(result, 16);
    // Result_NewArray can return an array that failed to grow; writing its elements would then run
    // past its end.
    if (array == nullptr || array->length < 16) return;
    for (int i = 0; i < 16; ++i) Value_SetReal(&array->elements[i], m[i]);
}

// Reads argument 1 as a 16-element matrix; false after raising when it is not one.
bool MatrixArg(const char* name, int argc, RValue* args, Matrix4* out) {
    const RValue* value = Builtin_Arg(argc, args, 1);
    // A value of another kind and an array value without a record both end up as null, so one
    // check covers the two and gives the same message.
    const RefDynamicArrayOfRValue* array = Value_Kind(value) == VALUE_ARRAY ? value->arr : nullptr;
    if (array == nullptr) {
        Runtime_Error("%s() - array invalid (has it been created properly?)", name);
        return false;
    }
    if (array->length != 16) {
        Runtime_Error("%s() - must be 16 entries in array", name);
        return false;
    }
    // The matrix is written only after both checks have passed, so on a false return the caller's
    // matrix has not been touched.
    for (int i = 0; i < 16; ++i) (*out)[i] = Arg_GetFloat(array->elements, i);
    return true;
}

FUNCTION_HANDLER(F_CameraCreate) {
    if (argc != 0) {
        Runtime_Error("camera_create() - doesn't take any arguments");
        return;
    }
    Value_SetReal(result, CameraManager().CreateCamera()->GetID());
}

// Takes x, y, width and height, then optionally angle, target, two speeds and two borders, ten
// arguments at most. The id is stored in the result before the settings are read, and the view
// matrices are built last from the finished rectangle.
FUNCTION_HANDLER(F_CameraCreateView) {
    if (argc < 4) {
        Runtime_Error("camera_create_view() - must have at least 4 arguments");
        return;
    }
    CCamera* camera = CameraManager().CreateCamera();
    Value_SetReal(result, camera->GetID());
    camera->SetViewX(Builtin_Float(argc, args, 0));
    camera->SetViewY(Builtin_Float(argc, args, 1));
    camera->SetViewWidth(Builtin_Float(argc, args, 2));
    camera->SetViewHeight(Builtin_Float(argc, args, 3));
    // Each optional argument falls back on its own. With seven arguments the horizontal speed
    // comes from the script while the vertical one stays -1.
    const auto optional = [&](int i, float fallback) {
        return argc > i ? Builtin_Float(argc, args, i) : fallback;
    };
    camera->SetViewAngle(optional(4, 0));
    // -1 stands for no target; camera_get_view_target hands negative targets back as plain
    // numbers.
    camera->SetTarget(argc > 5 ? Builtin_Int32(argc, args, 5) : -1);
    camera->SetSpeed(optional(6, -1), optional(7, -1));
    camera->SetBorder(optional(8, 0), optional(9, 0));
    // Build2DView is given the centre of the view, not its corner: x 100 with width 640 gives 420.
    // The rectangle has to be set first because it is read back here.
    camera->Build2DView(camera->GetViewX() + camera->GetViewWidth() / 2,
                        camera->GetViewY() + camera->GetViewHeight() / 2);
}

FUNCTION_HANDLER(F_CameraDestroy) {
    // Looking the camera up first turns an unknown id into a call without effect.
    if (CCamera* camera = CameraArg("camera_destroy", 1, result, argc, args))
        CameraManager().DestroyCamera(camera->GetID());
}

FUNCTION_HANDLER(F_CameraApply) {
    CCamera* camera = CameraArg("camera_apply", 1, result, argc, args);
    if (camera == nullptr) return;
    CameraViewArea area;
    Matrix4 projection;
    // Begin fills in the area and the projection to use, so it must run before either is handed to
    // the graphics layer. The view matrix is read from the camera only afterwards, so it includes
    // anything Begin changed.
    camera->Begin(&area, &projection);
    GR_Set_View_Area(area.x, area.y, area.width, area.height, area.angle);
    GR_D3D_SetMatrices(nullptr, camera->GetViewMat().m.data(), projection.m.data());
}

FUNCTION_HANDLER(F_CameraGetActive) {
    const CCamera* camera = CameraManager().GetActiveCamera();
    Value_SetReal(result, camera != nullptr ? camera->GetID() : -1);
}

FUNCTION_HANDLER(F_CameraGetDefault) {
    // The stored default id is looked up again instead of being returned directly, so an id that
    // no longer has a camera reads as -1.
    const CCamera* camera = CameraManager().GetCamera(CameraManager().GetDefaultCameraId());
    Value_SetReal(result, camera != nullptr ? camera->GetID() : -1);
}

FUNCTION_HANDLER(F_CameraSetDefault) {
    // An id without a camera leaves the current default in place. This handler neither checks the
    // argument count nor writes a result.
    if (const CCamera* camera = CameraManager().GetCamera(Builtin_Int32(argc, args, 0)))
        CameraManager().SetDefaultCameraId(camera->GetID());
}

// Shared body of the two matrix setters; Proj chooses both the name used in error messages and the
// matrix replaced. The camera is checked before the array, so for an unknown camera a bad matrix
// raises nothing.
template <bool Proj>
void SetMatrix(RValue* result, int argc, RValue* args) {
    const char* name = Proj ? "camera_set_proj_mat" : "camera_set_view_mat";
    CCamera* camera = CameraArg(name, 2, result, argc, args);
    Matrix4 m;
    if (camera == nullptr || !MatrixArg(name, argc, args, &m)) return;
    // A pending rebuild would otherwise replace the matrix set now.
    if (camera->IsDirty()) camera->ApplyViewChanges();
    if (Proj)
        camera->SetProjMat(m);
    else
        camera->SetViewMat(m);
}
FUNCTION_HANDLER(F_CameraSetViewMat) {
    SetMatrix<false>(result, argc, args);
}
FUNCTION_HANDLER(F_CameraSetProjMat) {
    SetMatrix<true>(result, argc, args);
}

// Shared body of the two matrix getters. The projection is returned with y flipped, through
// DeviceProjection, while the view matrix is returned as stored.
template <bool Proj>
void GetMatrix(RValue* result, int argc, RValue* args) {
    CCamera* camera = CameraArg(Proj ? "camera_get_proj_mat" : "camera_get_view_mat", 1, result, argc, args);
    if (camera == nullptr) return;
    // Setters such as camera_set_view_pos only mark the camera dirty. Without this step a script
    // that moves the view and then asks for its matrix would get the one from before the move.
    if (camera->IsDirty()) camera->ApplyViewChanges();
    ReturnMatrix(result, Proj ? DeviceProjection(*camera) : camera->GetViewMat());
}
FUNCTION_HANDLER(F_CameraGetViewMat) {
    GetMatrix<false>(result, argc, args);
}
FUNCTION_HANDLER(F_CameraGetProjMat) {
    GetMatrix<true>(result, argc, args);
}

// ---- Scripts ---------------------------------------------------------------------------------

using ScriptSetter = void (CCamera::*)(const RValue*);
using ScriptGetter = const RValue& (CCamera::*)() const;

// The member function is a template argument, so each handler below needs only its name and its
// setter. The script argument is passed on as a raw value, with no conversion to a number here.
template <ScriptSetter Set>
void SetScript(const char* name, RValue* result, int argc, RValue* args) {
    if (CCamera* camera = CameraArg(name, 2, result, argc, args)) (camera->*Set)(Builtin_Arg(argc, args, 1));
}
FUNCTION_HANDLER(F_CameraSetUpdateScript) {
    SetScript<&CCamera::SetUpdateScript>("camera_set_update_script", result, argc, args);
}
FUNCTION_HANDLER(F_CameraSetBeginScript) {
    SetScript<&CCamera::SetBeginScript>("camera_set_begin_script", result, argc, args);
}
FUNCTION_HANDLER(F_CameraSetEndScript) {
    SetScript<&CCamera::SetEndScript>("camera_set_end_script", result, argc, args);
}

// Counterpart of SetScript: the stored value replaces the preset -1 whatever its kind, so the
// script gets back a value and not just a number.
template <ScriptGetter Get>
void GetScript(const char* name, RValue* result, int argc, RValue* args) {
    if (CCamera* camera = CameraArg(name, 1, result, argc, args)) Value_Set(result, &(camera->*Get)());
}
FUNCTION_HANDLER(F_CameraGetUpdateScript) {
    GetScript<&CCamera::GetUpdateScript>("camera_get_update_script", result, argc, args);
}
FUNCTION_HANDLER(F_CameraGetBeginScript) {
    GetScript<&CCamera::GetBeginScript>("camera_get_begin_script", result, argc, args);
}
FUNCTION_HANDLER(F_CameraGetEndScript) {
    GetScript<&CCamera::GetEndScript>("camera_get_end_script", result, argc, args);
}

// ---- View rectangle and follow settings -------------------------------------------------------

FUNCTION_HANDLER(F_CameraSetViewPos) {
    CCamera* camera = CameraArg("camera_set_view_pos", 3, result, argc, args);
    if (camera == nullptr) return;
    camera->SetViewX(Builtin_Float(argc, args, 1));
    camera->SetViewY(Builtin_Float(argc, args, 2));
    // The matrices are not rebuilt here. Marking the camera once after both coordinates lets a
    // single later rebuild cover the two changes.
    camera->SetDirty(true);
}
FUNCTION_HANDLER(F_CameraSetViewSize) {
    CCamera* camera = CameraArg("camera_set_view_size", 3, result, argc, args);
    if (camera == nullptr) return;
    camera->SetViewWidth(Builtin_Float(argc, args, 1));
    camera->SetViewHeight(Builtin_Float(argc, args, 2));
    camera->SetDirty(true);
}
FUNCTION_HANDLER(F_CameraSetViewSpeed) {
    // Speed, border and target are follow settings and their handlers do not call SetDirty, unlike
    // those for position, size and angle.
    if (CCamera* camera = CameraArg("camera_set_view_speed", 3, result, argc, args))
        camera->SetSpeed(Builtin_Float(argc, args, 1), Builtin_Float(argc, args, 2));
}
FUNCTION_HANDLER(F_CameraSetViewBorder) {
    if (CCamera* camera = CameraArg("camera_set_view_border", 3, result, argc, args))
        camera->SetBorder(Builtin_Float(argc, args, 1), Builtin_Float(argc, args, 2));
}
FUNCTION_HANDLER(F_CameraSetViewAngle) {
    CCamera* camera = CameraArg("camera_set_view_angle", 2, result, argc, args);
    if (camera == nullptr) return;
    camera->SetViewAngle(Builtin_Float(argc, args, 1));
    camera->SetDirty(true);
}
FUNCTION_HANDLER(F_CameraSetViewTarget) {
    if (CCamera* camera = CameraArg("camera_set_view_target", 2, result, argc, args))
        camera->SetTarget(Builtin_Int32(argc, args, 1));
}

using CameraField = float (CCamera::*)() const;
// Reads one float property through a member pointer and returns it as a real. These properties are
// read as they stand, so no pending rebuild is applied first.
template <CameraField Field>
void GetField(const char* name, RValue* result, int argc, RValue* args) {
    if (const CCamera* camera = CameraArg(name, 1, result, argc, args))
        Value_SetReal(result, (camera->*Field)());
}
// Defines a whole handler from its function name, its script name and the camera member it reads.
// The script name serves only the argument count error, so it should match the row in
// Camera_Register.
#define CAMERA_GETTER(handler, name, field)                  \
    FUNCTION_HANDLER(handler) {                              \
        GetField<&CCamera::field>(name, result, argc, args); \
    }
CAMERA_GETTER(F_CameraGetViewX, "camera_get_view_x", GetViewX)
CAMERA_GETTER(F_CameraGetViewY, "camera_get_view_y", GetViewY)
CAMERA_GETTER(F_CameraGetViewWidth, "camera_get_view_width", GetViewWidth)
CAMERA_GETTER(F_CameraGetViewHeight, "camera_get_view_height", GetViewHeight)
CAMERA_GETTER(F_CameraGetViewSpeedX, "camera_get_view_speed_x", GetSpeedX)
CAMERA_GETTER(F_CameraGetViewSpeedY, "camera_get_view_speed_y", GetSpeedY)
CAMERA_GETTER(F_CameraGetViewBorderX, "camera_get_view_border_x", GetBorderX)
CAMERA_GETTER(F_CameraGetViewBorderY, "camera_get_view_border_y", GetBorderY)
CAMERA_GETTER(F_CameraGetViewAngle, "camera_get_view_angle", GetViewAngle)
#undef CAMERA_GETTER

FUNCTION_HANDLER(F_CameraGetViewTarget) {
    const CCamera* camera = CameraArg("camera_get_view_target", 1, result, argc, args);
    if (camera == nullptr) return;
    const int32_t target = camera->GetTarget();
    // A negative target is no object or instance, so it is returned as a real and not wrapped in a
    // reference.
    if (target < 0) {
        Value_SetReal(result, target);
        return;
    }
    // Whatever the number denotes (object or instance), it comes back as an instance reference.
    Value_Destroy(result);
    // The fields are written directly, which is why the old result had to be released first. The
    // upper 32 bits hold a fixed pattern and the lower 32 the target: target 5 becomes
    // 0x7FF8000000000005.
    result->i64 = static_cast<int64_t>(uint64_t{0x7FF80000u} << 32 | static_cast<uint32_t>(target));
    result->flags = 0;
    result->kind = VALUE_REF;
}

// ---- Views ----------------------------------------------------------------------------------------

// view_get_X (i) reads view_X[i]; view_set_X (i, value) assigns it, as the variables do.
template <const char* Variable>
void GetView(RValue* result, int argc, RValue* args) {
    const int32_t id = Variable_FindBuiltinId(Variable);
    Variable_GetBuiltin(nullptr, id, Builtin_Int32(argc, args, 0), result);
}
// The value is always passed on as a real, even for ids and flags, and the result is left alone.
// MarksState is set for the variables whose change must also reach the graphics state.
template <const char* Variable, bool MarksState = false>
void SetView(int argc, RValue* args) {
    const int32_t id = Variable_FindBuiltinId(Variable);
    // Holds a plain real, which owns nothing, so it needs no release after the assignment.
    RValue value;
    Value_InitReal(&value, Builtin_Real(argc, args, 1));
    Variable_SetBuiltin(nullptr, id, Builtin_Int32(argc, args, 0), &value);
    if (MarksState) GR_MarkStateDirty();
}

// Named arrays are needed because a string literal cannot be a template argument; GetView and
// SetView take the variable's name as one.
constexpr char kViewCamera[] = "view_camera", kViewVisible[] = "view_visible", kViewXPort[] = "view_xport",
               kViewYPort[] = "view_yport", kViewWPort[] = "view_wport", kViewHPort[] = "view_hport",
               kViewSurface[] = "view_surface_id";

// Defines the getter and setter of one view variable together, so that both are sure to use the
// same name.
#define VIEW_ACCESSORS(get, set, variable, marks) \
    FUNCTION_HANDLER(get) {                       \
        GetView<variable>(result, argc, args);    \
    }                                             \
    FUNCTION_HANDLER(set) {                       \
        SetView<variable, marks>(argc, args);     \
    }
// Only the four port variables mark the graphics state dirty, and they do so after the new value
// is stored. Camera, visibility and surface are assigned without it.
VIEW_ACCESSORS(F_ViewGetCamera, F_ViewSetCamera, kViewCamera, false)
VIEW_ACCESSORS(F_ViewGetVisible, F_ViewSetVisible, kViewVisible, false)
VIEW_ACCESSORS(F_ViewGetXPort, F_ViewSetXPort, kViewXPort, true)
VIEW_ACCESSORS(F_ViewGetYPort, F_ViewSetYPort, kViewYPort, true)
VIEW_ACCESSORS(F_ViewGetWPort, F_ViewSetWPort, kViewWPort, true)
VIEW_ACCESSORS(F_ViewGetHPort, F_ViewSetHPort, kViewHPort, true)
VIEW_ACCESSORS(F_ViewGetSurfaceId, F_ViewSetSurfaceId, kViewSurface, false)
#undef VIEW_ACCESSORS

}  // namespace

// Each row pairs a script name with its handler and declared argument count. A new handler can be
// reached from scripts under its name only once it has a row here. For camera_create_view the 4 is
// the least its handler accepts, not the most. The table is needed only during this call;
// Function_Add receives each row's three fields separately.
void Camera_Register() {
    const struct {
        const char* name;
        BuiltinHandler handler;
        int32_t count;
    } rows[] = {
        {"camera_create", F_CameraCreate, 0},
        {"camera_create_view", F_CameraCreateView, 4},
        {"camera_destroy", F_CameraDestroy, 1},
        {"camera_apply", F_CameraApply, 1},
        {"camera_get_active", F_CameraGetActive, 0},
        {"camera_get_default", F_CameraGetDefault, 0},
        {"camera_set_default", F_CameraSetDefault, 1},
        {"camera_set_view_mat", F_CameraSetViewMat, 2},
        {"camera_set_proj_mat", F_CameraSetProjMat, 2},
        {"camera_set_update_script", F_CameraSetUpdateScript, 2},
        {"camera_set_begin_script", F_CameraSetBeginScript, 2},
        {"camera_set_end_script", F_CameraSetEndScript, 2},
        {"camera_set_view_pos", F_CameraSetViewPos, 3},
        {"camera_set_view_size", F_CameraSetViewSize, 3},
        {"camera_set_view_speed", F_CameraSetViewSpeed, 3},
        {"camera_set_view_border", F_CameraSetViewBorder, 3},
        {"camera_set_view_angle", F_CameraSetViewAngle, 2},
        {"camera_set_view_target", F_CameraSetViewTarget, 2},
        {"camera_get_view_mat", F_CameraGetViewMat, 1},
        {"camera_get_proj_mat", F_CameraGetProjMat, 1},
        {"camera_get_update_script", F_CameraGetUpdateScript, 1},
        {"camera_get_begin_script", F_CameraGetBeginScript, 1},
        {"camera_get_end_script", F_CameraGetEndScript, 1},
        {"camera_get_view_x", F_CameraGetViewX, 1},
        {"camera_get_view_y", F_CameraGetViewY, 1},
        {"camera_get_view_width", F_CameraGetViewWidth, 1},
        {"camera_get_view_height", F_CameraGetViewHeight, 1},
        {"camera_get_view_speed_x", F_CameraGetViewSpeedX, 1},
        {"camera_get_view_speed_y", F_CameraGetViewSpeedY, 1},
        {"camera_get_view_border_x", F_CameraGetViewBorderX, 1},
        {"camera_get_view_border_y", F_CameraGetViewBorderY, 1},
        {"camera_get_view_angle", F_CameraGetViewAngle, 1},
        {"camera_get_view_target", F_CameraGetViewTarget, 1},
        {"view_get_camera", F_ViewGetCamera, 1},
        {"view_get_visible", F_ViewGetVisible, 1},
        {"view_get_xport", F_ViewGetXPort, 1},
        {"view_get_yport", F_ViewGetYPort, 1},
        {"view_get_wport", F_ViewGetWPort, 1},
        {"view_get_hport", F_ViewGetHPort, 1},
        {"view_get_surface_id", F_ViewGetSurfaceId, 1},
        {"view_set_camera", F_ViewSetCamera, 2},
        {"view_set_visible", F_ViewSetVisible, 2},
        {"view_set_xport", F_ViewSetXPort, 2},
        {"view_set_yport", F_ViewSetYPort, 2},
        {"view_set_wport", F_ViewSetWPort, 2},
        {"view_set_hport", F_ViewSetHPort, 2},
        {"view_set_surface_id", F_ViewSetSurfaceId, 2},
    };
    for (const auto& row : rows) Function_Add(row.name, row.handler, row.count);
}
