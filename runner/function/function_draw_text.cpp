// The font, alignment, text-drawing and text-measuring built-ins. Positions, scales, angles
// and alphas are floats; separation, width and colours are integers; -1 means no extra
// line separation and no wrapping.
#include <cstdint>
#include <string>

#include "code/value.h"
#include "font/font_table.h"
#include "function/function_graphics_handlers.h"
#include "graphics/text.h"

FUNCTION_HANDLER(F_DrawGetFont) {
    Value_SetReal(result, Font_GetCurrent());
}

FUNCTION_HANDLER(F_DrawSetFont) {
    // The setters write nothing to result, so a script gets back whatever the caller put there
    // beforehand.
    Font_SetCurrent(ArgList{argc, args}.I(0));
}

FUNCTION_HANDLER(F_DrawGetHalign) {
    Value_SetReal(result, GR_Text_Get_Halign());
}

FUNCTION_HANDLER(F_DrawSetHalign) {
    Text_SetHalign(ArgList{argc, args}.I(0));
}

FUNCTION_HANDLER(F_DrawGetValign) {
    Value_SetReal(result, GR_Text_Get_Valign());
}

FUNCTION_HANDLER(F_DrawSetValign) {
    Text_SetValign(ArgList{argc, args}.I(0));
}

// The measures work on a copy of the text: measuring may build glyphs, which must not
// touch the argument's own storage.
FUNCTION_HANDLER(F_StringWidth) {
    // The copy needs a name: c_str() points into it, and the pointer has to stay valid until the
    // measuring call returns.
    const std::string text = ArgList{argc, args}.S(0);
    Value_SetReal(result, GR_Text_Width(text.c_str(), -1, -1));
}

FUNCTION_HANDLER(F_StringHeight) {
    const std::string text = ArgList{argc, args}.S(0);
    Value_SetReal(result, GR_Text_Height(text.c_str(), -1, -1));
}

FUNCTION_HANDLER(F_StringWidthExt) {
    const ArgList a{argc, args};
    const std::string text = a.S(0);
    // Argument 1 is the line separation and argument 2 the wrapping width, the two values that
    // F_StringWidth fixes at -1.
    Value_SetReal(result, GR_Text_Width(text.c_str(), a.I(1), a.I(2)));
}

FUNCTION_HANDLER(F_StringHeightExt) {
    const ArgList a{argc, args};
    const std::string text = a.S(0);
    Value_SetReal(result, GR_Text_Height(text.c_str(), a.I(1), a.I(2)));
}

FUNCTION_HANDLER(F_DrawText) {
    const ArgList a{argc, args};
    // The two -1 values fill the separation and width places, so this draws as F_DrawTextExt does
    // when given -1 for arguments 3 and 4.
    GR_Text_Draw(a.F(0), a.F(1), a.S(2), -1, -1);
}

FUNCTION_HANDLER(F_DrawTextExt) {
    const ArgList a{argc, args};
    GR_Text_Draw(a.F(0), a.F(1), a.S(2), a.I(3), a.I(4));
}

FUNCTION_HANDLER(F_DrawTextTransformed) {
    const ArgList a{argc, args};
    GR_Text_Draw_Transformed(a.F(0), a.F(1), a.S(2), -1, -1, a.F(3), a.F(4), a.F(5));
}

FUNCTION_HANDLER(F_DrawTextExtTransformed) {
    const ArgList a{argc, args};
    // Separation and width take arguments 3 and 4, which moves the scales and the angle on by two:
    // the angle is argument 7 here and 5 in F_DrawTextTransformed.
    GR_Text_Draw_Transformed(a.F(0), a.F(1), a.S(2), a.I(3), a.I(4), a.F(5), a.F(6), a.F(7));
}

FUNCTION_HANDLER(F_DrawTextColour) {
    const ArgList a{argc, args};
    // The four colours come first, arguments 3 to 6, and the alpha last, as a float.
    GR_Text_Draw_Colour(a.F(0), a.F(1), a.S(2), -1, -1, a.C(3), a.C(4), a.C(5), a.C(6), a.F(7));
}

FUNCTION_HANDLER(F_DrawTextExtColour) {
    const ArgList a{argc, args};
    GR_Text_Draw_Colour(a.F(0), a.F(1), a.S(2), a.I(3), a.I(4), a.C(5), a.C(6), a.C(7), a.C(8), a.F(9));
}

FUNCTION_HANDLER(F_DrawTextTransformedColour) {
    const ArgList a{argc, args};
    GR_Text_Draw_Transformed_Colour(a.F(0), a.F(1), a.S(2), -1, -1, a.F(3), a.F(4), a.F(5), a.C(6), a.C(7), a.C(8),
                                    a.C(9), a.F(10));
}

FUNCTION_HANDLER(F_DrawTextExtTransformedColour) {
    const ArgList a{argc, args};
    // The longest form: the alpha is argument 12, which makes thirteen in all. What follows the
    // width sits two places later than in F_DrawTextTransformedColour, where the alpha is argument
    // 10.
    GR_Text_Draw_Transformed_Colour(a.F(0), a.F(1), a.S(2), a.I(3), a.I(4), a.F(5), a.F(6), a.F(7), a.C(8), a.C(9),
                                    a.C(10), a.C(11), a.F(12));
}
