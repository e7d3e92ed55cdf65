// The interpreter's with blocks: pushenv selects what the popped target names and runs the
// body once for each, popenv moves to the next one or ends the block. The selection itself
// is the compiled code's (code/with_block.h).
#include <cstring>

#include "code/vm_internal.h"

namespace {

// Bits 16-23 of a popenv that leaves the block early (break or return inside it).
constexpr uint32_t kLeaveEarly = 0xF0;

}  // namespace

void VM_DropWiths(VMRun* run, size_t depth) {
    while (!run->withs.empty() && run->withs.back().frameDepth > depth) {
        With_FreeList(&run->withs.back().block);
        run->withs.pop_back();
    }
}

void VM_TruncateWiths(VMRun* run, size_t count) {
    while (run->withs.size() > count) {
        With_FreeList(&run->withs.back().block);
        run->withs.pop_back();
    }
}

uint8_t* VM_DoPushEnv(uint32_t word, uint8_t* sp, const uint8_t*, VMRun* run) {
    const int32_t type = VM_TopType(run, sp);
    if (type < 0) VM_WrongEntry(run, sp, VM_INT);
    LocalValue target;
    sp = VM_TakeValue(run, sp, static_cast<uint32_t>(type), &target.value);
    VMWith& with = run->withs.emplace_back();
    with.frameDepth = run->frames.size();
    const int32_t selected = With_Begin(&with.block, &run->self, &run->other, &target.value);
    if (selected <= 0) {
        With_End(&with.block, &run->self, &run->other);
        run->withs.pop_back();
        VM_BranchTo(run, VM_BranchWords(word));
    }
    return sp;
}

uint8_t* VM_DoPopEnv(uint32_t word, uint8_t* sp, const uint8_t*, VMRun* run) {
    if (run->withs.empty() || run->withs.back().frameDepth != run->frames.size())
        VM_Error("Bytecode error at %d: popenv without pushenv", run->current);
    VMWith& with = run->withs.back();
    if (((word >> 16) & 0xFF) != kLeaveEarly && With_Next(&with.block, &run->self)) {
        VM_BranchTo(run, VM_BranchWords(word));
        return sp;
    }
    With_End(&with.block, &run->self, &run->other);
    run->withs.pop_back();
    return sp;
}
