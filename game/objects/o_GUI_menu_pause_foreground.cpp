// User event 7 of the pause menu: the cached foreground (page title with its page-turn
// glyphs, each page's frames, the artifact grid, the key hints, the whole summary page and
// the screen border), painted into foreground_surface only when something it shows changed.
#include <algorithm>
#include <cmath>

#include "objects/o_GUI_menu_pause.h"

namespace {

constexpr double kFontText = 0, kFontTitle = 1, kFontLevel = 3;
constexpr double kHpFill = 0x4D00FF, kHpBack = 0x2C0D8A, kStaFill = 0xF8FB11, kStaBack = 0xF44627,
                 kXpFill = 0x34E400, kXpBack = 0x0C300C;

void Text(CompiledFrame& f, double x, double y, const RValue& text) {
    Script(f, qvl_Script_draw_text_fixed, nullptr, x, y, text);
}
void Shadow(CompiledFrame& f, double x, double y, const RValue& text, double colour, double shadow) {
    Script(f, qvl_Script_draw_text_shadow, nullptr, x, y, text, colour, 1.0, shadow);
}
void Glyph(CompiledFrame& f, double action, double x, double y) {
    Script(f, qvl_Script_draw_key_mini, nullptr, action, 0.0, x, y);
}
void Colour(CompiledFrame& f, double c) { Builtin(f, bi::draw_set_colour, nullptr, c); }
void Align(CompiledFrame& f, double h, double v) {
    Builtin(f, bi::draw_set_halign, nullptr, h);
    Builtin(f, bi::draw_set_valign, nullptr, v);
}
void Outline(CompiledFrame& f, double x1, double y1, double x2, double y2) {
    Builtin(f, bi::draw_rectangle, nullptr, x1, y1, x2, y2, true);
}

// A number or a text holding one; NaN for anything else (a span read past the grid).
double Number(CompiledFrame& f, const RValue& v) {
    switch (Value_Kind(&v)) {
        case VALUE_NUMBER:
        case VALUE_INT32:
        case VALUE_INT64:
        case VALUE_BOOL:
            return Value_AsReal(&v);
        case VALUE_STRING: {
            // A text is converted by the runtime's real function, so the player summary may hold
            // its numbers in either form.
            Local n;
            Builtin(f, bi::real, &n.v, v);
            return n.Real();
        }
        default:
            return std::nan("");
    }
}

// A bar's share: value / maximum within 0..1; a maximum of 0 (or not a number) is empty.
double Share(double value, double maximum) {
    const double r = value / maximum;
    // The quotient is tested before the clamp because 5 / 0 is infinity, which the clamp alone
    // would turn into a full bar.
    return std::isfinite(r) ? std::clamp(r, 0.0, 1.0) : 0;
}

// The hints of a page: (glyph action, glyph x, label index), the label 5 pixels after the
// glyph.
struct Hint {
    // A negative label stands for a glyph without text.
    double action, x, label;
};

// Sets font, alignment, colour and alpha itself, so pages can call it last whatever they left set.
// Labels are indices into MENU_KEYS_VALUES.
void Hints(CompiledFrame& f, std::initializer_list<Hint> hints) {
    Local label;
    pausemenu::Font(f, kFontText);
    Align(f, pausemenu::kAlignLeft, pausemenu::kAlignTop);
    Colour(f, pausemenu::kFrame);
    Builtin(f, bi::draw_set_alpha, nullptr, 1.0);
    for (const Hint& h : hints) {
        Glyph(f, h.action, h.x, 200);
        if (h.label < 0) continue;
        pausemenu::Entry(f.self, mv::MENU_KEYS_VALUES, static_cast<int32_t>(h.label), label);
        Text(f, h.x + 5, 195, label);
    }
}

void Title(CompiledFrame& f) {
    Local title, width, titles;
    const double vw = MemberReal(f.self, mv::vw_w);
    const int label = pausemenu::Label(f.self);
    pausemenu::Entry(f.self, mv::MENU_TITLES, label, title);
    pausemenu::Font(f, kFontTitle);
    Align(f, pausemenu::kAlignCentre, pausemenu::kAlignTop);
    Shadow(f, vw / 2, 16, title, pausemenu::kAccent, pausemenu::kTitleShadow);
    // Measured while the title font is still set, since the glyphs are placed from this width. A
    // title 100 pixels wide puts them 57 pixels left and 56 pixels right of the centre.
    Builtin(f, bi::string_width, &width.v, title);
    const double w = width.Real();
    Member_Get(f.self, mv::MENU_TITLES, titles);
    // The first page gets no left glyph and the last no right one, so the hints show only
    // directions that have a page.
    if (label > 0) Glyph(f, pausemenu::kSwitchL, vw / 2 - w / 2 - 7, 30);
    if (label < pausemenu::Length(titles) - 1) Glyph(f, pausemenu::kSwitchR, vw / 2 + w / 2 + 6, 30);
}

void Artifacts(CompiledFrame& f) {
    Local colours, lower, found, entry, mark("?");
    Member_Get(f.self, mv::bg_colour, colours);
    Element_Get(colours, 1, lower);
    Global_Get(gv::Artifact, found);
    for (int32_t i = 0; i < 24; ++i) {
        // Six cells to a row, 33 pixels apart, with rows 41 apart: cell 8 is column 2 of row 1, at
        // x 103 and y 93.
        const double x = 37 + 33 * (i % 6), y = 52 + 41 * (i / 6);
        Builtin(f, bi::draw_set_alpha, nullptr, 1.0);
        Builtin(f, bi::draw_sprite_ext, nullptr, pausemenu::kSprArtifactCell, 1.0, x, y, 1.0, 1.0, 0.0, lower, 1.0);
        // The length test comes first, so a list shorter than 24 leaves the remaining cells
        // unknown without reading past its end. An entry of 0 counts as found; -1 does not.
        const bool known = i < pausemenu::Length(found) && Value_AsReal(Element_Get(found, i, entry.v)) > -1;
        if (known) {
            Builtin(f, bi::draw_sprite, nullptr, pausemenu::kSprArtifactIcons, static_cast<double>(i), x, y);
            // The entry's value also picks the mark: 0 draws frame 0 and a true value frame 1.
            Builtin(f, bi::draw_sprite, nullptr, pausemenu::kSprArtifactMark, entry.Truthy() ? 1.0 : 0.0, x + 6, y + 9);
            continue;
        }
        Align(f, pausemenu::kAlignCentre, pausemenu::kAlignMiddle);
        pausemenu::Font(f, kFontTitle);
        Colour(f, pausemenu::kMuted);
        // Half alpha is for the question mark alone; the loop sets it back to 1 at the next cell,
        // and the line after the loop does so for the frame.
        Builtin(f, bi::draw_set_alpha, nullptr, 0.5);
        Text(f, x + 1, y + 1, mark);
    }
    Builtin(f, bi::draw_set_alpha, nullptr, 1.0);
    Colour(f, pausemenu::kFrame);
    Outline(f, 241, 41, 359, 191);
    Hints(f, {{16, 28, 3}, {17, 92, 1}});
}

void Quests(CompiledFrame& f) {
    Local top;
    // Every repaint of this page puts both entries of quests_yoff back to 0.
    NewArray(f, &top.v, 0.0, 0.0);
    Member_Set(f.self, mv::quests_yoff, top);
    Colour(f, pausemenu::kFrame);
    Builtin(f, bi::draw_line, nullptr, 40.0, 57.0, 160.0, 57.0);
    for (int k = 0; k <= 3; ++k) {
        // Gives ticks at 40, 80, 120 and 160, which split the line above into three equal parts.
        const double x = 40 + 120.0 * k / 3;
        Builtin(f, bi::draw_line, nullptr, x, 54.0, x, 57.0);
    }
    Outline(f, 200, 41, 356, 191);
    Colour(f, pausemenu::kMuted);
    Builtin(f, bi::draw_line, nullptr, 204.0, 66.0, 352.0, 66.0);
    Script(f, qvl_Script_draw_line_dot, nullptr, 216.0, 80.0, 348.0, 80.0, 25.0);
    Hints(f, {{0, 28, 8}, {7, 92, 9}});
    // Raised last, after quests_yoff is reset and while foreground_surface is still the drawing
    // target.
    pausemenu::UserEvent(f, 9);
}

// A value of the player summary by index.
void Info(CompiledFrame& f, int32_t i, Local& out) { pausemenu::Entry(f.self, mv::MENU_PLAYER_INFO, i, out); }

void Joined(CompiledFrame& f, int32_t a, int32_t b, Local& out) {
    Local x, y, slash("/");
    Info(f, a, x);
    Info(f, b, y);
    Add(out, x, slash);
    Add(out, out, y);
}

// Health, stamina and experience with their bars. The experience share is cut to two
// decimals; a level with no span left (the top level) shows 100.00% and a full bar.
void Condition(CompiledFrame& f) {
    // Sets no font and draws its labels with the left alignment it finds, so both come from
    // Summary, which must set them before the call.
    Local shortLabel, text, gained, span, value, percent;
    for (int k = 0; k < 3; ++k) Builtin(f, bi::draw_sprite, nullptr, pausemenu::kSprStatIcons, 5.0 + k, 27.0, 73.0 + 12 * k);
    const double shadows[3] = {kHpBack, kStaBack, kXpBack};
    for (int k = 0; k < 3; ++k) {
        pausemenu::Entry(f.self, mv::MENU_STATS_SHORT, k, shortLabel);
        Shadow(f, 32, 70 + 12 * k, shortLabel, pausemenu::kWhite, shadows[k]);
    }
    Align(f, pausemenu::kAlignRight, pausemenu::kAlignTop);
    // Pairs each current value with the maximum three entries later, giving a text such as
    // "80/100".
    Joined(f, 2, 5, text);
    Shadow(f, 96, 70, text, pausemenu::kWhite, kHpBack);
    Joined(f, 3, 6, text);
    Shadow(f, 96, 82, text, pausemenu::kWhite, kStaBack);
    Info(f, 4, gained);
    Info(f, 7, span);
    const double xpRatio = Number(f, gained) / Number(f, span);
    // A span of 0, or one that is not a number, makes the ratio infinite or NaN, and this is what
    // marks the top level.
    const bool capped = !std::isfinite(xpRatio);
    // Cutting instead of rounding keeps 100.00% for a full span: 1/3 shows 33.33, and 0.99999
    // shows 99.99.
    const double p = capped ? 100 : std::floor(10000 * xpRatio) / 100;
    Builtin(f, bi::string_format, &value.v, p, 3.0, 2.0);
    Add(percent, value, Local("%"));
    Shadow(f, 96, 94, percent, pausemenu::kWhite, kXpBack);
    Local hp, hpMax, sta, staMax;
    Info(f, 2, hp);
    Info(f, 5, hpMax);
    Info(f, 3, sta);
    Info(f, 6, staMax);
    Script(f, qvl_Script_draw_bar_fill, nullptr, pausemenu::kSprBar, 24.0, 78.0, Share(Number(f, hp), Number(f, hpMax)),
           kHpFill, kHpBack);
    Script(f, qvl_Script_draw_bar_fill, nullptr, pausemenu::kSprBar, 24.0, 90.0, Share(Number(f, sta), Number(f, staMax)),
           kStaFill, kStaBack);
    // Does not go through Share, which would draw an empty bar for a span of 0 where the top level
    // needs a full one.
    Script(f, qvl_Script_draw_bar_fill, nullptr, pausemenu::kSprBar, 24.0, 102.0, capped ? 1.0 : xpRatio, kXpFill, kXpBack);
}

// The equipped items: the HUD's selected slot and slots 4 to 6. The equipment lists come from
// user event 0; without them this part is left out.
void Items(CompiledFrame& f) {
    Local ids, names, bars, id, name, bar, selected;
    // Both lists must exist and hold all seven slots, because entries 4 to 6 are read below
    // without another check.
    if (!pausemenu::Optional(f.self, mv::MENU_ITEM_ID, ids) || !pausemenu::Optional(f.self, mv::MENU_ITEM_NAMES, names) ||
        pausemenu::Length(ids) < 7 || pausemenu::Length(names) < 7)
        return;
    Align(f, pausemenu::kAlignLeft, pausemenu::kAlignTop);
    pausemenu::Font(f, kFontText);
    Global_Get(gv::HUD_item_selected, selected);
    const auto s = static_cast<int32_t>(selected.Real());
    Element_Get(ids, s, id);
    Element_Get(names, s, name);
    Script(f, qvl_Script_draw_item_sprite, nullptr, id, 24.0, 120.0);
    Shadow(f, 42, 123, name, pausemenu::kWhite, pausemenu::kTitleShadow);
    // The weapon bar has its own test, so sprite and name still appear when only the bar list is
    // absent. It must come before the loop below, which reuses id.
    if (pausemenu::Optional(f.self, mv::MENU_EQUIP_ITEM_KIND_BAR, bars) && s < pausemenu::Length(bars) &&
        Element_Get(bars, s, bar.v) && bar.Truthy())
        Script(f, qvl_Script_draw_item_bar, nullptr, id, 42.0, 133.0);
    for (int32_t k = 0; k < 3; ++k) {
        // Entries 0 to 3 are the wheel slots, so the three equipment slots start at 4; their rows
        // are 16 pixels apart, at 136, 152 and 168.
        Element_Get(ids, 4 + k, id);
        Element_Get(names, 4 + k, name);
        Script(f, qvl_Script_draw_item_sprite, nullptr, id, 24.0, 136.0 + 16 * k);
        Shadow(f, 42, 139 + 16 * k, name, pausemenu::kWhite, pausemenu::kTitleShadow);
    }
}

// The five stats (their values come from user event 0; without them only the names show)
// and the four other values.
void Stats(CompiledFrame& f) {
    Local name, values, value;
    pausemenu::Font(f, kFontText);
    Align(f, pausemenu::kAlignLeft, pausemenu::kAlignTop);
    Colour(f, pausemenu::kWhite);
    for (int32_t k = 0; k < 5; ++k) {
        Builtin(f, bi::draw_sprite, nullptr, pausemenu::kSprStatIcons, static_cast<double>(k), 259.0, 48.0 + 12 * k);
        pausemenu::Entry(f.self, mv::MENU_STATS_NAME, k, name);
        Text(f, 264, 43 + 12 * k, name);
    }
    Align(f, pausemenu::kAlignRight, pausemenu::kAlignTop);
    // User event 0 stores six values; the sixth, the stamina cost of the selected item, has no row
    // here, so five are enough.
    if (pausemenu::Optional(f.self, mv::MENU_STATS_VAL, values) && pausemenu::Length(values) >= 5) {
        for (int32_t k = 0; k < 5; ++k) Text(f, 361, 43 + 12 * k, *Element_Get(values, k, value.v));
    }
    Colour(f, pausemenu::kFrame);
    Align(f, pausemenu::kAlignLeft, pausemenu::kAlignTop);
    for (int32_t k = 0; k < 4; ++k) {
        // Continues the icon strip at frame 8, after frames 0 to 4 for the stats above and 5 to 7
        // for the bars in Condition.
        Builtin(f, bi::draw_sprite, nullptr, pausemenu::kSprStatIcons, 8.0 + k, 259.0, 125.0 + 12 * k);
        pausemenu::Entry(f.self, mv::MENU_OTHER_NAME, k, name);
        Text(f, 264, 120 + 12 * k, name);
    }
    Align(f, pausemenu::kAlignRight, pausemenu::kAlignTop);
    for (int32_t k = 0; k < 4; ++k) {
        pausemenu::Entry(f.self, mv::MENU_OTHER_VAL, k, value);
        Text(f, 361, 120 + 12 * k, value);
    }
}

void Summary(CompiledFrame& f) {
    Local name, width, level, prefix, line, fine("Fine");
    pausemenu::Font(f, kFontTitle);
    Align(f, pausemenu::kAlignLeft, pausemenu::kAlignTop);
    Colour(f, pausemenu::kWhite);
    Info(f, 0, name);
    Text(f, 24, 42, name);
    // The width is taken before the font changes, because the level text is placed right after the
    // name: a name 80 pixels wide puts it at 24 + 80 + 4 = 108.
    Builtin(f, bi::string_width, &width.v, name);
    pausemenu::Font(f, kFontLevel);
    Colour(f, pausemenu::kFrame);
    Script(f, qvl_Script_common_get, &prefix.v, "UI_STATS_LVL_SHRT");
    Info(f, 1, level);
    Add(line, prefix, Local(". "));
    Add(line, line, level);
    Text(f, 24 + width.Real() + 4, 50, line);
    Text(f, 24, 58, fine);
    // Condition relies on the level font and left alignment set above. Items and Stats choose
    // their own, so the early return in Items does not affect Stats.
    Condition(f);
    Items(f);
    Stats(f);
}

}  // namespace

