#version 330 core
// Chromatic aberration: the red and blue channels are sampled u_Distance texels to either
// side of the green one.
layout(std140) uniform Chroma_ps { float u_Distance; } Chroma;
uniform sampler2D kw_BaseTexture;
in vec4 v_colour;
in vec2 v_uv;
out vec4 o_colour;
void main() {
    vec2 shift = vec2(Chroma.u_Distance, 0.0) / vec2(textureSize(kw_BaseTexture, 0));
    vec4 base = texture(kw_BaseTexture, v_uv);
    float r = texture(kw_BaseTexture, v_uv + shift).r;
    float b = texture(kw_BaseTexture, v_uv - shift).b;
    o_colour = vec4(r, base.g, b, base.a) * v_colour;
}
