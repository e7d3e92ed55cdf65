#version 330 core
// Layer blur over a disc of g_Radius target pixels with Gaussian weights (sigma half the
// radius). A radius under half a pixel leaves the picture as it is; small radii weigh the
// texels around the pixel (3 x 3 up to a radius of 1.33); larger ones take a spiral of at
// most 32 taps turned by a per-pixel angle, so a radius of 65 costs no more than one of 8
// and its sparse taps show as fine grain instead of copies of the picture. The pixels are
// averaged as they come, premultiplied or not, and go out the same way.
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

void main() {
    float radius = LargeBlur.g_Radius;
    if (!(radius >= 0.5)) {
        o_colour = Tap(vec2(0.0)) * v_colour;
        return;
    }
    float sigma = radius * 0.5;
    float k = -0.5 / (sigma * sigma);
    vec4 sum = vec4(0.0);
    float total = 0.0;
    if (radius < 3.0) {
        // Out to 1.5 sigma: what lies farther weighs under a third as much as the middle.
        int reach = int(ceil(radius * 0.75));
        for (int y = -reach; y <= reach; ++y)
            for (int x = -reach; x <= reach; ++x) {
                float w = exp(k * float(x * x + y * y));
                sum += Tap(vec2(x, y)) * w;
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
