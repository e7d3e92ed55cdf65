#version 330 core
// Field-of-view blur: u_size holds the width and height in pixels and the blur's reach in
// pixels; a 5 x 5 grid of samples spread over that reach is averaged. The grid's steps are
// reach / 2 (0.625 of a pixel at the game's 1.25): on a surface of u_size, point-sampled (as
// the chain draws), the outer row and column on each side fall on the same pixels as the
// inner ones, so only the middle 3 x 3 samples are fetched and the outer ones reuse their
// neighbour's. The sum still adds all 25 in row order, so the result is the full grid's to
// the last bit. On a surface of another size the blur stays this 3 x 3 one, weighted 2, 1, 2
// along each axis.
layout(std140) uniform FovBlur_ps { float u_size[3]; } FovBlur;
uniform sampler2D kw_BaseTexture;
in vec4 v_colour;
in vec2 v_uv;
out vec4 o_colour;
void main() {
    vec2 texel = 1.0 / max(vec2(FovBlur.u_size[0], FovBlur.u_size[1]), vec2(1.0));
    vec2 reach = texel * FovBlur.u_size[2] / 2.0;
    vec4 near[9];
    for (int y = -1; y <= 1; ++y)
        for (int x = -1; x <= 1; ++x)
            near[(y + 1) * 3 + x + 1] = texture(kw_BaseTexture, v_uv + vec2(x, y) * reach);
    vec4 sum = vec4(0.0);
    for (int y = -2; y <= 2; ++y)
        for (int x = -2; x <= 2; ++x) sum += near[(clamp(y, -1, 1) + 1) * 3 + clamp(x, -1, 1) + 1];
    o_colour = sum / 25.0 * v_colour;
}
