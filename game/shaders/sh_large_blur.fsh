#version 330 core
// Layer blur over a disc of g_Radius target pixels with Gaussian weights (sigma half the
// radius). A radius under half a pixel leaves the picture as it is; small radii weigh the
// texels around the pixel (3 x 3 up to a radius of 1.33); larger ones take a spiral of at
// most 32 taps turned by a per-pixel angle, so a radius of 65 costs no more than one of 8
// and its sparse taps show as fine grain instead of copies of the picture. The pixels are
// averaged as they come, premultiplied or not, and go out the same way.
//
// The filter draws its source one to one onto a target of the same size, so each pixel's
// v_uv lies on a texel centre and the small radii's taps, whole texels away, read texels
// outright: what sampling there gives, for a fraction of the rasteriser's work. The 3 x 3
// square (radii up to 1.33: every background layer) takes its three distinct weights once a
// pixel, not one per tap, and adds the taps in the same order as the general square.
layout(std140) uniform LargeBlur_ps { float g_Radius; vec2 kw_pSurfaceTexelSize; } LargeBlur;
uniform sampler2D kw_BaseTexture;
in vec4 v_colour;
in vec2 v_uv;
out vec4 o_colour;

const float kGoldenAngle = 2.39996323;

// The target's pixel offset (x, y) pixels away, edges repeated outwards.
vec4 Tap(vec2 offset) {
    vec2 texel = LargeBlur.kw_pSurfaceTexelSize;
    return texture(kw_BaseTexture, clamp(v_uv + offset * texel, texel * 0.5, 1.0 - texel * 0.5));
}

// The texel (x, y) texels away from this pixel's, edges repeated outwards.
ivec2 g_centre, g_last;
vec4 TexelAt(int x, int y) {
    return texelFetch(kw_BaseTexture, clamp(g_centre + ivec2(x, y), ivec2(0), g_last), 0);
}

void main() {
    float radius = LargeBlur.g_Radius;
    g_last = textureSize(kw_BaseTexture, 0) - 1;
    g_centre = clamp(ivec2(floor(v_uv * vec2(g_last + 1))), ivec2(0), g_last);
    if (!(radius >= 0.5)) {
        o_colour = TexelAt(0, 0) * v_colour;
        return;
    }
    float sigma = radius * 0.5;
    float k = -0.5 / (sigma * sigma);
    vec4 sum = vec4(0.0);
    float total = 0.0;
    // Out to 1.5 sigma: what lies farther weighs under a third as much as the middle.
    int reach = radius < 3.0 ? int(ceil(radius * 0.75)) : 0;
    if (reach == 1) {
        float w[3] = float[3](exp(k * 0.0), exp(k * 1.0), exp(k * 2.0));  // by x * x + y * y
        for (int y = -1; y <= 1; ++y)
            for (int x = -1; x <= 1; ++x) {
                float weight = w[x * x + y * y];
                sum += TexelAt(x, y) * weight;
                total += weight;
            }
    } else if (reach > 1) {
        for (int y = -reach; y <= reach; ++y)
            for (int x = -reach; x <= reach; ++x) {
                float w = exp(k * float(x * x + y * y));
                sum += TexelAt(x, y) * w;
                total += w;
            }
    } else {
        // Tap i lies at radius sqrt((i + 0.5) / taps) of the disc, a golden angle on from the
        // one before: evenly spread over the disc. Its weight falls geometrically with i.
        int taps = int(clamp(radius * radius, 12.0, 32.0));
        float turn = 6.2831853 * fract(52.9829189 * fract(dot(gl_FragCoord.xy, vec2(0.06711056, 0.00583715))));
        vec2 dir = vec2(cos(turn), sin(turn));
        mat2 step = mat2(cos(kGoldenAngle), sin(kGoldenAngle), -sin(kGoldenAngle), cos(kGoldenAngle));
        float fall = exp(k * radius * radius / float(taps));
        float w = exp(k * radius * radius * 0.5 / float(taps));
        for (int i = 0; i < taps; ++i) {
            float r = radius * sqrt((float(i) + 0.5) / float(taps));
            sum += Tap(dir * r) * w;
            total += w;
            dir = step * dir;
            w *= fall;
        }
    }
    o_colour = sum / total * v_colour;
}
