// User primitives: a list of up to 1001 vertices built one call at a time
// (draw_primitive_begin ... draw_primitive_end) and appended to the vertex batch as one
// primitive of the type begun.
//
// Main thread only.
#pragma once

#include <cstdint>

struct TexturePageEntry;

// The most vertices one primitive keeps; later ones are dropped.
constexpr int32_t PRIMITIVE_MAX_VERTICES = 1001;

// Starts a primitive of type (1..6) with a texture id, or -1 for none. A value that names
// no texture raises "Illegal texture supplied." (the primitive is still begun, empty).
void GR_Primitive_Begin(int32_t type, int32_t texture);
// Starts a primitive on the page of a texture-page entry: texture coordinates given later
// are mapped from the entry's rectangle (0..1 across it) onto its page.
void GR_Primitive_BeginEntry(int32_t type, const TexturePageEntry& entry);
void GR_Primitive_Vertex(float x, float y);
void GR_Primitive_Vertex_Colour(float x, float y, uint32_t colour, float alpha);
void GR_Primitive_Vertex_Texture(float x, float y, float u, float v);
void GR_Primitive_Vertex_Texture_Colour(float x, float y, float u, float v, uint32_t colour, float alpha);
// Appends the vertices when they make at least one whole primitive of the type.
void GR_Primitive_End();
// Vertices held now (for tests).
int32_t GR_Primitive_Count();
