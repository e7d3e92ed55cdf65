// Script asset _OTHER_FUNCTIONS (outlines): the four-copy draw that a one-colour shader turns
// into a one-pixel outline. The asset's other outline and rectangle draws are not built.
#include "qvl.h"

// draw_sprite_cross(sprite, frame, x, y, xscale, yscale, colour, alpha): the frame drawn
// unrotated at (x + 1, y), (x, y + 1), (x - 1, y), (x, y - 1), in that order; the last four
// default to the caller's image_xscale, image_yscale, image_blend and image_alpha.
RValue* qvl_Script_draw_sprite_cross(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_draw_sprite_cross", self, other, result, argc, args, 8);
    Local at_x, at_y, shift;
    f.line(1);
    if (IsUndefined(f.arg(4))) Member_Get(f.self, mv::image_xscale, f.argRef(4));
    if (IsUndefined(f.arg(5))) Member_Get(f.self, mv::image_yscale, f.argRef(5));
    if (IsUndefined(f.arg(6))) Member_Get(f.self, mv::image_blend, f.argRef(6));
    if (IsUndefined(f.arg(7))) Member_Get(f.self, mv::image_alpha, f.argRef(7));
    f.line(2);
    for (int i = -1; i < 2; i += 2) {
        shift = static_cast<double>(i);
        Sub(at_x, f.arg(2), shift);
        Builtin(f, bi::draw_sprite_ext, nullptr, f.arg(0), f.arg(1), at_x, f.arg(3), f.arg(4), f.arg(5), 0.0,
                f.arg(6), f.arg(7));
        Sub(at_y, f.arg(3), shift);
        Builtin(f, bi::draw_sprite_ext, nullptr, f.arg(0), f.arg(1), f.arg(2), at_y, f.arg(4), f.arg(5), 0.0,
                f.arg(6), f.arg(7));
    }
    return result;
}
