// Shared parts of the dispatch, event-list, iterator and object-edit tests: a compiled
// game whose handlers log what they see (or recurse, raise, catch, spawn, deactivate), a
// running room as the current room, and helpers that make objects with handlers and
// instances in that room.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "code/code.h"
#include "code/script_error.h"
#include "instance_test_support.h"
#include "object/event_dispatch.h"
#include "object/event_lists.h"
#include "object/object_event.h"
#include "room/room.h"
#include "room/room_state.h"
#include "run/pending_lists.h"
#include "run/room_world_support.h"

namespace evtest {

using worldtest::Link;
using worldtest::MakeInstance;
using worldtest::MakeObject;
using worldtest::On;

// Moves an active instance of room to its deactivated list.
inline void TestRoom_MoveToDeactivated(CRoom* room, CInstance* instance) {
    room->activeList.Remove(instance);
    room->deactivatedList.Append(instance);
}

// What a logging handler saw.
struct Seen {
    int32_t id;
    int32_t type;
    int32_t subtype;
    int32_t objectIndex;  // event_object
    int32_t depth;
};
inline std::vector<Seen> g_Seen;
inline int32_t g_Calls = 0;
inline int32_t g_MaxDepth = 0;
inline int32_t g_TypeAfterCatch = -1;
inline int32_t g_DepthAfterCatch = -1;
inline CInstance* g_Victim = nullptr;  // deactivated by the kDeactivateVictim handler
inline std::vector<CInstance*> g_Spawned;
inline bool g_SpawnOnce = true;

// Code indices of the test game's handlers.
enum Body : int32_t {
    kLog = 0,
    kRecurse,
    kRaise,
    kCatch,
    kSpawn,
    kDeactivateVictim,
    kSetRelative,
    kRoomGoto,
    kBodyCount
};
inline std::vector<bool> g_RelativeSeen;  // argument_relative as each kSetRelative run found it

inline CInstance* AsInstance(QBObjectBase* o) {
    return static_cast<CInstance*>(o);
}

inline void Log(QBObjectBase* self) {
    g_Seen.push_back(Seen{AsInstance(self)->id, CurrentEvent.type, CurrentEvent.subtype,
                          CurrentEvent.objectIndex, EventDepth});
}

inline RValue* LogBody(QBObjectBase* self, QBObjectBase*, RValue* result, int, RValue**) {
    Log(self);
    return result;
}
inline RValue* RecurseBody(QBObjectBase* self, QBObjectBase* other, RValue* result, int, RValue**) {
    ++g_Calls;
    if (EventDepth > g_MaxDepth) g_MaxDepth = EventDepth;
    PerformEvent(self, AsInstance(other), AsInstance(self)->objectIndex, CurrentEvent.type,
                 CurrentEvent.subtype);
    return result;
}
inline RValue* RaiseBody(QBObjectBase*, QBObjectBase*, RValue* result, int, RValue**) {
    Runtime_Error("test handler failed");
    return result;
}
// Performs Other 11 (a raising handler) and notes the event state once the error is caught.
inline RValue* CatchBody(QBObjectBase* self, QBObjectBase*, RValue* result, int, RValue**) {
    try {
        PerformEvent(self, AsInstance(self), AsInstance(self)->objectIndex, EVENT_TYPE_OTHER, 11);
    } catch (const QBQVLException&) {
        g_TypeAfterCatch = CurrentEvent.type;
        g_DepthAfterCatch = EventDepth;
    }
    return result;
}
inline RValue* SpawnBody(QBObjectBase* self, QBObjectBase*, RValue* result, int, RValue**) {
    Log(self);
    if (!g_SpawnOnce || g_Spawned.empty()) g_Spawned.push_back(MakeInstance(AsInstance(self)->objectIndex));
    return result;
}
inline RValue* DeactivateVictimBody(QBObjectBase* self, QBObjectBase*, RValue* result, int, RValue**) {
    Log(self);
    if (g_Victim != nullptr) g_Victim->instanceFlags |= INSTANCE_FLAG_DEACTIVATED;
    return result;
}

// Notes argument_relative, then leaves it set.
inline RValue* SetRelativeBody(QBObjectBase* self, QBObjectBase*, RValue* result, int, RValue**) {
    Log(self);
    g_RelativeSeen.push_back(Event_GetArgumentRelative());
    Event_SetArgumentRelative(true);
    return result;
}
// Asks for a room change, as room_goto does.
inline RValue* RoomGotoBody(QBObjectBase* self, QBObjectBase*, RValue* result, int, RValue**) {
    Log(self);
    RoomChangeCode = 0;
    return result;
}

inline CompiledFunctionEntry g_Bodies[kBodyCount] = {
    {"qvl_Object_test_log", LogBody, nullptr},
    {"qvl_Object_test_recurse", RecurseBody, nullptr},
    {"qvl_Object_test_raise", RaiseBody, nullptr},
    {"qvl_Object_test_catch", CatchBody, nullptr},
    {"qvl_Object_test_spawn", SpawnBody, nullptr},
    {"qvl_Object_test_deactivate", DeactivateVictimBody, nullptr},
    {"qvl_Object_test_relative", SetRelativeBody, nullptr},
    {"qvl_Object_test_room_goto", RoomGotoBody, nullptr},
};
inline void TestGameInit(CompiledCodeInfo* info) {
    info->codeCount = kBodyCount;
    info->functions = g_Bodies;
}

// The room fixture with the test game, its handlers' records cleared.
class DispatchTest : public worldtest::RoomWorldTest {
protected:
    void SetUp() override {
        OpenWorld(TestGameInit);
        g_Seen.clear();
        g_Spawned.clear();
        g_SpawnOnce = true;
        g_Calls = g_MaxDepth = 0;
        g_TypeAfterCatch = g_DepthAfterCatch = -1;
        g_Victim = nullptr;
        g_RelativeSeen.clear();
        Event_SetArgumentRelative(false);
    }
    void TearDown() override {
        Run_ClearPendingLists();
        ActivationChangeList.Clear();
        RoomWorldTest::TearDown();
    }
};

}  // namespace evtest
