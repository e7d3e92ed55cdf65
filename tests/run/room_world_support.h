// A fixture shared by the tests that run events in a room: the instance fixture, a test
// game's compiled code loaded, and an empty room made the current room, with the dispatch
// and error state clean on both sides of each test; instances made as the runner makes
// them, and objects with handlers running the test game's bodies.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "code/code.h"
#include "code/script_error.h"
#include "object/event_dispatch.h"
#include "object/event_lists.h"
#include "object/instance.h"
#include "object/instance_map.h"
#include "object/instance_test_support.h"
#include "object/object_event.h"
#include "object/object_table.h"
#include "room/room.h"
#include "room/room_state.h"

namespace worldtest {

// A new instance of object at (x, y) in the current room (when there is one), with the
// creation stamp the runner gives; ids count up over the whole run, so none repeats.
inline CInstance* MakeInstance(int32_t objectIndex, float x = 0, float y = 0) {
    static int32_t nextId = 300001;
    auto* instance = new CInstance(x, y, nextId++, objectIndex, true);
    instance->creationStamp = PassCounter;
    Instance_Register(instance);
    if (g_CurrentRoom != nullptr) g_CurrentRoom->activeList.Append(instance);
    return instance;
}

// A new object record at index, its parent given by index (-1 none); Link() ties them.
inline CObjectKW* MakeObject(int32_t index, int32_t parentIndex = -1) {
    auto record = std::make_unique<CObjectKW>(index);
    record->parentIndex = parentIndex;
    return Object_InsertRecord(std::move(record));
}

// Gives object its own handler of (type, subtype) running the test game's compiled body
// code (by default its first).
inline void On(CObjectKW* object, int32_t type, int32_t subtype, int32_t code = 0) {
    auto event = std::make_unique<CEvent>(object->index);
    event->Load(code);
    object->AddOwnEvent(type, subtype, std::move(event));
}

// Links parents and children, inherits handlers and builds the per-event lists, as the
// loader and the runner's start do.
inline void Link() {
    Object_ResolveInheritance();
    Object_BuildEventLists();
}

class RoomWorldTest : public insttest::InstanceTest {
protected:
    // The start of a derived SetUp: the instance fixture, the game gameInit describes
    // loaded, a fresh room current, no room change pending.
    void OpenWorld(CompiledGameInit gameInit) {
        InstanceTest::SetUp();
        CompiledCode_SetGame(gameInit);
        ASSERT_NE(CompiledCode_Load(), nullptr);
        room_ = std::make_unique<CRoom>();
        g_CurrentRoom = room_.get();
        RoomChangeCode = -1;
        EventDispatch_ResetForTest();
        Error_ResetStateForTest();
    }
    // The end of a derived TearDown: the room goes (its instances go with the instance
    // fixture, so its lists are emptied first), then the event lists, the instance fixture
    // and the compiled code.
    void TearDown() override {
        g_CurrentRoom = nullptr;
        if (room_ != nullptr) {
            room_->activeList.Reset();
            room_->deactivatedList.Reset();
            room_.reset();
        }
        RoomChangeCode = -1;
        EventLists_Free();
        Error_ResetStateForTest();
        EventDispatch_ResetForTest();
        InstanceTest::TearDown();
        Code_Shutdown();
        CompiledCode_SetGame(nullptr);
    }

    std::unique_ptr<CRoom> room_;
};

}  // namespace worldtest
