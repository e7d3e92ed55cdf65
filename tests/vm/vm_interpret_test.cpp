// The interpreter's loop: branches and loops, returns, calls of built-ins and bytecode
// scripts, the depth limit, breakpoints, and refusal of malformed bytecode.
#include "code/vm_run.h"

#include <gtest/gtest.h>

#include "code/script_arguments.h"
#include "code/vm_breakpoints.h"
#include "code/vm_format.h"
#include "debug/profiler.h"
#include "function/function_event.h"
#include "vm_test_support.h"

namespace vm_interpret_test {

namespace {

using vmtest::MakeCode;
using vmtest::Outcome;
using vmtest::RunCode;
using vmtest::RunText;

class VMInterpretTest : public vmtest::VMTest {};

TEST_F(VMInterpretTest, LoopSumsWithLocalsAndBranches) {
    Outcome out;
    // The first text pushes the loop's limit, the second computes the new value of local 0 from
    // itself and the index in local 1: 0 + 1 + ... + 99 = 4950.
    RunText(vmtest::SumLoop("push.d 100\nconv.d.v\n", "pushloc 0\npushloc 1\nadd.v.v\n"), &out);
    EXPECT_EQ(out.error, "");
    EXPECT_EQ(out.Real(), 4950.0);
}

TEST_F(VMInterpretTest, BranchOffsetsCountWordsFromTheBranch) {
    // Offsets count 32-bit words from the branch word itself, forward and back.
    Outcome out;
    // The first branch goes from byte 0 to 0 + 3 * 4 = 12, and the one there back to 12 - 2 * 4 =
    // 4, which pushes 5; the branch at 8 then jumps to 20. If offsets counted from the following
    // word, the first branch would land on 16 and the result would be 1.
    RunText(R"(
            b 3           # to 12
            push.e 5      # 4
            b 3           # 8: to 20
            b -2          # 12: to 4
            push.e 1      # 16: skipped
            conv.i.v      # 20
            ret.v
    )",
            &out);
    EXPECT_EQ(out.error, "");
    EXPECT_EQ(out.Real(), 5.0);
}

TEST_F(VMInterpretTest, RunWithoutRetLeavesResultUndefinedAndExitEndsIt) {
    Outcome plain;
    RunText("push.e 3\npopz.i\n", &plain);
    EXPECT_EQ(Value_Kind(&plain.value), VALUE_UNDEFINED);
    Outcome exited;
    // exit.i stands before a complete return of 3, so a result of 3 here would mean that the run
    // went on past it.
    RunText("exit.i\npush.e 3\nconv.i.v\nret.v\n", &exited);
    EXPECT_EQ(Value_Kind(&exited.value), VALUE_UNDEFINED);
}

TEST_F(VMInterpretTest, ScriptCallsPassArgumentsAndReturnValues) {
    // Script 0 returns argument 0 * argument 1; script 1 ends without ret; script 2 exits.
    AddScript(0, "qvl_Script_mul", "push.v argslot:0\npush.v argslot:1\nmul.v.v\nret.v\n", 2);
    AddScript(1, "qvl_Script_none", "push.e 1\npopz.i\n");
    AddScript(2, "qvl_Script_exit", "exit.i\n");
    Outcome out;
    // call.i takes 100000 plus the script's index. A call leaves one variable on the stack even
    // when the script ends by exit.i: popz.v drops that one, so ret.v finds the sum beneath it.
    RunText(R"(
            push.d 7
            conv.d.v
            push.d 6
            conv.d.v
            call.i 100000 2
            call.i 100001 0
            add.v.v
            call.i 100002 0
            popz.v
            ret.v
    )",
            &out);
    EXPECT_EQ(out.error, "");
    EXPECT_EQ(out.Real(), 42.0);  // 6 * 7 + the real 0 of the script without ret
}

TEST_F(VMInterpretTest, MissingArgumentsReadUndefinedAndArgumentCountIsTheCallsCount) {
    // The script has three argument slots but the call passes one value, so argslot:2 lies past
    // the count and isundefined gives true. conv.b.v keeps the bool kind, which the test checks
    // apart from the number.
    AddScript(0, "qvl_Script_count", "push.v argslot:2\nisundefined\nconv.b.v\nret.v\n", 3);
    Outcome out;
    RunText("push.d 1\nconv.d.v\ncall.i 100000 1\nret.v\n", &out);
    EXPECT_EQ(out.error, "");
    EXPECT_EQ(Value_Kind(&out.value), VALUE_BOOL);
    EXPECT_EQ(out.Real(), 1.0);
}

