// Script asset _GUI_SCRIPTS: the GUI frame every screen-space element is laid out on, 384 x
// 216 units (16:9) times a scale, the finer scale GUI objects render part of their content
// at, and the panel background derived from the player's chosen colour.
#include <cmath>
#include <cstdint>
#include <limits>

#include "qvl.h"

namespace {

constexpr double kFrameWidth = 384;
constexpr double kFrameHeight = 216;
constexpr double kReferenceWidth = 768;       // GUI_get_scaled_value's lengths are given for it
constexpr double kFullscreenDivisor = 432;    // twice the frame's height
constexpr double kWindowedScale = 2;

// A product cut toward zero to a 32-bit integer, as the runner converts (saturating, so a
// huge colour component cannot overflow).
double Trunc32(double d) {
    if (std::isnan(d)) return 0;
    const double limit = std::numeric_limits<int32_t>::max();
    return std::trunc(std::fmax(-limit - 1, std::fmin(limit, d)));
}

}  // namespace

RValue* qvl_GlobalScript__GUI_SCRIPTS(QVL_PARAMS) {
    CompiledFrame f("qvl_GlobalScript__GUI_SCRIPTS", self, other, result, argc, args, 0);
    f.line(1);
    BindMethod(gv::GUI_init, qvl_Script_GUI_init);
    BindMethod(gv::GUI_get_bg_colour, qvl_Script_GUI_get_bg_colour);
    BindMethod(gv::GUI_get_size_fullscreen, qvl_Script_GUI_get_size_fullscreen);
    BindMethod(gv::GUI_get_scaled_value, qvl_Script_GUI_get_scaled_value);
    return result;
}

// GUI_init(scale = 1): the GUI layer is the frame times scale (the runner takes whole units,
// so 1.5 gives 576 x 324). Answers -4; no caller uses it.
RValue* qvl_Script_GUI_init(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_GUI_init", self, other, result, argc, args, 1);
    Local width, height;
    f.line(1);
    Default(f, 0, Local(1.0));
    f.line(2);
    Mul(width, Local(kFrameWidth), f.arg(0));
    Mul(height, Local(kFrameHeight), f.arg(0));
    Builtin(f, bi::display_set_gui_size, nullptr, width, height);
    return Return(f, Local(-4.0));
}

// GUI_get_size_fullscreen(): the window's height / 432 in fullscreen (a 1080-pixel window
// gives 2.5), else 2.
RValue* qvl_Script_GUI_get_size_fullscreen(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_GUI_get_size_fullscreen", self, other, result, argc, args, 0);
    Local settings, visual, fullscreen, height;
    f.line(1);
    Global_Get(gv::Settings, settings);
    Member_Get(Struct_Of(settings), mv::VISUAL, visual);
    Member_Get(Struct_Of(visual), mv::fullscreen, fullscreen);
    if (!fullscreen.Truthy()) return Return(f, Local(kWindowedScale));
    f.line(2);
    Builtin(f, bi::window_get_height, &height.v);
    return Return(f, Div(height, height, Local(kFullscreenDivisor)));
}

// GUI_get_scaled_value(value): a length given for a 768-unit-wide frame at the current scale,
// (384 x scale) x (value / 768).
RValue* qvl_Script_GUI_get_scaled_value(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_GUI_get_scaled_value", self, other, result, argc, args, 1);
    Local scale, part;
    f.line(1);
    Script(f, qvl_Script_GUI_get_size_fullscreen, &scale.v);
    Mul(scale, Local(kFrameWidth), scale);
    Div(part, f.arg(0), Local(kReferenceWidth));
    return Return(f, Mul(scale, scale, part));
}

// GUI_get_bg_colour(factor = 1): the player's colour times factor, unclamped (a component
// above 255 spills into the next channel). A negative factor takes its size with the red and
// blue components exchanged.
RValue* qvl_Script_GUI_get_bg_colour(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_GUI_get_bg_colour", self, other, result, argc, args, 1);
    Local colour, c;
    f.line(1);
    Default(f, 0, Local(1.0));
    f.line(2);
    if (!Value_LessInt(&f.arg(0), 0)) return Script(f, qvl_Script_player_get_color_dec, result, f.arg(0));
    const double factor = std::fabs(Value_AsReal(&f.arg(0)));
    Global_Get(gv::PLAYER_COLOR, colour);
    double component[3];
    for (int32_t k = 0; k < 3; ++k) {
        Element_Get(colour, 2 - k, c);
        component[k] = Trunc32(c.Real() * factor);
    }
    return Return(f, Local(component[0] + 256 * component[1] + 65536 * component[2]));
}
