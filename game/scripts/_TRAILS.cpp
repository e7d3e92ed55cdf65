// Script asset _TRAILS: trails of fading copies of a moving instance's sprite frame. Built:
// the trail record `Trail` and `trail_add`, which registers one trail per instance with the
// single trail controller. Not built: the record's `spawn` method, the controller's End Step
// that calls it and the trail piece object, so a registered trail leaves no copies yet.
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
