// o_vfx_explotion_seq: an invisible spawner that sets off gen explosions of the kind obj (an
// object, or an array of objects picked from at random each step) around itself, each at a
// random offset within [-offset[0], offset[0]] x [-offset[1], offset[1]], at its own depth,
// 0.05 to 0.25 seconds apart; it removes itself on the step after the last. Its creator sets
// gen, obj and offset right after creation. A spawner told to make explosions of something
// that is not an object logs it and removes itself instead of failing the step.
#include "member_numbers.h"
#include "qvl.h"

namespace {

void Remove(CompiledFrame& f) {
    Local undefined;
    Script(f, qvl_Script_del, nullptr, undefined, undefined);
}

// t := rand(0.05, 0.25) x room_speed: steps until the next explosion.
void NextDelay(CompiledFrame& f) {
    Local r, speed;
    Script(f, qvl_Script_rand, &r.v, 0.05, 0.25);
    BuiltinGlobal_Get(mv::room_speed, speed);
    MemberReal_Set(f.self, mv::t, r.Real() * speed.Real());
}

// The kind of this step: an entry of obj chosen at random when obj is an array, else obj.
void Kind(CompiledFrame& f, Local& kind) {
    Local list, isArray, length, pick;
    Member_Get(f.self, mv::obj, list);
    Builtin(f, bi::is_array, &isArray.v, list);
    if (!isArray.Truthy()) {
        kind = list;
        return;
    }
    Builtin(f, bi::array_length, &length.v, list);
    if (length.Real() < 1) {
        kind = -4.0;
        return;
    }
    Builtin(f, bi::irandom, &pick.v, length.Real() - 1);
    Element_Get(list, static_cast<int32_t>(pick.Real()), kind);
}

// The offset along one axis: rand(-limit, limit).
double Offset(CompiledFrame& f, Local& offsets, int32_t axis) {
    Local limit, r;
    Element_Get(offsets, axis, limit);
    Script(f, qvl_Script_rand, &r.v, -limit.Real(), limit.Real());
    return r.Real();
}

}  // namespace

RValue* qvl_Object_o_vfx_explotion_seq_Create_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_vfx_explotion_seq_Create_0", self, other, result, argc, args, 0);
    Local offsets;
    f.line(1);
    MemberReal_Set(f.self, mv::gen, 0);
    MemberReal_Set(f.self, mv::obj, -4);
    NewArray(f, &offsets.v, 0.0, 0.0);
    Member_Set(f.self, mv::offset, offsets);
    NextDelay(f);
    return result;
}

RValue* qvl_Object_o_vfx_explotion_seq_Step_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_vfx_explotion_seq_Step_0", self, other, result, argc, args, 0);
    Local gen, zero(0.0), kind, exists, offsets, made;
    f.line(1);
    Member_Get(f.self, mv::gen, gen);
    if (!Value_Greater(&gen.v, &zero.v)) {
        Remove(f);
        return result;
    }
    f.line(2);
    MemberReal_Set(f.self, mv::t, MemberReal(f.self, mv::t) - 1);
    f.line(3);
    Kind(f, kind);
    Builtin(f, bi::object_exists, &exists.v, kind);
    if (!exists.Truthy()) {
        Script(f, qvl_Script_log_error, nullptr, "Explosion sequence without an object to create:", kind);
        Remove(f);
        return result;
    }
    f.line(4);
    Local t;
    Member_Get(f.self, mv::t, t);
    if (!Value_LessEqual(&t.v, &zero.v)) return result;
    f.line(5);
    Member_Get(f.self, mv::offset, offsets);
    const double x = MemberReal(f.self, mv::x) + Offset(f, offsets, 0);
    const double y = MemberReal(f.self, mv::y) + Offset(f, offsets, 1);
    Builtin(f, bi::instance_create_depth, &made.v, x, y, MemberReal(f.self, mv::depth), kind);
    f.line(6);
    NextDelay(f);
    f.line(7);
    MemberReal_Set(f.self, mv::gen, gen.Real() - 1);
    return result;
}
