// What the dialogue text box's events (o_textbox.cpp) and its drawing (o_textbox_draw.cpp)
// share.
#pragma once

#include "qvl.h"

namespace o_textbox {

// _TEXT_SURFACE := a new surface _SURF_W x 216, cleared to transparent black.
void NewTextSurface(CompiledFrame& f);

}  // namespace o_textbox
