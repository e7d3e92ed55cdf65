// Script assets lib_shortcuts (del) and lib_instances_and_events (the queries): on
// instances of two objects registered as a room's creation would.
#include "game_test_support.h"
#include "object/instance.h"
#include "object/instance_map.h"
#include "room/room.h"
#include "room/room_state.h"

namespace instances_test {

namespace {

constexpr int32_t kObjEnemy = 0;
constexpr int32_t kObjDoor = 1;

class InstancesTest : public gametest::GameTest {
protected:
    void SetUp() override {
        gametest::GameTest::SetUp();
        if (HasFatalFailure()) return;
        insttest::MakeObject(kObjEnemy);
        insttest::MakeObject(kObjDoor);
        room_ = std::make_unique<CRoom>();
        g_CurrentRoom = room_.get();
        for (int32_t id : {100001, 100002, 100003}) enemies_.push_back(NewInstance(id, kObjEnemy));
    }
    void TearDown() override {
        g_CurrentRoom = nullptr;
        room_.reset();
        gametest::GameTest::TearDown();
    }
    CInstance* NewInstance(int32_t id, int32_t objectIndex) {
        auto* instance = new CInstance(0.0f, 0.0f, id, objectIndex, true);
        Instance_Register(instance);
        room_->AddInstance(instance);
        return instance;
    }
    static bool Exists(double target) {
        Local out;
        CallBuiltin("instance_exists", out, target);
        return out.Truthy();
    }
    std::unique_ptr<CRoom> room_;
    std::vector<CInstance*> enemies_;
};

// The predicate of the filters: true for the instance with id 100002.
RValue* qvl_Script_test_is_second(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_test_is_second", self, other, result, argc, args, 1);
    Value_SetBool(result, Value_EqualsInt(&f.arg(0), 100002));  // an instance equals its id
    return result;
}

TEST_F(InstancesTest, AnyExists) {
    Local out;
    Call(qvl_Script_instance_any_exists, out);
    EXPECT_FALSE(out.Truthy());
    Call(qvl_Script_instance_any_exists, out, static_cast<double>(kObjDoor), 100002.0);
    EXPECT_EQ(Value_Kind(&out.v), VALUE_BOOL);
    EXPECT_TRUE(out.Truthy());
    Call(qvl_Script_instance_any_exists, out, static_cast<double>(kObjDoor), 100009.0);
    EXPECT_FALSE(out.Truthy());
}

TEST_F(InstancesTest, GetAllAndTheFilters) {
    Local all, none, predicate, count, kept;
    Call(qvl_Script_instance_get_all, all, static_cast<double>(kObjEnemy));
    ASSERT_EQ(Value_Kind(&all.v), VALUE_ARRAY);
    EXPECT_EQ(all.v.arr->length, 3);
    Call(qvl_Script_instance_get_all, none, static_cast<double>(kObjDoor));
    ASSERT_EQ(Value_Kind(&none.v), VALUE_ARRAY);
    EXPECT_EQ(none.v.arr->length, 0);

    MakeMethod(&predicate.v, qvl_Script_test_is_second, nullptr);
    Call(qvl_Script_instance_number_if, count, static_cast<double>(kObjEnemy), predicate);
    EXPECT_EQ(count.Real(), 1);
    // The opposite selection: the two the predicate is false for.
    Call(qvl_Script_instance_get_if, kept, static_cast<double>(kObjEnemy), predicate);
    ASSERT_EQ(Value_Kind(&kept.v), VALUE_ARRAY);
    EXPECT_EQ(kept.v.arr->length, 2);
}

TEST_F(InstancesTest, DelDestroysTheTargetOrTheCaller) {
    Local out;
    Call(qvl_Script_del, out, 100001.0, false);
    EXPECT_FALSE(Exists(100001));
    EXPECT_TRUE(Exists(100002));
    // No target: the calling instance.
    qvl_Script_del(enemies_[2], enemies_[2], &out.v, 0, nullptr);
    EXPECT_FALSE(Exists(100003));
    EXPECT_TRUE(Exists(100002));
}

}  // namespace

}  // namespace instances_test
