// Script asset vexGlitch_inline: the glitch library's compatibility layer. The setters'
// check that the glitch shader is current, and a capitalised wrapper for every library
// function that passes a fixed number of arguments on (a missing one as undefined) and
// returns nothing.
#include "qvl.h"

namespace {

// Held as a double and cast to int32_t for the comparison in the check below.
constexpr double kGlitchShader = 21;

// A wrapper's body: fn with the frame's first n arguments.
RValue* Forward(CompiledFrame& f, CompiledFunction fn, int n) {
    // Fifteen slots fit the largest n in the wrapper list, config's. Nothing here checks n, so a
    // wrapper with more arguments needs a larger array first, or the loop writes past its end.
    RValue* passed[15];
    // The array holds the addresses of the frame's argument slots, so fn works on those slots and
    // not on copies made here. Arguments beyond n are dropped.
    for (int i = 0; i < n; ++i) passed[i] = &f.argRef(i);
    // With nullptr as the result slot and fn's return value ignored, whatever fn hands back is
    // lost; the wrapper returns its own frame's result. For n = 0 no element of passed is set, and
    // the count of 0 goes along with it.
    fn(f.self, f.other, nullptr, n, passed);
    return f.result;
}

}  // namespace

// Ties the gv:: entries to their functions: the shader check first, then the capitalised wrappers
// in the order of the macro list at the end. A new wrapper needs a line here as well as one in
// that list.
RValue* qvl_GlobalScript_vexGlitch_inline(QVL_PARAMS) {
    CompiledFrame f("qvl_GlobalScript_vexGlitch_inline", self, other, result, argc, args, 0);
    f.line(1);
    BindMethod(gv::assert_vexglitch_activated, qvl_Script_assert_vexglitch_activated);
    BindMethod(gv::VexGlitch_init, qvl_Script_VexGlitch_init);
    BindMethod(gv::VexGlitch_activate, qvl_Script_VexGlitch_activate);
    BindMethod(gv::VexGlitch_config_preset, qvl_Script_VexGlitch_config_preset);
    BindMethod(gv::VexGlitch_config, qvl_Script_VexGlitch_config);
    BindMethod(gv::VexGlitch_config_zero, qvl_Script_VexGlitch_config_zero);
    BindMethod(gv::VexGlitch_set_resolution_of_gui, qvl_Script_VexGlitch_set_resolution_of_gui);
    BindMethod(gv::VexGlitch_set_resolution_of_application_surface,
               qvl_Script_VexGlitch_set_resolution_of_application_surface);
    BindMethod(gv::VexGlitch_set_time, qvl_Script_VexGlitch_set_time);
    BindMethod(gv::VexGlitch_set_intensity, qvl_Script_VexGlitch_set_intensity);
    BindMethod(gv::VexGlitch_set_line_shift, qvl_Script_VexGlitch_set_line_shift);
    BindMethod(gv::VexGlitch_set_line_speed, qvl_Script_VexGlitch_set_line_speed);
    BindMethod(gv::VexGlitch_set_line_resolution, qvl_Script_VexGlitch_set_line_resolution);
    BindMethod(gv::VexGlitch_set_line_vertical_shift, qvl_Script_VexGlitch_set_line_vertical_shift);
    BindMethod(gv::VexGlitch_set_noise_level, qvl_Script_VexGlitch_set_noise_level);
    BindMethod(gv::VexGlitch_set_jumbleness, qvl_Script_VexGlitch_set_jumbleness);
    BindMethod(gv::VexGlitch_set_jumble_speed, qvl_Script_VexGlitch_set_jumble_speed);
    BindMethod(gv::VexGlitch_set_jumble_resolution, qvl_Script_VexGlitch_set_jumble_resolution);
    BindMethod(gv::VexGlitch_set_jumble_shift, qvl_Script_VexGlitch_set_jumble_shift);
    BindMethod(gv::VexGlitch_set_channel_shift, qvl_Script_VexGlitch_set_channel_shift);
    BindMethod(gv::VexGlitch_set_rng_seed, qvl_Script_VexGlitch_set_rng_seed);
    BindMethod(gv::VexGlitch_set_shakiness, qvl_Script_VexGlitch_set_shakiness);
    BindMethod(gv::VexGlitch_set_channel_dispersion, qvl_Script_VexGlitch_set_channel_dispersion);
    BindMethod(gv::VexGlitch_set_line_drift, qvl_Script_VexGlitch_set_line_drift);
    BindMethod(gv::VexGlitch_set_resolution, qvl_Script_VexGlitch_set_resolution);
    return result;
}

