// The collector built-ins, the debug output of script values and the overlay switch.
#include "function/function_debug.h"
#include "debug/debug_messages.h"

#include <string>
#include <string_view>
#include <vector>

#include "code/argument_check.h"
#include "code/array.h"
#include "code/console.h"
#include "code/gc.h"
#include "code/script_error.h"
#include "code/struct.h"
#include "code/value.h"
#include "code/value_text.h"
#include "function/function_string.h"
#include "function/function_string_support.h"

namespace {

// Longest text printed as one line; longer ones go out in pieces of kPieceBytes.
constexpr size_t kWholeLineBytes = 1024;
constexpr size_t kPieceBytes = 1023;

// Members of the statistics struct: enumerable, configurable and writable.
constexpr uint32_t kMemberFlags = VALUE_FLAG_ENUMERABLE | VALUE_FLAG_CONFIGURABLE | VALUE_FLAG_WRITABLE;

uint32_t s_debugDisplayFlags = 0;

// Frees a text buffer on every exit (a value's conversion may raise a script error).
struct TextBufferGuard {
    TextBuffer buffer;
    ~TextBufferGuard() { TextBuffer_Free(&buffer); }
};

// The text of a string value (empty without a record or text).
std::string_view StringText(const RValue* value) {
    const CountedString* record = value->str;
    if (record == nullptr || record->text == nullptr) return {};
    return {record->text, String_Length(record)};
}

// Prints text on the output console as Debug_PrintValue does: as data, never as a format,
// and queues it for the remote debugger (message type 1; the queue takes it only under the
// newer runtime with the debugger not switched off).
void PrintText(std::string_view text) {
    Debug_PostMessage(DEBUG_MESSAGE_SCRIPT, "%.*s", static_cast<int>(text.size()), text.data());
    if (text.size() <= kWholeLineBytes) {
        OutputConsole_Line(text);
        return;
    }
    const size_t pieces = (text.size() - 1) / kPieceBytes;
    for (size_t i = 0; i < pieces; ++i)
        OutputConsole_Printf("%.*s", static_cast<int>(kPieceBytes), text.data() + i * kPieceBytes);
    const std::string_view rest = text.substr(pieces * kPieceBytes);
    OutputConsole_Printf("%.*s\n", static_cast<int>(rest.size()), rest.data());
}

// Prints format with its placeholders filled by the texts of values first to end - 1
// (a conversion error names the value's own position).
void PrintFormatted(std::string_view format, const RValue* values, int32_t first, int32_t end) {
    std::vector<std::string> texts;
    for (int32_t i = first; i < end; ++i) texts.emplace_back(Arg_GetString(values, i));
    const std::vector<std::string_view> views(texts.begin(), texts.end());
    PrintText(String_SubstitutePlaceholders(format, views));
}

}  // namespace

uint32_t DebugDisplay_GetFlags() {
    return s_debugDisplayFlags;
}

void DebugDisplay_SetFlags(uint32_t flags) {
    s_debugDisplayFlags = flags;
}

void Debug_PrintValue(const RValue* value) {
    if (Value_Kind(value) == VALUE_STRING) {
        PrintText(StringText(value));
        return;
    }
    TextBufferGuard guard;
    TextBuffer_AppendValue(&guard.buffer, value);
    const char* text = guard.buffer.text;
    PrintText(text != nullptr ? std::string_view(text, static_cast<size_t>(guard.buffer.length))
                              : std::string_view());
}

// ---- Debug output ------------------------------------------------------------------------

void F_ShowDebugMessage(RValue* result, QBObjectBase*, QBObjectBase*, int argc, RValue* args) {
    Value_SetUndefined(result);
    if (args == nullptr || argc < 1) return;
    // Only a value whose whole kind word says string is a format.
    if (argc >= 2 && args[0].kind == VALUE_STRING) {
        PrintFormatted(StringText(&args[0]), args, 1, argc);
        return;
    }
    Debug_PrintValue(&args[0]);
}

