// Script asset lib_layers: the first element of a kind on a layer.
#include "qvl.h"

RValue* qvl_GlobalScript_lib_layers(QVL_PARAMS) {
    CompiledFrame f("qvl_GlobalScript_lib_layers", self, other, result, argc, args, 0);
    f.line(1);
    BindMethod(gv::layer_get_element_ids_fixed, qvl_Script_layer_get_element_ids_fixed);
    return result;
}

// layer_get_element_ids_fixed(layer, kind = 5): the first element of the layer (id or name),
// in layer_get_all_elements' order, whose type is kind (5: a tilemap); -1 when none is.
RValue* qvl_Script_layer_get_element_ids_fixed(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_layer_get_element_ids_fixed", self, other, result, argc, args, 2);
    Local tilemap(5.0);
    Default(f, 1, tilemap);
    Local elements, length, index(0.0), element, type, none(-1.0);
    f.line(1);
    Builtin(f, bi::layer_get_all_elements, &elements.v, f.arg(0));
    for (;; Value_Increment(&index.v)) {
        f.line(2);
        Builtin(f, bi::array_length, &length.v, elements);
        if (!Value_Less(&index.v, &length.v)) break;
        Element_Get(elements, Value_AsInt32(&index.v), element);
        f.line(3);
        Builtin(f, bi::layer_get_element_type, &type.v, element);
        if (Value_Equals(&type.v, &f.arg(1))) return Return(f, element);
    }
    f.line(4);
    return Return(f, none);
}
