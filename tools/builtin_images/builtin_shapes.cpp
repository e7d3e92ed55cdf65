#include "builtin_images/builtin_shapes.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "builtin_images/glyphs_5x7.h"

namespace {

constexpr int32_t kSize = 64;
constexpr float kPi = 3.14159265f;
constexpr float kCentre = kSize / 2.0f;

// Coverage 0..1 at a point of the image (centre of the image at 0, 0; half size 1).
using Coverage = std::function<float(float x, float y)>;

uint32_t White(float alpha) {
    const auto a = static_cast<uint32_t>(std::lround(std::clamp(alpha, 0.0f, 1.0f) * 255.0f));
    return a << 24 | 0xFFFFFFu;
}

// The image with each pixel's alpha the coverage averaged over 4 x 4 samples.
ShapeImage Draw(const Coverage& coverage) {
    ShapeImage image{kSize, kSize, std::vector<uint32_t>(size_t(kSize) * kSize)};
    for (int32_t py = 0; py < kSize; ++py) {
        for (int32_t px = 0; px < kSize; ++px) {
            float sum = 0;
            for (int32_t s = 0; s < 16; ++s) {
                const float x = (px + (s % 4 + 0.5f) / 4.0f - kCentre) / kCentre;
                const float y = (py + (s / 4 + 0.5f) / 4.0f - kCentre) / kCentre;
                sum += std::clamp(coverage(x, y), 0.0f, 1.0f);
            }
            image.pixels[size_t(py) * kSize + size_t(px)] = White(sum / 16.0f);
        }
    }
    return image;
}

float Radius(float x, float y) {
    return std::sqrt(x * x + y * y);
}

// Smooth value noise in 0..1, the same on every run.
float Hash(int32_t x, int32_t y, uint32_t seed) {
    uint32_t h = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return float((h ^ (h >> 16)) & 0xFFFF) / 65535.0f;
}
float Noise(float x, float y, uint32_t seed) {
    const float fx = std::floor(x), fy = std::floor(y);
    const float tx = x - fx, ty = y - fy;
    const auto ix = int32_t(fx), iy = int32_t(fy);
    const float a = Hash(ix, iy, seed), b = Hash(ix + 1, iy, seed);
    const float c = Hash(ix, iy + 1, seed), d = Hash(ix + 1, iy + 1, seed);
    const float sx = tx * tx * (3 - 2 * tx), sy = ty * ty * (3 - 2 * ty);
    return (a + (b - a) * sx) + ((c + (d - c) * sx) - (a + (b - a) * sx)) * sy;
}
// A few octaves of noise.
float Cloudy(float x, float y, uint32_t seed) {
    return 0.5f * Noise(x * 3, y * 3, seed) + 0.3f * Noise(x * 6, y * 6, seed + 1) +
           0.2f * Noise(x * 12, y * 12, seed + 2);
}

// Distance from the point to the segment from the centre along angle, out to length.
float RayDistance(float x, float y, float angle, float length) {
    const float dx = std::cos(angle), dy = std::sin(angle);
    const float t = std::clamp(x * dx + y * dy, 0.0f, length);
    return Radius(x - t * dx, y - t * dy);
}

bool InStar(float x, float y) {
    // Inside the five-pointed star: the radius limit between an outer point and an inner
    // corner at this angle.
    const float r = Radius(x, y);
    float a = std::atan2(x, -y);
    const float sector = 2 * kPi / 5;
    a = std::fabs(std::fmod(a + 10 * kPi, sector) - sector / 2) / (sector / 2);  // 0 at a point, 1 between
    const float outer = 0.95f, inner = 0.4f;
    return r <= outer + (inner - outer) * a;
}

ShapeImage Shape(int32_t n) {
    switch (n) {
        case 1:  // pixel: a small dot in the middle
            return Draw(
                [](float x, float y) { return std::fabs(x) < 0.07f && std::fabs(y) < 0.07f ? 1.0f : 0.0f; });
        case 2:  // disk
            return Draw([](float x, float y) { return Radius(x, y) <= 0.95f ? 1.0f : 0.0f; });
        case 3:  // square
            return Draw([](float, float) { return 1.0f; });
        case 4:  // line: a horizontal bar fading at its ends
            return Draw([](float x, float y) {
                return std::fabs(y) < 0.08f ? 1.0f - std::pow(std::fabs(x), 4.0f) : 0.0f;
            });
        case 5:  // star
            return Draw([](float x, float y) { return InStar(x, y) ? 1.0f : 0.0f; });
        case 6:  // circle: a thin outline
            return Draw(
                [](float x, float y) { return std::fabs(Radius(x, y) - 0.88f) < 0.07f ? 1.0f : 0.0f; });
        case 7:  // ring: a soft band
            return Draw([](float x, float y) {
                const float d = (Radius(x, y) - 0.65f) / 0.2f;
                return std::exp(-d * d);
            });
        case 8:  // sphere: brightest in the middle
            return Draw([](float x, float y) { return 1.0f - Radius(x, y); });
        case 9:  // flare: a glow crossed by two rays
            return Draw([](float x, float y) {
                const float glow = std::exp(-Radius(x, y) * Radius(x, y) * 8);
                const float rays = std::max(std::exp(-y * y * 400) * (1 - std::fabs(x)),
                                            std::exp(-x * x * 400) * (1 - std::fabs(y)));
                return glow + rays;
            });
        case 10:  // spark: four thin rays
            return Draw([](float x, float y) {
                float best = 0;
                for (int32_t i = 0; i < 4; ++i) {
                    const float d = RayDistance(x, y, i * kPi / 2 + kPi / 4, 0.95f);
                    best = std::max(best, std::exp(-d * d * 600) * (1 - Radius(x, y)));
                }
                return best + std::exp(-Radius(x, y) * Radius(x, y) * 30);
            });
        case 11:  // explosion: a ragged bright blob
            return Draw([](float x, float y) {
                const float edge = 0.6f + 0.35f * Noise(std::atan2(y, x) * 2 + 7, 0.5f, 11);
                return (Radius(x, y) < edge ? 1.0f : 0.0f) * (0.6f + 0.4f * Cloudy(x, y, 21));
            });
        case 12:  // cloud: soft lumps
            return Draw([](float x, float y) { return (1 - Radius(x, y)) * 1.6f * Cloudy(x, y, 31); });
        case 13:  // smoke: thinner, wispier
            return Draw([](float x, float y) { return (1 - Radius(x, y)) * Cloudy(x * 1.5f, y * 1.5f, 41); });
        case 14:  // snow: six arms
            return Draw([](float x, float y) {
                float best = 0;
                for (int32_t i = 0; i < 6; ++i) {
                    const float d = RayDistance(x, y, i * kPi / 3, 0.9f);
                    best = std::max(best, d < 0.06f ? 1.0f : 0.0f);
                }
                return best;
            });
        default:  // 0: plain white
            return Draw([](float, float) { return 1.0f; });
    }
}

}  // namespace

ShapeImage BuiltinShape(int32_t n) {
    return Shape(n);
}

ShapeImage BuiltinDebugFont() {
    ShapeImage sheet{256, 128, std::vector<uint32_t>(size_t(256) * 128, 0x00FFFFFFu)};
    for (int32_t c = 32; c <= 136; ++c) {
        const int32_t cell = c - 32;
        const int32_t cx = (cell % 16) * 16 + 1, cy = (cell / 16) * 16 + 1;
        const uint8_t* columns = Glyph5x7(c);
        // Each glyph pixel is drawn 2 x 2.
        for (int32_t gx = 0; gx < 5; ++gx)
            for (int32_t gy = 0; gy < 7; ++gy)
                if (columns[gx] >> gy & 1)
                    for (int32_t k = 0; k < 4; ++k)
                        sheet.pixels[size_t(cy + gy * 2 + k / 2) * 256 + size_t(cx + gx * 2 + k % 2)] =
                            0xFFFFFFFFu;
    }
    return sheet;
}

ShapeImage BuiltinParticleTexture() {
    return Draw([](float x, float y) {
        return std::exp(-Radius(x, y) * Radius(x, y) * 4) * (1 - Radius(x, y)) * 1.2f;
    });
}
