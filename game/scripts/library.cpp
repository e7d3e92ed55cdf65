// Library scripts the game's other scripts lean on: the index of a value in an array and the
// member names of a struct.
#include "qvl.h"

// array_find_index_by_value(array, value): the first index whose element equals value (the
// runtime's value equality), -1 when none does.
RValue* qvl_Script_array_find_index_by_value(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_array_find_index_by_value", self, other, result, argc, args, 2);
    Local length, element;
    f.line(1);
    Builtin(f, bi::array_length, &length.v, f.arg(0));
    for (int32_t i = 0; i < static_cast<int32_t>(length.Real()); ++i) {
        f.line(2);
        Element_Get(f.argRef(0), i, element);
        if (Value_Equals(&element.v, &f.arg(1))) {
            Value_SetReal(result, i);
            return result;
        }
    }
    f.line(3);
    Value_SetReal(result, -1);
    return result;
}

// struct_keys(struct): the array of the struct's member names.
RValue* qvl_Script_struct_keys(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_struct_keys", self, other, result, argc, args, 1);
    f.line(1);
    return Builtin(f, bi::variable_struct_get_names, result, f.arg(0));
}

// wrap(value, bound_a, bound_b = 0): value brought between the two bounds (in either order):
// above the larger it becomes value mod the larger, below the smaller it becomes the larger
// minus its absolute value, until it lies between them or cannot be compared.
RValue* qvl_Script_wrap(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_wrap", self, other, result, argc, args, 3);
    Local zero(0.0);
    Default(f, 2, zero);
    Local value, hi, lo, magnitude;
    f.line(1);
    const bool aIsHigher = Value_Greater(&f.arg(1), &f.arg(2));
    hi = aIsHigher ? f.arg(1) : f.arg(2);
    lo = aIsHigher ? f.arg(2) : f.arg(1);
    value = f.arg(0);
    for (;;) {
        f.line(2);
        if (Value_Greater(&value.v, &hi.v)) {
            Value_ModAssign(&value.v, &hi.v);
        } else if (Value_Less(&value.v, &lo.v)) {
            Builtin(f, bi::abs, &magnitude.v, value);
            Sub(value, hi, magnitude);
        } else {
            break;
        }
    }
    f.line(3);
    return Return(f, value);
}
