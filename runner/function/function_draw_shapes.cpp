// The clearing, shape and user-primitive built-ins: coordinates, sizes and widths are read
// as floats, colours as integers, outlines as booleans (two read a float: true above 0).
#include <cstdint>

#include "code/script_error.h"
#include "code/value.h"
#include "function/function_graphics_handlers.h"
#include "graphics/draw_primitive.h"
#include "graphics/draw_shapes.h"
#include "graphics/texture_ref.h"
#include "graphics_api/colour.h"

namespace {

// The corner radius, in both directions, for the two rounded rectangles that take none from the
// script. The Ext forms read the radii from arguments 4 and 5, which moves their later arguments
// up by two.
constexpr float kDefaultRadius = 10.0f;

}  // namespace

FUNCTION_HANDLER(F_DrawClear) {
    // The script supplies no alpha here, so the top byte is set to 0xFF; draw_clear_alpha's
    // handler below passes its alpha as a separate float.
    GR_Draw_Clear(Colour_WithAlpha(ArgList{argc, args}.C(0), 0xFF));
}

FUNCTION_HANDLER(F_DrawClearAlpha) {
    const ArgList a{argc, args};
    GR_Draw_Clear_Alpha(a.C(0), a.F(1));
}

FUNCTION_HANDLER(F_DrawPoint) {
    const ArgList a{argc, args};
    GR_Draw_Point(a.F(0), a.F(1));
}

FUNCTION_HANDLER(F_DrawPointColour) {
    const ArgList a{argc, args};
    GR_Draw_Point_Colour(a.F(0), a.F(1), a.C(2));
}

FUNCTION_HANDLER(F_DrawLine) {
    const ArgList a{argc, args};
    GR_Draw_Line(a.F(0), a.F(1), a.F(2), a.F(3));
}

FUNCTION_HANDLER(F_DrawLineColour) {
    const ArgList a{argc, args};
    GR_Draw_Line_Colour(a.F(0), a.F(1), a.F(2), a.F(3), a.C(4), a.C(5));
}

FUNCTION_HANDLER(F_DrawLineWidth) {
    const ArgList a{argc, args};
    GR_Draw_Line_Width(a.F(0), a.F(1), a.F(2), a.F(3), a.F(4));
}

FUNCTION_HANDLER(F_DrawLineWidthColour) {
    const ArgList a{argc, args};
    // The width takes argument 4, so the colours sit one place later than in the plain coloured
    // line.
    GR_Draw_Line_Width_Colour(a.F(0), a.F(1), a.F(2), a.F(3), a.F(4), a.C(5), a.C(6));
}

FUNCTION_HANDLER(F_DrawRectangle) {
    const ArgList a{argc, args};
    GR_Draw_Rectangle(a.F(0), a.F(1), a.F(2), a.F(3), a.B(4));
}

FUNCTION_HANDLER(F_DrawRectangleColour) {
    const ArgList a{argc, args};
    GR_Draw_Rectangle_Colour(a.F(0), a.F(1), a.F(2), a.F(3), a.C(4), a.C(5), a.C(6), a.C(7), a.B(8));
}

FUNCTION_HANDLER(F_DrawRoundrect) {
    const ArgList a{argc, args};
    GR_Draw_RoundRect(a.F(0), a.F(1), a.F(2), a.F(3), kDefaultRadius, kDefaultRadius, a.B(4));
}

FUNCTION_HANDLER(F_DrawRoundrectExt) {
    const ArgList a{argc, args};
    // Compared as a float, so 0.3 counts as true and -1 as false. The coloured form reads its
    // outline with a.B instead, so the two need not agree on such values.
    GR_Draw_RoundRect(a.F(0), a.F(1), a.F(2), a.F(3), a.F(4), a.F(5), a.F(6) > 0.0f);
}

FUNCTION_HANDLER(F_DrawRoundrectColour) {
    const ArgList a{argc, args};
    GR_Draw_RoundRect_Colour(a.F(0), a.F(1), a.F(2), a.F(3), kDefaultRadius, kDefaultRadius, a.C(4), a.C(5),
                             a.B(6));
}

FUNCTION_HANDLER(F_DrawRoundrectColourExt) {
    const ArgList a{argc, args};
    GR_Draw_RoundRect_Colour(a.F(0), a.F(1), a.F(2), a.F(3), a.F(4), a.F(5), a.C(6), a.C(7), a.B(8));
}

FUNCTION_HANDLER(F_DrawTriangle) {
    const ArgList a{argc, args};
    // The same test above 0 as in the extended rounded rectangle, on argument 6 after the three
    // corner points.
    GR_Draw_Triangle(a.F(0), a.F(1), a.F(2), a.F(3), a.F(4), a.F(5), a.F(6) > 0.0f);
}

FUNCTION_HANDLER(F_DrawTriangleColour) {
    const ArgList a{argc, args};
    GR_Draw_Triangle_Colour(a.F(0), a.F(1), a.F(2), a.F(3), a.F(4), a.F(5), a.C(6), a.C(7), a.C(8), a.B(9));
}

