// The drawing state that every immediate-mode shape, sprite and text reads: the packed
// draw colour and its alpha byte, the one-pixel offsets added to shape coordinates, the
// depth new vertices get, the circle table, and the corner colours of quads.
//
// Main thread only.
#pragma once

#include <cstdint>

struct DrawState {
    uint32_t colour = 0xFF000000u;  // packed: alpha << 24 | 0xBBGGRR
    int32_t alpha = 255;            // the alpha byte, 0..255
    float xOffset = 1.0f;           // added to shape coordinates as each shape says
    float yOffset = 1.0f;
    float depth = 0.0f;     // z of every vertex drawn
    bool cornerId = false;  // quads code their corner in the colours' low bits
};

// The current drawing state (read and written in place).
DrawState& Draw_State();
// The packed draw colour, as vertices carry it.
uint32_t Draw_PackedColour();

// draw colour := alpha << 24 | colour & 0xFFFFFF.
void GR_Draw_Set_Colour(uint32_t colour);
// alpha byte := trunc(clamp(alpha, 0, 1) x 255); the colour's top byte follows it.
void GR_Draw_Set_Alpha(float alpha);
float GR_Draw_Get_Alpha();
uint32_t GR_Draw_Get_Colour();
// A colour packed with the current alpha byte.
uint32_t GR_Draw_WithAlpha(uint32_t colour);

// The sides of a full circle: max(n, 4) rounded down to a multiple of 4, at most 64.
void GR_Draw_Set_Circle_Precision(int32_t n);
int32_t GR_Draw_Get_Circle_Precision();
// Precision 24 and its table; run once at start-up (drawing works before it too).
void GR_InitCircleTable();
// cos and sin of entry i (0..precision) of the circle table.
float GR_Circle_Cos(int32_t i);
float GR_Circle_Sin(int32_t i);

// The four packed corner colours of a quad drawn in colour at alpha (0..1): all alike,
// or with the corner id in bit 0 of red and of blue when the corner-id switch is on. The
// block is shared and overwritten by the next call.
const uint32_t* GR_Get_Vertex_Colours(uint32_t colour, float alpha);

int32_t GR_Colour_Get_Red(uint32_t colour);
int32_t GR_Colour_Get_Green(uint32_t colour);
int32_t GR_Colour_Get_Blue(uint32_t colour);
// r + g x 256 + b x 65536, unmasked.
int32_t GR_Make_Colour_RGB(int32_t r, int32_t g, int32_t b);
// The low byte of each.
int32_t GR_Make_Colour_RGB_Bytes(int32_t r, int32_t g, int32_t b);

// Back to the start-up state (colour, alpha, offsets, precision, corner ids).
void GR_ResetDrawColourState();