TEST_F(VMInterpretTest, ArgumentsAreCopiedInAndBack) {
    // The script overwrites its argument slot and returns nothing, so the 9 can reach the caller's
    // vector only by being copied back after the run.
    auto code = MakeCode("push.d 9\nconv.d.v\npop.v.v argslot:0\n", "vm_args", 1);
    std::vector<RValue> args(1);
    Value_InitReal(&args[0], 1.0);
    args[0].flags = 0;
    Outcome out;
    RunCode(code.get(), &out, &args);
    EXPECT_EQ(out.error, "");
    EXPECT_EQ(args[0].real, 9.0);
}

namespace BuiltinCalls {
int g_calls = 0;
void Sum(RValue* result, QBObjectBase*, QBObjectBase*, int argc, RValue* args) {
    ++g_calls;
    double sum = 0;
    for (int i = 0; i < argc; ++i) sum += Value_AsReal(&args[i]);
    Value_SetReal(result, sum);
}
void Fails(RValue*, QBObjectBase*, QBObjectBase*, int, RValue*) {
    Runtime_Error("vm test builtin failed");
}
}  // namespace BuiltinCalls

// A bytecode record run while profiling is a code sample, and its built-in calls are
// samples beneath it.
TEST_F(VMInterpretTest, ProfilerSamplesTheCodeAndItsBuiltinCalls) {
    Function_Add("vm_sum", BuiltinCalls::Sum, -1);
    int32_t sum = -1;
    ASSERT_TRUE(Function_Find("vm_sum", &sum));
    // Both calls leave a result; popz.v drops the second and ret.v returns the first. The two
    // calls share one profiler key, so they should merge into one node with a count of 2.
    auto code = MakeCode("call.i " + std::to_string(sum) + " 0\ncall.i " + std::to_string(sum) +
                         " 0\npopz.v\nret.v\n");
    Profiler::Init(nullptr, 0);
    Profiler::Enable(true);
    Profiler::FrameBegin();
    LocalValue result;
    EXPECT_TRUE(Code_Execute(nullptr, nullptr, code.get(), &result.value, 0));
    Profiler::FrameEnd();
    // Copied by value because the profiler is freed on the next line, before the nodes are
    // examined.
    const std::vector<ProfilerNode> nodes = Profiler_GetRecord().nodes;
    Profiler::Free();
    // The walk needs at least three nodes: the root at index 0, the code sample beneath it and the
    // built-in beneath that. These checks are ASSERTs because a negative firstChild would be used
    // as an index.
    ASSERT_GE(nodes.size(), 3u);
    ASSERT_GE(nodes[0].firstChild, 0);
    const ProfilerNode& codeNode = nodes.at(static_cast<size_t>(nodes[0].firstChild));
    EXPECT_EQ(codeNode.key, Profiler_MakeKey(PROFILER_KIND_CODE, code->index));
    EXPECT_EQ(codeNode.callCount, 1);
    ASSERT_GE(codeNode.firstChild, 0);
    const ProfilerNode& builtinNode = nodes.at(static_cast<size_t>(codeNode.firstChild));
    EXPECT_EQ(builtinNode.key, Profiler_MakeKey(PROFILER_KIND_BUILTIN, sum));
    EXPECT_EQ(builtinNode.callCount, 2);
}

