// Threaded bytecode preparation.
#include "code/vm_threaded.h"

#include <cstdint>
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

using CacheLine = VMThreadedCacheLine;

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

// ---- Fusing sequences -------------------------------------------------------------------------

// The code's instructions, decoded, as the fusing reads them.
class Reader {
public:
    explicit Reader(const VMThreadedCode& code, int32_t length) : code_(code), length_(length) {}
    // The step at offset when a whole instruction starts there.
    const VMStep* At(int32_t offset) const {
        if (offset < 0 || offset >= length_ || (offset & 3) != 0) return nullptr;
        const VMStep* step = &code_.steps[static_cast<size_t>(offset) / 4];
        return step->handler != nullptr ? step : nullptr;
    }
    const uint8_t* Operand(int32_t offset) const { return base_ + offset + 4; }
    void SetBase(const uint8_t* base) { base_ = base; }
    int32_t Length() const { return length_; }

private:
    const VMThreadedCode& code_;
    int32_t length_;
    const uint8_t* base_ = nullptr;
};

// A variable reference operand naming its slot directly: no index on the stack, the scope in
// the instruction, not an instance.
bool DirectReference(uint32_t bits) {
    return (bits & (VM_REF_NO_INDEX | VM_REF_SCOPE_IMMEDIATE | VM_REF_SCOPE_INSTANCE)) ==
           (VM_REF_NO_INDEX | VM_REF_SCOPE_IMMEDIATE);
}

// One operand of a fused sequence starting at offset: pushloc, push.v argslot, or push.d and
// conv.d.v. Returns the offset after it, or -1.
int32_t ReadSource(const Reader& reader, int32_t offset, VMFusedSource* from, uint32_t* slot, double* real) {
    const VMStep* step = reader.At(offset);
    if (step == nullptr) return -1;
    const uint32_t word = step->word;
    const uint32_t kind = VM_Slot(word);
    if (kind == VM_SLOT_PUSH_LOCAL && VM_HasOperand(word) && VM_OperandSize(VM_Type1(word)) == 4) {
        *from = VMFusedSource::Local;
        *slot = VM_ReadWord(reader.Operand(offset)) & VM_REF_ID_MASK;
        return step->next;
    }
    if (kind != VM_SLOT_PUSH) return -1;
    if ((word & 0x40FFFFFFu) == (0x40050000u | static_cast<uint16_t>(VM_SCOPE_ARGUMENT_SLOT))) {
        const uint32_t bits = VM_ReadWord(reader.Operand(offset));
        if (!DirectReference(bits)) return -1;
        *from = VMFusedSource::Argument;
        *slot = bits & 0xFF;
        return step->next;
    }
    if (VM_Type1(word) != VM_DOUBLE || !VM_HasOperand(word)) return -1;
    const VMStep* conv = reader.At(step->next);
    if (conv == nullptr || VM_Slot(conv->word) != VM_SLOT_CONV || (conv->word & 0x00FF0300u) != 0x00500000u)
        return -1;
    *from = VMFusedSource::Real;
    std::memcpy(real, reader.Operand(offset), 8);
    return conv->next;
}

// Instructions from offset up to end.
uint32_t CountInstructions(const Reader& reader, int32_t offset, int32_t end) {
    uint32_t count = 0;
    for (const VMStep* step = reader.At(offset); step != nullptr && offset < end; step = reader.At(offset)) {
        offset = step->next;
        ++count;
    }
    return count;
}

// A call by index of a script (not one named on the stack) with a count it can pass.
bool ScriptCall(const Reader& reader, int32_t offset, const VMStep& step, VMFused* out) {
    if (step.handler != VM_DoCallScript || VM_Immediate(step.word) < 0) return false;
    int32_t function;
    std::memcpy(&function, reader.Operand(offset), 4);
    out->kind = VMFusedKind::CallScript;
    out->script = function - 100000;
    out->argc = VM_Immediate(step.word);
    out->branchAt = offset;
    out->next = step.next;
    out->instructions = 1;
    return true;
}

