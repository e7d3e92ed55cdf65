#version 330 core
// The room's picture darkened towards its corners and tinted; the dark edge breathes slowly.
layout(std140) uniform Vignette_ps { vec4 g_Tint; float g_Strength; float kw_pTime; } Vignette;
uniform sampler2D kw_BaseTexture;
in vec4 v_colour;
in vec2 v_uv;
out vec4 o_colour;
void main() {
    vec4 c = texture(kw_BaseTexture, v_uv);
    vec2 d = v_uv - 0.5;
    float pulse = 0.85 + 0.15 * sin(Vignette.kw_pTime * 2.0);
    float keep = clamp(1.0 - Vignette.g_Strength * pulse * dot(d, d) * 2.5, 0.0, 1.0);
    o_colour = vec4(c.rgb * keep * Vignette.g_Tint.rgb, c.a);
}
