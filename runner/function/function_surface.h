// The surface built-ins: surface_* (tables, targets, pixels, copies, saving), screen_save,
// screen_save_part and draw_surface*. Main thread only.
#pragma once

// Registers the 32 surface and surface-drawing built-ins, in their table order.
void Surface_Register();
// Registers screen_save and screen_save_part (their place in the table is elsewhere).
void Surface_RegisterScreenSave();
