// One camera: its defaults, matrices, follow step, scripts and view area.
#include "room/camera.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "code/gc.h"
#include "code/gc_roots.h"
#include "code/method_call.h"
#include "code/script_error.h"
#include "code/value_callable.h"
#include "object/event_dispatch.h"
#include "object/instance.h"
#include "room/camera_target.h"
#include "room/room.h"
#include "room/room_state.h"
#include "script/script_execute.h"

// Turns a view rectangle, or matrices set directly, into the matrices drawing needs, and moves the
// rectangle after a target. Changed view fields reach the matrices only through a rebuild around
// the rectangle's centre, which Update and Begin do when the dirty flag is set. Update lets a
// script replace the built-in follow. Begin reads the drawn area back out of the inverse matrices,
// so an orthographic matrix set by hand counts as much as a built one. Callable scripts bring in a
// collector proxy that points back at the camera.
constexpr float kDegreesToRadians = 0.017453292f;

// The collector's view of a camera: marks its three script values.
class Camera_GCProxy : public GCRootProxy {
public:
    explicit Camera_GCProxy(CCamera* camera) : GCRootProxy(MarkCamera, camera) {}

private:
    static void MarkCamera(void* structure) {
        const CCamera* camera = static_cast<const CCamera*>(structure);
        GC_MarkValue(&camera->beginScript_);
        GC_MarkValue(&camera->endScript_);
        GC_MarkValue(&camera->updateScript_);
    }
};

static void InitNoScript(RValue* v) {
    v->flags = 0;
    // RunScript reads the number -1 as "no script".
    Value_InitReal(v, -1.0);
}

CCamera::CCamera() {
    InitNoScript(&beginScript_);
    InitNoScript(&endScript_);
    InitNoScript(&updateScript_);
}

CCamera::~CCamera() {
    Value_Destroy(&beginScript_);
    Value_Destroy(&endScript_);
    Value_Destroy(&updateScript_);
    // The proxy keeps a raw pointer to this camera, so it must be detached before the memory goes.
    if (proxy_ != nullptr) proxy_->Detach();
}

void CCamera::Reset() {
    // After a reset the script slots hold plain numbers, which need no marking; SetScript makes a
    // new proxy when a callable arrives.
    if (proxy_ != nullptr) {
        proxy_->Detach();
        proxy_ = nullptr;
    }
    projection_ = view_ = viewProjection_ = Matrix4();
    inverseProjection_ = inverseView_ = inverseViewProjection_ = Matrix4();
    viewX_ = viewY_ = viewWidth_ = viewHeight_ = 0;
    speedX_ = speedY_ = borderX_ = borderY_ = 0;
    angle_ = 0;
    target_ = -1;
    id_ = -1;
    Value_Destroy(&beginScript_);
    Value_Destroy(&endScript_);
    Value_Destroy(&updateScript_);
    InitNoScript(&beginScript_);
    InitNoScript(&endScript_);
    InitNoScript(&updateScript_);
    is2D_ = true;
    dirty_ = false;
    roomInstance_ = false;
    persistentRoom_ = false;
}

// ---- Matrices -------------------------------------------------------------------------------

void CCamera::SetViewMat(const Matrix4& m) {
    view_ = m;
    inverseView_ = Matrix_Invert(m);
    viewProjection_ = Matrix_Multiply(view_, projection_);
    inverseViewProjection_ = Matrix_Invert(viewProjection_);
    UpdateIs2D();
}

void CCamera::SetProjMat(const Matrix4& m) {
    projection_ = m;
    inverseProjection_ = Matrix_Invert(m);
    viewProjection_ = Matrix_Multiply(view_, projection_);
    inverseViewProjection_ = Matrix_Invert(viewProjection_);
    UpdateIs2D();
}

// Element 11 feeds depth into w, which is perspective; the other projection terms mix one axis
// into another. The view may still turn about z, since that uses elements 0, 1, 4 and 5; only 2
// and 6, depth depending on x or y, rule it out.
void CCamera::UpdateIs2D() {
    const Matrix4& p = projection_;
    is2D_ = p[11] == 0 && p[4] == 0 && p[8] == 0 && p[1] == 0 && p[9] == 0 && p[2] == 0 && p[6] == 0 &&
            view_[2] == 0 && view_[6] == 0;
}

