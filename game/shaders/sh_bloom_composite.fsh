#version 330 core
// Bloom composite: the scene (the drawn texture) darkened by bloom_darken, plus the blurred
// bright parts from bloom_texture scaled by bloom_intensity; bloom_saturation moves the
// added glow between grey (0) and its own colour (1).
layout(std140) uniform BloomComposite_ps {
    float bloom_intensity;
    float bloom_darken;
    float bloom_saturation;
} BloomComposite;
uniform sampler2D kw_BaseTexture;
uniform sampler2D bloom_texture;
in vec4 v_colour;
in vec2 v_uv;
out vec4 o_colour;
void main() {
    vec4 scene = texture(kw_BaseTexture, v_uv);
    vec3 glow = texture(bloom_texture, v_uv).rgb;
    float grey = dot(glow, vec3(0.299, 0.587, 0.114));
    glow = mix(vec3(grey), glow, BloomComposite.bloom_saturation) * BloomComposite.bloom_intensity;
    vec3 colour = scene.rgb * (1.0 - BloomComposite.bloom_darken) + glow;
    o_colour = vec4(min(colour, vec3(1.0)), scene.a) * v_colour;
}
