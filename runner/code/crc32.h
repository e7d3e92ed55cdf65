// The runtime's CRC-32: the reflected table of polynomial 0xEDB88320 with the register
// started at 0xFFFFFFFF and no final complement, so every result is the bitwise
// complement of the standard CRC-32 of the same bytes. String hashing, data-structure
// hashing, buffer checksums and reliable datagrams all depend on this exact form.
#pragma once

#include <cstdint>

// Makes sure the table is ready. It is computed at compile time, so this returns at once
// and a checksum taken before any call is already correct.
void CRC32_InitTable();

// The checksum of length bytes; a length of 0 or less (or no bytes) gives 0xFFFFFFFF.
uint32_t CRC32_Update(const void* bytes, int length);

// The checksum of the bytes of a NUL-terminated text; a null text gives 0xFFFFFFFF.
uint32_t CRC32_String(const char* text);