// The up vector in room space: (0, 1) at 0 degrees, pointing towards growing y, and (-1, 0) at 90
// degrees. This is why Begin calls the positive clip y side "down".
static Vec3f UpFor(float angleDegrees) {
    const float a = -angleDegrees * kDegreesToRadians;
    return {std::sin(a), std::cos(a), 0};
}

void CCamera::Build2DView(float cx, float cy) {
    // The eye stands 16000 in front of the plane z = 0 and the range is 32000 deep, so depths from
    // -16000 to 16000 fit.
    SetViewMat(Matrix_BuildLookAt({cx, cy, -16000.0f}, {cx, cy, 0}, UpFor(angle_)));
    SetProjMat(Matrix_BuildOrtho(viewWidth_, viewHeight_, 0.0f, 32000.0f));
    dirty_ = false;
}

void CCamera::Build3DView(float cx, float cy) {
    SetViewMat(Matrix_BuildLookAt({cx, cy, -viewWidth_}, {cx, cy, 0}, UpFor(angle_)));
    // A zero width would divide by zero. A view of 640 by 360 gives 0.5625.
    const float aspect = viewWidth_ != 0 ? viewHeight_ / viewWidth_ : 0.0f;
    SetProjMat(Matrix_BuildPerspective(1.0f, -aspect, 1.0f, 32000.0f));
    dirty_ = false;
}

void CCamera::RebuildAround(float cx, float cy) {
    // Element 11 is nonzero only with a perspective projection, so a rebuild keeps the kind of
    // projection the camera already has, though not the details of a matrix set by hand.
    if (projection_[11] != 0)
        Build3DView(cx, cy);
    else
        Build2DView(cx, cy);
}

void CCamera::ApplyViewChanges() {
    RebuildAround(viewX_ + viewWidth_ / 2, viewY_ + viewHeight_ / 2);
}

// Takes over the picture only: id, scripts, target, borders and speeds stay this camera's own. The
// derived matrices are copied as a set, so nothing needs inverting again.
void CCamera::CopyState(const CCamera& other) {
    projection_ = other.projection_;
    view_ = other.view_;
    viewProjection_ = other.viewProjection_;
    inverseProjection_ = other.inverseProjection_;
    inverseView_ = other.inverseView_;
    inverseViewProjection_ = other.inverseViewProjection_;
    viewX_ = other.viewX_;
    viewY_ = other.viewY_;
    viewWidth_ = other.viewWidth_;
    viewHeight_ = other.viewHeight_;
    angle_ = other.angle_;
}

// ---- Begin ----------------------------------------------------------------------------------------

static void CullRect(CameraViewArea* a) {
    if (std::fabs(a->angle) < 0.001f) {
        // An unturned view gets almost one unit of slack on each side; the turned case below uses
        // the exact box.
        a->cullLeft = a->x - 0.999f;
        a->cullTop = a->y - 0.999f;
        a->cullRight = a->x + a->width + 0.999f;
        a->cullBottom = a->y + a->height + 0.999f;
        return;
    }
    // The axis-aligned box of the rectangle turned about its centre.
    const float r = a->angle * kDegreesToRadians;
    // Absolute values make one formula serve every quadrant. A 200 by 100 area at 90 degrees has c
    // = 0 and s = 1, so halfW is 50 and halfH is 100: the box is 100 wide and 200 high.
    const float c = std::fabs(std::cos(r)), s = std::fabs(std::sin(r));
    const float halfW = (a->width * c + a->height * s) / 2, halfH = (a->width * s + a->height * c) / 2;
    const float cx = a->x + a->width / 2, cy = a->y + a->height / 2;
    a->cullLeft = cx - halfW;
    a->cullTop = cy - halfH;
    a->cullRight = cx + halfW;
    a->cullBottom = cy + halfH;
}

