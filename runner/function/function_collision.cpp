// The collision_* built-ins: one query shape each, with a single-result form and a *_list
// form that fills a ds_list; and the list filling they share with the place and position
// built-ins.
#include "function/function_collision.h"

#include <algorithm>

#include "code/value.h"
#include "function/function_math_args.h"
#include "object/collision_query.h"
#include "object/instance.h"
#include "support/ds_list.h"
#include "support/ds_registry.h"

// The high word of an instance reference.
static constexpr uint64_t kInstanceRefTag = 0x7FF8000000000000;

RValue Collision_InstanceRef(const CInstance* instance) {
    RValue v;
    // The id goes through uint32_t first so that a negative id cannot sign-extend into the high
    // word and overwrite the tag. Id 100001 (0x186A1) becomes 0x7FF80000000186A1.
    v.i64 = static_cast<int64_t>(kInstanceRefTag | static_cast<uint32_t>(instance->id));
    v.flags = 0;
    v.kind = VALUE_REF;
    return v;
}

void Collision_SetInstanceResult(RValue* result, const CInstance* instance) {
    if (instance == nullptr) {
        Value_SetReal(result, -4.0);
        return;
    }
    // The slot's old value is destroyed before the reference is assigned over it; the null branch
    // leaves the slot to Value_SetReal.
    Value_Destroy(result);
    *result = Collision_InstanceRef(instance);
}

int32_t Collision_ResolveTarget(int32_t object, QBObjectBase* self, QBObjectBase* other) {
    // Every other value passes through unchanged, including -3 and -4, so the queries still have
    // to handle those themselves.
    if (object != -1 && object != -2) return object;
    const CInstance* named = Collision_SelfInstance(object == -1 ? self : other);
    // This is the same -4 that Collision_SetInstanceResult writes for no instance; F_PlaceMeeting
    // tests for it to skip its search.
    return named != nullptr ? named->id : -4;
}

void Collision_FillList(const std::vector<CInstance*>& found, CDS_List* target, float refX, float refY,
                        bool ordered) {
    // Nothing clears the target, here or below: new references go after whatever the list already
    // holds, and an empty search leaves it untouched.
    if (found.empty() || target == nullptr) return;
    if (!ordered) {
        for (const CInstance* in : found) {
            const RValue ref = Collision_InstanceRef(in);
            target->Add(&ref);
        }
        return;
    }
    // Pairs each instance with its distance so that the sort compares stored numbers instead of
    // recomputing them at each comparison.
    struct Entry {
        const CInstance* instance;
        float distance;  // squared, single precision, to the instance's position
    };
    std::vector<Entry> entries;
    entries.reserve(found.size());
    for (const CInstance* in : found) {
        // Squares sort in the same order as true distances, so no root is taken: offsets of 3 and
        // 4 give 25, which sorts after offsets of 2 and 2 with 8.
        const float dy = in->y - refY;
        const float dx = in->x - refX;
        entries.push_back({in, dy * dy + dx * dx});
    }
    // Instances at equal distances keep no defined order.
    std::sort(entries.begin(), entries.end(),
              [](const Entry& a, const Entry& b) { return a.distance < b.distance; });
    for (const Entry& e : entries) {
        const RValue ref = Collision_InstanceRef(e.instance);
        target->Add(&ref);
    }
}

// ---- The query built-ins --------------------------------------------------------------------

// The arguments every query shares after its shape: object, precise, not me.
struct QueryArgs {
    // Already through Collision_ResolveTarget, so a -1 or -2 from the script has become an
    // instance id or -4.
    int32_t object;
    bool precise;
    bool notMe;
};

// first is the index of the object argument, which follows the shape: 2 for a point, 3 for a
// circle, 4 for two corners. The three values read here end at first + 2, so the list forms find
// their list id at first + 3, which gives 5, 6 and 7.
static QueryArgs ReadQueryArgs(int argc, RValue* args, int first, QBObjectBase* self, QBObjectBase* other) {
    QueryArgs q;
    q.object = Collision_ResolveTarget(Builtin_Int32(argc, args, first), self, other);
    q.precise = Builtin_Bool(argc, args, first + 1);
    q.notMe = Builtin_Bool(argc, args, first + 2);
    return q;
}

void Collision_ListQuery(RValue* result, int argc, RValue* args, int listArg, float refX, float refY,
                         const std::function<void(std::vector<CInstance*>*)>& query) {
    CDS_List* target = DsList_Get(Builtin_Int32(argc, args, listArg));
    // Without a list the query never runs, and result is not written here.
    if (target == nullptr) return;
    const bool ordered = Builtin_Bool(argc, args, listArg + 1);
    std::vector<CInstance*> found;
    query(&found);
    Collision_FillList(found, target, refX, refY, ordered);
    // The count is what this query found, not the size of the list: a list of 3 that gains 2 gives
    // 2 and ends with 5 entries.
    Value_SetReal(result, static_cast<double>(found.size()));
}

FUNCTION_HANDLER(F_CollisionPoint) {
    const float x = Builtin_Float(argc, args, 0);
    const float y = Builtin_Float(argc, args, 1);
    const QueryArgs q = ReadQueryArgs(argc, args, 2, self, other);
    // The null list selects the single-result form, where the returned instance is used; the list
    // form passes a vector and ignores the return value.
    Collision_SetInstanceResult(result, Collision_Point(self, x, y, q.object, q.precise, q.notMe, nullptr));
}

FUNCTION_HANDLER(F_CollisionPointList) {
    const float x = Builtin_Float(argc, args, 0);
    const float y = Builtin_Float(argc, args, 1);
    const QueryArgs q = ReadQueryArgs(argc, args, 2, self, other);
    // Capturing by reference works because Collision_ListQuery calls the lambda before it returns
    // and does not keep it. An ordered list is sorted by distance from the queried point.
    Collision_ListQuery(result, argc, args, 5, x, y, [&](std::vector<CInstance*>* found) {
        Collision_Point(self, x, y, q.object, q.precise, q.notMe, found);
    });
}