TEST_F(VMInterpretTest, BuiltinCallsTakeArgumentsAndPlaceTheResult) {
    // Registered with -1 because the calls below pass different counts, 3 and 0.
    Function_Add("vm_sum", BuiltinCalls::Sum, -1);
    Function_Add("vm_fails", BuiltinCalls::Fails, 0);
    int32_t sum = -1;
    int32_t fails = -1;
    ASSERT_TRUE(Function_Find("vm_sum", &sum));
    ASSERT_TRUE(Function_Find("vm_fails", &fails));
    Outcome out;
    // The first call gives 1 + 2 + 3 = 6 and the second, without arguments, 0. A total of 6 also
    // shows that the first result stayed on the stack during the second call.
    RunText("push.d 1\nconv.d.v\npush.d 2\nconv.d.v\npush.d 3\nconv.d.v\ncall.i " + std::to_string(sum) +
                " 3\ncall.i " + std::to_string(sum) + " 0\nadd.v.v\nret.v\n",
            &out);
    EXPECT_EQ(out.error, "");
    EXPECT_EQ(out.Real(), 6.0);
    // A built-in's error passes out of the run; the interpreter's state is put back.
    const int32_t depth = CompiledCall_GetDepth();
    StackTraceFrame* head = StackTrace_GetHead();
    static const char* const kStrings[] = {"held"};
    VM_SetStrings(kStrings);
    Outcome failed;
    // The first string is pushed and popped, but the second is still on the stack when the
    // built-in raises its error, so the run is abandoned with a live entry.
    RunText("push.s 0\npopz.s\npush.s 0\ncall.i " + std::to_string(fails) + " 0\nret.v\n", &failed);
    EXPECT_NE(failed.error.find("vm test builtin failed"), std::string::npos) << failed.error;
    EXPECT_EQ(CompiledCall_GetDepth(), depth);
    EXPECT_EQ(StackTrace_GetHead(), head);
    EXPECT_EQ(VM_GetRunDepth(), 0);
    // An index outside the table is an error, not a call.
    Outcome invalid;
    // 99999 is just below 100000, where script ids begin, so it is looked up as a built-in index.
    RunText("call.i 99999 0\nret.v\n", &invalid);
    EXPECT_NE(invalid.error.find("invalid built-in function"), std::string::npos) << invalid.error;
}

TEST_F(VMInterpretTest, CallvOfAValueThatIsNoFunction) {
    static const char* const kStrings[] = {"not a function"};
    VM_SetStrings(kStrings);
    // callv.v takes the function from the top of the stack, one more value beneath it and then the
    // counted arguments, here one. The string converted to a variable stands where the function
    // belongs.
    const std::string program =
        "push.d 1\nconv.d.v\npush.v argslot:0\npush.s 0\nconv.s.v\ncallv.v 1\nret.v\n";
    Outcome fatal;
    RunText(program, &fatal);
    EXPECT_NE(fatal.error.find("Invalid callv target #2"), std::string::npos) << fatal.error;
    // With bad references ignored the call is skipped and leaves one slot (undefined).
    DebugEvent_SetBadRefsFatal(false);
    Outcome skipped;
    RunText(program, &skipped);
    // Has to be switched back before the unset case below, which expects the error again.
    DebugEvent_SetBadRefsFatal(true);
    EXPECT_EQ(skipped.error, "");
    EXPECT_EQ(Value_Kind(&skipped.value), VALUE_UNDEFINED);
    Outcome unset;
    RunText("push.v argslot:0\npush.v unset:0\ncallv.v 0\nret.v\n", &unset);
    EXPECT_NE(unset.error.find("Invalid callv target"), std::string::npos) << unset.error;
}

TEST_F(VMInterpretTest, DeepRecursionRaisesStackOverflow) {
    // Script 0 calls itself without end, so a limit of 200 brings the error on quickly.
    CompiledCall_SetMaxDepth(200);
    AddScript(0, "qvl_Script_forever", "call.i 100000 0\nret.v\n");
    Outcome out;
    RunText("call.i 100000 0\nret.v\n", &out);
    EXPECT_NE(out.error.find("Stack overflow"), std::string::npos) << out.error;
    EXPECT_EQ(CompiledCall_GetDepth(), 0);
    // The error passes through many nested script calls, and each has to put back the argument
    // frame of its caller; after the outermost one no frame is left.
    EXPECT_EQ(g_ScriptArguments.values, nullptr);
}

TEST_F(VMInterpretTest, NestedCallsGrowTheStackAndKeepFrames) {
    // Each level pushes 200 variables before it calls the next: 100 levels need far more
    // than the first stack; the sum of levels must come back intact.
    std::string body = "push.v argslot:0\npush.d 0\nconv.d.v\nset.v.v gt\nbf leaf\n";
    for (int i = 0; i < 200; ++i) body += "push.e 1\n";
    for (int i = 0; i < 200; ++i) body += "popz.i\n";
    // Each level returns f(n - 1) + n and the leaf returns 0, so 100 gives 5050. argslot:0 is read
    // again after the inner call, which yields the right n only if the caller's frame was
    // restored.
    body +=
        "push.v argslot:0\npush.d 1\nconv.d.v\nsub.v.v\ncall.i 100000 1\npush.v argslot:0\nadd.v.v\nret.v\n";
    body += "leaf:\npush.d 0\nconv.d.v\nret.v\n";
    AddScript(0, "qvl_Script_levels", body, 1);
    Outcome out;
    RunText("push.d 100\nconv.d.v\ncall.i 100000 1\nret.v\n", &out);
    EXPECT_EQ(out.error, "");
    EXPECT_EQ(out.Real(), 5050.0);
}

