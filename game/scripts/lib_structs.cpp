// Script asset lib_structs: a struct's member names and merging one struct into another.
#include "qvl.h"

RValue* qvl_GlobalScript_lib_structs(QVL_PARAMS) {
    CompiledFrame f("qvl_GlobalScript_lib_structs", self, other, result, argc, args, 0);
    f.line(1);
    BindMethod(gv::struct_keys, qvl_Script_struct_keys);
    BindMethod(gv::struct_merge, qvl_Script_struct_merge);
    return result;
}

// struct_keys(struct): the array of the struct's member names.
RValue* qvl_Script_struct_keys(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_struct_keys", self, other, result, argc, args, 1);
    f.line(1);
    return Builtin(f, bi::variable_struct_get_names, result, f.arg(0));
}

// struct_merge(target, source, add_missing = true): each member of source copied over the
// target's member of that name, in place; with add_missing false only the members the target
// already holds (not undefined) are overwritten. Returns the target.
RValue* qvl_Script_struct_merge(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_struct_merge", self, other, result, argc, args, 3);
    f.line(1);
    Default(f, 2, true);
    Local names, name, current, missing, value;
    f.line(2);
    Builtin(f, bi::variable_struct_get_names, &names.v, f.arg(1));
    const int32_t count = Value_Kind(&names.v) == VALUE_ARRAY ? names.v.arr->length : 0;
    for (int32_t i = 0; i < count; ++i) {
        f.line(3);
        Element_Get(names, i, name);
        Builtin(f, bi::variable_struct_get, &current.v, f.arg(0), name);
        Builtin(f, bi::is_undefined, &missing.v, current);
        if (missing.Truthy() && !Value_AsBool(&f.arg(2))) continue;
        f.line(4);
        Builtin(f, bi::variable_struct_get, &value.v, f.arg(1), name);
        Builtin(f, bi::variable_struct_set, nullptr, f.arg(0), name, value);
    }
    f.line(5);
    return Return(f, f.arg(0));
}
