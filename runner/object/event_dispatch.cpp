#include "object/event_dispatch.h"

#include "code/error_report.h"
#include "code/exception_unhandled.h"
#include "code/script_error.h"
#include "object/event_map.h"
#include "object/instance.h"
#include "object/object_event.h"
#include "object/object_record.h"
#include "room/room.h"
#include "room/room_state.h"
#include "script/script_execute.h"
#include "timeline/timeline.h"

int64_t PassCounter = 0;
int32_t EventDepth = 0;
CurrentEventValues CurrentEvent;

namespace {

// The error reports' event context, found when the program starts (every handler's run
// sets it, so a guard of a local static would be tested every run; Event_Context makes the
// context on its first call, whenever that is).
EventContext& g_reportContext = Event_Context();

EventContext& DispatchReportContext() {
    return g_reportContext;
}

// Sets the current event (and the error reports' copy of it) for one handler's run and
// puts both back on every exit, a script error passing through included.
class CurrentEventScope {
public:
    CurrentEventScope(int32_t type, int32_t subtype, int32_t objectIndex)
        : context_(DispatchReportContext()),
          saved_(CurrentEvent),
          savedContext_{context_.type, context_.subtype, context_.objectIndex} {
        CurrentEvent = CurrentEventValues{type, subtype, objectIndex};
        EventContext& context = context_;
        context.type = type;
        context.subtype = subtype;
        context.objectIndex = objectIndex;
    }
    ~CurrentEventScope() {
        CurrentEvent = saved_;
        context_.type = savedContext_.type;
        context_.subtype = savedContext_.subtype;
        context_.objectIndex = savedContext_.objectIndex;
    }
    CurrentEventScope(const CurrentEventScope&) = delete;
    CurrentEventScope& operator=(const CurrentEventScope&) = delete;

private:
    EventContext& context_;
    CurrentEventValues saved_;
    CurrentEventValues savedContext_;  // the error reports' type, subtype and object
};

bool IsInstance(const QBObjectBase* object) {
    return object != nullptr && object->objectKind == OBJECT_KIND_INSTANCE;
}

// A script error raised while errors are trapped, not yet handled.
bool ScriptErrorPending() {
    return Error_IsTrapped() && Error_WasRaised();
}

// Events that still run while a room change is pending (for persistent instances or in a
// persistent room).
bool RunsDuringRoomChange(int32_t type) {
    return type == EVENT_TYPE_CREATE || type == EVENT_TYPE_DESTROY || type == EVENT_TYPE_ALARM ||
           type == EVENT_TYPE_OTHER || type == EVENT_TYPE_PRE_CREATE;
}

bool PassesGate(const CInstance& self, int32_t type) {
    if (type == EVENT_TYPE_CLEAN_UP) return !ScriptErrorPending();
    if (!Room_ChangePending()) return true;
    if (!RunsDuringRoomChange(type)) return false;
    return (self.instanceFlags & INSTANCE_FLAG_PERSISTENT) != 0 ||
           (g_CurrentRoom != nullptr && g_CurrentRoom->persistent);
}

// Raises the recursion error when the level just entered is one past the limit.
bool RaiseIfTooDeep() {
    if (EventDepth <= EVENT_DEPTH_LIMIT) return false;
    Runtime_ErrorText(
        "PerformEvent recursion depth failure - check for infinite loops, check objects for parenting");
    return true;
}

// Steps 5 to 7: the nesting limit and the run of a handler found for self's object. In line
// in each dispatch: a pass makes one per instance, and a call between the lookup and the
// handler's run would save and restore the dispatch's registers once more.
[[gnu::always_inline]] inline void RunFoundHandler(CInstance* self, CInstance* other, CEvent* handler,
                                                   int32_t type, int32_t subtype) {
    if (handler == nullptr) return;
    EventDepthScope depth;
    if (RaiseIfTooDeep()) return;
    CurrentEventScope current(type, subtype, handler->owner);
    handler->Run(self, other);
}

// Runs one dispatch with script exceptions that nobody caught reported as unhandled, the
// single place where the entry points from the runner's own loops stop them.
template <class Run>
inline void CatchUnhandled(Run&& run) {
    try {
        run();
    } catch (const QBQVLException& exception) {
        Exception_Unhandled(exception);
    }
}

// A handler looked up, with the generation of the maps it was found in.
struct FoundHandler {
    uint64_t generation = ~uint64_t{0};  // no generation yet: the first lookup misses
    int32_t objectIndex = 0;
    int32_t type = 0;
    int32_t subtype = 0;
    CEvent* handler = nullptr;
};

bool Answers(const FoundHandler& found, int32_t objectIndex, int32_t type, int32_t subtype) {
    return found.generation == g_EventHandlersGeneration && found.objectIndex == objectIndex &&
           found.type == type && found.subtype == subtype;
}

// The last answer, and the answers before it, one per slot of a small table indexed by a hash
// of the key. The last one alone is not enough: creating an instance dispatches its
// Pre-Create and Create between the events of its creator, which would each push out the
// other's answer.
FoundHandler g_lastHandler;
constexpr uint32_t kFoundHandlerSlotBits = 4;
FoundHandler g_foundHandlers[1u << kFoundHandlerSlotBits];

FoundHandler& FoundHandlerSlot(int32_t objectIndex, int32_t type, int32_t subtype) {
    const uint32_t hash = static_cast<uint32_t>(objectIndex) * 0x9E3779B1u ^
                          static_cast<uint32_t>(type) * 0x85EBCA77u ^
                          static_cast<uint32_t>(subtype) * 0xC2B2AE3Du;
    return g_foundHandlers[hash >> (32 - kFoundHandlerSlotBits)];
}

// FindHandler past the last answer: the table's, else a lookup in the object table, which
// the table and the last answer then keep.
[[gnu::noinline]] CEvent* FindHandlerRemembered(int32_t objectIndex, int32_t type, int32_t subtype) {
    FoundHandler& found = FoundHandlerSlot(objectIndex, type, subtype);
    if (!Answers(found, objectIndex, type, subtype)) {
        const CObjectKW* object = Object_FindRecord(objectIndex);
        CEvent* handler = object != nullptr ? object->GetEvent(type, subtype) : nullptr;
        found = FoundHandler{g_EventHandlersGeneration, objectIndex, type, subtype, handler};
    }
    g_lastHandler = found;
    return found.handler;
}

// Step 4: the handler of (type, subtype) for object objectIndex, or null. The draw pass
// dispatches thousands of one object's instances in a row, each asking the same: an answer
// stands while no change that could alter it has been made since.
CEvent* FindHandler(int32_t objectIndex, int32_t type, int32_t subtype) {
    if (Answers(g_lastHandler, objectIndex, type, subtype)) [[likely]]
        return g_lastHandler.handler;
    return FindHandlerRemembered(objectIndex, type, subtype);
}

// Steps 4 to 7: the handler's lookup, the nesting limit and the run (in line, as above).
[[gnu::always_inline]] inline void RunHandler(CInstance* self, CInstance* other, int32_t objectIndex,
                                              int32_t type, int32_t subtype) {
    RunFoundHandler(self, other, FindHandler(objectIndex, type, subtype), type, subtype);
}

}  // namespace

