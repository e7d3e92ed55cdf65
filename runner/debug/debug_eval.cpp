/*
 * Runs small compiled blobs from the debugger inside the game's current frame, for watches and for
 * breakpoint conditions. A blob is read and linked first: variable ids, function ids and string
 * pushes are patched into its bytecode, which is then wrapped in a temporary code object and
 * executed. Execution borrows interpreter state (step mode, hooks, instruction limit, debug string
 * table), which is set before the run and put back after it. A condition takes the same path with
 * a slightly different offset rule, and its result is then reduced to a number.
 */
#include "debug/debug_eval.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "code/code.h"
#include "code/script_exception.h"
#include "code/variable_names.h"
#include "code/vm_run.h"
#include "debug/debug_step.h"
#include "debug/debug_wire.h"
#include "debug/debugger_link.h"
#include "function/function_registry.h"

namespace {

// Code index of evaluated blobs: outside every table, so nothing binds to it.
constexpr uint32_t kEvalCodeIndex = 0x7FFFFF00u;
// The word a string push becomes: push of type 7 (a string of the blob's own table).
constexpr uint32_t kDebugStringPush = 0xC0070000u;

// Copies bytes because the offset need not be aligned; the caller must have checked it with Fits.
void PatchWord(std::vector<uint8_t>& code, uint32_t offset, uint32_t value) {
    std::memcpy(code.data() + offset, &value, 4);
}

uint32_t ReadWord(const std::vector<uint8_t>& code, uint32_t offset) {
    uint32_t value;
    std::memcpy(&value, code.data() + offset, 4);
    return value;
}

// True when a 4-byte word fits at offset.
bool Fits(const std::vector<uint8_t>& code, uint64_t offset) {
    // The 64-bit offset keeps the sum from wrapping: 0xFFFFFFFF from the request stays large and
    // is refused, where 32 bits would turn it into 3.
    return offset + 4 <= code.size();
}

// The strings must outlive the run, since the interpreter's debug table is built from pointers
// into them.
struct LinkedBlob {
    std::string name;
    std::vector<uint8_t> code;
    std::vector<std::string> strings;
};

// Reads and links a blob; false when the request is malformed (the reader failed, or an
// offset lies outside the bytecode).
bool ReadBlob(DebugReader& in, bool forCondition, LinkedBlob* blob) {
    // The reads follow the wire order: name, bytecode, variable groups, function groups, strings,
    // string pushes. Each count is checked against the remaining bytes before its loop.
    blob->name = in.Text();
    const uint32_t length = in.U32();
    const uint8_t* bytes = in.Bytes(length);
    if (bytes == nullptr) return false;
    blob->code.assign(bytes, bytes + length);
    const uint32_t variableGroups = in.U32();
    if (!in.CanHold(variableGroups, 8)) return false;
    for (uint32_t g = 0; g < variableGroups && !in.Failed(); ++g) {
        const std::string name = in.Text();
        const uint32_t references = in.U32();
        if (!in.CanHold(references, 8)) return false;
        for (uint32_t r = 0; r < references; ++r) {
            const auto kind = static_cast<int32_t>(in.U32());
            const uint64_t offset = uint64_t{in.U32()} + 4;
            if (!Fits(blob->code, offset)) return false;
            const auto id = static_cast<uint32_t>(Variable_GetIdForKind(name.c_str(), kind));
            const auto at = static_cast<uint32_t>(offset);
            // Keeps the top five bits of the operand and replaces the low 27 with the id:
            // 0xA0000001 with id 0x2A becomes 0xA000002A.
            PatchWord(blob->code, at, (ReadWord(blob->code, at) & 0xF8000000u) | (id & 0x07FFFFFFu));
        }
    }
    const uint32_t functionGroups = in.U32();
    if (!in.CanHold(functionGroups, 8)) return false;
    for (uint32_t g = 0; g < functionGroups && !in.Failed(); ++g) {
        const std::string name = in.Text();
        const uint32_t references = in.U32();
        if (!in.CanHold(references, 4)) return false;
        int32_t id = -1;
        // An unknown function does not refuse the blob; its references are linked as -1.
        if (!Function_Find(name.c_str(), &id)) id = -1;
        for (uint32_t r = 0; r < references; ++r) {
            // In a condition the offset names the word before the one to patch, otherwise the word
            // itself: offset 8 patches the word at 12 or at 8.
            const uint64_t offset = uint64_t{in.U32()} + (forCondition ? 4 : 0);
            if (!Fits(blob->code, offset)) return false;
            PatchWord(blob->code, static_cast<uint32_t>(offset), static_cast<uint32_t>(id));
        }
    }
    const uint32_t strings = in.U32();
    if (!in.CanHold(strings, 4)) return false;
    for (uint32_t i = 0; i < strings && !in.Failed(); ++i) blob->strings.push_back(in.Text());
    const uint32_t pushes = in.U32();
    if (!in.CanHold(pushes, 4)) return false;
    for (uint32_t i = 0; i < pushes; ++i) {
        const uint32_t offset = in.U32();
        // The word rewritten lies before the given offset, so 12 rewrites the word at 8; anything
        // below 4 would wrap in the subtraction.
        if (offset < 4 || !Fits(blob->code, offset)) return false;
        PatchWord(blob->code, offset - 4, kDebugStringPush);
    }
    // Catches a failed read that merely ended one of the loops above.
    return !in.Failed();
}

// Copies the bytecode into a buffer the code object owns; the spare byte is not counted in its
// length.
std::unique_ptr<CCode> MakeCode(const LinkedBlob& blob) {
    auto code = std::make_unique<CCode>(kEvalCodeIndex, 0);
    code->name = "watch";
    auto buffer = std::make_unique<VMBuffer>();
    buffer->ownedCode = std::make_unique<uint8_t[]>(blob.code.size() + 1);
    if (!blob.code.empty()) std::memcpy(buffer->ownedCode.get(), blob.code.data(), blob.code.size());
    buffer->code = buffer->ownedCode.get();
    buffer->length = static_cast<int32_t>(blob.code.size());
    code->bytecode = std::move(buffer);
    return code;
}

void SetFailed(RValue* out) {
    Value_Destroy(out);
    Value_InitString(out, DEBUG_EVAL_FAILED);
}

}  // namespace

