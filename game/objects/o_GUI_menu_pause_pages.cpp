// The pause menu's artifact, map and quest pages: their keys in the Step (the artifact grid
// and wearing, the map's pan, zoom and centring, the quest list's cursor, sort and filter),
// the map view's centring (user event 5), the equipment help's overlay (user event 8) and the
// quest list's surface (user event 9).
//
// Centring keeps its target inside the range panning can reach, so the view never glides to
// a place the first pan would jump back from. A quest list replaced by a sort or filter change
// is destroyed: the menu owns the list quests_get_id_all made for it.
#include <algorithm>
#include <cmath>

#include "objects/o_GUI_menu_pause.h"

namespace {

// (Not kArtifacts: that is the page's number in pausemenu, which the handlers see first.)
constexpr int32_t kArtifactCells = 24, kArtifactColumns = 6;
// Both the quest list's scroll target and the rows drawn in user event 9 are built on kRow, so the
// cursor and the picture stay aligned only while they share it.
constexpr double kRow = 14, kEpsilon = 1e-5;
constexpr double kSubtractive = 3;
// The third state of quests_sorted and quests_main beside true and false; RebuildQuests also
// passes it as the first argument of the list script.
constexpr double kNone = -4;

double Real(QBObjectBase* self, const SlotRef& var) { return MemberReal(self, var); }

// A member that is not an array, or an index outside it, reads as 0, so callers cannot tell a
// missing element from a stored 0.
double ElementReal(QBObjectBase* self, const SlotRef& var, int32_t i) {
    Local array, v;
    Member_Get(self, var, array);
    if (Value_Kind(&array.v) != VALUE_ARRAY || i < 0 || i >= array.v.arr->length) return 0;
    return Value_AsReal(Element_Get(array, i, v));
}
// Reads the whole array, changes one slot and stores the array again, so the other slots keep
// their values. The callers here use indices 0 to 2.
void SetElement(QBObjectBase* self, const SlotRef& var, int32_t i, double value) {
    Local array;
    Member_Get(self, var, array);
    Element_Set(array, i, Local(value));
    Member_Set(self, var, array);
}

// The caller chooses width or height by passing the matching builtin. The result is the sprite's
// own size, before the map's zoom is applied.
double SpriteSize(CompiledFrame& f, const SlotRef& fn) {
    Local size;
    Builtin(f, fn, &size.v, pausemenu::kSprWorldMap);
    return size.Real();
}

bool Near(CompiledFrame& f, double value, double centre, double distance) {
    Local near;
    Script(f, qvl_Script_near, &near.v, value, centre, distance);
    return near.Truthy();
}

// The map view's offsets kept inside the pan range of the zoom.
void ClampView(QBObjectBase* self, double scale, double w, double h) {
    // Both offsets are read afresh from the member, because MapBrowse may already have moved them
    // in this Step. With a limit of 50, an offset of 80 comes back as 50.
    SetElement(self, mv::MENU_SELECTOR_POSITION, 0,
               std::clamp(ElementReal(self, mv::MENU_SELECTOR_POSITION, 0), 0.0, pausemenu::MapPanLimit(scale, w)));
    SetElement(self, mv::MENU_SELECTOR_POSITION, 1,
               std::clamp(ElementReal(self, mv::MENU_SELECTOR_POSITION, 1), 0.0, pausemenu::MapPanLimit(scale, h)));
}

// The kind is tested before the number, so only a numeric value can count as -4 and a boolean
// never does.
bool IsNone(const RValue& v) {
    const int kind = Value_Kind(&v);
    return (kind == VALUE_NUMBER || kind == VALUE_INT32 || kind == VALUE_INT64) && std::fabs(Value_AsReal(&v) - kNone) < kEpsilon;
}

// quests_sorted: -4 -> false -> true -> -4.
void NextSort(QBObjectBase* self) {
    Local sorted, next;
    Member_Get(self, mv::quests_sorted, sorted);
    // The -4 test has to come first. Read as a boolean, -4 would land in one of the other two
    // branches and the cycle would never reach false from it.
    if (IsNone(sorted))
        SetBool(next, false);
    else if (sorted.Truthy())
        next = kNone;
    else
        SetBool(next, true);
    Member_Set(self, mv::quests_sorted, next);
}

// quests_main: -4 -> true -> false -> -4, forward for right and backward for left.
void NextFilter(QBObjectBase* self, bool right) {
    Local filter, next;
    Member_Get(self, mv::quests_main, filter);
    // Going right, -4 gives true, true gives false and false gives -4. Going left, -4 gives false,
    // false gives true and true gives -4.
    if (IsNone(filter))
        SetBool(next, right);
    else if (filter.Truthy() != right)
        next = kNone;  // right from false, left from true
    else
        SetBool(next, !right);
    Member_Set(self, mv::quests_main, next);
}

// The quest list rebuilt for the sort and filter; the list it replaces is destroyed.
void RebuildQuests(CompiledFrame& f) {
    // The old list's id is fetched before MENU_QUESTS_ID is overwritten; afterwards nothing here
    // could name the list to destroy.
    Local old, list, sorted, filter;
    // Both an absent member and an undefined one mean that there is no earlier list, and then the
    // destroy call is skipped.
    const bool hadList = pausemenu::Optional(f.self, mv::MENU_QUESTS_ID, old) && Value_Kind(&old.v) != VALUE_UNDEFINED;
    Member_Get(f.self, mv::quests_sorted, sorted);
    Member_Get(f.self, mv::quests_main, filter);
    Script(f, qvl_Script_quests_get_id_all, &list.v, kNone, sorted, filter);
    // The new list is stored before the old one is destroyed, so the member does not hold a dead
    // id in between. The count follows last, when the new list is in place.
    Member_Set(f.self, mv::MENU_QUESTS_ID, list);
    if (hadList) Builtin(f, bi::ds_list_destroy, nullptr, old);
    pausemenu::CountQuests(f);
}

// The artifact's state, -1 (not found) past the end of Artifact.
void ArtifactState(int32_t id, Local& out) {
    // The bounds test lets the grid have more cells than the array has entries; such a cell is
    // treated like an artifact that was not found.
    Local all;
    Global_Get(gv::Artifact, all);
    if (Value_Kind(&all.v) == VALUE_ARRAY && id >= 0 && id < all.v.arr->length)
        Element_Get(all, id, out);
    else
        out = -1.0;
}

}  // namespace

