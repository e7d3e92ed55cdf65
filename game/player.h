// What the _PLAYER asset's sources share: the active player's record.
#pragma once

#include "qvl.h"

namespace player {

// out := the PlayerRecord at Player_id in the main controller's players_list (undefined when
// there is none, which a member access then reports).
RValue* ActiveRecord(CompiledFrame& f, Local& out);

// A member of an instance or struct as a number; a whole-number write of the runtime's integer
// kind (states are integers). Shared with the player's Step, which defines them.
double Real(QBObjectBase* object, const SlotRef& var);
void SetInt(QBObjectBase* object, const SlotRef& var, int64_t value);

// record.<group> (BASE, TOTAL, OTHER...) as the struct it holds.
QBObjectBase* Part(const RValue& record, const SlotRef& group);

}  // namespace player
