// What the _PLAYER asset's sources share: the active player's record.
#pragma once

#include "qvl.h"

namespace player {

// out := the PlayerRecord at Player_id in the main controller's players_list (undefined when
// there is none, which a member access then reports).
RValue* ActiveRecord(CompiledFrame& f, Local& out);

}  // namespace player
