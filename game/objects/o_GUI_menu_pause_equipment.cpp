// The pause menu's equipment page: the lists it shows (user event 0), the descriptions of the
// selected item and artifact (user events 1 and 2), its input (moving over the slots, choosing
// from the first hundred inventory positions and equipping by swapping) and its live drawing
// (slots, stats with comparison marks, the inventory window and the description). Every item
// id read from a slot or the inventory is kept inside the 242 entries of the item tables.
#include <algorithm>
#include <cmath>
#include <string>

#include "objects/o_GUI_menu_pause.h"

namespace {

using pausemenu::kEditing;

// The seven slots are the four wheel slots, 0 to 3, followed by three equipment slots, 4 to 6.
// Code that tests for a slot below kWheelSlots or above 3 relies on this split.
constexpr int32_t kItemIds = 242, kShownPositions = 100, kSlots = 7, kWheelSlots = 4;
constexpr double kGroupWeapons = 13, kGroupStacks = 14;
constexpr double kFill = 0x34E400, kFillBack = 0x0C300C, kKindColour = 0x00B3FC;
constexpr double kBlendNormal = pausemenu::kBlendNormal, kBlendAdd = pausemenu::kBlendAdd;

// An item id as an index of the item tables (0, the empty item, for anything outside).
int32_t ItemIndex(const RValue& id) {
    // The range test runs on the real value before the cast, so a negative id, NaN or 242 gives 0,
    // while 241.9 is cut to 241.
    const double v = Value_AsReal(&id);
    return v >= 0 && v < kItemIds ? static_cast<int32_t>(v) : 0;
}

bool InGroup(CompiledFrame& f, double group, const RValue& id) {
    Local in;
    Script(f, qvl_Script_item_get_kind_group, &in.v, group, id);
    return in.Truthy();
}

// The stat keys the page compares.
void StatKeys(CompiledFrame& f, Local& out) {
    // The order of the keys matters because the results are read by index. Entry 5 is STA_COST
    // both in user event 0 and in the marks of Stats, and the zero array of user event 0 has six
    // entries to match.
    NewArray(f, &out.v, "STR", "DEF", "CON", "LCK", "SPD_COST", "STA_COST");
}
void StatsOf(CompiledFrame& f, const RValue& id, Local& out) {
    Local keys;
    StatKeys(f, keys);
    Script(f, qvl_Script_item_get_stats, &out.v, id, keys);
}

// The item's name, with the amount held after it for a stack (kind group 14).
void DisplayName(CompiledFrame& f, const RValue& id, bool withAmount, Local& out) {
    // The plain name goes into out first, so both early returns below leave a usable result. The
    // amount is added only when the caller asks for it and the item is in the stack group.
    Script(f, qvl_Script_item_get_stat, &out.v, id, "NAME");
    if (!withAmount || !InGroup(f, kGroupStacks, id)) return;
    Local levels, amount, text;
    // The amount held is looked up in WPN_LV by item id, not by slot. If that global is no array
    // or is too short for the id, the name stays without an amount.
    Global_Get(gv::WPN_LV, levels);
    if (Value_Kind(&levels.v) != VALUE_ARRAY || ItemIndex(id) >= levels.v.arr->length) return;
    Element_Get(levels, ItemIndex(id), amount);
    Builtin(f, bi::string, &text.v, amount);
    // Builds the text in place, out being both source and target, so a name X with 12 held becomes
    // "X (12)".
    Add(out, out, Local(" ("));
    Add(out, out, text);
    Add(out, out, Local(")"));
}

// out := global[i], 0 when the array is shorter.
void GlobalEntry(const SlotRef& var, int32_t i, Local& out) {
    Local array;
    Global_Get(var, array);
    if (Value_Kind(&array.v) == VALUE_ARRAY && i >= 0 && i < array.v.arr->length)
        Element_Get(array, i, out);
    else
        out = Local(0.0);
}

// The wheel slot the HUD has selected, kept to the four wheel slots.
int32_t WheelSelected() {
    Local v;
    Global_Get(gv::HUD_item_selected, v);
    // The real value is cut to a whole number before the clamp, so 2.7 selects slot 2 and 9
    // selects slot 3. Callers can use the result as an index into the first four entries of the
    // slot lists.
    return std::clamp(static_cast<int32_t>(v.Real()), 0, kWheelSlots - 1);
}

// Reads the member's array, changes one element and stores the array again, so the member ends up
// with the change without relying on Element_Set working on a shared array.
void ElementSet(QBObjectBase* self, const SlotRef& var, int32_t i, const RValue& value) {
    Local array;
    Member_Get(self, var, array);
    Element_Set(array, i, value);
    Member_Set(self, var, array);
}

// The cursor's item: the inventory position in state 29, the slot otherwise.
void EntryId(QBObjectBase* self, const SlotRef& table, int32_t i, Local& out) {
    // The caller picks both the table and the index. A member that is no array, or an index
    // outside it, gives 0, the empty item, so an inventory shorter than the shown hundred
    // positions reads as empty at its end.
    Local array;
    Member_Get(self, table, array);
    if (Value_Kind(&array.v) == VALUE_ARRAY && i >= 0 && i < array.v.arr->length)
        Element_Get(array, i, out);
    else
        out = Local(0.0);
}

// MENU_EQUIP_ITEM_KIND[1] and the compared stats for the inventory position under the cursor.
void CompareInventoryItem(CompiledFrame& f) {
    // Element 0 of MENU_EQUIP_ITEM_KIND, the group the slot needs, must already be set, which
    // EquipmentBrowse does on confirm. The verdict goes into element 1, where EquipmentEdit reads
    // it to allow the swap and Inventory reads it to colour the name.
    Local id, stats, kind, group, fits;
    EntryId(f.self, mv::MENU_EQUIP_INV_ID, pausemenu::Selector(f.self, 1), id);
    StatsOf(f, id, stats);
    Member_Set(f.self, mv::MENU_EQUIP_OTHER_STATS, stats);
    Member_Get(f.self, mv::MENU_EQUIP_ITEM_KIND, kind);
    Element_Get(kind, 0, group);
    ElementSet(f.self, mv::MENU_EQUIP_ITEM_KIND, 1, SetBool(fits, InGroup(f, group.Real(), id)));
}

// Swaps the slot's item with the one at the inventory position, so neither id is lost and
// equipping onto an empty slot leaves 0 behind in the inventory. It does not check the kind
// itself; EquipmentEdit does that before calling.
void Equip(CompiledFrame& f) {
    const int32_t slot = pausemenu::Selector(f.self, 0), position = pausemenu::Selector(f.self, 1);
    // Both ids come from the menu's own lists and are read before either global is written. Those
    // lists must match the globals at this point, which is why user event 0 has to run after each
    // swap.
    Local old, chosen, array;
    EntryId(f.self, mv::MENU_ITEM_ID, slot, old);
    EntryId(f.self, mv::MENU_EQUIP_INV_ID, position, chosen);
    const SlotRef& slots = slot < kWheelSlots ? gv::HUD_items_id : gv::HUD_equip_id;
    Global_Get(slots, array);
    // Slots 4 to 6 map to entries 0 to 2 of HUD_equip_id, so slot 5 writes entry 1. Slots 0 to 3
    // keep their number in HUD_items_id.
    Element_Set(array, slot < kWheelSlots ? slot : slot - kWheelSlots, chosen);
    Global_Set(slots, array);
    Global_Get(gv::Inventory_item, array);
    Element_Set(array, position, old);
    Global_Set(gv::Inventory_item, array);
    // Runs after both arrays are stored and before user event 0, because that event copies the
    // player's totals into the values the page shows.
    Script(f, qvl_Script_player_update_stats, nullptr);
    pausemenu::UserEvent(f, 0);
}

}  // namespace

