#include <cmath>

#include "graphics/draw_state.h"
#include "graphics_api/vertex_builder.h"
#include "path/path.h"

// One vertex per 4 pixels of length, rounded to the nearest whole number (halves to even);
// a longer path than the vertex bound allows is sampled more coarsely, and an infinite
// length draws nothing.
static int32_t DrawVertexCount(float length) {
    const double count = std::nearbyint(static_cast<double>(length) / 4.0);
    if (!std::isfinite(count) || !(count > 0.0)) return 0;
    return count < PATH_MAX_DRAW_VERTICES ? static_cast<int32_t>(count) : PATH_MAX_DRAW_VERTICES;
}

void CPath::Draw(float x, float y, bool absolute) const {
    const int32_t count = DrawVertexCount(length_);
    if (count == 0) return;
    const int32_t vertices = closed_ ? count + 1 : count;
    float offsetX = x, offsetY = y;
    if (!absolute) {
        const PathPosition start = GetPosition(0.0f);
        offsetX -= start.x;
        offsetY -= start.y;
    }
    auto* out = static_cast<VertexColoured*>(
        VertexBuilder_Alloc(PRIMITIVE_LINE_STRIP, VERTEX_TEXTURE_NONE, VERTEX_FORMAT_COLOURED, vertices));
    if (out == nullptr) return;
    const float depth = Draw_State().depth;
    const uint32_t colour = Draw_PackedColour();
    const float step = 1.0f / static_cast<float>(count);
    float fraction = 0.0f;
    for (int32_t j = 0; j < vertices; ++j) {
        const PathPosition p = GetPosition(fraction);
        out[j] = VertexColoured{p.x + offsetX, p.y + offsetY, depth, colour};
        fraction += step;
    }
}
