#include "code/error_report.h"

#include <optional>

#include "code/array.h"
#include "code/console.h"
#include "code/error_dialog.h"
#include "code/event_names.h"
#include "code/object_prototype.h"
#include "code/object_table.h"
#include "code/script_error.h"
#include "code/stack_trace.h"
#include "code/struct_text.h"
#include "code/vm_run.h"
#include "platform/installed_services.h"
#include "run/command_line.h"

// Members of the exception struct: enumerable, configurable and writable.
static constexpr uint32_t kMemberFlags =
    VALUE_FLAG_ENUMERABLE | VALUE_FLAG_CONFIGURABLE | VALUE_FLAG_WRITABLE;
// "toString" of the struct's prototype: configurable and writable, not enumerable.
static constexpr uint32_t kHiddenMemberFlags = VALUE_FLAG_CONFIGURABLE | VALUE_FLAG_WRITABLE;

static ErrorReportServices s_services;

void ErrorReport_SetServices(const ErrorReportServices& services) {
    InstalledServices_Note(__func__);
    s_services = services;
    Event_SetObjectNameSource(services.objectName);
}

const ErrorReportServices& ErrorReport_Services() {
    return s_services;
}

EventContext& Event_Context() {
    static EventContext context;
    return context;
}

// A name from a lookup service; "<undefined>" without the service or a name.
static const char* NameOf(const char* (*lookup)(int32_t), int32_t index) {
    const char* name = lookup != nullptr ? lookup(index) : nullptr;
    return name != nullptr ? name : "<undefined>";
}

// ---- Composing -----------------------------------------------------------------------

// "%s (line %d)" for a frame, or its bare name when it has no line.
static std::string FrameText(const StackTraceFrame* frame) {
    const char* name = frame->name != nullptr ? frame->name : "";
    if (frame->line < 0) return name;
    return Console_Format("%s (line %d)", name, frame->line);
}

// The report's header: what was running, then the message. The leading "%s" of each form
// takes the text composed so far, which is empty.
static std::string ReportHeader(const char* message, const EventContext& context) {
    // The action number wraps like the 32-bit counter it comes from.
    const int32_t action = static_cast<int32_t>(static_cast<uint32_t>(context.actionIndex) + 1u);
    switch (context.type) {
        case EVENT_TYPE_ROOM_CREATION:
            return Console_Format("%sFATAL ERROR in Room Creation Code for room %s\n\n\n%s\n", "",
                                  NameOf(s_services.roomName, context.roomIndex), message);
        case EVENT_TYPE_SHADER: {
            const char* head = context.shaderStage == 0
                                   ? "FATAL ERROR in Vertex Shader compilation\n\nShaderName: "
                                   : "FATAL ERROR in Fragment Shader compilation\n\nShaderName: ";
            return Console_Format("%s%s\n\n\n%s\n", head,
                                  context.shaderName != nullptr ? context.shaderName : "", message);
        }
        case EVENT_TYPE_TIMELINE:
            return Console_Format("%sERROR in\naction number %d\nat time step%d\nof time line %s:\n\n\n%s",
                                  "", action, context.subtype,
                                  NameOf(s_services.timelineName, context.objectIndex), message);
        default:
            return Console_Format("%sERROR in\naction number %d\nof %s\nfor object %s:\n\n\n%s", "", action,
                                  Event_GetName(context.type, context.subtype),
                                  NameOf(s_services.objectName, context.objectIndex), message);
    }
}

// The action number a code name gives: the digits at the end of a "qvl_Object_" name.
static void TakeActionFromName(const char* name, EventContext* context) {
    const std::string text = name != nullptr ? name : "";
    if (text.rfind("qvl_Object_", 0) != 0) return;
    const size_t digits = text.find_last_not_of("0123456789") + 1;
    if (digits >= text.size() || text.size() - digits > 9) return;
    context->actionIndex = std::stoi(text.substr(digits)) - 1;
}

ErrorReport ErrorReport_Compose(const char* message) {
    ErrorReport report;
    VMLine at;
    const bool interpreted = VM_GetCurrentLine(&at);
    EventContext context = Event_Context();
    if (interpreted) {
        VM_MarkTraceLines();
        if (at.line >= 0) TakeActionFromName(at.name, &context);
    }
    const StackTraceFrame* head = StackTrace_GetHead();
    if (head != nullptr && head->name != nullptr) report.codeName = head->name;
    for (const StackTraceFrame* frame = head; frame != nullptr; frame = frame->previous)
        report.frameTexts.push_back(FrameText(frame));
    report.longText = ReportHeader(message != nullptr ? message : "", context) + "\n";
    if (interpreted && at.line >= 0) {
        report.line = at.line;
        report.longText += Console_Format(" at %s (line %d) - %s\n",
                                          report.codeName ? report.codeName->c_str() : at.name, at.line,
                                          at.text.c_str());
    } else if (interpreted) {
        report.longText += Console_Format("at %s\n", at.name);
    }
    return report;
}

