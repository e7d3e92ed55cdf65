// The handlers Graphics_Register adds, shared between the files that define them: draw
// state and colours (function_draw_colour.cpp), shapes and user primitives
// (function_draw_shapes.cpp), text (function_draw_text.cpp), sprites
// (function_draw_sprite.cpp), sprite/font/texture queries (function_graphics_query.cpp) and
// the display switches (function_display.cpp).
#pragma once

#include <cstdint>

#include "function/function_math_args.h"

// Argument readers over one call's list: floats, colours (32-bit integers), booleans,
// integers and texts.
struct ArgList {
    // Comes before args so that ArgList{argc, args} lines up with the order of a handler's own
    // parameters.
    int argc;
    // Borrowed from the call and not owned, so an ArgList should not outlive the handler that made
    // it. The const keeps the readers from changing the caller's values.
    const RValue* args;
    // Single precision: whole numbers above 2^24 are no longer exact, so 16777217 becomes
    // 16777216. Packed 32-bit values belong in C or I.
    float F(int i) const { return Builtin_Float(argc, args, i); }
    // The cast keeps the bit pattern, so a script's -1 arrives as 0xFFFFFFFF and not as an error.
    uint32_t C(int i) const { return static_cast<uint32_t>(Builtin_Int32(argc, args, i)); }
    bool B(int i) const { return Builtin_Bool(argc, args, i); }
    // Reads through the same function as C but keeps the sign, for arguments where a negative
    // value has a meaning.
    int32_t I(int i) const { return Builtin_Int32(argc, args, i); }
    // Hands out a bare pointer that the caller does not own; copy the text if it is needed after
    // the call.
    const char* S(int i) const { return Builtin_String(argc, args, i); }
};

// texture_global_scale's store (a positive power of two).
void Graphics_SetTextureGlobalScale(int32_t scale);

// One signature for all handlers, so that a row can name any of them. A handler is not told which
// built-in name was used, which is why both colour spellings can share one. The order of the
// declarations is free; only the row tables fix an order. The macro is undefined at the end to
// keep its name out of the including files.
#define GRAPHICS_HANDLER(name) void name(RValue* result, QBObjectBase* self, QBObjectBase* other, int argc, RValue* args)

// ---- Display and window ---------------------------------------------------------------
GRAPHICS_HANDLER(F_DisplayGetFrequency);
// Placing the window and the mouse (function_graphics_window_place.cpp).
GRAPHICS_HANDLER(F_DisplayMouseGetX);
GRAPHICS_HANDLER(F_DisplayMouseGetY);
GRAPHICS_HANDLER(F_DisplayMouseSet);
GRAPHICS_HANDLER(F_WindowSetPosition);
GRAPHICS_HANDLER(F_WindowSetSize);
GRAPHICS_HANDLER(F_WindowSetRectangle);
GRAPHICS_HANDLER(F_WindowCenter);
GRAPHICS_HANDLER(F_WindowGetX);
GRAPHICS_HANDLER(F_WindowGetY);
GRAPHICS_HANDLER(F_WindowGetVisibleRects);
GRAPHICS_HANDLER(F_WindowMouseSet);
// Seven rows share it, among them two setters, display_set_windows_alternate_sync and
// display_set_ui_visibility, which also answer 0.
GRAPHICS_HANDLER(F_ReturnZero);  // the built-ins that answer 0 and read nothing
// Shared by eight rows, window_set_visible and window_default among them. Giving it an effect
// would change all of them at once.
GRAPHICS_HANDLER(F_Nothing);     // the built-ins that do nothing
GRAPHICS_HANDLER(F_DrawEnableDrawevent);
GRAPHICS_HANDLER(F_DisplaySetTimingMethod);
GRAPHICS_HANDLER(F_DisplayGetTimingMethod);
GRAPHICS_HANDLER(F_DisplaySetSleepMargin);
GRAPHICS_HANDLER(F_DisplayGetSleepMargin);
GRAPHICS_HANDLER(F_WindowGetVisible);
GRAPHICS_HANDLER(F_WindowSetCaption);
GRAPHICS_HANDLER(F_WindowGetCaption);
GRAPHICS_HANDLER(F_WindowSetCursor);
GRAPHICS_HANDLER(F_WindowGetCursor);
GRAPHICS_HANDLER(F_WindowGetColour);
GRAPHICS_HANDLER(F_WindowSetMinWidth);
GRAPHICS_HANDLER(F_WindowSetMaxWidth);
GRAPHICS_HANDLER(F_WindowSetMinHeight);
GRAPHICS_HANDLER(F_WindowSetMaxHeight);
GRAPHICS_HANDLER(F_WindowGetWidth);
GRAPHICS_HANDLER(F_WindowGetHeight);
GRAPHICS_HANDLER(F_WindowMouseGetX);
GRAPHICS_HANDLER(F_WindowMouseGetY);
GRAPHICS_HANDLER(F_WindowViewMouseGetX);
GRAPHICS_HANDLER(F_WindowViewMouseGetY);
GRAPHICS_HANDLER(F_WindowViewsMouseGetX);
GRAPHICS_HANDLER(F_WindowViewsMouseGetY);

