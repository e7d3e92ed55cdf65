/*
 * Keeps one process-wide drawing state behind Draw_State and derives from it the packed vertex
 * colours, quad corner colours and circle points that shapes read. The setters rewrite the alpha
 * byte and the colour's top byte together, so a packed colour can be used without further work.
 * The circle table fills itself on first use, and a reset returns the state, the white cache and
 * the table to their start values.
 */
#include "graphics/draw_state.h"

#include <cmath>
#include <cstdlib>

#include "graphics_api/colour.h"

namespace {

constexpr int32_t kMaxPrecision = 64;

struct CircleTable {
    int32_t precision = 0;
    // One entry more than the largest precision, since entry precision repeats the angle of entry
    // 0 and closes the circle.
    float cosines[kMaxPrecision + 1] = {};
    float sines[kMaxPrecision + 1] = {};
};

// The corner colours of plain white, rebuilt only when the alpha changes.
struct WhiteCache {
    float alpha = 1.0f;
    uint32_t plain[4] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
    uint32_t coded[4] = {0xFFFEFFFEu, 0xFFFEFFFFu, 0xFFFFFFFEu, 0xFFFFFFFFu};
};

CircleTable& Circle() {
    static CircleTable table;
    return table;
}

WhiteCache& White() {
    static WhiteCache cache;
    return cache;
}

void FillCircle(int32_t precision) {
    CircleTable& t = Circle();
    t.precision = precision;
    for (int32_t i = 0; i <= precision; ++i) {
        // With precision 24, entry 6 is 12 x pi / 24, a quarter turn, and entry 24 is the full
        // turn.
        const float angle = static_cast<float>(2 * i) * 3.1415927f / static_cast<float>(precision);
        t.cosines[i] = std::cos(angle);
        t.sines[i] = std::sin(angle);
    }
}

// The table exists before the first shape even when start-up did not fill it.
const CircleTable& Table() {
    // Precision 0 marks a table not filled yet; FillCircle never gets 0 from the callers here.
    if (Circle().precision == 0) FillCircle(24);
    return Circle();
}

// Writes corners 0 to 2 and leaves the fourth, which has both bits set, to the caller.
void CornerCoded(uint32_t c, uint32_t* out) {
    const uint32_t base = c & ~0x10001u;
    out[0] = base;
    out[1] = base | 1u;
    out[2] = base | 0x10000u;
}

}  // namespace

DrawState& Draw_State() {
    static DrawState state;
    return state;
}

uint32_t Draw_PackedColour() {
    return Draw_State().colour;
}

void GR_Draw_Set_Colour(uint32_t colour) {
    DrawState& s = Draw_State();
    s.colour = Colour_WithAlpha(colour, static_cast<uint32_t>(s.alpha));
}

void GR_Draw_Set_Alpha(float alpha) {
    DrawState& s = Draw_State();
    s.alpha = std::isnan(alpha) ? 0 : Colour_AlphaToByte(alpha);
    s.colour = Colour_WithAlpha(s.colour, static_cast<uint32_t>(s.alpha));
}

// The value comes back from the byte, so setting 0.5 stores 127 and reads about 0.498.
float GR_Draw_Get_Alpha() {
    return static_cast<float>(Draw_State().alpha) / 255.0f;
}

uint32_t GR_Draw_Get_Colour() {
    return Draw_State().colour;
}

uint32_t GR_Draw_WithAlpha(uint32_t colour) {
    return Colour_WithAlpha(colour, static_cast<uint32_t>(Draw_State().alpha));
}

void GR_Draw_Set_Circle_Precision(int32_t n) {
    int32_t p = n < 4 ? 4 : n;
    // 30 gives 28, 7 gives 4 and 100 gives 64, which keeps FillCircle inside its arrays.
    p = p <= kMaxPrecision ? p - p % 4 : kMaxPrecision;
    FillCircle(p);
}

int32_t GR_Draw_Get_Circle_Precision() {
    return Table().precision;
}

void GR_InitCircleTable() {
    FillCircle(24);
}

float GR_Circle_Cos(int32_t i) {
    return Table().cosines[i];
}

float GR_Circle_Sin(int32_t i) {
    return Table().sines[i];
}

const uint32_t* GR_Get_Vertex_Colours(uint32_t colour, float alpha) {
    static uint32_t result[4];
    const uint32_t a = static_cast<uint32_t>(std::isnan(alpha) ? 0 : Colour_AlphaToByte(alpha));
    const bool coded = Draw_State().cornerId;
    if ((colour & 0xFFFFFFu) == 0xFFFFFFu) {
        WhiteCache& w = White();
        if (std::fabs(alpha - w.alpha) > 0.0001f) {
            w.alpha = alpha;
            const uint32_t white = (a << 24) | 0xFFFFFFu;
            for (uint32_t& p : w.plain) p = white;
            CornerCoded(white, w.coded);
            w.coded[3] = white;
        }
        return coded ? w.coded : w.plain;
    }
    // Opaque 0x0000FF packs to 0xFF0000FF; coded, its corners are 0xFF0000FE, 0xFF0000FF,
    // 0xFF0100FE and 0xFF0100FF.
    const uint32_t c = (a << 24) | (colour & 0xFFFFFFu);
    if (coded) {
        CornerCoded(c, result);
        result[3] = c | 0x10001u;
    } else {
        for (uint32_t& p : result) p = c;
    }
    return result;
}

int32_t GR_Colour_Get_Red(uint32_t colour) {
    return static_cast<int32_t>(colour & 0xFF);
}

int32_t GR_Colour_Get_Green(uint32_t colour) {
    return static_cast<int32_t>((colour >> 8) & 0xFF);
}

int32_t GR_Colour_Get_Blue(uint32_t colour) {
    return static_cast<int32_t>((colour >> 16) & 0xFF);
}

int32_t GR_Make_Colour_RGB(int32_t r, int32_t g, int32_t b) {
    // Wrapping arithmetic: script values may be anything.
    return static_cast<int32_t>(static_cast<uint32_t>(r) + static_cast<uint32_t>(g) * 256u +
                                static_cast<uint32_t>(b) * 65536u);
}

int32_t GR_Make_Colour_RGB_Bytes(int32_t r, int32_t g, int32_t b) {
    // Masking keeps a channel out of its neighbours: r = 256 gives 0 here but 0x100, green 1, in
    // GR_Make_Colour_RGB.
    return (r & 0xFF) | (g & 0xFF) << 8 | (b & 0xFF) << 16;
}

void GR_ResetDrawColourState() {
    Draw_State() = DrawState{};
    White() = WhiteCache{};
    GR_InitCircleTable();
}
