// Game tests that run the data file's own objects in a room: an empty room made current
// at 60 steps a second, the per-event object lists built from the loaded objects, and the
// step's phases run by hand (alarms, then Step).
#pragma once

#include <memory>

#include "game_files_support.h"
#include "object/event_dispatch.h"
#include "object/event_lists.h"
#include "object/instance.h"
#include "object/object_table.h"
#include "objects.h"
#include "room/room.h"
#include "room/room_state.h"
#include "run/step_events.h"

namespace gametest {

class GameRoomTest : public GameFilesTest {
protected:
    void SetUp() override {
        GameFilesTest::SetUp();
        if (HasFatalFailure()) return;
        room_ = std::make_unique<CRoom>();
        g_CurrentRoom = room_.get();
        Local out, sixty(60.0), unit(0.0);
        CallBuiltin("game_get_speed", savedSpeed_, unit);
        CallBuiltin("game_set_speed", out, sixty, unit);  // as the game runs
        RoomChangeCode = -1;
        Object_BuildEventLists();
    }
    void TearDown() override {
        Local out, unit(0.0);
        CallBuiltin("game_set_speed", out, savedSpeed_, unit);
        g_CurrentRoom = nullptr;
        room_.reset();
        RoomChangeCode = -1;
        EventLists_Free();
        GameFilesTest::TearDown();
    }
    // One step's alarm and Step phases, then the destroyed instances leave the room.
    void Step() {
        HandleAlarm();
        HandleStep(STEP_EVENT_NORMAL);
        room_->RemoveMarkedInstances(false);
    }
    // An instance at depth 7 of an object without events, that scripts are called as.
    QBObjectBase* Caller() {
        if (caller_ == nullptr) {
            Local made;
            CallBuiltin("instance_create_depth", made, 0.0, 0.0, 7.0, kCallerObject);
            caller_ = Instance_Of(made.v);
        }
        return caller_;
    }
    // fn called as the caller instance: out := its result.
    template <typename... A>
    void AsCaller(CompiledFunction fn, Local& out, A&&... a) {
        QBObjectBase* self = Caller();
        compiled_detail::ArgPack<A...> pack(std::forward<A>(a)...);
        fn(self, self, &out.v, static_cast<int>(sizeof...(A)), pack.Pointers());
    }
    // The main controller as the game makes it: the default settings and the common texts
    // its Create reads are in place first.
    QBObjectBase* MakeMainController() {
        Local out, made;
        Call(qvl_Script_default_set_settings, out);
        WriteCommonTexts();
        CallBuiltin("instance_create_depth", made, 0.0, 0.0, 0.0, obj::o_Controller_main);
        return Instance_Of(made.v);
    }
    // The music and noise channels and track lists that Game Start makes (the wrapper
    // library is not loaded here, so its channels are the number 0).
    static void AudioAsAtGameStart() {
        Local channels, effects, list;
        MakeArray(channels, {0, 0, 0, 0, 0});
        MakeArray(effects, {-4, -4, -4, -4, -4});
        Variable_SetGlobalValue(Variable_FindSlotId("__AudioChannel"), &channels.v);
        Variable_SetGlobalValue(Variable_FindSlotId("__AudioEffect"), &effects.v);
        for (const char* name : {"__SongList", "__SongLoad", "__NoiseList", "__NoiseLoad"}) {
            CallBuiltin("ds_list_create", list);
            Variable_SetGlobalValue(Variable_FindSlotId(name), &list.v);
        }
    }
    // An instance's member by name: read as a number, or set to a number or a truth value.
    static double Get(QBObjectBase* o, const char* name) {
        Local v;
        Object_GetVar(o, Variable_FindSlotId(name), ARRAY_NO_INDEX, &v.v);
        return v.Real();
    }
    static void Set(QBObjectBase* o, const char* name, double value) {
        Local v(value);
        Object_SetVar(o, Variable_FindSlotId(name), ARRAY_NO_INDEX, &v.v);
    }
    static void SetFlag(QBObjectBase* o, const char* name, bool value) {
        Local v;
        Value_SetBool(&v.v, value);
        Object_SetVar(o, Variable_FindSlotId(name), ARRAY_NO_INDEX, &v.v);
    }
    // The instance a built-in's result names.
    static QBObjectBase* Instance_Of(const RValue& v) {
        return Value_Kind(&v) == VALUE_OBJECT ? v.obj
                                              : Instance_GetFirst(nullptr, nullptr, Value_AsInt32(&v));
    }
    // The number of instances of the object (its children included).
    static int32_t Count(double object) {
        Local n;
        CallBuiltin("instance_number", n, object);
        return static_cast<int32_t>(n.Real());
    }

    static constexpr double kCallerObject = 10;  // an object without events in the data file

    std::unique_ptr<CRoom> room_;
    QBObjectBase* caller_ = nullptr;
    Local savedSpeed_;
};

}  // namespace gametest