// ---- Input --------------------------------------------------------------------------------

bool pausemenu::EquipmentBrowse(CompiledFrame& f) {
    // Returns true when confirm or special has changed the menu state, and false otherwise, even
    // if the cursor moved. Movement is handled first, so a direction pressed together with confirm
    // opens the slot just reached.
    const bool up = Pressed(f, kUp), down = Pressed(f, kDown), confirm = Pressed(f, kConfirm),
               special = Pressed(f, kSpecial);
    if (up || down) {
        const int32_t old = Selector(f.self, 0);
        // Up wins when both directions are pressed. The clamp stops the cursor at slots 0 and 6
        // without wrapping, and the comparison below keeps the move sound silent at the ends.
        const int32_t slot = std::clamp(old + (up ? -1 : 1), 0, kSlots - 1);
        SetSelector(f.self, 0, slot);
        if (slot != old) Sfx(f, kSndMove, 0.65, up ? 1.1 : 1.0);
        UserEvent(f, 1);
    }
    if (confirm) {
        Local id, stats, group, kind;
        // The state has to change before user event 1 is called below, since that event describes
        // the inventory position, not the slot, once the state is no longer kBrowsing.
        MemberReal_Set(f.self, mv::MENU_STATE, kEditing);
        Sfx(f, kSndAccept, 0.75);
        EntryId(f.self, mv::MENU_ITEM_ID, Selector(f.self, 0), id);
        // Replaces the stats that user event 0 stored for the selected wheel item with those of
        // the slot being edited, so the comparison marks measure against the right item.
        StatsOf(f, id, stats);
        Member_Set(f.self, mv::MENU_EQUIP_ITEM_STATS, stats);
        // The slot's required kind group goes into element 0 before CompareInventoryItem, which
        // tests the inventory item against it. In the other order the test would use the group of
        // the slot edited before.
        Entry(f.self, mv::MENU_EQUIP_ITEM_KIND_NEED, std::clamp(Selector(f.self, 0), 0, kSlots - 1), group);
        ElementSet(f.self, mv::MENU_EQUIP_ITEM_KIND, 0, group);
        CompareInventoryItem(f);
        UserEvent(f, 1);
        return true;
    }
    if (special) {
        MemberReal_Set(f.self, mv::MENU_STATE, kHelp);
        Sfx(f, kSndAccept, 0.75, 0.66);
        UserEvent(f, 8);
        return true;
    }
    return false;
}

