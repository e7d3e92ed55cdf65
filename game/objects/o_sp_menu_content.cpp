// The save-point menu's content surface (user event 0) and the skill preview layer (user
// event 1). The save page shows the game summary and the overwrite prompt; the skills page
// the selected skill's name, cost and description (an undiscovered one as such) and then
// rebuilds the preview: a room layer whose drawing goes into surf_seq, holding the skill's
// sequence when the data file has one. A surface lost with the display is made again before
// it is painted.
#include "objects/o_sp_menu.h"

namespace {

void Font(CompiledFrame& f, double role) {
    Local font;
    Script(f, qvl_Script_font_get, &font.v, role);
    Builtin(f, bi::draw_set_font, nullptr, font);
}
void HAlign(CompiledFrame& f, double h) { Builtin(f, bi::draw_set_halign, nullptr, h); }
void Colour(CompiledFrame& f, double c) { Builtin(f, bi::draw_set_colour, nullptr, c); }
void Text(CompiledFrame& f, double x, double y, const RValue& text) {
    Script(f, qvl_Script_draw_text_fixed, nullptr, x, y, text);
}
void Shadow(CompiledFrame& f, double x, double y, const RValue& text, double colour, const RValue& shadow) {
    Script(f, qvl_Script_draw_text_shadow, nullptr, x, y, text, colour, 1.0, shadow);
}
void Entry(QBObjectBase* self, const SlotRef& var, int32_t i, Local& out) {
    Local array;
    Member_Get(self, var, array);
    Element_Get(array, i, out);
}

void SavePage(CompiledFrame& f) {
    Local act, name, text, keys, values, key, value, lower, point("."), prompt;
    spmenu::BgColour(f.self, 1, lower);
    Font(f, 1);
    HAlign(f, spmenu::kAlignLeft);
    Colour(f, spmenu::kWhite);
    Entry(f.self, mv::MENU_SAVE_OTHER, 3, act);
    Add(text, act, Local(" 1"));
    Text(f, 112, 44, text);
    HAlign(f, spmenu::kAlignRight);
    Entry(f.self, mv::MENU_SAVE_VALUES, 0, name);
    Text(f, 360, 44, name);
    Font(f, 0);
    HAlign(f, spmenu::kAlignLeft);
    Shadow(f, 112, 57, Local("The Falling"), spmenu::kFrame, lower);
    HAlign(f, spmenu::kAlignRight);
    Entry(f.self, mv::MENU_SAVE_KEYS, 1, key);
    Entry(f.self, mv::MENU_SAVE_VALUES, 1, value);
    Add(text, key, point);
    Add(text, text, value);
    Shadow(f, 360, 57, text, spmenu::kFrame, lower);
    Member_Get(f.self, mv::MENU_SAVE_KEYS, keys);
    Member_Get(f.self, mv::MENU_SAVE_VALUES, values);
    HAlign(f, spmenu::kAlignLeft);
    for (int32_t i = 2; i < static_cast<int32_t>(keys.v.arr->length); ++i)
        Shadow(f, 120, 80 + 16 * (i - 2), *Element_Get(keys, i, key), spmenu::kWhite, lower);
    HAlign(f, spmenu::kAlignRight);
    for (int32_t i = 2; i < static_cast<int32_t>(values.v.arr->length); ++i)
        Shadow(f, 352, 80 + 16 * (i - 2), *Element_Get(values, i, value), spmenu::kFrame, lower);
    HAlign(f, spmenu::kAlignCentre);
    Colour(f, spmenu::kFrame);
    Entry(f.self, mv::MENU_SAVE_OTHER, 0, prompt);
    Add(text, Local("- "), prompt);
    Add(text, text, Local(" -"));
    Text(f, 236, 172, text);
}

void SkillsPage(CompiledFrame& f) {
    Local title, desc, cost, souls, label, dark(spmenu::kTitleShadow), green(spmenu::kCostShadow);
    spmenu::SkillDetails(f, spmenu::Selector(f.self, 1), title, desc, cost);
    Font(f, 0);
    Builtin(f, bi::draw_set_valign, nullptr, spmenu::kAlignTop);
    HAlign(f, spmenu::kAlignCentre);
    Shadow(f, 316, 100, title, spmenu::kTitle, dark);
    HAlign(f, spmenu::kAlignLeft);
    Entry(f.self, mv::MENU_SAVE_OTHER, 5, souls);
    Builtin(f, bi::string_upper, &label.v, souls);
    Add(label, label, Local(":"));
    Shadow(f, 268, 120, label, spmenu::kWhite, green);
    HAlign(f, spmenu::kAlignRight);
    Shadow(f, 364, 120, cost, spmenu::kWhite, green);
    HAlign(f, spmenu::kAlignCentre);
    Colour(f, spmenu::kFrame);
    Builtin(f, bi::draw_text_ext, nullptr, 316.0, 132.0, desc, 10.0, 100.0);
}

}  // namespace

