#include "code/exception_unhandled.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "code/array.h"
#include "code/console.h"
#include "code/error_report.h"
#include "code/global_struct.h"
#include "code/js_convert.h"
#include "code/object.h"
#include "code/object_container.h"
#include "code/script_error.h"
#include "code/script_ref.h"
#include "code/value.h"

// The row around a runtime error's report.
static constexpr size_t kHashRowLength = 92;

static RValue& Handler() {
    static RValue handler = [] {
        RValue unset{};
        Value_InitUnset(&unset);
        return unset;
    }();
    return handler;
}

void Exception_SetUnhandledHandler(const RValue* handler, RValue* previous) {
    RValue& current = Handler();
    if (previous != nullptr) Value_Assign(previous, &current);
    if (Value_Kind(&current) == VALUE_OBJECT && current.obj != nullptr) GCContainer_Remove(current.obj);
    LocalValue cleared;
    cleared.value.kind = VALUE_UNDEFINED;
    const RValue* next = handler != nullptr ? handler : &cleared.value;
    if (Value_Kind(next) == VALUE_OBJECT && next->obj != nullptr) GCContainer_Add(next->obj);
    Value_Assign(&current, next);
}

const RValue* Exception_GetUnhandledHandler() {
    return &Handler();
}

// Appends a value's text (strings as they are, anything else through the script-object
// conversion).
static void AppendValueText(TErrStreamConsole& text, const RValue* value) {
    if (value == nullptr) return;
    if (Value_Kind(value) == VALUE_STRING) {
        if (value->str != nullptr) text.Append(value->str->text);
        return;
    }
    LocalValue converted;
    if (JS_ToString(&converted.value, value) != JS_STATUS_OK) return;
    if (Value_Kind(&converted.value) == VALUE_STRING && converted.value.str != nullptr)
        text.Append(converted.value.str->text);
}

// True for the struct of a runtime error.
static bool IsErrorStruct(const RValue& value) {
    return Value_Kind(&value) == VALUE_OBJECT && value.obj != nullptr && value.obj->className != nullptr &&
           std::strcmp(value.obj->className, "QBQVLException") == 0;
}

std::string Exception_UnhandledText(const RValue& thrown) {
    TErrStreamConsole text;
    if (!IsErrorStruct(thrown)) {
        AppendValueText(text, &thrown);
        text.Append("\n");
        return text.Text();
    }
    QBObjectBase* exception = thrown.obj;
    const std::string row = std::string(kHashRowLength, '#') + "\n";
    text.Append(row.c_str());
    AppendValueText(text, exception->FindVarRefByName("longMessage"));
    text.Append(row.c_str());
    const RValue* stack = exception->FindVarRefByName("stacktrace");
    if (stack != nullptr && Value_Kind(stack) == VALUE_ARRAY && stack->arr != nullptr) {
        for (int32_t i = 0; i < stack->arr->length; ++i) {
            AppendValueText(text, &stack->arr->elements[i]);
            text.Append("\n");
        }
    }
    return text.Text();
}

// Calls the game's handler with the thrown value; its result as a 32-bit integer.
static int32_t CallHandler(const RValue& handler, const RValue& thrown) {
    QBObjectBase* global = GlobalStruct_Get();
    LocalValue callee;
    Value_Copy(&callee.value, &handler);  // the handler may replace itself while it runs
    LocalValue argument;
    Value_Copy(&argument.value, &thrown);
    LocalValue result;
    Value_InitReal(&result.value, 1.0);
    Callback_Invoke(global, global, &result.value, &callee.value, 1, &argument.value);
    Error_SetTrapped(true);
    return Value_GetInt32(&result.value);
}

// The text shown for an unhandled value; a conversion that raises gives its message.
static std::string UnhandledTextOf(const RValue& thrown) {
    try {
        return Exception_UnhandledText(thrown);
    } catch (const QBQVLException& error) {
        return error.message() + "\n";
    }
}

[[noreturn]] static void EndProcess(int32_t exitCode) {
    const ErrorReportServices& services = ErrorReport_Services();
    if (services.setExitCode != nullptr) services.setExitCode(exitCode);
    std::fflush(nullptr);
    if (services.exitProcess != nullptr) services.exitProcess(exitCode);
    // Static destructors are skipped: engine threads may still run.
    std::_Exit(exitCode);
}

void Exception_Unhandled(const QBQVLException& exception) {
    const RValue* handler = Exception_GetUnhandledHandler();
    if (JS_IsCallable(handler)) {
        try {
            EndProcess(CallHandler(*handler, exception.value()));
        } catch (const QBQVLException& failure) {
            // An error inside the handler ends the game like an unhandled one.
            Error_ShowText(UnhandledTextOf(failure.value()).c_str(), true);
            EndProcess(1);
        }
    }
    Error_ShowText(UnhandledTextOf(exception.value()).c_str(), true);
    EndProcess(1);
}
