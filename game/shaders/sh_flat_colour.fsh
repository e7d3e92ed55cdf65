#version 330 core
// Flat colour: the sprite's shape in the one colour u_newColour (0..1 each), its alpha the
// sprite's times f_newColour_alpha (outlines, glows, hit flashes, debug overlays).
layout(std140) uniform FlatColour_ps { vec3 u_newColour; float f_newColour_alpha; } FlatColour;
uniform sampler2D kw_BaseTexture;
in vec4 v_colour;
in vec2 v_uv;
out vec4 o_colour;
void main() {
    float alpha = texture(kw_BaseTexture, v_uv).a * v_colour.a;
    o_colour = vec4(FlatColour.u_newColour, alpha * FlatColour.f_newColour_alpha);
}
