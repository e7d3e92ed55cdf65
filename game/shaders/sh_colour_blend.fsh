#version 330 core
// Colour blend: the sprite's colour moved towards u_Color (0..1 each) by the share u_Blend
// (0 leaves the sprite unchanged); alpha is kept.
layout(std140) uniform ColourBlend_ps { vec3 u_Color; float u_Blend; } ColourBlend;
uniform sampler2D kw_BaseTexture;
in vec4 v_colour;
in vec2 v_uv;
out vec4 o_colour;
void main() {
    vec4 base = texture(kw_BaseTexture, v_uv) * v_colour;
    o_colour = vec4(mix(base.rgb, ColourBlend.u_Color, clamp(ColourBlend.u_Blend, 0.0, 1.0)), base.a);
}
