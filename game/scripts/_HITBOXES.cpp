// Script asset _HITBOXES: the axis-aligned boxes that combat and trigger areas work on. A box
// is the array [left, top, right, bottom, colour]; its colour is also its role (green a
// normal hurt area, yellow a weak point, red a box that deals damage). The functions keep no
// state: each reads its caller's built-in variables where it says so and returns a new value.
// Every overlap test is the runner's rectangle_in_rectangle (edges included, each rectangle
// normalised), so boxes that only touch overlap.
#include <limits>

#include "qvl.h"

RValue* qvl_GlobalScript__HITBOXES(QVL_PARAMS) {
    CompiledFrame f("qvl_GlobalScript__HITBOXES", self, other, result, argc, args, 0);
    f.line(1);
    BindMethod(gv::draw_hitbox, qvl_Script_draw_hitbox);
    BindMethod(gv::hitbox_in_hitbox, qvl_Script_hitbox_in_hitbox);
    BindMethod(gv::hitbox_get_object, qvl_Script_hitbox_get_object);
    BindMethod(gv::hitbox_get_objects, qvl_Script_hitbox_get_objects);
    BindMethod(gv::hitbox_get_enemy, qvl_Script_hitbox_get_enemy);
    BindMethod(gv::hitbox_get_enemies, qvl_Script_hitbox_get_enemies);
    BindMethod(gv::hitbox_get_corners, qvl_Script_hitbox_get_corners);
    BindMethod(gv::hitbox_get_nearest_box, qvl_Script_hitbox_get_nearest_box);
    BindMethod(gv::hitbox_set, qvl_Script_hitbox_set);
    BindMethod(gv::hitbox_set_default, qvl_Script_hitbox_set_default);
    BindMethod(gv::hitbox_set_empty, qvl_Script_hitbox_set_empty);
    BindMethod(gv::hitbox_update, qvl_Script_hitbox_update);
    BindMethod(gv::hitbox_update_attack, qvl_Script_hitbox_update_attack);
    return result;
}

namespace {

constexpr double kGreen = 65280;  // a normal hurt area, and the default colour
constexpr double kRed = 255;      // a box that deals damage

// The four edges of a box, read in order (a value that is not an array, or a short one,
// raises the runtime's indexing errors).
struct Edges {
    Local left, top, right, bottom;
    explicit Edges(RValue& box) {
        Element_Get(box, 0, left);
        Element_Get(box, 1, top);
        Element_Get(box, 2, right);
        Element_Get(box, 3, bottom);
    }
};

// The bounding box of an instance as four edges.
struct BoundingBox {
    Local left, top, right, bottom;
    explicit BoundingBox(QBObjectBase* instance) {
        Member_Get(instance, mv::bbox_left, left);
        Member_Get(instance, mv::bbox_top, top);
        Member_Get(instance, mv::bbox_right, right);
        Member_Get(instance, mv::bbox_bottom, bottom);
    }
};

// The overlap code of box a against box b (a first): 0 apart, 1 a wholly inside b, 2 otherwise.
double Overlap(CompiledFrame& f, RValue& a, RValue& b) {
    Edges ea(a), eb(b);
    Local code;
    Builtin(f, bi::rectangle_in_rectangle, &code.v, ea.left, ea.top, ea.right, ea.bottom, eb.left, eb.top,
            eb.right, eb.bottom);
    return code.Real();
}

// True when a hurtbox holds a list of boxes: its first element is itself an array.
bool IsBoxList(CompiledFrame& f, RValue& hurt) {
    Local first, isArray;
    Builtin(f, bi::is_array, &isArray.v, hurt);
    if (!isArray.Truthy()) return false;
    Element_Get(hurt, 0, first);
    Builtin(f, bi::is_array, &isArray.v, first);
    return isArray.Truthy();
}

// The hurtbox of the instance a value names.
void HurtboxOf(CompiledFrame& f, const RValue& instance, Local& out) {
    Member_Get(Instance_Of(f, instance), mv::hurtbox, out);
}

// The pair [instance, box] an enemy query answers with.
void Pair(CompiledFrame& f, Local& out, const RValue& instance, const RValue& box) {
    NewArray(f, &out.v, instance, box);
}

}  // namespace

