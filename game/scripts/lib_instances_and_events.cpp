// Script asset lib_instances_and_events: queries over instances. Built so far: the existence
// test, the list of an object's instances and the two filters over it.
#include "qvl.h"

RValue* qvl_GlobalScript_lib_instances_and_events(QVL_PARAMS) {
    CompiledFrame f("qvl_GlobalScript_lib_instances_and_events", self, other, result, argc, args, 0);
    f.line(1);
    BindMethod(gv::instance_any_exists, qvl_Script_instance_any_exists);
    BindMethod(gv::instance_get_all, qvl_Script_instance_get_all);
    BindMethod(gv::instance_number_if, qvl_Script_instance_number_if);
    BindMethod(gv::instance_get_if, qvl_Script_instance_get_if);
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
