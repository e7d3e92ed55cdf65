// Script asset vexGlitch: the library that drives the full-screen glitch shader (shader 21).
// It looks the shader's uniforms up once per run, builds a 256 x 256 noise texture from a
// 64-bit xorshift generator, and on activation makes the shader current with the noise, three
// fresh random values, the target size and the time. The fifteen effect parameters each have
// a setter that writes straight into the current shader (nothing is kept here); the presets
// are in vexGlitch_presets.cpp, the capitalised wrappers and the setters' check in
// vexGlitch_inline.cpp.
#include <cmath>
#include <cstdint>

#include "qvl.h"
#include "vexglitch.h"

namespace {

constexpr double kGlitchShader = 21;
constexpr int32_t kNoiseSide = 256;
constexpr int32_t kNoiseBytes = kNoiseSide * kNoiseSide * 4;
constexpr int32_t kNoiseValues = kNoiseBytes / 8;
constexpr double kBufferFixed = 0;
constexpr double kBufferU64 = 12;
constexpr double kTimeWrap = 5184000;  // a day in sixtieths of a second
constexpr double kLeast = 0.000001;    // the shader divides by these two

// The uniform and sampler names, in the order of the table's entries.
constexpr const char* kUniformNames[vexglitch::kEntries] = {
    "lineSpeed",    "lineShift",   "lineResolution",   "lineVertShift", "lineDrift",
    "jumbleSpeed",  "jumbleShift", "jumbleResolution", "jumbleness",    "dispersion",
    "channelShift", "noiseLevel",  "shakiness",        "rngSeed",       "intensity",
    "time",         "resolution",  "noiseTexture",     "randomValues"};

bool NoiseSpriteExists(CompiledFrame& f) {
    Local sprite, exists;
    Global_Get(gv::vexGlitchNoiseSprite, sprite.v);
    if (IsUndefined(sprite.v)) return false;
    return Value_AsBool(Builtin(f, bi::sprite_exists, &exists.v, sprite));
}

// The next value of the generator: x ^= x << 13, x ^= x >> 7 (the sign copied in), x ^= x << 17,
// in 64-bit two's complement with the bits shifted out at the left dropped.
int64_t Xorshift(int64_t x) {
    x ^= static_cast<int64_t>(static_cast<uint64_t>(x) << 13);
    x ^= x >> 7;
    x ^= static_cast<int64_t>(static_cast<uint64_t>(x) << 17);
    return x;
}

// The noise sprite: 32,768 generator values, eight bytes each least significant first, copied
// row by row into a 256 x 256 surface that becomes a one-frame sprite.
void BuildNoise(CompiledFrame& f) {
    Local seed, buffer, surface, sprite, value, no;
    Value_SetBool(&no.v, false);
    f.line(1);
    Builtin(f, bi::random_get_seed, &seed.v);
    int64_t state = static_cast<int64_t>(std::max(1.0, Value_AsReal(&seed.v)));
    f.line(2);
    Builtin(f, bi::buffer_create, &buffer.v, kNoiseBytes, kBufferFixed, 1.0);
    f.line(3);
    for (int32_t i = 0; i < kNoiseValues; ++i) {
        state = Xorshift(state);
        Value_SetInt64(&value.v, state);
        Builtin(f, bi::buffer_write, nullptr, buffer, kBufferU64, value);
    }
    f.line(4);
    Builtin(f, bi::surface_create, &surface.v, kNoiseSide, kNoiseSide);
    Builtin(f, bi::buffer_set_surface, nullptr, buffer, surface, 0.0);
    f.line(5);
    Builtin(f, bi::sprite_create_from_surface, &sprite.v, surface, 0.0, 0.0, kNoiseSide, kNoiseSide, no, no,
            0.0, 0.0);
    Global_Set(gv::vexGlitchNoiseSprite, sprite);
    f.line(6);
    Builtin(f, bi::surface_free, nullptr, surface);
    Builtin(f, bi::buffer_delete, nullptr, buffer);
}

// The handle of table entry i, or undefined while there is no table.
RValue* Entry(int32_t i, Local& out) {
    Local table;
    Global_Get(gv::vexGlitchUniform, table.v);
    Value_SetUndefined(&out.v);
    if (Value_Kind(&table.v) == VALUE_ARRAY && table.v.arr->length > i) Element_Get(table.v, i, out.v);
    return &out.v;
}

// The setters' common path: the check (a warning when the glitch shader is not current),
// then the values to the entry's uniform. Without a table nothing is written.
template <typename... V>
void Write(CompiledFrame& f, int32_t entry, const char* key, V... values) {
    f.line(1);
    Local warning_key;
    Value_SetString(&warning_key.v, key);
    Script(f, qvl_Script_assert_vexglitch_activated, nullptr, warning_key);
    f.line(2);
    Local handle;
    if (IsUndefined(*Entry(entry, handle))) return;
    Builtin(f, bi::shader_set_uniform_f, nullptr, handle, values...);
}

// A one-value setter: |v|, raised to `least` where the shader divides by it.
RValue* SetAbs(CompiledFrame& f, int32_t entry, const char* key, double least = 0) {
    const double v = Value_GetReal(&f.arg(0));
    Write(f, entry, key, std::max(least, std::fabs(v)));
    return f.result;
}

}  // namespace

