/*
 * Implements the built-ins that call a function by number and those that edit time lines. The two
 * execute forms gather their arguments differently, one from the call and one from an array, then
 * both take copies and go through CallByIndex, which picks a built-in or a script by the range of
 * the number. The time-line handlers look the time line up by index for each call and keep no
 * state between calls. ScriptTimelineFunctions_Handler is how registration reaches the handlers,
 * which are private to this code.
 */
#include "function/function_script_call.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include "code/argument_check.h"
#include "code/array.h"
#include "code/compiled_call.h"
#include "code/console.h"
#include "code/object.h"
#include "code/script_error.h"
#include "code/script_ref.h"
#include "code/value.h"
#include "function/function_handler_table.h"
#include "function/function_type.h"
#include "script/script.h"
#include "script/script_execute.h"
#include "timeline/timeline.h"

// Gives a handler the signature the registry expects; the unused marks let a body ignore
// parameters without warnings.
#define SCRIPT_BUILTIN(name)                                                                                \
    static void name([[maybe_unused]] RValue* result, [[maybe_unused]] QBObjectBase* self,                  \
                     [[maybe_unused]] QBObjectBase* other, [[maybe_unused]] int argc, [[maybe_unused]] RValue* args)

namespace {

// Script numbers start right above this, so a built-in's index can never be taken for a script.
constexpr int32_t kLastBuiltinIndex = 99999;

bool IsBuiltinIndex(int32_t index) {
    return index >= 0 && index <= kLastBuiltinIndex && index < Function_GetCount();
}

// Copies of call arguments (references taken), released when the list goes, also when a
// script error passes through the call.
class ArgumentCopies {
public:
    // A count below zero makes an empty list. The vector is never resized afterwards, so pointers
    // from Data stay valid for the whole call.
    ArgumentCopies(const RValue* source, int32_t count) : values_(static_cast<size_t>(count > 0 ? count : 0)) {
        for (size_t i = 0; i < values_.size(); ++i) Value_Copy(&values_[i], &source[i]);
    }
    ~ArgumentCopies() {
        for (RValue& v : values_) Value_Destroy(&v);
    }
    // A copied list would release the same references twice.
    ArgumentCopies(const ArgumentCopies&) = delete;
    ArgumentCopies& operator=(const ArgumentCopies&) = delete;

    int32_t Count() const { return static_cast<int32_t>(values_.size()); }
    RValue* Data() { return values_.empty() ? nullptr : values_.data(); }

private:
    std::vector<RValue> values_;
};

// Calls built-in or script ind with the copies; raises when ind names neither.
void CallByIndex(int32_t ind, RValue* result, QBObjectBase* self, QBObjectBase* other, ArgumentCopies& copies) {
    if (IsBuiltinIndex(ind)) {
        // A built-in takes an array of pointers to its arguments, while a script takes the values
        // in one block; only this branch needs the extra list.
        std::vector<RValue*> pointers(static_cast<size_t>(copies.Count()));
        for (int32_t i = 0; i < copies.Count(); ++i) pointers[static_cast<size_t>(i)] = copies.Data() + i;
        Builtin_CallByIndex(self, other, result, copies.Count(), ind, pointers.empty() ? nullptr : pointers.data());
        return;
    }
    if (ind >= SCRIPT_REF_BASE && Script_Exists(ind - SCRIPT_REF_BASE)) {
        // The script writes to a local value first. The caller's result is released and replaced
        // only after the script has returned, so its old content is not lost halfway through.
        LocalValue returned;
        Value_InitUndefined(&returned.value);
        Script_Execute(ind - SCRIPT_REF_BASE, self, other, copies.Count(), &returned.value, copies.Data());
        Value_Destroy(result);
        Value_MoveInto(result, &returned.value);
        return;
    }
    Runtime_ErrorText("Trying to execute non-existing script.");
}

}  // namespace

// ---- Scripts ----------------------------------------------------------------------------

SCRIPT_BUILTIN(F_ScriptExists) {
    const double ind = Arg_GetReal(args, 0);
    // The bounds are checked as doubles because converting a number outside the int32 range is
    // undefined. The lower bound lets through fractions such as -2147483648.5, which truncate to a
    // valid value, and NaN fails both comparisons.
    const bool inRange = ind > -2147483649.0 && ind < 2147483648.0;
    Value_SetReal(result, inRange && Script_Exists(static_cast<int32_t>(ind)) ? 1 : 0);
}

SCRIPT_BUILTIN(F_ScriptGetName) {
    if (JS_IsCallable(&args[0])) {
        // A method is named after its script, or after the built-in it wraps; a method
        // with neither leaves the result as it is.
        const int32_t index = Method_GetIndex(args[0].obj);
        if (index >= SCRIPT_REF_BASE)
            Value_SetString(result, Script_GetName(index));
        else if (index >= 0)
            Value_SetString(result, Function_GetEntry(index)->name);
        return;
    }
    const int32_t ind = Arg_GetInt32(args, 0);
    // The number's range picks the answer: below zero is undefined, from the script base up is a
    // script, below the registry's count is a built-in, and the gap between the count and the
    // script base is unknown.
    if (ind < 0)
        Value_SetString(result, "<undefined>");
    else if (ind >= SCRIPT_REF_BASE)
        Value_SetString(result, Script_GetName(ind));
    else if (ind < Function_GetCount())
        Value_SetString(result, Function_GetEntry(ind)->name);
    else
        Value_SetString(result, "<unknown>");
}

SCRIPT_BUILTIN(F_ScriptExecute) {
    const int32_t ind = Arg_GetInt32(args, 0);
    // The first argument is the function's number, so a call with 4 arguments passes on 3.
    ArgumentCopies copies(args + 1, argc - 1);
    CallByIndex(ind, result, self, other, copies);
}

