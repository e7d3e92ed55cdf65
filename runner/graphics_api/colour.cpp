/*
 * Converts packed colours to and from hue, saturation and value, blends them, and keeps the table
 * of eight lights plus the ambient colour. The colour functions are pure arithmetic on their
 * arguments. The light setters share one static table, and each accepted change also sets
 * D3DSM_LIGHTS in the state manager's dirty bits, while readers get the table as a const
 * reference.
 */
#include "graphics_api/colour.h"

#include <algorithm>
#include <cmath>

#include "graphics_api/state_manager.h"

// Only the low eight bits of alpha survive the shift, so 256 gives 0.
uint32_t Colour_WithAlpha(uint32_t colour, uint32_t alpha) {
    return (alpha << 24) | (colour & 0xFFFFFF);
}

// The cast truncates, so 0.5 gives 127 and nothing below 1.0 reaches 255.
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
    // Greys and black stop here with hue 0, which also keeps a zero delta out of the divisions.
    if (saturation != 0.0f) {
        if (r != max) {
            // The largest channel picks the centre of the hue range: red 0, green 120, blue 240
            // degrees. Pure blue gives 240, returned as 240 x 255 / 360 = 170.
            hue = g != max ? (r - g) * 60.0f / delta + 240.0f : (b - r) * 60.0f / delta + 120.0f;
        } else {
            hue = (g - b) * 60.0f / delta;
        }
        // With red largest and blue above green the hue is negative: magenta gives -60, which
        // becomes 300.
        if (hue < 0.0f) hue += 360.0f;
    }
    return {Clamp255(hue * 255.0f / 360.0f), Clamp255(saturation * 255.0f), Clamp255(max * 255.0f)};
}

ColourHSV Colour_MakeHSV(float hue, float saturation, float value) {
    return {Clamp255(hue), Clamp255(saturation), Clamp255(value)};
}

static uint32_t Channel(float v) {
    const float scaled = std::trunc(v * 255.0f + 0.5f);
    // Both bounds are tested while the value is still a float, because converting one outside the
    // integer's range is undefined.
    if (scaled > 254.0f) return 255;
    return scaled < 0.0f ? 0 : static_cast<uint32_t>(scaled);
}

uint32_t Colour_HSVToRGB(const ColourHSV& hsv) {
    float h = hsv.hue * 360.0f / 255.0f;
    // Hue 255 is the same red as hue 0. Left at 360 it would be sector 6 with f 0, and the default
    // case would return magenta.
    if (h == 360.0f) h = 0.0f;
    const float s = hsv.saturation / 255.0f, v = hsv.value / 255.0f;
    float r = v, g = v, b = v;
    if (s != 0.0f) {
        const int i = static_cast<int>(h / 60.0f);
        const float f = h / 60.0f - static_cast<float>(i);
        // Within a 60-degree sector p is the lowest channel, q the falling one and t the rising
        // one. Hue 42.5 is 60 degrees: sector 1, f 0, so q equals v and full saturation gives
        // yellow.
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

constexpr float kWhole = 8388608.0f;  // 2^23: from there on a float's step is 1

// nearbyint(v) as an integer for v in [0, 2^23): adding 2^23 rounds v to a whole number in
// the current rounding mode as nearbyint does, and taking 2^23 off again is exact. (Not an
// identity in IEEE arithmetic, so the compiler keeps both steps.)
int64_t RoundSmall(float v) {
    return static_cast<int64_t>((v + kWhole) - kWhole);
}

float Mix(uint32_t a, uint32_t b, int shift, float amount) {
    const float ca = static_cast<float>((a >> shift) & 0xFF), cb = static_cast<float>((b >> shift) & 0xFF);
    return ca * (1.0f - amount) + cb * amount;
}

// Any amount: each channel rounded by nearbyint (ties to even). Out of line, so the usual
// merge saves no registers for its calls.
[[gnu::noinline]] uint32_t MergeAnyAmount(uint32_t a, uint32_t b, float amount) {
    uint32_t out = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        const auto channel = static_cast<int64_t>(std::nearbyint(Mix(a, b, shift, amount)));
        // The mask wraps instead of clamping: mixing 0 towards 200 by 2 gives 400, stored as 144.
        out |= (static_cast<uint32_t>(channel) & 0xFF) << shift;
    }
    return out;
}

}  // namespace

uint32_t Colour_Merge(uint32_t a, uint32_t b, float amount) {
    // An amount in [0, 1] (every fade and blend between two colours) mixes each channel into
    // about [0, 255], well inside RoundSmall's range: no call and no test per channel.
    if (!(amount >= 0.0f && amount <= 1.0f)) [[unlikely]]
        return MergeAnyAmount(a, b, amount);
    // The loop stops at shift 16, so the alpha bits of both inputs are dropped and come out 0.
    // Mixing 0 and 255 by 0.5 gives 127.5, which rounds to 128 in the default rounding mode.
    uint32_t out = 0;
    for (int shift = 0; shift <= 16; shift += 8)
        out |= (static_cast<uint32_t>(RoundSmall(Mix(a, b, shift, amount))) & 0xFF) << shift;
    return out;
}

ColourBGR Colour_MakeBGR(uint8_t red, uint8_t green, uint8_t blue) {
    // The record starts with blue, so the arguments go in reversed.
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

// Does not check index: both callers do so first. The enabled flag is left alone, so defining a
// light does not switch it on.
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
    // Stored here because Define, shared with directional lights, takes no range.
    Lights().range[index] = range;
    Define(index, 1, x, y, z, colour);
}

void GR_Light_Enable(int32_t index, bool enabled) {
    if (index < 0 || index > 7) return;
    // Only the flag changes, so a light switched off keeps its definition and can be switched on
    // again as it was.
    Lights().enabled[index] = enabled;
    D3DStateManager_Get().dirty |= D3DSM_LIGHTS;
}

void GR_Light_SetAmbient(uint32_t colour) {
    // The packed alpha is ignored; ToFloats writes 1 as the fourth component.
    ToFloats(colour, Lights().ambient);
    D3DStateManager_Get().dirty |= D3DSM_LIGHTS;
}
