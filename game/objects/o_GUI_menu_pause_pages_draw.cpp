// The live parts of the pause menu's artifact, map and quest pages: the artifact cursor with
// the selected artifact's name, ornament, description and picture; the zoomed window on the
// map surface with its zoom label and scroll arrows; the visible part of the quest list over
// its sliding highlight, the scroll bar, the selected quest's details, the sort mark and the
// filter icons. An empty quest list draws the scroll track alone.
#include <algorithm>
#include <cmath>

#include "objects/o_GUI_menu_pause.h"

namespace {

// The window on the map stays 288 by 144 pixels from (48, 44); zooming changes how much of the
// surface is read into it, not this size.
constexpr double kMapLeft = 48, kMapTop = 44, kMapW = 288, kMapH = 144;
constexpr double kQuestsVisible = 126, kTrack = 112;
constexpr double kBlendNormal = pausemenu::kBlendNormal, kBlendAdd = pausemenu::kBlendAdd;

void Alpha(CompiledFrame& f, double a) { Builtin(f, bi::draw_set_alpha, nullptr, a); }
void Colour(CompiledFrame& f, const RValue& c) { Builtin(f, bi::draw_set_colour, nullptr, c); }
void Colour(CompiledFrame& f, double c) { Builtin(f, bi::draw_set_colour, nullptr, c); }
void Blend(CompiledFrame& f, double mode) { Builtin(f, bi::gpu_set_blendmode, nullptr, mode); }
void Align(CompiledFrame& f, double h, double v) {
    Builtin(f, bi::draw_set_halign, nullptr, h);
    Builtin(f, bi::draw_set_valign, nullptr, v);
}
double Real(QBObjectBase* self, const SlotRef& var) { return MemberReal(self, var); }
// Gives 0 when the member holds no array or when i lies outside it, so the callers need no test of
// their own.
double ElementReal(QBObjectBase* self, const SlotRef& var, int32_t i) {
    Local array, v;
    Member_Get(self, var, array);
    if (Value_Kind(&array.v) != VALUE_ARRAY || i < 0 || i >= array.v.arr->length) return 0;
    return Value_AsReal(Element_Get(array, i, v));
}
void BgColour(QBObjectBase* self, int32_t i, Local& out) {
    Local colours;
    Member_Get(self, mv::bg_colour, colours);
    Element_Get(colours, i, out);
}
bool Exists(CompiledFrame& f, const RValue& surface) {
    Local e;
    Builtin(f, bi::surface_exists, &e.v, surface);
    return e.Truthy();
}
// Leaves its alpha, its colour and additive blending set, so a page that draws on top of the panel
// has to put normal blending back itself.
void Panel(CompiledFrame& f, const RValue& colour, double alpha, double x1, double y1, double x2, double y2) {
    Alpha(f, alpha);
    Blend(f, kBlendAdd);
    Colour(f, colour);
    Builtin(f, bi::draw_rectangle, nullptr, x1, y1, x2, y2, false);
}

// An artifact counts as found when its entry in the global array is above -1; an id outside the
// array gives false instead of a bad read.
bool Found(int32_t id) {
    Local all;
    Global_Get(gv::Artifact, all);
    if (Value_Kind(&all.v) != VALUE_ARRAY || id < 0 || id >= all.v.arr->length) return false;
    return Value_AsReal(&all.v.arr->elements[id]) > -1;
}

void ScrollArrow(CompiledFrame& f, double frame, double x, double y, double angle) {
    Builtin(f, bi::draw_sprite_ext, nullptr, pausemenu::kSprPointers, frame, x, y, 1.0, 1.0, angle, pausemenu::kWhite, 1.0);
}

}  // namespace

