// The GUI frame and its scale, the panel colour from the player's colour, and the HUD
// control scripts: slot refreshes from the slot ids (four item slots with the player
// character present, two without), visibility, colour and value requests; and the player's
// stat totals and held-item gains that go through them.
#include "items_support.h"

namespace gui_hud_test {

namespace {

using gametest::ItemFile;
using gametest::ItemsTest;

// Fixture with a known set of items and a controller. Tests fill slots through globals, run a HUD
// or player script, then compare the controller's lists with the item records or read the log.
class GuiHudTest : public ItemsTest {
protected:
    void SetUp() override {
        ItemsTest::SetUp();
        if (HasFatalFailure()) return;
        WriteAllItems();
        // Ids 40 to 44 cover the kinds the tests need: a sword, shield and amulet with strength, a
        // potion and a key item that are counted, and id 0 for an empty slot. They are written
        // after WriteAllItems so that these definitions are the ones in place when the controller
        // is created.
        const struct {
            int id;
            const char* kind;
            double str;
        } kItems[] = {{0, "NONE", 0}, {40, "SWORD", 3.6}, {41, "SHIELD", 2}, {42, "AMULET", 1}, {43, "CON-POTION", 0},
                      {44, "KEY-ITEM", 0}};
        for (const auto& i : kItems) {
            ItemFile item;
            item.kind = i.kind;
            item.str = i.str;
            item.tier = 1;
            item.name = "Item" + std::to_string(i.id);
            WriteItem(i.id, item.Json());
        }
        controller_ = CreateController();
        ASSERT_NE(controller_, nullptr);
    }
    // The record in entry i of the controller's list member.
    QBObjectBase* Entry(const char* member, double i) {
        Local list, entry;
        Var(controller_, member, list);
        CallBuiltin("ds_list_find_value", entry, list, i);
        return Value_Kind(&entry.v) == VALUE_OBJECT ? entry.v.obj : nullptr;
    }
    // Takes the object without checking the value's kind, so the id must belong to an item that
    // has a record. Equality with Entry() means the slot holds that very record, not a copy.
    QBObjectBase* Record(double id) {
        Local v;
        Call(qvl_Script_item_get_data, v, id);
        return v.v.obj;
    }
    // Calls any builtin that takes no arguments and returns a number; the window height is read
    // through it too.
    double Gui(const char* fn) {
        Local v;
        CallBuiltin(fn, v);
        return v.Real();
    }
    QBObjectBase* controller_ = nullptr;
};

TEST_F(GuiHudTest, TheGuiFrameTakesWholeUnitsOfItsScale) {
    // The frame is 384 by 216 times the scale, so 1.5 gives 576 by 324. The 0 row is only a marker
    // for calling without an argument, which must act like scale 1.
    const struct {
        double scale;  // 0: none given
        double width, height;
    } kScales[] = {{0, 384, 216}, {2, 768, 432}, {1.5, 576, 324}};
    for (const auto& s : kScales) {
        Local v;
        if (s.scale == 0)
            Call(qvl_Script_GUI_init, v);
        else
            Call(qvl_Script_GUI_init, v, s.scale);
        EXPECT_EQ(v.Real(), -4);
        EXPECT_EQ(Gui("display_get_gui_width"), s.width) << s.scale;
        EXPECT_EQ(Gui("display_get_gui_height"), s.height) << s.scale;
    }
}

TEST_F(GuiHudTest, TheFineScaleIsTwoWindowedAndFollowsTheWindowInFullscreen) {
    Local v, hundred(100.0), visual, yes, no;
    Value_SetBool(&yes.v, true);
    Value_SetBool(&no.v, false);
    Path(visual, "Settings", {"VISUAL"});
    Object_SetVar(visual.v.obj, Variable_FindSlotId("fullscreen"), ARRAY_NO_INDEX, &no.v);
    Call(qvl_Script_GUI_get_size_fullscreen, v);
    EXPECT_EQ(v.Real(), 2);
    Call(qvl_Script_GUI_get_scaled_value, v, hundred);
    // With the windowed scale of 2 a value passes through unchanged.
    EXPECT_EQ(v.Real(), 100);
    Object_SetVar(visual.v.obj, Variable_FindSlotId("fullscreen"), ARRAY_NO_INDEX, &yes.v);
    // Fullscreen: the window's height over 432 (the test has no window, so 0), not the
    // windowed 2.
    Call(qvl_Script_GUI_get_size_fullscreen, v);
    // A window 864 high would give 864 / 432 = 2. Here the height is 0, so the result is 0, and
    // the next check rules out the windowed constant.
    EXPECT_EQ(v.Real(), Gui("window_get_height") / 432);
    EXPECT_NE(v.Real(), 2);
}

TEST_F(GuiHudTest, ThePanelColourScalesThePlayersColourUnclamped) {
    // Packs without limiting a component to 255, so a blue of 300 carries past its byte, as the
    // unclamped result must.
    auto rgb = [](double r, double g, double b) { return r + g * 256 + b * 65536; };
    // Products are rounded down: 7 * 0.75 = 5.25 gives 5 and 50 * 0.75 = 37.5 gives 37. A factor
    // of -2 scales by 2 but puts the blue component in red's place: 50 * 2 = 100 comes first,
    // followed by two 14s.
    const struct {
        double factor;  // NaN: none given
        double colour;
    } kFactors[] = {{0.75, rgb(5, 5, 37)},   {NAN, rgb(7, 7, 50)}, {-2, rgb(100, 14, 14)},
                    {0, 0},                  {0.5, rgb(3, 3, 25)}, {6, rgb(42, 42, 300)}};
    Local colour;
    MakeArray(colour, {7, 7, 50});
    SetGlobal("PLAYER_COLOR", colour.v);
    for (const auto& c : kFactors) {
        Local v;
        if (std::isnan(c.factor))
            Call(qvl_Script_GUI_get_bg_colour, v);
        else
            Call(qvl_Script_GUI_get_bg_colour, v, c.factor);
        EXPECT_EQ(v.Real(), c.colour) << c.factor;
    }
    Local v;
    Call(qvl_Script_player_get_color_dec, v, 6.0);
    EXPECT_EQ(v.Real(), rgb(42, 42, 300));
}

TEST_F(GuiHudTest, ItemSlotsRefreshFourWithThePlayerCharacterAndTwoWithout) {
    for (int i = 0; i < 4; ++i) Put("HUD_items_id", i, 40 + i);
    // Kept to show that, without the player character, the refresh leaves slots 2 and 3 holding
    // the same objects although their ids have changed.
    QBObjectBase* old2 = Entry("items_in_hud", 2);
    QBObjectBase* old3 = Entry("items_in_hud", 3);
    (void)LogLines();
    Local list, original;
    Var(controller_, "items_in_hud", original);
    Call(qvl_Script_HUD_update_items, list);
    // The script returns the controller's existing list, so the refresh works in place and other
    // holders of the list stay valid.
    EXPECT_EQ(list.Real(), original.Real());
    std::vector<std::string> lines = LogLines();
    // One log line is written per refreshed slot, so the count gives the number of slots; the log
    // was emptied just before the call for this reason.
    EXPECT_EQ(lines.size(), 2u);
    EXPECT_EQ(Lines(lines, "ITEM ID TO UPDATE IN HUD:  40"), 1);
    EXPECT_EQ(Lines(lines, "ITEM ID TO UPDATE IN HUD:  41"), 1);
    EXPECT_EQ(Entry("items_in_hud", 0), Record(40));
    EXPECT_EQ(Entry("items_in_hud", 1), Record(41));
    EXPECT_EQ(Entry("items_in_hud", 2), old2);
    EXPECT_EQ(Entry("items_in_hud", 3), old3);

    Make(obj::o_Player_Rora);
    (void)LogLines();  // the player's first Room Start, run by its Create, refreshes the slots too
    Call(qvl_Script_HUD_update_items, list);
    // With the player character present all four slots refresh, so slots 2 and 3 now take records
    // 42 and 43.
    EXPECT_EQ(LogLines().size(), 4u);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(Entry("items_in_hud", i), Record(40 + i)) << i;
}

// The HUD is one instance (a second destroys itself): the requests reach it wherever it is.
TEST_F(GuiHudTest, EquipmentAndHudRequestsReachTheHud) {
    // Fills the equipment slots with 42, 41 and 40, in falling order, so a mix-up between slot
    // number and item id would show.
    for (int i = 0; i < 3; ++i) Put("HUD_equip_id", i, 42 - i);
    QBObjectBase* huds[1] = {Make(obj::o_GUI_HUD)};
    Local no, v;
    Value_SetBool(&no.v, false);
    // Creating the HUD may leave the flag set, so it is cleared first; a later true can then only
    // come from a request.
    for (QBObjectBase* hud : huds) SetVar(hud, "update_hud_values", no.v);
    (void)LogLines();
    Call(qvl_Script_HUD_update_equip, v);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Entry("equips_in_hud", i), Record(42 - i)) << i;
    EXPECT_TRUE(LogLines().empty());
    // An equipment refresh replaces the records but does not ask the HUD to redraw its values,
    // whereas the item refresh below does.
    for (QBObjectBase* hud : huds) EXPECT_FALSE(Var(hud, "update_hud_values", v).Truthy());
    Call(qvl_Script_HUD_update_items, v);
    for (QBObjectBase* hud : huds) EXPECT_TRUE(Var(hud, "update_hud_values", v).Truthy());
    // Cleared again so that the next check proves HUD_update_values raises the flag by itself.
    for (QBObjectBase* hud : huds) SetVar(hud, "update_hud_values", no.v);
    Call(qvl_Script_HUD_update_values, v);
    for (QBObjectBase* hud : huds) EXPECT_TRUE(Var(hud, "update_hud_values", v).Truthy());

