// Script asset _FONTS: the font of every user-visible text, by its role and by whether the
// language is Japanese (whose script the Latin fonts cannot show).
#include "qvl.h"

RValue* qvl_GlobalScript__FONTS(QVL_PARAMS) {
    CompiledFrame f("qvl_GlobalScript__FONTS", self, other, result, argc, args, 0);
    f.line(1);
    BindMethod(gv::font_get, qvl_Script_font_get);
    return result;
}

namespace {

// The fonts of a text role: for Japanese and for the other languages.
struct RoleFonts {
    double japanese, other;
};

constexpr RoleFonts kRoleFonts[] = {
    {3, 4},  // 1 titles and headings
    {2, 5},  // 2 the new-area banner
    {2, 0},  // 3 the level line of the pause menu's summary
    {2, 8},  // 4 the quest banner and the corruption text
};
constexpr RoleFonts kOrdinaryText = {2, 1};  // any other role (callers pass 0)

}  // namespace

// font_get(role, jap = language_get_prefix() == "JAP"): the font asset of the role.
RValue* qvl_Script_font_get(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_font_get", self, other, result, argc, args, 2);
    Local prefix, japanese("JAP"), jap, font;
    f.line(1);
    if (IsUndefined(f.arg(1))) {
        Script(f, qvl_Script_language_get_prefix, &prefix.v);
        Default(f, 1, SetBool(jap, Value_Equals(&prefix.v, &japanese.v)));
    }
    f.line(2);
    // By number equality; a text matches no role, whatever it reads.
    RoleFonts fonts = kOrdinaryText;
    for (int32_t role = 1; role <= 4 && Value_Kind(&f.arg(0)) != VALUE_STRING; ++role) {
        if (Value_EqualsInt(&f.arg(0), role)) {
            fonts = kRoleFonts[role - 1];
            break;
        }
    }
    f.line(3);
    font = Value_AsBool(&f.arg(1)) ? fonts.japanese : fonts.other;
    return Return(f, font);
}