// The four corners of a rectangle-shaped query (rectangle, ellipse, line).
struct Corners {
    // Kept as the script gave them; nothing here puts x1 below x2 or y1 below y2.
    float x1, y1, x2, y2;
};

static Corners ReadCorners(int argc, RValue* args) {
    // Braces evaluate their initialisers from left to right, so the arguments are converted in the
    // order 0 to 3.
    return {Builtin_Float(argc, args, 0), Builtin_Float(argc, args, 1), Builtin_Float(argc, args, 2),
            Builtin_Float(argc, args, 3)};
}

FUNCTION_HANDLER(F_CollisionRectangle) {
    const Corners c = ReadCorners(argc, args);
    const QueryArgs q = ReadQueryArgs(argc, args, 4, self, other);
    Collision_SetInstanceResult(
        result, Collision_Rectangle(self, c.x1, c.y1, c.x2, c.y2, q.object, q.precise, q.notMe, nullptr));
}

FUNCTION_HANDLER(F_CollisionRectangleList) {
    const Corners c = ReadCorners(argc, args);
    const QueryArgs q = ReadQueryArgs(argc, args, 4, self, other);
    // Ordering is measured from the middle of the rectangle, whichever opposite corners were
    // given: (0, 0) and (10, 20) give (5, 10).
    Collision_ListQuery(result, argc, args, 7, (c.x1 + c.x2) / 2.0f, (c.y1 + c.y2) / 2.0f,
                        [&](std::vector<CInstance*>* found) {
                            Collision_Rectangle(self, c.x1, c.y1, c.x2, c.y2, q.object, q.precise, q.notMe,
                                                found);
                        });
}

// The square around a circle, whose inscribed ellipse is the circle.
static Corners CircleSquare(int argc, RValue* args) {
    const float x = Builtin_Float(argc, args, 0);
    const float y = Builtin_Float(argc, args, 1);
    const float r = Builtin_Float(argc, args, 2);
    // A centre of (50, 40) with radius 10 gives corners (40, 30) and (60, 50). A negative radius
    // would give the same square with its corners swapped.
    return {x - r, y - r, x + r, y + r};
}

FUNCTION_HANDLER(F_CollisionCircle) {
    const Corners c = CircleSquare(argc, args);
    // A circle has three shape arguments where the two-corner shapes have four, so the object is
    // argument 3 here and the list id is argument 6 in the list form.
    const QueryArgs q = ReadQueryArgs(argc, args, 3, self, other);
    Collision_SetInstanceResult(
        result, Collision_CircleEllipse(self, c.x1, c.y1, c.x2, c.y2, q.object, q.precise, q.notMe, nullptr));
}

FUNCTION_HANDLER(F_CollisionCircleList) {
    const Corners c = CircleSquare(argc, args);
    const QueryArgs q = ReadQueryArgs(argc, args, 3, self, other);
    // The centre is read from the arguments again because CircleSquare returns only the corners.
    Collision_ListQuery(result, argc, args, 6, Builtin_Float(argc, args, 0), Builtin_Float(argc, args, 1),
                        [&](std::vector<CInstance*>* found) {
                            Collision_CircleEllipse(self, c.x1, c.y1, c.x2, c.y2, q.object, q.precise,
                                                    q.notMe, found);
                        });
}

FUNCTION_HANDLER(F_CollisionEllipse) {
    const Corners c = ReadCorners(argc, args);
    const QueryArgs q = ReadQueryArgs(argc, args, 4, self, other);
    // The same query as the circle's, but with the script's own corners, so width and height may
    // differ.
    Collision_SetInstanceResult(
        result, Collision_CircleEllipse(self, c.x1, c.y1, c.x2, c.y2, q.object, q.precise, q.notMe, nullptr));
}

FUNCTION_HANDLER(F_CollisionEllipseList) {
    const Corners c = ReadCorners(argc, args);
    const QueryArgs q = ReadQueryArgs(argc, args, 4, self, other);
    // As for the rectangle, the middle of the bounding corners is the reference point for
    // ordering.
    Collision_ListQuery(result, argc, args, 7, (c.x1 + c.x2) / 2.0f, (c.y1 + c.y2) / 2.0f,
                        [&](std::vector<CInstance*>* found) {
                            Collision_CircleEllipse(self, c.x1, c.y1, c.x2, c.y2, q.object, q.precise,
                                                    q.notMe, found);
                        });
}

FUNCTION_HANDLER(F_CollisionLine) {
    const Corners c = ReadCorners(argc, args);
    const QueryArgs q = ReadQueryArgs(argc, args, 4, self, other);
    Collision_SetInstanceResult(
        result, Collision_Line(self, c.x1, c.y1, c.x2, c.y2, q.object, q.precise, q.notMe, nullptr));
}

FUNCTION_HANDLER(F_CollisionLineList) {
    const Corners c = ReadCorners(argc, args);
    const QueryArgs q = ReadQueryArgs(argc, args, 4, self, other);
    // Ordering starts from the line's first end, not its middle: on a line from (0, 0) to (100,
    // 0), an instance positioned at (10, 0) comes before one at (50, 0). The distance is to the
    // instance's position, not to where the line meets it, and swapping the ends can reverse the
    // order.
    Collision_ListQuery(result, argc, args, 7, c.x1, c.y1, [&](std::vector<CInstance*>* found) {
        Collision_Line(self, c.x1, c.y1, c.x2, c.y2, q.object, q.precise, q.notMe, found);
    });
}
