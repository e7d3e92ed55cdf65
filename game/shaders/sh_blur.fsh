#version 330 core
// One direction of a separable Gaussian blur: blur_steps samples on each side along
// blur_vector, texel_size apart, weighted by a Gaussian of width sigma (in units of the
// sample reach, so the look does not change with the number of steps). The weights depend
// on the uniforms alone: each side's pair of samples shares one, and each weight follows
// from the last by two products (exp(-(i + 1)^2 k) = exp(-i^2 k) * exp(-(2i + 1) k)), in
// place of an exponential per sample and pixel.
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
    float k = 1.0 / (2.0 * spread * spread);
    vec2 stride = Blur.blur_vector * Blur.texel_size;
    float w = 1.0;
    float ratio = exp(-k);
    float ratioStep = exp(-2.0 * k);
    vec4 sum = texture(kw_BaseTexture, v_uv);
    float weights = 1.0;
    for (int i = 1; i <= steps; ++i) {
        w *= ratio;
        ratio *= ratioStep;
        vec2 offset = stride * float(i);
        sum += (texture(kw_BaseTexture, v_uv + offset) + texture(kw_BaseTexture, v_uv - offset)) * w;
        weights += 2.0 * w;
    }
    o_colour = sum / weights * v_colour;
}