// Half of what the zoom adds to the size: 300 at scale 1.5 gives 75, and at scale 1 nothing can be
// panned. The floor of 0 also keeps the upper bound of the callers' std::clamp from falling below
// its lower bound of 0.
double pausemenu::MapPanLimit(double scale, double size) { return std::max(0.0, (scale - 1) * size / 2); }

// ---- Artifacts ------------------------------------------------------------------------------

bool pausemenu::ArtifactsBrowse(CompiledFrame& f) {
    const bool left = Pressed(f, kLeft), right = Pressed(f, kRight), up = Pressed(f, kUp), down = Pressed(f, kDown),
               confirm = Pressed(f, kConfirm);
    int32_t cell = Selector(f.self, 0);
    if (left || right || up || down) {
        // Left and right take precedence over up and down and follow the cell order across row
        // ends, so right from cell 5 goes to cell 6 in the next row. Up from cells 0 to 5 and down
        // from cells 18 to 23 stay put.
        const int32_t old = cell;
        if (left || right)
            cell += left ? -1 : 1;
        else if (up && cell > kArtifactColumns - 1)
            cell -= kArtifactColumns;
        else if (down && cell < kArtifactCells - kArtifactColumns)
            cell += kArtifactColumns;
        // Matters for left from cell 0 and right from cell 23; the vertical moves have already
        // checked their row.
        cell = std::clamp(cell, 0, kArtifactCells - 1);
        SetSelector(f.self, 0, cell);
        // The sound needs a real move, but user event 2 below is raised for a direction key even
        // when the cursor stayed where it was.
        if (cell != old) Sfx(f, kSndMove, 0.65, up || left ? 1.0 : 1.1);
        UserEvent(f, 2);
    }
    if (!confirm) return false;
    Local state, all, worn;
    // Uses the cell as moved above, so a direction and confirm pressed in the same Step act on the
    // new cell.
    ArtifactState(cell, state);
    // Anything above -1 is an artifact the player has, and confirm flips it between worn and not
    // worn. For -1 the array stays untouched and only the refusal sound plays.
    if (Value_AsReal(&state.v) > -1) {
        Global_Get(gv::Artifact, all);
        Element_Set(all, cell, SetBool(worn, !state.Truthy()));
        Global_Set(gv::Artifact, all);
        Sfx(f, kSndAccept, 0.75);
    } else {
        Sfx(f, kSndBack, 0.75);
    }
    // Raised for a refused confirm as well, and the return value likewise reports that confirm was
    // pressed, not that anything changed.
    UserEvent(f, 7);
    return true;
}

