// A rollback game in a test room: the world fixture with a managed object whose Step
// handler counts (and, when asked, stores a clock reading) and whose rollback events are
// logged, the rollback built-ins registered, and the rollback state reset on both sides.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "code/console.h"
#include "function/function_registry.h"
#include "host/clock.h"
#include "multiplayer/rollback_builtins.h"
#include "multiplayer/rollback_context.h"
#include "multiplayer/rollback_input.h"
#include "multiplayer/rollback_protection.h"
#include "multiplayer/rollback_tick.h"
#include "object/collision_tree.h"
#include "object/event_dispatch.h"
#include "platform/timing.h"
#include "run/room_world_support.h"
#include "run/tick.h"

namespace rbgame {

// The rollback events the instances saw: (subtype, rollback_event_id).
struct SeenEvent {
    int32_t subtype;
    int64_t eventId;
};
inline std::vector<SeenEvent> g_Events;
inline bool g_ReadClock = false;
// Whether managed instances were read-only in each Step, and the reason given.
inline std::vector<std::string> g_StepGuards;
// Whether random_set_seed was refused in each Step.
inline std::vector<bool> g_SeedLocked;
// Run at the end of every Step (a test's extra behaviour), or empty.
inline std::function<void(CInstance*)> g_StepAction;
// Destroy events run, by instance id.
inline std::vector<int32_t> g_Destroyed;

inline RValue* StepBody(QBObjectBase* self, QBObjectBase*, RValue* result, int, RValue**) {
    RValue* count = self->FindVarRefByName("count");
    self->AddReal("count", count != nullptr && Value_Kind(count) == VALUE_NUMBER ? count->real + 1 : 1, 0);
    if (g_ReadClock) self->AddReal("clock", static_cast<double>(Timing_Time()), 0);
    g_StepGuards.push_back(Rollback_IsReadOnly() ? Rollback_GetErrorText() : "");
    g_SeedLocked.push_back(Rollback_IsSeedLocked());
    if (g_StepAction) g_StepAction(static_cast<CInstance*>(self));
    return result;
}
inline RValue* DestroyBody(QBObjectBase* self, QBObjectBase*, RValue* result, int, RValue**) {
    g_Destroyed.push_back(static_cast<CInstance*>(self)->id);
    return result;
}
inline RValue* EventBody(QBObjectBase*, QBObjectBase*, RValue* result, int, RValue**) {
    g_Events.push_back(SeenEvent{CurrentEvent.subtype, Rollback_Context().eventId});
    return result;
}
inline CompiledFunctionEntry g_Bodies[] = {{"qvl_Object_rb_step", StepBody, nullptr},
                                           {"qvl_Object_rb_event", EventBody, nullptr},
                                           {"qvl_Object_rb_destroy", DestroyBody, nullptr}};
inline void BodiesInit(CompiledCodeInfo* info) {
    info->codeCount = 3;
    info->functions = g_Bodies;
}

inline void ResetRollback() {
    Rollback_ResetContextForTest();
    Rollback_ResetInputForTest();
    Rollback_ResetProtection();
    Run_SetTickHook(nullptr);
    Rollback_SetActive(0);
    Rollback_SetFrame(0);
    Collision_RollbackActive = false;
}

class RollbackGameTest : public worldtest::RoomWorldTest {
protected:
    void SetUp() override {
        OpenWorld(BodiesInit);
        g_Events.clear();
        g_ReadClock = false;
        g_StepGuards.clear();
        g_SeedLocked.clear();
        g_StepAction = nullptr;
        g_Destroyed.clear();
        ResetRollback();
        if (int32_t id = -1; !Function_Find("rollback_create_game", &id)) Rollback_RegisterFunctions();
        object_ = worldtest::MakeObject(0);
        object_->flags |= OBJECT_DEF_MANAGED;
        worldtest::On(object_, EVENT_TYPE_STEP, 0, 0);
        worldtest::On(object_, EVENT_TYPE_OTHER, ROLLBACK_EVENT_START, 1);
        worldtest::On(object_, EVENT_TYPE_OTHER, ROLLBACK_EVENT_SCRIPT, 1);
        worldtest::Link();
        Console_BeginCapture();
    }
    void TearDown() override {
        console_ += Console_EndCapture();
        g_StepAction = nullptr;
        ResetRollback();
        Host_UseSteppedClock(false);
        RoomWorldTest::TearDown();
    }
    // A managed instance of the test object.
    CInstance* Managed(float x = 0) {
        CInstance* in = worldtest::MakeInstance(0, x, 0);
        in->instanceFlags |= INSTANCE_FLAG_MANAGED;
        return in;
    }
    // Calls a rollback built-in by name; the message of a raised error, or "".
    std::string Call(const char* name, std::vector<RValue> args, RValue* result = nullptr,
                     QBObjectBase* self = nullptr) {
        int32_t id = -1;
        EXPECT_TRUE(Function_Find(name, &id)) << name;
        BuiltinHandler handler = nullptr;
        Function_GetInfo(id, nullptr, &handler, nullptr);
        RValue scratch{};
        Value_InitUndefined(&scratch);
        RValue* out = result != nullptr ? result : &scratch;
        args.resize(16, RValue{0, 0, VALUE_UNDEFINED});
        std::string error;
        try {
            handler(out, self, self, static_cast<int>(args.size()), args.data());
        } catch (const QBQVLException& e) {
            error = e.message();
        }
        if (result == nullptr) Value_Destroy(&scratch);
        return error;
    }
    static RValue Real(double v) {
        RValue r{};
        r.real = v;
        r.kind = VALUE_NUMBER;
        return r;
    }
    static RValue Bool(bool v) {
        RValue r{};
        r.real = v ? 1 : 0;
        r.kind = VALUE_BOOL;
        return r;
    }
    // The console text since the fixture started capturing.
    std::string Console() {
        console_ += Console_EndCapture();
        Console_BeginCapture();
        return console_;
    }

    CObjectKW* object_ = nullptr;
    std::string console_;
};

}  // namespace rbgame
