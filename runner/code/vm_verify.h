// The load-time check of a bytecode block from outside the program: the instructions must
// tile the block exactly (every operand inside it) and every branch must land on an
// instruction or at the block's end. The interpreter checks every stack entry, slot and
// index again while it runs; this check refuses a block that could not run at all.
#pragma once

#include <cstdint>
#include <string>

// True when the block passes; false with *error naming the offset and the fault.
bool VM_CheckCode(const uint8_t* code, int32_t length, std::string* error);
// VM_CheckCode for a code that starts at byte start of the block (a code sharing its
// block with others): the start must also land on an instruction or at the block's end.
bool VM_CheckCodeFrom(const uint8_t* code, int32_t length, int64_t start, std::string* error);