// Handles movement, then cancel, then confirm. Cancel returns early and so wins over confirm,
// while a move made in the same call has already refreshed the fit test that confirm reads.
void pausemenu::EquipmentEdit(CompiledFrame& f) {
    const bool up = Pressed(f, kUp), down = Pressed(f, kDown), left = Pressed(f, kLeft), right = Pressed(f, kRight);
    if (up || down || left || right) {
        const int32_t old = Selector(f.self, 1);
        // Up and down step by one position, left and right by five, and a vertical key takes
        // precedence over a horizontal one. From position 2, left gives -3, which the clamp turns
        // into 0.
        int32_t position = old + (up || down ? (up ? -1 : 1) : (left ? -5 : 5));
        position = std::clamp(position, 0, kShownPositions - 1);
        SetSelector(f.self, 1, position);
        // The row of the highlight in the six-row window. It must agree with the window start
        // worked out in Inventory: position 50 gives row 3 with a start of 47, while 98 and 99
        // give rows 4 and 5 with a start of 94.
        const int32_t row = position < 3 ? position : position > 97 ? 6 - std::abs(position - 100) : 3;
        SetSelector(f.self, 2, row);
        CompareInventoryItem(f);
        if (position != old) Sfx(f, kSndMove, 0.65, down ? 1.0 : 1.1);
        UserEvent(f, 1);
    }
    if (Pressed(f, kCancel)) {
        // Going back to kBrowsing before user event 1 makes the description return to the item in
        // the slot. The inventory position is kept, so the next edit starts where this one ended.
        MemberReal_Set(f.self, mv::MENU_STATE, kBrowsing);
        Sfx(f, kSndBack, 0.75);
        UserEvent(f, 1);
        return;
    }
    if (!Pressed(f, kConfirm)) return;
    Local kind, fits;
    Member_Get(f.self, mv::MENU_EQUIP_ITEM_KIND, kind);
    Element_Get(kind, 1, fits);
    // An item of the wrong kind plays the back sound and leaves the state at editing, so the
    // player can go on choosing.
    if (!fits.Truthy()) {
        Sfx(f, kSndBack, 0.75);
        return;
    }
    // Equip rebuilds the lists through user event 0 first, then the state returns to browsing, and
    // user event 1 can then read the new item from the slot list.
    Equip(f);
    MemberReal_Set(f.self, mv::MENU_STATE, kBrowsing);
    Sfx(f, kSndAccept, 0.75);
    UserEvent(f, 1);
}

