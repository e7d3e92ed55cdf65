// What the player's attack, item and special scripts and the Step's key pieces share: the
// input action numbers they ask about and the held-action query.
#pragma once

#include "qvl.h"

namespace player {

constexpr double kActionLeft = 1;
constexpr double kActionRight = 2;
constexpr double kActionUp = 3;
constexpr double kActionDown = 4;
constexpr double kActionSelect = 15;

// key_get_hold(action): the action is held on the current device.
inline bool ActionHeld(CompiledFrame& f, double action) {
    Local out;
    Script(f, qvl_Script_key_get_hold, &out.v, action);
    return out.Truthy();
}

}  // namespace player
