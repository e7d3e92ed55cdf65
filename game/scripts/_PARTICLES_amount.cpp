// Script asset _PARTICLES (the amount part): particle counts scaled by the player's particle
// setting, so every burst of the game thins out together.
#include <cmath>

#include "qvl.h"

// particles_set_value(n): n x Settings.VISUAL.particles, raised to the next whole number.
RValue* qvl_Script_particles_set_value(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_particles_set_value", self, other, result, argc, args, 1);
    Local amount, scaled;
    f.line(1);
    Script(f, qvl_Script_game_get_settings, &amount.v, "VISUAL", "particles");
    Mul(scaled, f.arg(0), amount);
    return Builtin(f, bi::ceil, result, scaled);
}
