// The block compressions behind the streaming MD5 and SHA-1 of digest.h. Each runs on whole
// 64-byte blocks read straight from the caller's bytes, so long messages are never copied
// through the context's block.
#pragma once

#include <cstddef>
#include <cstdint>

// Runs the four rounds of RFC 1321 on each of count consecutive 64-byte blocks.
void MD5_Blocks(uint32_t state[4], const uint8_t* blocks, size_t count);

// Runs the 80-step compression of FIPS 180-1 on each of count 64-byte blocks, in portable C++.
void SHA1_BlocksPortable(uint32_t hash[5], const uint8_t* blocks, size_t count);

// True when this CPU has the SHA and SSE4.1 instructions SHA1_BlocksHardware needs.
bool SHA1_HardwareAvailable();
// The same compression on the CPU's SHA instructions; call only when SHA1_HardwareAvailable().
void SHA1_BlocksHardware(uint32_t hash[5], const uint8_t* blocks, size_t count);
