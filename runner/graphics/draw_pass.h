// The drawing half of every frame: Pre Draw over the window, the room through its views
// (draw_room.h), Post Draw, then the three Draw GUI events in GUI coordinates and the
// cursor sprite. Draw events of instances on layers run layer by layer from the deepest,
// within each layer's shader and scripts; instances not on layers (rooms of the older
// runtime) run them in the event list's order.
//
// The room draws into the application surface while it is on (made, resized and freed
// here each frame), which is then drawn into the window, its aspect kept when the game
// asks. A surface target left set after Post Draw is a runtime error, and that frame's
// picture and GUI are not drawn.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "graphics_api/view.h"

// The whole pass for the current room (nothing without one).
void Run_Draw();
// Performs the draw event (type, subtype) for every visible, live instance whose object
// has it, layer by layer from the deepest, at each layer's depth.
void Draw_PerformEventAll(const ViewRect& view, int32_t type, int32_t subtype);
// As Draw_PerformEventAll without setting the depth; with clearFirst the window is cleared
// to the window colour once, just before the first instance performs. True when it cleared.
bool Draw_PreDrawEvent(const ViewRect& view, int32_t type, int32_t subtype, bool clearFirst);
// Makes the default camera (data loading) and keeps its id; installs the hooks below.
void Draw_CreateDefaultCamera();
// Tells the surface stack and the GUI-size built-ins how the draw pass draws the GUI and
// how big the application surface is.
void Draw_InstallHooks();

// Draw event subtypes.
constexpr int32_t DRAW_EVENT_DRAW = 0, DRAW_EVENT_GUI = 64, DRAW_EVENT_BEGIN = 72, DRAW_EVENT_END = 73,
                  DRAW_EVENT_GUI_BEGIN = 74, DRAW_EVENT_GUI_END = 75, DRAW_EVENT_PRE = 76,
                  DRAW_EVENT_POST = 77;
