#version 330 core
// Recolour: the sprite's colour moved towards u_color (0..1 each) by the share u_blend (0
// leaves it unchanged, 1 is the flat colour); the sprite's alpha and the vertex colour are
// kept, so a faded sprite fades in the new colour too.
layout(std140) uniform Recolour_ps { vec3 u_color; float u_blend; } Recolour;
uniform sampler2D kw_BaseTexture;
in vec4 v_colour;
in vec2 v_uv;
out vec4 o_colour;
void main() {
    vec4 base = texture(kw_BaseTexture, v_uv) * v_colour;
    o_colour = vec4(mix(base.rgb, Recolour.u_color, clamp(Recolour.u_blend, 0.0, 1.0)), base.a);
}