RValue* qvl_Object_o_GUI_menu_pause_Other_17(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_GUI_menu_pause_Other_17", self, other, result, argc, args, 0);
    Local surface, exists;
    f.line(1);
    // Surfaces in GameMaker are volatile and can disappear, so the stored one is checked on each
    // run and made again when it is gone.
    Member_Get(f.self, mv::foreground_surface, surface);
    Builtin(f, bi::surface_exists, &exists.v, surface);
    if (!exists.Truthy()) {
        Builtin(f, bi::surface_create, &surface.v, pausemenu::kScreenW, pausemenu::kScreenH);
        Member_Set(f.self, mv::foreground_surface, surface);
        // No surface could be made (no graphics device): the foreground is left out until
        // Draw GUI or Alarm 0 asks again.
        Builtin(f, bi::surface_exists, &exists.v, surface);
        if (!exists.Truthy()) return result;
    }
    f.line(2);
    // A target the device refuses leaves the foreground out, with the surface stack as it was.
    Builtin(f, bi::surface_set_target, &exists.v, surface);
    if (!exists.Truthy()) return result;
    // Clears to full transparency, so nothing of the page painted before remains and the live
    // drawing can show through where this layer is empty.
    Builtin(f, bi::draw_clear_alpha, nullptr, 0.0, 0.0);
    Builtin(f, bi::draw_set_alpha, nullptr, 1.0);
    f.line(4);
    Title(f);
    f.line(6);
    // The title is already painted; each page adds its fixed parts here, and labels without a case
    // of their own get hints alone.
    switch (pausemenu::Label(f.self)) {
        case pausemenu::kSummary: Summary(f); break;
        case pausemenu::kEquipment:
            Colour(f, pausemenu::kFrame);
            // The two frames share their coordinates with the description and inventory panels
            // that DrawEquipmentPage fills, so they must be moved together.
            Outline(f, 25, 153, 247, 191);
            Outline(f, 257, 113, 359, 191);
            Hints(f, {{16, 28, 0}, {17, 92, 1}, {7, 156, 2}});
            break;
        case pausemenu::kArtifacts: Artifacts(f); break;
        case pausemenu::kMap:
            Colour(f, pausemenu::kFrame);
            Outline(f, 49, 45, 335, 187);
            // The zoom is use_item's (the page-turn keys turn pages), so its glyph is shown.
            Hints(f, {{0, 72, 5}, {pausemenu::kUseItem, 156, 4}, {7, 288, 6}});
            break;
        case pausemenu::kQuests: Quests(f); break;
        default: Hints(f, {{16, 28, 3}, {17, 92, 7}, {0, 156, 8}}); break;
    }
    f.line(7);
    const double vw = MemberReal(f.self, mv::vw_w), vh = MemberReal(f.self, mv::vw_h);
    // Painted after the page so that the border lies on top, 6 pixels in from each side, which is
    // why 12 is taken off both width and height.
    Builtin(f, bi::draw_sprite_stretched, nullptr, pausemenu::kSprBorder, 0.0, 6.0, 6.0, vw - 12, vh - 12);
    f.line(8);
    // Balances the successful surface_set_target above. No path between the two may return early,
    // or later drawing would go on landing in this surface.
    Builtin(f, bi::surface_reset_target, nullptr);
    return result;
}
