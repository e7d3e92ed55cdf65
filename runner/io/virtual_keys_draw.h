// Drawing the shown on-screen virtual keys after the game tick: white rectangles in window
// pixels over the frame, each key's GUI rectangle mapped into the window rectangle the
// application surface was last drawn into. Nothing when no key is shown.
//
// Main thread only.
#pragma once

void VirtualKeys_Draw();