RValue* qvl_GlobalScript_vexGlitch(QVL_PARAMS) {
    CompiledFrame f("qvl_GlobalScript_vexGlitch", self, other, result, argc, args, 0);
    f.line(1);
    BindMethod(gv::vexglitch_init, qvl_Script_vexglitch_init);
    BindMethod(gv::vexglitch_activate, qvl_Script_vexglitch_activate);
    BindMethod(gv::vexglitch_config_preset, qvl_Script_vexglitch_config_preset);
    BindMethod(gv::vexglitch_config, qvl_Script_vexglitch_config);
    BindMethod(gv::vexglitch_config_zero, qvl_Script_vexglitch_config_zero);
    BindMethod(gv::vexglitch_set_resolution_of_gui, qvl_Script_vexglitch_set_resolution_of_gui);
    BindMethod(gv::vexglitch_set_resolution_of_application_surface,
               qvl_Script_vexglitch_set_resolution_of_application_surface);
    BindMethod(gv::vexglitch_set_time, qvl_Script_vexglitch_set_time);
    BindMethod(gv::vexglitch_set_intensity, qvl_Script_vexglitch_set_intensity);
    BindMethod(gv::vexglitch_set_line_shift, qvl_Script_vexglitch_set_line_shift);
    BindMethod(gv::vexglitch_set_line_speed, qvl_Script_vexglitch_set_line_speed);
    BindMethod(gv::vexglitch_set_line_resolution, qvl_Script_vexglitch_set_line_resolution);
    BindMethod(gv::vexglitch_set_line_vertical_shift, qvl_Script_vexglitch_set_line_vertical_shift);
    BindMethod(gv::vexglitch_set_noise_level, qvl_Script_vexglitch_set_noise_level);
    BindMethod(gv::vexglitch_set_jumbleness, qvl_Script_vexglitch_set_jumbleness);
    BindMethod(gv::vexglitch_set_jumble_speed, qvl_Script_vexglitch_set_jumble_speed);
    BindMethod(gv::vexglitch_set_jumble_resolution, qvl_Script_vexglitch_set_jumble_resolution);
    BindMethod(gv::vexglitch_set_jumble_shift, qvl_Script_vexglitch_set_jumble_shift);
    BindMethod(gv::vexglitch_set_channel_shift, qvl_Script_vexglitch_set_channel_shift);
    BindMethod(gv::vexglitch_set_rng_seed, qvl_Script_vexglitch_set_rng_seed);
    BindMethod(gv::vexglitch_set_shakiness, qvl_Script_vexglitch_set_shakiness);
    BindMethod(gv::vexglitch_set_channel_dispersion, qvl_Script_vexglitch_set_channel_dispersion);
    BindMethod(gv::vexglitch_set_line_drift, qvl_Script_vexglitch_set_line_drift);
    BindMethod(gv::vexglitch_set_resolution, qvl_Script_vexglitch_set_resolution);
    return result;
}

