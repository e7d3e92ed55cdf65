// Script asset _TRAILS: trails of fading copies of a moving instance's sprite frame: the
// trail record `Trail` with its `spawn` method, and `trail_add`, which registers one trail
// per instance with the single trail controller (whose End Step calls `spawn`).
#include <span>

#include "game_assets.h"
#include "qvl.h"

RValue* qvl_GlobalScript__TRAILS(QVL_PARAMS) {
    CompiledFrame f("qvl_GlobalScript__TRAILS", self, other, result, argc, args, 0);
    f.line(1);
    BindMethod(gv::Trail, qvl_Script_Trail);
    BindMethod(gv::trail_add, qvl_Script_trail_add);
    return result;
}

// Trail(inst_index, color, alpha, decay, interval, blend = false): the record's fields in
// that order (the two arrays are kept as passed).
RValue* qvl_Script_Trail(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_Trail", self, other, result, argc, args, 6, sr::qvl_Script_Trail.id);
    Default(f, 5, false);
    f.line(1);
    Member_Set(f.self, mv::inst_index, f.arg(0));
    Member_Set(f.self, mv::color, f.arg(1));
    Member_Set(f.self, mv::alpha, f.arg(2));
    Member_Set(f.self, mv::decay, f.arg(3));
    Member_Set(f.self, mv::interval, f.arg(4));
    Member_Set(f.self, mv::blend, f.arg(5));
    f.line(2);
    Local spawn;
    MakeMethod(&spawn.v, qvl_Script_Trail_spawn, f.self);
    Member_Set(f.self, mv::spawn, spawn);
    return result;
}

namespace {

// What a copy takes besides its colours and opacities, in the order it takes them: the
// record's decay and blend, then the instance's frame and how it is turned and scaled. The
// spawn runs for every moving trail every step, together with the instance creation it
// calls, and that path is larger than the instruction cache: one out-of-line loop over
// these lists takes less of it than the seven copies of a read and a write inlined.
const SlotRef* const kFromRecord[] = {&mv::decay, &mv::blend};
const SlotRef* const kFromInstance[] = {&mv::sprite_index, &mv::image_index, &mv::image_xscale, &mv::image_yscale,
                                        &mv::image_angle};

// to.var := from.var for each var in order. Out of line, so the lists stay loops.
[[gnu::noinline]] void CopyMembers(QBObjectBase* to, QBObjectBase* from, std::span<const SlotRef* const> vars) {
    Local v;
    for (const SlotRef* var : vars) Member_Set(to, *var, *Member_Get(from, *var, v));
}

}  // namespace

// Trail.spawn(): one fading copy of the instance's current frame just behind it, or nothing
// when the instance has not moved this step. Self is the record.
RValue* qvl_Script_Trail_spawn(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_Trail_spawn", self, other, result, argc, args, 0);
    Local owner, x, y, px, py, depth, piece, color, alpha, c0, c1, a0, a1, v, lower;
    f.line(1);
    Member_Get(f.self, mv::inst_index, owner);
    QBObjectBase* inst = Instance_Of(f, owner);
    Member_Get(inst, mv::x, x);
    Member_Get(inst, mv::y, y);
    Member_Get(inst, mv::xprevious, px);
    Member_Get(inst, mv::yprevious, py);
    if (Value_Equals(&x.v, &px.v) && Value_Equals(&y.v, &py.v)) return result;
    f.line(2);
    Member_Get(inst, mv::depth, depth);
    Add(depth, depth, Local(1.0));
    Builtin(f, bi::instance_create_depth, &piece.v, x, y, depth,
            static_cast<double>(game_asset::object_o_vfx_trail));
    QBObjectBase* copy = Instance_Of(f, piece);
    f.line(3);
    Member_Get(f.self, mv::color, color);
    Member_Get(f.self, mv::alpha, alpha);
    Element_Get(color, 0, c0);
    Element_Get(color, 1, c1);
    Element_Get(alpha, 0, a0);
    Element_Get(alpha, 1, a1);
    Member_Set(copy, mv::color_init, c0);
    Member_Set(copy, mv::color_end, c1);
    Member_Get(inst, mv::image_alpha, v);
    Builtin(f, bi::min, &lower.v, v, a0);
    Member_Set(copy, mv::alpha_init, lower);
    Member_Set(copy, mv::alpha_end, a1);
    CopyMembers(copy, f.self, kFromRecord);
    CopyMembers(copy, inst, kFromInstance);
    Member_Set(copy, mv::image_alpha, a0);
    Member_Set(copy, mv::image_blend, c0);
    return result;
}

// trail_add(instance, color = [white, black], alpha = [1, 0], decay = 0.95, interval = 1,
// blend = false): a new Trail appended to the controller's trails_list (the controller made
// when there is none), or -1 with nothing changed when the instance already has a trail.
RValue* qvl_Script_trail_add(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_trail_add", self, other, result, argc, args, 6);
    Local controller, list, count, entry, owner, undefined, trail;
    f.line(1);
    if (IsUndefined(f.arg(1))) NewArray(f, &f.argRef(1), 16777215.0, 0.0);
    if (IsUndefined(f.arg(2))) NewArray(f, &f.argRef(2), 1.0, 0.0);
    Default(f, 3, Local(0.95));
    Default(f, 4, Local(1.0));
    Default(f, 5, false);
    f.line(2);
    Script(f, qvl_Script_instance_create_unique, &controller.v, 0.0, 0.0,
           static_cast<double>(game_asset::object_o_Controller_trail), undefined, undefined);
    QBObjectBase* trails = Instance_Of(f, controller);
    f.line(3);
    Member_Get(trails, mv::trails_list, list);
    Builtin(f, bi::array_length, &count.v, list);
    for (int32_t i = 0; i < Value_AsInt32(&count.v); ++i) {
        Element_Get(list, i, entry);
        if (Value_Kind(&entry.v) != VALUE_OBJECT) continue;  // -1: a finished trail
        Builtin(f, bi::variable_struct_get, &owner.v, entry, "inst_index");
        if (Value_Equals(&owner.v, &f.arg(0))) return Return(f, Local(-1.0));
    }
    f.line(4);
    NewStruct(f, &trail.v, sr::qvl_Script_Trail, f.arg(0), f.arg(1), f.arg(2), f.arg(3), f.arg(4), f.arg(5));
    Builtin(f, bi::array_push, nullptr, list, trail);
    Member_Set(trails, mv::trails_list, list);
    return Return(f, trail);
}
