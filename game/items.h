// What the _ITEMS asset's sources share: the record of an item id, or the answer that the id
// has none (with a warning the first time each id is asked), and the look-up of an asset
// named by a record.
#pragma once

#include "qvl.h"

namespace items {

constexpr int32_t kCount = 242;  // item ids 0 to 241

// out := the ItemRecord of id in the main controller's items_list; false (out undefined)
// when id is no item id (not a number 0 to 241) or its entry is the no-record mark -4. The
// first such question about an id since the table was built writes one warning naming it:
// a HUD or menu asks every frame, and one line per id keeps the log readable.
bool Record(CompiledFrame& f, const RValue& id, Local& out);

// A new table forgets which ids were warned about.
void ForgetWarnings();

// The frame's result := the index of the asset that name names when it is of the asset
// type given (1 a sprite, 2 a sound), else fallback (also for a name that is no text).
RValue* AssetOr(CompiledFrame& f, const RValue& name, int32_t type, double fallback);

}  // namespace items
