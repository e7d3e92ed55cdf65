// Threaded bytecode: one table per code block, shared by the buffers over it, with the
// faster handlers chosen for calls by index and integer-to-variable conversions.
#include "code/vm_threaded.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>

#include "vm_test_support.h"

namespace vm_threaded_test {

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

// A local pushed right before a script call makes the call itself; the call keeps its own
// step for code that reaches it otherwise.
TEST(VMThreaded, APushBeforeACallMakesTheCall) {
    auto code = MakeCode(vmtest::SumLoop("push.v argslot:0\n", "pushloc 0\ncall.i 100000 1\n"));
    const VMThreadedCode* tables = VM_PrepareThreadedCode(code->bytecode.get());
    // pushloc 0 (72), call.i (80), pop (88).
    const VMFused* push = tables->steps[72 / 4].fused;
    const VMFused* call = tables->steps[80 / 4].fused;
    ASSERT_NE(push, nullptr);
    ASSERT_NE(call, nullptr);
    EXPECT_EQ(push->kind, VMFusedKind::PushCellCall);
    EXPECT_EQ(push->next, 80);
    EXPECT_EQ(push->instructions, 1u);
    EXPECT_EQ(push->nextFused, call);
    EXPECT_EQ(call->kind, VMFusedKind::CallScript);
    EXPECT_EQ(push->straightSteps, 0u);
}

// The fused steps of a summing loop: where each starts, what it reads and where it ends.
TEST(VMThreaded, SequencesAreFusedWhereTheyStart) {
    auto code = MakeCode(vmtest::SumLoop("push.v argslot:0\n", "pushloc 0\npushloc 1\nadd.v.v\n"));
    const VMThreadedCode* tables = VM_PrepareThreadedCode(code->bytecode.get());
    // Offsets: push.d 0 (0), conv (12), pop (16), push.d 0 (24), conv (36), pop (40), top: pushloc 1
    // (48), push.v argslot:0 (56), set (64), bf (68), pushloc 0 (72), pushloc 1 (80), add (88),
    // pop (92), pushloc 1 (100), push.d 1 (108), conv (120), add (124), pop (128), b (136), done (140).
    struct Want {
        int32_t at;
        VMFusedKind kind;
        int32_t next;
        uint32_t instructions;
    };
    const Want wants[] = {
        {0, VMFusedKind::PushReal, 16, 2},          {16, VMFusedKind::StoreLocal, 24, 1},
        {24, VMFusedKind::PushReal, 40, 2},         {40, VMFusedKind::StoreLocal, 48, 1},
        {48, VMFusedKind::CompareBranch, 72, 4},    {56, VMFusedKind::PushCell, 64, 1},
        {72, VMFusedKind::ArithmeticStore, 100, 4}, {80, VMFusedKind::PushCell, 88, 1},
        {92, VMFusedKind::StoreLocal, 100, 1},      {100, VMFusedKind::ArithmeticStore, 136, 5},
        {108, VMFusedKind::PushReal, 124, 2},       {128, VMFusedKind::StoreLocal, 136, 1},
        {136, VMFusedKind::Jump, 140, 1},           {140, VMFusedKind::CellReturn, 152, 2},
    };
    ASSERT_EQ(tables->fused.size(), std::size(wants));
    for (const Want& want : wants) {
        const VMFused* f = tables->steps[static_cast<size_t>(want.at) / 4].fused;
        ASSERT_NE(f, nullptr) << want.at;
        EXPECT_EQ(f->kind, want.kind) << want.at;
        EXPECT_EQ(f->next, want.next) << want.at;
        EXPECT_EQ(f->instructions, want.instructions) << want.at;
    }
    const VMFused& test = *tables->steps[48 / 4].fused;
    EXPECT_EQ(test.leftFrom, VMFusedSource::Local);
    EXPECT_EQ(test.rightFrom, VMFusedSource::Argument);
    EXPECT_EQ(test.op, 1u);  // less than
    EXPECT_FALSE(test.branchIfTrue);
    EXPECT_EQ(test.branchAt, 68);
    EXPECT_EQ(test.target, 140);
    const VMFused& step = *tables->steps[100 / 4].fused;
    EXPECT_EQ(step.rightFrom, VMFusedSource::Real);
    EXPECT_EQ(step.rightReal, 1.0);
    EXPECT_EQ(step.store, 1u);
    EXPECT_EQ(tables->steps[136 / 4].fused->target, 48);
    // The body's last store takes the jump back itself; steps before other steps do not.
    EXPECT_TRUE(step.thenJump);
    EXPECT_EQ(step.branchAt, 136);
    EXPECT_EQ(step.target, 48);
    EXPECT_EQ(step.targetFused, &test);
    EXPECT_FALSE(tables->steps[72 / 4].fused->thenJump);
    EXPECT_FALSE(test.thenJump);
    // Fused steps follow each other: the loop's test leads to the body or past the loop.
    EXPECT_EQ(test.nextFused, tables->steps[72 / 4].fused);
    EXPECT_EQ(test.targetFused, tables->steps[140 / 4].fused);
    // The instructions inside a fused step keep their own steps (a branch may land there).
    EXPECT_EQ(tables->steps[88 / 4].fused, nullptr);
    EXPECT_NE(tables->steps[88 / 4].handler, nullptr);
    EXPECT_EQ(tables->steps[88 / 4].next, 92);
    EXPECT_EQ(tables->steps[52 / 4].handler, nullptr);  // an operand word
}

// A body is straight (a call may run it without a frame) when its fused steps follow one
// another up to a fused return with no branch, call or unfused instruction between them.
TEST(VMThreaded, StraightChainsAreCountedUpToTheirReturn) {
    const std::string inc = "push.v argslot:0\npush.d 1\nconv.d.v\nadd.v.v\n";
    // Fifteen one-step stores (local 0 = a + 1 each).
    std::string fifteen;
    for (int i = 0; i < 15; ++i) fifteen += inc + "pop.v.v local:0\n";
    struct Case {
        const char* name;
        std::string program;
        uint32_t straightSteps;  // of the first step
    };
    const Case cases[] = {
        {"one step", inc + "ret.v\n", 1},
        {"argument returned", "push.v argslot:0\nret.v\n", 1},
        {"store, then the local returned", inc + "pop.v.v local:0\npushloc 0\nret.v\n", 2},
        {"pushes and stores", "push.d 2\nconv.d.v\npop.v.v local:1\n" + inc + "pop.v.v local:0\npushloc 0\nret.v\n",
         4},
        {"a branch before the return",
         inc + "pop.v.v local:0\npushloc 0\npush.v argslot:0\nset.v.v gt\nbf other\npushloc 0\nret.v\nother:\n"
               "push.v argslot:0\nret.v\n",
         0},
        {"an unfused instruction", inc + "pop.v.v local:0\npushloc 0\nneg.v\nret.v\n", 0},
        {"a call", "push.v argslot:0\ncall.i 100000 1\nret.v\n", 0},
        {"a jump", inc + "pop.v.v local:0\nb end\nend:\npushloc 0\nret.v\n", 0},
        {"sixteen steps", fifteen + "push.v argslot:0\nret.v\n", 16},
        {"seventeen steps", fifteen + inc + "pop.v.v local:0\npush.v argslot:0\nret.v\n", 0},
    };
    for (const Case& c : cases) {
        auto code = MakeCode(c.program);
        const VMThreadedCode* tables = VM_PrepareThreadedCode(code->bytecode.get());
        const VMFused* first = tables->steps[0].fused;
        ASSERT_NE(first, nullptr) << c.name;
        EXPECT_EQ(first->straightSteps, c.straightSteps) << c.name;
    }
}

}  // namespace

}  // namespace vm_threaded_test
