#include "run/runner_icon.h"

#include <algorithm>
#include <cmath>

namespace {

// Coverage of a rounded square (corner radius r) at the pixel centre (x, y), softened over
// one pixel so the edge is smooth at small sizes.
float SquareCoverage(float x, float y, float side, float r) {
    const float cx = std::clamp(x, r, side - r);
    const float cy = std::clamp(y, r, side - r);
    const float outside = std::hypot(x - cx, y - cy) - r;
    return std::clamp(0.5f - outside, 0.0f, 1.0f);
}

uint8_t Channel(float v) {
    return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}

}  // namespace

bool RunnerIcon_Load(std::vector<uint8_t>* pixels, int32_t* width, int32_t* height) {
    constexpr float side = static_cast<float>(kRunnerIconSide);
    pixels->assign(static_cast<size_t>(kRunnerIconSide) * kRunnerIconSide * 4, 0);
    for (int32_t row = 0; row < kRunnerIconSide; ++row) {
        for (int32_t col = 0; col < kRunnerIconSide; ++col) {
            const float x = static_cast<float>(col) + 0.5f;
            const float y = static_cast<float>(row) + 0.5f;
            // A glow rising from the lower middle: bright orange at its heart, dark red at
            // the edges of the square.
            const float glow = std::exp(
                -(std::pow((x - side / 2) / 9.0f, 2.0f) + std::pow((y - side * 0.7f) / 12.0f, 2.0f)));
            uint8_t* p = pixels->data() + (static_cast<size_t>(row) * kRunnerIconSide + col) * 4;
            p[0] = Channel(0.35f + 0.65f * glow);
            p[1] = Channel(0.08f + 0.62f * glow * glow);
            p[2] = Channel(0.05f + 0.15f * glow * glow * glow);
            p[3] = Channel(SquareCoverage(x, y, side, 6.0f));
        }
    }
    *width = kRunnerIconSide;
    *height = kRunnerIconSide;
    return true;
}
