#include "graphics_api/colour.h"

#include <algorithm>
#include <cmath>

#include "graphics_api/state_manager.h"

uint32_t Colour_WithAlpha(uint32_t colour, uint32_t alpha) {
    return (alpha << 24) | (colour & 0xFFFFFF);
}

int32_t Colour_AlphaToByte(float alpha) {
    return static_cast<int32_t>(std::clamp(alpha, 0.0f, 1.0f) * 255.0f);
}

static float Clamp255(float v) {
    return std::clamp(v, 0.0f, 255.0f);
}

ColourHSV Colour_RGBToHSV(uint32_t colour) {
    const float r = static_cast<float>(colour & 0xFF) / 255.0f;
    const float g = static_cast<float>((colour >> 8) & 0xFF) / 255.0f;
    const float b = static_cast<float>((colour >> 16) & 0xFF) / 255.0f;
    const float max = std::max({r, g, b}), min = std::min({r, g, b}), delta = max - min;
    float hue = 0.0f, saturation = 0.0f;
    if (max != 0.0f) saturation = delta / max;
    if (saturation != 0.0f) {
        if (r != max) {
            hue = g != max ? (r - g) * 60.0f / delta + 240.0f : (b - r) * 60.0f / delta + 120.0f;
        } else {
            hue = (g - b) * 60.0f / delta;
        }
        if (hue < 0.0f) hue += 360.0f;
    }
    return {Clamp255(hue * 255.0f / 360.0f), Clamp255(saturation * 255.0f), Clamp255(max * 255.0f)};
}

ColourHSV Colour_MakeHSV(float hue, float saturation, float value) {
    return {Clamp255(hue), Clamp255(saturation), Clamp255(value)};
}

static uint32_t Channel(float v) {
    const float scaled = std::trunc(v * 255.0f + 0.5f);
    if (scaled > 254.0f) return 255;
    return scaled < 0.0f ? 0 : static_cast<uint32_t>(scaled);
}

uint32_t Colour_HSVToRGB(const ColourHSV& hsv) {
    float h = hsv.hue * 360.0f / 255.0f;
    if (h == 360.0f) h = 0.0f;
    const float s = hsv.saturation / 255.0f, v = hsv.value / 255.0f;
    float r = v, g = v, b = v;
    if (s != 0.0f) {
        const int i = static_cast<int>(h / 60.0f);
        const float f = h / 60.0f - static_cast<float>(i);
        const float p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
        switch (i) {
            case 0:
                r = v, g = t, b = p;
                break;
            case 1:
                r = q, g = v, b = p;
                break;
            case 2:
                r = p, g = v, b = t;
                break;
            case 3:
                r = p, g = q, b = v;
                break;
            case 4:
                r = t, g = p, b = v;
                break;
            default:
                r = v, g = p, b = q;
                break;
        }
    }
    return Channel(b) << 16 | Channel(g) << 8 | Channel(r);
}

namespace {

// nearbyint(v) as an integer. A value in [0, 2^23) is rounded by adding 2^23, where a float's
// step is 1, so the addition rounds it to a whole number in the current rounding mode as
// nearbyint does, and taking 2^23 off again is exact; that is the usual case (channels
// mixed by an amount in [0, 1]) and calls nothing. Anything else takes nearbyint itself.
int64_t RoundChannel(float v) {
    constexpr float kWhole = 8388608.0f;  // 2^23
    if (v >= 0.0f && v < kWhole) [[likely]] {
        // Not an identity in IEEE arithmetic, so the compiler keeps both steps.
        return static_cast<int64_t>((v + kWhole) - kWhole);
    }
    return static_cast<int64_t>(std::nearbyint(v));
}

}  // namespace

uint32_t Colour_Merge(uint32_t a, uint32_t b, float amount) {
    uint32_t out = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        const float ca = static_cast<float>((a >> shift) & 0xFF),
                    cb = static_cast<float>((b >> shift) & 0xFF);
        const float mixed = ca * (1.0f - amount) + cb * amount;
        const int64_t channel = RoundChannel(mixed);  // ties to even
        out |= (static_cast<uint32_t>(channel) & 0xFF) << shift;
    }
    return out;
}

ColourBGR Colour_MakeBGR(uint8_t red, uint8_t green, uint8_t blue) {
    return {blue, green, red};
}

uint32_t Colour_FromBGR(const ColourBGR& bgr) {
    return static_cast<uint32_t>(bgr.blue) << 16 | static_cast<uint32_t>(bgr.green) << 8 | bgr.red;
}

static LightTable& Lights() {
    static LightTable table;
    return table;
}

const LightTable& GR_Light_Table() {
    return Lights();
}

static void ToFloats(uint32_t colour, float* out) {
    out[0] = static_cast<float>(colour & 0xFF) / 255.0f;
    out[1] = static_cast<float>((colour >> 8) & 0xFF) / 255.0f;
    out[2] = static_cast<float>((colour >> 16) & 0xFF) / 255.0f;
    out[3] = 1.0f;
}

static void Define(int32_t index, int32_t kind, float x, float y, float z, uint32_t colour) {
    LightTable& t = Lights();
    t.kind[index] = kind;
    t.vector[index][0] = x, t.vector[index][1] = y, t.vector[index][2] = z;
    ToFloats(colour, t.colour[index]);
    D3DStateManager_Get().dirty |= D3DSM_LIGHTS;
}

void GR_Light_DefineDirection(int32_t index, float x, float y, float z, uint32_t colour) {
    if (index < 0 || index > 7) return;
    Define(index, 0, x, y, z, colour);
}

void GR_Light_DefinePoint(int32_t index, float x, float y, float z, float range, uint32_t colour) {
    if (index < 0 || index > 7) return;
    Lights().range[index] = range;
    Define(index, 1, x, y, z, colour);
}

void GR_Light_Enable(int32_t index, bool enabled) {
    if (index < 0 || index > 7) return;
    Lights().enabled[index] = enabled;
    D3DStateManager_Get().dirty |= D3DSM_LIGHTS;
}

void GR_Light_SetAmbient(uint32_t colour) {
    ToFloats(colour, Lights().ambient);
    D3DStateManager_Get().dirty |= D3DSM_LIGHTS;
}