// hitbox_set(left, top, right, bottom, colour = 65280): a new box; missing coordinates are
// stored as undefined.
RValue* qvl_Script_hitbox_set(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_hitbox_set", self, other, result, argc, args, 5);
    Local green(kGreen);
    Default(f, 4, green);
    f.line(1);
    return NewArray(f, result, f.arg(0), f.arg(1), f.arg(2), f.arg(3), f.arg(4));
}

// hitbox_set_default(): the caller's bounding box in green.
RValue* qvl_Script_hitbox_set_default(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_hitbox_set_default", self, other, result, argc, args, 0);
    f.line(1);
    BoundingBox b(f.self);
    return Script(f, qvl_Script_hitbox_set, result, b.left, b.top, b.right, b.bottom);
}

// hitbox_set_empty(colour = 65280): a box of no size at (-1000, -1000), outside every room.
RValue* qvl_Script_hitbox_set_empty(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_hitbox_set_empty", self, other, result, argc, args, 1);
    Local far(-1000.0);
    f.line(1);
    return Script(f, qvl_Script_hitbox_set, result, far, far, far, far, f.arg(0));
}

// hitbox_update(box, margin = 0): the caller's current bounding box grown by margin on every
// side (a negative margin shrinks it), in box's colour. box itself is left as it is.
RValue* qvl_Script_hitbox_update(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_hitbox_update", self, other, result, argc, args, 2);
    Local zero(0.0);
    Default(f, 1, zero);
    Local left, top, right, bottom, colour;
    f.line(1);
    BoundingBox b(f.self);
    Sub(left, b.left, f.arg(1));
    Sub(top, b.top, f.arg(1));
    Add(right, b.right, f.arg(1));
    Add(bottom, b.bottom, f.arg(1));
    Element_Get(f.argRef(0), 4, colour);
    return NewArray(f, result, left, top, right, bottom, colour);
}

// hitbox_update_attack(sprite): the attack box of the caller for one of the attack sprites,
// red: the slashes widen the bounding box sideways (more when the slash is turned over, at 90
// degrees or more either way), the thrusts, daggers, pickaxe and heavy blows take it as it
// is; any other sprite has no attack geometry and gets [-1, -1, -1, -1, 255].
RValue* qvl_Script_hitbox_update_attack(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_hitbox_update_attack", self, other, result, argc, args, 1);
    static constexpr double kSlashes[] = {21, 54, 55};
    static constexpr double kWhole[] = {65, 57, 64, 240, 193, 19, 32};
    Local red(kRed), none(-1.0);
    f.line(1);
    auto matches = [&f](const double* table, size_t n) {
        for (size_t i = 0; i < n; ++i) {
            Local candidate(table[i]);
            if (Value_Equals(&f.arg(0), &candidate.v)) return true;
        }
        return false;
    };
    if (matches(kSlashes, std::size(kSlashes))) {
        f.line(2);
        Local angle, ninety(90.0), widen, left, right;
        Member_Get(f.self, mv::image_angle, angle);
        Builtin(f, bi::abs, &angle.v, angle);
        widen = Value_Less(&angle.v, &ninety.v) ? 2.0 : 4.0;
        BoundingBox b(f.self);
        Sub(left, b.left, widen);
        Add(right, b.right, widen);
        return NewArray(f, result, left, b.top, right, b.bottom, red);
    }
    if (matches(kWhole, std::size(kWhole))) {
        f.line(3);
        BoundingBox b(f.self);
        return NewArray(f, result, b.left, b.top, b.right, b.bottom, red);
    }
    f.line(4);
    return NewArray(f, result, none, none, none, none, red);
}

// hitbox_in_hitbox(a, b): the overlap code of box b against a, where a is a box or an
// instance (taken as its bounding box). Callers act when it is above 0.
RValue* qvl_Script_hitbox_in_hitbox(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_hitbox_in_hitbox", self, other, result, argc, args, 2);
    Local isArray, rect;
    f.line(1);
    Builtin(f, bi::is_array, &isArray.v, f.arg(0));
    if (isArray.Truthy()) {
        rect = f.arg(0);
    } else {
        BoundingBox b(Instance_Of(f, f.arg(0)));
        NewArray(f, &rect.v, b.left, b.top, b.right, b.bottom);
    }
    f.line(2);
    Value_SetReal(result, Overlap(f, f.argRef(1), rect));
    return result;
}

