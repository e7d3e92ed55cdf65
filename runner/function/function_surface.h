// The surface built-ins: surface_* (tables, targets, pixels, copies, saving), screen_save,
// screen_save_part and draw_surface*. Main thread only.
#pragma once

// Registers the surface, screen-save and surface-drawing built-ins.
void Surface_Register();
