/*
 * Turns debugger requests into entries of the interpreter's breakpoint table and keeps their
 * conditions in a map beside it, keyed by the address of the instruction word. A requested address
 * is first resolved against the loaded codes, and only the resolved word reaches the table or the
 * map. When a break word is hit, the condition is looked up by that same word and evaluated to
 * decide on the stop. Removing or clearing breakpoints has to touch both stores, or a later
 * breakpoint on the same word would inherit an old condition.
 */
#include "debug/debug_breakpoints.h"

#include <map>

#include "code/code.h"
#include "code/console.h"
#include "code/vm_breakpoints.h"
#include "code/vm_format.h"
#include "debug/debug_eval.h"
#include "debug/debug_wire.h"
#include "debug/debugger_link.h"
#include "option/header.h"

namespace {

// Bytes one breakpoint takes in a request at least (address and set word).
constexpr size_t kBreakpointBytes = 12;

std::map<const uint32_t*, std::vector<uint8_t>>& Conditions() {
    static std::map<const uint32_t*, std::vector<uint8_t>> conditions;
    return conditions;
}

// True when offset starts an instruction of the bytecode (walked from its beginning).
bool IsInstructionStart(const VMBuffer& buffer, int64_t offset) {
    // Operand words cannot be told from instructions by looking at them, so the walk adds up sizes
    // from the start. If the first instruction has an 8-byte operand, offset 4 fails because the
    // walk jumps from 0 to 12.
    int64_t at = 0;
    while (at < offset && at + 4 <= buffer.length) {
        const uint32_t word = VM_ReadWord(buffer.code + at);
        at += 4 + (VM_HasOperand(word) ? VM_OperandSize(VM_Type1(word)) : 0);
    }
    return at == offset && at + 4 <= buffer.length;
}

}  // namespace

uint32_t* Debug_FindCodeWord(uint64_t address) {
    for (CCode* code = Code_GetListHead(); code != nullptr; code = code->next) {
        const VMBuffer* buffer = code->bytecode.get();
        if (buffer == nullptr || buffer->code == nullptr || buffer->length < 4) continue;
        const auto start = reinterpret_cast<uintptr_t>(buffer->code);
        if (address < start || address >= start + static_cast<uint64_t>(buffer->length)) continue;
        const auto offset = static_cast<int64_t>(address - start);
        if (!IsInstructionStart(*buffer, offset)) return nullptr;
        // Bytecode lives in writable blocks (the data image or the code's own copy).
        return reinterpret_cast<uint32_t*>(const_cast<uint8_t*>(buffer->code) + offset);
    }
    return nullptr;
}

void Debug_SetBreakpoints(DebugReader& in) {
    const uint32_t n = in.U32();
    // The count comes from the peer, so it is checked against the bytes left before the loop
    // relies on it.
    if (!in.CanHold(n, kBreakpointBytes)) {
        DebugConsole_Printf("Debug_SetBreakpoints: %u breakpoints do not fit the request\n", n);
        return;
    }
    const bool withConditions = Header_IsNewerRuntime();
    for (uint32_t i = 0; i < n && !in.Failed(); ++i) {
        const uint64_t address = in.U64();
        const bool set = in.U32() != 0;
        std::vector<uint8_t> condition;
        if (withConditions) {
            const uint32_t size = in.U32();
            const uint8_t* bytes = in.Bytes(size);
            if (bytes == nullptr) break;
            condition.assign(bytes, bytes + size);
        }
        // The lookup waits until the whole entry has been read, so skipping a bad address leaves
        // the reader at the next entry.
        uint32_t* word = Debug_FindCodeWord(address);
        if (word == nullptr) {
            DebugConsole_Printf("Debug_SetBreakpoints: 0x%llx is not an instruction of a loaded code\n",
                                static_cast<unsigned long long>(address));
            continue;
        }
        if (!set) {
            Breakpoints_RemoveOne(word);
            Conditions().erase(word);
            continue;
        }
        // A word already in the table keeps its present condition; to change it, the breakpoint
        // must be removed first.
        if (Breakpoints_Find(word) != nullptr || Breakpoints_Count() >= DEBUG_BREAKPOINT_LIMIT) continue;
        Breakpoints_Add(word, 0, nullptr);
        if (!condition.empty()) Conditions()[word] = std::move(condition);
    }
}

void Debug_ClearBreakpoints() {
    // Words go back before the table is emptied, since afterwards nothing would tell which words
    // to restore.
    Breakpoints_Remove();
    Breakpoints_Clear();
    Conditions().clear();
}

void VM_RemoveBreakpoints() {
    Breakpoints_Remove();
}

void VM_InsertBreakpoints() {
    if (!Debug_BreakpointsSuspended()) Breakpoints_Insert();
}

void Debug_OnGameRestart() {
    if (!Debug_HasServer() || !Debug_BreakpointsSuspended()) return;
    Debug_SetBreakpointsSuspended(false);
    Breakpoints_Insert();
}

const std::vector<uint8_t>* Debug_BreakpointCondition(const uint32_t* address) {
    const auto it = Conditions().find(address);
    return it != Conditions().end() ? &it->second : nullptr;
}

bool Debug_BreakpointShouldStop(const uint32_t* address) {
    if (!Header_IsNewerRuntime()) return true;
    const std::vector<uint8_t>* condition = Debug_BreakpointCondition(address);
    if (condition == nullptr) return true;
    double value = 0.0;
    // A condition that cannot be evaluated stops the game, so a broken one shows up instead of
    // silently disabling its breakpoint.
    if (!Debug_EvaluateCondition(condition->data(), condition->size(), &value)) return true;
    return value > 0.5;
}
