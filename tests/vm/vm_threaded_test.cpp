// Threaded bytecode: one table per code block, shared by the buffers over it, with the
// faster handlers chosen for calls by index and integer-to-variable conversions.
#include "code/vm_threaded.h"

#include <gtest/gtest.h>

#include "vm_test_support.h"

namespace {

using vmtest::MakeCode;

TEST(VMThreaded, TablesAreMadeOnceAndSharedByBuffersOverTheSameCode) {
    const size_t before = VM_ThreadedCodeCount();
    auto code = MakeCode(R"(
            call.i 99999 0
            call.i 100000 0
            call.i 499999 0
            call.i 600000 0
            conv.i.v
            conv.i.d
            push.d 1
            ret.v
    )");
    const VMBuffer* owner = code->bytecode.get();
    const VMThreadedCode* tables = VM_PrepareThreadedCode(owner);
    EXPECT_EQ(VM_PrepareThreadedCode(owner), tables);
    EXPECT_EQ(VM_ThreadedCodeCount(), before + 1);
    ASSERT_EQ(tables->handlers.size(), 9u);  // eight instructions and the spare entry
    EXPECT_EQ(tables->handlers[0], VM_DoCallBuiltin);
    EXPECT_EQ(tables->handlers[1], VM_DoCallScript);
    EXPECT_EQ(tables->handlers[2], VM_DoCall);
    EXPECT_EQ(tables->handlers[3], VM_DoCall);
    EXPECT_NE(tables->handlers[4], VM_DoConv);
    EXPECT_EQ(tables->handlers[5], VM_DoConv);
    // Offsets map to instruction numbers; words inside an instruction map to -1.
    EXPECT_EQ(tables->map[0], 0);
    EXPECT_EQ(tables->map[1], -1);
    EXPECT_EQ(tables->map[2], 1);
    EXPECT_EQ(tables->map[10], 6);  // push.d at byte 40
    EXPECT_EQ(tables->map[11], -1);
    // A second buffer over the same bytes shares the tables; releasing it frees nothing.
    VMBuffer sharer;
    sharer.code = owner->code;
    sharer.length = owner->length;
    EXPECT_EQ(VM_PrepareThreadedCode(&sharer), tables);
    VM_ReleaseThreadedCode(&sharer);
    EXPECT_EQ(VM_ThreadedCodeCount(), before + 1);
    sharer.code = nullptr;
    sharer.length = 0;
    code.reset();
    EXPECT_EQ(VM_ThreadedCodeCount(), before);
}

}  // namespace
