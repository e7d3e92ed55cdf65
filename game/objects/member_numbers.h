// A member of an instance or struct read and written as a plain number, for events that
// keep their state in numeric instance variables.
#pragma once

#include "qvl.h"

inline double MemberReal(QBObjectBase* object, const SlotRef& var) {
    Local v;
    Member_Get(object, var, v);
    return v.Real();
}
inline void MemberReal_Set(QBObjectBase* object, const SlotRef& var, double value) {
    Member_Set(object, var, Local(value));
}