void F_ShowDebugMessageExt(RValue* result, QBObjectBase*, QBObjectBase*, int argc, RValue* args) {
    Value_SetUndefined(result);
    if (args == nullptr || argc < 1 || Value_Kind(&args[0]) != VALUE_STRING) {
        Runtime_Error("string_build_ext :: argument 0 is not a string");
        return;
    }
    if (argc < 2 || Value_Kind(&args[1]) != VALUE_ARRAY) {
        Runtime_Error("string_build_ext :: argument 1 is not an array");
        return;
    }
    // The values are copied first: a struct's toString run by the conversion may write to
    // the array and move its elements.
    const RefDynamicArrayOfRValue* array = args[1].arr;
    const int32_t length = array == nullptr || array->elements == nullptr ? 0 : array->length;
    std::vector<LocalValue> values(static_cast<size_t>(length));
    for (int32_t i = 0; i < length; ++i) Value_Copy(&values[i].value, &array->elements[i]);
    std::vector<RValue> plain;
    plain.reserve(values.size());
    for (const LocalValue& v : values) plain.push_back(v.value);
    PrintFormatted(StringText(&args[0]), plain.data(), 0, length);
}

void F_ShowDebugOverlay(RValue* result, QBObjectBase*, QBObjectBase*, int argc, RValue* args) {
    Value_SetUndefined(result);
    if (args == nullptr || argc < 1) return;
    if (Arg_GetBool(args, 0)) {
        s_debugDisplayFlags |= DEBUG_DISPLAY_OVERLAY;
    } else {
        s_debugDisplayFlags &= ~DEBUG_DISPLAY_OVERLAY;
    }
}

// ---- Collector -----------------------------------------------------------------------------

void F_GcCollect(RValue* result, QBObjectBase*, QBObjectBase*, int, RValue*) {
    Value_SetUndefined(result);
    GC_RequestCollection();
}

void F_GcEnable(RValue* result, QBObjectBase*, QBObjectBase*, int argc, RValue* args) {
    Value_SetUndefined(result);
    if (args == nullptr || argc < 1) return;
    GC_SetAutomatic(Arg_GetBool(args, 0));
}

void F_GcIsEnabled(RValue* result, QBObjectBase*, QBObjectBase*, int, RValue*) {
    Value_SetReal(result, GC_IsAutomatic() ? 1.0 : 0.0);
}

void F_GcGetStats(RValue* result, QBObjectBase*, QBObjectBase*, int, RValue*) {
    GCStats stats;
    GC_GetStats(&stats);
    Struct_Create(result);
    Object_InitPlainStruct(result);
    QBObjectBase* object = result->obj;
    if (object == nullptr) return;
    object->AddReal("objects_touched", stats.objectsTouched, kMemberFlags);
    object->AddReal("objects_collected", stats.objectsCollected, kMemberFlags);
    object->AddReal("traversal_time", static_cast<double>(stats.traversalTime), kMemberFlags);
    object->AddReal("collection_time", stats.collectionTime, kMemberFlags);
    object->AddReal("gc_frame", stats.gcFrame, kMemberFlags);
    object->AddReal("generation_collected", stats.generationCollected, kMemberFlags);
    object->AddReal("num_generations", stats.numGenerations, kMemberFlags);
    LocalValue counts;
    RefDynamicArrayOfRValue* array = StringResult_SetNewArray(&counts.value, GC_GENERATION_COUNT);
    if (array != nullptr) {
        for (int32_t g = 0; g < GC_GENERATION_COUNT && g < array->length; ++g)
            Value_SetReal(&array->elements[g], stats.numObjectsInGeneration[g]);
    }
    object->AddValue("num_objects_in_generation", &counts.value, kMemberFlags);
}

void F_GcTargetFrameTime(RValue* result, QBObjectBase*, QBObjectBase*, int argc, RValue* args) {
    Value_SetUndefined(result);
    if (args == nullptr || argc < 1) return;
    const int64_t micros = Arg_GetNumber(args, 0);
    GC_SetTargetFrameTime(micros < 0 ? 0 : micros);
}

void F_GcGetTargetFrameTime(RValue* result, QBObjectBase*, QBObjectBase*, int, RValue*) {
    Value_SetInt64(result, GC_GetTargetFrameTime());
}
