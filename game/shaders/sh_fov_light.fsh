#version 330 core
// Field-of-view light: drawn over the sharp picture, the blurred one shows only outside the
// light. Within u_rad (a fraction of the screen's width) of the centre (u_posX, u_posY in
// 384 x 216 screen units) the output is transparent, so the sharp picture stays; beyond twice
// that distance the blurred picture, dimmed to a third, covers it; between, it fades in.
layout(std140) uniform FovLight_ps { float u_posX; float u_posY; float u_rad; } FovLight;
uniform sampler2D kw_BaseTexture;
in vec4 v_colour;
in vec2 v_uv;
out vec4 o_colour;
void main() {
    vec4 base = texture(kw_BaseTexture, v_uv);
    vec2 screen = v_uv * vec2(384.0, 216.0);
    float dist = length(screen - vec2(FovLight.u_posX, FovLight.u_posY)) / 384.0;
    float outside = smoothstep(FovLight.u_rad, FovLight.u_rad * 2.0, dist);
    o_colour = vec4(base.rgb * (1.0 - 0.66 * outside), base.a * outside) * v_colour;
}
