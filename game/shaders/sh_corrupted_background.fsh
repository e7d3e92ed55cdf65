#version 330 core
// Corrupted background: the picture's rows tear sideways in bands that flicker with
// uGlobalTime; uResolution (pixels) sets the band height to a few screen pixels.
layout(std140) uniform Corrupted_ps { vec2 uResolution; float uGlobalTime; } Corrupted;
uniform sampler2D kw_BaseTexture;
in vec4 v_colour;
in vec2 v_uv;
out vec4 o_colour;
float Hash(float n) {
    return fract(sin(n) * 43758.5453);
}
void main() {
    float band = floor(v_uv.y * max(Corrupted.uResolution.y, 1.0) / 4.0);
    float tick = floor(Corrupted.uGlobalTime * 8.0);
    float tear = Hash(band + tick * 17.0);
    float shift = tear > 0.9 ? (Hash(band * 3.0 + tick) - 0.5) * 0.05 : 0.0;
    o_colour = texture(kw_BaseTexture, v_uv + vec2(shift, 0.0)) * v_colour;
}
