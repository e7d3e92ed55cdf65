// The save-point menu's drawing: user event 2 paints the title and the screen frame into
// surf_fg; Draw GUI composes, back to front, the backdrop bands and pattern, the book's rows,
// the page's content (the save page's YES/NO, the skills grid and preview box), the title
// surface and the divider bar; Clean Up frees the surfaces and gives the player and the HUD
// back, unless the menu went after a save, whose sequence keeps both (removed with its room,
// the menu leaves the HUD to show itself in its next step). A surface lost with the
// display is made again and repainted before it is drawn. The grid's cells past the skill
// table (12 to 19) are drawn as skills not obtained.
#include "objects/o_sp_menu.h"

namespace {

constexpr double kSprFrame = 145, kSprPattern = 147, kSprSkill = 181, kSprSkillMissing = 182;
constexpr double kBlendNormal = 0, kBlendAdd = 1;

void Alpha(CompiledFrame& f, double a) { Builtin(f, bi::draw_set_alpha, nullptr, a); }
void Colour(CompiledFrame& f, const RValue& c) { Builtin(f, bi::draw_set_colour, nullptr, c); }
void Colour(CompiledFrame& f, double c) { Builtin(f, bi::draw_set_colour, nullptr, c); }
void Font(CompiledFrame& f, double role) {
    Local font;
    Script(f, qvl_Script_font_get, &font.v, role);
    Builtin(f, bi::draw_set_font, nullptr, font);
}
double Real(QBObjectBase* self, const SlotRef& var) { return MemberReal(self, var); }
double ElementOf(QBObjectBase* self, const SlotRef& var, int32_t i) {
    Local array, v;
    Member_Get(self, var, array);
    if (Value_Kind(&array.v) != VALUE_ARRAY || i >= array.v.arr->length) return 0;
    return Value_AsReal(Element_Get(array, i, v));
}

void Backdrop(CompiledFrame& f) {
    Local upper, lower;
    spmenu::BgColour(f.self, 0, upper);
    spmenu::BgColour(f.self, 1, lower);
    const double w = Real(f.self, mv::vw_w), h = Real(f.self, mv::vw_h);
    Alpha(f, Real(f.self, mv::bg_alpha));
    Colour(f, upper);
    Builtin(f, bi::draw_rectangle, nullptr, 0.0, 0.0, w, h / 2, false);
    Builtin(f, bi::draw_rectangle_colour, nullptr, 0.0, h / 2 + 1, w, h * 0.75, upper, upper, lower, lower, false);
    Colour(f, lower);
    Builtin(f, bi::draw_rectangle, nullptr, 0.0, h * 0.75 + 1, w, h, false);
    const double yoff = Real(f.self, mv::bg_pattern_yoff);
    Alpha(f, Real(f.self, mv::bg_alpha) / 0.75 * 30 / 255);
    Builtin(f, bi::draw_sprite_tiled, nullptr, kSprPattern, 1.0, yoff / 2, yoff);
}

// The book's rows; the three pages that do not open stay dim even when selected.
void BookRows(CompiledFrame& f) {
    Local rows, row, lower, white(spmenu::kTitleShadow), dim(spmenu::kDisabledShadow);
    spmenu::BgColour(f.self, 1, lower);
    Font(f, 0);
    Builtin(f, bi::draw_set_halign, nullptr, spmenu::kAlignLeft);
    Builtin(f, bi::draw_set_valign, nullptr, spmenu::kAlignTop);
    Member_Get(f.self, mv::MENU_TEXT_INDEX, rows);
    const int32_t n = Value_Kind(&rows.v) == VALUE_ARRAY ? static_cast<int32_t>(rows.v.arr->length) : 0;
    const double selected = spmenu::Selector(f.self, 0);
    for (int32_t i = 0; i < n; ++i) {
        Element_Get(rows, i, row);
        double colour = spmenu::kMuted;
        const RValue* shadow = &lower.v;
        if (i > 1 && i < n - 1) {
            shadow = &dim.v;
        } else if (selected == i) {
            colour = spmenu::kWhite;
            shadow = &white.v;
        }
        Script(f, qvl_Script_draw_text_shadow, nullptr, 24.0, 64.0 + 16 * i, row, colour, 1.0, *shadow);
    }
}

// The content surface, repainted first when it was lost.
void Content(CompiledFrame& f, double alpha) {
    Local surface;
    Alpha(f, alpha);
    Member_Get(f.self, mv::surf_content, surface);
    if (!spmenu::SurfaceExists(f, surface)) {
        spmenu::PaintContent(f, false);
        Member_Get(f.self, mv::surf_content, surface);
        Alpha(f, alpha);
    }
    if (spmenu::SurfaceExists(f, surface)) Builtin(f, bi::draw_surface, nullptr, surface, 0.0, 0.0);
}

void Choices(CompiledFrame& f) {
    Local text;
    Builtin(f, bi::draw_set_halign, nullptr, spmenu::kAlignCentre);
    const double chosen = spmenu::Selector(f.self, 1);
    for (int32_t i = 0; i < 2; ++i) {
        Colour(f, chosen == i ? spmenu::kChoice : spmenu::kMuted);
        Local other;
        Member_Get(f.self, mv::MENU_SAVE_OTHER, other);
        Element_Get(other, 1 + i, text);
        Script(f, qvl_Script_draw_text_fixed, nullptr, 236.0 + (i == 0 ? -12 : 12), 184.0, text);
    }
}

void SkillGrid(CompiledFrame& f, double alpha) {
    Local lower;
    spmenu::BgColour(f.self, 1, lower);
    const double selected = spmenu::Selector(f.self, 1);
    for (int32_t i = 0; i < spmenu::kGridCells; ++i) {
        const int32_t column = i % spmenu::kGridColumns, row = i / spmenu::kGridColumns;
        const double x = 32 + 48 * column, y = 72 + 36 * row;
        const bool owned = spmenu::SkillState(i) > -1;
        const double sprite = owned ? kSprSkill : kSprSkillMissing;
        double scale = selected == i ? 0.5 : 0.375;
        if (row == 0) scale += 0.125;
        Local tint(spmenu::kWhite);
        if (!owned) tint = lower;
        Builtin(f, bi::draw_sprite_ext, nullptr, sprite, static_cast<double>(row), x, y, scale, scale, 0.0, tint, alpha);
        if (selected == i)
            Builtin(f, bi::draw_sprite_ext, nullptr, sprite, static_cast<double>(row), x, y, scale, scale, 0.0,
                    spmenu::kCursorTint, alpha * 0.75);
    }
}

void Preview(CompiledFrame& f, double alpha) {
    Local upper, surface;
    Alpha(f, alpha);
    const double s = spmenu::Selector(f.self, 1);
    if (!(spmenu::SkillState(static_cast<int32_t>(s)) > -1)) {
        spmenu::BgColour(f.self, 0, upper);
        Builtin(f, bi::gpu_set_blendmode, nullptr, kBlendAdd);
        Colour(f, upper);
        Builtin(f, bi::draw_rectangle, nullptr, spmenu::kPreviewLeft, spmenu::kPreviewTop, spmenu::kPreviewRight,
                spmenu::kPreviewBottom, false);
        Builtin(f, bi::gpu_set_blendmode, nullptr, kBlendNormal);
    } else if (spmenu::EnsureSurface(f, mv::surf_seq, surface)) {
        // A remade surf_seq is cleared and drawn into by the preview layer's next drawing.
        Builtin(f, bi::draw_surface_part, nullptr, surface, spmenu::kPreviewLeft, spmenu::kPreviewTop, 97.0, 54.0,
                spmenu::kPreviewLeft, spmenu::kPreviewTop);
    }
    Colour(f, spmenu::kFrame);
    Script(f, qvl_Script_draw_rectangle_width, nullptr, spmenu::kPreviewLeft, spmenu::kPreviewTop,
           spmenu::kPreviewRight, spmenu::kPreviewBottom, 1.0);
}

void Foreground(CompiledFrame& f) {
    Local surface;
    Member_Get(f.self, mv::surf_fg, surface);
    if (!spmenu::SurfaceExists(f, surface)) {
        spmenu::PaintForeground(f);
        Member_Get(f.self, mv::surf_fg, surface);
    }
    Alpha(f, 2 * Real(f.self, mv::bg_alpha));
    if (spmenu::SurfaceExists(f, surface)) Builtin(f, bi::draw_surface, nullptr, surface, 0.0, 0.0);
}

void Bar(CompiledFrame& f) {
    const double size = ElementOf(f.self, mv::MENU_BAR_SIZE, 0);
    if (!(size > 0)) return;
    const double x = ElementOf(f.self, mv::MENU_BAR_X, 0);
    Colour(f, spmenu::kFrame);
    Alpha(f, 2 * Real(f.self, mv::bg_alpha));
    Builtin(f, bi::draw_line_width, nullptr, x, 119 - size, x, 120 + size, 1.0);
}

}  // namespace

