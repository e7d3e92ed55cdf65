#version 330 core
// Colour grading by a lookup texture: lut_tex is a strip of 16 squares of 16 x 16 (blue
// picks the square, red the column, green the row); the graded colour is mixed in by
// strength.
layout(std140) uniform Lut_ps { float strength; } Lut;
uniform sampler2D kw_BaseTexture;
uniform sampler2D lut_tex;
in vec4 v_colour;
in vec2 v_uv;
out vec4 o_colour;
vec3 Grade(vec3 c) {
    float blue = c.b * 15.0;
    float low = floor(blue);
    float high = min(low + 1.0, 15.0);
    vec2 inSquare = (c.rg * 15.0 + 0.5) / vec2(256.0, 16.0);
    vec3 a = texture(lut_tex, vec2(low / 16.0, 0.0) + inSquare).rgb;
    vec3 b = texture(lut_tex, vec2(high / 16.0, 0.0) + inSquare).rgb;
    return mix(a, b, blue - low);
}
void main() {
    vec4 base = texture(kw_BaseTexture, v_uv);
    o_colour = vec4(mix(base.rgb, Grade(base.rgb), clamp(Lut.strength, 0.0, 1.0)), base.a) * v_colour;
}