// ---- User events ----------------------------------------------------------------------------

// User Event 0: the slot items and their names, weapon bars and stats, the player's totals and
// the inventory's first hundred names.
RValue* qvl_Object_o_GUI_menu_pause_Other_10(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_GUI_menu_pause_Other_10", self, other, result, argc, args, 0);
    // The steps build on each other: the names, bars and stats are taken from the ids collected
    // first, and the inventory names from the inventory stored just before them. It has to run
    // again whenever the slots or the inventory change, as Equip does.
    Local ids, names, bars, id, name, stats, zeros, yes, no, list, player, record, total, values, v, inventory, shown;
    f.line(1);
    Builtin(f, bi::array_create, &ids.v, static_cast<double>(kSlots));
    for (int32_t i = 0; i < kSlots; ++i) {
        if (i < kWheelSlots)
            GlobalEntry(gv::HUD_items_id, i, id);
        else
            GlobalEntry(gv::HUD_equip_id, i - kWheelSlots, id);
        Element_Set(ids, i, id);
    }
    Member_Set(f.self, mv::MENU_ITEM_ID, ids);
    f.line(2);
    Builtin(f, bi::array_create, &names.v, static_cast<double>(kSlots));
    for (int32_t i = 0; i < kSlots; ++i) {
        // Amounts are asked for on the four wheel slots only; the equipment slots show the bare
        // name.
        DisplayName(f, *Element_Get(ids, i, id), i < kWheelSlots, name);
        Element_Set(names, i, name);
    }
    Member_Set(f.self, mv::MENU_ITEM_NAMES, names);
    f.line(4);
    Builtin(f, bi::array_create, &bars.v, static_cast<double>(kSlots));
    for (int32_t i = 0; i < kSlots; ++i) {
        Element_Get(ids, i, id);
        // The test for an id above 0 comes first, so an empty slot gets no bar and skips the kind
        // lookup.
        Element_Set(bars, i, SetBool(yes, id.Real() > 0 && InGroup(f, kGroupWeapons, id)));
    }
    Member_Set(f.self, mv::MENU_EQUIP_ITEM_KIND_BAR, bars);
    f.line(5);
    // The wheel slot number can index ids directly because the wheel slots fill its first four
    // entries.
    StatsOf(f, *Element_Get(ids, WheelSelected(), id), stats);
    Member_Set(f.self, mv::MENU_EQUIP_ITEM_STATS, stats);
    f.line(6);
    // Clears the compared stats, so values from an earlier inventory choice do not outlast a
    // rebuild.
    NewArray(f, &zeros.v, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0);
    Member_Set(f.self, mv::MENU_EQUIP_OTHER_STATS, zeros);
    f.line(7);
    Target_Get(static_cast<int32_t>(obj::o_Controller_main), mv::players_list, list);
    Global_Get(gv::Player_id, player);
    Builtin(f, bi::ds_list_find_value, &record.v, list, player);
    // array_create fills with 0, so the five totals stay 0 when the player's record or its TOTAL
    // is not a struct.
    Builtin(f, bi::array_create, &values.v, 6.0);
    if (QBObjectBase* r = Struct_Of(record); r != nullptr && Struct_Of(*Member_Get(r, mv::TOTAL, total)) != nullptr) {
        const SlotRef* keys[5] = {&mv::STR, &mv::DEF, &mv::CON, &mv::LCK, &mv::SPD};
        for (int32_t i = 0; i < 5; ++i) Element_Set(values, i, *Member_Get(Struct_Of(total), *keys[i], v));
    }
    // The sixth value is not a player total but the STA_COST of the selected wheel item, taken
    // from the stats read above.
    Element_Set(values, 5, *Element_Get(stats, 5, v));
    Member_Set(f.self, mv::MENU_STATS_VAL, values);
    f.line(8);
    Global_Get(gv::Inventory_item, inventory);
    // Stored before the loop below, because EntryId reads the names' ids from this member and not
    // from the local array. The whole inventory is kept, though names are made for its first
    // hundred positions.
    Member_Set(f.self, mv::MENU_EQUIP_INV_ID, inventory);
    f.line(9);
    Builtin(f, bi::array_create, &shown.v, static_cast<double>(kShownPositions));
    for (int32_t i = 0; i < kShownPositions; ++i) {
        EntryId(f.self, mv::MENU_EQUIP_INV_ID, i, id);
        DisplayName(f, id, true, name);
        Element_Set(shown, i, name);
    }
    Member_Set(f.self, mv::MENU_EQUIP_INV_NAMES, shown);
    return result;
}

