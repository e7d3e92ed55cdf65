// o_GUI_menu_pause's Draw GUI: back to front, the frozen frame multiplied by its darkness,
// the colour bands and the scrolling pattern, the live parts of the page (the settings and
// accessibility pages here: titles, rows with values and pointers, the description box or the
// colour editor; the other pages in o_GUI_menu_pause_equipment.cpp and
// o_GUI_menu_pause_pages_draw.cpp), the cached foreground and the help overlay. Everything
// but the frozen frame fades with the backdrop.
#include <cmath>

#include "objects/o_GUI_menu_pause.h"

namespace {

// Factors for gpu_set_blendmode_ext, not modes for gpu_set_blendmode: 1 is the zero factor here,
// while kBlendAdd, also 1, is a mode. Source times zero plus target times source colour leaves the
// product of the two pictures.
constexpr double kBlendZero = 1, kBlendSourceColour = 3;
constexpr double kPointerSprite = pausemenu::kSprPointers, kPointerBoth = 1, kPointerSlider = 3;

// Surfaces are volatile: the handle in a member can outlive the pixels behind it, so each one is
// tested on the frame that draws it.
bool Exists(CompiledFrame& f, const RValue& surface) {
    Local e;
    Builtin(f, bi::surface_exists, &e.v, surface);
    return e.Truthy();
}

void Alpha(CompiledFrame& f, double a) { Builtin(f, bi::draw_set_alpha, nullptr, a); }
void Colour(CompiledFrame& f, const RValue& c) { Builtin(f, bi::draw_set_colour, nullptr, c); }
void Colour(CompiledFrame& f, double c) { Builtin(f, bi::draw_set_colour, nullptr, c); }
// Sets both axes, so a caller never inherits a vertical alignment from earlier text.
void Align(CompiledFrame& f, double h) {
    Builtin(f, bi::draw_set_halign, nullptr, h);
    Builtin(f, bi::draw_set_valign, nullptr, pausemenu::kAlignTop);
}

// The frozen frame takes whatever draw alpha is current, so the caller sets 1 first. If either
// surface is gone nothing is drawn, and the bands then lie over whatever is already on the target.
void Backdrop(CompiledFrame& f) {
    Local screen, dark;
    Member_Get(f.self, mv::screen_surface, screen);
    Member_Get(f.self, mv::darkness_surface, dark);
    if (!Exists(f, screen) || !Exists(f, dark)) return;
    Builtin(f, bi::draw_surface, nullptr, screen, 0.0, 0.0);
    Alpha(f, MemberReal(f.self, mv::bg_dark_alpha));
    Builtin(f, bi::gpu_set_blendmode_ext, nullptr, kBlendZero, kBlendSourceColour);
    Builtin(f, bi::draw_surface, nullptr, dark, 0.0, 0.0);
    // Without this the bands and everything after them would multiply into the picture too.
    Builtin(f, bi::gpu_set_blendmode, nullptr, pausemenu::kBlendNormal);
}

void Bands(CompiledFrame& f) {
    Local colours, upper, lower;
    Member_Get(f.self, mv::bg_colour, colours);
    Element_Get(colours, 0, upper);
    Element_Get(colours, 1, lower);
    const double w = MemberReal(f.self, mv::vw_w), h = MemberReal(f.self, mv::vw_h);
    Alpha(f, MemberReal(f.self, mv::bg_alpha));
    Colour(f, upper);
    Builtin(f, bi::draw_rectangle, nullptr, 0.0, 0.0, w, h / 2, false);
    // The four colours go clockwise from the top left, so the blend runs from upper to lower. Each
    // strip starts one pixel below the last, because overlapping edges would be blended twice
    // while see-through. With vw_h 216 the strips are 0 to 108, 109 to 162 and 163 to 216.
    Builtin(f, bi::draw_rectangle_colour, nullptr, 0.0, h / 2 + 1, w, h * 0.75, upper, upper, lower, lower, false);
    Colour(f, lower);
    Builtin(f, bi::draw_rectangle, nullptr, 0.0, h * 0.75 + 1, w, h, false);
}

void Shadow(CompiledFrame& f, double x, double y, const RValue& text, double colour, const RValue& shadow) {
    Script(f, qvl_Script_draw_text_shadow, nullptr, x, y, text, colour, 1.0, shadow);
}

// The last argument is the sprite's own alpha and replaces the draw alpha, so pointers do not
// follow the page's fade. They are drawn only from Rows, which runs only while editing.
void Pointer(CompiledFrame& f, double frame, double x, double y, double angle) {
    Builtin(f, bi::draw_sprite_ext, nullptr, kPointerSprite, frame, x, y, 1.0, 1.0, angle, pausemenu::kWhite, 1.0);
}

// The shown text of a row's value, and which pointers a selected row gets.
struct Shown {
    // With text false the row shows its label alone; left and right tell on which sides the value
    // can still be changed.
    bool text = false, left = false, right = false;
    double frame = kPointerBoth;
};

// Turns a value into text according to its type. A type outside 1 to 4, such as the -1 of a
// disabled row, leaves out untouched and returns text false, so the caller must test that before
// using out.
Shown ValueText(CompiledFrame& f, double type, const RValue& value, Local& out) {
    Shown s;
    Local words, x("x"), digits, percent("%");
    if (type == 1) {
        Member_Get(f.self, mv::MENU_SETTINGS_OTHER, words);
        // The word for true comes first in the table, the word for false second.
        Element_Get(words, Value_AsBool(&value) ? 0 : 1, out.v);
        s = {true, true, true, kPointerBoth};
    } else if (type == 2) {
        // One whole digit and two decimals: 1.5 becomes x1.50.
        Builtin(f, bi::string_format, &digits.v, value, 1.0, 2.0);
        Add(out, x, digits);
        s = {true, true, true, kPointerBoth};
    } else if (type == 3) {
        out = value;
        s = {true, true, true, kPointerBoth};
    } else if (type == 4) {
        // Rounded before the end tests, so the pointers agree with the number shown: 0.456 gives
        // 46% with both pointers, while 0.998 gives 100% and loses the right one.
        const double p = std::round(Value_AsReal(&value) * 100);
        Builtin(f, bi::string, &digits.v, p);
        Add(out, digits, percent);
        s = {true, p > 0, p < 100, kPointerSlider};
    }
    return s;
}

// The tables one options page reads. Titles is flat, one entry per section; subtitles, values and
// types are indexed by section, then row, and must match row for row. Desc has one page more: page
// 0 describes the sections, page section + 1 the rows of that section.
struct Page {
    const SlotRef& titles;
    const SlotRef& subtitles;
    const SlotRef& values;
    const SlotRef& types;
    const SlotRef& desc;
};
const Page kSettingsPage{mv::MENU_SETTINGS_TITLES, mv::MENU_SETTINGS_SUBTITLES, mv::MENU_SETTINGS_VALUES,
                         mv::MENU_SETTINGS_VALUES_TYPE, mv::MENU_SETTINGS_DESC};
const Page kAccessibilityPage{mv::MENU_ACCESSIBILITY_TITLES, mv::MENU_ACCESSIBILITY_SUBTITLES,
                              mv::MENU_ACCESSIBILITY_VALUES, mv::MENU_ACCESSIBILITY_VALUES_TYPE,
                              mv::MENU_ACCESSIBILITY_DESC};

void Titles(CompiledFrame& f, const Page& p, const RValue& lower, int32_t cursor) {
    Local titles, title, dark(pausemenu::kTitleShadow);
    Member_Get(f.self, p.titles, titles);
    const int32_t n = pausemenu::Length(titles);
    for (int32_t i = 0; i < n; ++i) {
        Element_Get(titles, i, title);
        // The last title is set off by 8 extra pixels: with five titles the fourth is at 96 and
        // the fifth at 120.
        const double y = 48 + 16 * i + (i == n - 1 ? 8 : 0);
        if (i == cursor)
            Shadow(f, 24, y, title, pausemenu::kWhite, dark);
        else
            Shadow(f, 24, y, title, pausemenu::kMuted, lower);
    }
}

// Draws the rows of one section. The row count comes from subtitles alone, so values and types
// need an entry for each label.
void Rows(CompiledFrame& f, const Page& p, const RValue& lower, int32_t section, int32_t cursor) {
    Local labels, label, value, type, text, width, dark(pausemenu::kTitleShadow), disabled(pausemenu::kDisabledShadow);
    Colour(f, pausemenu::kMuted);
    Builtin(f, bi::draw_line_width, nullptr, 128.0, 44.0, 128.0, 148.0, 1.0);
    const int32_t rows = pausemenu::Rows(f.self, p.subtitles, section);
    for (int32_t i = 0; i < rows; ++i) {
        const double y = 48 + 16 * i;
        pausemenu::Cell(f.self, p.subtitles, section, i, label);
        pausemenu::Cell(f.self, p.values, section, i, value);
        pausemenu::Cell(f.self, p.types, section, i, type);
        const double t = type.Real();
        const bool selected = i == cursor;
        // A disabled row stays muted even under the cursor; only its shadow sets it apart from an
        // unselected one.
        const double colour = t == -1 || !selected ? pausemenu::kMuted : pausemenu::kWhite;
        const RValue& shadow = t == -1 ? disabled.v : selected ? dark.v : lower;
        // Set again for each row, because the value of the row before left the alignment at right.
        Align(f, pausemenu::kAlignLeft);
        Shadow(f, 144, y, label, colour, shadow);
        Align(f, pausemenu::kAlignRight);
        const Shown s = ValueText(f, t, value, text);
        if (!s.text) continue;
        Shadow(f, 360, y, text, colour, shadow);
        if (!selected) continue;
        // Measured in the font now set, which must be the one the value was drawn with. The value
        // ends at 360, so a text 20 wide puts the left pointer at 335.
        Builtin(f, bi::string_width, &width.v, text);
        if (s.right) Pointer(f, s.frame, 364, y + 3, -90);
        if (s.left) Pointer(f, s.frame, 360 - width.Real() - 5, y + 8, 90);
    }
}

void Description(CompiledFrame& f, const Page& p, const RValue& lower, bool browsing, int32_t section, int32_t row) {
    Local text;
    Colour(f, lower);
    // Adding the band colour brightens the box instead of covering the backdrop; the normal mode
    // must return before the text.
    Builtin(f, bi::gpu_set_blendmode, nullptr, pausemenu::kBlendAdd);
    Builtin(f, bi::draw_rectangle, nullptr, 24.0, 156.0, 360.0, 188.0, false);
    Builtin(f, bi::gpu_set_blendmode, nullptr, pausemenu::kBlendNormal);
    Colour(f, pausemenu::kFrame);
    pausemenu::Font(f, 0);
    Align(f, pausemenu::kAlignLeft);
    // Any state but browsing takes the row's text: section 2, row 1 reads desc[3][1].
    if (browsing)
        pausemenu::Cell(f.self, p.desc, 0, section, text);
    else
        pausemenu::Cell(f.self, p.desc, section + 1, row, text);
    Builtin(f, bi::draw_text_ext, nullptr, 28.0, 160.0, text, 10.0, 328.0);
    Script(f, qvl_Script_draw_rectangle_width, nullptr, 24.0, 156.0, 360.0, 188.0, 1.0);
}

// The player-colour editor: a track per channel with its marker, 128 shown as 100.
void ColourEditor(CompiledFrame& f, const RValue& lower) {
    Local colour, channel, label, number;
    Colour(f, lower);
    Builtin(f, bi::gpu_set_blendmode, nullptr, pausemenu::kBlendAdd);
    Builtin(f, bi::draw_rectangle, nullptr, 144.0, 128.0, 360.0, 172.0, false);
    Builtin(f, bi::gpu_set_blendmode, nullptr, pausemenu::kBlendNormal);
    static const char* const kLabels[3] = {"R", "G", "B"};
    // Red is in the low byte, as in the menu palette.
    const double kChannels[3] = {0x0000FF, 0x00FF00, 0xFF0000};
    const int32_t chosen = pausemenu::Selector(f.self, 2);
    // Read from the global on each draw, so a change to the colour shows at once.
    Global_Get(gv::PLAYER_COLOR, colour);
    for (int32_t i = 0; i < 3; ++i) {
        Element_Get(colour, i, channel);
        // The marker follows the rounded-down percentage, not the raw channel: 100 gives 78 and x
        // = 303.52, and 128 gives 100 and the track's end at 344.
        const double p = std::floor(100 * (channel.Real() / 128));
        const double y = 140 + 12 * i;
        const bool selected = i == chosen;
        Colour(f, selected ? kChannels[i] : pausemenu::kMuted);
        Value_SetString(&label.v, kLabels[i]);
        Script(f, qvl_Script_draw_text_fixed, nullptr, 156.0, y - 5, label);
        const double second = selected ? pausemenu::kFrame : pausemenu::kMuted;
        Colour(f, second);
        Builtin(f, bi::string, &number.v, p);
        Script(f, qvl_Script_draw_text_fixed, nullptr, 360.0, y - 5, number);
        const double x = 160 + p * 184 / 100;
        Builtin(f, bi::draw_line_width, nullptr, x, y - 2, x, y + 2, 1.0);
        Builtin(f, bi::draw_line_width, nullptr, 160.0, y, 344.0, y, 1.0);
    }
    Colour(f, pausemenu::kFrame);
    Script(f, qvl_Script_draw_rectangle_width, nullptr, 144.0, 128.0, 360.0, 172.0, 1.0);
}

}  // namespace

