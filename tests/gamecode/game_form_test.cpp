// The game's form as a whole: its data file loads with the game's tables (code entries in
// table order, every built-in and variable name bound) and every compiled function announces
// itself under the name of its code entry.
#include "function/function_registry.h"
#include "game_test_support.h"
#include "objects.h"
#include "script/script.h"

namespace game_form_test {

namespace {

using gametest::GameTest;

TEST_F(GameTest, EveryNameOfTheListIsBound) {
    const CompiledCodeInfo* info = CompiledCode_GetInfo();
    ASSERT_NE(info, nullptr);
    for (SlotRef** ref = info->variableReferences; *ref != nullptr; ++ref)
        EXPECT_GE((*ref)->id, 0) << (*ref)->name;
    // Built-ins and scripts; a top-level body has no script, so its reference has no name.
    int32_t scripts = 0;
    for (SlotRef** ref = info->functionReferences; *ref != nullptr; ++ref) {
        if ((*ref)->name == nullptr) continue;
        EXPECT_GE((*ref)->id, 0) << (*ref)->name;
        scripts += (*ref)->id >= FUNCTION_ID_SCRIPT_BASE ? 1 : 0;
    }
    EXPECT_EQ(sr::qvl_Script_SettingsRecord.id,
              FUNCTION_ID_SCRIPT_BASE + Script_FindByFullName("SettingsRecord"));
    EXPECT_GT(scripts, 0);
}

// A compiled function's frame names it in error reports; a name copied from another function
// would blame the wrong one. With the call depth at its limit, entering a function raises
// the overflow error naming its frame before its body runs anything.
TEST_F(GameTest, EveryCompiledFunctionsFrameNameIsItsCodeEntry) {
    int32_t count = 0;
    const CompiledFunctionEntry* table = Game_GetFunctionTable(&count);
    CompiledCall_SetMaxDepth(1);
    CompiledCall_Enter("caller");
    for (int32_t i = 0; i < count; ++i) {
        const CompiledFunctionEntry* entry = CompiledCode_GetEntry(i);
        ASSERT_NE(entry, nullptr);
        EXPECT_STREQ(entry->name, table[i].name);
        std::string message;
        try {
            Local out;
            table[i].function(nullptr, nullptr, &out.v, 0, nullptr);
        } catch (const QBQVLException& e) {
            message = e.what();
        }
        const std::string name = table[i].name;
        EXPECT_TRUE(message.size() >= name.size() &&
                    message.compare(message.size() - name.size(), name.size(), name) == 0)
            << name << ": " << message;
    }
    CompiledCall_Leave();
    CompiledCall_SetMaxDepth(COMPILED_CALL_DEFAULT_MAX_DEPTH);
}

// The game's code names objects by index: each index must name that object in the data file.
TEST_F(GameTest, ObjectIndicesNameTheirObjects) {
    const struct {
        double index;
        const char* name;
    } kObjects[] = {{obj::o_setter_alarm, "o_setter_alarm"},
                    {obj::init, "__init__"},
                    {obj::o_Controller_cutscenes, "o_Controller_cutscenes"},
                    {obj::o_Controller_main, "o_Controller_main"},
                    {obj::o_GUI_HUD, "o_GUI_HUD"},
                    {obj::o_Block_Water, "o_Block_Water"},
                    {obj::o_Block, "o_Block"},
                    {obj::o_Block_Barrier, "o_Block_Barrier"},
                    {obj::o_Block_Fake, "o_Block_Fake"},
                    {obj::o_Block_Limit, "o_Block_Limit"},
                    {obj::o_env_Vines, "o_env_Vines"},
                    {obj::o_Platform, "o_Platform"},
                    {obj::o_Slope45_TL, "o_Slope45_TL"},
                    {obj::o_Slope45_TR, "o_Slope45_TR"},
                    {obj::o_SlopeLong_CL, "o_SlopeLong_CL"},
                    {obj::o_SlopeLong_CR, "o_SlopeLong_CR"},
                    {obj::o_SlopeLong_TL, "o_SlopeLong_TL"},
                    {obj::o_SlopeLong_TR, "o_SlopeLong_TR"},
                    {obj::o_SlopeVeryLong_L, "o_SlopeVeryLong_L"},
                    {obj::o_SlopeVeryLong_R, "o_SlopeVeryLong_R"},
                    {obj::o_SlopeLong_BL, "o_SlopeLong_BL"},
                    {obj::o_SlopeLong_BR, "o_SlopeLong_BR"}};
    for (const auto& o : kObjects) {
        Local name;
        CallBuiltin("object_get_name", name, o.index);
        EXPECT_EQ(Text(name.v), o.name) << o.index;
    }
}

}  // namespace

}  // namespace game_form_test