// User Event 1: name, description and kind of the item under the equipment page's cursor.
RValue* qvl_Object_o_GUI_menu_pause_Other_11(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_GUI_menu_pause_Other_11", self, other, result, argc, args, 0);
    Local id, text, undefined;
    f.line(1);
    // In states other than kBrowsing the inventory position is described, so callers must set
    // MENU_STATE before raising this event.
    if (pausemenu::State(f.self) != pausemenu::kBrowsing)
        EntryId(f.self, mv::MENU_EQUIP_INV_ID, pausemenu::Selector(f.self, 1), id);
    else
        EntryId(f.self, mv::MENU_ITEM_ID, pausemenu::Selector(f.self, 0), id);
    f.line(2);
    Member_Set(f.self, mv::MENU_EQUIP_DESC_NAME, *Script(f, qvl_Script_item_get_stat, &text.v, id, "NAME"));
    f.line(3);
    Member_Set(f.self, mv::MENU_EQUIP_DESC_TEXT, *Script(f, qvl_Script_item_get_stat, &text.v, id, "DESC"));
    f.line(4);
    Member_Set(f.self, mv::MENU_EQUIP_KIND_NAME, *Script(f, qvl_Script_item_get_kind_name, &text.v, id, undefined));
    return result;
}

// User Event 2: name and short description of the artifact under the cursor, or question
// marks while it has not been found.
RValue* qvl_Object_o_GUI_menu_pause_Other_12(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_GUI_menu_pause_Other_12", self, other, result, argc, args, 0);
    Local state, text;
    f.line(1);
    const double id = pausemenu::Selector(f.self, 0);
    GlobalEntry(gv::Artifact, static_cast<int32_t>(id), state);
    // A found artifact has an entry above -1, so 0 already counts as found. Arrays, strings and
    // undefined are ruled out by kind before the value is read as a number.
    const bool known = Value_Kind(&state.v) != VALUE_ARRAY && Value_Kind(&state.v) != VALUE_STRING &&
                       Value_Kind(&state.v) != VALUE_UNDEFINED && Value_AsReal(&state.v) > -1;
    f.line(2);
    if (known) {
        Member_Set(f.self, mv::MENU_ART_NAME, *Script(f, qvl_Script_artifact_get_name, &text.v, id));
        Member_Set(f.self, mv::MENU_ART_DESC, *Script(f, qvl_Script_artifact_get_desc_short, &text.v, id));
        return result;
    }
    f.line(3);
    Member_Set(f.self, mv::MENU_ART_NAME, Local("?????? ??????"));
    std::string marks;
    // Makes 36 groups of four marks with single spaces between them; with the closing full stop
    // that is 144 + 35 + 1 = 180 characters, enough to wrap like a real description.
    for (int i = 0; i < 36; ++i) marks += i == 0 ? "????" : " ????";
    marks += ".";
    Value_SetString(&text.v, marks.c_str());
    Member_Set(f.self, mv::MENU_ART_DESC, text);
    return result;
}