// ---- Map ------------------------------------------------------------------------------------

void pausemenu::MapBrowse(CompiledFrame& f) {
    const double w = SpriteSize(f, bi::sprite_get_width), h = SpriteSize(f, bi::sprite_get_height);
    QBObjectBase* me = f.self;
    Local centring;
    Member_Get(me, mv::MENU_MAP_CENTER, centring);
    // Position and target are taken once, so both axes are judged and moved from the same starting
    // values.
    const double x = ElementReal(me, mv::MENU_SELECTOR_POSITION, 0), y = ElementReal(me, mv::MENU_SELECTOR_POSITION, 1);
    const double tx = ElementReal(me, mv::MENU_MAP_TO_POSITION, 0), ty = ElementReal(me, mv::MENU_MAP_TO_POSITION, 1);
    // While the view is centring, the pan, zoom and centre keys are not read at all; the zoom
    // glide at the end runs in either case.
    if (centring.Truthy()) {
        // Both axes must be within half a unit before the glide ends. The offsets are left where
        // they are, not snapped to the target.
        if (Near(f, x, tx, 0.5) && Near(f, y, ty, 0.5)) {
            Local no;
            Member_Set(me, mv::MENU_MAP_CENTER, SetBool(no, false));
        } else {
            // Moves an eighth of the remaining distance per Step: from 0 towards 80 the offset
            // goes to 10, then to 18.75, slowing as it nears.
            SetElement(me, mv::MENU_SELECTOR_POSITION, 0, x + (tx - x) * 0.125);
            SetElement(me, mv::MENU_SELECTOR_POSITION, 1, y + (ty - y) * 0.125);
        }
    } else {
        // Panning reads held keys and moves one unit per Step, while zoom and centre react once
        // per press. With opposite directions held, left and up win.
        const bool left = Held(f, kLeft), right = Held(f, kRight), up = Held(f, kUp), down = Held(f, kDown);
        const bool zoom = Pressed(f, kUseItem), centre = Pressed(f, kSpecial);
        const double scale = Real(me, mv::MENU_MAP_SCALE);
        if (left || right)
            SetElement(me, mv::MENU_SELECTOR_POSITION, 0, std::clamp(x + (left ? -1 : 1), 0.0, MapPanLimit(scale, w)));
        if (up || down)
            SetElement(me, mv::MENU_SELECTOR_POSITION, 1, std::clamp(y + (up ? -1 : 1), 0.0, MapPanLimit(scale, h)));
        // Only the target in slot 2 flips, between 1 and 2; the scale itself follows gradually
        // below.
        if (zoom) SetElement(me, mv::MENU_MAP_TO_POSITION, 2, std::round(ElementReal(me, mv::MENU_MAP_TO_POSITION, 2)) == 1 ? 2 : 1);
        if (centre) {
            // The target zoom is set before the event is raised, because user event 5 rebuilds the
            // whole target array and carries slot 2 over from it.
            SetElement(me, mv::MENU_MAP_TO_POSITION, 2, 2);
            UserEvent(f, 5);
            Sfx(f, kSndAccept, 0.75, 0.66);
        }
    }
    // Read after the keys, so a zoom or centre press already affects the scale in this Step.
    const double scale = Real(me, mv::MENU_MAP_SCALE), target = ElementReal(me, mv::MENU_MAP_TO_POSITION, 2);
    if (Near(f, scale, target, 0)) {
        // Rounding drops the remainder the glide leaves behind, so the resting scale is a whole
        // number.
        MemberReal_Set(me, mv::MENU_MAP_SCALE, std::round(scale));
        return;
    }
    // The scale eases like the position: from 1 towards 2 it becomes 1.125, then about 1.234.
    const double next = scale + (target - scale) * 0.125;
    MemberReal_Set(me, mv::MENU_MAP_SCALE, next);
    // Zooming out shrinks the pan range, so an offset that was valid at the old scale has to be
    // pulled in with the new one.
    ClampView(me, next, w, h);
}

