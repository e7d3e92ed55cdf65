// Small numeric helpers shared by the runner's tables.
#pragma once

#include <cstdint>

// Smallest power of two at or above n; 0 gives 0 (and values above 2^31 give 0).
uint32_t NextPowerOfTwo(uint32_t n);
// MurmurHash3 (x86, 32-bit) of the bytes.
uint32_t MurmurHash3_x86_32(const void* bytes, uint32_t length, uint32_t seed);
