// Script asset lib_images: animation frame stepping.
#include "qvl.h"

RValue* qvl_GlobalScript_lib_images(QVL_PARAMS) {
    CompiledFrame f("qvl_GlobalScript_lib_images", self, other, result, argc, args, 0);
    f.line(1);
    BindMethod(gv::image_loop_index, qvl_Script_image_loop_index);
    return result;
}

// image_loop_index(first, end, step): the calling instance's image_index + step, or first
// once that reaches the end frame (floor(next) >= end), so the end frame is never shown.
// Reads image_index only: the caller assigns the result.
RValue* qvl_Script_image_loop_index(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_image_loop_index", self, other, result, argc, args, 3);
    Local next, whole;
    f.line(1);
    Member_Get(f.self, mv::image_index, next);
    Add(next, next, f.arg(2));
    f.line(2);
    Builtin(f, bi::floor, &whole.v, next);
    return Return(f, Value_Less(&whole.v, &f.arg(1)) ? next.v : f.arg(0));
}