// User Event 5: aims the map view so that the player's cell stands near the middle of the
// window, within the range panning reaches at the current zoom, and starts the glide there.
RValue* qvl_Object_o_GUI_menu_pause_Other_15(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_GUI_menu_pause_Other_15", self, other, result, argc, args, 0);
    Local target, yes;
    f.line(1);
    const double w = SpriteSize(f, bi::sprite_get_width), h = SpriteSize(f, bi::sprite_get_height);
    f.line(2);
    const double scale = Real(f.self, mv::MENU_MAP_SCALE);
    const double maxX = pausemenu::MapPanLimit(scale, w), maxY = pausemenu::MapPanLimit(scale, h);
    f.line(3);
    const double column = ElementReal(f.self, mv::MENU_MAP_PLAYER_POS, 0), row = ElementReal(f.self, mv::MENU_MAP_PLAYER_POS, 1);
    // Kept aside because the new array replaces all three slots, and MapBrowse reads slot 2 as its
    // zoom target.
    const double zoom = ElementReal(f.self, mv::MENU_MAP_TO_POSITION, 2);
    f.line(4);
    // With a limit of 96, column 40 gives 160 - 77 = 83, while column 10 gives -37 and is raised
    // to 0.
    NewArray(f, &target.v, std::clamp(column * 4 - 77, 0.0, maxX), std::clamp(row * 4 - 38, 0.0, maxY), zoom);
    Member_Set(f.self, mv::MENU_MAP_TO_POSITION, target);
    f.line(5);
    // From the next MapBrowse this flag makes the view glide to the target and ignore the keys
    // until it arrives.
    Member_Set(f.self, mv::MENU_MAP_CENTER, SetBool(yes, true));
    return result;
}

// ---- Quests ---------------------------------------------------------------------------------