bool Debug_ExecuteCode(const char* name, CCode* code, RValue* out) {
    (void)name;
    // The old value is destroyed first, so out must already hold a valid value.
    Value_Destroy(out);
    Value_InitUnset(out);
    VMPosition at;
    const bool inFrame = VM_GetCurrentPosition(&at);
    DebugStepState& step = Debug_StepState();
    const int32_t savedMode = step.mode;
    // The mode is set aside for the run and put back below, so a step in progress survives the
    // evaluation.
    step.mode = -1;
    // No stop inside an evaluation: break words run their saved instruction.
    Debug_InstallInterpreterHooks(false);
    VM_SetInstructionLimit(DEBUG_EVAL_INSTRUCTION_LIMIT);
    bool ok = true;
    try {
        VM_Exec(code, inFrame ? at.self : nullptr, inFrame ? at.other : nullptr, out,
                inFrame ? at.locals : nullptr, 0, nullptr);
    } catch (const QBQVLException&) {
        // A script exception only clears ok, so the restoring lines below run for it as well.
        ok = false;
    }
    VM_SetInstructionLimit(0);
    Debug_InstallInterpreterHooks(Debug_HasServer());
    step.mode = savedMode;
    if (!ok) SetFailed(out);
    return ok;
}

bool Debug_EvaluateBlob(DebugReader& in, bool forCondition, RValue* out) {
    LinkedBlob blob;
    if (!ReadBlob(in, forCondition, &blob)) {
        // Marks the reader failed even when the fault was a bad offset and every read had
        // succeeded.
        in.Fail();
        SetFailed(out);
        return false;
    }
    std::vector<const char*> table;
    table.reserve(blob.strings.size());
    for (const std::string& s : blob.strings) table.push_back(s.c_str());
    VM_SetDebugStrings(table);
    const std::unique_ptr<CCode> code = MakeCode(blob);
    const bool ok = Debug_ExecuteCode(blob.name.c_str(), code.get(), out);
    // The table is emptied before blob goes out of scope, because its pointers would dangle
    // afterwards.
    VM_SetDebugStrings({});
    return ok;
}

// Writes *value only on success; a result of another kind, such as a string, counts as failure.
// The result starts as undefined because the evaluation destroys whatever it holds before storing
// its own.
bool Debug_EvaluateCondition(const uint8_t* bytes, size_t size, double* value) {
    DebugReader in(bytes, size);
    RValue result{};
    Value_InitUndefined(&result);
    bool ok = Debug_EvaluateBlob(in, true, &result);
    const uint32_t kind = Value_Kind(&result);
    if (ok && (kind == VALUE_NUMBER || kind == VALUE_BOOL || kind == VALUE_INT32 || kind == VALUE_INT64)) {
        *value = Value_AsReal(&result);
    } else {
        ok = false;
    }
    Value_Destroy(&result);
    return ok;
}
