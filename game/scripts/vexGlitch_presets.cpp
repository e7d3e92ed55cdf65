// Script asset vexGlitch (the presets): five stored combinations of the glitch shader's
// fifteen effect parameters. Any other number zeroes them all.
#include "qvl.h"

namespace {

// One preset's values, in the order the setters are called.
struct Preset {
    // kPresets fills these by position, so moving a field without moving its column would send
    // values to the wrong setter, and the compiler would not notice, since they are doubles
    // throughout.
    double intensity, line_shift, line_speed, line_resolution, line_drift, line_vertical_shift, noise_level,
        jumbleness, jumble_speed, jumble_resolution, jumble_shift, channel_shift, dispersion, shakiness,
        rng_seed;
};

// The row's position is the preset's number, 0 to 4. In row 1, for instance, the second value,
// 0.011, is line_shift and the last, 30, is rng_seed.
constexpr Preset kPresets[5] = {
    {1, 0.004, 0.01, 1, 0.1, 0, 0.5, 0.2, 0.166667, 0.23333333, 0.16, 0.004, 0.0025, 0.5, 0},
    {1, 0.011, 0.166667, 0.42, 0.249702, 0.713333, 0.94, 0.273333, 0, 0.07333333, 0.626667, 0.003333, 0,
     1.733333, 30},
    {1, 0.001667, 0.020397, 1.14538, 0.212783, 0.125946, 1, 0.66, 0, 0.2, 0.673333, 0.012, 0.063333, 3.933333,
     48.294403},
    {1, 0.001333, 0.023333, 2.16, 0.573333, 0.326667, 1, 0.66, 0, 0.24, 0.04, 0.000667, 0.003333, 2.466667,
     0},
    {1, 0.001333, 0.25, 1.66, 0.493333, 0.74, 0.353333, 0.3, 25, 0.1, 0.086667, 0.034667, 0.02, 2.266667,
     48.666667},
};

}  // namespace

// vexglitch_config_preset(preset): the preset whose number equals the argument (within the
// runtime's tolerance, so 2.000005 is preset 2), else vexglitch_config_zero().
RValue* qvl_Script_vexglitch_config_preset(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_vexglitch_config_preset", self, other, result, argc, args, 1);
    f.line(1);
    const Preset* chosen = nullptr;
    // Stops at the first match: for 3 it compares 0, 1, 2 and 3, then leaves with the fourth row.
    // An undefined argument skips the comparisons altogether and so ends in the zeroing branch, as
    // 7 or -1 does. The bound 5 has to follow the size of kPresets.
    for (int64_t n = 0; n < 5 && chosen == nullptr && !IsUndefined(f.arg(0)); ++n)
        if (Value_EqualsInt64(&f.arg(0), n)) chosen = &kPresets[n];
    if (chosen == nullptr) {
        f.line(3);
        // The return value of the zeroing function is passed on as this function's own.
        return Script(f, qvl_Script_vexglitch_config_zero, nullptr);
    }
    f.line(2);
    const Preset& p = *chosen;
    // One setter call per field, zeros included, so no parameter keeps a value from a preset
    // chosen earlier. A field added to Preset has no effect until it gets a call here.
    Script(f, qvl_Script_vexglitch_set_intensity, nullptr, p.intensity);
    Script(f, qvl_Script_vexglitch_set_line_shift, nullptr, p.line_shift);
    Script(f, qvl_Script_vexglitch_set_line_speed, nullptr, p.line_speed);
    Script(f, qvl_Script_vexglitch_set_line_resolution, nullptr, p.line_resolution);
    Script(f, qvl_Script_vexglitch_set_line_drift, nullptr, p.line_drift);
    Script(f, qvl_Script_vexglitch_set_line_vertical_shift, nullptr, p.line_vertical_shift);
    Script(f, qvl_Script_vexglitch_set_noise_level, nullptr, p.noise_level);
    Script(f, qvl_Script_vexglitch_set_jumbleness, nullptr, p.jumbleness);
    Script(f, qvl_Script_vexglitch_set_jumble_speed, nullptr, p.jumble_speed);
    Script(f, qvl_Script_vexglitch_set_jumble_resolution, nullptr, p.jumble_resolution);
    Script(f, qvl_Script_vexglitch_set_jumble_shift, nullptr, p.jumble_shift);
    Script(f, qvl_Script_vexglitch_set_channel_shift, nullptr, p.channel_shift);
    Script(f, qvl_Script_vexglitch_set_channel_dispersion, nullptr, p.dispersion);
    Script(f, qvl_Script_vexglitch_set_shakiness, nullptr, p.shakiness);
    Script(f, qvl_Script_vexglitch_set_rng_seed, nullptr, p.rng_seed);
    return result;
}