void pausemenu::QuestsBrowse(CompiledFrame& f) {
    const bool up = Pressed(f, kUp), down = Pressed(f, kDown), left = Pressed(f, kLeft), right = Pressed(f, kRight),
               special = Pressed(f, kSpecial);
    if (up || down) {
        const int32_t old = Selector(f.self, 0);
        // With no active quests the last row would be -1; raising it to 0 keeps the clamp's bounds
        // in order and the cursor on row 0.
        const int32_t last = std::max(0, static_cast<int32_t>(Real(f.self, mv::quests_active)) - 1);
        const int32_t row = std::clamp(old + (up ? -1 : 1), 0, last);
        SetSelector(f.self, 0, row);
        if (row != old) {
            // The highlight is drawn into the list surface, so moving the cursor requires a
            // redraw.
            UserEvent(f, 9);
            Sfx(f, kSndMove, 0.65, down ? 1.0 : 1.1);
        }
    }
    // When several keys arrive in one Step, sorting wins over filtering, and left wins over right.
    if (special || left || right) {
        if (special)
            NextSort(f.self);
        else
            NextFilter(f.self, right && !left);
        // The old row may not exist in the new list, so the cursor returns to the top first. The
        // redraw comes last because user event 9 reads both the cursor and the rebuilt list.
        SetSelector(f.self, 0, 0);
        RebuildQuests(f);
        UserEvent(f, 9);
        Sfx(f, kSndAccept, 0.75, 0.66);
    }
    const double row = Selector(f.self, 0);
    // Slot 1 holds the scroll target and slot 0 the current offset, which closes a fifth of the
    // gap per call. For row 3 the target is 42, and from 0 the offset goes to 8.4, then 15.12.
    // This runs without any key, so the glide continues after a press.
    SetElement(f.self, mv::quests_yoff, 1, kRow * row);
    const double now = ElementReal(f.self, mv::quests_yoff, 0);
    SetElement(f.self, mv::quests_yoff, 0, now + (kRow * row - now) * 0.2);
}

// ---- Help overlay ---------------------------------------------------------------------------

namespace {

struct Box {
    double x1, y1, x2, y2;
};
// The element each help step uncovers; step 0 and any step not listed the first.
constexpr Box kHelpBoxes[10] = {{24, 42, 128, 54},   {44, 52, 96, 54},    {32, 60, 144, 100}, {24, 108, 128, 116},
                                {24, 124, 128, 144}, {255, 45, 361, 102}, {255, 111, 361, 193}, {25, 153, 247, 191},
                                {200, 155, 245, 162}, {27, 168, 245, 187}};

}  // namespace

