// zlib decompression of CStream content (saved data structures and sprite data).
#pragma once

#include <cstdint>
#include <memory>

#include "support/stream.h"

// The most bytes one decompression may produce (larger results are refused).
constexpr int64_t kZDecompressMaxOutput = int64_t{256} << 20;

// Reads a 32-bit compressed size s from source, then inflates the s zlib bytes that follow
// (all the rest of the source when s is 0, never more than remain) and moves the source's
// position past them. Returns a new stream holding the result at position 0, or null when
// the data is not a complete zlib stream or would inflate past maxOutput bytes.
std::unique_ptr<CStream> ZDecompressStream(CStream* source, int64_t maxOutput = kZDecompressMaxOutput);