// vexglitch_init(): the uniform table and the noise sprite, once per run (again only if the
// sprite has been deleted). A shader that did not compile is reported once per run rather
// than at every activation, and leaves both missing.
RValue* qvl_Script_vexglitch_init(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_vexglitch_init", self, other, result, argc, args, 0);
    Local compiled, reported, table, handle, name;
    f.line(1);
    if (NoiseSpriteExists(f)) return result;
    f.line(2);
    if (!Value_AsBool(Builtin(f, bi::shader_is_compiled, &compiled.v, kGlitchShader))) {
        Global_Get(gv::vexGlitchCompileReported, reported.v);
        if (IsUndefined(reported.v) || !Value_AsBool(&reported.v))
            Builtin(f, bi::show_debug_message, nullptr,
                    "vexGlitch failed to compile, the effect will not be visible.");
        Global_Set(gv::vexGlitchCompileReported, SetBool(reported, true));
        return result;
    }
    f.line(3);
    Builtin(f, bi::array_create, &table.v, vexglitch::kEntries, 0.0);
    for (int32_t i = 0; i < vexglitch::kEntries; ++i) {
        Value_SetString(&name.v, kUniformNames[i]);
        Builtin(f, i == vexglitch::noiseTexture ? bi::shader_get_sampler_index : bi::shader_get_uniform,
                &handle.v, kGlitchShader, name);
        Element_Set(table.v, i, handle.v);
    }
    Global_Set(gv::vexGlitchUniform, table);
    f.line(4);
    BuildNoise(f);
    return result;
}

// vexglitch_activate(width, height): the glitch shader current with its noise (repeating,
// unfiltered), three random values, the size (the application surface's unless both are
// given) and the time. Answers whether the shader is active: false when it could not be
// set up, so the caller can leave its pass out.
RValue* qvl_Script_vexglitch_activate(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_vexglitch_activate", self, other, result, argc, args, 2);
    Local stage, sprite, texture, r[3], now, yes, no;
    Value_SetBool(&yes.v, true);
    Value_SetBool(&no.v, false);
    f.line(1);
    Script(f, qvl_Script_vexglitch_init, nullptr);
    if (!NoiseSpriteExists(f)) return ReturnBool(f, false);
    f.line(2);
    Builtin(f, bi::shader_set, nullptr, kGlitchShader);
    f.line(3);
    Entry(vexglitch::noiseTexture, stage);
    Builtin(f, bi::gpu_set_tex_repeat_ext, nullptr, stage, yes);
    Builtin(f, bi::gpu_set_tex_filter_ext, nullptr, stage, no);
    f.line(4);
    Global_Get(gv::vexGlitchNoiseSprite, sprite.v);
    Builtin(f, bi::sprite_get_texture, &texture.v, sprite, 0.0);
    Builtin(f, bi::texture_set_stage, nullptr, stage, texture);
    f.line(5);
    for (Local& value : r) Builtin(f, bi::random, &value.v, 1.0);
    Local handle;
    if (!IsUndefined(*Entry(vexglitch::randomValues, handle)))
        Builtin(f, bi::shader_set_uniform_f, nullptr, handle, r[0], r[1], r[2]);
    f.line(6);
    if (IsUndefined(f.arg(0)) || IsUndefined(f.arg(1)))
        Script(f, qvl_Script_vexglitch_set_resolution_of_application_surface, nullptr);
    else
        Script(f, qvl_Script_vexglitch_set_resolution, nullptr, f.arg(0), f.arg(1));
    f.line(7);
    BuiltinGlobal_Get(mv::current_time, now.v);
    Script(f, qvl_Script_vexglitch_set_time, nullptr, now.Real() * 0.06);
    return ReturnBool(f, true);
}

// vexglitch_config(line_shift, line_speed, line_resolution, line_drift, line_vertical_shift,
// jumbleness, jumble_speed, jumble_resolution, jumble_shift, noise_level, channel_shift,
// channel_dispersion, shakiness, intensity, rng_seed): the fifteen setters in that order.
RValue* qvl_Script_vexglitch_config(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_vexglitch_config", self, other, result, argc, args, 15);
    f.line(1);
    const CompiledFunction setters[15] = {qvl_Script_vexglitch_set_line_shift,
                                          qvl_Script_vexglitch_set_line_speed,
                                          qvl_Script_vexglitch_set_line_resolution,
                                          qvl_Script_vexglitch_set_line_drift,
                                          qvl_Script_vexglitch_set_line_vertical_shift,
                                          qvl_Script_vexglitch_set_jumbleness,
                                          qvl_Script_vexglitch_set_jumble_speed,
                                          qvl_Script_vexglitch_set_jumble_resolution,
                                          qvl_Script_vexglitch_set_jumble_shift,
                                          qvl_Script_vexglitch_set_noise_level,
                                          qvl_Script_vexglitch_set_channel_shift,
                                          qvl_Script_vexglitch_set_channel_dispersion,
                                          qvl_Script_vexglitch_set_shakiness,
                                          qvl_Script_vexglitch_set_intensity,
                                          qvl_Script_vexglitch_set_rng_seed};
    for (int i = 0; i < 15; ++i) Script(f, setters[i], nullptr, f.arg(i));
    return result;
}

