#version 330 core
// Field-of-view blur: u_size holds the width and height in pixels and the blur's reach in
// pixels; a 5 x 5 grid of samples spread over that reach is averaged.
layout(std140) uniform FovBlur_ps { float u_size[3]; } FovBlur;
uniform sampler2D kw_BaseTexture;
in vec4 v_colour;
in vec2 v_uv;
out vec4 o_colour;
void main() {
    vec2 texel = 1.0 / max(vec2(FovBlur.u_size[0], FovBlur.u_size[1]), vec2(1.0));
    vec2 reach = texel * FovBlur.u_size[2] / 2.0;
    vec4 sum = vec4(0.0);
    for (int y = -2; y <= 2; ++y)
        for (int x = -2; x <= 2; ++x) sum += texture(kw_BaseTexture, v_uv + vec2(x, y) * reach);
    o_colour = sum / 25.0 * v_colour;
}
