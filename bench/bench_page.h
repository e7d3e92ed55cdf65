// A 2048 x 2048 texture page as sprites fill one: flat runs, gradients and noisy patches
// with alpha edges (32-bit pixels, red in the low byte, rows from the top).
#pragma once

#include <cstdint>
#include <random>
#include <vector>

constexpr int kBenchPageSide = 2048;

inline const std::vector<uint32_t>& BenchPage() {
    static const std::vector<uint32_t> page = [] {
        std::vector<uint32_t> px(size_t(kBenchPageSide) * kBenchPageSide);
        std::mt19937 rng(5);
        for (int y = 0; y < kBenchPageSide; ++y) {
            for (int x = 0; x < kBenchPageSide; ++x) {
                const int cell = (x / 128 + y / 128) % 4;
                uint32_t v = 0;
                if (cell == 1) v = 0xFF000000u | uint32_t(x & 255) | uint32_t(y & 255) << 8 | 0x400000u;
                if (cell == 2) v = 0xFF000000u | (rng() & 0x0F0F0Fu) | 0x806040u;
                if (cell == 3) v = uint32_t((x * 3 + y) & 255) << 24 | 0x2080C0u;
                px[size_t(y) * kBenchPageSide + size_t(x)] = v;
            }
        }
        return px;
    }();
    return page;
}
