#include "graphics/vertex_colours.h"

#include <cmath>

namespace {
bool g_cornerIds = false;
uint32_t g_result[4];
// Plain white is asked for most: its colours are kept for the last alpha.
float g_whiteAlpha = 1.0f;
uint32_t g_white[4] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
uint32_t g_whiteCoded[4] = {0xFFFEFFFEu, 0xFFFEFFFFu, 0xFFFFFFFEu, 0xFFFFFFFFu};

// Corner 0 neither bit, 1 red, 2 blue, 3 both.
void Code(uint32_t c, uint32_t* out) {
    const uint32_t base = c & ~0x10001u;
    out[0] = base;
    out[1] = base | 1u;
    out[2] = base | 0x10000u;
    out[3] = c | 0x10001u;
}
}  // namespace

uint32_t Colour_AlphaTruncated(float alpha) {
    const float scaled = alpha * 255.0f;
    if (scaled >= 255.0f) return 255;
    return scaled > 0.0f ? static_cast<uint32_t>(scaled) : 0;
}

uint32_t Colour_AlphaRounded(float alpha) {
    const float scaled = alpha * 255.0f;
    if (scaled >= 255.0f) return 255;
    return scaled > 0.0f ? static_cast<uint32_t>(std::lround(scaled)) : 0;
}

const uint32_t* GR_Get_Vertex_Colours(uint32_t colour, float alpha) {
    const uint32_t c = Colour_AlphaTruncated(alpha) << 24 | (colour & 0xFFFFFFu);
    if ((colour & 0xFFFFFFu) == 0xFFFFFFu) {
        if (std::fabs(alpha - g_whiteAlpha) > 0.0001f) {
            g_whiteAlpha = alpha;
            for (uint32_t& w : g_white) w = c;
            Code(c, g_whiteCoded);
        }
        return g_cornerIds ? g_whiteCoded : g_white;
    }
    if (g_cornerIds) {
        Code(c, g_result);
    } else {
        for (uint32_t& r : g_result) r = c;
    }
    return g_result;
}

void GR_SetCornerIds(bool on) {
    g_cornerIds = on;
}

bool GR_GetCornerIds() {
    return g_cornerIds;
}