// ---- Drawing --------------------------------------------------------------------------------

namespace {

void Alpha(CompiledFrame& f, double a) { Builtin(f, bi::draw_set_alpha, nullptr, a); }
void Colour(CompiledFrame& f, const RValue& c) { Builtin(f, bi::draw_set_colour, nullptr, c); }
void Colour(CompiledFrame& f, double c) { Builtin(f, bi::draw_set_colour, nullptr, c); }
void Blend(CompiledFrame& f, double mode) { Builtin(f, bi::gpu_set_blendmode, nullptr, mode); }
void Align(CompiledFrame& f, double h) {
    Builtin(f, bi::draw_set_halign, nullptr, h);
    Builtin(f, bi::draw_set_valign, nullptr, pausemenu::kAlignTop);
}
void Shadow(CompiledFrame& f, double x, double y, const RValue& text, double colour, const RValue& shadow) {
    Script(f, qvl_Script_draw_text_shadow, nullptr, x, y, text, colour, 1.0, shadow);
}
// Leaves the alpha it was given and the additive blend mode set on return. Inventory uses this for
// its highlight row; callers must restore both before drawing text.
void Panel(CompiledFrame& f, const RValue& colour, double x1, double y1, double x2, double y2, double alpha) {
    Alpha(f, alpha);
    Blend(f, kBlendAdd);
    Colour(f, colour);
    Builtin(f, bi::draw_rectangle, nullptr, x1, y1, x2, y2, false);
}
// A missing array or an index outside it counts as 0, so a comparison without data on either side
// comes out as equal.
double ElementReal(QBObjectBase* self, const SlotRef& var, int32_t i) {
    Local array, v;
    Member_Get(self, var, array);
    if (Value_Kind(&array.v) != VALUE_ARRAY || i < 0 || i >= array.v.arr->length) return 0;
    return Value_AsReal(Element_Get(array, i, v));
}

void Slots(CompiledFrame& f, double a, const RValue& upper) {
    Local names, name, ids, id, bars, bar, width, dark(pausemenu::kTitleShadow);
    pausemenu::Font(f, 0);
    Align(f, pausemenu::kAlignLeft);
    Member_Get(f.self, mv::MENU_ITEM_NAMES, names);
    Member_Get(f.self, mv::MENU_ITEM_ID, ids);
    Member_Get(f.self, mv::MENU_EQUIP_ITEM_KIND_BAR, bars);
    const int32_t cursor = pausemenu::Selector(f.self, 0), wheel = WheelSelected();
    for (int32_t i = 0; i < kSlots; ++i) {
        // Wheel slots other than the selected one are moved 8 pixels right; the selected one and
        // the equipment slots stay at the edge. The same 8 is tested below to draw the item sprite
        // fainter, so changing it here means changing it there.
        const double d = i < kWheelSlots && i != wheel ? 8 : 0, y = 16.0 * i;
        Element_Get(names, i, name);
        Element_Get(ids, i, id);
        if (i == cursor) {
            // The width depends on the current font, set at the top of this function. A name 60
            // pixels wide in an unshifted row gives a bar from 48 to 108 and a triangle ending at
            // 115.
            Builtin(f, bi::string_width, &width.v, name);
            const double w = width.Real();
            Alpha(f, 0.5);
            Blend(f, kBlendAdd);
            // Under additive blending the black left end adds nothing, so the strip fades in from
            // the background towards the accent colour.
            Builtin(f, bi::draw_rectangle_colour, nullptr, 32 + d, 44 + y, 47 + d, 50 + y, 0.0, pausemenu::kAccent,
                    pausemenu::kAccent, 0.0, false);
            Colour(f, pausemenu::kAccent);
            Builtin(f, bi::draw_rectangle, nullptr, 48 + d, 44 + y, 48 + d + w, 50 + y, false);
            Builtin(f, bi::draw_triangle, nullptr, 48 + d + w, 43 + y, 48 + d + w, 50 + y, 55 + d + w, 50 + y, false);
            // Blend mode and alpha go back to normal before the name is drawn, or it would be
            // added to the highlight at half strength.
            Blend(f, kBlendNormal);
            Alpha(f, a);
            Shadow(f, 42 + d, 42 + y, name, pausemenu::kWhite, dark);
        } else {
            Shadow(f, 42 + d, 42 + y, name, pausemenu::kMuted, upper);
        }
        Script(f, qvl_Script_draw_item_sprite, nullptr, id, 24 + d, 40 + y, 1.0, d == 8 ? 168.0 / 255 : 1.0);
        Alpha(f, a);
        if (i < kWheelSlots && Element_Get(bars, i, bar) != nullptr && bar.Truthy())
            Script(f, qvl_Script_draw_item_bar, nullptr, id, 42 + d, 52 + y, kFill, kFillBack, 12.0);
    }
}

void Stats(CompiledFrame& f) {
    Local names, name, values, value;
    pausemenu::Font(f, 0);
    Align(f, pausemenu::kAlignLeft);
    Colour(f, pausemenu::kWhite);
    Member_Get(f.self, mv::MENU_STATS_NAME, names);
    for (int32_t i = 0; i < 6; ++i) {
        // The sixth row skips frame 5 and uses frame 6, the one the summary page puts beside
        // stamina.
        Builtin(f, bi::draw_sprite, nullptr, pausemenu::kSprStatIcons, i < 5 ? i : 6.0, 259.0, 48.0 + 10 * i);
        Script(f, qvl_Script_draw_text_fixed, nullptr, 264.0, 43.0 + 10 * i, *Element_Get(names, i, name));
    }
    Align(f, pausemenu::kAlignRight);
    Member_Get(f.self, mv::MENU_STATS_VAL, values);
    const int32_t slot = pausemenu::Selector(f.self, 0);
    // Marks need the editing state and a slot whose item counts in the shown values: the selected
    // wheel slot or slots 4 to 6. Editing another wheel slot shows the values alone.
    const bool marks = pausemenu::State(f.self) == kEditing && (slot == WheelSelected() || slot > 3);
    for (int32_t i = 0; i < 6; ++i) {
        Script(f, qvl_Script_draw_text_fixed, nullptr, 361.0, 43.0 + 10 * i, *Element_Get(values, i, value));
        if (!marks) continue;
        const double mine = ElementReal(f.self, mv::MENU_EQUIP_ITEM_STATS, i),
                     theirs = ElementReal(f.self, mv::MENU_EQUIP_OTHER_STATS, i);
        // Frame 1 means equal, 0 that the inventory item's value is higher and 2 that it is lower;
        // 5 in the slot against 8 in the inventory gives 0. The small tolerance keeps rounding
        // differences from showing as a change.
        double m = std::fabs(mine - theirs) < 1e-5 ? 1 : mine < theirs ? 0 : 2;
        // The sixth value shown belongs to the selected wheel item, so swapping one of the slots 4
        // to 6 does not alter it and the mark stays at equal.
        if (i == 5 && slot > 3) m = 1;
        Builtin(f, bi::draw_sprite, nullptr, pausemenu::kSprPointers, m, 363.0, 47.0 + 10 * i);
    }
}

void Inventory(CompiledFrame& f, double a, const RValue& upper) {
    Local names, name, kind, fits, dark(pausemenu::kTitleShadow);
    const bool editing = pausemenu::State(f.self) == kEditing;
    const int32_t c = pausemenu::Selector(f.self, 1), r = pausemenu::Selector(f.self, 2);
    Panel(f, upper, 257, 113, 359, 191, 0.66);
    if (editing) {
        Colour(f, pausemenu::kTitleShadow);
        // Drawn while Panel's additive blend and alpha are still in force; row 3 covers 155 to
        // 162, behind the name drawn at 153.
        Builtin(f, bi::draw_rectangle, nullptr, 257.0, 119.0 + 12 * r, 359.0, 126.0 + 12 * r, false);
        Blend(f, kBlendNormal);
        Alpha(f, a);
        // The arrows match the window start below: at position 3 it is still 0, so nothing lies
        // above, and at 97 it has reached 94, so nothing lies below.
        if (c > 3) Builtin(f, bi::draw_sprite, nullptr, pausemenu::kSprPointers, 3.0, 306.0, 108.0);
        if (c < 97) Builtin(f, bi::draw_sprite, nullptr, pausemenu::kSprPointers, 4.0, 306.0, 193.0);
    }
    Alpha(f, a);
    Blend(f, kBlendNormal);
    pausemenu::Font(f, 0);
    Align(f, pausemenu::kAlignCentre);
    Member_Get(f.self, mv::MENU_EQUIP_INV_NAMES, names);
    Member_Get(f.self, mv::MENU_EQUIP_ITEM_KIND, kind);
    Element_Get(kind, 1, fits);
    // Keeps the cursor on the fourth row except near the ends. Position 1 shows entries 0 to 5, 50
    // shows 47 to 52 and 99 shows 94 to 99. Change it together with the row in EquipmentEdit.
    const int32_t s = c < 3 ? 0 : c > 97 ? 94 : c - 3;
    for (int32_t k = 0; k < 6; ++k) {
        const int32_t entry = std::clamp(s + k, 0, kShownPositions - 1);
        Element_Get(names, entry, name);
        // The cursor's name turns white only if the item fits the slot; one that does not fit
        // stays muted under the highlight.
        if (editing && entry == c && fits.Truthy())
            Shadow(f, 308, 117 + 12 * k, name, pausemenu::kWhite, dark);
        else
            Shadow(f, 308, 117 + 12 * k, name, pausemenu::kMuted, upper);
    }
    Colour(f, pausemenu::kMuted);
    Builtin(f, bi::draw_line_width, nullptr, 357.0, 114.0, 357.0, 189.0, 1.0);
    Colour(f, pausemenu::kFrame);
    // Position 99 gives 74.25, so the marker stays inside the track from 114 to 189.
    const double t = 75 * (c / 100.0);
    Builtin(f, bi::draw_line_width, nullptr, 356.0, 114 + t, 358.0, 114 + t, 1.0);
}

void Description(CompiledFrame& f, double a, const RValue& upper) {
    Local text;
    Panel(f, upper, 25, 153, 247, 191, 0.66);
    Alpha(f, a);
    Blend(f, kBlendNormal);
    pausemenu::Font(f, 0);
    Align(f, pausemenu::kAlignRight);
    Shadow(f, 242, 154, *Member_Get(f.self, mv::MENU_EQUIP_KIND_NAME, text), kKindColour, upper);
    Align(f, pausemenu::kAlignLeft);
    Colour(f, pausemenu::kFrame);
    // Lines are 8 pixels apart and wrap at 204 pixels, which ends the text at 233, inside the
    // panel's right edge at 247.
    Builtin(f, bi::draw_text_ext, nullptr, 29.0, 163.0, *Member_Get(f.self, mv::MENU_EQUIP_DESC_TEXT, text), 8.0, 204.0);
    Shadow(f, 29, 154, *Member_Get(f.self, mv::MENU_EQUIP_DESC_NAME, text), pausemenu::kWhite, upper);
}

}  // namespace

void pausemenu::DrawEquipmentPage(CompiledFrame& f, double contentAlpha) {
    // The first background colour tints the panels and serves as the shadow of most texts. Stats
    // takes no alpha of its own and draws with the content alpha that Slots leaves set, so it has
    // to follow Slots. The panel frames are painted by user event 7 with the same coordinates.
    Local colours, upper;
    Member_Get(f.self, mv::bg_colour, colours);
    Element_Get(colours, 0, upper);
    Slots(f, contentAlpha, upper);
    Stats(f);
    Inventory(f, contentAlpha, upper);
    Description(f, contentAlpha, upper);
}