// hitbox_get_object(object, box): the first instance of the object whose bounding box meets
// the box, never the caller; -4 when none.
RValue* qvl_Script_hitbox_get_object(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_hitbox_get_object", self, other, result, argc, args, 2);
    f.line(1);
    Edges e(f.argRef(1));
    return Builtin(f, bi::collision_rectangle, result, e.left, e.top, e.right, e.bottom, f.arg(0), false, true);
}

// hitbox_get_objects(object, box, list): how many instances of the object, other than the
// caller, meet the box by bounding box; their ids are added to the list, unordered.
RValue* qvl_Script_hitbox_get_objects(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_hitbox_get_objects", self, other, result, argc, args, 3);
    f.line(1);
    Edges e(f.argRef(1));
    return Builtin(f, bi::collision_rectangle_list, result, e.left, e.top, e.right, e.bottom, f.arg(0), false,
                   true, f.arg(2), false);
}

// hitbox_get_enemy(object, box): [instance, its hurt box that meets the box] for the first
// instance the bounding-box query finds, or -4. Only that instance is examined.
RValue* qvl_Script_hitbox_get_enemy(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_hitbox_get_enemy", self, other, result, argc, args, 2);
    Local noone(-4.0), inst, hurt, box, pair;
    f.line(1);
    Script(f, qvl_Script_hitbox_get_object, &inst.v, f.arg(0), f.arg(1));
    if (Value_EqualsInt(&inst.v, -4)) return Return(f, noone);
    f.line(2);
    HurtboxOf(f, inst, hurt);
    f.line(3);
    if (IsBoxList(f, hurt)) {
        for (int32_t i = 0; i < hurt.v.arr->length; ++i) {
            Element_Get(hurt, i, box);
            if (Overlap(f, f.argRef(1), box) > 0) {
                Pair(f, pair, inst, box);
                return Return(f, pair);
            }
        }
        return Return(f, noone);
    }
    f.line(4);
    if (Overlap(f, f.argRef(1), hurt) > 0) {
        Pair(f, pair, inst, hurt);
        return Return(f, pair);
    }
    return Return(f, noone);
}

// hitbox_get_enemies(object, attacker, box, list): one [instance, hurt box] pair per
// instance hit, nearest to the box's centre first. The candidates come from the ordered
// bounding-box query, whose ids all go into the caller's list (neither cleared nor freed
// here). A single hurtbox must meet the box; an instance with a list of hurt boxes is hit on
// the one nearest to the attacker, with no further test.
RValue* qvl_Script_hitbox_get_enemies(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_hitbox_get_enemies", self, other, result, argc, args, 4);
    Local n, hits, inst, hurt, nearest, pair;
    f.line(1);
    {
        Edges e(f.argRef(2));
        Builtin(f, bi::collision_rectangle_list, &n.v, e.left, e.top, e.right, e.bottom, f.arg(0), false, true,
                f.arg(3), true);
    }
    f.line(2);
    NewArray(f, &hits.v);
    for (int32_t i = 0; i < static_cast<int32_t>(n.Real()); ++i) {
        f.line(3);
        Builtin(f, bi::ds_list_find_value, &inst.v, f.arg(3), i);
        HurtboxOf(f, inst, hurt);
        if (IsBoxList(f, hurt)) {
            Script(f, qvl_Script_hitbox_get_nearest_box, &nearest.v, f.arg(1), inst);
            Pair(f, pair, inst, nearest);
        } else if (Overlap(f, f.argRef(2), hurt) > 0) {
            Pair(f, pair, inst, hurt);
        } else {
            continue;
        }
        Builtin(f, bi::array_push, nullptr, hits, pair);
    }
    f.line(4);
    return Return(f, hits);
}

// hitbox_get_corners(box): [[left, top], [right, top], [left, bottom], [right, bottom]].
RValue* qvl_Script_hitbox_get_corners(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_hitbox_get_corners", self, other, result, argc, args, 1);
    Local tl, tr, bl, br;
    f.line(1);
    Edges e(f.argRef(0));
    NewArray(f, &tl.v, e.left, e.top);
    NewArray(f, &tr.v, e.right, e.top);
    NewArray(f, &bl.v, e.left, e.bottom);
    NewArray(f, &br.v, e.right, e.bottom);
    return NewArray(f, result, tl, tr, bl, br);
}

