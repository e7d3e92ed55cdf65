#version 330 core
// Sway: the sprite's rows are shifted sideways by a slow wave that runs with Time, more at
// the top of the texture than lower down, as grass and vines move in the wind.
layout(std140) uniform Sway_ps { float Time; } Sway;
uniform sampler2D kw_BaseTexture;
in vec4 v_colour;
in vec2 v_uv;
out vec4 o_colour;
void main() {
    vec2 texel = 1.0 / vec2(textureSize(kw_BaseTexture, 0));
    float row = v_uv.y / texel.y;
    float shift = sin(Sway.Time * 2.0 + row * 0.15) * texel.x * 1.5;
    o_colour = texture(kw_BaseTexture, v_uv + vec2(shift, 0.0)) * v_colour;
}
