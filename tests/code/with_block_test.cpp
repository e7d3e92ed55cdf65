// With-blocks: what each kind of target selects, the order the instances are visited in,
// and that self and other are put back (also through the RAII scope when an error leaves
// the body).
#include "code/with_block.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../object/instance_test_support.h"
#include "code/compiled_support.h"
#include "code/script_error.h"
#include "code/script_exception.h"
#include "code/struct.h"
#include "code/value.h"
#include "code/variable_targets.h"
#include "room/room.h"
#include "room/room_state.h"

namespace with_block_test {

namespace {

using insttest::MakeObject;

RValue Number(double d) {
    RValue v{};
    Value_InitReal(&v, d);
    return v;
}

RValue ObjectValue(QBObjectBase* object) {
    RValue v{};
    v.obj = object;
    v.kind = VALUE_OBJECT;
    return v;
}

class WithBlockTest : public insttest::InstanceTest {
protected:
    void SetUp() override {
        insttest::InstanceTest::SetUp();
        Error_ResetStateForTest();
        enemy_ = MakeObject(0);
        boss_ = MakeObject(1, enemy_);
        player_ = MakeObject(2);
        e1_ = NewInstance(100001, 0);
        e2_ = NewInstance(100002, 0);
        b1_ = NewInstance(100003, 1);
        p1_ = NewInstance(100004, 2);
        caller_ = p1_;
        callerOther_ = e1_;
        // The room's list is in another order than the objects' lists.
        room_ = std::make_unique<CRoom>();
        g_CurrentRoom = room_.get();
        for (CInstance* instance : {p1_, e2_, b1_, e1_}) room_->activeList.Append(instance);
    }
    void TearDown() override {
        Variable_SetRoomInstancesWalker(nullptr);
        g_CurrentRoom = nullptr;
        room_->activeList.Reset();
        room_.reset();
        insttest::InstanceTest::TearDown();
    }

    CInstance* NewInstance(int32_t id, int32_t objectIndex) {
        auto* instance = new CInstance(0.0f, 0.0f, id, objectIndex, true);
        Instance_Register(instance);
        return instance;
    }

    // Runs a with-block over target from the caller's self and other and gives the ids of
    // the instances (or -1 for a non-instance) the body ran for; count gets With_Begin's
    // answer. Checks that self and other are put back.
    std::vector<int32_t> Visit(const RValue& target, int32_t* count = nullptr) {
        QBObjectBase* self = caller_;
        QBObjectBase* other = callerOther_;
        std::vector<int32_t> visited;
        WithBlock block;
        const int32_t selected = With_Begin(&block, &self, &other, &target);
        if (count != nullptr) *count = selected;
        if (selected > 0) {
            do {
                EXPECT_EQ(other, caller_) << "other is the code's self inside the block";
                visited.push_back(self->objectKind == OBJECT_KIND_INSTANCE ? static_cast<CInstance*>(self)->id
                                                                           : -1);
            } while (With_Next(&block, &self));
        }
        With_End(&block, &self, &other);
        EXPECT_EQ(self, caller_);
        EXPECT_EQ(other, callerOther_);
        EXPECT_EQ(block.list, nullptr);
        return visited;
    }