SCRIPT_BUILTIN(F_ScriptExecuteExt) {
    const RValue* source = nullptr;
    int32_t n = 0;
    if (argc >= 2 && Value_Kind(&args[1]) == VALUE_ARRAY && args[1].arr != nullptr) {
        source = args[1].arr->elements;
        n = source != nullptr ? args[1].arr->length : 0;
    }
    if (argc >= 3) {
        const int32_t offset = Arg_GetInt32(args, 2);
        // An offset equal to the length is allowed and leaves no arguments to pass.
        if (offset < 0 || offset > n) {
            Runtime_Error("array base offset %d is out of range 0..%d", offset, n);
            return;
        }
        if (source != nullptr) source += offset;
        n -= offset;
    }
    if (argc >= 4) {
        const int32_t count = Arg_GetInt32(args, 3);
        // The count can only shorten the list. With 5 elements, offset 2 leaves 3; a count of 10
        // still passes 3, a count of 2 passes elements 2 and 3, and a negative count ends as 0
        // below.
        n = count < n ? count : n;
    }
    if (n < 0) n = 0;
    if (argc < 2 || Value_Kind(&args[1]) != VALUE_ARRAY || args[1].arr == nullptr) {
        Runtime_ErrorText("script_execute_ext : argument 2 is not an array");
        return;
    }
    const int32_t ind = Arg_GetInt32(args, 0);
    // The callee works on copies with their own references, so it may change or drop the array
    // during the call.
    ArgumentCopies copies(source, source != nullptr ? n : 0);
    CallByIndex(ind, result, self, other, copies);
}

// ---- Time lines ---------------------------------------------------------------------------

SCRIPT_BUILTIN(F_TimelineExists) {
    Value_SetReal(result, TimeLine_Exists(Arg_GetInt32(args, 0)) ? 1 : 0);
}

SCRIPT_BUILTIN(F_TimelineGetName) {
    Value_SetString(result, TimeLine_Name(Arg_GetInt32(args, 0)));
}

SCRIPT_BUILTIN(F_TimelineAdd) {
    Value_SetReal(result, TimeLine_Add());
}

SCRIPT_BUILTIN(F_TimelineDelete) {
    const int32_t index = Arg_GetInt32(args, 0);
    if (!TimeLine_Exists(index)) {
        Runtime_ErrorText("Trying to delete non-existing timeline.");
        Value_SetReal(result, 0);
        return;
    }
    Value_SetReal(result, TimeLine_Delete(index) ? 1 : 0);
}

SCRIPT_BUILTIN(F_TimelineClear) {
    if (CTimeLine* timeLine = TimeLine_Data(Arg_GetInt32(args, 0))) timeLine->Clear();
}

SCRIPT_BUILTIN(F_TimelineMomentClear) {
    if (CTimeLine* timeLine = TimeLine_Data(Arg_GetInt32(args, 0))) timeLine->ClearMoment(Arg_GetInt32(args, 1));
}

SCRIPT_BUILTIN(F_TimelineMomentAdd) {
    // Kept so that the name resolves; it adds no moment and leaves the result alone.
    OutputConsole_Printf("timeline_moment_add :: deprecated function\n");
}

SCRIPT_BUILTIN(F_TimelineMomentAddScript) {
    CTimeLine* timeLine = TimeLine_Data(Arg_GetInt32(args, 0));
    if (timeLine == nullptr) return;
    const int32_t step = Arg_GetInt32(args, 1);
    // A method is reduced to the index of its function, because a moment stores a number and not
    // the object.
    const int32_t function =
        Value_Kind(&args[2]) == VALUE_OBJECT ? Method_GetIndex(args[2].obj) : Arg_GetInt32(args, 2);
    // A step holds one moment: a second add for the same step replaces its script.
    if (timeLine->FindMoment(step) == -1)
        timeLine->AddMoment(step, function);
    else
        timeLine->SetMomentScript(step, function);
}

SCRIPT_BUILTIN(F_TimelineSize) {
    const CTimeLine* timeLine = TimeLine_Data(Arg_GetInt32(args, 0));
    // -1 tells a missing time line from an empty one, which gives 0.
    Value_SetReal(result, timeLine != nullptr ? timeLine->GetCount() : -1);
}

SCRIPT_BUILTIN(F_TimelineMaxMoment) {
    const CTimeLine* timeLine = TimeLine_Data(Arg_GetInt32(args, 0));
    Value_SetReal(result, timeLine != nullptr ? timeLine->GetMomentTime(timeLine->GetCount() - 1) : -1);
}

BuiltinHandler ScriptTimelineFunctions_Handler(const char* name) {
    static constexpr NamedHandler kHandlers[] = {
        {"script_exists", F_ScriptExists},
        {"script_get_name", F_ScriptGetName},
        {"script_execute", F_ScriptExecute},
        {"script_execute_ext", F_ScriptExecuteExt},
        {"timeline_exists", F_TimelineExists},
        {"timeline_get_name", F_TimelineGetName},
        {"timeline_add", F_TimelineAdd},
        {"timeline_delete", F_TimelineDelete},
        {"timeline_moment_clear", F_TimelineMomentClear},
        {"timeline_clear", F_TimelineClear},
        {"timeline_moment_add", F_TimelineMomentAdd},
        {"timeline_moment_add_script", F_TimelineMomentAddScript},
        {"timeline_size", F_TimelineSize},
        {"timeline_max_moment", F_TimelineMaxMoment},
    };
    // Null for a foreign name lets the asset group's search go on to the next family.
    return NamedHandler_Find(kHandlers, name);
}
