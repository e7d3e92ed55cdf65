// Script asset lib_instances_and_events: creating instances (on a layer or at a depth, with
// variables set before Create; unique ones), queries over instances and user events fired in
// other instances.
#include <string_view>

#include "qvl.h"

RValue* qvl_GlobalScript_lib_instances_and_events(QVL_PARAMS) {
    CompiledFrame f("qvl_GlobalScript_lib_instances_and_events", self, other, result, argc, args, 0);
    f.line(1);
    BindMethod(gv::instance_create, qvl_Script_instance_create);
    BindMethod(gv::instance_create_unique, qvl_Script_instance_create_unique);
    BindMethod(gv::instance_any_exists, qvl_Script_instance_any_exists);
    BindMethod(gv::instance_in_room, qvl_Script_instance_in_room);
    BindMethod(gv::instance_get_all, qvl_Script_instance_get_all);
    BindMethod(gv::instance_number_if, qvl_Script_instance_number_if);
    BindMethod(gv::instance_get_if, qvl_Script_instance_get_if);
    BindMethod(gv::event_user_exec, qvl_Script_event_user_exec);
    return result;
}

// instance_any_exists(...): true at the first argument that names an existing instance.
RValue* qvl_Script_instance_any_exists(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_instance_any_exists", self, other, result, argc, args, 0);
    Local exists;
    f.line(1);
    for (int i = 0; i < f.argCount(); ++i) {
        Builtin(f, bi::instance_exists, &exists.v, f.arg(i));
        if (exists.Truthy()) {
            Value_SetBool(result, true);
            return result;
        }
    }
    Value_SetBool(result, false);
    return result;
}

// instance_get_all(object): a new array of instance_find(object, i) for i below the count.
RValue* qvl_Script_instance_get_all(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_instance_get_all", self, other, result, argc, args, 1);
    Local count, all, found;
    f.line(1);
    Builtin(f, bi::instance_number, &count.v, f.arg(0));
    NewArray(f, &all.v);
    for (int32_t i = 0; i < static_cast<int32_t>(count.Real()); ++i) {
        f.line(2);
        Builtin(f, bi::instance_find, &found.v, f.arg(0), i);
        Builtin(f, bi::array_push, nullptr, all, found);
    }
    f.line(3);
    return Return(f, all);
}

namespace {

// Calls predicate with each instance of object in instance_find order; keep(truth) says
// whether an instance counts.
template <typename Keep>
void ForEachMatching(CompiledFrame& f, Keep keep) {
    Local all, instance, verdict;
    Script(f, qvl_Script_instance_get_all, &all.v, f.arg(0));
    const int32_t n = Value_Kind(&all.v) == VALUE_ARRAY ? all.v.arr->length : 0;
    for (int32_t i = 0; i < n; ++i) {
        Element_Get(all, i, instance);
        CallValue(f, f.arg(1), &verdict.v, instance);
        keep(verdict.Truthy(), instance);
    }
}

}  // namespace

// instance_number_if(object, predicate): how many instances the predicate holds true for.
RValue* qvl_Script_instance_number_if(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_instance_number_if", self, other, result, argc, args, 2);
    double count = 0;
    f.line(1);
    ForEachMatching(f, [&count](bool truth, const Local&) { count += truth ? 1 : 0; });
    Value_SetReal(result, count);
    return result;
}

// instance_get_if(object, predicate): the instances the predicate holds FALSE for (the
// opposite selection to instance_number_if, kept as the game relies on it).
RValue* qvl_Script_instance_get_if(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_instance_get_if", self, other, result, argc, args, 2);
    Local kept;
    f.line(1);
    NewArray(f, &kept.v);
    ForEachMatching(f, [&f, &kept](bool truth, const Local& instance) {
        if (!truth) Builtin(f, bi::array_push, nullptr, kept, instance);
    });
    return Return(f, kept);
}

// instance_create(x, y, object, layer_or_depth = self.depth, vars = {}): a new instance on
// the layer a text names, else at the depth a number gives, with the variables of vars set
// before its Create event; the built-in's result.
RValue* qvl_Script_instance_create(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_instance_create", self, other, result, argc, args, 5);
    Local type;
    f.line(1);
    if (IsUndefined(f.arg(3))) Member_Get(f.self, mv::depth, f.argRef(3));
    if (IsUndefined(f.arg(4))) Builtin(f, bi::json_parse, &f.argRef(4), "{}");  // a fresh struct each call
    f.line(2);
    Builtin(f, bi::typeof, &type.v, f.arg(3));
    const bool onLayer =
        Value_Kind(&type.v) == VALUE_STRING && std::string_view(type.v.str->text) == "string";
    f.line(3);
    return Builtin(f, onLayer ? bi::instance_create_layer : bi::instance_create_depth, result, f.arg(0),
                   f.arg(1), f.arg(3), f.arg(2), f.arg(4));
}

// instance_create_unique(x, y, object, layer_or_depth, vars): the object's first instance
// when it has one (left as it is), else a new one as instance_create makes it.
RValue* qvl_Script_instance_create_unique(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_instance_create_unique", self, other, result, argc, args, 5);
    Local found;
    f.line(1);
    if (IsUndefined(f.arg(3))) Member_Get(f.self, mv::depth, f.argRef(3));
    if (IsUndefined(f.arg(4))) Builtin(f, bi::json_parse, &f.argRef(4), "{}");
    f.line(2);
    Builtin(f, bi::instance_find, &found.v, f.arg(2), 0.0);
    f.line(3);
    if (Value_EqualsInt(&found.v, -4))
        return Script(f, qvl_Script_instance_create, result, f.arg(0), f.arg(1), f.arg(2), f.arg(3),
                      f.arg(4));
    f.line(4);
    return Return(f, found);
}

// instance_in_room(instance): true when the instance's bounding box overlaps or touches the
// room's rectangle (tested right, left, bottom, top, stopping at the first that fails).
RValue* qvl_Script_instance_in_room(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_instance_in_room", self, other, result, argc, args, 1);
    Local left, top, right, bottom, width, height, zero(0.0);
    f.line(1);
    QBObjectBase* instance = Instance_GetFirst(f.self, f.other, Value_AsInt32(&f.arg(0)));
    Member_Get(instance, mv::bbox_left, left);
    Member_Get(instance, mv::bbox_top, top);
    Member_Get(instance, mv::bbox_right, right);
    Member_Get(instance, mv::bbox_bottom, bottom);
    BuiltinGlobal_Get(mv::room_width, width);
    BuiltinGlobal_Get(mv::room_height, height);
    f.line(2);
    const bool inside = !Value_Less(&right.v, &zero.v) && !Value_Greater(&left.v, &width.v) &&
                        !Value_Less(&bottom.v, &zero.v) && !Value_Greater(&top.v, &height.v);
    Value_SetBool(result, inside);
    return result;
}

// event_user_exec(target, event_number): user event event_number in every instance target
// names, each as self with the caller as other.
RValue* qvl_Script_event_user_exec(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_event_user_exec", self, other, result, argc, args, 2);
    f.line(1);
    const double event = static_cast<double>(Value_AsInt32(&f.arg(1)));
    for (WithScope w(f, f.arg(0)); w.Next();) {
        f.line(2);
        Builtin(f, bi::event_user, nullptr, event);
    }
    return result;
}
