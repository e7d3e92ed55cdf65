// Threaded bytecode preparation.
#include "code/vm_threaded.h"

#include <cstring>
#include <map>
#include <memory>
#include <utility>

namespace {

struct Entry {
    const VMBuffer* owner = nullptr;
    std::unique_ptr<VMThreadedCode> code;
};

// Keyed by the code pointer and length: buffers over one block share its tables.
std::map<std::pair<const uint8_t*, int32_t>, Entry>& Map() {
    static std::map<std::pair<const uint8_t*, int32_t>, Entry> map;
    return map;
}

// Integer to variable: the 32-bit integer on top becomes a variable real.
uint8_t* ConvIntToVar(uint32_t word, uint8_t* sp, const uint8_t* operand, VMRun* run) {
    if (run->TagAt(sp) != VM_TAG_ENTRY + VM_INT) return VM_DoConv(word, sp, operand, run);
    int32_t value;
    std::memcpy(&value, sp, 4);
    return VM_ReplaceWithReal(run, sp, VM_INT, value);
}

// The handler of the instruction word at an offset whose operand (when it has one) lies
// inside the code.
VMHandler HandlerOf(uint32_t word, const uint8_t* operand) {
    const uint32_t slot = VM_Slot(word);
    if (slot == VM_SLOT_CALL && VM_Type1(word) == VM_INT && VM_HasOperand(word)) {
        int32_t function;
        std::memcpy(&function, operand, 4);
        if (function >= 0 && function < 100000) return VM_DoCallBuiltin;
        if (function >= 100000 && function <= 500000 && function != 499999) return VM_DoCallScript;
        return g_VMHandlers[slot];
    }
    if (slot == VM_SLOT_CONV && (word & 0x00FF0F00u) == 0x00520000u) return ConvIntToVar;
    return g_VMHandlers[slot];
}

}  // namespace

const VMThreadedCode* VM_PrepareThreadedCode(const VMBuffer* buffer) {
    const auto key = std::make_pair(buffer->code, buffer->length);
    auto found = Map().find(key);
    if (found != Map().end()) return found->second.code.get();
    auto made = std::make_unique<VMThreadedCode>();
    const int32_t length = buffer->length > 0 ? buffer->length : 0;
    made->map.assign(static_cast<size_t>(length / 4) + 1, -1);
    int32_t pc = 0;
    while (pc + 4 <= length) {
        const uint32_t word = VM_ReadWord(buffer->code + pc);
        const uint32_t size = VM_HasOperand(word) ? VM_OperandSize(VM_Type1(word)) : 0;
        made->map[static_cast<size_t>(pc / 4)] = static_cast<int32_t>(made->handlers.size());
        // A cut-off operand keeps the general handler: the loop refuses it when it gets there.
        const bool whole = static_cast<int64_t>(pc) + 4 + size <= length;
        made->handlers.push_back(whole ? HandlerOf(word, buffer->code + pc + 4)
                                       : g_VMHandlers[VM_Slot(word)]);
        pc += 4 + static_cast<int32_t>(size);
    }
    made->handlers.push_back(nullptr);
    const VMThreadedCode* tables = made.get();
    Map()[key] = Entry{buffer, std::move(made)};
    return tables;
}

void VM_ReleaseThreadedCode(const VMBuffer* buffer) {
    auto found = Map().find(std::make_pair(buffer->code, buffer->length));
    if (found != Map().end() && found->second.owner == buffer) Map().erase(found);
}

size_t VM_ThreadedCodeCount() {
    return Map().size();
}
