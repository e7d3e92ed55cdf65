#version 330 core
// Palette swap: the pixel's brightness picks a column of the colour map sm_Palette and
// u_Offset (0..1) its row, so one grey-ramp image takes any row's colours.
layout(std140) uniform PaletteSwap_ps { float u_Offset; } PaletteSwap;
uniform sampler2D kw_BaseTexture;
uniform sampler2D sm_Palette;
in vec4 v_colour;
in vec2 v_uv;
out vec4 o_colour;
void main() {
    vec4 base = texture(kw_BaseTexture, v_uv);
    float luma = dot(base.rgb, vec3(0.299, 0.587, 0.114));
    vec3 colour = texture(sm_Palette, vec2(luma, PaletteSwap.u_Offset)).rgb;
    o_colour = vec4(colour, base.a) * v_colour;
}
