// The runner's own window icon. The executable carries no image resources, so the icon is
// drawn in code: a rounded square with a warm glow, the same on every start.
#pragma once

#include <cstdint>
#include <vector>

// Side of the icon in pixels.
constexpr int32_t kRunnerIconSide = 32;

// Fills pixels with the icon (RGBA, rows top to bottom); always succeeds. The signature is
// the window's icon loader hook.
bool RunnerIcon_Load(std::vector<uint8_t>* pixels, int32_t* width, int32_t* height);
