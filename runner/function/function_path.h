// The path built-ins: the path asset built-ins (path_add, path_add_point ... path_shift), thin
// handlers over the path table and the path operations, each looking its path up first;
// draw_path; and the instance built-ins path_start and path_end. A handler on a missing
// path does nothing or returns its fixed value (-1 for most readers). Arguments a call
// leaves out read as a missing path, point -1, 0 and false.
//
// Main thread only.
#pragma once

// Adds the path asset built-ins to the built-in table (the asset registrar calls it).
void PathFunctions_Register();
// Adds draw_path (the drawing registrar calls it).
void PathFunctions_RegisterDraw();
// Adds path_start and path_end (the game registrar calls it).
void PathFunctions_RegisterInstance();