void pausemenu::DrawArtifactsPage(CompiledFrame& f, double a) {
    Local upper, lower, name, text, width, desc;
    BgColour(f.self, 0, upper);
    BgColour(f.self, 1, lower);
    const int32_t cursor = Selector(f.self, 0);
    Alpha(f, a);
    // The cursor index runs along rows of six. Index 8 is column 2 of row 1, so the frame lands at
    // x 37 + 66 = 103 and y 52 + 41 = 93.
    Builtin(f, bi::draw_sprite_ext, nullptr, kSprArtifactSelector, 1.0, 37.0 + 33 * (cursor % 6), 52.0 + 41 * (cursor / 6),
            1.0, 1.0, 0.0, 0x1717D5, 0.5);
    Panel(f, upper, 0.66, 241, 41, 359, 191);
    Alpha(f, a);
    Blend(f, kBlendNormal);
    Align(f, kAlignCentre, kAlignTop);
    Font(f, 0);
    Member_Get(f.self, mv::MENU_ART_NAME, name);
    Add(text, Local("*"), name);
    Add(text, text, Local("*"));
    Builtin(f, bi::string_width, &width.v, text);
    // The rule under the name reaches 4 pixels past the text on each side: a text 60 pixels wide
    // gives w = 68 and a line from 266 to 334.
    const double w = width.Real() + 8;
    Script(f, qvl_Script_draw_text_shadow, nullptr, 300.0, 45.0, text, kAccent, 1.0, lower);
    Colour(f, kFrame);
    Builtin(f, bi::draw_line_width, nullptr, 300 - w / 2, 55.0, 300 + w / 2, 55.0, 1.0);
    Builtin(f, bi::draw_sprite_ext, nullptr, kSprOrnament, 0.0, 300.0, 61.0, 1.0, 1.0, 0.0, lower, 1.0);
    Colour(f, kWhite);
    Builtin(f, bi::draw_text_ext, nullptr, 300.0, 114.0, *Member_Get(f.self, mv::MENU_ART_DESC, desc), 8.0, 104.0);
    if (Found(cursor)) Script(f, qvl_Script_draw_item_sprite, nullptr, static_cast<double>(cursor), 284.0, 69.0, 2.0, 1.0);
}

void pausemenu::DrawMapPage(CompiledFrame& f, double a) {
    Local map, upper, keys, label, zoom, text;
    const double s = Real(f.self, mv::MENU_MAP_SCALE);
    const double left = ElementReal(f.self, mv::MENU_SELECTOR_POSITION, 0), top = ElementReal(f.self, mv::MENU_SELECTOR_POSITION, 1);
    Member_Get(f.self, mv::map_surface, map);
    if (Exists(f, map)) {
        BgColour(f.self, 0, upper);
        Panel(f, upper, a * 0.66, kMapLeft, kMapTop, kMapLeft + kMapW - 1, kMapTop + kMapH - 1);
        Blend(f, kBlendNormal);
        Alpha(f, a);
        // The part read shrinks as the scale grows and is stretched by that same scale, so it
        // keeps filling the window: at s = 2 it reads 144 by 72 pixels and draws 288 by 144. The
        // scale must not be 0.
        Builtin(f, bi::draw_surface_part_ext, nullptr, map, left, top, kMapW / s, kMapH / s, kMapLeft, kMapTop, s, s,
                kWhite, 1.0);
    } else {
        Local alarm;
        Object_GetVar(f.self, mv::alarm.id, 0, &alarm.v);
        // GameMaker keeps an idle alarm at -1. Arming alarm 0 in that case alone keeps a running
        // countdown from being restarted by each draw that finds no surface.
        if (alarm.Real() == -1) MemberElement_Set(f.self, mv::alarm, 0, Local(1.0));
    }
    Align(f, kAlignRight, 2);
    Colour(f, kFrame);
    Font(f, 0);
    Member_Get(f.self, mv::MENU_KEYS_VALUES, keys);
    // Entry 4 is the zoom label in the order user event 6 gives MENU_KEYS_VALUES, so reordering
    // that list changes the text here.
    Element_Get(keys, 4, label);
    Builtin(f, bi::string_format, &zoom.v, s * 100, 3.0, 0.0);
    Add(text, label, Local(": "));
    Add(text, text, zoom);
    Add(text, text, Local("%"));
    Script(f, qvl_Script_draw_text_fixed, nullptr, 336.0, 46.0, text);
    // Offsets below these limits show the right and down arrows. At s = 1 both limits are 0, so a
    // view at offset 0 shows no arrow; at s = 2 they are 144 and 72.
    const double limitX = (s - 1) * kMapW / 2, limitY = (s - 1) * kMapH / 2;
    if (left > 0) ScrollArrow(f, 3, 43, 118, 90);
    if (left < limitX) ScrollArrow(f, 3, 342, 113, -90);
    if (top > 0) ScrollArrow(f, 3, 189, 39, 0);
    if (top < limitY) ScrollArrow(f, 4, 189, 191, 0);
}

