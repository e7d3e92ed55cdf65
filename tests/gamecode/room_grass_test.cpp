// The grass particles' colours by colour set (room_set_grass_particle_color of _ROOM): sets 1
// to 3 by number equality, every other value the default green, and a new array each call.
#include "game_test_support.h"

namespace room_grass_test {

namespace {

using gametest::GameTest;

class RoomGrassTest : public GameTest {
protected:
    // grass_color's two numbers (empty when it is no two-element array).
    static std::vector<double> Grass() {
        Local v;
        Variable_GetGlobalValue(gv::grass_color.id, &v.v);
        std::vector<double> colours;
        if (Value_Kind(&v.v) != VALUE_ARRAY) return colours;
        for (int32_t i = 0; i < v.v.arr->length; ++i) colours.push_back(Value_AsReal(&v.v.arr->elements[i]));
        return colours;
    }
};

TEST_F(RoomGrassTest, EachSetGivesItsTwoColours) {
    const std::vector<double> kDefault = {3309375, 2575408};
    Local out, one(1.0), three(3.0), zero(0.0), seven(7.0), half(1.5), integer, text, undefined;
    Value_SetInt64(&integer.v, 2);
    Value_SetString(&text.v, "1");
    Value_SetUndefined(&undefined.v);
    const struct {
        const RValue* set;  // null: called with no argument
        std::vector<double> colours;
    } kCases[] = {
        {&one.v, {16776960, 10184453}},
        {&integer.v, {1205099, 1002578}},  // a 64-bit integer is the same number
        {&three.v, {1788819, 2568282}},
        {&zero.v, kDefault},
        {&seven.v, kDefault},
        {&half.v, kDefault},
        {&text.v, kDefault},  // a text is no number
        {&undefined.v, kDefault},
        {nullptr, kDefault},
    };
    for (const auto& c : kCases) {
        Call(qvl_Script_room_set_grass_particle_color, out, 0.0);  // something else first
        if (c.set != nullptr)
            Call(qvl_Script_room_set_grass_particle_color, out, *c.set);
        else
            Call(qvl_Script_room_set_grass_particle_color, out);
        EXPECT_EQ(Grass(), c.colours) << (c.set != nullptr ? Text(*c.set) : "no argument");
        EXPECT_TRUE(IsUndefined(out.v));
    }
}

TEST_F(RoomGrassTest, AnArrayKeptFromAnEarlierCallKeepsItsColours) {
    Local out, kept;
    Call(qvl_Script_room_set_grass_particle_color, out, 2.0);
    Variable_GetGlobalValue(gv::grass_color.id, &kept.v);
    Call(qvl_Script_room_set_grass_particle_color, out, 1.0);
    ASSERT_EQ(Value_Kind(&kept.v), VALUE_ARRAY);
    EXPECT_EQ(Value_AsReal(&kept.v.arr->elements[0]), 1205099);
    EXPECT_EQ(Grass(), (std::vector<double>{16776960, 10184453}));
}

}  // namespace

}  // namespace room_grass_test
