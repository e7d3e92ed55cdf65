// The pause menu's equipment, artifact, map and quest pages: the equipment lists with stack
// amounts, equipping by swapping with the slots' kind groups, the descriptions, the help's
// uncovered rectangles, the artifact grid and wearing, the map's pan range, zoom and
// centring (which stays inside the pan range), and the quest list's sort and filter cycles
// with the list each change replaces destroyed.
#include <string>
#include <vector>

#include "game_assets.h"
#include "items_support.h"
#include "objects.h"
#include "player_support.h"

namespace pause_menu_pages_test {

namespace {

using gametest::PlayerTest;

// Drives the real pause menu object without a running game loop: keys are pressed, the menu's
// compiled Step event is called directly, and its instance variables and the player's globals are
// read back. The fixture first writes a small item set and starts a new game, so names and kinds
// come from known records. A test puts its items, artifacts or quest flags into the globals before
// opening the menu, because opening already builds the lists from them. The page and cursor are
// then set by hand, and later steps act on the same menu through the fixture's shared pointer.
constexpr double kMenu = game_asset::object_o_GUI_menu_pause;
// These are key codes: 38 is the up arrow, the others are the letters Z, X, S and C in the order
// written. They must match the key bindings that the new game in SetUp starts with.
constexpr int kUpKey = 38, kConfirmKey = 90, kCancelKey = 88, kSpecialKey = 83, kUseItemKey = 67;
// Item ids of the records written here.
constexpr double kSword = 1, kCloak = 2, kAmulet = 3, kKey = 4, kPotion = 5;

// The helpers without a menu parameter work on menu_, so Open or OpenOn has to run before them.
class PauseMenuPagesTest : public PlayerTest {
protected:
    // The order matters: the item records must be on disk before the item list is built, and the
    // settings and new game stand before the player is made. A fatal failure in the base SetUp
    // only returns from that function, so it is checked again here before anything relies on its
    // state.
    void SetUp() override {
        PlayerTest::SetUp();
        if (HasFatalFailure()) return;
        const struct {
            int id;
            const char* kind;
            const char* name;
        } kItems[] = {{0, "NONE", "Empty"},    {1, "SWORD", "Blade"}, {2, "CLOAK", "Cape"},
                      {3, "AMULET", "Charm"}, {4, "KEY-ITEM", "Key"}, {5, "CON-POTION", "Potion"}};
        for (const auto& item : kItems) {
            gametest::ItemFile file;
            file.kind = item.kind;
            file.name = item.name;
            WriteSaveFile("DATA/ITEMS/" + std::to_string(item.id) + ".owo", file.Json());
        }
        Local out, list;
        Call(qvl_Script_item_set_list, list);
        // The list is stored on the main instance under items_list, the place where game code
        // looks items up; without it the ids would have no names or kinds to show.
        Object_SetVar(main_, Variable_FindSlotId("items_list"), ARRAY_NO_INDEX, &list.v);
        Call(qvl_GlobalScript__SETTINGS, out);
        Call(qvl_GlobalScript__ACCESSIBILITY, out);
        Call(qvl_Script_default_set_file, out);
        Call(qvl_Script_game_set_newgame, out, 0.0);
        MakePlayer(100, 100);
        // Bloom is off because a blurred backdrop needs a graphics device, and the music is
        // prepared because opening the menu lowers the channel that plays.
        SetSetting("VISUAL", "SHADERS", "bloom", 0.0);
        AudioAsAtGameStart();
    }
    // Each call makes a further menu and repoints menu_ to it. A test that opens several must
    // destroy the earlier one first, or two menus share the room.
    QBObjectBase* Open() {
        Local made;
        CallBuiltin("instance_create_depth", made, 0.0, 0.0, 0.0, kMenu);
        menu_ = Instance_Of(made.v);
        return menu_;
    }
    // Calls an event as the engine would, with the menu as both self and other and no arguments.
    // Nothing else in the room runs, so effects come from this one event.
    static void Run(CompiledFunction event, QBObjectBase* menu) {
        Local out;
        event(menu, menu, &out.v, 0, nullptr);
    }
    // The menu's Step, the keys pressed in that step only.
    void StepMenu(int n = 1) {
        // Input is cleared after each step, so with n above 1 a pressed key reaches the first step
        // and the rest run without it.
        for (int i = 0; i < n; ++i) {
            Run(qvl_Object_o_GUI_menu_pause_Step_0, menu_);
            IO_Clear();
        }
    }
    // Open, past the fade-in, on page label with the cursor at [a, b, c].
    void OpenOn(double label, double a = 0, double b = 0, double c = 0) {
        // Keys are ignored during the fade-in, and state 3 is the open menu that accepts them.
        // Writing MENU_LABEL directly skips the page keys, which would pass over locked pages such
        // as the artifacts. The ASSERT leaves this helper only, so a failed opening is recorded
        // but the calling test goes on.
        Open();
        StepMenu(15);
        ASSERT_EQ(Get(menu_, "MENU_STATE"), 3);
        Set(menu_, "MENU_LABEL", label);
        SetCursor(a, b, c);
    }
    // Replaces the whole three-element cursor. What the elements mean depends on the page: slot,
    // inventory position and window row for equipment, a cell for artifacts, the view's offset for
    // the map, a row for quests.
    void SetCursor(double a, double b, double c) {
        Local cursor;
        MakeArray(cursor, {a, b, c});
        Object_SetVar(menu_, Variable_FindSlotId("MENU_SELECTOR_POSITION"), ARRAY_NO_INDEX, &cursor.v);
    }
    double Cursor(int32_t i) const { return Element(menu_, "MENU_SELECTOR_POSITION", i); }
    // Reads the array's storage directly with no bounds or type check, so the member must already
    // hold an array longer than i.
    static double Element(QBObjectBase* o, const char* member, int32_t i) {
        Local array;
        Object_GetVar(o, Variable_FindSlotId(member), ARRAY_NO_INDEX, &array.v);
        return Value_AsReal(&array.v.arr->elements[i]);
    }
    static std::string TextElement(QBObjectBase* o, const char* member, int32_t i) {
        Local array;
        Object_GetVar(o, Variable_FindSlotId(member), ARRAY_NO_INDEX, &array.v);
        return Text(array.v.arr->elements[i]);
    }
    static std::string TextMember(QBObjectBase* o, const char* member) {
        Local v;
        Object_GetVar(o, Variable_FindSlotId(member), ARRAY_NO_INDEX, &v.v);
        return Text(v.v);
    }
    // One key in one step. Two keys that must meet in the same step need two Press calls followed
    // by a single StepMenu.
    void Key(int key) {
        Press(key);
        StepMenu();
    }