void PerformEvent(QBObjectBase* self, CInstance* other, int32_t objectIndex, int32_t type, int32_t subtype) {
    if (!IsInstance(self)) {
        Runtime_ErrorText("Attempt to dispatch event on non-instance object");
        // Trapped errors return here: a handler must never run on something that is not an
        // instance.
        return;
    }
    if (g_CurrentRoom == nullptr) return;
    auto* instance = static_cast<CInstance*>(self);
    if (!PassesGate(*instance, type)) return;
    RunHandler(instance, other, objectIndex, type, subtype);
}

void PerformEventUnchecked(QBObjectBase* self, CInstance* other, int32_t objectIndex, int32_t type,
                           int32_t subtype) {
    if (!IsInstance(self)) return;
    RunHandler(static_cast<CInstance*>(self), other, objectIndex, type, subtype);
}

CEvent* Event_FindHandler(int32_t objectIndex, int32_t type, int32_t subtype) {
    return FindHandler(objectIndex, type, subtype);
}

void Instance_PerformEvent(CInstance* instance, CInstance* other, int32_t type, int32_t subtype) {
    if (instance == nullptr) return;
    CatchUnhandled([&] { PerformEvent(instance, other, instance->objectIndex, type, subtype); });
}

void Instance_PerformHandler(CInstance* instance, CEvent* handler, int32_t type, int32_t subtype) {
    if (instance == nullptr || handler == nullptr || g_CurrentRoom == nullptr) return;
    CatchUnhandled([&] {
        if (PassesGate(*instance, type)) RunFoundHandler(instance, instance, handler, type, subtype);
    });
}

