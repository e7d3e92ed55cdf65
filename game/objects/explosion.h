// What the members of the explosion family differ in: the sound their Alarm 0 plays (once,
// from the explosion's own emitter, unless it was made silent) and the speed of their
// animation, which follows the game's time speed. The parent o_vfx_explotion_13x13 holds the
// rest (emitter, removal when the animation would wrap, emitter freed on any removal).
#pragma once

#include "qvl.h"

namespace explosion {

struct Member {
    double sound;
    double gain;
    double pitchLow, pitchHigh;
    double animation;  // image_speed at time speed 1
};

void Alarm0(CompiledFrame& f, const Member& m);
void Step(CompiledFrame& f, const Member& m);

}  // namespace explosion