void spmenu::SkillDetails(CompiledFrame& f, double s, Local& title, Local& desc, Local& cost) {
    Local record, name;
    Script(f, qvl_Script_skills_get_data, &record.v, s);
    if (SkillState(static_cast<int32_t>(s)) != -1 && Struct_Of(record) != nullptr) {
        Script(f, qvl_Script_skills_get_name, &name.v, s);
        Script(f, qvl_Script_skills_get_desc, &desc.v, s);
        Member_Get(Struct_Of(record), mv::COST, cost);
    } else {
        Value_SetString(&name.v, "- Undiscovered -");
        Value_SetString(&desc.v, "");
        cost = 0.0;
    }
    Add(title, Local("* "), name);
    Add(title, title, Local(" *"));
}

void spmenu::PaintContent(CompiledFrame& f, bool withPreview) {
    Local surface, pushed;
    if (EnsureSurface(f, mv::surf_content, surface) && Builtin(f, bi::surface_set_target, &pushed.v, surface) &&
        pushed.Truthy()) {
        Builtin(f, bi::draw_clear_alpha, nullptr, 0.0, 0.0);
        Builtin(f, bi::draw_set_alpha, nullptr, 1.0);
        switch (Label(f.self)) {
            case kSave: SavePage(f); break;
            case kSkills: SkillsPage(f); break;
            default: break;  // the book's rows are drawn live; its content stays clear
        }
        Builtin(f, bi::surface_reset_target, nullptr);
    }
    // The preview does not depend on the content surface: it is rebuilt even when no surface
    // could be made.
    if (withPreview && Label(f.self) == kSkills) Builtin(f, bi::event_user, nullptr, 1.0);
}

// User Event 0: the content of the page now shown.
RValue* qvl_Object_o_sp_menu_Other_10(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_sp_menu_Other_10", self, other, result, argc, args, 0);
    f.line(1);
    spmenu::PaintContent(f, true);
    return result;
}

// User Event 1: the preview layer of the selected skill, made again from nothing.
RValue* qvl_Object_o_sp_menu_Other_11(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_sp_menu_Other_11", self, other, result, argc, args, 0);
    Local id, exists, layer, name, sequence, begin, end, digits;
    f.line(1);
    Builtin(f, bi::layer_get_id, &id.v, spmenu::kPreviewLayer);
    Builtin(f, bi::layer_exists, &exists.v, id);
    if (id.Real() != -1 && exists.Truthy()) Builtin(f, bi::layer_destroy, nullptr, id);
    f.line(2);
    const double s = spmenu::Selector(f.self, 1);
    if (!(spmenu::SkillState(static_cast<int32_t>(s)) > -1)) return result;
    Builtin(f, bi::layer_create, &layer.v, MemberReal(f.self, mv::depth) - 10, spmenu::kPreviewLayer);
    Local beginScript(static_cast<double>(sr::qvl_Script_layer_to_surface_start.id));
    Local endScript(static_cast<double>(sr::qvl_Script_layer_to_surface_end.id));
    Builtin(f, bi::layer_script_begin, nullptr, layer, beginScript);
    Builtin(f, bi::layer_script_end, nullptr, layer, endScript);
    f.line(3);
    Builtin(f, bi::string, &digits.v, s);
    Add(name, Local("sq_Skills_"), digits);
    Builtin(f, bi::asset_get_index, &sequence.v, name);
    if (sequence.Real() != -1)
        Builtin(f, bi::layer_sequence_create, nullptr, layer, spmenu::kPreviewLeft, spmenu::kPreviewTop, sequence);
    return result;
}
