#include "function/function_math_args.h"

#include "code/value.h"

namespace {

// Undefined values: kind undefined, payload 0.
struct UndefinedList {
    RValue values[BUILTIN_MAX_FIXED_ARGUMENTS];
    UndefinedList() {
        for (RValue& v : values) {
            v.i64 = 0;
            v.flags = 0;
            v.kind = VALUE_UNDEFINED;
        }
    }
};

const UndefinedList kUndefined;

}  // namespace

BuiltinArgRef Builtin_MissingArgRef(int i) {
    // Handlers never ask past the fixed list; an index outside it reads its last entry.
    if (i < 0 || i >= BUILTIN_MAX_FIXED_ARGUMENTS)
        return {kUndefined.values, BUILTIN_MAX_FIXED_ARGUMENTS - 1};
    return {kUndefined.values, i};
}

const RValue* Builtin_Arg(int argc, const RValue* args, int i) {
    if (i < argc && args != nullptr && i >= 0) return &args[i];
    return &kUndefined.values[0];
}
