/*
 * Moves the enabled views of the current room by one step. With the newer runtime the view's
 * camera updates itself; otherwise the followed instance is looked up, its position rounded down,
 * and each axis stepped separately from the view's previous position. A classic view without a
 * usable target keeps its position.
 */
#include "graphics/views_update.h"

#include <algorithm>
#include <cmath>

#include "object/instance.h"
#include "object/instance_map.h"
#include "object/object_record.h"
#include "object/object_table.h"
#include "option/header.h"
#include "room/camera.h"
#include "room/room.h"
#include "room/room_state.h"
#include "variable/global_variables.h"

namespace {

// Object indices run below this; larger follow values are instance ids.
constexpr int32_t kFirstInstanceId = 100000;

bool Followable(const CInstance* instance) {
    return instance != nullptr && (instance->flags & INSTANCE_SKIP_EVENTS) == 0;
}

// The instance a view follows: an object's first usable instance, or an instance by id.
CInstance* Target(int32_t follow) {
    if (follow < 0) return nullptr;
    if (follow >= kFirstInstanceId) {
        CInstance* instance = Instance_FindById(follow);
        return Followable(instance) ? instance : nullptr;
    }
    const CObjectKW* object = Object_FindRecord(follow);
    if (object == nullptr) return nullptr;
    // An unusable instance does not end the search; the next one in the list is tried.
    for (const SLinkedList::Node* n = object->recursiveInstances.First(); n != nullptr; n = n->next) {
        if (Followable(n->instance)) return n->instance;
    }
    return nullptr;
}

// One axis: the new start of a view of size `size` at `start` following `t` with `border`.
float FollowAxis(float start, float size, float t, float border, int32_t roomSize, int32_t speed) {
    float next = start;
    // When the borders cover the whole view there is no free zone left between them, so the target
    // is centred instead.
    if (size <= 2 * border) {
        next = t - size / 2;
    } else if (t - border < start) {
        next = t - border;
    } else if (t + border > start + size) {
        // With start 0, size 320, border 32 and target 300, the edge needed is 332, so the view
        // starts at 12.
        next = t + border - size;
    }
    // The lower clamp runs first, so the room's far edge wins: a 320-wide view in a 200-wide room
    // starts at -120.
    next = std::max(next, 0.0f);
    next = std::min(next, static_cast<float>(roomSize) - size);
    // The limit applies to the clamped move: at speed 4 a move of 12 becomes 4. Speed 0 holds the
    // view still and a negative speed means no limit.
    if (speed >= 0 && std::fabs(next - start) > static_cast<float>(speed))
        next = start + (next > start ? 1.0f : -1.0f) * static_cast<float>(speed);
    return next;
}

}  // namespace

void View_Follow(RoomView* view, float tx, float ty, int32_t roomWidth, int32_t roomHeight) {
    view->viewX = FollowAxis(view->viewX, view->viewWidth, tx, static_cast<float>(view->borderX), roomWidth,
                             view->hspeed);
    view->viewY = FollowAxis(view->viewY, view->viewHeight, ty, static_cast<float>(view->borderY), roomHeight,
                             view->vspeed);
}

void Views_Update() {
    CRoom* room = g_CurrentRoom;
    if (room == nullptr || !room->viewsEnabled) return;
    for (int32_t i = 0; i < static_cast<int32_t>(room->views.size()); ++i) {
        RoomView& view = room->views[static_cast<size_t>(i)];
        if (!view.enabled) continue;
        if (Header_IsNewerRuntime()) {
            if (CCamera* camera = CameraManager().GetCamera(view.cameraId)) {
                // Names this view only while its camera updates; afterwards the index goes to 0,
                // not back to its earlier value.
                g_CurrentView = i;
                camera->Update();
                g_CurrentView = 0;
            }
            continue;
        }
        CInstance* target = Target(view.objectToFollow);
        if (target == nullptr) continue;
        if ((target->flags & INSTANCE_FLAG_BBOX_STALE) != 0) target->ComputeBoundingBox();
        View_Follow(&view, std::floor(target->x), std::floor(target->y), room->width, room->height);
    }
}