// vexglitch_config_zero(): every parameter 0 (line resolution and rng seed at their least).
RValue* qvl_Script_vexglitch_config_zero(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_vexglitch_config_zero", self, other, result, argc, args, 0);
    f.line(1);
    return Script(f, qvl_Script_vexglitch_config, nullptr, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0,
                  0.0, 0.0, 0.0, 0.0, 0.0);
}

// ---- Setters ---------------------------------------------------------------------------------

RValue* qvl_Script_vexglitch_set_resolution_of_gui(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_vexglitch_set_resolution_of_gui", self, other, result, argc, args, 0);
    Local w, h;
    Builtin(f, bi::display_get_gui_width, &w.v);
    Builtin(f, bi::display_get_gui_height, &h.v);
    Write(f, vexglitch::resolution, "vexGlitch.resolution", w.Real(), h.Real());
    return result;
}

// Nothing at all, the warning included, while the application surface does not exist.
RValue* qvl_Script_vexglitch_set_resolution_of_application_surface(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_vexglitch_set_resolution_of_application_surface", self, other, result, argc,
                    args, 0);
    Local surface, exists, w, h;
    BuiltinGlobal_Get(mv::application_surface, surface.v);
    if (!Value_AsBool(Builtin(f, bi::surface_exists, &exists.v, surface))) return result;
    Builtin(f, bi::surface_get_width, &w.v, surface);
    Builtin(f, bi::surface_get_height, &h.v, surface);
    Write(f, vexglitch::resolution, "vexGlitch.resolution", w.Real(), h.Real());
    return result;
}

RValue* qvl_Script_vexglitch_set_resolution(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_vexglitch_set_resolution", self, other, result, argc, args, 2);
    const double w = Value_GetReal(&f.arg(0)), h = Value_GetReal(&f.arg(1));
    Write(f, vexglitch::resolution, "vexGlitch.resolution", std::fabs(w), std::fabs(h));
    return result;
}

// The time wraps once a day (the remainder keeps the sign of t), so it stays exact as a float.
RValue* qvl_Script_vexglitch_set_time(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_vexglitch_set_time", self, other, result, argc, args, 1);
    const double t = Value_GetReal(&f.arg(0));
    Write(f, vexglitch::time, "vexGlitch.time", std::fmod(t, kTimeWrap));
    return result;
}

#define VEXGLITCH_SETTER(fn, entry, key, least)                                               \
    RValue* qvl_Script_vexglitch_set_##fn(QVL_PARAMS) {                                       \
        CompiledFrame f("qvl_Script_vexglitch_set_" #fn, self, other, result, argc, args, 1); \
        return SetAbs(f, vexglitch::entry, key, least);                                       \
    }
VEXGLITCH_SETTER(intensity, intensity, "vexGlitch.intensity", 0)
VEXGLITCH_SETTER(line_shift, lineShift, "vexGlitch.lineShift", 0)
VEXGLITCH_SETTER(line_speed, lineSpeed, "vexGlitch.lineSpeed", 0)
VEXGLITCH_SETTER(line_resolution, lineResolution, "vexGlitch.lineResolution", kLeast)
VEXGLITCH_SETTER(line_vertical_shift, lineVertShift, "vexGlitch.lineVertShift", 0)
VEXGLITCH_SETTER(line_drift, lineDrift, "vexGlitch.lineDrift", 0)
VEXGLITCH_SETTER(noise_level, noiseLevel, "vexGlitch.noiseLevel", 0)
VEXGLITCH_SETTER(jumbleness, jumbleness, "vexGlitch.jumbleness", 0)
VEXGLITCH_SETTER(jumble_speed, jumbleSpeed, "vexGlitch.jumbleSpeed", 0)
VEXGLITCH_SETTER(jumble_resolution, jumbleResolution, "vexGlitch.jumbleResolution", 0)
VEXGLITCH_SETTER(jumble_shift, jumbleShift, "vexGlitch.jumbleShift", 0)
VEXGLITCH_SETTER(channel_shift, channelShift, "vexGlitch.channelShift", 0)
VEXGLITCH_SETTER(channel_dispersion, dispersion, "vexGlitch.dispersion", 0)
VEXGLITCH_SETTER(shakiness, shakiness, "vexGlitch.shakiness", 0)
VEXGLITCH_SETTER(rng_seed, rngSeed, "vexGlitch.rngSeed", kLeast)
#undef VEXGLITCH_SETTER