void spmenu::PaintForeground(CompiledFrame& f) {
    Local surface, pushed, titles, title;
    if (!EnsureSurface(f, mv::surf_fg, surface)) return;
    Builtin(f, bi::surface_set_target, &pushed.v, surface);
    if (!pushed.Truthy()) return;
    Builtin(f, bi::draw_clear_alpha, nullptr, 0.0, 0.0);
    Alpha(f, 1);
    Member_Get(f.self, mv::MENU_TITLES, titles);
    const int32_t label = Label(f.self);
    if (Value_Kind(&titles.v) == VALUE_ARRAY && label >= 0 && label < titles.v.arr->length) Element_Get(titles, label, title);
    Font(f, 1);
    Builtin(f, bi::draw_set_halign, nullptr, kAlignCentre);
    Builtin(f, bi::draw_set_valign, nullptr, kAlignTop);
    const double w = MemberReal(f.self, mv::vw_w), h = MemberReal(f.self, mv::vw_h);
    Script(f, qvl_Script_draw_text_shadow, nullptr, w / 2, 16.0, title, kTitle, 1.0, kTitleShadow);
    Builtin(f, bi::draw_sprite_stretched, nullptr, kSprFrame, 0.0, 6.0, 6.0, w - 12, h - 12);
    Builtin(f, bi::surface_reset_target, nullptr);
}

