// What the HUD's two drawing events share: the player panel grows with the player's level.
#pragma once

#include "objects/o_GUI_HUD.h"

namespace hud {

// The panel's growth with the active player's level L: 96 x L / 99 (0 at level 0, 96 at 99,
// more above it), the same in the text surface and on the screen.
double PanelGrowth(CompiledFrame& f);

}  // namespace hud