// ---- Draw state and colours -----------------------------------------------------------
GRAPHICS_HANDLER(F_DrawGetpixel);
GRAPHICS_HANDLER(F_DrawGetpixelExt);
GRAPHICS_HANDLER(F_DrawSetColour);
GRAPHICS_HANDLER(F_DrawSetAlpha);
GRAPHICS_HANDLER(F_DrawGetColour);
GRAPHICS_HANDLER(F_DrawGetAlpha);
GRAPHICS_HANDLER(F_MakeColourRGB);
GRAPHICS_HANDLER(F_MakeColourHSV);
GRAPHICS_HANDLER(F_ColourGetRed);
GRAPHICS_HANDLER(F_ColourGetGreen);
GRAPHICS_HANDLER(F_ColourGetBlue);
GRAPHICS_HANDLER(F_ColourGetHue);
GRAPHICS_HANDLER(F_ColourGetSaturation);
GRAPHICS_HANDLER(F_ColourGetValue);
GRAPHICS_HANDLER(F_MergeColour);
// Gets plain doubles and no argc, so it cannot check the count: the caller must supply the three
// values that the merge_colour row states. A change to the merging has to be made in both forms.
bool FF_MergeColour(QBObjectBase* self, const double* args, RValue* result);  // its fast form
GRAPHICS_HANDLER(F_DrawGetCirclePrecision);
GRAPHICS_HANDLER(F_DrawSetCirclePrecision);
GRAPHICS_HANDLER(F_ShaderEnableCornerId);
GRAPHICS_HANDLER(F_DrawEnableSwfAA);
// The level is kept in 0..1 and read back by the drawing side through Graphics_SwfAntiAliasLevel.
GRAPHICS_HANDLER(F_DrawSetSwfAALevel);
GRAPHICS_HANDLER(F_DrawGetSwfAALevel);
GRAPHICS_HANDLER(F_DrawEnableSkeletonBlendmodes);
GRAPHICS_HANDLER(F_DrawGetEnableSkeletonBlendmodes);

// ---- Clearing, shapes and user primitives ---------------------------------------------
GRAPHICS_HANDLER(F_DrawClear);
GRAPHICS_HANDLER(F_DrawClearAlpha);
GRAPHICS_HANDLER(F_DrawPoint);
GRAPHICS_HANDLER(F_DrawLine);
GRAPHICS_HANDLER(F_DrawLineWidth);
GRAPHICS_HANDLER(F_DrawRectangle);
GRAPHICS_HANDLER(F_DrawRoundrect);
GRAPHICS_HANDLER(F_DrawRoundrectExt);
GRAPHICS_HANDLER(F_DrawTriangle);
GRAPHICS_HANDLER(F_DrawCircle);
GRAPHICS_HANDLER(F_DrawEllipse);
GRAPHICS_HANDLER(F_DrawArrow);
GRAPHICS_HANDLER(F_DrawButton);
GRAPHICS_HANDLER(F_DrawHealthbar);
// From here on the coloured forms, which take the plain form's arguments plus colours: 2 become 3
// for a point, 5 become 9 for a rectangle.
GRAPHICS_HANDLER(F_DrawPointColour);
GRAPHICS_HANDLER(F_DrawLineColour);
GRAPHICS_HANDLER(F_DrawLineWidthColour);
GRAPHICS_HANDLER(F_DrawRectangleColour);
GRAPHICS_HANDLER(F_DrawRoundrectColour);
GRAPHICS_HANDLER(F_DrawRoundrectColourExt);
GRAPHICS_HANDLER(F_DrawTriangleColour);
GRAPHICS_HANDLER(F_DrawCircleColour);
GRAPHICS_HANDLER(F_DrawEllipseColour);
// Begin, the vertex calls and End are separate built-ins, and no parameter links them, so the
// primitive being built has to live in state outside the handlers.
GRAPHICS_HANDLER(F_DrawPrimitiveBegin);
GRAPHICS_HANDLER(F_DrawPrimitiveBeginTexture);
GRAPHICS_HANDLER(F_DrawPrimitiveEnd);
GRAPHICS_HANDLER(F_DrawVertex);
GRAPHICS_HANDLER(F_DrawVertexColour);
// Takes four arguments, as F_DrawVertexColour does, but the last two are texture coordinates here
// and a colour with its alpha there.
GRAPHICS_HANDLER(F_DrawVertexTexture);
GRAPHICS_HANDLER(F_DrawVertexTextureColour);

