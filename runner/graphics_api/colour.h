// Colours (red in bits 0-7, green 8-15, blue 16-23, alpha 24-31 when packed): alpha
// packing, hue/saturation/value on 0..255 scales, merging, the three-byte BGR record; and
// the eight lights the built-in shaders' lit path reads.
//
// Main thread only.
#pragma once

#include <cstdint>

struct ColourHSV {
    float hue = 0, saturation = 0, value = 0;  // 0..255 each (hue 255 = 360 degrees)
};
struct ColourBGR {
    uint8_t blue = 0, green = 0, red = 0;
};

uint32_t Colour_WithAlpha(uint32_t colour, uint32_t alpha);
// trunc(clamp(alpha, 0, 1) x 255).
int32_t Colour_AlphaToByte(float alpha);
ColourHSV Colour_RGBToHSV(uint32_t colour);
ColourHSV Colour_MakeHSV(float hue, float saturation, float value);
uint32_t Colour_HSVToRGB(const ColourHSV& hsv);
// a x (1 - amount) + b x amount per channel, rounded to even; amount is not clamped.
uint32_t Colour_Merge(uint32_t a, uint32_t b, float amount);
ColourBGR Colour_MakeBGR(uint8_t red, uint8_t green, uint8_t blue);
uint32_t Colour_FromBGR(const ColourBGR& bgr);

// The light table.
struct LightTable {
    int32_t kind[8] = {};  // 0 directional, 1 point
    float vector[8][3] = {};
    float range[8] = {};
    bool enabled[8] = {};
    float colour[8][4] = {};
    float ambient[4] = {};
};
const LightTable& GR_Light_Table();
// Each ignores an index outside 0..7 and marks the lights changed for the next draw.
void GR_Light_DefineDirection(int32_t index, float x, float y, float z, uint32_t colour);
void GR_Light_DefinePoint(int32_t index, float x, float y, float z, float range, uint32_t colour);
void GR_Light_Enable(int32_t index, bool enabled);
void GR_Light_SetAmbient(uint32_t colour);
