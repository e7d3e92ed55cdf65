// The place, position and distance built-ins: what the calling instance would meet at
// another position, what lies at a point, and how far self is from instances or a point.
#include <cmath>

#include "code/script_error.h"
#include "code/value.h"
#include "function/function_collision.h"
#include "function/function_math_args.h"
#include "object/collision_query.h"
#include "object/instance.h"
#include "object/instance_iterator.h"

// Distance of distance_to_object when nothing is measured.
static constexpr double kNoDistance = 1000000.0;

// Self as an instance, or null after raising "current self is not an instance".
static CInstance* RequireSelf(QBObjectBase* self) {
    CInstance* instance = Collision_SelfInstance(self);
    // The handlers test for null and return at once after this, so they leave result unwritten.
    if (instance == nullptr) Runtime_Error("current self is not an instance");
    return instance;
}

FUNCTION_HANDLER(F_InstancePlace) {
    CInstance* me = RequireSelf(self);
    if (me == nullptr) return;
    const float x = Builtin_Float(argc, args, 0);
    const float y = Builtin_Float(argc, args, 1);
    const int32_t object = Collision_ResolveTarget(Builtin_Int32(argc, args, 2), self, other);
    // The null list asks for one instance, returned directly; F_InstancePlaceList passes a vector
    // instead.
    Collision_SetInstanceResult(result, Instance_Place(me, x, y, object, nullptr));
}

FUNCTION_HANDLER(F_InstancePlaceList) {
    CInstance* me = RequireSelf(self);
    if (me == nullptr) return;
    const float x = Builtin_Float(argc, args, 0);
    const float y = Builtin_Float(argc, args, 1);
    const int32_t object = Collision_ResolveTarget(Builtin_Int32(argc, args, 2), self, other);
    // Ordering is measured from the tested position (x, y), not from where the calling instance
    // stands now. The list id is argument 3 and the ordered flag argument 4.
    Collision_ListQuery(result, argc, args, 3, x, y,
                        [&](std::vector<CInstance*>* found) { Instance_Place(me, x, y, object, found); });
}

FUNCTION_HANDLER(F_InstancePosition) {
    const float x = Builtin_Float(argc, args, 0);
    const float y = Builtin_Float(argc, args, 1);
    // No instance is required as self in the position built-ins: self and other serve only to
    // resolve a target of -1 or -2.
    const int32_t object = Collision_ResolveTarget(Builtin_Int32(argc, args, 2), self, other);
    Collision_SetInstanceResult(result, Instance_Position(x, y, object, nullptr));
}

FUNCTION_HANDLER(F_InstancePositionList) {
    const float x = Builtin_Float(argc, args, 0);
    const float y = Builtin_Float(argc, args, 1);
    const int32_t object = Collision_ResolveTarget(Builtin_Int32(argc, args, 2), self, other);
    Collision_ListQuery(result, argc, args, 3, x, y,
                        [&](std::vector<CInstance*>* found) { Instance_Position(x, y, object, found); });
}

FUNCTION_HANDLER(F_PlaceFree) {
    const float x = Builtin_Float(argc, args, 0);
    const float y = Builtin_Float(argc, args, 1);
    // A self that is not an instance raises no error here; Instance_PlaceFree receives the null
    // pointer.
    Value_SetReal(result, Instance_PlaceFree(Collision_SelfInstance(self), x, y) ? 1.0 : 0.0);
}

FUNCTION_HANDLER(F_PlaceEmpty) {
    CInstance* me = RequireSelf(self);
    if (me == nullptr) return;
    const float x = Builtin_Float(argc, args, 0);
    const float y = Builtin_Float(argc, args, 1);
    // The object is optional. Leaving it out searches with -3, the target F_PositionEmpty also
    // uses, and passing -3 explicitly gives the same result because Collision_ResolveTarget leaves
    // it alone.
    const int32_t object =
        argc >= 3 ? Collision_ResolveTarget(Builtin_Int32(argc, args, 2), self, other) : -3;
    Value_SetReal(result, Instance_PlaceEmpty(me, x, y, object) ? 1.0 : 0.0);
}

FUNCTION_HANDLER(F_PlaceMeeting) {
    const float x = Builtin_Float(argc, args, 0);
    const float y = Builtin_Float(argc, args, 1);
    const int32_t object = Collision_ResolveTarget(Builtin_Int32(argc, args, 2), self, other);
    CInstance* me = Collision_SelfInstance(self);
    // The tests run in this order so that a target resolved to -4 or a self that is not an
    // instance gives 0 without a search and without an error.
    const bool met = object != -4 && me != nullptr && Instance_PlaceMeeting(me, x, y, object);
    Value_SetReal(result, met ? 1.0 : 0.0);
}