FUNCTION_HANDLER(F_DrawCircle) {
    const ArgList a{argc, args};
    GR_Draw_Circle(a.F(0), a.F(1), a.F(2), a.B(3));
}

FUNCTION_HANDLER(F_DrawCircleColour) {
    const ArgList a{argc, args};
    GR_Draw_Circle_Colour(a.F(0), a.F(1), a.F(2), a.C(3), a.C(4), a.B(5));
}

FUNCTION_HANDLER(F_DrawEllipse) {
    const ArgList a{argc, args};
    GR_Draw_Ellipse(a.F(0), a.F(1), a.F(2), a.F(3), a.B(4));
}

FUNCTION_HANDLER(F_DrawEllipseColour) {
    const ArgList a{argc, args};
    GR_Draw_Ellipse_Colour(a.F(0), a.F(1), a.F(2), a.F(3), a.C(4), a.C(5), a.B(6));
}

FUNCTION_HANDLER(F_DrawArrow) {
    const ArgList a{argc, args};
    GR_Draw_Arrow(a.F(0), a.F(1), a.F(2), a.F(3), a.F(4));
}

FUNCTION_HANDLER(F_DrawButton) {
    const ArgList a{argc, args};
    // The draw call takes the button's state as a number, hence 1.0 or 0.0 for the boolean.
    GR_Draw_Button(a.F(0), a.F(1), a.F(2), a.F(3), a.B(4) ? 1.0 : 0.0);
}

FUNCTION_HANDLER(F_DrawHealthbar) {
    const ArgList a{argc, args};
    // Held in locals because each is used twice: as an end colour and in the blend.
    const uint32_t minColour = a.C(6), maxColour = a.C(7);
    // The script gives only the two end colours; the middle one is their blend at 0.5, passed
    // between them in the order minimum, middle, maximum.
    GR_Draw_Healthbar(a.F(0), a.F(1), a.F(2), a.F(3), a.F(4), a.C(5), minColour,
                      Colour_Merge(minColour, maxColour, 0.5f), maxColour, a.I(8), a.B(9), a.B(10));
}

FUNCTION_HANDLER(F_DrawPrimitiveBegin) {
    // A texture of -1 means untextured, as in the None and Invalid cases of the textured form.
    GR_Primitive_Begin(ArgList{argc, args}.I(0), -1);
}

// The texture goes through the one texture rule: an id in use, a live page entry, or -1;
// anything else is refused as an illegal texture (the primitive is begun untextured when
// errors are trapped) and never followed as an address.
FUNCTION_HANDLER(F_DrawPrimitiveBeginTexture) {
    const ArgList a{argc, args};
    const int32_t type = a.I(0);
    // Located without converting it, since it may hold a pointer or a number; read as a 32-bit
    // integer, a pointer would be cut short on a 64-bit build.
    const BuiltinArgRef ref = Builtin_ArgRef(argc, args, 1);
    const TextureRef texture = TextureRef_Resolve(Arg_GetPtrOrNumber(ref.list, ref.index));
    // Each case begins a primitive, so the vertex and end calls that follow in the script have one
    // to work on.
    switch (texture.kind) {
        case TextureRefKind::None:
            GR_Primitive_Begin(type, -1);
            return;
        case TextureRefKind::Texture:
            GR_Primitive_Begin(type, texture.texture);
            return;
        case TextureRefKind::PageEntry:
            // A page entry is not a texture id, so it has a begin call of its own.
            GR_Primitive_BeginEntry(type, texture.entry);
            return;
        case TextureRefKind::Invalid:
            // Begun before the error is raised: if the script carries on after the error, its
            // vertices still go into a primitive of this type.
            GR_Primitive_Begin(type, -1);
            Runtime_Error("Illegal texture supplied.");
            return;
    }
}

FUNCTION_HANDLER(F_DrawPrimitiveEnd) {
    // The graphics layer holds the primitive between script calls, so the begin, vertex and end
    // handlers depend on being called in that order.
    GR_Primitive_End();
}

FUNCTION_HANDLER(F_DrawVertex) {
    const ArgList a{argc, args};
    GR_Primitive_Vertex(a.F(0), a.F(1));
}

FUNCTION_HANDLER(F_DrawVertexColour) {
    const ArgList a{argc, args};
    // The colour and the float after it are arguments 2 and 3 here, but 4 and 5 in the textured
    // form, where the texture coordinates come between.
    GR_Primitive_Vertex_Colour(a.F(0), a.F(1), a.C(2), a.F(3));
}

FUNCTION_HANDLER(F_DrawVertexTexture) {
    const ArgList a{argc, args};
    GR_Primitive_Vertex_Texture(a.F(0), a.F(1), a.F(2), a.F(3));
}

FUNCTION_HANDLER(F_DrawVertexTextureColour) {
    const ArgList a{argc, args};
    GR_Primitive_Vertex_Texture_Colour(a.F(0), a.F(1), a.F(2), a.F(3), a.C(4), a.F(5));
}
