#include "extension/dll_call.h"

#include <array>
#include <type_traits>
#include <utility>

#include "code/argument_check.h"
#include "code/object.h"
#include "code/value.h"
#include "extension/dll_function.h"
#include "run/command_line.h"

namespace {

// What a call hands back: the real, or the text pointer of a text result.
struct DllResult {
    double real = 0.0;
    const char* text = nullptr;
};

// Calls an entry point with the marshalled arguments.
using DllShape = DllResult (*)(void* entry, const double* numbers, const char* const* pointers);

// One call shape: argument i is a text when bit i of Mask is set, else a number; the
// result is a text when TextResult. Each shape calls the export through its exact type,
// so doubles and pointers travel where the platform's convention puts them.
template <bool TextResult, unsigned Mask, typename Indices>
struct Shape;

template <bool TextResult, unsigned Mask, size_t... I>
struct Shape<TextResult, Mask, std::index_sequence<I...>> {
    template <size_t i>
    using Arg = std::conditional_t<((Mask >> i) & 1u) != 0, const char*, double>;

    template <size_t i>
    static Arg<i> Pick(const double* numbers, const char* const* pointers) {
        if constexpr (((Mask >> i) & 1u) != 0) {
            return pointers[i];
        } else {
            return numbers[i];
        }
    }

    static DllResult Call(void* entry, [[maybe_unused]] const double* numbers,
                          [[maybe_unused]] const char* const* pointers) {
        DllResult result;
        if constexpr (TextResult) {
            using Fn = const char* (*)(Arg<I>...);
            result.text = reinterpret_cast<Fn>(entry)(Pick<I>(numbers, pointers)...);
        } else {
            using Fn = double (*)(Arg<I>...);
            result.real = reinterpret_cast<Fn>(entry)(Pick<I>(numbers, pointers)...);
        }
        return result;
    }
};

template <bool TextResult, size_t Count, unsigned Mask>
constexpr DllShape ShapeOf() {
    return &Shape<TextResult, Mask, std::make_index_sequence<Count>>::Call;
}

// The mixed shapes of Count arguments (up to 4): one per text/number mask.
template <bool TextResult, size_t Count, unsigned... Masks>
constexpr std::array<DllShape, sizeof...(Masks)> MixedRow(std::integer_sequence<unsigned, Masks...>) {
    return {ShapeOf<TextResult, Count, Masks>()...};
}

// Mixed shapes by argument count (0 to 4) and mask: 2 x 31 of them.
template <bool TextResult>
struct MixedShapes {
    static constexpr auto row0 = MixedRow<TextResult, 0>(std::make_integer_sequence<unsigned, 1>());
    static constexpr auto row1 = MixedRow<TextResult, 1>(std::make_integer_sequence<unsigned, 2>());
    static constexpr auto row2 = MixedRow<TextResult, 2>(std::make_integer_sequence<unsigned, 4>());
    static constexpr auto row3 = MixedRow<TextResult, 3>(std::make_integer_sequence<unsigned, 8>());
    static constexpr auto row4 = MixedRow<TextResult, 4>(std::make_integer_sequence<unsigned, 16>());

    static DllShape Get(int32_t count, unsigned mask) {
        switch (count) {
            case 0:
                return row0[0];
            case 1:
                return row1[mask & 1u];
            case 2:
                return row2[mask & 3u];
            case 3:
                return row3[mask & 7u];
            default:
                return row4[mask & 15u];
        }
    }
};

// The all-number shapes of 5 to 16 arguments: 2 x 12 of them.
template <bool TextResult, size_t... Counts>
constexpr std::array<DllShape, sizeof...(Counts)> RealRow(std::index_sequence<Counts...>) {
    return {ShapeOf<TextResult, Counts + 5, 0u>()...};
}
constexpr auto kRealShapes = RealRow<false>(std::make_index_sequence<12>());
constexpr auto kRealTextShapes = RealRow<true>(std::make_index_sequence<12>());

// The shape for a definition.
DllShape ShapeFor(const DLL_RFunction& function) {
    const int32_t count = function.argumentCount;
    if (count > 4) return function.resultIsText ? kRealTextShapes[count - 5] : kRealShapes[count - 5];
    unsigned mask = 0;
    for (int32_t i = 0; i < count; ++i)
        if (function.argumentTypes[i] == DLL_TYPE_TEXT) mask |= 1u << i;
    return function.resultIsText ? MixedShapes<true>::Get(count, mask) : MixedShapes<false>::Get(count, mask);
}

// True for the kinds that pass as a number.
bool IsNumberKind(uint32_t kind) {
    return kind == VALUE_NUMBER || kind == VALUE_INT32 || kind == VALUE_INT64 || kind == VALUE_BOOL ||
           kind == VALUE_REF;
}

}  // namespace

void DLL_Call(QBObjectBase* self, QBObjectBase* other, int32_t index, int32_t count, RValue* args,
              RValue* result) {
    Value_SetReal(result, 0.0);
    const DLL_RFunction* function = DLL_GetFunction(index);
    if (function == nullptr || function->module == nullptr || function->entryPoint == nullptr) return;
    if (function->decoration == DLL_EXPORT_BUILTIN) {
        reinterpret_cast<BuiltinHandler>(function->entryPoint)(result, self, other, count, args);
        return;
    }
    if (count != function->argumentCount || count < 0 || count > DLL_MAX_ARGUMENTS) return;
    if (count > 0 && args == nullptr) return;

    double numbers[DLL_MAX_ARGUMENTS] = {};
    const char* pointers[DLL_MAX_ARGUMENTS] = {};
    for (int32_t i = 0; i < count; ++i) {
        const uint32_t kind = Value_Kind(&args[i]);
        if (IsNumberKind(kind)) numbers[i] = Arg_GetReal(args, i);
        if (kind == VALUE_PTR) pointers[i] = static_cast<const char*>(args[i].ptr);
        if (kind == VALUE_STRING && args[i].str != nullptr) pointers[i] = args[i].str->text;
    }
    if (g_CommandLineOptions.extensionCallsOff) return;

    const DllResult answer = ShapeFor(*function)(function->entryPoint, numbers, pointers);
    if (function->resultIsText) {
        Value_SetString(result, answer.text);
    } else {
        Value_SetReal(result, answer.real);
    }
}
