#include "graphics/draw_state.h"

#include <cmath>

DrawState& Draw_State() {
    static DrawState state;
    return state;
}

uint32_t Draw_PackedColour() {
    const DrawState& s = Draw_State();
    const float scaled = s.alpha * 255.0f;
    // NaN reads as transparent; the clamp keeps the conversion defined.
    uint32_t a = 0;
    if (scaled >= 255.0f) {
        a = 255;
    } else if (scaled > 0.0f) {
        a = static_cast<uint32_t>(scaled);
    }
    return (a << 24) | (s.colour & 0xFFFFFFu);
}
