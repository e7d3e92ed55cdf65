#include "code/script_exception.h"

#include <cstring>
#include <string>

#include "code/error_object.h"
#include "code/gc.h"
#include "code/gc_roots.h"
#include "code/js_convert.h"
#include "code/member_names.h"
#include "code/script_error.h"
#include "code/value.h"
#include "function/function_registry.h"
#include "object/instance.h"
#include "object/instance_iterator.h"
#include "object/instance_map.h"

namespace {

// The process-wide script-exception state (main thread).
struct ExceptionState {
    RValue pending{{0}, 0, VALUE_UNSET};  // the value of the last throw
    bool pendingFlag = false;
    bool unwinding = false;
    ExceptionRun* current = nullptr;  // innermost run
    ExceptionRun* handlerRun = nullptr;
    ExceptionResume resume;
    // Keeps the pending value's object alive: nothing managed holds it.
    GCRootProxy* root = nullptr;
};

ExceptionState g_state;

}  // namespace

// Marks the pending value for the collector.
static void Exception_MarkPending(void* /*structure*/) {
    GC_MarkValue(&g_state.pending);
}

// The collector is going away: it frees the proxy itself.
static void Exception_ForgetRoot() {
    g_state.root = nullptr;
}

// Makes the root proxy of the pending value once.
static void Exception_EnsureRoot() {
    if (g_state.root != nullptr) return;
    static bool hookAdded = false;
    if (!hookAdded) {
        GC_AddShutdownHook(Exception_ForgetRoot);
        hookAdded = true;
    }
    g_state.root = new GCRootProxy(Exception_MarkPending, &g_state);
}

// ---- Runs ------------------------------------------------------------------------------

void Exception_PushRun(ExceptionRun* run) {
    if (run == nullptr) return;
    run->enclosing_ = g_state.current;
    g_state.current = run;
}

void Exception_PopRun(ExceptionRun* run) {
    if (run == nullptr) return;
    for (ExceptionRun* walk = g_state.current; walk != nullptr; walk = walk->enclosing_) {
        if (walk != run) continue;
        g_state.current = run->enclosing_;
        break;
    }
    if (g_state.handlerRun == run) g_state.handlerRun = nullptr;
}

ExceptionRun* Exception_GetCurrentRun() {
    return g_state.current;
}

// ---- State -------------------------------------------------------------------------------

bool Exception_IsUnwinding() {
    return g_state.unwinding;
}

void Exception_SetUnwinding(bool unwinding) {
    g_state.unwinding = unwinding;
}

bool Exception_IsPending() {
    return g_state.pendingFlag;
}

const RValue* Exception_GetPending() {
    return &g_state.pending;
}

ExceptionRun* Exception_GetHandlerRun() {
    return g_state.handlerRun;
}

ExceptionResume& Exception_GetResume() {
    return g_state.resume;
}

void Exception_FinishCatch() {
    g_state.pendingFlag = false;
    g_state.handlerRun = nullptr;
}

void Exception_Reset() {
    Value_Destroy(&g_state.pending);
    Value_InitUnset(&g_state.pending);
    g_state.pendingFlag = false;
    g_state.unwinding = false;
    g_state.current = nullptr;
    g_state.handlerRun = nullptr;
    g_state.resume = ExceptionResume{};
}

// ---- Throwing ----------------------------------------------------------------------------

void Exception_Throw(const RValue* value) {
    Exception_EnsureRoot();
    if (value != nullptr) {
        Value_Assign(&g_state.pending, value);
    } else {
        Value_Destroy(&g_state.pending);
        g_state.pending.kind = VALUE_UNDEFINED;
        g_state.pending.i64 = 0;
    }
    g_state.pendingFlag = true;
    Exception_Unwind();
}

// True for the struct of a runtime error (class text "QBQVLException").
static bool Exception_IsErrorStruct(const RValue* value) {
    return Value_Kind(value) == VALUE_OBJECT && value->obj != nullptr && value->obj->className != nullptr &&
           std::strcmp(value->obj->className, "QBQVLException") == 0;
}

// The text of a string value, or null.
static const char* Exception_StringText(const RValue* value) {
    if (value == nullptr || Value_Kind(value) != VALUE_STRING || value->str == nullptr) return nullptr;
    return value->str->text;
}

// The object's own member called name, or null (nothing is made on the object).
static const RValue* Exception_OwnMember(QBObjectBase* object, const char* name) {
    const int32_t id = Variable_FindSlotId(name);
    if (id < 0) return nullptr;
    if (object->slots != nullptr && static_cast<uint32_t>(id) < object->slotCount) return &object->slots[id];
    return object->FindOwnVar(id);
}

// The message the native exception reports for a thrown value (no script code runs).
static std::string Exception_NativeMessage(const RValue* value) {
    const char* text = nullptr;
    if (Exception_IsErrorStruct(value)) {
        text = Exception_StringText(Exception_OwnMember(value->obj, "message"));
    } else {
        text = Exception_StringText(value);
    }
    return text != nullptr ? std::string(text) : std::string("script exception");
}

// Takes the pending value out of the state (pending flag cleared) into out.
static void Exception_TakePending(RValue* out) {
    *out = g_state.pending;
    Value_InitUnset(&g_state.pending);
    g_state.pendingFlag = false;
}

