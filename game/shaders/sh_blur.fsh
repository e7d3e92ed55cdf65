#version 330 core
// One direction of a separable Gaussian blur: blur_steps samples on each side along
// blur_vector, texel_size apart, weighted by a Gaussian of width sigma (in units of the
// sample reach, so the look does not change with the number of steps).
layout(std140) uniform Blur_ps {
    float blur_steps;
    float sigma;
    vec2 texel_size;
    vec2 blur_vector;
} Blur;
uniform sampler2D kw_BaseTexture;
in vec4 v_colour;
in vec2 v_uv;
out vec4 o_colour;
void main() {
    int steps = int(clamp(Blur.blur_steps, 1.0, 32.0));
    float spread = max(Blur.sigma, 0.001) * float(steps) * 2.0;
    vec4 sum = vec4(0.0);
    float weights = 0.0;
    for (int i = -steps; i <= steps; ++i) {
        float w = exp(-float(i * i) / (2.0 * spread * spread));
        sum += texture(kw_BaseTexture, v_uv + Blur.blur_vector * Blur.texel_size * float(i)) * w;
        weights += w;
    }
    o_colour = sum / weights * v_colour;
}
