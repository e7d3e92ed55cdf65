/*
 * Collects vertices into one shared static primitive and copies them into the vertex batch when
 * the primitive ends. A begin call sets the type and texture and empties the list, the vertex
 * calls append through Add, and the end call hands the list over in one allocation. Beginning
 * again before ending discards what was collected. Ending leaves the list as it is, so the next
 * primitive needs its own begin call before its vertices.
 */
#include "graphics/draw_primitive.h"

#include <cmath>
#include <cstring>

#include "code/script_error.h"
#include "graphics/draw_state.h"
#include "graphics/white_texture.h"
#include "graphics_api/colour.h"
#include "graphics_api/vertex_builder.h"
#include "sprite/texture_table.h"

namespace {

// Only the first count vertices belong to the current primitive; later slots may hold values from
// earlier ones.
struct UserPrimitive {
    int32_t type = 0;
    int32_t texture = -1;
    int32_t count = 0;
    bool hasEntry = false;  // texture coordinates are mapped through entry onto the page
    TexturePageEntry entry{};
    float pageWidth = 1.0f, pageHeight = 1.0f;
    VertexTextured vertices[PRIMITIVE_MAX_VERTICES];
};

UserPrimitive& Primitive() {
    static UserPrimitive primitive;
    return primitive;
}

// Depth is read from the draw state at each call, so a change between two vertices affects only
// the later ones. The draw offsets are not applied here.
void Add(float x, float y, float u, float v, uint32_t colour) {
    UserPrimitive& p = Primitive();
    if (p.count >= PRIMITIVE_MAX_VERTICES) return;
    p.vertices[p.count++] = VertexTextured{u, v, colour, x, y, Draw_State().depth};
}

// A texture coordinate pair through the page entry, when the primitive has one.
void MapUV(float* u, float* v) {
    const UserPrimitive& p = Primitive();
    // With targetWidth 32, sourceX 64 and pageWidth 256, a u of 0.5 becomes (32 * 0.5 + 64) / 256
    // = 0.3125.
    if (!p.hasEntry) return;
    *u = (static_cast<float>(p.entry.targetWidth) * *u + static_cast<float>(p.entry.sourceX)) / p.pageWidth;
    *v = (static_cast<float>(p.entry.targetHeight) * *v + static_cast<float>(p.entry.sourceY)) / p.pageHeight;
}

// NaN counts as alpha 0 and is kept away from the byte conversion.
uint32_t WithAlpha(uint32_t colour, float alpha) {
    return Colour_WithAlpha(colour, static_cast<uint32_t>(std::isnan(alpha) ? 0 : Colour_AlphaToByte(alpha)));
}

// Whole primitives of a type in n vertices.
int32_t Primitives(int32_t type, int32_t n) {
    // Strips and fans go below zero for very short lists, down to -2 for an empty fan, so the
    // result is tested with <= 0. Five vertices make one triangle as a list but three as a strip.
    switch (type) {
        case PRIMITIVE_POINT_LIST:
            return n;
        case PRIMITIVE_LINE_LIST:
            return n / 2;
        case PRIMITIVE_LINE_STRIP:
            return n - 1;
        case PRIMITIVE_TRIANGLE_LIST:
            return n / 3;
        case PRIMITIVE_TRIANGLE_STRIP:
        case PRIMITIVE_TRIANGLE_FAN:
            return n - 2;
        default:
            return 0;
    }
}

}  // namespace

void GR_Primitive_Begin(int32_t type, int32_t texture) {
    UserPrimitive& p = Primitive();
    p.type = type;
    p.count = 0;
    p.texture = texture;
    p.hasEntry = false;
    // Raised last, when the new primitive's state is already complete.
    if (texture != -1 && Texture_GetRecord(texture) == nullptr) Runtime_Error("Illegal texture supplied.");
}

void GR_Primitive_BeginEntry(int32_t type, const TexturePageEntry& entry) {
    UserPrimitive& p = Primitive();
    p.type = type;
    p.count = 0;
    p.texture = entry.texturePage;
    p.hasEntry = true;
    p.entry = entry;
    const TextureEntry* t = Texture_Get(entry.texturePage, false, false, false, true);
    // A missing page or one without a device size gets 1, which keeps MapUV from dividing by zero.
    p.pageWidth = t != nullptr && t->deviceWidth > 0 ? static_cast<float>(t->deviceWidth) : 1.0f;
    p.pageHeight = t != nullptr && t->deviceHeight > 0 ? static_cast<float>(t->deviceHeight) : 1.0f;
}

// The coordinates 0, 0 bypass MapUV, so on an entry's primitive they name the corner of the page,
// not of the entry.
void GR_Primitive_Vertex(float x, float y) {
    Add(x, y, 0.0f, 0.0f, Draw_PackedColour());
}

void GR_Primitive_Vertex_Colour(float x, float y, uint32_t colour, float alpha) {
    Add(x, y, 0.0f, 0.0f, WithAlpha(colour, alpha));
}

void GR_Primitive_Vertex_Texture(float x, float y, float u, float v) {
    MapUV(&u, &v);
    Add(x, y, u, v, Draw_PackedColour());
}

void GR_Primitive_Vertex_Texture_Colour(float x, float y, float u, float v, uint32_t colour, float alpha) {
    MapUV(&u, &v);
    Add(x, y, u, v, WithAlpha(colour, alpha));
}

void GR_Primitive_End() {
    const UserPrimitive& p = Primitive();
    if (Primitives(p.type, p.count) <= 0) return;
    // The record is looked up again here, so what counts is the texture's state at the end, not at
    // the beginning. Without a record the white texture is used.
    const TextureEntry* entry = Texture_GetRecord(p.texture);
    const DeviceTexture* texture = entry != nullptr ? entry->deviceTexture : GR_WhiteTexture();
    void* out = VertexBuilder_Alloc(p.type, texture, VERTEX_FORMAT_TEXTURED, p.count);
    if (out == nullptr) return;
    std::memcpy(out, p.vertices, sizeof(VertexTextured) * static_cast<size_t>(p.count));
}

int32_t GR_Primitive_Count() {
    return Primitive().count;
}