static float Length(Vec3f v) {
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

void CCamera::Begin(CameraViewArea* area, Matrix4* deviceProjection) {
    if (dirty_) ApplyViewChanges();
    CameraViewArea a;
    // A perspective view has no fixed rectangle on the room plane, so the whole room stands in for
    // it, with x, y and angle left at 0. Without a room the size is 1 by 1.
    if (projection_[11] != 0) {
        a.width = g_CurrentRoom != nullptr ? static_cast<float>(g_CurrentRoom->width) : 1.0f;
        a.height = g_CurrentRoom != nullptr ? static_cast<float>(g_CurrentRoom->height) : 1.0f;
    } else {
        const Matrix4& m = inverseViewProjection_;
        // The middles of the four clip-space edges, taken back into the room: opposite pairs lie
        // one view width or height apart, whatever the angle.
        const Vec3f right = Matrix_TransformPoint(m, {1, 0, 0}), left = Matrix_TransformPoint(m, {-1, 0, 0});
        const Vec3f down = Matrix_TransformPoint(m, {0, 1, 0}), up = Matrix_TransformPoint(m, {0, -1, 0});
        a.width = Length({right.x - left.x, right.y - left.y, right.z - left.z});
        a.height = Length({down.x - up.x, down.y - up.y, down.z - up.z});
        // Elements 12 and 13 of the inverse view are the eye's position, the centre of the view;
        // half the size less is the corner before turning.
        a.x = inverseView_[12] - a.width / 2;
        a.y = inverseView_[13] - a.height / 2;
        const float dx = down.x - up.x, dy = down.y - up.y;
        const float len = Length({dx, dy, down.z - up.z});
        if (len > 0) {
            // The clamp keeps rounding from pushing the ratio past 1, where acos gives NaN. Acos
            // covers only 0 to 180 degrees, so the sign of dx picks the other half: dx = -1, dy =
            // 0 gives 90, reported as 270.
            float angle = std::acos(std::clamp(dy / len, -1.0f, 1.0f));
            if (dx / len < 0) angle = 2.0f * std::numbers::pi_v<float> - angle;
            a.angle = angle / (2.0f * std::numbers::pi_v<float>)*360.0f;
        }
    }
    CullRect(&a);
    if (area != nullptr) *area = a;
    if (deviceProjection != nullptr) {
        Matrix4 flip;
        // Multiplying on the right by this matrix negates clip y only; the camera's own
        // projection_ stays unflipped.
        flip[5] = -1;
        *deviceProjection = Matrix_Multiply(projection_, flip);
    }
}

// ---- Follow ----------------------------------------------------------------------------------------

// The new view edge along one axis: centred when the view is not wider than both borders,
// else moved just enough to keep the followed point border away from the edges.
static float FollowAxis(float view, float size, float border, float point) {
    if (size <= 2 * border) return point - size / 2;
    if (view > point - border) return point - border;
    // With view 0, size 640 and border 100, a point at 600 needs 700, so the view moves to 60; a
    // point at 500 leaves it at 0.
    if (point + border > view + size) return point + border - size;
    return view;
}

static float ClampAxis(float pos, float size, const int32_t* roomSize) {
    pos = std::max(0.0f, pos);
    // Runs after the lower bound and so wins over it: a view of 400 in a room of 300 lands at
    // -100, not 0.
    if (roomSize != nullptr && pos + size > static_cast<float>(*roomSize))
        pos = static_cast<float>(*roomSize) - size;
    return pos;
}

static float LimitAxis(float view, float pos, float speed) {
    // A negative speed means no limit, while 0 holds the view still. With speed 4, a view at 100
    // wanted at 150 goes to 104.
    if (speed < 0) return pos;
    if (view - pos > speed) pos = view - speed;
    if (pos - view > speed) pos = view + speed;
    return pos;
}

bool CCamera::FollowTarget(float* outX, float* outY) {
    if (target_ < 0) return false;
    CInstance* instance = Camera_FindTarget(target_);
    if (instance == nullptr) return false;
    if ((instance->instanceFlags & INSTANCE_FLAG_BBOX_STALE) != 0) instance->ComputeBoundingBox();
    // Whole coordinates keep a target's fractional movement out of the view; floor takes 10.7 to
    // 10 and -0.5 to -1.
    const float ix = std::floor(instance->x), iy = std::floor(instance->y);
    float x = FollowAxis(viewX_, viewWidth_, borderX_, ix);
    float y = FollowAxis(viewY_, viewHeight_, borderY_, iy);
    // The room clamp comes before the speed limit, so a view that starts outside the room returns
    // at its speed instead of jumping, and may stay outside for several steps.
    x = ClampAxis(x, viewWidth_, g_CurrentRoom != nullptr ? &g_CurrentRoom->width : nullptr);
    y = ClampAxis(y, viewHeight_, g_CurrentRoom != nullptr ? &g_CurrentRoom->height : nullptr);
    *outX = LimitAxis(viewX_, x, speedX_);
    *outY = LimitAxis(viewY_, y, speedY_);
    return true;
}

void CCamera::Update() {
    // Having an update script is enough to switch the follow off, whatever the script does.
    if (!RunScript(&updateScript_)) {
        float x = 0, y = 0;
        if (FollowTarget(&x, &y)) {
            viewX_ = x;
            viewY_ = y;
            RebuildAround(x + viewWidth_ / 2, y + viewHeight_ / 2);
        }
    }
    // Catches changes marked dirty by the script or earlier; a follow that moved the view has
    // already rebuilt and cleared the flag.
    if (dirty_) ApplyViewChanges();
}

// ---- Scripts -------------------------------------------------------------------------------------

bool CCamera::RunScript(const RValue* script) {
    const int32_t savedObject = CurrentEvent.objectIndex;
    // Restored on every exit, a script error passing through included.
    struct Restore {
        int32_t saved;
        ~Restore() { CurrentEvent.objectIndex = saved; }
    } restore{savedObject};
    // While the script runs, the current event's object index carries the camera's id.
    CurrentEvent.objectIndex = id_;
    CInstance* self = CameraManager().GetScriptInstance();
    if (Value_Kind(script) == VALUE_OBJECT) {
        Callback_InvokeSelfForEffect(self, script);
        return true;
    }
    const int32_t index = Value_GetInt32(script);
    if (index == -1) return false;
    RValue result{};
    Value_InitUnset(&result);
    // Before a room starts there is no script instance: the script is skipped, yet the result is
    // still true because one is set.
    if (self != nullptr) Script_Execute(index, self, self, 0, &result, nullptr);
    Value_Destroy(&result);
    return true;
}

bool Camera_CheckScriptValue(const RValue* value, const char* name) {
    switch (Value_Kind(value)) {
        // Numbers are not checked against existing scripts, so -1 passes and clears a slot.
        case VALUE_NUMBER:
        case VALUE_INT32:
        case VALUE_INT64:
        case VALUE_BOOL:
            return true;
        case VALUE_OBJECT:
            if (Value_IsCallable(value)) return true;
            break;
        default:
            break;
    }
    Runtime_Error("%s :: invalid script reference", name);
    return false;
}

void CCamera::SetScript(RValue* slot, const RValue* value, const char* name) {
    if (value == nullptr || !Camera_CheckScriptValue(value, name)) return;
    // Made on the first callable and kept when the slot later returns to a number, until Reset or
    // destruction.
    if (Value_Kind(value) == VALUE_OBJECT && proxy_ == nullptr) proxy_ = new Camera_GCProxy(this);
    // Roots the proxy, and through it the three script values, while the slot changes; the pop
    // must match the push.
    if (proxy_ != nullptr) GCRoot_Push(proxy_);
    Value_Set(slot, value);
    if (proxy_ != nullptr) GCRoot_Pop(1);
}

void CCamera::SetBeginScript(const RValue* value) {
    SetScript(&beginScript_, value, "camera_set_begin_script");
}

void CCamera::SetEndScript(const RValue* value) {
    SetScript(&endScript_, value, "camera_set_end_script");
}

void CCamera::SetUpdateScript(const RValue* value) {
    SetScript(&updateScript_, value, "camera_set_update_script");
}
