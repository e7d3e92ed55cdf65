#version 330 core
// Full-screen glitch: horizontal line shifts (line*), blocks of the image jumbled from the
// noise texture (jumble*), colour channels pulled apart (dispersion, channelShift), noise
// and shake, all scaled by intensity. time, resolution (pixels) and randomValues drive the
// variation; rngSeed offsets the noise.
layout(std140) uniform Glitch_ps {
    float lineSpeed;
    float lineShift;
    float lineResolution;
    float lineVertShift;
    float lineDrift;
    float jumbleSpeed;
    float jumbleShift;
    float jumbleResolution;
    float jumbleness;
    float dispersion;
    float channelShift;
    float noiseLevel;
    float shakiness;
    float rngSeed;
    float intensity;
    float time;
    vec2 resolution;
    vec3 randomValues;
} Glitch;
uniform sampler2D kw_BaseTexture;
uniform sampler2D noiseTexture;
in vec4 v_colour;
in vec2 v_uv;
out vec4 o_colour;
float Noise(vec2 at) {
    return texture(noiseTexture, fract(at + Glitch.rngSeed * 0.0137)).r;
}
void main() {
    float k = Glitch.intensity;
    vec2 uv = v_uv;
    // Shake: the whole image jumps by up to shakiness pixels.
    uv += (Glitch.randomValues.xy - 0.5) * Glitch.shakiness * k / max(Glitch.resolution, vec2(1.0));
    // Lines: each line band moves sideways, drifting and scrolling with time.
    float lineRow = floor(uv.y * max(Glitch.lineResolution, 1.0) + Glitch.time * Glitch.lineSpeed);
    float line = Noise(vec2(lineRow * 0.031, Glitch.time * Glitch.lineDrift * 0.01));
    uv.x += (line - 0.5) * Glitch.lineShift * k;
    uv.y += (line - 0.5) * Glitch.lineVertShift * k * 0.1;
    // Jumble: blocks take their image from another place.
    vec2 block = floor(uv * max(Glitch.jumbleResolution, 1.0)) / max(Glitch.jumbleResolution, 1.0);
    float jumble = Noise(block + floor(Glitch.time * Glitch.jumbleSpeed) * Glitch.randomValues.z);
    if (jumble < Glitch.jumbleness * k) uv += (vec2(Noise(block.yx), jumble) - 0.5) * Glitch.jumbleShift;
    // Channels: red and blue sampled apart.
    vec2 apart = vec2(Glitch.dispersion + Glitch.channelShift, 0.0) * k * 0.01;
    vec4 base = texture(kw_BaseTexture, uv);
    float r = texture(kw_BaseTexture, uv + apart).r;
    float b = texture(kw_BaseTexture, uv - apart).b;
    vec3 colour = vec3(r, base.g, b);
    colour += (Noise(v_uv * 7.0 + Glitch.randomValues.xy) - 0.5) * Glitch.noiseLevel * k;
    o_colour = vec4(clamp(colour, 0.0, 1.0), base.a) * v_colour;
}
