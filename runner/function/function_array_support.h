// Pieces shared by the array built-ins: array arguments, new result arrays, the visited
// range of the range-taking functions, and calls of a script method per element.
#pragma once

#include <cstdint>

#include "code/value.h"

struct QBObjectBase;
struct RefDynamicArrayOfRValue;

// ---- Arguments and results -------------------------------------------------------------

// Argument i as an array record (Arg_GetArray: "%s :: argument %d is not an array", and with
// forWriting "... cannot be an immutable array"); null after a raise that returned. A
// missing argument reads as undefined.
RefDynamicArrayOfRValue* ArrayArg(int argc, const RValue* args, int i, bool forWriting);
// result := a new array (count 1, the current array owner) of n elements reading real 0; the
// old content is released. n below 0 counts as 0; a block that cannot be made raises
// "Unable to grow array to %d elements" and leaves the array empty.
RefDynamicArrayOfRValue* Result_NewArray(RValue* result, int32_t n);
// Stores a counted copy of source into element index of array (inside its length), the
// array named as the collector barrier's holder.
void Array_StoreCopy(RefDynamicArrayOfRValue* array, int32_t index, const RValue* source);

// ---- The visited range -----------------------------------------------------------------

// Element k of the visit is first + k * step (step 1 or -1), for k from 0 to count - 1.
struct ArrayRange {
    int32_t first = 0;
    int32_t count = 0;
    int32_t step = 1;

    int32_t At(int32_t k) const { return first + k * step; }
    // The lowest index the range covers.
    int32_t Low() const { return step > 0 ? first : first - count + 1; }
};
// The range for an array of length len from an offset and a length (each optional): the
// offset limited to [-len, len - 1] and truncated, negative offsets counted from the end; a
// negative length visits backwards. NaN offsets read as -len, NaN lengths as "to the end".
ArrayRange ArrayRange_Make(int32_t len, bool hasOffset, double offset, bool hasLength, double length);
// ArrayRange_Make with the offset and length read (Arg_GetReal) from arguments offsetIndex and
// offsetIndex + 1 when given.
ArrayRange ArrayRange_FromArgs(int32_t len, int argc, const RValue* args, int offsetIndex);

// ---- Calling a method per element -------------------------------------------------------

// Arguments of one callback call: counted copies, released afterwards (the callee may have
// replaced them).
struct CallbackArgs {
    RValue values[3];
    int count = 0;

    CallbackArgs() = default;
    ~CallbackArgs();
    CallbackArgs(const CallbackArgs&) = delete;
    CallbackArgs& operator=(const CallbackArgs&) = delete;
    // Appends a counted copy of v, or a real.
    CallbackArgs& Add(const RValue* v);
    CallbackArgs& AddReal(double d);
};

// The script method of a higher-order built-in, called with the caller's self and other.
class ArrayCallback {
public:
    ArrayCallback(QBObjectBase* self, QBObjectBase* other) : self_(self), other_(other) {}
    // Takes argument i (Arg_GetCallable); a number naming a script or built-in becomes an
    // unbound method. False after a raise that returned.
    bool Prepare(int argc, const RValue* args, int i);
    // out := the method's result for the arguments (out released first). False when a script
    // exception is unwinding: the caller stops at once.
    bool Call(RValue* out, CallbackArgs& arguments);
    // Calls with the arguments and reads the result as a truth value into *answer.
    bool Test(CallbackArgs& arguments, bool* answer);

private:
    QBObjectBase* self_;
    QBObjectBase* other_;
    LocalValue method_;
};

// The element at index of array when the index is still inside it (a callback may have
// shrunk the array), else null.
RValue* Array_ElementIfPresent(RefDynamicArrayOfRValue* array, int32_t index);
