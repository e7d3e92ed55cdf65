// The particle module's place in the runner's life: start-up (empty tables, the built-in
// shape textures, the step's update and the queued depth moves), and shutdown.
//
// Main thread only.
#pragma once

// Start-up ("Part Create Textures"): frees any types and systems, makes the built-in
// textures and installs the step's particle update and the depth-move handler.
void Particle_InstallServices();
// Shutdown: every system's particles and emitters, then the types, the systems, the
// effect state and the built-in textures.
void Particle_Shutdown();