// User Event 2: the title surface of the page now shown.
RValue* qvl_Object_o_sp_menu_Other_12(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_sp_menu_Other_12", self, other, result, argc, args, 0);
    f.line(1);
    spmenu::PaintForeground(f);
    return result;
}

RValue* qvl_Object_o_sp_menu_Draw_64(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_sp_menu_Draw_64", self, other, result, argc, args, 0);
    f.line(1);
    Backdrop(f);
    f.line(3);
    const double rows = Real(f.self, mv::bg_alpha) / 0.75, content = Real(f.self, mv::content_alpha);
    Alpha(f, rows);
    const int label = spmenu::Label(f.self);
    if (label == spmenu::kBook || label == spmenu::kSave) {
        f.line(4);
        BookRows(f);
        if (label == spmenu::kSave) {
            f.line(5);
            Content(f, content);
            Choices(f);
        }
    } else if (label == spmenu::kSkills) {
        f.line(6);
        Content(f, content);
        SkillGrid(f, content);
        Preview(f, content);
    }
    f.line(7);
    Foreground(f);
    f.line(8);
    Bar(f);
    return result;
}

RValue* qvl_Object_o_sp_menu_CleanUp_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_sp_menu_CleanUp_0", self, other, result, argc, args, 0);
    Local surface;
    f.line(1);
    for (const SlotRef* var : {&mv::surf_content, &mv::surf_seq, &mv::surf_fg})
        Builtin(f, bi::surface_free, nullptr, *Member_Get(f.self, *var, surface));
    f.line(2);
    // Closed by its own fade-out, or removed with its room (a room change, the end of the
    // game): then the HUD is only asked to show itself in its next step, as the game's records
    // it reads may already be gone.
    const bool closedItself = static_cast<int64_t>(MemberReal(f.self, mv::MENU_STATE)) == spmenu::kClosing &&
                              MemberReal(f.self, mv::bg_alpha) <= 1e-5;
    const bool saved = spmenu::Label(f.self) == spmenu::kSave;
    if (!saved) Script(f, qvl_Script_player_set_can_move, nullptr, true);
    if (closedItself) {
        Script(f, qvl_Script_HUD_set_visible, nullptr, !saved);
    } else if (!saved) {
        Local huds(static_cast<double>(obj::o_GUI_HUD)), one(1.0);
        for (WithScope w(f, huds); w.Next();) MemberElement_Set(f.self, mv::alarm, 1, one);
    }
    return result;
}
