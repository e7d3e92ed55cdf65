// Script asset lib_arrays: filling, clearing and searching arrays, converting them to and
// from lists and structs, their text form and shuffling. A first argument that is no array
// has an undefined length, which no index is less than: the loops make no step.
#include "qvl.h"

RValue* qvl_GlobalScript_lib_arrays(QVL_PARAMS) {
    CompiledFrame f("qvl_GlobalScript_lib_arrays", self, other, result, argc, args, 0);
    f.line(1);
    BindMethod(gv::array_fill, qvl_Script_array_fill);
    BindMethod(gv::array_clear, qvl_Script_array_clear);
    BindMethod(gv::array_empty, qvl_Script_array_empty);
    BindMethod(gv::array_find_index_by_value, qvl_Script_array_find_index_by_value);
    BindMethod(gv::array_to_ds_list, qvl_Script_array_to_ds_list);
    BindMethod(gv::ds_list_to_array, qvl_Script_ds_list_to_array);
    BindMethod(gv::array_to_struct, qvl_Script_array_to_struct);
    BindMethod(gv::array_write, qvl_Script_array_write);
    BindMethod(gv::array_shuffle, qvl_Script_array_shuffle);
    return result;
}

namespace {

// True while index is below array_length(array), read again for every step.
bool IndexInArray(CompiledFrame& f, const RValue& array, const Local& index) {
    Local length;
    Builtin(f, bi::array_length, &length.v, array);
    return Value_Less(&index.v, &length.v);
}

}  // namespace

// array_fill(array, value): every element := value, written into the caller's own array
// (array_set: no copy on write).
RValue* qvl_Script_array_fill(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_array_fill", self, other, result, argc, args, 2);
    Local index(0.0);
    for (;; Value_Increment(&index.v)) {
        f.line(1);
        if (!IndexInArray(f, f.arg(0), index)) break;
        Builtin(f, bi::array_set, nullptr, f.arg(0), index, f.arg(1));
    }
    return result;
}

// array_clear(array): every element removed from the caller's own array.
RValue* qvl_Script_array_clear(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_array_clear", self, other, result, argc, args, 1);
    Local length;
    f.line(1);
    Builtin(f, bi::array_length, &length.v, f.arg(0));
    Builtin(f, bi::array_delete, nullptr, f.arg(0), 0.0, length);
    return result;
}

// array_empty(array): true when its length is 0 (false for a value that is no array).
RValue* qvl_Script_array_empty(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_array_empty", self, other, result, argc, args, 1);
    Local length;
    f.line(1);
    Builtin(f, bi::array_length, &length.v, f.arg(0));
    return ReturnBool(f, Value_EqualsInt(&length.v, 0));
}

// array_find_index_by_value(array, value): the first index whose element equals value (the
// runtime's ==, numbers within the epsilon), -1 when none does.
RValue* qvl_Script_array_find_index_by_value(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_array_find_index_by_value", self, other, result, argc, args, 2);
    Local index(0.0), element;
    for (;; Value_Increment(&index.v)) {
        f.line(1);
        if (!IndexInArray(f, f.arg(0), index)) break;
        f.line(2);
        Element_Get(f.argRef(0), Value_AsInt32(&index.v), element);
        if (Value_Equals(&element.v, &f.arg(1))) return Return(f, index);
    }
    f.line(3);
    Value_SetReal(result, -1);
    return result;
}

// array_to_ds_list(array): a new list holding the elements in order; the caller owns it.
RValue* qvl_Script_array_to_ds_list(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_array_to_ds_list", self, other, result, argc, args, 1);
    Local list, index(0.0), element;
    f.line(1);
    Builtin(f, bi::ds_list_create, &list.v);
    for (;; Value_Increment(&index.v)) {
        f.line(2);
        if (!IndexInArray(f, f.arg(0), index)) break;
        Element_Get(f.argRef(0), Value_AsInt32(&index.v), element);
        Builtin(f, bi::ds_list_set, nullptr, list, index, element);
    }
    f.line(3);
    return Return(f, list);
}

