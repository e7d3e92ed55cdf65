// The enemy attack hitter base: a harmless record until a child sets its ATK, its box fixed at
// creation, and the contact counter that opens on the 3rd step of its life and every 4th after.
#include "game_assets.h"
#include "game_room_support.h"

namespace enemy_hitter_test {

namespace {

using gametest::GameRoomTest;

class EnemyHitterTest : public GameRoomTest {
protected:
    static QBObjectBase* Create(double x, double y) {
        Local made;
        CallBuiltin("instance_create_depth", made, x, y, 0.0,
                    static_cast<double>(game_asset::object_parent_Enemy_hitter));
        return Instance_Of(made.v);
    }
    static void Get(QBObjectBase* o, const char* name, Local& out) {
        Object_GetVar(o, Variable_FindSlotId(name), ARRAY_NO_INDEX, &out.v);
    }
    static double Real(QBObjectBase* o, const char* name) {
        Local v;
        Get(o, name, v);
        return v.Real();
    }
};

TEST_F(EnemyHitterTest, AFreshHitterIsHarmlessUntilItsChildSetsAnAttack) {
    QBObjectBase* hitter = Create(40, 50);
    Local data, atk, type, box;
    Get(hitter, "DATA", data);
    ASSERT_EQ(Value_Kind(&data.v), VALUE_OBJECT);
    Get(data.v.obj, "ATK", atk);
    Get(data.v.obj, "TYPE", type);
    EXPECT_EQ(atk.Real(), 0);
    EXPECT_EQ(Text(type.v), "NORMAL");
    EXPECT_EQ(Real(hitter, "state"), 3);
    EXPECT_EQ(Real(hitter, "col_check_time"), 3);
    EXPECT_EQ(Real(hitter, "var_check_time"), 0);
    EXPECT_TRUE(Value_AsBool(&(Get(hitter, "can_hit_player", box), box.v)));
    Get(hitter, "hitbox", box);
    ASSERT_EQ(Value_Kind(&box.v), VALUE_ARRAY);
    ASSERT_EQ(box.v.arr->length, 5);
    EXPECT_EQ(Value_AsReal(&box.v.arr->elements[4]), 255) << "a box that deals damage is red";
}

// The player's contact test lands only in a step in which the counter is 0 or below.
TEST_F(EnemyHitterTest, TheContactCounterOpensOnTheThirdStepAndEveryFourthAfter) {
    QBObjectBase* hitter = Create(0, 0);
    std::vector<int> open;
    for (int step = 1; step <= 12; ++step) {
        Step();
        if (Real(hitter, "col_check_time") <= 0) open.push_back(step);
    }
    EXPECT_EQ(open, (std::vector<int>{3, 7, 11}));
}

TEST_F(EnemyHitterTest, DestroyingAHitterDropsItsRecord) {
    QBObjectBase* hitter = Create(0, 0);
    Local out, data;
    qvl_Object_parent_Enemy_hitter_Destroy_0(hitter, hitter, &out.v, 0, nullptr);
    Get(hitter, "DATA", data);
    EXPECT_TRUE(IsUndefined(data.v));
}

}  // namespace

}  // namespace enemy_hitter_test
