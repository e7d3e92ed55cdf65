// A run of member writes: the statements of a Create event that give a fresh instance its
// own members, one after the other. Written as one run, a fresh object takes them in one
// pass, with the same member map (capacity and entry order) as the writes one by one.
//
// Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "code/code.h"
#include "code/value.h"

struct QBObjectBase;

// Object_SetVar(object, ids[i], ARRAY_NO_INDEX, values[i]) for each i from 0 to count - 1
// in that order, and nothing else. When the object has no own members yet, the ids are
// distinct script members that no prototype defines as a property and no value holds a
// reference, the member map is filled in one pass from the layout of the sequence
// (code/object_member_layout.h), its cells taken in one go (lent by the map itself when it
// has a capacity above 8 and the run at most 8 members), without a probe or growth per
// member (and without a walk of the prototype chain when there is none); an emptied map
// of a capacity other than the first takes the cells one by one. Any other run takes the
// writes one by one.
void Object_SetNewMembers(QBObjectBase* object, const int32_t* ids, const RValue* const* values,
                          uint32_t count);

// One write of a run (Member_SetRun).
struct MemberWrite {
    const SlotRef& var;
    const RValue& value;
};

// Each write's var := value on object, in order, as that many Member_Set would do.
template <size_t N>
inline void Member_SetRun(QBObjectBase* object, const MemberWrite (&writes)[N]) {
    static_assert(N > 0);
    int32_t ids[N];
    const RValue* values[N];
    for (size_t i = 0; i < N; ++i) {
        ids[i] = writes[i].var.id;
        values[i] = &writes[i].value;
    }
    Object_SetNewMembers(object, ids, values, static_cast<uint32_t>(N));
}
