// The code-locals table: for each code of the data file, its name and the names of its
// local variables, read from the code-locals block of the function chunk. Error reports
// and the debugger show local names from it. The block is untrusted bytes: every count
// and offset is checked against the block and the data image before it is used, and a
// damaged block is refused whole with a message.
//
// Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

// One code's entry. A name the block gives as reference 0 is absent.
struct CodeLocalsEntry {
    std::optional<std::string> name;
    std::vector<std::optional<std::string>> locals;
};

// Reads the block lying at blockOffset with blockSize bytes inside the data image (string
// references are offsets into image; 0 means none) and makes it the table, replacing the
// previous one. Layout, little-endian u32s: code count; per code {local count, name
// reference} followed by local count pairs {not read, local name reference}. False with
// *error set (when given) and the table unchanged for a block that lies outside the
// image, ends inside a record, or refers to text outside the image or not terminated
// inside it.
bool CodeLocals_Load(std::span<const uint8_t> image, size_t blockOffset, size_t blockSize,
                     std::string* error);
// Entries in the table.
int32_t CodeLocals_GetCount();
// The entry at index, or null outside the table.
const CodeLocalsEntry* CodeLocals_Get(int32_t index);
