// PNG pages: an RGBA PNG image of 32-bit pixels (red in the low byte, rows top to bottom),
// as texture pages and built-in images carry them.
#pragma once

#include <cstdint>
#include <vector>

// The PNG file; empty when libpng fails.
std::vector<uint8_t> PageEncoder_Png(const uint32_t* pixels, uint32_t width, uint32_t height);
