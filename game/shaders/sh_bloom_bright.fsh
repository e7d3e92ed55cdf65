#version 330 core
// Bloom bright pass: keeps the parts of the image whose brightness is above bloom_threshold,
// fading them in over bloom_range, and blacks out the rest.
layout(std140) uniform BloomBright_ps { float bloom_threshold; float bloom_range; } BloomBright;
uniform sampler2D kw_BaseTexture;
in vec4 v_colour;
in vec2 v_uv;
out vec4 o_colour;
void main() {
    vec4 base = texture(kw_BaseTexture, v_uv);
    float luma = dot(base.rgb, vec3(0.299, 0.587, 0.114));
    float keep = smoothstep(BloomBright.bloom_threshold, BloomBright.bloom_threshold + max(BloomBright.bloom_range, 0.0001), luma);
    o_colour = vec4(base.rgb * keep, base.a) * v_colour;
}