namespace {

// The quest list's scroll bar: a track, and a thumb when there is at least one quest.
void QuestScrollBar(CompiledFrame& f, const RValue& upper, double q, double count, double surfaceH) {
    Colour(f, upper);
    Builtin(f, bi::draw_line_width, nullptr, 184.0, 72.0, 184.0, 184.0, 1.0);
    if (count < 1) return;  // nothing to point at: the track alone
    // The thumb is the track divided by the quest count, and e shifts it half its length inwards
    // at either end so it stays on the track. With 4 quests b is 28: row 0 centres it at 86 (72 to
    // 100) and row 3 at 170 (156 to 184). A single quest has n = 0, which skips the division and
    // fills the track from 72 to 184.
    const double n = count - 1, b = kTrack / (n + 1);
    const double e = q == 0 ? b / 2 : q == n ? -b / 2 : 0;
    const double c = 72 + e + (n == 0 ? 0 : q * kTrack / n);
    Colour(f, pausemenu::kWhite);
    Builtin(f, bi::draw_line_width, nullptr, 183.0, c, 185.0, c, b);
    if (q > 0) Builtin(f, bi::draw_sprite, nullptr, pausemenu::kSprPointers, 3.0, 182.5, 68.0);
    // CountQuests makes the surface 14 pixels high per quest, so surfaceH / 14 - 1 is the last
    // row: 70 pixels give row 4, where the down arrow disappears.
    if (q < surfaceH / 14 - 1) Builtin(f, bi::draw_sprite, nullptr, pausemenu::kSprPointers, 4.0, 182.5, 187.0);
}

// The caller must make sure the list has a row q; DrawQuestsPage does so by testing quests_active
// first.
void QuestDetails(CompiledFrame& f, const RValue& upper, const RValue& ids, double q) {
    Local id, name, desc, npc, lvl, label, undefined, text, digits;
    Builtin(f, bi::ds_list_find_value, &id.v, ids, q);
    Script(f, qvl_Script_quests_get_data, &name.v, id, "NAME");
    Script(f, qvl_Script_quests_get_data, &desc.v, id, "DESC");
    Script(f, qvl_Script_quests_get_data, &npc.v, id, "NPC");
    Script(f, qvl_Script_quests_get_data, &lvl.v, id, "LVL");
    pausemenu::Font(f, 0);
    Align(f, pausemenu::kAlignLeft, pausemenu::kAlignTop);
    Colour(f, pausemenu::kMuted);
    Script(f, qvl_Script_draw_text_fixed, nullptr, 205.0, 68.0, npc);
    Align(f, pausemenu::kAlignRight, pausemenu::kAlignTop);
    Script(f, qvl_Script_common_get, &label.v, "UI_STATS_LVL_SHRT", undefined);
    Builtin(f, bi::string, &digits.v, lvl);
    Add(text, label, Local(". "));
    Add(text, text, digits);
    Script(f, qvl_Script_draw_text_fixed, nullptr, 354.0, 68.0, text);
    Colour(f, pausemenu::kFrame);
    Align(f, pausemenu::kAlignCentre, pausemenu::kAlignTop);
    Builtin(f, bi::draw_text_ext, nullptr, 278.0, 82.0, desc, -1.0, 148.0);
    Align(f, pausemenu::kAlignCentre, 2);
    // The name is drawn twice, first one pixel lower in the background colour and then in the
    // accent colour, so the second pass has to stay last to leave the first as its shadow. Bottom
    // alignment lets a wrapped name grow upwards, away from the description.
    Colour(f, upper);
    Builtin(f, bi::draw_text_ext, nullptr, 278.0, 65.0, name, 8.0, 148.0);
    Colour(f, pausemenu::kAccent);
    Builtin(f, bi::draw_text_ext, nullptr, 278.0, 64.0, name, 8.0, 148.0);
}

// -4 is GameMaker's noone. The kind is tested first so that a boolean is never taken for it, which
// keeps none, true and false apart for the sort mode and the filter.
bool IsNone(const RValue& v) {
    const int kind = Value_Kind(&v);
    return (kind == VALUE_NUMBER || kind == VALUE_INT32 || kind == VALUE_INT64) && std::fabs(Value_AsReal(&v) + 4) < 1e-5;
}

}  // namespace