// The fused sequence starting at offset, if one does.
bool Fuse(const Reader& reader, int32_t offset, VMFused* out) {
    VMFused f;
    const VMStep* first = reader.At(offset);
    if (first != nullptr && ScriptCall(reader, offset, *first, &f)) {
        *out = f;
        return true;
    }
    if (first != nullptr && VM_Slot(first->word) == VM_SLOT_B) {
        // A jump whose target lies inside the code (else the branch itself refuses it).
        const int64_t target = int64_t{offset} + int64_t{VM_BranchWords(first->word)} * 4;
        if (target < 0 || target > reader.Length()) return false;
        f.kind = VMFusedKind::Jump;
        f.branchAt = offset;
        f.target = static_cast<int32_t>(target);
        f.next = first->next;
        f.instructions = 1;
        *out = f;
        return true;
    }
    if (first != nullptr && first->word == (0x45550000u | static_cast<uint16_t>(VM_SCOPE_LOCAL)) &&
        DirectReference(VM_ReadWord(reader.Operand(offset)))) {
        f.kind = VMFusedKind::StoreLocal;
        f.store = VM_ReadWord(reader.Operand(offset)) & VM_REF_ID_MASK;
        f.next = first->next;
        f.instructions = 1;
        *out = f;
        return true;
    }
    int32_t at = ReadSource(reader, offset, &f.leftFrom, &f.left, &f.leftReal);
    if (at < 0) return false;
    if (f.leftFrom == VMFusedSource::Real) {
        // A constant alone, unless a second operand and an operator follow.
        f.kind = VMFusedKind::PushReal;
        f.next = at;
    }
    const int32_t afterLeft = at;
    at = ReadSource(reader, afterLeft, &f.rightFrom, &f.right, &f.rightReal);
    const VMStep* op = at >= 0 ? reader.At(at) : nullptr;
    const uint32_t slot = op != nullptr ? VM_Slot(op->word) : 0;
    const bool arithmetic = op != nullptr && slot >= VM_SLOT_MUL && slot <= VM_SLOT_SUB &&
                            slot != VM_SLOT_REM && slot != VM_SLOT_MOD &&
                            (op->word & 0x00FF0F00u) == 0x00550000u;
    const bool compare = op != nullptr && slot == VM_SLOT_SET && (op->word & 0x00FF0000u) == 0x00550000u &&
                         VM_Mode(op->word) >= 1 && VM_Mode(op->word) <= 6;
    if (arithmetic || compare) {
        f.op = arithmetic ? slot : VM_Mode(op->word);
        f.kind = arithmetic ? VMFusedKind::Arithmetic : VMFusedKind::Compare;
        f.next = op->next;
        const VMStep* end = reader.At(op->next);
        if (arithmetic && end != nullptr &&
            end->word == (0x45550000u | static_cast<uint16_t>(VM_SCOPE_LOCAL))) {
            const uint32_t bits = VM_ReadWord(reader.Operand(op->next));
            if (DirectReference(bits)) {
                f.kind = VMFusedKind::ArithmeticStore;
                f.store = bits & VM_REF_ID_MASK;
                f.next = end->next;
            }
        }
        if (arithmetic && end != nullptr && VM_Slot(end->word) == VM_SLOT_RET &&
            VM_Type1(end->word) == VM_VAR) {
            f.kind = VMFusedKind::ArithmeticReturn;
            f.next = end->next;
        }
        if (compare && end != nullptr &&
            (VM_Slot(end->word) == VM_SLOT_BT || VM_Slot(end->word) == VM_SLOT_BF)) {
            const int64_t target = int64_t{op->next} + int64_t{VM_BranchWords(end->word)} * 4;
            if (target >= 0 && target <= reader.Length()) {
                f.kind = VMFusedKind::CompareBranch;
                f.branchIfTrue = VM_Slot(end->word) == VM_SLOT_BT;
                f.branchAt = op->next;
                f.target = static_cast<int32_t>(target);
                f.next = end->next;
            }
        }
    } else if (f.leftFrom != VMFusedSource::Real) {
        f.kind = VMFusedKind::PushCell;
        f.next = afterLeft;
        const VMStep* end = reader.At(afterLeft);
        if (end != nullptr && VM_Slot(end->word) == VM_SLOT_RET && VM_Type1(end->word) == VM_VAR) {
            f.kind = VMFusedKind::CellReturn;
            f.next = end->next;
        }
    }
    f.instructions = CountInstructions(reader, offset, f.next);
    *out = f;
    return true;
}

// Steps that go on at their next offset when they have run (and use no branch fields).
bool EndsOnItsNext(VMFusedKind kind) {
    return kind == VMFusedKind::PushReal || kind == VMFusedKind::PushCell || kind == VMFusedKind::StoreLocal ||
           kind == VMFusedKind::Arithmetic || kind == VMFusedKind::ArithmeticStore || kind == VMFusedKind::Compare;
}

