// o_vfx_attack_dealer's collision tests, shared by its Step (o_vfx_attack_dealer.cpp) and kept
// in o_vfx_attack_dealer_hits.cpp.
#pragma once

#include "qvl.h"

namespace attack_dealer {

constexpr double kBlankSprite = 109;  // a dealer wearing it neither moves, ends nor draws

// One round of the dealer's collision tests, in order: its attack box, breakable lights,
// enemies, breakable walls, grass and vines, then the two soul-giving content objects.
void Collide(CompiledFrame& f);

}  // namespace attack_dealer