// ---- Queries ----------------------------------------------------------------------------
GRAPHICS_HANDLER(F_SpriteGetUVs);
GRAPHICS_HANDLER(F_FontGetUVs);
GRAPHICS_HANDLER(F_FontGetInfo);
GRAPHICS_HANDLER(F_FontCacheGlyph);
GRAPHICS_HANDLER(F_SpriteGetTexture);
GRAPHICS_HANDLER(F_SpriteGetInfo);
GRAPHICS_HANDLER(F_FontGetTexture);
GRAPHICS_HANDLER(F_FontEnableSdf);
GRAPHICS_HANDLER(F_FontGetSdfEnabled);
GRAPHICS_HANDLER(F_FontSdfSpread);
GRAPHICS_HANDLER(F_FontGetSdfSpread);
GRAPHICS_HANDLER(F_TextureGetWidth);
GRAPHICS_HANDLER(F_TextureGetHeight);
GRAPHICS_HANDLER(F_TexturePreload);
GRAPHICS_HANDLER(F_TextureSetPriority);
// Whatever it passes to Graphics_SetTextureGlobalScale has to be a positive power of two: 1, 2 or
// 4, but not 0 or 3.
GRAPHICS_HANDLER(F_TextureGlobalScale);
GRAPHICS_HANDLER(F_TextureGetUVs);

// ---- Font, alignment and text -----------------------------------------------------------
GRAPHICS_HANDLER(F_DrawGetFont);
GRAPHICS_HANDLER(F_DrawSetFont);
GRAPHICS_HANDLER(F_DrawGetHalign);
GRAPHICS_HANDLER(F_DrawSetHalign);
GRAPHICS_HANDLER(F_DrawGetValign);
GRAPHICS_HANDLER(F_DrawSetValign);
GRAPHICS_HANDLER(F_StringWidth);
GRAPHICS_HANDLER(F_StringHeight);
GRAPHICS_HANDLER(F_StringWidthExt);
GRAPHICS_HANDLER(F_StringHeightExt);
GRAPHICS_HANDLER(F_DrawText);
GRAPHICS_HANDLER(F_DrawTextExt);
GRAPHICS_HANDLER(F_DrawTextTransformed);
GRAPHICS_HANDLER(F_DrawTextExtTransformed);
GRAPHICS_HANDLER(F_DrawTextColour);
GRAPHICS_HANDLER(F_DrawTextTransformedColour);
GRAPHICS_HANDLER(F_DrawTextExtColour);
GRAPHICS_HANDLER(F_DrawTextExtTransformedColour);

// ---- Sprite drawing ---------------------------------------------------------------------
GRAPHICS_HANDLER(F_DrawSelf);
// The built-in takes no arguments, so what to draw comes from self alone, here as in F_DrawSelf.
bool FF_DrawSelf(QBObjectBase* self, const double* args, RValue* result);  // its fast form
GRAPHICS_HANDLER(F_DrawSprite);
GRAPHICS_HANDLER(F_DrawSpriteExt);
GRAPHICS_HANDLER(F_DrawSpriteStretched);
GRAPHICS_HANDLER(F_DrawSpriteStretchedExt);
GRAPHICS_HANDLER(F_DrawSpritePart);
GRAPHICS_HANDLER(F_DrawSpritePartExt);
GRAPHICS_HANDLER(F_DrawSpriteTiled);
GRAPHICS_HANDLER(F_DrawSpriteTiledExt);
// Has the longest argument list of the graphics rows, 16 values, so the index given to each
// ArgList reader needs particular care.
GRAPHICS_HANDLER(F_DrawSpriteGeneral);
GRAPHICS_HANDLER(F_DrawSpritePos);

#undef GRAPHICS_HANDLER