// User Event 8: the help step's veil with its explanation panel and a soft window over the
// element it explains. The tenth confirm (step 10) leaves surface and window as they are.
RValue* qvl_Object_o_GUI_menu_pause_Other_18(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_GUI_menu_pause_Other_18", self, other, result, argc, args, 0);
    Local box, surface, exists, texts, text, height, colours, upper, lower, pushed;
    f.line(1);
    const double step = Real(f.self, mv::help_step);
    if (std::fabs(step - 10) < kEpsilon) return result;
    int32_t index = 0;
    // A step that matches none of 1 to 9 leaves index at 0, which selects both the first box and
    // the first text.
    for (int32_t i = 1; i < 10; ++i)
        if (std::fabs(step - i) < kEpsilon) index = i;
    const Box& b = kHelpBoxes[index];
    NewArray(f, &box.v, b.x1, b.y1, b.x2, b.y2);
    Member_Set(f.self, mv::help_xy, box);
    f.line(2);
    Member_Get(f.self, mv::help_surface, surface);
    // Surfaces are volatile in GameMaker and can disappear, so existence is checked on every
    // redraw and a lost one is replaced.
    Builtin(f, bi::surface_exists, &exists.v, surface);
    if (!exists.Truthy()) {
        Builtin(f, bi::surface_create, &surface.v, pausemenu::kScreenW, pausemenu::kScreenH);
        Member_Set(f.self, mv::help_surface, surface);
    }
    f.line(3);
    Builtin(f, bi::surface_set_target, &pushed.v, surface);
    // Leaving here needs no surface_reset_target, since no target was set; past this point the
    // function runs through to the reset at its end.
    if (!pushed.Truthy()) return result;
    Builtin(f, bi::draw_clear_alpha, nullptr, 0.0, 0.85);
    f.line(4);
    Builtin(f, bi::draw_set_halign, nullptr, pausemenu::kAlignCentre);
    Builtin(f, bi::draw_set_valign, nullptr, pausemenu::kAlignTop);
    pausemenu::Font(f, 0);
    f.line(5);
    Member_Get(f.self, mv::MENU_EQUIP_HELP_TEXT, texts);
    if (Value_Kind(&texts.v) == VALUE_ARRAY && index < texts.v.arr->length)
        Element_Get(texts, index, text);
    else
        Value_SetString(&text.v, "");
    // The line spacing 10 and wrap width 368 must equal those of the two draw_text_ext calls
    // below, or the panel's height would not fit the text.
    Builtin(f, bi::string_height_ext, &height.v, text, 10.0, 368.0);
    const double h = height.Real();
    f.line(6);
    Member_Get(f.self, mv::bg_colour, colours);
    Element_Get(colours, 0, upper);
    Element_Get(colours, 1, lower);
    Builtin(f, bi::draw_set_alpha, nullptr, 0.96);
    Builtin(f, bi::draw_set_colour, nullptr, upper);
    Builtin(f, bi::draw_rectangle, nullptr, 0.0, 0.0, pausemenu::kScreenW, h, false);
    // A strip six pixels high under the panel fades from the panel's colour to black, softening
    // its lower edge.
    Builtin(f, bi::draw_rectangle_colour, nullptr, 0.0, h, pausemenu::kScreenW, h + 6, upper, upper, 0.0, 0.0, false);
    f.line(7);
    Builtin(f, bi::draw_set_alpha, nullptr, 1.0);
    Builtin(f, bi::draw_set_colour, nullptr, pausemenu::kWhite);
    // Subtractive blending takes the veil away around the box instead of painting over it. The
    // normal mode has to return before the text is drawn.
    Builtin(f, bi::gpu_set_blendmode, nullptr, kSubtractive);
    Script(f, qvl_Script_draw_rectangle_outside_grad, nullptr, b.x1, b.y1, b.x2, b.y2, 5.0);
    Builtin(f, bi::gpu_set_blendmode, nullptr, pausemenu::kBlendNormal);
    f.line(8);
    Builtin(f, bi::draw_set_alpha, nullptr, 1.0);
    Builtin(f, bi::draw_set_colour, nullptr, lower);
    // The text is drawn twice, first in the second background colour and then in white one pixel
    // higher, which gives it a drop shadow.
    Builtin(f, bi::draw_text_ext, nullptr, 192.0, 2.0, text, 10.0, 368.0);
    Builtin(f, bi::draw_set_colour, nullptr, pausemenu::kWhite);
    Builtin(f, bi::draw_text_ext, nullptr, 192.0, 1.0, text, 10.0, 368.0);
    f.line(9);
    Builtin(f, bi::surface_reset_target, nullptr);
    return result;
}

// ---- Quest list surface ---------------------------------------------------------------------

