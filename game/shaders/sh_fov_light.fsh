#version 330 core
// Field-of-view light: full brightness within u_rad (a fraction of the screen's width) of
// the light centre (u_posX, u_posY in 384 x 216 screen units), fading to a third of it
// beyond twice that distance.
layout(std140) uniform FovLight_ps { float u_posX; float u_posY; float u_rad; } FovLight;
uniform sampler2D kw_BaseTexture;
in vec4 v_colour;
in vec2 v_uv;
out vec4 o_colour;
void main() {
    vec4 base = texture(kw_BaseTexture, v_uv);
    vec2 screen = v_uv * vec2(384.0, 216.0);
    float dist = length(screen - vec2(FovLight.u_posX, FovLight.u_posY)) / 384.0;
    float light = 1.0 - smoothstep(FovLight.u_rad, FovLight.u_rad * 2.0, dist) * 0.66;
    o_colour = vec4(base.rgb * light, base.a) * v_colour;
}
