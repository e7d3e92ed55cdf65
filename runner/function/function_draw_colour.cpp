// The draw-state and colour built-ins, and the switches of vector and skeleton sprites.
#include <algorithm>
#include <cstdint>

#include "code/value.h"
#include "function/function_graphics.h"
#include "function/function_graphics_handlers.h"
#include "graphics/draw_state.h"
#include "graphics/vertex_colours.h"
#include "graphics_api/colour.h"
#include "image/image_png.h"
#include "skeleton/skeleton_sprite.h"

namespace {

// The vector sprite options, grouped so that one assignment of a fresh struct restores both
// defaults. The skeleton blend modes and the texture scale are held by their own modules.
struct SpriteSwitches {
    bool swfAntiAlias = false;
    float swfAntiAliasLevel = 1.0f;
};
SpriteSwitches g_switches;

// Reads a signed integer and keeps its bits, so -1 becomes 0xFFFFFFFF and the red, green and blue
// getters each report 255 for it.
uint32_t ColourArg(int argc, const RValue* args, int i) {
    return static_cast<uint32_t>(Builtin_Int32(argc, args, i));
}

// Limits and does not wrap: 300 becomes 255, not 44.
float Clamp255(float v) {
    return std::clamp(v, 0.0f, 255.0f);
}

}  // namespace

bool Graphics_SwfAntiAlias() {
    return g_switches.swfAntiAlias;
}
float Graphics_SwfAntiAliasLevel() {
    return g_switches.swfAntiAliasLevel;
}
// The factor lives with the PNG reader, which halves scaled pages decoded from now on
// (on the main thread and on the job workers alike).
int32_t Graphics_TextureGlobalScale() {
    return Texture_GetGlobalScale();
}
void Graphics_SetTextureGlobalScale(int32_t scale) {
    Texture_SetGlobalScale(scale);
}
// The switches have three owners, so one added outside SpriteSwitches needs its own line here or
// it outlives the reset.
void Graphics_ResetSwitches() {
    g_switches = SpriteSwitches{};
    Texture_SetGlobalScale(1);
    Skeleton_SetBlendModes(false);
}

FUNCTION_HANDLER(F_DrawSetColour) {
    GR_Draw_Set_Colour(ColourArg(argc, args, 0));
}

FUNCTION_HANDLER(F_DrawSetAlpha) {
    GR_Draw_Set_Alpha(Builtin_Float(argc, args, 0));
}

FUNCTION_HANDLER(F_DrawGetColour) {
    // The mask drops the top byte, so scripts get a 24-bit colour whatever the draw state holds
    // above it.
    Value_SetReal(result, GR_Draw_Get_Colour() & 0xFFFFFFu);
}

FUNCTION_HANDLER(F_DrawGetAlpha) {
    Value_SetReal(result, GR_Draw_Get_Alpha());
}

// Not masked: each component may carry into the next.
FUNCTION_HANDLER(F_MakeColourRGB) {
    // Doubles hold the sum exactly where 32-bit integers would overflow: a blue of 40000 alone
    // adds 2621440000.
    const double red = Builtin_Int32(argc, args, 0);
    const double green = Builtin_Int32(argc, args, 1);
    const double blue = Builtin_Int32(argc, args, 2);
    // Red is the lowest byte: 255, 128, 64 gives 255 + 32768 + 4194304 = 4227327, or 0x4080FF. A
    // red of 256 gives the same number as a green of 1.
    Value_SetReal(result, red + green * 256.0 + blue * 65536.0);
}

FUNCTION_HANDLER(F_MakeColourHSV) {
    ColourHSV hsv;
    // All three components use a 0 to 255 scale, so hue is not in degrees.
    hsv.hue = Clamp255(Builtin_Float(argc, args, 0));
    hsv.saturation = Clamp255(Builtin_Float(argc, args, 1));
    hsv.value = Clamp255(Builtin_Float(argc, args, 2));
    Value_SetReal(result, Colour_HSVToRGB(hsv));
}

FUNCTION_HANDLER(F_ColourGetRed) {
    Value_SetReal(result, ColourArg(argc, args, 0) & 0xFFu);
}
FUNCTION_HANDLER(F_ColourGetGreen) {
    Value_SetReal(result, (ColourArg(argc, args, 0) >> 8) & 0xFFu);
}
FUNCTION_HANDLER(F_ColourGetBlue) {
    // The mask is needed after the shift as well: 0xFF4080FF shifts to 0xFF40, and the mask leaves
    // 0x40, which is 64.
    Value_SetReal(result, (ColourArg(argc, args, 0) >> 16) & 0xFFu);
}
FUNCTION_HANDLER(F_ColourGetHue) {
    Value_SetReal(result, Colour_RGBToHSV(ColourArg(argc, args, 0)).hue);
}
FUNCTION_HANDLER(F_ColourGetSaturation) {
    Value_SetReal(result, Colour_RGBToHSV(ColourArg(argc, args, 0)).saturation);
}
FUNCTION_HANDLER(F_ColourGetValue) {
    Value_SetReal(result, Colour_RGBToHSV(ColourArg(argc, args, 0)).value);
}

FUNCTION_HANDLER(F_MergeColour) {
    Value_SetReal(result, Colour_Merge(ColourArg(argc, args, 0), ColourArg(argc, args, 1), Builtin_Float(argc, args, 2)));
}

// The colours convert as ColourArg converts numbers; an amount outside the float range
// takes the handler's reader.
bool FF_MergeColour(QBObjectBase*, const double* args, RValue* result) {
    // Tested before anything is written, so a refusal leaves result as it was for the handler to
    // fill.
    if (!Arg_NumberIsPlainFloat(args[2])) return false;
    Value_InitReal(
        result, Colour_Merge(static_cast<uint32_t>(Arg_NumberToInt32(args[0])),
                             static_cast<uint32_t>(Arg_NumberToInt32(args[1])), static_cast<float>(args[2])));
    return true;
}

FUNCTION_HANDLER(F_DrawGetCirclePrecision) {
    Value_SetReal(result, GR_Draw_Get_Circle_Precision());
}

FUNCTION_HANDLER(F_DrawSetCirclePrecision) {
    GR_Draw_Set_Circle_Precision(Builtin_Int32(argc, args, 0));
}

FUNCTION_HANDLER(F_ShaderEnableCornerId) {
    GR_SetCornerIds(Builtin_Bool(argc, args, 0));
}

FUNCTION_HANDLER(F_DrawEnableSwfAA) {
    // The level is left alone, so turning antialiasing off and on again keeps it.
    g_switches.swfAntiAlias = Builtin_Bool(argc, args, 0);
}

FUNCTION_HANDLER(F_DrawSetSwfAALevel) {
    // A level of 4 is stored as 1 and -0.5 as 0; the getter returns the stored level, not the one
    // passed.
    g_switches.swfAntiAliasLevel = std::clamp(Builtin_Float(argc, args, 0), 0.0f, 1.0f);
}

FUNCTION_HANDLER(F_DrawGetSwfAALevel) {
    Value_SetReal(result, g_switches.swfAntiAliasLevel);
}

FUNCTION_HANDLER(F_DrawEnableSkeletonBlendmodes) {
    Skeleton_SetBlendModes(Builtin_Bool(argc, args, 0));
    // The result is -1 whether the modes were turned on or off; the state itself comes from the
    // getter below.
    Value_SetReal(result, -1.0);
}

FUNCTION_HANDLER(F_DrawGetEnableSkeletonBlendmodes) {
    Value_SetReal(result, Skeleton_GetBlendModes() ? 1.0 : 0.0);
}
