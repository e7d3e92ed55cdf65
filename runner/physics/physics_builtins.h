// The physics built-in functions (98 names, registered in one group): world, fixture
// definitions, bodies, joints and liquid particles.
#pragma once

// Adds the physics built-ins in table order.
void Physics_RegisterFunctions();
