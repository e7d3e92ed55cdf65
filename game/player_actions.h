// What the player's attack, item and special scripts, the Step's key pieces and the pause
// menu share: the input action numbers they ask about and the held and pressed queries.
#pragma once

#include "qvl.h"

namespace player {

constexpr double kActionLeft = 1;
constexpr double kActionRight = 2;
constexpr double kActionUp = 3;
constexpr double kActionDown = 4;
constexpr double kActionStart = 14;
constexpr double kActionSelect = 15;
constexpr double kActionCancel = 17;

// key_get_hold(action): the action is held on the current device.
inline bool ActionHeld(CompiledFrame& f, double action) {
    Local out;
    Script(f, qvl_Script_key_get_hold, &out.v, action);
    return out.Truthy();
}
// key_get_pressed(action): the action was pressed in this step.
inline bool ActionPressed(CompiledFrame& f, double action) {
    Local out;
    Script(f, qvl_Script_key_get_pressed, &out.v, action);
    return out.Truthy();
}

}  // namespace player
