#version 330 core
// Radial blur: each pixel averages samples taken along the line towards the centre u_pos
// (0..1 of the surface), u_strong scaling how far the line reaches; u_zoom scales the
// whole image about the centre at the same time.
layout(std140) uniform RadialBlur_ps { vec2 u_pos; float u_strong; float u_zoom; } RadialBlur;
uniform sampler2D kw_BaseTexture;
in vec4 v_colour;
in vec2 v_uv;
out vec4 o_colour;
void main() {
    vec2 centre = RadialBlur.u_pos;
    vec2 uv = centre + (v_uv - centre) / max(RadialBlur.u_zoom, 0.0001);
    vec2 stride = (centre - uv) * RadialBlur.u_strong / 12.0;
    vec4 sum = vec4(0.0);
    for (int i = 0; i < 12; ++i) sum += texture(kw_BaseTexture, uv + stride * float(i));
    o_colour = sum / 12.0 * v_colour;
}
