/*
 * Turns fractional alpha into a byte and passes the corner-id switch through to the draw state.
 */
#include "graphics/vertex_colours.h"

#include <cmath>

#include "graphics/draw_state.h"

uint32_t Colour_AlphaTruncated(float alpha) {
    const float scaled = alpha * 255.0f;
    if (scaled >= 255.0f) return 255;
    return scaled > 0.0f ? static_cast<uint32_t>(scaled) : 0;
}

uint32_t Colour_AlphaRounded(float alpha) {
    const float scaled = alpha * 255.0f;
    if (scaled >= 255.0f) return 255;
    // Alpha 0.5 scales to 127.5, which gives 128 here but 127 when truncated.
    return scaled > 0.0f ? static_cast<uint32_t>(std::lround(scaled)) : 0;
}

void GR_SetCornerIds(bool on) {
    Draw_State().cornerId = on;
}

bool GR_GetCornerIds() {
    return Draw_State().cornerId;
}
