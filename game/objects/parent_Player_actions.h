// The pieces of the player's Step that act on the action keys and carry the dodges on:
// parent_Player_keys.cpp (the special and attack steps of the default branch, and the item
// selector, item use and menu keys after the state dispatch) and parent_Player_backdash.cpp
// (the backdash along the ground and through the air, and the slide).
#pragma once

#include "objects/parent_Player_step.h"

namespace player {

// Default branch step 6: the special key starts the HUD's active skill when its timer is out.
void SpecialKey(Frame& s);
// Default branch step 7: the backdash and slide states move the player and end.
void Backdash(Frame& s);
// Default branch step 9: the attack key, or an attack still buffered, tries an attack.
void AttackKey(Frame& s);
// After the state dispatch, while the player is not locked: the item selector, the use of
// the selected item and the pause and map menu.
void ItemAndMenuKeys(Frame& s);

}  // namespace player
