// Drawing in back-buffer pixels (the on-screen virtual keys, the debug overlay): the room's
// view is set aside for a mapping of x, y straight to window pixels with depth, culling,
// lighting and fog off and blending on, and the debug font's page bound to the base texture
// stage; everything is put back at the end (the stage emptied).
//
// Main thread only; the two calls pair up and do not nest.
#pragma once

void ScreenSpace_Begin();
void ScreenSpace_End();
