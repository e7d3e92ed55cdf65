// The particle built-ins: the part_type_* setters, the system, particle and emitter
// operations, and the three ready-made effect built-ins. Bad indices do nothing (lookups
// answer -1 or 0); argument type errors come from the argument checks.
#pragma once

// Registers the particle built-ins in their fixed order (the "Particle.." group).
void Particle_RegisterFunctions();