// Fuses the sequences of the decoded code: each fused step starts at an instruction, and
// the instructions inside it keep their own steps for branches that land there.
void FuseSequences(VMThreadedCode* code, const uint8_t* bytes, int32_t length) {
    Reader reader(*code, length);
    reader.SetBase(bytes);
    std::vector<std::pair<int32_t, VMFused>> found;
    for (int32_t pc = 0; pc < length;) {
        const VMStep* step = reader.At(pc);
        if (step == nullptr) {
            pc += 4;
            continue;
        }
        VMFused f;
        if (Fuse(reader, pc, &f)) found.emplace_back(pc, f);
        pc = step->next;
    }
    code->fused.reserve(found.size());
    for (auto& [pc, f] : found) {
        code->fused.push_back(f);
        code->steps[static_cast<size_t>(pc) / 4].fused = &code->fused.back();
    }
    auto fusedAt = [&](int32_t offset) -> const VMFused* {
        const VMStep* step = reader.At(offset);
        return step != nullptr ? code->steps[static_cast<size_t>(offset) / 4].fused : nullptr;
    };
    for (VMFused& f : code->fused) {
        f.nextFused = fusedAt(f.next);
        if (f.kind == VMFusedKind::CompareBranch || f.kind == VMFusedKind::Jump)
            f.targetFused = fusedAt(f.target);
    }
    // A push right before a call makes the call itself, without a step of its own between.
    for (VMFused& f : code->fused)
        if (f.kind == VMFusedKind::PushCell && f.nextFused != nullptr && f.nextFused->kind == VMFusedKind::CallScript)
            f.kind = VMFusedKind::PushCellCall;
    // A loop body's last store is followed by its jump back: the store takes it itself.
    for (VMFused& f : code->fused) {
        const VMFused* next = f.nextFused;
        if (next == nullptr || next->kind != VMFusedKind::Jump || !EndsOnItsNext(f.kind)) continue;
        f.thenJump = true;
        f.branchAt = next->branchAt;
        f.target = next->target;
        f.targetFused = next->targetFused;
    }
    // Straight chains, counted from their return back (each step's next lies after it).
    for (size_t i = code->fused.size(); i-- > 0;) {
        VMFused& f = code->fused[i];
        if (f.kind == VMFusedKind::ArithmeticReturn || f.kind == VMFusedKind::CellReturn) {
            f.straightSteps = 1;
        } else if (EndsOnItsNext(f.kind) && f.kind != VMFusedKind::Compare && !f.thenJump &&
                   f.nextFused != nullptr && f.nextFused->straightSteps != 0 &&
                   f.nextFused->straightSteps < VM_STRAIGHT_STEPS) {
            f.straightSteps = static_cast<uint8_t>(f.nextFused->straightSteps + 1);
        }
    }
}

}  // namespace

VMThreadedCacheLine g_VMThreadedCache[VM_THREADED_CACHE_LINES];
uint64_t g_VMCodeEpoch = 1;

const VMThreadedCode* VM_FindThreadedCode(const VMBuffer* buffer) {
    CacheLine& line = VM_ThreadedCacheLineOf(buffer);
    const auto key = std::make_pair(buffer->code, buffer->length);
    auto found = Map().find(key);
    if (found != Map().end()) {
        line = CacheLine{buffer, buffer->code, buffer->length, found->second.code.get()};
        return line.tables;
    }
    auto made = std::make_unique<VMThreadedCode>();
    const int32_t length = buffer->length > 0 ? buffer->length : 0;
    made->map.assign(static_cast<size_t>(length / 4) + 1, -1);
    made->steps.assign(static_cast<size_t>(length / 4) + 1, VMStep{});
    int32_t pc = 0;
    while (pc + 4 <= length) {
        const uint32_t word = VM_ReadWord(buffer->code + pc);
        const uint32_t size = VM_HasOperand(word) ? VM_OperandSize(VM_Type1(word)) : 0;
        made->map[static_cast<size_t>(pc / 4)] = static_cast<int32_t>(made->handlers.size());
        // A cut-off operand keeps the general handler: the loop refuses it when it gets there.
        const bool whole = static_cast<int64_t>(pc) + 4 + size <= length;
        made->handlers.push_back(whole ? HandlerOf(word, buffer->code + pc + 4)
                                       : g_VMHandlers[VM_Slot(word)]);
        if (whole) {
            VMStep& step = made->steps[static_cast<size_t>(pc / 4)];
            step.handler = made->handlers.back();
            step.word = word;
            step.next = pc + 4 + static_cast<int32_t>(size);
        }
        pc += 4 + static_cast<int32_t>(size);
    }
    made->handlers.push_back(nullptr);
    FuseSequences(made.get(), buffer->code, length);
    const VMThreadedCode* tables = made.get();
    Map()[key] = Entry{buffer, std::move(made)};
    line = CacheLine{buffer, buffer->code, buffer->length, tables};
    return tables;
}

void VM_ReleaseThreadedCode(const VMBuffer* buffer) {
    // Every buffer that ends may have been cached by a call site, whether it made tables
    // or shared another's.
    ++g_VMCodeEpoch;
    auto found = Map().find(std::make_pair(buffer->code, buffer->length));
    if (found != Map().end() && found->second.owner == buffer) {
        Map().erase(found);
        for (CacheLine& line : g_VMThreadedCache) line = CacheLine{};
    }
    CacheLine& line = VM_ThreadedCacheLineOf(buffer);
    if (line.buffer == buffer) line = CacheLine{};
}

size_t VM_ThreadedCodeCount() {
    return Map().size();
}
