// Aggregates of argument lists: min, max, mean and median.
#include <memory>

#include "code/value.h"
#include "code/value_compare.h"
#include "function/function_math.h"
#include "function/function_math_args.h"
#include "function/function_math_handlers.h"

namespace {

// Reads the number of value i of a list: an argument array or an array of value pointers.
struct ArgumentNumbers {
    const RValue* args = nullptr;
    RValue** pointers = nullptr;
    int count = 0;

    double Read(int i) const {
        if (args != nullptr) return Builtin_Real(count, args, i);
        return Value_AsReal(pointers[i]);
    }
    const RValue* At(int i) const { return args != nullptr ? &args[i] : pointers[i]; }
};

// result := a copy of the value whose number is the largest (wantLarger) or the smallest;
// the first of equals wins, and the value itself (not its number) is the result.
void PickExtreme(RValue* result, const ArgumentNumbers& list, bool wantLarger) {
    if (list.count <= 0) {
        Value_SetReal(result, 0.0);
        return;
    }
    int best = 0;
    double bestNumber = list.Read(0);
    for (int i = 1; i < list.count; ++i) {
        const double number = list.Read(i);
        if (wantLarger ? number > bestNumber : number < bestNumber) {
            best = i;
            bestNumber = number;
        }
    }
    LocalValue pick;
    Value_Copy(&pick.value, list.At(best));  // result may be one of the values
    Value_Destroy(result);
    Value_Copy(result, &pick.value);
}

}  // namespace

void Math_Max(RValue* result, int32_t count, RValue** values) {
    PickExtreme(result, ArgumentNumbers{nullptr, values, values != nullptr ? count : 0}, true);
}

void Math_Min(RValue* result, int32_t count, RValue** values) {
    PickExtreme(result, ArgumentNumbers{nullptr, values, values != nullptr ? count : 0}, false);
}

// ---- Handlers --------------------------------------------------------------------------------

FUNCTION_HANDLER(F_Min) {
    PickExtreme(result, ArgumentNumbers{args, nullptr, args != nullptr ? argc : 0}, false);
}
FUNCTION_HANDLER(F_Max) {
    PickExtreme(result, ArgumentNumbers{args, nullptr, args != nullptr ? argc : 0}, true);
}
FUNCTION_HANDLER(F_Mean) {
    if (argc <= 0 || args == nullptr) {
        Value_SetReal(result, 0.0);
        return;
    }
    double sum = 0;
    for (int i = 0; i < argc; ++i) sum += Builtin_Real(argc, args, i);
    Value_SetReal(result, sum / argc);
}
FUNCTION_HANDLER(F_Median) {
    if (argc <= 0 || args == nullptr) {
        Value_SetReal(result, 0.0);
        return;
    }
    const auto n = static_cast<size_t>(argc);
    std::unique_ptr<double[]> numbers = std::make_unique<double[]>(n);
    for (int i = 0; i < argc; ++i) numbers[static_cast<size_t>(i)] = Builtin_Real(argc, args, i);
    Sort_Reals(numbers.get(), n);
    Value_SetReal(result, numbers[n / 2]);
}