// Browsing shows the titles and the section's description; editing adds the rows. The font and
// alpha set here carry into the helpers, which rely on them.
void pausemenu::DrawOptionsPage(CompiledFrame& f, bool settings, double contentAlpha) {
    const Page& p = settings ? kSettingsPage : kAccessibilityPage;
    Local colours, lower, titles;
    Member_Get(f.self, mv::bg_colour, colours);
    Element_Get(colours, 1, lower);
    Alpha(f, contentAlpha);
    Font(f, 0);
    Align(f, kAlignLeft);
    const int32_t section = Selector(f.self, 0), row = Selector(f.self, 1);
    const int state = State(f.self);
    Titles(f, p, lower, section);
    Member_Get(f.self, p.titles, titles);
    // The last two settings sections have no rows to list: with six titles, sections 0 to 3 have
    // them. Each accessibility section has rows.
    const bool hasRows = !settings || section < Length(titles) - 2;
    if (hasRows && state == kEditing) Rows(f, p, lower, section, row);
    // On the settings page the lock swaps the description for the colour editor; while the menu
    // closes, neither is drawn.
    const bool locked = settings && MemberReal(f.self, mv::MENU_LOCK) > 0.5;
    if (!locked) {
        Description(f, p, lower, state == kBrowsing, section, row);
    } else if (state != kClosing) {
        ColourEditor(f, lower);
    }
}

