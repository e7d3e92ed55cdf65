#version 330 core
// Level-up overlay: bright bands sweep across the frame (u_uv is the frame's left and
// right texture coordinate, so the bands follow the frame, not the texture page) at
// u_speed, each band u_section of the period wide; the lit colour is the sprite's colour
// at u_saturation and u_brightness, mixed in by u_mix.
layout(std140) uniform LevelUp_ps {
    vec2 u_uv;
    float u_time;
    float u_speed;
    float u_section;
    float u_saturation;
    float u_brightness;
    float u_mix;
} LevelUp;
uniform sampler2D kw_BaseTexture;
in vec4 v_colour;
in vec2 v_uv;
out vec4 o_colour;
void main() {
    vec4 base = texture(kw_BaseTexture, v_uv);
    float width = max(LevelUp.u_uv.y - LevelUp.u_uv.x, 0.000001);
    float across = (v_uv.x - LevelUp.u_uv.x) / width;
    float band = step(fract(across - LevelUp.u_time * LevelUp.u_speed), LevelUp.u_section);
    float grey = dot(base.rgb, vec3(0.299, 0.587, 0.114));
    vec3 lit = mix(vec3(grey), base.rgb, LevelUp.u_saturation) + LevelUp.u_brightness;
    vec3 colour = mix(base.rgb, min(lit, vec3(1.0)), band * LevelUp.u_mix);
    o_colour = vec4(colour, base.a) * v_colour;
}