// ---- The exception struct ------------------------------------------------------------

// The struct's own prototype: "[[QBQVLException]]" with a "toString" that prints it.
static QBObjectBase* ExceptionPrototype_Create() {
    QBObjectBase* prototype = Object_Alloc(0, VALUE_UNSET, OBJECT_KIND_PLAIN, false);
    prototype->className = "[[QBQVLException]]";
    prototype->flags |= OBJECT_FLAG_EXTENSIBLE;
    prototype->getOwnProperty = JS_OrdinaryGetOwnProperty;
    prototype->AddObject("toString", Function_CreateObject(Object_ToString, 0, false), kHiddenMemberFlags);
    return prototype;
}

RValue Exception_CreateStruct(const char* message, const char* longMessage, const char* script, int32_t line,
                              std::vector<std::string> frameTexts) {
    RValue result{};
    Value_InitUnset(&result);
    Object_CreatePlain(&result);
    QBObjectBase* exception = result.obj;
    exception->className = "QBQVLException";
    exception->SetPrototype(ExceptionPrototype_Create());
    exception->AddString("message", message != nullptr ? message : "", kMemberFlags);
    exception->AddString("longMessage", longMessage != nullptr ? longMessage : "", kMemberFlags);
    exception->AddString("script", script != nullptr ? script : "", kMemberFlags);
    exception->AddReal("line", line, kMemberFlags);

    RValue stack{};
    stack.arr = Array_Create();
    stack.kind = VALUE_ARRAY;
    const int32_t count = static_cast<int32_t>(frameTexts.size());
    if (count > 0 && Array_Grow(stack.arr, count)) {
        // Filled from the last index down, so the array is sized once.
        for (int32_t i = count - 1; i >= 0; --i) {
            Value_SetString(Array_GetElementPtr(stack.arr, i), frameTexts[static_cast<size_t>(i)].c_str());
            std::string().swap(frameTexts[static_cast<size_t>(i)]);
        }
    }
    exception->AddValue("stacktrace", &stack, kMemberFlags);
    Value_Destroy(&stack);
    return result;
}

// Nesting depth of struct building: a raise while a struct is made (memory running out)
// throws its message plainly instead of recursing.
static int s_buildingStruct = 0;

struct BuildingStructScope {
    BuildingStructScope() { ++s_buildingStruct; }
    ~BuildingStructScope() { --s_buildingStruct; }
    BuildingStructScope(const BuildingStructScope&) = delete;
    BuildingStructScope& operator=(const BuildingStructScope&) = delete;
};

// Throws the report as the exception struct.
[[noreturn]] static void ThrowReport(const char* message, ErrorReport& report) {
    if (s_buildingStruct > 0) throw QBQVLException(message);
    const char* script = report.codeName ? report.codeName->c_str() : "unknown";
    RValue thrown{};
    {
        BuildingStructScope building;
        thrown = Exception_CreateStruct(message, report.longText.c_str(), script, report.line,
                                        std::move(report.frameTexts));
    }
    // The object is kept alive by the collector, not by the value: nothing to release.
    throw QBQVLException(thrown, message);
}

void Console_Error(const char* message, bool abort, bool noThrow) {
    if (message == nullptr) message = "";
    ErrorReport report = ErrorReport_Compose(message);
    if (!noThrow && Error_AreVariableNamesLoaded()) ThrowReport(message, report);
    if (!Error_IsAborting()) Error_ShowText(report.longText.c_str(), abort);
}

// ---- Showing -------------------------------------------------------------------------

void Error_ShowText(const char* text, bool abort) {
    if (Error_IsAborting()) return;
    if (text == nullptr) text = "";
    if (Error_GetAbortOnError()) abort = true;
    if (!g_CommandLineOptions.headless && !g_CommandLineOptions.noErrors) {
        if (abort) {
            ErrorDialog_Present(text, false);
        } else {
            abort = ErrorDialog_Present(text, true);
        }
    }
    if (s_services.clearKeyboard != nullptr) s_services.clearKeyboard();
    Error_SetLastText(text);
    if (!Error_IsTrapped()) OutputConsole_Printf("ERROR!!! :: %s\n", text);
    Error_SetOccurred(true);
    if (!abort) return;
    Error_SetAborting();
    if (s_services.setRoomChange != nullptr) s_services.setRoomChange(ROOM_CHANGE_ERROR_END);
    if (s_services.postQuit != nullptr) s_services.postQuit();
}
