// The main controller's room events: a return to the first room with a HUD drops the HUD, the
// player list and the HUD's slots (the lists stay the same lists); every room start hides the
// room's border layer; every room end remembers the room and clears the particles.
#include "game_assets.h"
#include "game_room_support.h"
#include "objects.h"
#include "room/room_state.h"

namespace controller_main_rooms_test {

namespace {

using gametest::GameRoomTest;

// Calls the main controller's room start and room end handlers directly and checks what they leave
// in its lists, layers and particle systems. No real room change runs: a test assigns
// g_CurrentRoomIndex, fires the event, then reads the controller's variables, which hold numeric
// handles, through the runtime's own builtins. That index is a global, so it is saved in SetUp and
// put back in TearDown.
class ControllerMainRoomsTest : public GameRoomTest {
protected:
    void SetUp() override {
        GameRoomTest::SetUp();
        // A fatal failure in the base SetUp only returns from that function, so it has to be
        // checked here before a controller is made.
        if (HasFatalFailure()) return;
        savedRoomIndex_ = g_CurrentRoomIndex;
        controller_ = MakeMainController();
    }
    void TearDown() override {
        g_CurrentRoomIndex = savedRoomIndex_;
        GameRoomTest::TearDown();
    }
    void RoomStart() {
        Local out;
        qvl_Object_o_Controller_main_Other_4(controller_, controller_, &out.v, 0, nullptr);
        // The handler is called outside a game step, so instances it marked for removal are swept
        // out here, before a test counts them.
        room_->RemoveMarkedInstances(false);
    }
    void Var(const char* name, Local& out) {
        Object_GetVar(controller_, Variable_FindSlotId(name), ARRAY_NO_INDEX, &out.v);
    }
    double ListSize(const char* name) {
        Local list, size;
        Var(name, list);
        CallBuiltin("ds_list_size", size, list);
        return size.Real();
    }
    // A HUD, a player in the list and a slot of each HUD list holding something else.
    void FillHud() {
        // The 5 and the 99s are plain markers; slots 2 and 1 lie inside the four-slot and
        // three-slot lists.
        Local made, list, out;
        CallBuiltin("instance_create_depth", made, 0.0, 0.0, 0.0, obj::o_GUI_HUD);
        Var("players_list", list);
        CallBuiltin("ds_list_add", out, list, 5.0);
        Var("items_in_hud", list);
        CallBuiltin("ds_list_set", out, list, 2.0, 99.0);
        Var("equips_in_hud", list);
        CallBuiltin("ds_list_set", out, list, 1.0, 99.0);
    }
    // The HUD list's slot holds the marker FillHud put there.
    bool Marked(const char* name, double slot) {
        Local list, value;
        Var(name, list);
        CallBuiltin("ds_list_find_value", value, list, slot);
        // The kind is tested first because a reset slot need not hold a number; anything but the
        // number 99 counts as unmarked.
        return Value_Kind(&value.v) == VALUE_NUMBER && value.Real() == 99;
    }

    QBObjectBase* controller_ = nullptr;
    int32_t savedRoomIndex_ = 0;
};

TEST_F(ControllerMainRoomsTest, BackInTheFirstRoomTheHudAndItsListsGo) {
    ASSERT_NE(controller_, nullptr);
    Local itemsBefore, itemsAfter;
    Var("items_in_hud", itemsBefore);
    // Taken before FillHud, so the check holds whatever number of players the new controller
    // already lists.
    const double players = ListSize("players_list");
    FillHud();
    g_CurrentRoomIndex = game_asset::room_r_Rodezere_HQ_00;
    RoomStart();
    EXPECT_EQ(Count(obj::o_GUI_HUD), 1) << "another room leaves the HUD alone";
    EXPECT_EQ(ListSize("players_list"), players + 1);
    EXPECT_TRUE(Marked("items_in_hud", 2));

    g_CurrentRoomIndex = game_asset::room_rm_init;
    RoomStart();
    EXPECT_EQ(Count(obj::o_GUI_HUD), 0);
    EXPECT_EQ(ListSize("players_list"), 0);
    EXPECT_FALSE(Marked("items_in_hud", 2));
    EXPECT_FALSE(Marked("equips_in_hud", 1));
    EXPECT_EQ(ListSize("items_in_hud"), 4) << "the slots are reset in place";
    EXPECT_EQ(ListSize("equips_in_hud"), 3);
    Var("items_in_hud", itemsAfter);
    // The handles are compared, not the contents: code that kept the old handle must still reach
    // the list after the reset.
    EXPECT_EQ(itemsAfter.Real(), itemsBefore.Real()) << "the same list";

    // The first room without a HUD: the players stay listed.
    Local list, out;
    Var("players_list", list);
    // The previous start emptied the list, so this one entry makes the expected size exactly 1.
    CallBuiltin("ds_list_add", out, list, 5.0);
    RoomStart();
    EXPECT_EQ(ListSize("players_list"), 1);
}

TEST_F(ControllerMainRoomsTest, RoomStartHidesTheBorderLayer) {
    ASSERT_NE(controller_, nullptr);
    Local layer, other, out, visible;
    CallBuiltin("layer_create", layer, 10.0, "ROOM_BORDERS");
    // A second layer as control: it must stay visible, which shows that the handler does not hide
    // every layer.
    CallBuiltin("layer_create", other, 20.0, "TILES_MAIN");
    RoomStart();
    CallBuiltin("layer_get_visible", visible, layer);
    EXPECT_FALSE(visible.Truthy());
    CallBuiltin("layer_get_visible", visible, other);
    EXPECT_TRUE(visible.Truthy());
}

TEST_F(ControllerMainRoomsTest, RoomEndRemembersTheRoomAndClearsTheParticles) {
    ASSERT_NE(controller_, nullptr);
    Local type, out, system, count, previous;
    CallBuiltin("part_type_create", type);
    for (const char* name : {"P_SYSTEM_FG", "P_SYSTEM", "P_SYSTEM_BG"}) {
        Var(name, system);
        CallBuiltin("part_particles_create", out, system, 10.0, 10.0, type, 3.0);
        CallBuiltin("part_particles_count", count, system);
        // Checked first, since a count of 0 after the event proves nothing unless the particles
        // were there.
        ASSERT_EQ(count.Real(), 3) << name;
    }
    g_CurrentRoomIndex = game_asset::room_r_Rodezere_HQ_02;
    qvl_Object_o_Controller_main_Other_5(controller_, controller_, &out.v, 0, nullptr);
    Var("ROOM_PREVIOUS", previous);
    EXPECT_EQ(previous.Real(), game_asset::room_r_Rodezere_HQ_02);
    for (const char* name : {"P_SYSTEM_FG", "P_SYSTEM", "P_SYSTEM_BG"}) {
        Var(name, system);
        CallBuiltin("part_particles_count", count, system);
        EXPECT_EQ(count.Real(), 0) << name;
        // A destroyed system could also count 0, so its existence is checked separately.
        CallBuiltin("part_system_exists", out, system);
        EXPECT_TRUE(out.Truthy()) << name << ": the system stays";
    }
}

}  // namespace

}  // namespace controller_main_rooms_test