// assert_vexglitch_activated(key): a warning naming key when the glitch shader is not the
// current shader; nothing is raised.
RValue* qvl_Script_assert_vexglitch_activated(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_assert_vexglitch_activated", self, other, result, argc, args, 1);
    Local current, text;
    f.line(1);
    Builtin(f, bi::shader_current, &current.v);
    // The usual case ends here, before any text is built.
    if (Value_EqualsInt(&current.v, static_cast<int32_t>(kGlitchShader))) return result;
    // The message is built in two steps around the key: "intensity" gives "ERROR: attempting to
    // set intensity while the shader is not active!".
    Add(text, Local("ERROR: attempting to set ").v, f.arg(0));
    // text is both the left operand and the destination, so this has to follow the first Add.
    Add(text, text.v, Local(" while the shader is not active!").v);
    // After the message the function returns normally, with the same result pointer as when the
    // shader is current, so a caller can't tell the two cases apart and carries on.
    Builtin(f, bi::show_debug_message, nullptr, text);
    return result;
}

// Pastes fn into two names that differ just in case: set_time with 1 defines
// qvl_Script_VexGlitch_set_time, which forwards to qvl_Script_vexglitch_set_time. n serves both as
// the frame's argument count and as the number passed on, so the two can't drift apart.
#define VEXGLITCH_WRAPPER(fn, n)                                                          \
    RValue* qvl_Script_VexGlitch_##fn(QVL_PARAMS) {                                       \
        CompiledFrame f("qvl_Script_VexGlitch_" #fn, self, other, result, argc, args, n); \
        f.line(1);                                                                        \
        return Forward(f, qvl_Script_vexglitch_##fn, n);                                  \
    }
// The second number has to match the parameters the lowercase function takes: too small a number
// silently drops the last ones.
VEXGLITCH_WRAPPER(init, 0)
VEXGLITCH_WRAPPER(activate, 2)
VEXGLITCH_WRAPPER(config_preset, 1)
VEXGLITCH_WRAPPER(config, 15)
VEXGLITCH_WRAPPER(config_zero, 0)
VEXGLITCH_WRAPPER(set_resolution_of_gui, 0)
VEXGLITCH_WRAPPER(set_resolution_of_application_surface, 0)
VEXGLITCH_WRAPPER(set_time, 1)
VEXGLITCH_WRAPPER(set_intensity, 1)
VEXGLITCH_WRAPPER(set_line_shift, 1)
VEXGLITCH_WRAPPER(set_line_speed, 1)
VEXGLITCH_WRAPPER(set_line_resolution, 1)
VEXGLITCH_WRAPPER(set_line_vertical_shift, 1)
VEXGLITCH_WRAPPER(set_noise_level, 1)
VEXGLITCH_WRAPPER(set_jumbleness, 1)
VEXGLITCH_WRAPPER(set_jumble_speed, 1)
VEXGLITCH_WRAPPER(set_jumble_resolution, 1)
VEXGLITCH_WRAPPER(set_jumble_shift, 1)
VEXGLITCH_WRAPPER(set_channel_shift, 1)
VEXGLITCH_WRAPPER(set_rng_seed, 1)
VEXGLITCH_WRAPPER(set_shakiness, 1)
VEXGLITCH_WRAPPER(set_channel_dispersion, 1)
VEXGLITCH_WRAPPER(set_line_drift, 1)
VEXGLITCH_WRAPPER(set_resolution, 2)
#undef VEXGLITCH_WRAPPER