// ds_list_to_array(list): a new array of the list's entries in order.
RValue* qvl_Script_ds_list_to_array(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_ds_list_to_array", self, other, result, argc, args, 1);
    Local size, array, entry;
    f.line(1);
    Builtin(f, bi::ds_list_size, &size.v, f.arg(0));
    Builtin(f, bi::array_create, &array.v, size);
    const int32_t count = Value_AsInt32(&size.v);
    for (int32_t i = 0; i < count; ++i) {
        f.line(2);
        Builtin(f, bi::ds_list_find_value, &entry.v, f.arg(0), i);
        Element_Set(array, i, entry);
    }
    f.line(3);
    return Return(f, array);
}

// array_to_struct(array): a new struct whose member "0", "1", ... holds element 0, 1, ...
RValue* qvl_Script_array_to_struct(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_array_to_struct", self, other, result, argc, args, 1);
    Local record, index(0.0), element;
    f.line(1);
    Builtin(f, bi::json_parse, &record.v, "{}");  // a new empty struct
    for (;; Value_Increment(&index.v)) {
        f.line(2);
        if (!IndexInArray(f, f.arg(0), index)) break;
        Element_Get(f.argRef(0), Value_AsInt32(&index.v), element);
        Builtin(f, bi::variable_struct_set, nullptr, record, index, element);
    }
    f.line(3);
    return Return(f, record);
}

// array_write(array): "[" + the elements' texts joined by "," + "]"; top-level strings are
// put between double quotes (quotes inside them are not escaped), nothing else is added.
RValue* qvl_Script_array_write(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_array_write", self, other, result, argc, args, 1);
    Local length, text("["), element, is_string, quote("\""), none(""), comma(","), piece, close("]");
    f.line(1);
    Builtin(f, bi::array_length, &length.v, f.arg(0));
    Local index(0.0), last;
    for (; Value_Less(&index.v, &length.v); Value_Increment(&index.v)) {
        f.line(2);
        Sub(last, length, Local(1.0));
        Element_Get(f.argRef(0), Value_AsInt32(&index.v), element);
        Builtin(f, bi::is_string, &is_string.v, element);
        const RValue& q = is_string.Truthy() ? quote.v : none.v;
        const RValue& s = Value_Less(&index.v, &last.v) ? comma.v : none.v;
        Builtin(f, bi::string, &piece.v, element);
        Add(text, text, q);
        Add(text, text, piece);
        Add(text, text, q);
        Add(text, text, s);
    }
    f.line(3);
    return Return(f, Add(text, text, close));
}

// array_shuffle(array): ceil(length / 2) swaps of two positions drawn with irandom (either
// may be the other), written as ordinary element assignments: the array may be copied
// first, so the result is the array to use.
RValue* qvl_Script_array_shuffle(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_array_shuffle", self, other, result, argc, args, 1);
    Local length, half, top, index(0.0), a, b, kept, moved;
    f.line(1);
    Builtin(f, bi::array_length, &length.v, f.arg(0));
    Div(half, length, Local(2.0));
    Sub(top, length, Local(1.0));
    for (; Value_Less(&index.v, &half.v); Value_Increment(&index.v)) {
        f.line(2);
        Builtin(f, bi::irandom, &a.v, top);
        Builtin(f, bi::irandom, &b.v, top);
        f.line(3);
        Element_Get(f.argRef(0), Value_AsInt32(&a.v), kept);
        Element_Get(f.argRef(0), Value_AsInt32(&b.v), moved);
        Element_Set(f.argRef(0), Value_AsInt32(&a.v), moved);
        Element_Set(f.argRef(0), Value_AsInt32(&b.v), kept);
    }
    f.line(4);
    return Return(f, f.arg(0));
}