// User Event 9: every listed quest as a 14-pixel row (name cut to 24 characters, progress in
// per cent, green when selected and done) into quests_surface, with its underlay at the same
// height.
RValue* qvl_Object_o_GUI_menu_pause_Other_19(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_GUI_menu_pause_Other_19", self, other, result, argc, args, 0);
    Local list, underlay, exists, pushed, colours, upper, id, name, length, cut, flags, progress, percent;
    f.line(1);
    const double h = Real(f.self, mv::quests_surf_h);
    Member_Get(f.self, mv::quests_surface, list);
    Builtin(f, bi::surface_exists, &exists.v, list);
    if (!exists.Truthy()) {
        Builtin(f, bi::surface_create, &list.v, 152.0, h);
        Member_Set(f.self, mv::quests_surface, list);
        Builtin(f, bi::surface_create, &underlay.v, 170.0, h);
        Member_Set(f.self, mv::quest_underlay_surface, underlay);
    } else {
        // The height can differ from the last redraw, so existing surfaces are resized. The
        // underlay is checked on its own because it can be lost while the list surface survives.
        Member_Get(f.self, mv::quest_underlay_surface, underlay);
        Builtin(f, bi::surface_resize, nullptr, list, 152.0, h);
        Builtin(f, bi::surface_exists, &exists.v, underlay);
        if (exists.Truthy()) {
            Builtin(f, bi::surface_resize, nullptr, underlay, 170.0, h);
        } else {
            Builtin(f, bi::surface_create, &underlay.v, 170.0, h);
            Member_Set(f.self, mv::quest_underlay_surface, underlay);
        }
    }
    f.line(2);
    Builtin(f, bi::surface_set_target, &pushed.v, list);
    if (!pushed.Truthy()) return result;
    // Clears to full transparency; with no active quests the surface simply stays empty.
    Builtin(f, bi::draw_clear_alpha, nullptr, 0.0, 0.0);
    f.line(3);
    const double active = Real(f.self, mv::quests_active);
    if (active > 0) {
        Local ids;
        Member_Get(f.self, mv::MENU_QUESTS_ID, ids);
        Member_Get(f.self, mv::bg_colour, colours);
        Element_Get(colours, 0, upper);
        Global_Get(gv::flags_quests, flags);
        pausemenu::Font(f, 0);
        Builtin(f, bi::draw_set_valign, nullptr, pausemenu::kAlignTop);
        // The cursor counts from 0 but the loop's rows count from 1, hence the added 1 here and
        // the k - 1 in the list lookup.
        const int32_t selectedRow = pausemenu::Selector(f.self, 0) + 1;
        // Here y is the bottom line of a row, with its text starting 12 pixels above. A height of
        // 42 gives rows at 14, 28 and 42; the epsilon keeps the last one if h falls a hair short.
        for (double y = kRow; y <= h + kEpsilon; y += kRow) {
            const int32_t k = static_cast<int32_t>(std::lround(y / kRow));
            Builtin(f, bi::draw_set_halign, nullptr, pausemenu::kAlignLeft);
            const bool selected = k == selectedRow;
            double colour = selected ? pausemenu::kWhite : pausemenu::kMuted;
            Local shadow(pausemenu::kTitleShadow);
            if (!selected) shadow = upper;
            Builtin(f, bi::ds_list_find_value, &id.v, ids, static_cast<double>(k - 1));
            Script(f, qvl_Script_quests_get_data, &name.v, id, "NAME");
            Builtin(f, bi::string_length, &length.v, name);
            // A name of 30 characters becomes its first 24 plus three dots, while one of exactly
            // 24 is left whole.
            if (length.Real() > 24) {
                Builtin(f, bi::string_copy, &cut.v, name, 1.0, 24.0);
                Add(name, cut, Local("..."));
            }
            const double quest = Value_AsReal(&id.v);
            double share = 0;
            // The quest's id doubles as its index into flags_quests; an id outside the array shows
            // 0 per cent.
            if (Value_Kind(&flags.v) == VALUE_ARRAY && quest >= 0 && quest < flags.v.arr->length)
                share = Value_AsReal(&flags.v.arr->elements[static_cast<int32_t>(quest)]);
            // Rounded before the comparison with 100, so the colour agrees with the number shown:
            // 0.756 reads 76%, and 0.996 reads 100% and counts as done.
            const double p = std::round(share * 100);
            if (std::fabs(p - 100) < kEpsilon && selected) {
                colour = 0x4AC38B;
                shadow = 0x0C300C;
            }
            Script(f, qvl_Script_draw_text_shadow, nullptr, 0.0, y - 12, name, colour, 1.0, shadow);
            // Right alignment puts the end of the percentage at 152, the surface's right edge. The
            // loop sets left alignment again for the next name.
            Builtin(f, bi::draw_set_halign, nullptr, pausemenu::kAlignRight);
            Builtin(f, bi::string, &progress.v, p);
            Add(percent, progress, Local("%"));
            Script(f, qvl_Script_draw_text_fixed, nullptr, 152.0, y - 12, percent);
            Builtin(f, bi::draw_set_colour, nullptr, pausemenu::kMuted);
            Builtin(f, bi::draw_line, nullptr, 2.0, y, 141.0, y);
        }
    }
    f.line(4);
    // Reached with or without quests, so the target set above is released on both paths.
    Builtin(f, bi::surface_reset_target, nullptr);
    return result;
}
