// Fuzz target for the bytecode interpreter. The input is a code record: byte 0 gives the
// number of arguments passed (low 2 bits), byte 1 the declared argument count (low 2
// bits), and the rest, cut to whole words, the bytecode. It goes through the load-time
// check and then, whatever the check said, through the interpreter (the interpreter must
// stay safe on code the check would refuse), as a top-level run and as script 0 so that
// calls can recurse. Runs are held to an instruction limit and a shallow call depth. The
// libFuzzer build is made by fuzz/build.sh; the replay test in tests/vm runs
// VMFuzz_Run over the seed corpus in fuzz/corpus/vm.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "code/code.h"
#include "code/compiled_call.h"
#include "code/global_struct.h"
#include "code/internal_functions.h"
#include "code/script_error.h"
#include "code/script_exception.h"
#include "code/struct.h"
#include "code/vm_run.h"
#include "code/vm_verify.h"
#include "function/function_registry.h"
#include "script/script.h"
#include "fuzz_support.h"

namespace vm_fuzz {

// Paths of VMFuzz_Run that an input reached (the replay test checks the seeds cover them).
enum VMFuzzPath : unsigned {
    kVMFuzzChecked = 1,   // the load-time check passed
    kVMFuzzRefused = 2,   // the load-time check refused the code
    kVMFuzzReturned = 4,  // a run ended with a value
    kVMFuzzError = 8,     // a run ended with a script error
};

namespace {

void FuzzSum(RValue* result, QBObjectBase*, QBObjectBase*, int argc, RValue* args) {
    double sum = 0;
    for (int i = 0; i < argc; ++i)
        if (Value_Kind(&args[i]) == VALUE_NUMBER) sum += args[i].real;
    Value_SetReal(result, sum);
}

const char* const kStrings[] = {"0", "12.5", "text", "true", nullptr};

// The process-wide state every run uses, made once.
QBObjectBase* FuzzSetup() {
    static QBObjectBase* self = nullptr;
    if (self != nullptr) return self;
    Function_Clear();
    InternalFunctions_Register();
    Function_Add("fuzz_sum", FuzzSum, -1);
    GlobalStruct_Create(4, 0);
    VM_SetStrings(kStrings);
    VM_SetDebugStrings(kStrings);
    VM_SetInstructionLimit(20000);
    CompiledCall_SetMaxDepth(48);
    self = Struct_CreateObject();
    return self;
}

std::unique_ptr<CCode> MakeRecord(const uint8_t* bytes, size_t length, uint16_t declared) {
    auto code = std::make_unique<CCode>(0x7FFE0000u, 0);
    code->name = "fuzz_code";
    code->argumentCount = declared;
    code->localCount = 4;
    auto buffer = std::make_unique<VMBuffer>();
    buffer->ownedCode = std::make_unique<uint8_t[]>(length + 1);
    if (length > 0) std::memcpy(buffer->ownedCode.get(), bytes, length);
    buffer->code = buffer->ownedCode.get();
    buffer->length = static_cast<int32_t>(length);
    code->bytecode = std::move(buffer);
    return code;
}

}  // namespace

unsigned VMFuzz_Run(const uint8_t* data, size_t size) {
    QBObjectBase* self = FuzzSetup();
    if (size < 2) return 0;
    const int argc = data[0] & 3;
    const uint16_t declared = data[1] & 3;
    const size_t length = (size - 2) & ~size_t{3};
    unsigned reached = 0;
    std::string error;
    reached |= VM_CheckCode(data + 2, static_cast<int32_t>(length), &error) ? kVMFuzzChecked : kVMFuzzRefused;
    Script_Clear();
    CScript* script = Script_Add(0, "qvl_Script_fuzz", 0);
    script->code = MakeRecord(data + 2, length, declared);
    RValue args[3];
    for (int i = 0; i < 3; ++i) {
        args[i].flags = 0;
        Value_InitReal(&args[i], i + 1);
    }
    RValue result{};
    Value_InitUndefined(&result);
    result.flags = 0;
    try {
        VM_Exec(script->code.get(), self, self, &result, nullptr, argc, args);
        reached |= kVMFuzzReturned;
    } catch (const QBQVLException&) {
        reached |= kVMFuzzError;
    }
    Value_Destroy(&result);
    for (RValue& v : args) Value_Destroy(&v);
    Exception_Reset();
    Error_ResetStateForTest();
    Script_Clear();
    return reached;
}

#ifndef VM_FUZZ_NO_ENTRY
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    VMFuzz_Run(data, size);
    FuzzSupport_AfterRun();
    return 0;
}
#endif

}  // namespace vm_fuzz
