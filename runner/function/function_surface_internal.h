// Shared between the surface built-in files.
#pragma once

// Registers the draw_surface* built-ins (after the surface built-ins).
void SurfaceDrawFunctions_Register();
