// Event dispatch: running an object's handler for an event (type, subtype) on an instance,
// with the room-change gate, the nesting limit and the current-event values that scripts
// read as event_type, event_number and event_object.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "code/code.h"
#include "code/exception_unhandled.h"
#include "code/script_error.h"
#include "code/script_ref.h"
#include "object/instance.h"
#include "object/object_event.h"
#include "room/room_state.h"

class CEvent;
class CInstance;
struct QBObjectBase;

// Event types (the subtype's meaning depends on the type).
constexpr int32_t EVENT_TYPE_CREATE = 0;
constexpr int32_t EVENT_TYPE_DESTROY = 1;
constexpr int32_t EVENT_TYPE_ALARM = 2;
constexpr int32_t EVENT_TYPE_STEP = 3;
// 4 (collision) is EVENT_TYPE_COLLISION of object/object_record.h.
constexpr int32_t EVENT_TYPE_KEYBOARD = 5;
constexpr int32_t EVENT_TYPE_MOUSE = 6;
constexpr int32_t EVENT_TYPE_OTHER = 7;
constexpr int32_t EVENT_TYPE_DRAW = 8;
constexpr int32_t EVENT_TYPE_KEY_PRESS = 9;
constexpr int32_t EVENT_TYPE_KEY_RELEASE = 10;
constexpr int32_t EVENT_TYPE_CLEAN_UP = 12;
constexpr int32_t EVENT_TYPE_GESTURE = 13;
constexpr int32_t EVENT_TYPE_PRE_CREATE = 14;
// The current-event type while a time-line moment runs.
constexpr int32_t EVENT_TYPE_TIME_LINE_MOMENT = 100000;

// The deepest PerformEvent nesting; one level more raises the recursion error.
constexpr int32_t EVENT_DEPTH_LIMIT = 32;

// Incremented by every dispatch pass; an instance stores it at construction, and a pass
// skips instances whose stamp is later than the pass's value.
extern int64_t PassCounter;
// Nesting depth of PerformEvent (limit 32).
extern int32_t EventDepth;

// One level of PerformEvent nesting, given back on every exit. The depth is put back to the
// value it had rather than decremented: nesting is balanced, so the two agree, and a pass
// making one run after another then does not wait on the previous run's decrement.
class EventDepthScope {
public:
    EventDepthScope() : EventDepthScope(EventDepth) {}
    // The same when the caller knows that the depth is current.
    explicit EventDepthScope(int32_t current) : saved_(current) { EventDepth = current + 1; }
    ~EventDepthScope() { EventDepth = saved_; }
    EventDepthScope(const EventDepthScope&) = delete;
    EventDepthScope& operator=(const EventDepthScope&) = delete;

private:
    int32_t saved_;
};

// The event being run: type, subtype and the index of the object that defines the handler.
struct CurrentEventValues {
    int32_t type = 0;
    int32_t subtype = 0;
    int32_t objectIndex = 0;
};
extern CurrentEventValues CurrentEvent;

// Runs the handler for (type, subtype) of object objectIndex on self with other. Script
// errors raised by the handler propagate.
void PerformEvent(QBObjectBase* self, CInstance* other, int32_t objectIndex, int32_t type, int32_t subtype);
// The same without the instance, room and gate checks (callers have filtered already).
void PerformEventUnchecked(QBObjectBase* self, CInstance* other, int32_t objectIndex, int32_t type,
                           int32_t subtype);
// Engine-driven dispatch: PerformEvent on the instance's own object; a script error ends the
// game through the uncaught-exception path. Nothing for a null instance.
void Instance_PerformEvent(CInstance* instance, CInstance* other, int32_t type, int32_t subtype);
// The handler of (type, subtype) for object objectIndex, as the dispatch finds it, or null.
CEvent* Event_FindHandler(int32_t objectIndex, int32_t type, int32_t subtype);
// Instance_PerformEvent with the handler of the instance's object already found (null:
// none): the dispatch pass looks it up once per object instead of once per instance.
void Instance_PerformHandler(CInstance* instance, CEvent* handler, int32_t type, int32_t subtype);

// Runs one object's handler on many instances of a dispatch pass. Each Run does what
// Instance_PerformHandler does; the current event is set once for the whole batch rather
// than once per instance, and a compiled handler is called directly. The batch puts the
// current event back when it ends.
class EventBatch {
public:
    EventBatch(CEvent* handler, int32_t type, int32_t subtype);
    ~EventBatch();
    EventBatch(const EventBatch&) = delete;
    EventBatch& operator=(const EventBatch&) = delete;

    // Switches to another handler of the same event (the object's lists were rebuilt).
    void SetHandler(CEvent* handler);
    CEvent* Handler() const { return handler_; }
    // Instance_PerformHandler(instance, handler, type, subtype).
    inline void Run(CInstance* instance);
    // The handler's function when runs may go straight to Event_RunDirect (a directly called
    // handler, not Clean Up, below the nesting limit), else null; and the depth to give it.
    CompiledFunction Direct() const { return inlineRun_ ? direct_ : nullptr; }
    int32_t Depth() const { return depth_; }

private:
    // Run for what the inline path leaves out: handlers not called directly, the Clean Up
    // gate, a pending room change, the nesting limit, no instance or no room.
    void RunChecked(CInstance* instance);

    CEvent* handler_ = nullptr;
    CompiledFunction direct_ = nullptr;  // the handler's function when it can be called directly
    int32_t depth_;                      // EventDepth when the batch began
    bool inlineRun_ = false;  // direct_ is set, the event is not Clean Up and depth_ is below the limit
    int32_t type_;
    int32_t subtype_;
    CurrentEventValues saved_;
    CurrentEventValues savedContext_;
    bool savedArgumentRelative_;
};

// A run of a directly called handler on instance with argument_relative cleared, the
// nesting level already entered by the caller from depth (nothing holds the gate). A script
// error puts the depth back and ends the game through the uncaught-exception path.
inline void Event_RunDirect(CompiledFunction function, int32_t depth, CInstance* instance) {
    try {
        // A handler may leave argument_relative set; the run clears it.
        Code_ExecuteDirect(function, instance, instance);
    } catch (const QBQVLException& exception) {
        EventDepth = depth;
        Exception_Unhandled(exception);
    }
}

// Every run of a pass goes through here, so the common case stays inline: the handler is
// called directly, nothing holds the gate (only Clean Up and a pending room change can) and
// the nesting limit is not reached. The rest is RunChecked's. Nesting is balanced, so the
// depth between runs is the one the batch began with.
inline void EventBatch::Run(CInstance* instance) {
    if (!inlineRun_ || EventDepth != depth_ || Room_ChangePending() || instance == nullptr ||
        g_CurrentRoom == nullptr) {
        RunChecked(instance);
        return;
    }
    EventDepthScope depth(depth_);
    Event_RunDirect(direct_, depth_, instance);
}

// Performs (type, subtype) on every live instance of the current room's active list.
void Room_PerformEventAll(int32_t type, int32_t subtype);
// Runs moment momentIndex of time line timeLineIndex with self and other (nothing while a
// room change is pending or for a missing time line or empty moment). Script errors
// propagate; the current-event values are restored on every exit.
void TimeLine_PerformMoment(CInstance* self, CInstance* other, int32_t timeLineIndex, int32_t momentIndex);

// Puts the dispatch state back to its start (tests): depth 0, current event (0, 0, 0).
void EventDispatch_ResetForTest();