EventBatch::EventBatch(CEvent* handler, int32_t type, int32_t subtype)
    : depth_(EventDepth),
      type_(type),
      subtype_(subtype),
      saved_(CurrentEvent),
      savedArgumentRelative_(Event_GetArgumentRelative()) {
    const EventContext& context = Event_Context();
    savedContext_ = CurrentEventValues{context.type, context.subtype, context.objectIndex};
    SetHandler(handler);
}

EventBatch::~EventBatch() {
    CurrentEvent = saved_;
    EventContext& context = Event_Context();
    context.type = savedContext_.type;
    context.subtype = savedContext_.subtype;
    context.objectIndex = savedContext_.objectIndex;
    Event_SetArgumentRelative(savedArgumentRelative_);
}

void EventBatch::SetHandler(CEvent* handler) {
    handler_ = handler;
    direct_ = handler != nullptr ? Code_DirectFunction(handler->code.get()) : nullptr;
    inlineRun_ = direct_ != nullptr && type_ != EVENT_TYPE_CLEAN_UP && depth_ < EVENT_DEPTH_LIMIT;
    if (handler == nullptr) return;
    // Nested dispatches put these back on their way out, so they hold for every run.
    CurrentEvent = CurrentEventValues{type_, subtype_, handler->owner};
    EventContext& context = Event_Context();
    context.type = type_;
    context.subtype = subtype_;
    context.objectIndex = handler->owner;
}

void EventBatch::RunChecked(CInstance* instance) {
    if (instance == nullptr || handler_ == nullptr || g_CurrentRoom == nullptr) return;
    CatchUnhandled([&] {
        if (!PassesGate(*instance, type_)) return;
        if (direct_ == nullptr) {
            RunFoundHandler(instance, instance, handler_, type_, subtype_);
            return;
        }
        EventDepthScope depth;
        if (RaiseIfTooDeep()) return;
        // A handler may leave argument_relative set; the run clears it.
        Code_ExecuteDirect(direct_, instance, instance);
    });
}

void Room_PerformEventAll(int32_t type, int32_t subtype) {
    if (Room_ChangePending() || g_CurrentRoom == nullptr) return;
    constexpr uint32_t kSkipped =
        INSTANCE_FLAG_DELETED | INSTANCE_FLAG_DEACTIVATED | INSTANCE_FLAG_DESTROY_PENDING;
    CInstance* instance = g_CurrentRoom != nullptr ? g_CurrentRoom->activeList.first : nullptr;
    while (instance != nullptr) {
        CInstance* next = instance->next;
        if ((instance->instanceFlags & kSkipped) == 0)
            PerformEvent(instance, instance, instance->objectIndex, type, subtype);
        instance = next;
    }
}

void TimeLine_PerformMoment(CInstance* self, CInstance* other, int32_t timeLineIndex, int32_t momentIndex) {
    if (Room_ChangePending()) return;
    const CTimeLine* line = TimeLine_Data(timeLineIndex);
    const TimeLineEntry* entry = line != nullptr ? line->GetMomentEvent(momentIndex) : nullptr;
    if (entry == nullptr || entry->IsEmpty()) return;
    CurrentEventScope current(EVENT_TYPE_TIME_LINE_MOMENT, line->GetMomentTime(momentIndex), timeLineIndex);
    if (entry->isScript) {
        Script_Execute(entry->function, self, other, 0, nullptr, nullptr);
    } else {
        entry->event->Execute(self, other);
    }
}

void EventDispatch_ResetForTest() {
    EventDepth = 0;
    CurrentEvent = CurrentEventValues{};
}
