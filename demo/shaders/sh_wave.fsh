#version 330 core
// Colours the glyphs with a rainbow that moves along the line with u_time.
layout(std140) uniform Wave_ps { float u_time; } Wave;
uniform sampler2D kw_BaseTexture;
in vec4 v_colour;
in vec2 v_uv;
in float v_x;
out vec4 o_colour;
void main() {
    float t = v_x * 0.02 - Wave.u_time * 3.0;
    vec3 rainbow = 0.65 + 0.35 * cos(t + vec3(0.0, 2.094, 4.189));
    vec4 glyph = texture(kw_BaseTexture, v_uv);
    o_colour = vec4(rainbow, 1.0) * glyph * v_colour;
}