namespace {
int g_breaks = 0;
void CountBreak(CCode*, int32_t) {
    ++g_breaks;
}
}  // namespace

TEST_F(VMInterpretTest, BreakpointsStopAndRunTheReplacedInstruction) {
    auto code = MakeCode("push.e 4\npush.e 5\nadd.i.i\nconv.i.v\nret.v\n");
    VM_SetBreakHook(CountBreak);
    g_breaks = 0;
    auto* words = reinterpret_cast<uint32_t*>(code->bytecode->ownedCode.get());
    // Each of these instructions is one word long, so words[2] is the third instruction. The
    // result of 9 below shows that the add still ran although its word had been replaced.
    Breakpoints_Add(&words[2], 1, nullptr);  // the add
    Breakpoints_Insert();
    EXPECT_EQ(words[2], VM_BREAKPOINT_WORD);
    Outcome out;
    RunCode(code.get(), &out);
    EXPECT_EQ(out.error, "");
    EXPECT_EQ(out.Real(), 9.0);
    EXPECT_EQ(g_breaks, 1);
    Breakpoints_Remove();
    // The top byte of a word is its opcode; 0x0C is the add, back in place.
    EXPECT_EQ(words[2] >> 24, 0x0Cu);
    // A break 0 written in the code stops and goes on.
    Outcome plain;
    RunText("break 0\npush.e 2\nconv.i.v\nret.v\n", &plain);
    EXPECT_EQ(plain.Real(), 2.0);
    // The counter was not reset after the first run, so 2 means one more stop.
    EXPECT_EQ(g_breaks, 2);
    VM_SetBreakHook(nullptr);
}

namespace {
int g_pumps = 0;
void CountPump() {
    ++g_pumps;
}
std::vector<int32_t> g_stepOffsets;
int32_t g_holdAt = -1;
bool CountStep(CCode*, int32_t offset) {
    g_stepOffsets.push_back(offset);
    // Returning true tells the interpreter that the hook has held the game here. A g_holdAt of -1
    // matches no instruction, since offsets start at 0.
    return offset == g_holdAt;
}
}  // namespace

// A loop of 10,000 turns tests bf 10,001 times and takes b 10,000 times: 20,001 branches.
TEST_F(VMInterpretTest, LongLoopsPumpMessagesEveryFewThousandBranches) {
    VM_SetMessagePump(CountPump);
    g_pumps = 0;
    Outcome out;
    // The body pushes only the index, so each turn replaces the sum and the final value is the
    // last index, 9999.
    RunText(vmtest::SumLoop("push.d 10000\nconv.d.v\n", "pushloc 1\n"), &out);
    VM_SetMessagePump(nullptr);
    EXPECT_EQ(out.error, "");
    EXPECT_EQ(out.Real(), 9999.0);
    // Integer division drops the last, unfinished batch of branches, which does not pump.
    EXPECT_EQ(g_pumps, 20001 / static_cast<int>(VM_BRANCHES_PER_PUMP));
}

// The debugger's step hook sees every instruction before it runs; holding the game at a
// breakpoint's instruction keeps the breakpoint from holding it a second time.
TEST_F(VMInterpretTest, StepHookSeesEachInstructionAndSupersedesABreakpointThere) {
    auto code = MakeCode("push.e 4\npush.e 5\nadd.i.i\nconv.i.v\nret.v\n");
    auto* words = reinterpret_cast<uint32_t*>(code->bytecode->ownedCode.get());
    VM_SetStepHook(CountStep);
    VM_SetBreakHook(CountBreak);
    g_stepOffsets.clear();
    g_breaks = 0;
    g_holdAt = -1;
    Breakpoints_Add(&words[2], 1, nullptr);
    Breakpoints_Insert();
    Outcome free;
    RunCode(code.get(), &free);
    EXPECT_EQ(free.Real(), 9.0);
    // Offsets are in bytes, so five one-word instructions give 0 to 16. The breakpoint at 8 does
    // not make the hook see that instruction twice.
    EXPECT_EQ(g_stepOffsets, (std::vector<int32_t>{0, 4, 8, 12, 16}));
    EXPECT_EQ(g_breaks, 1);
    // Byte 8 is words[2], where the breakpoint sits. The hook now holds there, so the break count
    // must stay at 1 while the result is still 9.
    g_holdAt = 8;
    Outcome held;
    RunCode(code.get(), &held);
    EXPECT_EQ(held.Real(), 9.0);
    EXPECT_EQ(g_breaks, 1);
    // Done while code is still alive, because the breakpoint table points into its words.
    Breakpoints_Remove();
    VM_SetStepHook(nullptr);
    VM_SetBreakHook(nullptr);
}

