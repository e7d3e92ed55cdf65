// The object table of the built data file: every object index the game's code relies on
// holds the object of that name, the table is dense to 166 with event-less placeholders in
// the gaps, the objects named without an index follow it, and the parents and persistence
// the game relies on are set. The expected numbers are written here by hand, not read from
// the project, so that the project and this test cannot share a mistake.
#include <cstring>
#include <set>
#include <string>

#include "game_test_support.h"
#include "object/object_record.h"
#include "object/object_table.h"
#include "sprite/sprite.h"

namespace world_objects_index_test {

namespace {

using gametest::GameTest;

constexpr int32_t kLastFixedIndex = 166;

struct Fixed {
    int32_t index;
    const char* name;
};

// Every object index the game's code names, with the object it stands for.
const Fixed kFixed[] = {
    {0, "o_setter_alarm"},
    {1, "__init__"},
    {2, "o_rm_background"},
    {3, "o_Block"},
    {4, "o_Block_Barrier"},
    {5, "o_Block_Fake"},
    {6, "o_Block_Limit"},
    {7, "o_env_break_lamp"},
    {8, "o_Controller_camera"},
    {9, "o_rm_camera_view"},
    {11, "o_cutscene_borders"},
    {12, "o_Controller_cutscenes"},
    {13, "o_vfx_glyph"},
    {14, "o_interact_area_door"},
    {15, "o_cutscene_ingame_dialogs"},
    {16, "o_Controller_illumination"},
    {17, "o_interact_transition_door"},
    {18, "o_interact_elevator"},
    {23, "o_enm_hit_vine"},
    {25, "o_env_Grass"},
    {28, "o_env_Vines"},
    {34, "o_Controller_main"},
    {35, "o_haz_tp_back"},
    {37, "o_GUI_HUD"},
    {38, "o_item_drop_food"},
    {39, "o_item_player_shield"},
    {41, "o_Mushroom"},
    {43, "o_rm_particle_system"},
    {45, "o_GUI_menu_pause"},
    {46, "o_Platform"},
    {49, "o_textbox_questions"},
    {53, "o_Player_Rora"},
    {54, "o_Player_Start"},
    {55, "o_Player_transitions"},
    {56, "o_popup_event_box"},
    {57, "o_PostProcess_Overlay"},
    {58, "o_PostProcess_Tilemaps"},
    {59, "o_rm_init"},
    {60, "o_sp_autosave"},
    {61, "o_sp_book"},
    {62, "o_sp_menu"},
    {64, "o_Slope45_TL"},
    {65, "o_Slope45_TR"},
    {66, "o_SlopeLong_CL"},
    {67, "o_SlopeLong_CR"},
    {68, "o_SlopeLong_TL"},
    {69, "o_SlopeLong_TR"},
    // 70 to 73: the four slope objects without code of their own; their names are ours.
    {70, "o_SlopeVeryLong_L"},
    {71, "o_SlopeVeryLong_R"},
    {72, "o_SlopeLong_BL"},
    {73, "o_SlopeLong_BR"},
    {74, "o_haz_spikes"},
    {75, "o_textbox"},
    {76, "o_textbox_intro"},
    {77, "o_textbox_itembox"},
    {83, "o_transition_fade"},
    {84, "o_transition_vclose"},
    {85, "o_transition_zone"},
    {86, "o_vfx_attack_dealer"},
    {87, "o_vfx_attack_hit"},
    {88, "o_vfx_attack_numbers"},
    {89, "o_vfx_breath_bubble"},
    {90, "o_vfx_chains"},
    {91, "o_vfx_debris"},
    {92, "o_vfx_explotion_13x13"},
    {95, "o_vfx_explotion_40x40"},
    {100, "o_vfx_explotion_seq"},
    {101, "o_vfx_levelup"},
    {102, "o_vfx_levelup_char"},
    {103, "o_cutscene_credits_roll"},
    {104, "o_vfx_levelup_particle"},
    {105, "o_vfx_levelup_pillar"},
    {106, "o_vfx_new_area"},
    {107, "o_vfx_save_particle"},
    {108, "o_vfx_smoke_00"},
    {109, "o_vfx_smoke_01"},
    {110, "o_vfx_smoke_land"},
    {111, "o_vfx_screen_fill"},
    {112, "o_vfx_smoke_roof"},
    {113, "o_vfx_soul_stamina"},
    {114, "o_vfx_transition_square"},
    {117, "o_Block_Water"},
    {118, "parent_Enemy"},
    // 120: the parent of the room props, whose instances the room tile cache stores; the name
    // is ours.
    {120, "parent_Prop"},
    {121, "parent_Floor"},
    {122, "parent_Hazard"},
    {123, "o_Controller_trail"},
    {124, "parent_Lightpoint"},
    {125, "parent_NPC"},
    {126, "o_cs_boss_tutorial_intro"},
    {127, "parent_Player"},
    {128, "parent_Slope"},
    {129, "parent_Transitions"},
    {134, "o_rm_background_corrupted"},
    {136, "o_GUI_info_skill"},
    {137, "__EzConsole__"},
    {139, "o_GUI_HUD_boss"},
    {142, "o_vfx_trail"},
    {143, "o_vfx_player_intro"},
    {146, "o_enm_boss_Tutorial"},
    {148, "o_vfx_act_logo"},
    {149, "o_vfx_soul_particle_A"},
    {150, "o_NPC_Meka"},
    {152, "o_vfx_debris_back"},
    {157, "o_vfx_threshold_souls_realm"},
    {159, "o_GUI_menu_name"},
    {160, "o_env_fg_grass"},
    {164, "o_NPC_Vaviv"},
    {166, "o_GUI_devbuild_disclaimer"},
};

// Objects the game names without fixing their index: they come after the fixed ones.
const char* const kRoles[] = {
    "o_GUI_devbuild_menu_start",
    "o_GUI_info_artifact",
    "o_GUI_menu_intro_bright_sat",
    "o_GUI_menu_intro_lang",
    "o_Platform_Moving",
    "o_Platform_Moving_Gizmos",
    "o_Platform_Mushroom",
    "o_Platform_Slope",
    "o_Platform_Water",
    "o_Water_Fall",
    "o_enm_Bat",
    "o_enm_Flower_00",
    "o_enm_Flower_01",
    "o_enm_Lightneer",
    "o_enm_Rodezere_01",
    "o_env_DarkAura",
    "o_env_Firefly_00",
    "o_env_Mushrooms",
    "o_env_Portal",
    "o_env_Waterdrops",
    "o_env_Waterfall_back",
    "o_env_Waterfall_front",
    "o_env_Waterfall_front_water",
    "o_env_bridge_broken",
    "o_env_bridge_cord",
    "o_env_corruption",
    "o_env_figure",
    "o_env_watertube",
    "o_env_watertube_creature",
    "o_evn_Mist",
    "o_haz_deepwater",
    "o_haz_waterfall",
    "o_interact_artifact_grabber",
    "o_interact_chest",
    "o_interact_elevator_gizmo",
    "o_interact_hp_flower",
    "o_interact_shop_stand",
    "o_interact_skill",
    "o_interact_water_propulsor",
    "o_rm_generator_grass",
    "o_rm_generator_mushroom_glow",
    "o_rm_generator_vegetation",
    "o_rm_light_volumetric",
    "o_setter_FMOD_audio",
    "o_tgr_event",
    "o_tgr_info",
    "o_tgr_rmchange_hor",
    "o_tgr_rmchange_ver",
    "o_tgr_savepoint",
    "o_tgr_text",
    "o_tgr_transition",
    "o_vfx_attack_dealer_boomerang",
    "o_vfx_bubble",
    "o_vfx_buff_stat",
    "o_vfx_explotion_25x25",
    "o_vfx_explotion_7x7",
    "o_vfx_explotion_fire_small",
    "o_vfx_levelup_item",
    "o_vfx_quest_update",
    "o_vfx_silhouette",
    "parent_Enemy_hitter",
    "parent_Interactive",
};

// Parents the game relies on: a query on the parent finds the child's instances.
const std::pair<const char*, const char*> kParents[] = {
    {"o_Block", "parent_Floor"},
    {"o_Block_Barrier", "o_Block"},
    {"o_Block_Fake", "o_Block"},
    {"o_Block_Limit", "o_Block"},
    {"o_haz_tp_back", "parent_Hazard"},
    {"parent_Slope", "parent_Floor"},
    {"o_Slope45_TL", "parent_Slope"},
    {"o_SlopeLong_TR", "parent_Slope"},
    {"o_SlopeVeryLong_L", "parent_Slope"},
    {"o_SlopeLong_BR", "parent_Slope"},
    {"o_Platform", "parent_Floor"},
    {"o_Platform_Mushroom", "o_Platform"},
    {"o_Platform_Slope", "o_Platform"},
    {"o_Platform_Moving", "o_Platform"},
    {"o_Platform_Water", "o_Platform"},
    {"o_interact_elevator", "o_Platform"},
    {"o_Player_Rora", "parent_Player"},
    {"o_Player_transitions", "parent_Player"},
    {"o_NPC_Vaviv", "parent_NPC"},
    {"o_NPC_Meka", "parent_NPC"},
    {"o_env_break_lamp", "parent_Lightpoint"},
    {"o_env_Firefly_00", "parent_Lightpoint"},
    {"o_transition_fade", "parent_Transitions"},
    {"o_transition_vclose", "parent_Transitions"},
    {"o_transition_zone", "parent_Transitions"},
    {"o_enm_hit_vine", "parent_Enemy_hitter"},
    {"o_enm_Bat", "parent_Enemy"},
    {"o_enm_Lightneer", "parent_Enemy"},
    {"o_enm_boss_Tutorial", "parent_Enemy"},
    {"o_vfx_explotion_40x40", "o_vfx_explotion_13x13"},
    {"o_vfx_explotion_fire_small", "o_vfx_explotion_13x13"},
    {"o_interact_chest", "parent_Interactive"},
    {"o_interact_area_door", "parent_Interactive"},
    {"o_interact_skill", "parent_Interactive"},
    {"o_tgr_savepoint", "parent_Interactive"},
    {"o_tgr_text", "parent_Interactive"},
};

// Objects whose instances outlive their room: the controllers, the player and the
// transitions, which must reach the room they lead to.
const char* const kPersistent[] = {
    "o_Controller_camera", "o_Controller_cutscenes", "o_Controller_main",
    "o_Player_Rora",       "o_Player_transitions",   "o_transition_fade",
    "o_transition_vclose", "o_transition_zone",      "o_vfx_transition_square",
};

class WorldObjectsTest : public GameTest {
protected:
    static const CObjectKW* Record(const char* name) {
        const int32_t index = Object_FindByName(name);
        return index < 0 ? nullptr : Object_FindRecord(index);
    }
};

TEST_F(WorldObjectsTest, EveryFixedIndexHoldsItsObject) {
    for (const Fixed& f : kFixed) EXPECT_STREQ(Object_GetName(f.index), f.name) << "object " << f.index;
}

// The gaps between fixed indices hold placeholders named after their index; an object not
// built yet has no event, so a check that needs it fails instead of passing quietly.
TEST_F(WorldObjectsTest, GapsHoldEventlessPlaceholders) {
    std::set<int32_t> fixed;
    for (const Fixed& f : kFixed) fixed.insert(f.index);
    int32_t placeholders = 0;
    for (int32_t i = 0; i <= kLastFixedIndex; ++i) {
        const CObjectKW* record = Object_FindRecord(i);
        ASSERT_NE(record, nullptr) << "object " << i << ": the table must be dense";
        if (fixed.count(i)) continue;
        ++placeholders;
        EXPECT_EQ(std::string(record->GetName()), "__reserved_" + std::to_string(i));
        EXPECT_EQ(record->events.Count(), 0u) << record->GetName();
        EXPECT_EQ(record->parentIndex, -1) << record->GetName();
    }
    EXPECT_GT(placeholders, 0);
}

TEST_F(WorldObjectsTest, ObjectsWithoutAFixedIndexFollowTheFixedOnes) {
    std::set<int32_t> seen;
    for (const char* name : kRoles) {
        const int32_t index = Object_FindByName(name);
        EXPECT_GT(index, kLastFixedIndex) << name;
        EXPECT_TRUE(seen.insert(index).second) << name;
    }
    // No object is named twice: the index test of a name would find only the first.
    std::set<std::string> names;
    for (int32_t i = 0; i < Object_GetCount(); ++i) {
        const CObjectKW* record = Object_FindRecord(i);
        if (record == nullptr) continue;
        EXPECT_TRUE(names.insert(record->GetName()).second) << i;
    }
}

TEST_F(WorldObjectsTest, ParentsAndPersistence) {
    for (const auto& [child, parent] : kParents) {
        const CObjectKW* record = Record(child);
        ASSERT_NE(record, nullptr) << child;
        EXPECT_EQ(record->parentIndex, Object_FindByName(parent)) << child << " under " << parent;
    }
    // Through the chain: every slope and block is a floor.
    EXPECT_TRUE(Object_IsAncestor(Record("o_Block_Fake"), Object_FindByName("parent_Floor")));
    EXPECT_TRUE(Object_IsAncestor(Record("o_SlopeLong_CL"), Object_FindByName("parent_Floor")));
    for (const char* name : kPersistent) {
        const CObjectKW* record = Record(name);
        ASSERT_NE(record, nullptr) << name;
        EXPECT_NE(record->flags & OBJECT_DEF_PERSISTENT, 0u) << name;
    }
    // A room's own objects end with it.
    for (const char* name : {"o_Block", "o_rm_init", "o_Player_Start", "o_tgr_transition"}) {
        const CObjectKW* record = Record(name);
        ASSERT_NE(record, nullptr) << name;
        EXPECT_EQ(record->flags & OBJECT_DEF_PERSISTENT, 0u) << name;
    }
}

}  // namespace

// The solid blocks collide over one whole 16-pixel cell: the rooms' floors are laid on that grid
// and the player's wall tests meet them there. The plain block and its barrier and limit are not
// drawn (the room's tiles show the ground).
TEST_F(WorldObjectsTest, BlocksFillOneGridCell) {
    for (const char* name : {"o_Block", "o_Block_Barrier", "o_Block_Fake", "o_Block_Limit"}) {
        const CObjectKW* record = Record(name);
        ASSERT_NE(record, nullptr) << name;
        const CSprite* sprite = Sprite_Get(record->spriteIndex);
        ASSERT_NE(sprite, nullptr) << name << " has no sprite (" << record->spriteIndex << " of "
                                   << Sprite_GetCount() << "), so no collision box";
        EXPECT_EQ(sprite->width, 16) << name;
        EXPECT_EQ(sprite->height, 16) << name;
        EXPECT_EQ(sprite->xOrigin, 0) << name;
        EXPECT_EQ(sprite->yOrigin, 0) << name;
        EXPECT_EQ(sprite->bbox.left, 0.0f) << name;
        EXPECT_EQ(sprite->bbox.bottom, 15.0f) << name;
    }
    for (const char* name : {"o_Block", "o_Block_Barrier", "o_Block_Limit"})
        EXPECT_EQ(Record(name)->flags & OBJECT_DEF_VISIBLE, 0u) << name;
}

}  // namespace world_objects_index_test
