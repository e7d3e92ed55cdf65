// Threaded bytecode: for each bytecode block, one handler per instruction and a map from
// word offset to instruction number, made the first time the block runs and shared by
// every buffer over the same code. The interpreter's loop takes each instruction's handler
// from the table instead of choosing it by opcode, with faster handlers for calls by index,
// integer-to-variable conversions and stores into locals. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "code/code.h"
#include "code/vm_internal.h"

struct VMThreadedCode {
    std::vector<VMHandler> handlers;  // one per instruction, and one spare entry
    std::vector<int32_t> map;         // one per 4 bytes of code and one: the instruction there, or -1
};

// The threaded tables of buffer, made when no buffer over the same code (pointer and
// length) has made them yet.
const VMThreadedCode* VM_PrepareThreadedCode(const VMBuffer* buffer);
// Frees the tables when buffer made them (a buffer that shares another's frees nothing).
void VM_ReleaseThreadedCode(const VMBuffer* buffer);
// Code blocks that have tables now.
size_t VM_ThreadedCodeCount();