// Draws one frame, back to front, so the order of the steps is the stacking order. The draw alpha
// is shared state that the helpers change, so it is set anew before each layer that depends on it.
RValue* qvl_Object_o_GUI_menu_pause_Draw_64(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_GUI_menu_pause_Draw_64", self, other, result, argc, args, 0);
    Local surface;
    f.line(1);
    Alpha(f, 1);
    f.line(2);
    Backdrop(f);
    f.line(3);
    Bands(f);
    f.line(4);
    // Scales the band alpha so that 0.75 counts as fully shown: 0.375 gives 0.5. The page and
    // foreground use this value, the pattern 30/255 of it, about 0.12 at most when a is 1.
    const double a = MemberReal(f.self, mv::bg_alpha) / 0.75;
    Alpha(f, a * 30 / 255);
    Builtin(f, bi::draw_sprite_tiled, nullptr, pausemenu::kSprPattern, 0.0, 0.0, MemberReal(f.self, mv::bg_pattern_yoff));
    f.line(5);
    Alpha(f, a);
    f.line(6);
    const int label = pausemenu::Label(f.self);
    switch (label) {
        case pausemenu::kEquipment: pausemenu::DrawEquipmentPage(f, a); break;
        case pausemenu::kArtifacts: pausemenu::DrawArtifactsPage(f, a); break;
        case pausemenu::kMap: pausemenu::DrawMapPage(f, a); break;
        case pausemenu::kQuests: pausemenu::DrawQuestsPage(f, a); break;
        case pausemenu::kSettings:
        case pausemenu::kAccessibility: pausemenu::DrawOptionsPage(f, label == pausemenu::kSettings, a); break;
        default: break;  // the summary lives in the foreground
    }
    f.line(7);
    if (Exists(f, *Member_Get(f.self, mv::foreground_surface, surface))) {
        Alpha(f, a);
        Builtin(f, bi::draw_surface, nullptr, surface, 0.0, 0.0);
    } else {
        // A lost foreground is handed to user event 7; this branch draws no surface itself.
        pausemenu::UserEvent(f, 7);
    }
    f.line(8);
    // Drawn last to cover the page, with its own alpha; when there is no such surface the step is
    // skipped.
    if (Exists(f, *Member_Get(f.self, mv::help_surface, surface))) {
        Alpha(f, MemberReal(f.self, mv::help_alpha));
        Builtin(f, bi::draw_surface, nullptr, surface, 0.0, 0.0);
    }
    f.line(9);
    // Leaves later drawing unfaded.
    Alpha(f, 1);
    return result;
}