void pausemenu::DrawQuestsPage(CompiledFrame& f, double a) {
    Local upper, list, underlay, ids, size, sorted, filter;
    BgColour(f.self, 0, upper);
    Panel(f, upper, a * 0.66, 200, 41, 356, 191);
    Blend(f, kBlendNormal);
    const double surfaceH = Real(f.self, mv::quests_surf_h);
    Member_Get(f.self, mv::quests_surface, list);
    if (!Exists(f, list)) {
        UserEvent(f, 9);
    } else {
        const double yoff = ElementReal(f.self, mv::quests_yoff, 0);
        // The inner max keeps the upper bound from falling below 0 when the list is shorter than
        // the window, since std::clamp needs ordered bounds. With 20 quests the surface is 280
        // high and top stops at 154, so a highlight at 200 shows 46 pixels down the window.
        const double top = std::clamp(yoff, 0.0, std::max(surfaceH - kQuestsVisible, 0.0));
        Member_Get(f.self, mv::quest_underlay_surface, underlay);
        Local pushed;
        // Clearing and drawing wait until the target was really set; otherwise the clear would
        // wipe whatever is being drawn to, and the reset would have no matching set.
        if (Exists(f, underlay) && Builtin(f, bi::surface_set_target, &pushed.v, underlay) && pushed.Truthy()) {
            Builtin(f, bi::draw_clear_alpha, nullptr, 0.0, 0.0);
            Colour(f, kAccent);
            Builtin(f, bi::draw_rectangle, nullptr, 0.0, yoff, 100.0, yoff + 14, false);
            // The right edge is black, which adds nothing under the additive blending used below,
            // so the highlight fades out towards the right.
            Builtin(f, bi::draw_rectangle_colour, nullptr, 101.0, yoff, 170.0, yoff + 14, kAccent, 0.0, 0.0, kAccent, false);
            Builtin(f, bi::surface_reset_target, nullptr);
        }
        Alpha(f, a);
        Blend(f, kBlendAdd);
        if (Exists(f, underlay))
            Builtin(f, bi::draw_surface_part, nullptr, underlay, 0.0, top, 170.0, std::min(surfaceH, kQuestsVisible), 8.0, 68.0);
        Blend(f, kBlendNormal);
        // The list uses the same top as the underlay, which keeps the highlight behind its row
        // while scrolling.
        Builtin(f, bi::draw_surface_part, nullptr, list, 0.0, top, 152.0, kQuestsVisible, 26.0, 68.0);
    }
    Member_Get(f.self, mv::MENU_QUESTS_ID, ids);
    Builtin(f, bi::ds_list_size, &size.v, ids);
    const double q = Selector(f.self, 0);
    QuestScrollBar(f, upper, q, size.Real(), surfaceH);
    if (Real(f.self, mv::quests_active) > 0) QuestDetails(f, upper, ids, q);
    Member_Get(f.self, mv::quests_sorted, sorted);
    const double sortFrame = IsNone(sorted) ? 0 : sorted.Truthy() ? 2 : 1;
    Builtin(f, bi::draw_sprite, nullptr, kSprQuestSort, sortFrame, 184.0, 56.0);
    Member_Get(f.self, mv::quests_main, filter);
    // The order differs from the sort mark above: true selects icon 1 here but frame 2 there, and
    // false the reverse.
    const int32_t active = IsNone(filter) ? 0 : filter.Truthy() ? 1 : 2;
    // The icons follow the backdrop's alpha, which Step fades up to 0.75; the active icon's factor
    // of 1.25 then gives 0.9375, still below 1.
    const double bg = Real(f.self, mv::bg_alpha);
    Blend(f, kBlendAdd);
    for (int32_t i = 0; i < 3; ++i) {
        const double s = i == active ? 1.25 : 1;
        Builtin(f, bi::draw_sprite_ext, nullptr, kSprQuestIcons, static_cast<double>(i), 60.0 + 40 * i, 56.0, s, s, 0.0,
                kWhite, s * bg);
    }
    Blend(f, kBlendNormal);
}