    QBObjectBase* menu_ = nullptr;
};

// MENU_ITEM_NAMES joins both slot groups: 0 to 3 are the wheel from HUD_items_id, and from 4 on
// come the equipment slots from HUD_equip_id, so index 4 is equipment slot 0.
TEST_F(PauseMenuPagesTest, TheListsNameStacksWithTheirAmountInTheWheelAndTheInventoryOnly) {
    Put("HUD_items_id", 0, kPotion);
    Put("HUD_items_id", 1, kSword);
    Put("HUD_equip_id", 0, kPotion);  // not a fit, but the list shows what the slot holds
    Put("Inventory_item", 3, kPotion);
    // The amount is stored by item id, not by position, so this one write gives 3 to the potion in
    // the wheel and to the one in the inventory.
    Put("WPN_LV", static_cast<int32_t>(kPotion), 3);
    Open();
    EXPECT_EQ(TextElement(menu_, "MENU_ITEM_NAMES", 0), "Potion (3)");
    EXPECT_EQ(TextElement(menu_, "MENU_ITEM_NAMES", 1), "Blade");
    EXPECT_EQ(TextElement(menu_, "MENU_ITEM_NAMES", 4), "Potion") << "an equipment slot shows no amount";
    EXPECT_EQ(TextElement(menu_, "MENU_EQUIP_INV_NAMES", 3), "Potion (3)");
    EXPECT_EQ(Element(menu_, "MENU_EQUIP_ITEM_KIND_BAR", 1), 1) << "a sword has its weapon bar";
    EXPECT_EQ(Element(menu_, "MENU_EQUIP_ITEM_KIND_BAR", 0), 0);
    EXPECT_EQ(Element(menu_, "MENU_EQUIP_ITEM_KIND_BAR", 2), 0) << "an empty slot has none";
    // The length is read from the array itself, since Element would read past the end instead of
    // reporting a missing position.
    Local names;
    Object_GetVar(menu_, Variable_FindSlotId("MENU_EQUIP_INV_NAMES"), ARRAY_NO_INDEX, &names.v);
    EXPECT_EQ(names.v.arr->length, 100) << "positions 100 to 241 are never named";
    EXPECT_EQ(TextMember(menu_, "MENU_EQUIP_DESC_NAME"), "Potion") << "the first slot's item is described";
}

// The table covers refusals and fits for both slot groups: slot 4 takes a cloak or a key but no
// amulet, slot 5 takes an amulet but no cloak, and slot 0 takes a potion but no key. Equipment
// carries over between cases, so when the key goes into slot 4 the cloak from the third case is
// what returns to the inventory.
TEST_F(PauseMenuPagesTest, EquippingSwapsWithTheInventoryWhenTheKindFitsTheSlot) {
    const struct {
        double slot;
        double item;
        bool fits;
        const char* name;
    } kCases[] = {{5, kCloak, false, "Cape"}, {4, kAmulet, false, "Charm"}, {4, kCloak, true, "Cape"},
                  {5, kAmulet, true, "Charm"}, {6, kKey, true, "Key"},      {4, kKey, true, "Key"},
                  {0, kKey, false, "Key"},     {0, kPotion, true, "Potion"}};
    for (const auto& c : kCases) {
        Put("Inventory_item", 7, c.item);
        // Taken before the menu acts, because a successful swap must move exactly this value to
        // inventory position 7. Slots from 4 up are shifted by 4 to index HUD_equip_id.
        const double before = c.slot < 4 ? At("HUD_items_id", c.slot) : At("HUD_equip_id", c.slot - 4);
        OpenOn(1, c.slot, 7, 3);
        // The first confirm moves from the slot to the inventory choice, state 29, where the fit
        // is already worked out; the second tries the swap. A refusal stays in 29 so another item
        // can be chosen.
        Key(kConfirmKey);
        ASSERT_EQ(Get(menu_, "MENU_STATE"), 29);
        EXPECT_EQ(Element(menu_, "MENU_EQUIP_ITEM_KIND", 1), c.fits ? 1 : 0) << c.slot << " " << c.item;
        EXPECT_EQ(TextMember(menu_, "MENU_EQUIP_DESC_NAME"), c.name) << "the inventory item under the cursor is described";
        Key(kConfirmKey);
        const double now = c.slot < 4 ? At("HUD_items_id", c.slot) : At("HUD_equip_id", c.slot - 4);
        EXPECT_EQ(now, c.fits ? c.item : before) << c.slot << " " << c.item;
        EXPECT_EQ(At("Inventory_item", 7), c.fits ? before : c.item) << "the old item takes the chosen position";
        EXPECT_EQ(Get(menu_, "MENU_STATE"), c.fits ? 3 : 29);
        // Destroying by object id marks the menu, and removal is done by hand because no game loop
        // does it here. Without both calls the next case would open a second menu beside this one.
        Local gone;
        CallBuiltin("instance_destroy", gone, kMenu);
        room_->RemoveMarkedInstances(false);
    }
}

TEST_F(PauseMenuPagesTest, CancelWinsOverConfirmAndTheInventoryCursorKeepsItsWindow) {
    Put("Inventory_item", 0, kCloak);
    const double equipped = At("HUD_equip_id", 0);
    OpenOn(1, 4, 0, 0);
    Key(kConfirmKey);
    ASSERT_EQ(Get(menu_, "MENU_STATE"), 29);
    // Both keys are down in the same step. The cloak fits slot 4, so confirm alone would have
    // equipped it, and the unchanged slot shows that cancel was taken first.
    Press(kCancelKey);
    Press(kConfirmKey);
    StepMenu();
    EXPECT_EQ(Get(menu_, "MENU_STATE"), 3);
    EXPECT_EQ(At("HUD_equip_id", 0), equipped) << "nothing equipped";
    EXPECT_EQ(At("Inventory_item", 0), kCloak);
    // Cursor and window row: right and left step by five, the row follows the window.
    Key(kConfirmKey);
    // Targets are limited to 0 to 99: 3 - 5 gives 0 and 97 + 5 gives 99. The rows fit a six-row
    // window that starts three above the cursor and is held within 0 to 94: 51 starts it at 48, so
    // row 3, while 99 starts it at 94, so row 5.
    const struct {
        double from;
        int key;
        double to, row;
    } kMoves[] = {{3, kLeftKey, 0, 0}, {97, kRightKey, 99, 5}, {98, kUpKey, 97, 3}, {50, kDownKey, 51, 3},
                  {1, kUpKey, 0, 0},   {99, kDownKey, 99, 5}};
    for (const auto& m : kMoves) {
        // The row is reset to 0 for every move, so a row of 3 after one step shows that it is
        // worked out from the cursor and not counted up or down.
        SetCursor(4, m.from, 0);
        Key(m.key);
        EXPECT_EQ(Cursor(1), m.to) << m.from;
        EXPECT_EQ(Cursor(2), m.row) << m.from;
    }
}

TEST_F(PauseMenuPagesTest, TheHelpUncoversEachStepsElementAndStepTenChangesNothing) {
    OpenOn(1);
    Key(kSpecialKey);
    ASSERT_EQ(Get(menu_, "MENU_STATE"), 17);
    // Each entry is left, top, right, bottom of the area left uncovered at that step.
    const double expected[10][4] = {{24, 42, 128, 54},   {44, 52, 96, 54},    {32, 60, 144, 100}, {24, 108, 128, 116},
                                    {24, 124, 128, 144}, {255, 45, 361, 102}, {255, 111, 361, 193}, {25, 153, 247, 191},
                                    {200, 155, 245, 162}, {27, 168, 245, 187}};
    // The rectangle is checked before the key is pressed, so entry 0 belongs to the help as just
    // opened, and the ten presses end on step 10, which has no entry of its own.
    for (int step = 0; step < 10; ++step) {
        for (int i = 0; i < 4; ++i) EXPECT_EQ(Element(menu_, "help_xy", i), expected[step][i]) << step;
        Key(kConfirmKey);
    }
    EXPECT_EQ(Get(menu_, "help_step"), 10);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(Element(menu_, "help_xy", i), expected[9][i]) << "step 10 keeps the last";
}

TEST_F(PauseMenuPagesTest, TheArtifactGridMovesWearsAndDescribes) {
    // An artifact is -1 while unfound, 0 when found and 1 when worn. The 24 cells form rows of
    // six, so up and down change the cursor by 6.
    std::vector<double> artifacts(24, -1);
    artifacts[5] = 0;  // found, not worn
    Local array;
    MakeArray(array, artifacts);
    SetGlobal("Artifact", array.v);
    OpenOn(2, 6);
    Key(kLeftKey);
    EXPECT_EQ(Cursor(0), 5) << "left from the row's first cell ends the row before";
    EXPECT_NE(TextMember(menu_, "MENU_ART_NAME"), "?????? ??????");
    Key(kConfirmKey);
    EXPECT_EQ(At("Artifact", 5), 1) << "worn";
    Key(kConfirmKey);
    EXPECT_EQ(At("Artifact", 5), 0) << "taken off";
    // The first three moves would leave the grid (3 - 6, 20 + 6, 23 + 1) and are dropped, not
    // shortened to the nearest cell. The last two stay inside: 2 + 6 is 8 and 13 - 6 is 7.
    const struct {
        double from;
        int key;
        double to;
    } kMoves[] = {{3, kUpKey, 3}, {20, kDownKey, 20}, {23, kRightKey, 23}, {2, kDownKey, 8}, {13, kUpKey, 7}};
    for (const auto& m : kMoves) {
        SetCursor(m.from, 0, 0);
        Key(m.key);
        EXPECT_EQ(Cursor(0), m.to) << m.from;
    }
    SetCursor(3, 0, 0);
    Key(kLeftKey);
    EXPECT_EQ(TextMember(menu_, "MENU_ART_NAME"), "?????? ??????");
    const std::string desc = TextMember(menu_, "MENU_ART_DESC");
    // 36 groups of 4 marks are 144, plus 35 spaces and the stop make 180, which is 36 * 5.
    EXPECT_EQ(desc.size(), 36 * 5u) << "thirty-six groups of four marks, spaces between, a full stop";
    EXPECT_EQ(desc.back(), '.');
    Key(kConfirmKey);
    EXPECT_EQ(At("Artifact", 2), -1) << "an unfound artifact is refused";
    EXPECT_EQ(At("Artifact", 5), 0);
}

TEST_F(PauseMenuPagesTest, TheMapPansWithinItsZoomAndCentresInsideThePanRange) {
    Local w, h;
    // The expected positions below depend on the map sprite's size, so it is pinned first. At zoom
    // s the view covers size / s, which leaves a pan range of 288 - 288 / s by 144 - 144 / s:
    // nothing at zoom 1, and 144 by 72 at zoom 2.
    CallBuiltin("sprite_get_width", w, 146.0);
    CallBuiltin("sprite_get_height", h, 146.0);
    ASSERT_EQ(w.Real(), 288);
    ASSERT_EQ(h.Real(), 144);
    OpenOn(3);
    Set(menu_, "MENU_MAP_SCALE", 1);
    Local target;
    // The third element is the target zoom. It is set equal to the current scale and centring is
    // switched off, so the held keys are the one thing that could move the view.
    MakeArray(target, {0, 0, 1});
    Object_SetVar(menu_, Variable_FindSlotId("MENU_MAP_TO_POSITION"), ARRAY_NO_INDEX, &target.v);
    SetFlag(menu_, "MENU_MAP_CENTER", false);
    Hold(kRightKey);
    Hold(kDownKey);
    StepMenu(5);
    EXPECT_EQ(Cursor(0), 0) << "zoom 1 pans nowhere";
    EXPECT_EQ(Cursor(1), 0);
    Hold(kRightKey, false);
    Hold(kDownKey, false);
    // Centring: a player in the corner cell, and one past the far edge.
    const struct {
        double column, row, scale, x, y;
    } kCentres[] = {{0, 0, 2, 0, 0}, {71, 35, 2, 144, 72}, {40, 20, 2, 83, 42}, {71, 35, 1, 0, 0}};
    // The first two cells end at the limits of the zoom 2 range, the third lands inside it at 83,
    // 42, and the last repeats the far cell at zoom 1, where the range is empty and the target
    // must be 0, 0.
    for (const auto& c : kCentres) {
        Local cell;
        MakeArray(cell, {c.column, c.row});
        Object_SetVar(menu_, Variable_FindSlotId("MENU_MAP_PLAYER_POS"), ARRAY_NO_INDEX, &cell.v);
        Set(menu_, "MENU_MAP_SCALE", c.scale);
        // User event 5 sets the target and raises the centring flag but does not move the view;
        // the glide happens in later steps.
        Run(qvl_Object_o_GUI_menu_pause_Other_15, menu_);
        EXPECT_EQ(Element(menu_, "MENU_MAP_TO_POSITION", 0), c.x) << c.column;
        EXPECT_EQ(Element(menu_, "MENU_MAP_TO_POSITION", 1), c.y) << c.row;
        EXPECT_EQ(Get(menu_, "MENU_MAP_CENTER"), 1);
    }
    // The glide to the far corner at zoom 2, then a pan back: no jump.
    Set(menu_, "MENU_MAP_SCALE", 2);
    MakeArray(target, {144, 72, 2});
    Object_SetVar(menu_, Variable_FindSlotId("MENU_MAP_TO_POSITION"), ARRAY_NO_INDEX, &target.v);
    SetCursor(0, 0, 0);
    StepMenu(80);
    EXPECT_EQ(Get(menu_, "MENU_MAP_CENTER"), 0);
    // The glide ends close to its target, not necessarily on it, so the pan is measured from where
    // it stopped. Moving exactly one pixel shows that the view neither snaps to 144 nor is thrown
    // back by the range.
    const double glidedX = Cursor(0);
    EXPECT_NEAR(glidedX, 144, 0.5);
    Hold(kLeftKey);
    StepMenu();
    EXPECT_NEAR(Cursor(0), glidedX - 1, 1e-9);
    Hold(kLeftKey, false);
    // use_item toggles the target zoom; the glide pulls the view back into the new range.
    Key(kUseItemKey);
    EXPECT_EQ(Element(menu_, "MENU_MAP_TO_POSITION", 2), 1);
    // As the scale falls the range shrinks with it, for example to 96 by 48 at 1.5, and the view
    // has to follow it down to 0 at zoom 1.
    StepMenu(120);
    EXPECT_EQ(Get(menu_, "MENU_MAP_SCALE"), 1);
    EXPECT_NEAR(Cursor(0), 0, 0.01) << "pulled back as the scale fell";
    EXPECT_NEAR(Cursor(1), 0, 0.01);
    // special: zoom 2 and centre on the player, with the accept sound.
    Key(kSpecialKey);
    EXPECT_EQ(Element(menu_, "MENU_MAP_TO_POSITION", 2), 2);
    EXPECT_EQ(Get(menu_, "MENU_MAP_CENTER"), 1);
}

TEST_F(PauseMenuPagesTest, QuestSortAndFilterCycleAndReplaceTheList) {
    // A quest at -1 is not listed, while 0 is, so ids 3, 10 and 20 make three rows of 14 pixels,
    // 42 in all.
    std::vector<double> flags(100, -1);
    flags[3] = 0.5;
    flags[10] = 0.996;
    flags[20] = 0;
    Local array;
    MakeArray(array, flags);
    SetGlobal("flags_quests", array.v);
    OpenOn(4);
    EXPECT_EQ(Get(menu_, "quests_active"), 3);
    EXPECT_EQ(Get(menu_, "quests_surf_h"), 42);
    Key(kDownKey);
    Key(kDownKey);
    Key(kDownKey);
    EXPECT_EQ(Cursor(0), 2) << "the last quest at most";
    // special with left: only the sort cycles; -4 -> false -> true -> -4.
    Local list;
    Object_GetVar(menu_, Variable_FindSlotId("MENU_QUESTS_ID"), ARRAY_NO_INDEX, &list.v);
    // The id is kept as a number because the member names the new list after the step. The check
    // below, where type 2 means a list, relies on the new list having a different id.
    const double oldList = list.Real();
    // Left alone would move the filter, so pressing it together with special shows that special
    // takes the step for itself.
    Press(kSpecialKey);
    Press(kLeftKey);
    StepMenu();
    Local sorted, filter, exists;
    Object_GetVar(menu_, Variable_FindSlotId("quests_sorted"), ARRAY_NO_INDEX, &sorted.v);
    Object_GetVar(menu_, Variable_FindSlotId("quests_main"), ARRAY_NO_INDEX, &filter.v);
    // The setting mixes kinds: the real -4 for its third state and true booleans for the other
    // two, so the kind is checked as well as the value.
    EXPECT_EQ(Value_Kind(&sorted.v), VALUE_BOOL);
    EXPECT_TRUE(sorted.Truthy()) << "false -> true";
    EXPECT_EQ(filter.Real(), -4) << "the filter did not move";
    EXPECT_EQ(Cursor(0), 0) << "back on the first row";
    CallBuiltin("ds_exists", exists, oldList, 2.0);
    EXPECT_FALSE(exists.Truthy()) << "the replaced list is destroyed";
    Key(kSpecialKey);
    Object_GetVar(menu_, Variable_FindSlotId("quests_sorted"), ARRAY_NO_INDEX, &sorted.v);
    EXPECT_EQ(sorted.Real(), -4);
    // The filter: right -4 -> true (main quests only: ids 10 and 20 here) -> false -> -4.
    const double kRight[] = {1, 0, -4};
    // Main quests leave ids 10 and 20, the others leave id 3, and -4 shows all three; the surface
    // follows at 28, 14 and 42 pixels.
    const double kCounts[] = {2, 1, 3};
    for (int i = 0; i < 3; ++i) {
        Key(kRightKey);
        Object_GetVar(menu_, Variable_FindSlotId("quests_main"), ARRAY_NO_INDEX, &filter.v);
        EXPECT_EQ(Value_AsReal(&filter.v), kRight[i]) << i;
        EXPECT_EQ(Get(menu_, "quests_active"), kCounts[i]) << i;
        EXPECT_EQ(Get(menu_, "quests_surf_h"), 14 * kCounts[i]) << i;
    }
    Key(kLeftKey);
    Object_GetVar(menu_, Variable_FindSlotId("quests_main"), ARRAY_NO_INDEX, &filter.v);
    EXPECT_EQ(Value_AsReal(&filter.v), 0) << "left from -4 is false";
    // The highlight glides to the selected row at a fifth of the way each step.
    Set(menu_, "quests_active", 3);
    SetCursor(2, 0, 0);
    Local yoff;
    MakeArray(yoff, {0, 0});
    Object_SetVar(menu_, Variable_FindSlotId("quests_yoff"), ARRAY_NO_INDEX, &yoff.v);
    StepMenu();
    // Element 1 is the target, 2 * 14 = 28, and element 0 the current offset, which moves from 0
    // by 28 / 5 = 5.6 in the first step.
    EXPECT_EQ(Element(menu_, "quests_yoff", 1), 28);
    EXPECT_NEAR(Element(menu_, "quests_yoff", 0), 5.6, 1e-9);
}

}  // namespace

}  // namespace pause_menu_pages_test
