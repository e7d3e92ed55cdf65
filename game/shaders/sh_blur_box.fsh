#version 330 core
// Box blur: size holds the texture's width and height in pixels and the blur's reach in
// pixels; a 7 x 7 grid of samples spread over that reach is averaged.
layout(std140) uniform BoxBlur_ps { float size[3]; } BoxBlur;
uniform sampler2D kw_BaseTexture;
in vec4 v_colour;
in vec2 v_uv;
out vec4 o_colour;
void main() {
    vec2 texel = 1.0 / max(vec2(BoxBlur.size[0], BoxBlur.size[1]), vec2(1.0));
    vec2 reach = texel * BoxBlur.size[2] / 3.0;
    vec4 sum = vec4(0.0);
    for (int y = -3; y <= 3; ++y)
        for (int x = -3; x <= 3; ++x) sum += texture(kw_BaseTexture, v_uv + vec2(x, y) * reach);
    o_colour = sum / 49.0 * v_colour;
}
