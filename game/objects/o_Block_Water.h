// What the water body's events share: its surface line and the surface splash (sound,
// droplets, a spray strip), which the player, enemies and debris all make the same way.
#pragma once

#include "qvl.h"

namespace water {

// The pool's surface line: y + y_off (y_off is its bob).
double SurfaceLine(QBObjectBase* pool);

// The splash at horizontal position px: the splash sound at gain and pitch, `droplets`
// droplets over a 24-pixel gaussian strip 4 to 6 pixels below the surface line, and `spray`
// surface spray on a flat 16-pixel strip 5 pixels below it, all in the pool's own system.
void Splash(CompiledFrame& f, double px, double droplets, double spray, double gain, double pitch);

// qvl_Script_particles_set_value(n): a count scaled by the particle-amount setting.
double Scaled(CompiledFrame& f, double n);
double IRand(CompiledFrame& f, double a, double b);
double Rand(CompiledFrame& f, double a, double b);

}  // namespace water