    // The script hands its argument back as a real boolean, and it sets the target alpha along
    // with the visibility.
    Call(qvl_Script_HUD_set_visible, v, no);
    EXPECT_FALSE(v.Truthy());
    EXPECT_EQ(Value_Kind(&v.v), VALUE_BOOL);
    for (QBObjectBase* hud : huds) {
        EXPECT_FALSE(Var(hud, "visible", v).Truthy());
        EXPECT_FALSE(Var(hud, "hud_alpha_to", v).Truthy());
    }
    Local colour;
    MakeArray(colour, {7, 7, 50});
    SetGlobal("PLAYER_COLOR", colour.v);
    Call(qvl_Script_HUD_update_colour, v);
    // The HUD takes the panel colour at factor 0.75: 7 becomes 5 and 50 becomes 37.
    for (QBObjectBase* hud : huds) EXPECT_EQ(Var(hud, "bg_colour", v).Real(), 5 + 5 * 256 + 37 * 65536);
}

TEST_F(GuiHudTest, WithoutAHudTheRequestsChangeNothing) {
    Local v, yes;
    Value_SetBool(&yes.v, true);
    Call(qvl_Script_HUD_set_visible, v, yes);
    // The argument is returned even when there is no HUD to receive it, and the last check shows
    // that no request creates one.
    EXPECT_TRUE(v.Truthy());
    Call(qvl_Script_HUD_update_colour, v);
    Call(qvl_Script_HUD_update_values, v);
    EXPECT_EQ(Count(obj::o_GUI_HUD), 0);
}

TEST_F(GuiHudTest, SlotStatsAndTotalsReadTheSlotItems) {
    Put("HUD_items_id", 0, 40);   // STR 3.6
    Put("HUD_equip_id", 0, 41);   // STR 2
    Put("HUD_equip_id", 1, 42);   // STR 1
    Put("HUD_equip_id", 2, 0);
    Local v, str("STR"), yes;
    Value_SetBool(&yes.v, true);
    Call(qvl_Script_HUD_item_get_stat, v, 0.0, str);
    EXPECT_NEAR(v.Real(), 4, 1e-9) << "round(3.6) at level 1";
    // A true third argument reads the equipment slot instead of the item slot, so slot 0 now means
    // item 41 with strength 2.
    Call(qvl_Script_HUD_item_get_stat, v, 0.0, str, yes);
    EXPECT_EQ(v.Real(), 2);

    // The active record's totals: floor of the base plus the held and equipped items.
    Local players, record, base, total;
    // The active record is the entry of players_list at the index in Player_id; its BASE and TOTAL
    // members are edited directly.
    Var(controller_, "players_list", players);
    Local id;
    GetGlobal("Player_id", id);
    CallBuiltin("ds_list_find_value", record, players, id);
    gametest::RecordMember(record, {"BASE"}, base);
    gametest::RecordMember(record, {"TOTAL"}, total);
    Local twelve(12.0), hp(999.0);
    Object_SetVar(base.v.obj, Variable_FindSlotId("STR"), ARRAY_NO_INDEX, &twelve.v);
    Object_SetVar(total.v.obj, Variable_FindSlotId("HP"), ARRAY_NO_INDEX, &hp.v);
    // Selects item slot 0, so the sword counts as the held item in the totals.
    Local selected(0.0);
    SetGlobal("HUD_item_selected", selected.v);
    Call(qvl_Script_player_update_stats, v);
    // Base 12, sword 3.6 rounded to 4, shield 2, amulet 1 and the empty slot's 0 add up to 19. HP
    // is preset to 999 to show that the update leaves that total alone.
    EXPECT_EQ(gametest::RecordMember(total, {"STR"}, v).Real(), 12 + 4 + 2 + 1 + 0);
    EXPECT_EQ(gametest::RecordMember(total, {"HP"}, v).Real(), 999);
}

TEST_F(GuiHudTest, AHeldItemGainsItsCountOrItemXp) {
    Put("HUD_items_id", 0, 43);  // a potion held 254 times
    Put("WPN_LV", 43, 254);
    Put("HUD_items_id", 1, 44);  // a key item
    Put("WPN_LV", 44, 2);
    // Fills the last two slots, so all four hold an item and the final check can show that no gain
    // moves or replaces one.
    Put("HUD_items_id", 2, 5);
    Put("HUD_items_id", 3, 6);
    Put("HUD_equip_id", 1, 40);  // a sword
    Put("WPN_LV", 40, 1);
    Put("WPN_XP", 40, 0);
    (void)LogLines();
    Local v;
    // 254 + 3 would be 257, so the count stops at 255. For a potion or key item WPN_LV is the
    // number held, while for the sword it is the level.
    Call(qvl_Script_player_add_item, v, 43.0, 3.0);
    EXPECT_TRUE(v.Truthy());
    EXPECT_EQ(At("WPN_LV", 43), 255) << "capped";
    EXPECT_EQ(Lines(LogLines(), "ITEM ID TO UPDATE IN HUD"), 2) << "the HUD slots refresh";
    // 2 - 5 would be -3; the count stops at 0, yet the item keeps its slot.
    Call(qvl_Script_player_add_item, v, 44.0, -5.0);
    EXPECT_EQ(At("WPN_LV", 44), 0) << "never below 0";
    Call(qvl_Script_player_add_item, v, 40.0, 1.0);
    EXPECT_EQ(At("WPN_XP", 40), 15) << "15 item XP per unit";
    EXPECT_EQ(At("WPN_LV", 40), 1);
    // Two more units add 30 to the 15 already there. The first gain stayed below 20 and left the
    // level at 1; 45 passes it and raises the level to 2.
    Call(qvl_Script_player_add_item, v, 40.0, 2.0);
    EXPECT_EQ(At("WPN_LV", 40), 2) << "45 XP reach the tier-1 threshold of 20";
    for (int i = 0; i < 4; ++i) EXPECT_EQ(At("HUD_items_id", i), (std::vector<double>{43, 44, 5, 6})[i]);
}

}  // namespace

}  // namespace gui_hud_test