    CObjectKW* enemy_ = nullptr;
    CObjectKW* boss_ = nullptr;
    CObjectKW* player_ = nullptr;
    CInstance* e1_ = nullptr;
    CInstance* e2_ = nullptr;
    CInstance* b1_ = nullptr;
    CInstance* p1_ = nullptr;
    QBObjectBase* caller_ = nullptr;
    QBObjectBase* callerOther_ = nullptr;
    std::unique_ptr<CRoom> room_;
};

TEST_F(WithBlockTest, NumberTargetsSelectAsSpecified) {
    struct Case {
        double target;
        int32_t count;
        std::vector<int32_t> visited;
    };
    const Case cases[] = {
        {-1, 1, {100004}},                          // self
        {-6, 1, {100004}},                          // self too
        {-2, 1, {100001}},                          // other
        {-3, 4, {100001, 100003, 100002, 100004}},  // all: the room list's last first
        {-4, -1, {}},                               // noone
        {-5, -1, {}},                               // global
        {-7, -1, {}},                               // local
        {-9, 0, {}},                                // no defined selection: nothing
        {-100, 0, {}},
        {0, 3, {100003, 100002, 100001}},  // object 0 and its child's instance, last first
        {1, 1, {100003}},                  // the child alone
        {7, 0, {}},                        // no such object
        {100002, 1, {100002}},             // an instance id
        {100099, 0, {}},                   // no such instance
    };
    for (const Case& c : cases) {
        int32_t count = 99;
        const std::vector<int32_t> visited = Visit(Number(c.target), &count);
        EXPECT_EQ(count, c.count) << c.target;
        EXPECT_EQ(visited, c.visited) << c.target;
    }
}

TEST_F(WithBlockTest, InactiveInstancesAreSkipped) {
    e2_->instanceFlags |= INSTANCE_FLAG_DEACTIVATED;
    b1_->instanceFlags |= INSTANCE_FLAG_DELETED;
    EXPECT_EQ(Visit(Number(0)), (std::vector<int32_t>{100001}));
    EXPECT_EQ(Visit(Number(-3)), (std::vector<int32_t>{100001, 100004}));
    // A destroyed instance named by id does not run the body.
    int32_t count = 99;
    EXPECT_TRUE(Visit(Number(100003), &count).empty());
    EXPECT_EQ(count, 0);
}

TEST_F(WithBlockTest, AllFollowsTheInstalledRoomList) {
    // An installed walker replaces the room's list and decides the order: its last first.
    Variable_SetRoomInstancesWalker([](PendingInstanceVisitor visit, void* context) {
        for (int32_t id : {100003, 100004, 100001}) visit(Instance_FindById(id), context);
    });
    EXPECT_EQ(Visit(Number(-3)), (std::vector<int32_t>{100001, 100004, 100003}));
}

TEST_F(WithBlockTest, ObjectValuesAndOtherKinds) {
    QBObjectBase* structure = Struct_CreateObject();
    EXPECT_EQ(Visit(ObjectValue(structure)), (std::vector<int32_t>{-1}));
    EXPECT_EQ(Visit(ObjectValue(e2_)), (std::vector<int32_t>{100002}));

    RValue undefined{};
    undefined.kind = VALUE_UNDEFINED;
    int32_t count = 99;
    EXPECT_TRUE(Visit(undefined, &count).empty());
    EXPECT_EQ(count, -1);

    RValue array{};
    array.kind = VALUE_ARRAY;
    QBObjectBase* self = caller_;
    QBObjectBase* other = callerOther_;
    WithBlock block;
    try {
        With_Begin(&block, &self, &other, &array);
        FAIL() << "no error";
    } catch (const QBQVLException& error) {
        EXPECT_STREQ(error.what(), "invalid with reference");
    }
    With_End(&block, &self, &other);
    EXPECT_EQ(self, caller_);
}

// The RAII form of compiled code with a script try around the block: an error leaving the
// body puts self and other back before the catch runs.
struct AfterCatch {
    QBObjectBase* self = nullptr;
    QBObjectBase* other = nullptr;
    std::string message;
};
AfterCatch g_afterCatch;

RValue* WithInTry(QBObjectBase* self, QBObjectBase* other, RValue*, int, RValue**) {
    CompiledFrame f("qvl_Object_o_player_Step_0", self, other);
    Local target(0);
    try {
        ScriptTryScope scope;
        for (WithScope w(f, target); w.Next();) {
            if (static_cast<CInstance*>(f.self)->id == 100002) Runtime_Error("stop at %d", 100002);
        }
    } catch (const QBQVLException& error) {
        g_afterCatch = AfterCatch{f.self, f.other, error.message()};
    }
    return nullptr;
}

TEST_F(WithBlockTest, ScopePutsSelfBackWhenAnErrorLeavesTheBody) {
    CompiledFrame f("qvl_Object_o_player_Create_0", p1_, e1_);
    RValue target{};
    Value_InitReal(&target, 0);
    std::vector<int32_t> visited;
    for (WithScope w(f, target); w.Next();) {
        visited.push_back(static_cast<CInstance*>(f.self)->id);
        EXPECT_EQ(f.other, p1_);
    }
    EXPECT_EQ(visited, (std::vector<int32_t>{100003, 100002, 100001}));
    EXPECT_EQ(f.self, p1_);
    EXPECT_EQ(f.other, e1_);

    WithInTry(p1_, e1_, nullptr, 0, nullptr);
    EXPECT_EQ(g_afterCatch.message, "stop at 100002");
    EXPECT_EQ(g_afterCatch.self, p1_);
    EXPECT_EQ(g_afterCatch.other, e1_);
    EXPECT_EQ(StackTrace_GetHead()->name, std::string("qvl_Object_o_player_Create_0"));
}

}  // namespace

}  // namespace with_block_test