// A native handler was chosen: the pending value travels on as the native exception.
[[noreturn]] static void Exception_ThrowToNative(ExceptionRun* run) {
    g_state.unwinding = false;
    g_state.handlerRun = run;
    LocalValue thrown;
    Exception_TakePending(&thrown.value);
    throw QBQVLException(thrown.value, Exception_NativeMessage(&thrown.value));
}

// The text of a thrown value that has none of its own: "name: message" of an error
// object, else "[object <class>]".
static std::string Exception_FallbackText(QBObjectBase* object) {
    if (object == nullptr) return "[object]";
    const char* name = Exception_StringText(Exception_OwnMember(object, "name"));
    const char* message = Exception_StringText(Exception_OwnMember(object, "message"));
    if (name != nullptr && message != nullptr) return std::string(name) + ": " + message;
    return std::string("[object ") + (object->className != nullptr ? object->className : "Object") + "]";
}

// No handler anywhere: the value is raised once, as a runtime error's struct or as the
// "Unable to find a handler" error.
static void Exception_RaiseUnhandled() {
    LocalValue thrown;
    Exception_TakePending(&thrown.value);
    if (Exception_IsErrorStruct(&thrown.value)) {
        throw QBQVLException(thrown.value, Exception_NativeMessage(&thrown.value));
    }
    LocalValue text;
    const int status = JS_ToString(&text.value, &thrown.value);
    // A toString that threw again is itself on its way to a handler.
    if (status == JS_STATUS_UNWINDING) return;
    QBObjectBase* object = Value_Kind(&thrown.value) == VALUE_OBJECT ? thrown.value.obj : nullptr;
    std::string fallback;
    const char* message = status == JS_STATUS_OK ? Exception_StringText(&text.value) : nullptr;
    // A value without text (an error object without toString) is still reported.
    if (message == nullptr) {
        fallback = Exception_FallbackText(object);
        message = fallback.c_str();
    }
    if (object != nullptr && object->HasVar("callstack")) {
        LocalValue stack;
        const char* stackText = "";
        if (JS_ToString(&stack.value, Exception_OwnMember(object, "callstack")) == JS_STATUS_OK &&
            Exception_StringText(&stack.value) != nullptr) {
            stackText = Exception_StringText(&stack.value);
        }
        Runtime_Error("Unable to find a handler for exception %s\n%s\n", message, stackText);
        return;
    }
    Runtime_Error("Unable to find a handler for exception %s\n", message);
}

void Exception_Unwind() {
    ExceptionRun* const start = g_state.current;
    if (start != nullptr) start->SaveContext();
    for (ExceptionRun* run = start; run != nullptr; run = run->Enclosing()) {
        g_state.unwinding = true;
        if (!run->EnterHandler()) continue;
        if (run->IsNative()) Exception_ThrowToNative(run);
        g_state.handlerRun = run;
        return;
    }
    if (start != nullptr) start->RestoreContext();
    g_state.unwinding = false;
    Exception_RaiseUnhandled();
}

void JS_ThrowReferenceError(const char* message) {
    LocalValue text;
    Value_InitString(&text.value, message != nullptr ? message : "");
    LocalValue error;
    Error_Create("ReferenceError", nullptr, &error.value, 1, &text.value);
    Exception_Throw(&error.value);
}

// ---- Compiled code's try -----------------------------------------------------------------

ScriptTryScope::ScriptTryScope() {
    Exception_PushRun(this);
}

ScriptTryScope::~ScriptTryScope() {
    Exception_PopRun(this);
}

// ---- Instances -----------------------------------------------------------------------------

// The selector values that name self and other.
constexpr int32_t kSelectSelf = -1;
constexpr int32_t kSelectOther = -2;
constexpr int32_t kSelectSelfAlias = -6;
// The instances a selection passes over: destroyed, or destroy-pending.
constexpr uint32_t kSkippedInstanceFlags = INSTANCE_FLAG_DELETED | INSTANCE_FLAG_DESTROY_PENDING;

QBObjectBase* Instance_GetFirst(QBObjectBase* self, QBObjectBase* other, int32_t indexOrId) {
    if (indexOrId == kSelectSelf || indexOrId == kSelectSelfAlias) return self;
    if (indexOrId == kSelectOther) return other;
    if (indexOrId >= FUNCTION_ID_SCRIPT_BASE) {
        CInstance* instance = Instance_FindById(indexOrId);
        if (instance == nullptr || (instance->instanceFlags & INSTANCE_FLAG_DEACTIVATED) != 0) return nullptr;
        return instance;
    }
    // Object indices, "all" and the other special targets select through the instance
    // iterator; destroyed or destroy-pending instances are passed over.
    InstanceIterator selection;
    selection.Begin(indexOrId, self, other, false);
    for (QBObjectBase* found = selection.Current(); found != nullptr; found = selection.Current()) {
        if (found->objectKind != OBJECT_KIND_INSTANCE) return found;
        const auto* instance = static_cast<const CInstance*>(found);
        if ((instance->instanceFlags & kSkippedInstanceFlags) == 0) return found;
        selection.Next();
    }
    return nullptr;
}
