// Replays the interpreter's fuzz target over its seed corpus.
#include "fuzz_replay.h"

#define VM_FUZZ_NO_ENTRY
#include "../../fuzz/vm_fuzz.cpp"

namespace vm_fuzz_replay_test {
using namespace vm_fuzz;

namespace {

TEST(VMFuzzReplay, SeedCorpusRunsCleanAndCoversEveryPath) {
    FuzzReplay_Check("vm", VMFuzz_Run, 6, kVMFuzzChecked | kVMFuzzRefused | kVMFuzzReturned | kVMFuzzError);
    VM_SetInstructionLimit(0);
    CompiledCall_SetMaxDepth(COMPILED_CALL_DEFAULT_MAX_DEPTH);
}

}  // namespace

}  // namespace vm_fuzz_replay_test