// Whether v lies within 0.001 of a multiple of snap (always for a snap of 0 or less).
static bool Snapped(double v, double snap) {
    // Written as a negated comparison so that a NaN snap also counts as snapped and never reaches
    // the division.
    if (!(snap > 0.0)) return true;
    // Rounding to the nearest multiple accepts values just below one as well as just above:
    // 31.9996 with a snap of 16 gives n = 2 and a difference of 0.0004. Truncating would give n =
    // 1 and a difference of nearly 16.
    const double n = std::nearbyint(v / snap);
    return std::fabs(v - n * snap) < 0.001;
}

FUNCTION_HANDLER(F_PlaceSnapped) {
    const CInstance* me = RequireSelf(self);
    if (me == nullptr) return;
    const double hsnap = Builtin_Real(argc, args, 0);
    const double vsnap = Builtin_Real(argc, args, 1);
    // Both axes must pass, at the instance's current position. A snap of 0 on one axis leaves the
    // other to decide alone.
    const bool snapped = Snapped(me->x, hsnap) && Snapped(me->y, vsnap);
    Value_SetReal(result, snapped ? 1.0 : 0.0);
}

FUNCTION_HANDLER(F_PositionEmpty) {
    const float x = Builtin_Float(argc, args, 0);
    const float y = Builtin_Float(argc, args, 1);
    Value_SetReal(result, Instance_Position(x, y, -3, nullptr) == nullptr ? 1.0 : 0.0);
}

FUNCTION_HANDLER(F_PositionMeeting) {
    // Set before the arguments are read, so result already holds false if the call ends early.
    Value_SetBool(result, false);
    const float x = Builtin_Float(argc, args, 0);
    const float y = Builtin_Float(argc, args, 1);
    // Not resolved here, unlike in F_PlaceMeeting: the raw value goes to Collision_PositionMeeting
    // together with self and other.
    const int32_t object = Builtin_Int32(argc, args, 2);
    Value_SetBool(result, Collision_PositionMeeting(self, other, x, y, object));
}

// Recomputes a stale box (the collision tree follows).
static void Refresh(CInstance* in) {
    // Callers must do this before reading bbox, since a box marked stale may not match the
    // instance's present state.
    if ((in->instanceFlags & INSTANCE_FLAG_BBOX_STALE) != 0) in->ComputeBoundingBox(true);
}

// The gap along one axis between [lo, hi] and [otherLo, otherHi]; 0 when they overlap.
static double Gap(float lo, float hi, float otherLo, float otherHi) {
    // Widened first so that the subtraction is done in double. [25, 30] against [0, 10] gives 15,
    // and the next line gives the same when the two are swapped; ranges that just touch give 0.
    if (otherHi < lo) return static_cast<double>(lo) - otherHi;
    if (otherLo > hi) return static_cast<double>(otherLo) - hi;
    return 0.0;
}

FUNCTION_HANDLER(F_DistanceToObject) {
    CInstance* me = RequireSelf(self);
    if (me == nullptr) return;
    const int32_t object = Builtin_Int32(argc, args, 0);
    double best = kNoDistance;
    InstanceIterator it;
    it.Begin(object, self, other, false);
    while (QBObjectBase* current = it.Current()) {
        // Advancing before the body lets each continue below move on to the next instance instead
        // of looping on the same one.
        it.Next();
        CInstance* in = Collision_SelfInstance(current);
        if (in == nullptr || in == me || (in->instanceFlags & INSTANCE_SKIP_EVENTS) != 0) continue;
        // Both boxes are refreshed only once a candidate has passed the filter, so a search that
        // matches nothing computes no box.
        Refresh(me);
        Refresh(in);
        const double gx = Gap(me->bbox.left, me->bbox.right, in->bbox.left, in->bbox.right);
        const double gy = Gap(me->bbox.top, me->bbox.bottom, in->bbox.top, in->bbox.bottom);
        // Gaps of 3 and 4 give 5, and overlapping boxes give 0. As best starts at kNoDistance, an
        // instance farther away than that also reports 1000000.
        best = std::fmin(best, std::sqrt(gx * gx + gy * gy));
    }
    Value_SetReal(result, best);
}

FUNCTION_HANDLER(F_DistanceToPoint) {
    CInstance* me = RequireSelf(self);
    if (me == nullptr) return;
    const double x = Builtin_Real(argc, args, 0);
    const double y = Builtin_Real(argc, args, 1);
    Refresh(me);
    const InstanceBBox& b = me->bbox;
    // The offset to the nearest edge keeps its sign, which the squaring below removes. With edges
    // at 10 and 20, x = 5 gives -5, x = 26 gives 6, and anything from 10 to 20 gives 0.
    const double dx = x < b.left ? x - b.left : (x > b.right ? x - b.right : 0.0);
    const double dy = y < b.top ? y - b.top : (y > b.bottom ? y - b.bottom : 0.0);
    Value_SetReal(result, std::sqrt(dx * dx + dy * dy));
}
