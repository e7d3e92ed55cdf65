// The floors' presets, as the autotiler and the player read them: every floor starts with the
// gravel footsteps and painted tiles from parent_Floor's Pre-Create, and each child overrides
// what is its own after that inherited Pre-Create.
#include "game_room_support.h"

namespace floor_presets_test {

namespace {

using gametest::GameRoomTest;

class FloorPresetsTest : public GameRoomTest {
protected:
    static QBObjectBase* Create(const char* object) {
        const int32_t index = Object_FindByName(object);
        EXPECT_GE(index, 0) << object;
        Local made;
        CallBuiltin("instance_create_depth", made, 0.0, 0.0, 0.0, static_cast<double>(index));
        return Instance_Of(made.v);
    }
    static std::string Text(QBObjectBase* o, const char* member) {
        Local v, text;
        Object_GetVar(o, Variable_FindSlotId(member), ARRAY_NO_INDEX, &v.v);
        CallBuiltin("string", text, v);
        return Value_Kind(&text.v) == VALUE_STRING ? std::string(text.v.str->text ? text.v.str->text : "")
                                                   : "?";
    }
};

TEST_F(FloorPresetsTest, EachFloorStartsWithItsOwnPresetsOverItsParents) {
    struct Case {
        const char* object;
        const char* member;
        const char* value;  // the value's text as scripts see it
    };
    const Case cases[] = {
        {"o_Block", "FOOTSTEP_SOUND", "gravel"},
        {"o_Block", "DRAW_TILE", "1"},
        {"o_SlopeLong_CL", "DRAW_TILE", "1"},
        {"o_Block_Limit", "DRAW_TILE", "0"},
        {"o_Block_Limit", "FOOTSTEP_SOUND", "gravel"},
        {"o_Block_Fake", "ACT_ID", "10"},
        {"o_Block_Fake", "FLAG_ID", "-1"},
        {"o_Block_Fake", "TOP", "0"},
        {"o_Block_Fake", "BOTTOM", "0"},
        {"o_Block_Fake", "DRAW_TILE", "1"},
        {"o_Platform", "create_tile", "1"},
        {"o_Platform", "DRAW_TILE", "1"},
        {"o_Platform_Mushroom", "create_tile", "0"},
        {"o_Platform_Mushroom", "DRAW_TILE", "1"},
        {"o_Platform_Slope", "create_tile", "0"},
        {"o_Platform_Slope", "DRAW_TILE", "0"},
        {"o_Platform_Moving", "DRAW_TILE", "0"},
        {"o_Platform_Water", "create_tile", "0"},
        {"o_Platform_Water", "FOOTSTEP_SOUND", "gravel"},
    };
    for (const Case& c : cases) {
        QBObjectBase* o = Create(c.object);
        ASSERT_NE(o, nullptr) << c.object;
        EXPECT_EQ(Text(o, c.member), c.value) << c.object << "." << c.member;
    }
}

}  // namespace

}  // namespace floor_presets_test