// hitbox_get_nearest_box(from, target): the box of target's hurtbox list with the corner
// nearest to from's position; ties keep the earlier box. With either instance gone, the
// caller's own bounding box; a hurtbox that is not an array comes back unchanged.
RValue* qvl_Script_hitbox_get_nearest_box(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_hitbox_get_nearest_box", self, other, result, argc, args, 2);
    Local exists, px, py, hurt, isArray, best, box, corners, corner, cx, cy, d, count;
    f.line(1);
    Builtin(f, bi::instance_exists, &exists.v, f.arg(0));
    bool both = exists.Truthy();
    Builtin(f, bi::instance_exists, &exists.v, f.arg(1));
    both = both && exists.Truthy();
    if (!both) return Script(f, qvl_Script_hitbox_set_default, result);
    f.line(2);
    QBObjectBase* from = Instance_Of(f, f.arg(0));
    Member_Get(from, mv::x, px);
    Member_Get(from, mv::y, py);
    HurtboxOf(f, f.arg(1), hurt);
    f.line(3);
    Builtin(f, bi::is_array, &isArray.v, hurt);
    if (!isArray.Truthy()) return Return(f, hurt);
    f.line(4);
    Element_Get(hurt, 0, best);
    Local bestDistance(std::numeric_limits<double>::infinity());
    f.line(5);
    Script(f, qvl_Script_size, &count.v, hurt);
    for (int32_t i = 0; i < static_cast<int32_t>(count.Real()); ++i) {
        Element_Get(hurt, i, box);
        Script(f, qvl_Script_hitbox_get_corners, &corners.v, box);
        for (int32_t c = 0; c < 4; ++c) {
            Element_Get(corners, c, corner);
            Element_Get(corner, 0, cx);
            Element_Get(corner, 1, cy);
            Builtin(f, bi::point_distance, &d.v, px, py, cx, cy);
            if (Value_Less(&d.v, &bestDistance.v)) {
                bestDistance = d;
                best = box;
            }
        }
    }
    f.line(6);
    return Return(f, best);
}

// draw_hitbox(boxes, colour): debug drawing in the Draw GUI End event, so room coordinates
// are shifted by the view: each box (or the one box) as a quarter-alpha fill and a full
// outline, in the colour given or else the box's own. Leaves the draw colour at the last
// box's and the alpha at 1.
RValue* qvl_Script_draw_hitbox(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_draw_hitbox", self, other, result, argc, args, 2);
    Local cx, cy, isList, first, count, box, colour, left, top, right, bottom;
    f.line(1);
    Script(f, qvl_Script_camera_get_x, &cx.v);
    Script(f, qvl_Script_camera_get_y, &cy.v);
    Builtin(f, bi::draw_set_alpha, nullptr, 1.0);
    f.line(2);
    Element_Get(f.argRef(0), 0, first);
    Builtin(f, bi::is_array, &isList.v, first);
    const int32_t n = isList.Truthy() ? f.argRef(0).arr->length : 1;
    for (int32_t i = 0; i < n; ++i) {
        f.line(3);
        if (isList.Truthy())
            Element_Get(f.argRef(0), i, box);
        else
            box = f.arg(0);
        if (IsUndefined(f.arg(1)))
            Element_Get(box, 4, colour);
        else
            colour = f.arg(1);
        Builtin(f, bi::draw_set_colour, nullptr, colour);
        Edges e(box);
        Sub(left, e.left, cx);
        Sub(top, e.top, cy);
        Sub(right, e.right, cx);
        Sub(bottom, e.bottom, cy);
        f.line(4);
        Builtin(f, bi::draw_set_alpha, nullptr, 0.25);
        Builtin(f, bi::draw_rectangle, nullptr, left, top, right, bottom, false);
        f.line(5);
        Builtin(f, bi::draw_set_alpha, nullptr, 1.0);
        Builtin(f, bi::draw_rectangle, nullptr, left, top, right, bottom, true);
    }
    return result;
}
