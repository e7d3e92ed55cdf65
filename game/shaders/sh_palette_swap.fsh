#version 330 core
// Palette swap: the pixel's brightness picks a column of the colour map sm_Palette and
// u_Offset (0..1, the row's top edge as a fraction of the map's height) its row, so one
// grey-ramp image takes any row's colours. The row is read at its middle so that neither
// filtering nor rounding can pick the row above.
layout(std140) uniform PaletteSwap_ps { float u_Offset; } PaletteSwap;
uniform sampler2D kw_BaseTexture;
uniform sampler2D sm_Palette;
in vec4 v_colour;
in vec2 v_uv;
out vec4 o_colour;
void main() {
    vec4 base = texture(kw_BaseTexture, v_uv);
    float luma = dot(base.rgb, vec3(0.299, 0.587, 0.114));
    float halfRow = 0.5 / float(textureSize(sm_Palette, 0).y);
    vec3 colour = texture(sm_Palette, vec2(luma, PaletteSwap.u_Offset + halfRow)).rgb;
    o_colour = vec4(colour, base.a) * v_colour;
}
