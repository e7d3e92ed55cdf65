// The built-in shapes of immediate drawing: points, lines, wide lines, rectangles, rounded
// rectangles, triangles, ellipses and circles, arrows, buttons and health bars, each
// turned into vertices written straight into the vertex batch in the draw state's colour,
// alpha, offsets and depth; and the clears of the render target.
//
// Main thread only.
#pragma once

#include <cstdint>

void GR_Draw_Point(float x, float y);
void GR_Draw_Point_Colour(float x, float y, uint32_t colour);
void GR_Draw_Line(float x1, float y1, float x2, float y2);
void GR_Draw_Line_Colour(float x1, float y1, float x2, float y2, uint32_t colour1, uint32_t colour2);
// A quad of the given width along the segment; nothing for a zero-length segment.
void GR_Draw_Line_Width(float x1, float y1, float x2, float y2, float width);
void GR_Draw_Line_Width_Colour(float x1, float y1, float x2, float y2, float width, uint32_t colour1,
                               uint32_t colour2);

// Colours of the _Colour forms are script colours (24-bit), packed with the draw alpha.
void GR_Draw_Rectangle(float x1, float y1, float x2, float y2, bool outline);
void GR_Draw_Rectangle_Colour(float x1, float y1, float x2, float y2, uint32_t colour1, uint32_t colour2,
                              uint32_t colour3, uint32_t colour4, bool outline);
// The radii are the corners' full sizes (each arc's radius is half of it).
void GR_Draw_RoundRect(float x1, float y1, float x2, float y2, float radiusX, float radiusY, bool outline);
void GR_Draw_RoundRect_Colour(float x1, float y1, float x2, float y2, float radiusX, float radiusY,
                              uint32_t centre, uint32_t edge, bool outline);
void GR_Emit_RoundRect(float left, float top, float right, float bottom, float radiusX, float radiusY,
                       uint32_t centre, uint32_t edge, bool outline);
void GR_Draw_Triangle(float x1, float y1, float x2, float y2, float x3, float y3, bool outline);
void GR_Draw_Triangle_Colour(float x1, float y1, float x2, float y2, float x3, float y3, uint32_t colour1,
                             uint32_t colour2, uint32_t colour3, bool outline);
void GR_Draw_Circle(float x, float y, float radius, bool outline);
void GR_Draw_Circle_Colour(float x, float y, float radius, uint32_t centre, uint32_t edge, bool outline);
void GR_Draw_Ellipse(float x1, float y1, float x2, float y2, bool outline);
void GR_Draw_Ellipse_Colour(float x1, float y1, float x2, float y2, uint32_t centre, uint32_t edge,
                            bool outline);
// Packed colours, as the vertices carry them.
void GR_Emit_Ellipse(float x1, float y1, float x2, float y2, uint32_t centre, uint32_t edge, bool outline);
void GR_Draw_Arrow(float x1, float y1, float x2, float y2, float size);
// Raised when up is exactly 1, sunk otherwise.
void GR_Draw_Button(float x1, float y1, float x2, float y2, double up);
// direction 1 grows from the right, 2 from the top, 3 from the bottom, else from the left.
void GR_Draw_Healthbar(float x1, float y1, float x2, float y2, float amount, uint32_t backColour,
                       uint32_t minColour, uint32_t midColour, uint32_t maxColour, int32_t direction,
                       bool showBack, bool showBorder);

// Flushes the batch and clears colour (packed), depth 1 and stencil 0.
void GR_Draw_Clear(uint32_t colour);
void GR_Draw_Clear_Alpha(uint32_t colour, float alpha);
