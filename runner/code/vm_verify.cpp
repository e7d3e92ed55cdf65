// The load-time check of bytecode blocks.
#include "code/vm_verify.h"

#include <vector>

#include "code/vm_format.h"

namespace {

bool Fail(std::string* error, int32_t at, const char* what) {
    if (error != nullptr) *error = "bytecode at " + std::to_string(at) + ": " + what;
    return false;
}

bool IsBranch(uint32_t word) {
    const uint32_t slot = VM_Slot(word);
    return slot == VM_SLOT_B || slot == VM_SLOT_BT || slot == VM_SLOT_BF || slot == VM_SLOT_PUSHENV ||
           slot == VM_SLOT_POPENV;
}

}  // namespace

bool VM_CheckCode(const uint8_t* code, int32_t length, std::string* error) {
    return VM_CheckCodeFrom(code, length, 0, error);
}

bool VM_CheckCodeFrom(const uint8_t* code, int32_t length, int64_t start, std::string* error) {
    if (length < 0 || (length % 4) != 0) return Fail(error, 0, "length is not a whole number of words");
    // starts[i]: an instruction starts at word i.
    std::vector<bool> starts(static_cast<size_t>(length / 4) + 1, false);
    // Branches are only collected in this pass, because a forward branch can be judged only once
    // the later instruction starts are known.
    std::vector<int32_t> branches;
    int32_t pc = 0;
    while (pc < length) {
        starts[static_cast<size_t>(pc / 4)] = true;
        const uint32_t word = VM_ReadWord(code + pc);
        const int32_t size = VM_HasOperand(word) ? static_cast<int32_t>(VM_OperandSize(VM_Type1(word))) : 0;
        // Comparing with the bytes left avoids a sum that could overflow: with length 12 and pc 4
        // there are 4 left, so an 8-byte operand is refused.
        if (size > length - pc - 4) return Fail(error, pc, "operand runs past the end of the code");
        if (IsBranch(word)) branches.push_back(pc);
        pc += 4 + size;
    }
    // The end counts as a start, hence the extra entry in the vector; empty code with start 0
    // therefore passes.
    starts[static_cast<size_t>(length / 4)] = true;
    if (start < 0 || start > length || start % 4 != 0 || !starts[static_cast<size_t>(start / 4)]) {
        if (error != nullptr)
            *error = "bytecode start " + std::to_string(start) + " is not an instruction of the code";
        return false;
    }
    for (int32_t at : branches) {
        // The distance counts words from the branch itself: at 8 with -2 words the target is 8 - 8
        // = 0. The sum is 64-bit so it cannot wrap ahead of the range test, which must precede the
        // lookup in starts.
        const int64_t target = int64_t{at} + int64_t{VM_BranchWords(VM_ReadWord(code + at))} * 4;
        if (target < 0 || target > length) return Fail(error, at, "branch leaves the code");
        if (!starts[static_cast<size_t>(target / 4)])
            return Fail(error, at, "branch lands inside an instruction");
    }
    return true;
}
