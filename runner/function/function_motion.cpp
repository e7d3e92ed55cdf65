// The movement built-ins but move_and_collide: setting and adding motion, heading for a
// point, random free places, snapping, wrapping around the room, and the contact, outside
// and bounce moves against solid or all instances.
#include "function/function_motion.h"

#include <cmath>

#include "code/script_error.h"
#include "function/function_math_args.h"
#include "object/collision_query.h"
#include "object/collision_query_move.h"
#include "object/instance.h"
#include "object/instance_motion.h"
#include "room/room.h"
#include "room/room_state.h"
#include "sprite/sprite.h"
#include "support/random.h"

// Tries of move_random before it gives up.
static constexpr int32_t kRandomTries = 100;

// Self as an instance, or null after raising "current self is not an instance".
static CInstance* RequireSelf(QBObjectBase* self) {
    CInstance* instance = Collision_SelfInstance(self);
    if (instance == nullptr) Runtime_Error("current self is not an instance");
    return instance;
}

FUNCTION_HANDLER(F_MotionSet) {
    CInstance* me = RequireSelf(self);
    if (me == nullptr) return;
    const float direction = Builtin_Float(argc, args, 0);
    const float speed = Builtin_Float(argc, args, 1);
    me->SetDirection(direction);
    me->SetSpeed(speed);
}

FUNCTION_HANDLER(F_MotionAdd) {
    CInstance* me = RequireSelf(self);
    if (me == nullptr) return;
    const float direction = Builtin_Float(argc, args, 0);
    const float speed = Builtin_Float(argc, args, 1);
    Instance_AddMotion(me, direction, speed);
}

FUNCTION_HANDLER(F_MoveTowardsPoint) {
    CInstance* me = RequireSelf(self);
    if (me == nullptr) return;
    const float x = Builtin_Float(argc, args, 0);
    const float y = Builtin_Float(argc, args, 1);
    const float speed = Builtin_Float(argc, args, 2);
    Instance_MoveTowardsPoint(me, x, y, speed);
}

// The range a random coordinate is drawn from.
struct RandomRange {
    int32_t lo;
    int32_t hi;
};

// Nearest whole number (halves to even), saturated to 32 bits (NaN gives 0).
static int32_t WholeNumber(double v) {
    const double r = std::nearbyint(v);
    if (!(r > -2147483648.0)) return r != r ? 0 : INT32_MIN;
    return r >= 2147483647.0 ? INT32_MAX : static_cast<int32_t>(r);
}

// A coordinate drawn from the range (Random_Int of a zero width draws nothing and gives
// 0, so a box as wide as the room takes the range's start), snapped down to the grid.
static float DrawCoordinate(const RandomRange& range, int32_t snap) {
    const int64_t width = static_cast<int64_t>(range.hi) - range.lo;
    const int32_t n =
        width > INT32_MAX ? INT32_MAX : (width < -INT32_MAX ? -INT32_MAX : static_cast<int32_t>(width));
    double v = static_cast<double>(Random_Int(n)) + range.lo;
    if (snap > 0) v = std::floor(v / snap) * snap;
    return static_cast<float>(v);
}

FUNCTION_HANDLER(F_MoveRandom) {
    CInstance* me = RequireSelf(self);
    if (me == nullptr) return;
    const int32_t hsnap = Builtin_Int32(argc, args, 0);
    const int32_t vsnap = Builtin_Int32(argc, args, 1);
    const CRoom* room = g_CurrentRoom;
    if (room == nullptr) return;
    RandomRange xr{0, room->width};
    RandomRange yr{0, room->height};
    if (Sprite_Get(me->spriteIndex) != nullptr || Sprite_Get(me->maskIndex) != nullptr) {
        if ((me->instanceFlags & INSTANCE_FLAG_BBOX_STALE) != 0) me->ComputeBoundingBox(true);
        // Keeps the whole box inside the room.
        xr = {WholeNumber(static_cast<double>(me->x) - me->bbox.left),
              WholeNumber(static_cast<double>(room->width) + me->x - me->bbox.right)};
        yr = {WholeNumber(static_cast<double>(me->y) - me->bbox.top),
              WholeNumber(static_cast<double>(room->height) + me->y - me->bbox.bottom)};
    }
    for (int32_t i = 0; i < kRandomTries; ++i) {
        const float rx = DrawCoordinate(xr, hsnap);
        const float ry = DrawCoordinate(yr, vsnap);
        if (Instance_PlaceFree(me, rx, ry)) {
            me->SetPosition(rx, ry);
            return;
        }
    }
}

FUNCTION_HANDLER(F_MoveSnap) {
    CInstance* me = RequireSelf(self);
    if (me == nullptr) return;
    const float hsnap = Builtin_Float(argc, args, 0);
    const float vsnap = Builtin_Float(argc, args, 1);
    Instance_MoveSnap(me, hsnap, vsnap);
}

// v wrapped into [-margin, size + margin] once from each side.
static float Wrap(float v, float size, float margin) {
    if (v < -margin) v = v + size + 2.0f * margin;
    if (v > size + margin) v = v - size - 2.0f * margin;
    return v;
}

FUNCTION_HANDLER(F_MoveWrap) {
    CInstance* me = RequireSelf(self);
    if (me == nullptr) return;
    const bool horizontal = Builtin_Bool(argc, args, 0);
    const bool vertical = Builtin_Bool(argc, args, 1);
    const float margin = Builtin_Float(argc, args, 2);
    const CRoom* room = g_CurrentRoom;
    if (room == nullptr) return;
    if (horizontal) me->SetPosition(Wrap(me->x, static_cast<float>(room->width), margin), me->y);
    if (vertical) me->SetPosition(me->x, Wrap(me->y, static_cast<float>(room->height), margin));
}

// The contact and outside moves: direction and maximum distance.
template <class Move>
static void DirectedMove(QBObjectBase* self, int argc, RValue* args, bool all, Move move) {
    CInstance* me = RequireSelf(self);
    if (me == nullptr) return;
    const float direction = Builtin_Float(argc, args, 0);
    const float maxDistance = Builtin_Float(argc, args, 1);
    move(me, direction, maxDistance, all);
}

FUNCTION_HANDLER(F_MoveContactSolid) {
    DirectedMove(self, argc, args, false, Instance_MoveContact);
}

FUNCTION_HANDLER(F_MoveContactAll) {
    DirectedMove(self, argc, args, true, Instance_MoveContact);
}

FUNCTION_HANDLER(F_MoveOutsideSolid) {
    DirectedMove(self, argc, args, false, Instance_MoveOutside);
}

FUNCTION_HANDLER(F_MoveOutsideAll) {
    DirectedMove(self, argc, args, true, Instance_MoveOutside);
}

FUNCTION_HANDLER(F_MoveBounceSolid) {
    CInstance* me = RequireSelf(self);
    if (me == nullptr) return;
    Instance_MoveBounce(me, Builtin_Bool(argc, args, 0), false);
}

FUNCTION_HANDLER(F_MoveBounceAll) {
    CInstance* me = RequireSelf(self);
    if (me == nullptr) return;
    Instance_MoveBounce(me, Builtin_Bool(argc, args, 0), true);
}