TEST_F(VMInterpretTest, BreakpointTableKeepsFirstAddAndCaps) {
    uint32_t words[300] = {};
    Breakpoints_Add(&words[0], 1, nullptr);
    // A second add for the same address is ignored: value 1 and the null data stay.
    Breakpoints_Add(&words[0], 2, &words[1]);
    EXPECT_EQ(Breakpoints_Find(&words[0])->value, 1);
    EXPECT_EQ(Breakpoints_Find(&words[0])->data, nullptr);
    // words[0] is already in the table, so i = 255 makes the 256th entry and words[256] is
    // expected to find no room.
    for (int i = 1; i < 300; ++i) Breakpoints_Add(&words[i], i, nullptr);
    EXPECT_EQ(Breakpoints_Count(), BREAKPOINT_SLOT_COUNT);
    EXPECT_EQ(Breakpoints_Find(&words[256]), nullptr);
    Breakpoints_Clear();
    EXPECT_EQ(Breakpoints_Count(), 0);
    // After a clear the address counts as new, so this add takes effect and 3 is stored.
    Breakpoints_Add(&words[0], 3, nullptr);
    EXPECT_EQ(Breakpoints_Find(&words[0])->value, 3);
    Breakpoints_Clear();
}

// Bytecode that breaks the rules is refused with an error; nothing is read or written
// outside the stack or the code.
TEST_F(VMInterpretTest, MalformedBytecodeIsAnErrorNotACrash) {
    struct Case {
        const char* text;
        const char* error;
    };
    // Each row pairs a program with a part of the message it must raise. In the push.d row the
    // instruction takes one word plus an 8-byte operand, so the branch stands at byte 12 and -2
    // leads to byte 4, inside the operand. b -5 at byte 0 would go to -20, before the code.
    const Case cases[] = {
        {"popz.v\n", "stack entry is not a variable"},
        {"push.e 1\npopz.v\n", "stack entry is not a variable"},
        {"push.d 1\nadd.i.i\n", "stack entry is not an int32"},
        {"b 100\n", "leaves the code"},
        {"push.d 1\nb -2\n", "4 is not the start of an instruction"},
        {"b -5\n", "leaves the code"},
        {".word 0xC0000000\n", "operand cut off"},
        {"push.v argslot:0\npopz.v\npopz.v\n", "stack entry is not a variable"},
        {"dup.v 0\n", "stack entry is not a variable"},
        {"push.e 1\ndup.i 0x8801\n", "stack region"},
        {"push.s 7\n", "string 7 is not in the string table"},
        {"call.i 100000 0\n", "call to non-existent script"},
        {"push.e 1\ncall.i 100000 1\n", "stack entry is not a variable"},
        {"pushenv 0\n", "stack entry is not an int32"},
        {"break -77\n", "Unhandled break instruction"},
        {".word 0x05000000\n", "Instruction malformed"},
        {".word 0xE2080000\n", "Instruction malformed"},  // push.g whose type gives no operand
    };
    for (const Case& c : cases) {
        Outcome out;
        RunText(c.text, &out);
        EXPECT_NE(out.error.find(c.error), std::string::npos) << c.text << " gave " << out.error;
        // Checked after each row, so a refused program cannot leave a run counted as active for
        // the next one.
        EXPECT_EQ(VM_GetRunDepth(), 0);
    }
}

TEST_F(VMInterpretTest, ErrorsWhileTrappedEndTheRunQuietly) {
    Error_SetTrapped(true);
    Outcome out;
    // popz.v fails on the empty stack. Had the run gone on, it would have returned 1, so the
    // undefined result shows that it ended there; the error is visible only through
    // Error_WasRaised.
    RunText("popz.v\npush.e 1\nconv.i.v\nret.v\n", &out);
    Error_SetTrapped(false);
    EXPECT_EQ(out.error, "");
    EXPECT_EQ(Value_Kind(&out.value), VALUE_UNDEFINED);
    EXPECT_TRUE(Error_WasRaised());
}

}  // namespace

}  // namespace vm_interpret_test
