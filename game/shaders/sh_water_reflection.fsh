#version 330 core
// Water reflection: the flipped strip of scene above a pool, its columns rippled sideways by
// a wave that runs with Time, more strongly the deeper a row lies in the pool (further from
// the surface line), and faded with depth so the mirror image dies out downwards.
layout(std140) uniform WaterReflection_ps { float Time; vec2 Size; } WaterReflection;
uniform sampler2D kw_BaseTexture;
in vec4 v_colour;
in vec2 v_uv;
out vec4 o_colour;
void main() {
    vec2 size = max(WaterReflection.Size, vec2(1.0));
    float depth = 1.0 - v_uv.y;
    float shift = sin(WaterReflection.Time * 0.5 + v_uv.y * size.y * 0.6) * (0.5 + depth * 1.5) / size.x;
    vec4 c = texture(kw_BaseTexture, vec2(v_uv.x + shift, v_uv.y));
    o_colour = vec4(c.rgb, c.a * (0.35 + 0.65 * v_uv.y)) * v_colour;
}
