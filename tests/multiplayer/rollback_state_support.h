// A fixture for the rollback state tests: the instance fixture with an empty current room,
// managed instances made in it, and helpers that set variables and read encodings.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "../object/instance_test_support.h"
#include "code/array.h"
#include "code/script_error.h"
#include "code/struct.h"
#include "code/value.h"
#include "object/instance.h"
#include "object/instance_map.h"
#include "room/room.h"
#include "room/room_state.h"
#include "run/tick.h"

namespace rbtest {

// Slot ids the tests give their variables (above the built-in range).
constexpr int32_t kVarA = 100001;
constexpr int32_t kVarB = 100002;
constexpr int32_t kVarC = 100003;

class RollbackStateTest : public insttest::InstanceTest {
protected:
    void SetUp() override {
        InstanceTest::SetUp();
        Error_ResetStateForTest();
        room_ = std::make_unique<CRoom>();
        g_CurrentRoom = room_.get();
        Rollback_SetFrame(0);
        object_ = insttest::MakeObject(0);
    }
    void TearDown() override {
        g_CurrentRoom = nullptr;
        room_->activeList.Reset();
        room_->deactivatedList.Reset();
        room_.reset();
        InstanceTest::TearDown();
    }
    // A managed instance of object 0 in the room, with the next id.
    CInstance* Managed(float x = 0, float y = 0) {
        CInstance* instance = room_->CreateInstance(x, y, 0);
        instance->instanceFlags |= INSTANCE_FLAG_MANAGED;
        instance->instanceFlags &= ~INSTANCE_FLAG_BBOX_STALE;
        return instance;
    }
    static RValue* Var(QBObjectBase* object, int32_t id) { return object->FindOrAllocSlot(id); }
    static void SetReal(QBObjectBase* object, int32_t id, double v) { Value_SetReal(Var(object, id), v); }
    static void SetObject(QBObjectBase* holder, int32_t id, QBObjectBase* object) {
        RValue value{};
        value.obj = object;
        value.kind = VALUE_OBJECT;
        Value_Assign(Var(holder, id), &value);
        GC_WriteBarrier(holder, object);
    }
    static void SetRef(QBObjectBase* holder, int32_t id, int32_t instanceId) {
        RValue* cell = Var(holder, id);
        Value_SetUndefined(cell);
        cell->i64 = static_cast<int64_t>(static_cast<uint32_t>(instanceId)) | 0x7FF8000000000000ll;
        cell->kind = VALUE_REF;
    }

    std::unique_ptr<CRoom> room_;
    CObjectKW* object_ = nullptr;
};

// The int32 at byte offset of bytes.
inline int32_t S32At(const std::vector<uint8_t>& bytes, size_t offset) {
    int32_t v = 0;
    std::memcpy(&v, bytes.data() + offset, 4);
    return v;
}
inline float F32At(const std::vector<uint8_t>& bytes, size_t offset) {
    float v = 0;
    std::memcpy(&v, bytes.data() + offset, 4);
    return v;
}

}  // namespace rbtest
