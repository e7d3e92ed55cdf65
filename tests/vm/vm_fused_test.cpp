// Fused sequences: the decoded code runs common sequences (pushes of locals, arguments and
// constants combined by an operator, then stored, tested or pushed) as one step. Every
// program here runs twice, once the plain way and once under an instruction limit, which
// makes the loop take each instruction on its own as written; both runs must agree on the
// result, the error and the instructions counted, and the plain run must have had fused
// steps to use. Operands that are not plain reals make the sequence run instruction by
// instruction, and those cases are in the table too.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>

#include "code/member_names.h"
#include "code/object_table.h"
#include "code/script_arguments.h"
#include "code/stack_trace.h"
#include "code/vm_breakpoints.h"
#include "code/vm_threaded.h"
#include "vm_test_support.h"

namespace vm_fused_test {

namespace {

using vmtest::MakeCode;
using vmtest::Outcome;
using vmtest::RunCode;

class VMFusedTest : public vmtest::VMTest {
protected:
    void SetUp() override {
        VMTest::SetUp();
        VM_SetStrings(kStrings);
    }
    void TearDown() override {
        VM_SetInstructionLimit(0);
        VMTest::TearDown();
    }
    static constexpr const char* kStrings[] = {"ab", "12", "v"};
};

// What one run gave, in a form two runs can be compared by.
struct RunResult {
    std::string error;
    uint32_t kind = 0;
    uint64_t bits = 0;
    std::string text;
    uint64_t instructions = 0;
};

RunResult RunOnce(CCode* code, std::vector<RValue> args, bool checked) {
    VM_SetInstructionLimit(checked ? (uint64_t{1} << 40) : 0);
    const uint64_t before = VM_GetInstructionCount();
    Outcome out;
    RunCode(code, &out, &args);
    for (RValue& a : args) Value_Destroy(&a);
    VM_SetInstructionLimit(0);
    RunResult run;
    run.error = out.error;
    run.kind = Value_Kind(&out.value);
    if (run.kind == VALUE_STRING) {
        run.text = out.Text();
    } else {
        std::memcpy(&run.bits, &out.value.real, 8);
    }
    run.instructions = VM_GetInstructionCount() - before;
    return run;
}

RValue Real(double d) {
    RValue v{};
    Value_InitReal(&v, d);
    return v;
}

RValue Int64(int64_t i) {
    RValue v{};
    Value_InitInt64(&v, i);
    return v;
}

RValue Text(const char* t) {
    RValue v{};
    Value_InitUndefined(&v);
    Value_InitString(&v, t);
    return v;
}

// local 0 = a; local 1 = b (both pushed by the given text), then the body.
std::string WithLocals(const std::string& a, const std::string& b, const std::string& body) {
    return a + "pop.v.v local:0\n" + b + "pop.v.v local:1\n" + body;
}

const char* const kReal3 = "push.d 3\nconv.d.v\n";
const char* const kReal4 = "push.d 4\nconv.d.v\n";
const char* const kInt64 = "push.l 7\nconv.l.v\n";
const char* const kString = "push.s 0\nconv.s.v\n";
const char* const kString12 = "push.s 1\nconv.s.v\n";

struct Case {
    const char* name;
    std::string program;
    std::vector<RValue> args;
};

// What a built-in sees of its caller: the script call stack's depth and the argument count.
void SeeCaller(RValue* result, QBObjectBase*, QBObjectBase*, int, RValue*) {
    Value_SetReal(result, StackTrace_Depth() * 100.0 + g_ScriptArguments.count);
}

// What the debugger sees of the innermost frame's locals on entry: 1 when its first two
// slots are still unset and no two frames of the run share a locals object, else 0.
void SeeLocals(RValue* result, QBObjectBase*, QBObjectBase*, int, RValue*) {
    VMPosition at;
    bool fresh = VM_GetCurrentPosition(&at) && at.locals != nullptr && at.locals->slotCount >= 2 &&
                 Value_Kind(&at.locals->slots[0]) == VALUE_UNSET && Value_Kind(&at.locals->slots[1]) == VALUE_UNSET;
    std::vector<const QBObjectBase*> seen;
    VM_WalkFrames(
        [](const VMFrameView& frame, void* context) {
            if (frame.locals != nullptr) static_cast<std::vector<const QBObjectBase*>*>(context)->push_back(frame.locals);
        },
        &seen);
    for (size_t i = 0; i < seen.size(); ++i)
        for (size_t j = i + 1; j < seen.size(); ++j) fresh = fresh && seen[i] != seen[j];
    Value_SetReal(result, fresh ? 1.0 : 0.0);
}

std::string CellText(const RValue* v) {
    if (v == nullptr) return "-";
    if (Value_Kind(v) == VALUE_NUMBER) return std::to_string(v->real);
    return "k" + std::to_string(Value_Kind(v));
}

// Everything an observer can see of the runs' frames, as text: the call depths the
// interpreter, the compiled-call count and the script call stack give, the argument count
// the variable access sees, then each frame the debugger's walk visits (code, offset,
// arguments, first local).
std::string FramesText() {
    std::string text = "depth " + std::to_string(VM_GetCallDepth()) + " calls " +
                       std::to_string(CompiledCall_GetDepth()) + " trace " + std::to_string(StackTrace_Depth()) +
                       " args " + std::to_string(g_ScriptArguments.count);
    for (const StackTraceFrame* frame = StackTrace_GetHead(); frame != nullptr; frame = frame->previous)
        text += std::string(" <") + (frame->name != nullptr ? frame->name : "?") + ">";
    VM_WalkFrames(
        [](const VMFrameView& frame, void* context) {
            std::string& out = *static_cast<std::string*>(context);
            out += std::string(" | ") + (frame.code != nullptr ? frame.code->name : "?") + "@" +
                   std::to_string(frame.offset) + " n" + std::to_string(frame.argCount) + " a0 " +
                   CellText(frame.argCount > 0 ? &frame.args[0] : nullptr) + " l0 " +
                   CellText(frame.locals != nullptr && frame.locals->slotCount > 0 ? &frame.locals->slots[0]
                                                                                   : nullptr);
        },
        &text);
    return text;
}

void SeeFrames(RValue* result, QBObjectBase*, QBObjectBase*, int, RValue*) {
    Value_SetString(result, FramesText().c_str());
}

// The built-in indices the table's programs call.
struct Builtins {
    int32_t seeCaller = -1;
    int32_t seeFrames = -1;
    int32_t newObject = -1;
    int32_t tryHook = -1;
    int32_t tryUnhook = -1;
    int32_t finishCatch = -1;
    int32_t memberV = -1;  // the slot id of the member name "v"
};

std::vector<Case> Cases(const Builtins& builtins) {
    const int32_t seeCaller = builtins.seeCaller;
    std::vector<Case> cases;
    // Arithmetic on locals, stored, for every fused operator, in a loop.
    for (const char* op : {"add", "sub", "mul", "div"}) {
        cases.push_back(
            {op,
             vmtest::SumLoop("push.d 50\nconv.d.v\n", std::string("pushloc 0\npushloc 1\n") + op +
                                                          ".v.v\npush.d 1.5\nconv.d.v\nadd.v.v\n"),
             {}});
    }
    // Every comparison, branched on both ways and pushed, with equal values inside the epsilon.
    for (const char* cmp : {"lt", "le", "eq", "ne", "ge", "gt"}) {
        for (const char* b : {"bt", "bf"}) {
            cases.push_back(
                {cmp,
                 WithLocals(kReal3, "push.d 3.0000000000001\nconv.d.v\n",
                            std::string("pushloc 0\npushloc 1\nset.v.v ") + cmp + "\n" + b +
                                " yes\npush.e 0\nconv.i.v\nret.v\nyes:\npushloc 1\npush.d 3\nconv.d.v\n"
                                "set.v.v " +
                                cmp + "\nconv.b.v\nret.v\n"),
                 {}});
        }
    }
    // Arguments and constants as operands, the result pushed.
    cases.push_back({"argument",
                     "push.v argslot:0\npush.v argslot:1\nsub.v.v\npush.d 2\nconv.d.v\nmul.v.v\nret.v\n",
                     {}});
    cases.back().args.push_back(Real(10));
    cases.back().args.push_back(Real(0.25));
    // NaN compares through the general comparison.
    cases.push_back({"nan",
                     WithLocals("push.d 0\nconv.d.v\npush.d 0\nconv.d.v\ndiv.v.v\n", kReal3,
                                "pushloc 0\npushloc 1\nset.v.v ne\nbf no\npush.e "
                                "1\nconv.i.v\nret.v\nno:\npush.e 2\nconv.i.v\nret.v\n"),
                     {}});
    // Operands that are not plain reals.
    cases.push_back(
        {"int64 local", WithLocals(kInt64, kReal3, "pushloc 0\npushloc 1\nadd.v.v\nret.v\n"), {}});
    cases.push_back({"int64 compare",
                     WithLocals(kInt64, kReal4,
                                "pushloc 0\npushloc 1\nset.v.v gt\nbf no\npush.e "
                                "1\nconv.i.v\nret.v\nno:\npush.e 2\nconv.i.v\nret.v\n"),
                     {}});
    cases.push_back(
        {"strings", WithLocals(kString, kString12, "pushloc 0\npushloc 1\nadd.v.v\nret.v\n"), {}});
    cases.push_back(
        {"string minus real", WithLocals(kString12, kReal3, "pushloc 0\npushloc 1\nsub.v.v\nret.v\n"), {}});
    cases.push_back(
        {"bad string", WithLocals(kString, kReal3, "pushloc 0\npushloc 1\nsub.v.v\nret.v\n"), {}});
    cases.push_back(
        {"unset local", WithLocals(kReal3, kReal4, "pushloc 0\npushloc 5\nadd.v.v\nret.v\n"), {}});
    cases.push_back(
        {"local outside", WithLocals(kReal3, kReal4, "pushloc 0\npushloc 900\nadd.v.v\nret.v\n"), {}});
    cases.push_back({"missing argument", "push.v argslot:0\npush.v argslot:3\nadd.v.v\nret.v\n", {}});
    cases.back().args.push_back(Real(1));
    cases.push_back({"int64 argument", "push.v argslot:0\npush.d 1\nconv.d.v\nadd.v.v\nret.v\n", {}});
    cases.back().args.push_back(Int64(1));
    cases.push_back({"string argument", "push.v argslot:0\npush.v argslot:0\nadd.v.v\nret.v\n", {}});
    cases.back().args.push_back(Text("xy"));
    // Returns: from the outermost code, and from a script called in a loop.
    cases.push_back({"return", "push.v argslot:0\npush.d 1\nconv.d.v\nadd.v.v\nret.v\n", {}});
    cases.back().args.push_back(Real(2));
    cases.push_back(
        {"script call", vmtest::SumLoop("push.d 20\nconv.d.v\n", "pushloc 0\ncall.i 100000 1\n"), {}});
    // Calls: a script whose body is one fused return runs without a frame unless its
    // operands or its arguments stop it; any other script gets a frame.
    cases.push_back(
        {"leaf call", vmtest::SumLoop("push.d 20\nconv.d.v\n", "pushloc 0\ncall.i 100001 1\n"), {}});
    cases.push_back(
        {"leaf call, two arguments", "push.d 10\nconv.d.v\npush.d 3\nconv.d.v\ncall.i 100002 2\nret.v\n", {}});
    cases.push_back({"leaf call, unread string argument",
                     "push.s 0\nconv.s.v\npush.d 4\nconv.d.v\ncall.i 100001 2\nret.v\n",
                     {}});
    cases.push_back({"leaf call, string operand", "push.s 0\nconv.s.v\ncall.i 100001 1\nret.v\n", {}});
    cases.push_back({"leaf call, int64 operand", "push.l 7\nconv.l.v\ncall.i 100001 1\nret.v\n", {}});
    cases.push_back({"leaf call, padded arguments", "push.d 5\nconv.d.v\ncall.i 100003 1\nret.v\n", {}});
    cases.push_back(
        {"leaf call, then an error in a framed call",
         "push.d 1\nconv.d.v\ncall.i 100001 1\ncall.i 100001 1\ncall.i 100005 1\nret.v\n",
         {}});
    cases.push_back({"leaf call, then what a built-in sees",
                     "push.d 1\nconv.d.v\ncall.i 100001 1\npop.v.v local:0\ncall.i " + std::to_string(seeCaller) +
                         " 0\nret.v\n",
                     {}});
    for (double a : {1.0, 2.0, 3.0}) cases.back().args.push_back(Real(a));
    cases.push_back({"recursion past the depth limit", "push.d 1\nconv.d.v\ncall.i 100004 1\nret.v\n", {}});
    cases.push_back({"missing script", "push.d 1\nconv.d.v\ncall.i 100099 1\nret.v\n", {}});
    // Scripts with locals: a straight body runs without a frame on locals of its own; one
    // that branches, holds strings or fails takes a frame, whose locals object the next
    // call reuses.
    cases.push_back(
        {"local, straight", vmtest::SumLoop("push.d 20\nconv.d.v\n", "pushloc 0\ncall.i 100006 1\n"), {}});
    cases.push_back(
        {"local, branching", vmtest::SumLoop("push.d 20\nconv.d.v\n", "pushloc 0\ncall.i 100007 1\n"), {}});
    cases.push_back({"local, straight, int64 argument", "push.l 7\nconv.l.v\ncall.i 100006 1\nret.v\n", {}});
    cases.push_back({"local, straight, string argument", "push.s 0\nconv.s.v\ncall.i 100006 1\nret.v\n", {}});
    cases.push_back({"local, straight, two arguments, one unread",
                     "push.s 0\nconv.s.v\npush.d 4\nconv.d.v\ncall.i 100006 2\nret.v\n",
                     {}});
    cases.push_back({"local, four straight steps", "push.d 3\nconv.d.v\ncall.i 100016 1\nret.v\n", {}});
    cases.push_back(
        {"local, four straight steps, string at the third", "push.s 1\nconv.s.v\ncall.i 100016 1\nret.v\n", {}});
    cases.push_back({"straight body deeper than its stack", "push.d 3\nconv.d.v\ncall.i 100017 1\nret.v\n", {}});
    cases.push_back({"local read before it is set", "push.d 1\nconv.d.v\ncall.i 100015 1\nret.v\n", {}});
    cases.push_back({"local strings kept past the frames",
                     "push.d 1\nconv.d.v\ncall.i 100008 1\npop.v.v local:0\npush.d 1\nconv.d.v\ncall.i 100008 "
                     "1\npop.v.v local:1\npushloc 0\npushloc 1\nadd.v.v\nret.v\n",
                     {}});
    cases.push_back({"local, recursion", "push.d 40\nconv.d.v\ncall.i 100010 1\nret.v\n", {}});
    cases.push_back({"local, recursion past the depth limit", "push.d 100\nconv.d.v\ncall.i 100010 1\nret.v\n", {}});
    cases.push_back({"local, error after the local is set",
                     "push.d 1\nconv.d.v\ncall.i 100008 1\npop.v.v local:0\npush.d 1\nconv.d.v\ncall.i 100014 "
                     "1\nret.v\n",
                     {}});
    cases.push_back(
        {"locals seen by the debugger", vmtest::SumLoop("push.d 20\nconv.d.v\n", "pushloc 0\ncall.i 100011 1\n"), {}});
    cases.push_back({"local returned inside a struct",
                     "push.s 0\nconv.s.v\ncall.i 100009 1\npop.v.v local:0\npush.s 1\nconv.s.v\ncall.i 100009 "
                     "1\npop.v.v local:1\npushloc 0\npush.v stacktop:" +
                         std::to_string(builtins.memberV) + "\nret.v\n",
                     {}});
    // Framed callees entered from fused calls: two call sites of one script in a pass, a
    // framed callee feeding another with more locals (their ended locals objects differ in
    // size), and a framed callee that calls a framed one itself.
    cases.push_back({"framed, two call sites",
                     vmtest::SumLoop("push.d 20\nconv.d.v\n", "pushloc 0\ncall.i 100007 1\ncall.i 100007 1\n"),
                     {}});
    cases.push_back({"framed, locals of two sizes",
                     vmtest::SumLoop("push.d 8\nconv.d.v\n", "pushloc 0\ncall.i 100007 1\ncall.i 100018 1\n"),
                     {}});
    cases.push_back(
        {"framed, calling framed", vmtest::SumLoop("push.d 20\nconv.d.v\n", "pushloc 0\ncall.i 100019 1\n"), {}});
    // Callees entered without their frame (fused steps first, then a branch or more): the
    // frame appears once their steps stop, whatever stops them.
    cases.push_back({"unframed entry, a raise with the stack empty",
                     vmtest::SumLoop("push.d 3\nconv.d.v\n", "pushloc 0\ncall.i 100020 1\n"),
                     {}});
    cases.push_back({"unframed entry, a built-in looking at the frames",
                     "push.d 5\nconv.d.v\ncall.i 100021 1\nret.v\n",
                     {}});
    cases.push_back({"unframed entry, from a callee that looked at the frames",
                     "push.d 5\nconv.d.v\ncall.i 100021 1\npopz.v\npush.d 5\nconv.d.v\ncall.i 100021 1\nret.v\n",
                     {}});
    cases.push_back({"unframed entry refused, nine locals",
                     vmtest::SumLoop("push.d 20\nconv.d.v\n", "pushloc 0\ncall.i 100022 1\n"),
                     {}});
    cases.push_back({"unframed entry, a value left on the stack",
                     vmtest::SumLoop("push.d 20\nconv.d.v\n", "pushloc 0\ncall.i 100023 1\n"),
                     {}});
    cases.push_back({"unframed entry, an unread string argument",
                     "push.s 0\nconv.s.v\npush.d 4\nconv.d.v\ncall.i 100007 2\nret.v\n",
                     {}});
    cases.push_back({"unframed entry, a string argument read",
                     "push.s 0\nconv.s.v\ncall.i 100007 1\nret.v\n",
                     {}});
    // The result of such a callee goes straight into the local the caller stores it in,
    // unless that local holds a string (the general store releases it) or a jump follows
    // the store.
    cases.push_back({"unframed entry, result stored over a string",
                     WithLocals(kString, kReal3, "pushloc 1\ncall.i 100007 1\npop.v.v local:0\npushloc 0\nret.v\n"),
                     {}});
    cases.push_back({"unframed entry, result stored, then a jump",
                     "push.d 0\nconv.d.v\npop.v.v local:0\ntop:\npushloc 0\npush.d 20\nconv.d.v\nset.v.v lt\nbf "
                     "done\npushloc 0\ncall.i 100007 1\npop.v.v local:0\nb top\ndone:\npushloc 0\nret.v\n",
                     {}});
    cases.push_back({"unframed entry, result stored outside the locals",
                     "push.d 1\nconv.d.v\ncall.i 100007 1\npop.v.v local:900\npushloc 900\nret.v\n",
                     {}});
    // The argument of a call pushed from a local that holds a string, or nothing yet.
    cases.push_back({"call of a string local",
                     WithLocals(kString, kReal3, "pushloc 0\ncall.i 100007 1\npopz.v\npushloc 0\nret.v\n"),
                     {}});
    cases.push_back({"call of an unset local", WithLocals(kReal3, kReal4, "pushloc 5\ncall.i 100007 1\nret.v\n"), {}});
    // A try in the caller catches the raise of a callee entered without its frame.
    cases.push_back({"unframed entry, a raise caught by the caller",
                     "push.i -1\nconv.i.v\npush.i @catch\nconv.i.v\ncall.i " + std::to_string(builtins.tryHook) +
                         " 2\npopz.v\npush.d 1\nconv.d.v\ncall.i 100020 1\npopz.v\ncall.i " +
                         std::to_string(builtins.tryUnhook) +
                         " 0\npopz.v\npush.d 1\nconv.d.v\nret.v\ncatch:\npopz.v\ncall.i " +
                         std::to_string(builtins.tryUnhook) + " 0\npopz.v\ncall.i " +
                         std::to_string(builtins.finishCatch) + " 0\npopz.v\npush.d 1\nconv.d.v\ncall.i 100007 "
                         "1\nret.v\n",
                     {}});
    // A store over a local holding a string releases it through the general store.
    cases.push_back(
        {"store over string",
         WithLocals(kString, kReal3, "pushloc 1\npushloc 1\nmul.v.v\npop.v.v local:0\npushloc 0\nret.v\n"),
         {}});
    // A branch into the middle of a fused sequence runs the rest of it on its own.
    cases.push_back(
        {"branch inside",
         WithLocals(
             kReal3, kReal4,
             "pushloc 0\nb mid\npushloc 0\nmid:\npushloc 1\nadd.v.v\npop.v.v local:0\npushloc 0\nret.v\n"),
         {}});
    return cases;
}

// Script index as bytecode without locals (the framed scripts of AddScript have some).
void AddLeafScript(int32_t index, const char* name, const std::string& text, uint16_t argumentCount) {
    CScript* script = Script_Add(index, name, static_cast<uint32_t>(index));
    ASSERT_NE(script, nullptr);
    script->code = MakeCode(text, name, argumentCount, 0);
}

// Script index as bytecode with localCount locals.
void AddLocalScript(int32_t index, const char* name, const std::string& text, uint16_t localCount) {
    CScript* script = Script_Add(index, name, static_cast<uint32_t>(index));
    ASSERT_NE(script, nullptr);
    script->code = MakeCode(text, name, 1, localCount);
}

// The scripts with locals: 6 keeps a + 1 in a local and returns it (a straight body); 7 does
// the same but branches before it returns; 8 returns a string held in a local; 9 returns a
// struct {v: a} made from its local; 10 sums n + (n - 1) + ... + 0 by recursion, reading
// its local after the call; 11 returns a + what SeeLocals sees on entry; 12 stores into a
// local outside its slots (a member of the locals object); 13 reads that local; 14 sets a
// local, then fails; 15 reads its local before setting it; 16 returns a * 2 through two
// locals (four straight steps); 17 pushes nine constants, then returns a (a straight body
// deeper than a frameless call's own stack); 18 doubles a through two locals and branches;
// 19 returns script 7's result for a, branching on it.
void AddLocalScripts(const Builtins& builtins) {
    AddLocalScript(6, "qvl_Script_local_inc",
                   "push.v argslot:0\npush.d 1\nconv.d.v\nadd.v.v\npop.v.v local:0\npushloc 0\nret.v\n", 1);
    AddLocalScript(7, "qvl_Script_local_branch",
                   "push.v argslot:0\npush.d 1\nconv.d.v\nadd.v.v\npop.v.v local:0\npushloc 0\npush.v "
                   "argslot:0\nset.v.v gt\nbf other\npushloc 0\nret.v\nother:\npush.v argslot:0\nret.v\n",
                   1);
    AddLocalScript(8, "qvl_Script_local_text", "push.s 0\nconv.s.v\npop.v.v local:0\npushloc 0\nret.v\n", 1);
    AddLocalScript(9, "qvl_Script_local_struct",
                   "push.v argslot:0\npop.v.v local:0\npushloc 0\npush.s 2\nconv.s.v\ncall.i " +
                       std::to_string(builtins.newObject) + " 2\npop.v.v local:1\npushloc 1\nret.v\n",
                   2);
    AddLocalScript(10, "qvl_Script_local_sum_down",
                   "push.v argslot:0\npop.v.v local:0\npushloc 0\npush.d 0\nconv.d.v\nset.v.v le\nbf more\n"
                   "push.d 0\nconv.d.v\nret.v\nmore:\npushloc 0\npush.d 1\nconv.d.v\nsub.v.v\ncall.i 100010 "
                   "1\npushloc 0\nadd.v.v\nret.v\n",
                   1);
    AddLocalScript(11, "qvl_Script_local_seen",
                   "call.i " + std::to_string(builtins.seeCaller + 1) +
                       " 0\npop.v.v local:1\npush.v argslot:0\npop.v.v local:0\npush.v argslot:0\npushloc "
                       "1\nadd.v.v\nret.v\n",
                   2);
    AddLocalScript(12, "qvl_Script_local_member", "push.d 5\nconv.d.v\npop.v.v local:900\npush.d 0\nconv.d.v\nret.v\n", 1);
    AddLocalScript(13, "qvl_Script_local_member_read", "pushloc 900\nret.v\n", 1);
    AddLocalScript(14, "qvl_Script_local_then_error",
                   "push.s 0\nconv.s.v\npop.v.v local:0\npush.v argslot:0\npush.s 0\nconv.s.v\nsub.v.v\nret.v\n", 1);
    AddLocalScript(15, "qvl_Script_local_unset", "pushloc 0\npush.d 1\nconv.d.v\nadd.v.v\nret.v\n", 1);
    AddLocalScript(16, "qvl_Script_local_double",
                   "push.d 2\nconv.d.v\npop.v.v local:1\npush.v argslot:0\npushloc 1\nmul.v.v\npop.v.v "
                   "local:0\npushloc 0\nret.v\n",
                   2);
    std::string deep;
    for (int i = 0; i < 9; ++i) deep += "push.d " + std::to_string(i) + "\nconv.d.v\n";
    AddLocalScript(17, "qvl_Script_local_deep", deep + "push.v argslot:0\nret.v\n", 1);
    AddLocalScript(18, "qvl_Script_local_branch_double",
                   "push.d 2\nconv.d.v\npop.v.v local:1\npush.v argslot:0\npushloc 1\nmul.v.v\npop.v.v "
                   "local:0\npushloc 0\npush.v argslot:0\nset.v.v ge\nbf other\npushloc 0\nret.v\nother:\npush.v "
                   "argslot:0\nret.v\n",
                   2);
    AddLocalScript(19, "qvl_Script_local_nested",
                   "push.v argslot:0\ncall.i 100007 1\npop.v.v local:0\npushloc 0\npush.v argslot:0\nset.v.v "
                   "gt\nbf other\npushloc 0\nret.v\nother:\npush.v argslot:0\nret.v\n",
                   1);
    // 20-22 set a local by fused steps, then: 20 pops from its empty stack (the argument
    // below must stay out of reach); 21 returns what a built-in sees of the frames; 22
    // branches as 7 does, with more locals than a callee entered without its frame takes.
    // 23 returns with a value of its own still on its stack.
    const std::string setLocal = "push.v argslot:0\npush.d 1\nconv.d.v\nadd.v.v\npop.v.v local:0\n";
    AddLocalScript(20, "qvl_Script_lazy_pop", setLocal + "popz.v\npushloc 0\nret.v\n", 1);
    AddLocalScript(21, "qvl_Script_lazy_frames",
                   setLocal + "call.i " + std::to_string(builtins.seeFrames) + " 0\nret.v\n", 2);
    AddLocalScript(22, "qvl_Script_lazy_many_locals",
                   setLocal + "pushloc 0\npush.v argslot:0\nset.v.v gt\nbf other\npushloc 0\nret.v\nother:\npush.v "
                              "argslot:0\nret.v\n",
                   9);
    AddLocalScript(23, "qvl_Script_lazy_leftover",
                   "push.d 9\nconv.d.v\npush.v argslot:0\npush.d 0\nconv.d.v\nset.v.v ge\nbf neg\npush.v "
                   "argslot:0\nret.v\nneg:\npush.d 0\nconv.d.v\nret.v\n",
                   1);
}

// Registers the table's built-ins: vm_see_caller, then vm_see_locals right after it.
Builtins RegisterBuiltins() {
    Function_Add("vm_see_caller", SeeCaller, 0);
    Function_Add("vm_see_locals", SeeLocals, 0);
    Function_Add("vm_see_frames", SeeFrames, 0);
    Builtins b;
    int32_t seeLocals = -1;
    EXPECT_TRUE(Function_Find("vm_see_caller", &b.seeCaller));
    EXPECT_TRUE(Function_Find("vm_see_locals", &seeLocals));
    EXPECT_EQ(seeLocals, b.seeCaller + 1);
    EXPECT_TRUE(Function_Find("vm_see_frames", &b.seeFrames));
    EXPECT_TRUE(Function_Find("@@NewObject@@", &b.newObject));
    EXPECT_TRUE(Function_Find("@@try_hook@@", &b.tryHook));
    EXPECT_TRUE(Function_Find("@@try_unhook@@", &b.tryUnhook));
    EXPECT_TRUE(Function_Find("@@finish_catch@@", &b.finishCatch));
    b.memberV = Variable_GetSlotId("v");
    EXPECT_GE(b.memberV, 0);
    return b;
}

// The scripts the table's calls use: 0 adds 1 in a frame; 1 adds 1 and 2 subtracts its
// arguments without one; 3 adds 1 but declares two arguments; 4 calls itself forever; 5
// subtracts a string from its argument in a frame.
void AddCallScripts() {
    const char* inc = "push.v argslot:0\npush.d 1\nconv.d.v\nadd.v.v\nret.v\n";
    CScript* framed = Script_Add(0, "qvl_Script_inc", 0);
    framed->code = MakeCode(inc, "qvl_Script_inc", 1);
    AddLeafScript(1, "qvl_Script_leaf_inc", inc, 1);
    AddLeafScript(2, "qvl_Script_leaf_sub", "push.v argslot:1\npush.v argslot:0\nsub.v.v\nret.v\n", 2);
    AddLeafScript(3, "qvl_Script_leaf_padded", inc, 2);
    CScript* forever = Script_Add(4, "qvl_Script_forever", 4);
    forever->code = MakeCode("push.v argslot:0\ncall.i 100004 1\nret.v\n", "qvl_Script_forever", 1);
    CScript* bad = Script_Add(5, "qvl_Script_bad", 5);
    bad->code = MakeCode("push.v argslot:0\npush.s 0\nconv.s.v\nsub.v.v\nret.v\n", "qvl_Script_bad", 1);
}

TEST_F(VMFusedTest, FusedRunsAgreeWithInstructionByInstructionRuns) {
    AddCallScripts();
    const Builtins builtins = RegisterBuiltins();
    AddLocalScripts(builtins);
    CompiledCall_SetMaxDepth(64);
    for (Case& c : Cases(builtins)) {
        auto code = MakeCode(c.program, "vm_fused", static_cast<uint16_t>(c.args.size()));
        std::vector<RValue> copies(c.args.size());
        for (size_t i = 0; i < c.args.size(); ++i) Value_Copy(&copies[i], &c.args[i]);
        const RunResult plain = RunOnce(code.get(), c.args, false);
        const RunResult checked = RunOnce(code.get(), copies, true);
        EXPECT_FALSE(VM_PrepareThreadedCode(code->bytecode.get())->fused.empty()) << c.name;
        EXPECT_EQ(plain.error, checked.error) << c.name;
        EXPECT_EQ(plain.kind, checked.kind) << c.name;
        EXPECT_EQ(plain.bits, checked.bits) << c.name;
        EXPECT_EQ(plain.text, checked.text) << c.name;
        EXPECT_EQ(plain.instructions, checked.instructions) << c.name;
    }
}

// Spot checks that the runs above compute the right thing, not only the same thing.
TEST_F(VMFusedTest, FusedSequencesGiveTheScriptResults) {
    auto sub = MakeCode("push.v argslot:0\npush.v argslot:1\nsub.v.v\npush.d 2\nconv.d.v\nmul.v.v\nret.v\n",
                        "vm_fused", 2);
    const RunResult r = RunOnce(sub.get(), {Real(10), Real(0.25)}, false);
    double d;
    std::memcpy(&d, &r.bits, 8);
    EXPECT_EQ(d, 19.5);
    // A script that adds 1, called 20 times on the sum.
    AddScript(0, "qvl_Script_inc", "push.v argslot:0\npush.d 1\nconv.d.v\nadd.v.v\nret.v\n", 1);
    auto calls = MakeCode(vmtest::SumLoop("push.d 20\nconv.d.v\n", "pushloc 0\ncall.i 100000 1\n"));
    const RunResult c = RunOnce(calls.get(), {}, false);
    EXPECT_EQ(c.error, "");
    std::memcpy(&d, &c.bits, 8);
    EXPECT_EQ(d, 20.0);
    // 3.0000000000001 equals 3 under the epsilon.
    auto eq =
        MakeCode(WithLocals(kReal3, "push.d 3.0000000000001\nconv.d.v\n",
                            "pushloc 0\npushloc 1\nset.v.v eq\nbf no\npush.e 1\nconv.i.v\nret.v\nno:\npush.e "
                            "2\nconv.i.v\nret.v\n"));
    const RunResult e = RunOnce(eq.get(), {}, false);
    std::memcpy(&d, &e.bits, 8);
    EXPECT_EQ(d, 1.0);
    // An argument the call did not pass is undefined: the add refuses it.
    auto missing = MakeCode("push.v argslot:0\npush.v argslot:3\nadd.v.v\nret.v\n", "vm_fused", 1);
    EXPECT_NE(RunOnce(missing.get(), {Real(1)}, false).error.find("undefined value"), std::string::npos);
}

// The calls' results, and the call depth left after runs that call and fail.
TEST_F(VMFusedTest, CallsGiveTheScriptResults) {
    AddCallScripts();
    CompiledCall_SetMaxDepth(64);
    struct Expected {
        const char* program;
        double result;
    };
    const Expected table[] = {
        {"push.d 10\nconv.d.v\npush.d 3\nconv.d.v\ncall.i 100002 2\nret.v\n", 7.0},
        {"push.s 0\nconv.s.v\npush.d 4\nconv.d.v\ncall.i 100001 2\nret.v\n", 5.0},
        {"push.d 5\nconv.d.v\ncall.i 100003 1\nret.v\n", 6.0},
        {"push.l 7\nconv.l.v\ncall.i 100001 1\nconv.v.d\nconv.d.v\nret.v\n", 8.0},
    };
    for (const Expected& e : table) {
        auto code = MakeCode(e.program);
        const RunResult r = RunOnce(code.get(), {}, false);
        double d;
        std::memcpy(&d, &r.bits, 8);
        EXPECT_EQ(r.error, "") << e.program;
        EXPECT_EQ(d, e.result) << e.program;
    }
    auto loop = MakeCode(vmtest::SumLoop("push.d 20\nconv.d.v\n", "pushloc 0\ncall.i 100001 1\n"));
    const uint64_t before = VM_GetInstructionCount();
    const RunResult sum = RunOnce(loop.get(), {}, false);
    double d;
    std::memcpy(&d, &sum.bits, 8);
    EXPECT_EQ(d, 20.0);
    // Each pass: the loop's 17 instructions, the call and the callee's 5.
    EXPECT_EQ(VM_GetInstructionCount() - before, sum.instructions);
    EXPECT_EQ(CompiledCall_GetDepth(), 0);
    auto failing = MakeCode("push.d 1\nconv.d.v\ncall.i 100001 1\ncall.i 100005 1\nret.v\n", "vm_caller");
    EXPECT_NE(RunOnce(failing.get(), {}, false).error.find("unable to convert"), std::string::npos);
    auto forever = MakeCode("push.d 1\nconv.d.v\ncall.i 100004 1\nret.v\n");
    EXPECT_NE(RunOnce(forever.get(), {}, false).error, "");
    EXPECT_EQ(CompiledCall_GetDepth(), 0);
}

// Scripts with locals, straight or framed: their results, what each call finds in its
// locals, and how many locals objects a run of calls makes.
TEST_F(VMFusedTest, CallsWithLocalsGiveTheScriptResults) {
    AddCallScripts();
    const Builtins builtins = RegisterBuiltins();
    AddLocalScripts(builtins);
    CompiledCall_SetMaxDepth(64);
    struct Expected {
        const char* name;
        std::string program;
        double result;
    };
    const Expected table[] = {
        {"straight", vmtest::SumLoop("push.d 20\nconv.d.v\n", "pushloc 0\ncall.i 100006 1\n"), 20.0},
        {"branching", vmtest::SumLoop("push.d 20\nconv.d.v\n", "pushloc 0\ncall.i 100007 1\n"), 20.0},
        // Every call finds its locals unset, however many calls came before it.
        {"fresh locals", vmtest::SumLoop("push.d 20\nconv.d.v\n", "pushloc 0\ncall.i 100011 1\n"), 20.0},
        {"recursion", "push.d 40\nconv.d.v\ncall.i 100010 1\nret.v\n", 820.0},
        {"four straight steps", "push.d 3\nconv.d.v\ncall.i 100016 1\nret.v\n", 6.0},
        {"deeper than its stack", "push.d 3\nconv.d.v\ncall.i 100017 1\nret.v\n", 3.0},
        {"framed, two call sites",
         vmtest::SumLoop("push.d 20\nconv.d.v\n", "pushloc 0\ncall.i 100007 1\ncall.i 100007 1\n"), 40.0},
        // s = (s + 1) * 2, eight times.
        {"framed, locals of two sizes",
         vmtest::SumLoop("push.d 8\nconv.d.v\n", "pushloc 0\ncall.i 100007 1\ncall.i 100018 1\n"), 510.0},
        {"framed, calling framed", vmtest::SumLoop("push.d 20\nconv.d.v\n", "pushloc 0\ncall.i 100019 1\n"), 20.0},
        {"framed, result stored, then a jump",
         "push.d 0\nconv.d.v\npop.v.v local:0\ntop:\npushloc 0\npush.d 20\nconv.d.v\nset.v.v lt\nbf "
         "done\npushloc 0\ncall.i 100007 1\npop.v.v local:0\nb top\ndone:\npushloc 0\nret.v\n",
         20.0},
        {"framed, nine locals", vmtest::SumLoop("push.d 20\nconv.d.v\n", "pushloc 0\ncall.i 100022 1\n"), 20.0},
        // s = f(i) = i: the last pass gives 19.
        {"framed, a value left on its stack", vmtest::SumLoop("push.d 20\nconv.d.v\n", "pushloc 1\ncall.i 100023 1\n"),
         19.0},
    };
    for (const Expected& e : table) {
        for (bool checked : {false, true}) {
            auto code = MakeCode(e.program);
            const RunResult r = RunOnce(code.get(), {}, checked);
            double d;
            std::memcpy(&d, &r.bits, 8);
            EXPECT_EQ(r.error, "") << e.name;
            EXPECT_EQ(d, e.result) << e.name << (checked ? " (checked)" : "");
        }
    }
    // Strings held in the callees' locals outlive the frames, also inside a struct.
    auto texts = MakeCode(
        "push.d 1\nconv.d.v\ncall.i 100008 1\npop.v.v local:0\npush.d 1\nconv.d.v\ncall.i 100008 1\npop.v.v "
        "local:1\npushloc 0\npushloc 1\nadd.v.v\nret.v\n");
    EXPECT_EQ(RunOnce(texts.get(), {}, false).text, "abab");
    auto structs = MakeCode(
        "push.s 0\nconv.s.v\ncall.i 100009 1\npop.v.v local:0\npush.s 1\nconv.s.v\ncall.i 100009 1\npop.v.v "
        "local:1\npushloc 0\npush.v stacktop:" +
        std::to_string(builtins.memberV) + "\npushloc 1\npush.v stacktop:" + std::to_string(builtins.memberV) +
        "\nadd.v.v\nret.v\n");
    EXPECT_EQ(RunOnce(structs.get(), {}, false).text, "ab12");
    // A locals object given a member outside its slots is not handed to the next call: the
    // read after the store sees what a read alone sees.
    auto alone = MakeCode("push.d 1\nconv.d.v\ncall.i 100013 1\nret.v\n");
    auto after = MakeCode("push.d 1\nconv.d.v\ncall.i 100012 1\npopz.v\npush.d 1\nconv.d.v\ncall.i 100013 1\nret.v\n");
    const RunResult readAlone = RunOnce(alone.get(), {}, false);
    const RunResult readAfter = RunOnce(after.get(), {}, false);
    EXPECT_EQ(readAfter.error, readAlone.error);
    EXPECT_EQ(readAfter.kind, readAlone.kind);
    EXPECT_EQ(readAfter.bits, readAlone.bits);
    EXPECT_NE(readAfter.kind, VALUE_NUMBER);
    EXPECT_EQ(CompiledCall_GetDepth(), 0);
}

// A run of calls makes a locals object for each call depth, not for each call: an ended
// call's object goes to the next one. A straight body makes none.
TEST_F(VMFusedTest, CallsReuseTheLocalsObjectsOfEndedCalls) {
    AddCallScripts();
    AddLocalScripts(RegisterBuiltins());
    CompiledCall_SetMaxDepth(64);
    struct Expected {
        const char* name;
        std::string program;
        int32_t objects;         // the caller's locals object and the callees'
        int32_t checkedObjects;  // the same, instruction by instruction
    };
    // Run instruction by instruction, every call takes a frame and its locals object. Fused,
    // a straight body makes none, and a callee whose steps stay fused from its entry to its
    // return (the branching one) is never given one; a recursion's calls leave their steps.
    const Expected table[] = {
        {"straight", vmtest::SumLoop("push.d 100\nconv.d.v\n", "pushloc 0\ncall.i 100006 1\n"), 1, 2},
        {"branching", vmtest::SumLoop("push.d 100\nconv.d.v\n", "pushloc 0\ncall.i 100007 1\n"), 1, 2},
        {"branching, nine locals", vmtest::SumLoop("push.d 100\nconv.d.v\n", "pushloc 0\ncall.i 100022 1\n"), 2, 2},
        // Three passes down 40 calls deep: 41 frames with locals at most.
        {"recursion",
         "push.d 40\nconv.d.v\ncall.i 100010 1\npopz.v\npush.d 40\nconv.d.v\ncall.i 100010 1\npopz.v\npush.d "
         "40\nconv.d.v\ncall.i 100010 1\nret.v\n",
         42, 42},
    };
    for (const Expected& e : table) {
        for (bool checked : {false, true}) {
            auto code = MakeCode(e.program);
            const int32_t before = GCObjectTable_LiveCount();
            const RunResult r = RunOnce(code.get(), {}, checked);
            EXPECT_EQ(r.error, "") << e.name;
            EXPECT_EQ(GCObjectTable_LiveCount() - before, checked ? e.checkedObjects : e.objects)
                << e.name << (checked ? " (checked)" : "");
        }
    }
}

// A callee entered without its frame gets it, exactly as a call instruction makes it, once
// its fused steps stop: a built-in it calls sees its frame, its argument and the local its
// steps stored, and an instruction that fails names it, finding its argument locked.
TEST_F(VMFusedTest, CalleesEnteredWithoutAFrameShowItOnceTheirStepsStop) {
    AddCallScripts();
    AddLocalScripts(RegisterBuiltins());
    CompiledCall_SetMaxDepth(64);
    auto frames = MakeCode("push.d 5\nconv.d.v\ncall.i 100021 1\nret.v\n", "vm_caller");
    auto failing = MakeCode("push.d 5\nconv.d.v\ncall.i 100020 1\nret.v\n", "vm_caller");
    for (bool checked : {false, true}) {
        const char* mode = checked ? " (checked)" : "";
        EXPECT_EQ(RunOnce(frames.get(), {}, checked).text,
                  "depth 2 calls 2 trace 3 args 1 <vm_see_frames> <qvl_Script_lazy_frames> <vm_caller> | "
                  "qvl_Script_lazy_frames@36 n1 a0 5.000000 l0 6.000000 | vm_caller@24 n0 a0 - l0 k" +
                      std::to_string(VALUE_UNSET))
            << mode;
        EXPECT_EQ(RunOnce(failing.get(), {}, checked).error,
                  "Bytecode error in qvl_Script_lazy_pop at 36: stack entry is not a variable")
            << mode;
    }
    EXPECT_EQ(CompiledCall_GetDepth(), 0);
}

// A call's result stored into a local holding a string releases the string, as the store
// instruction does: the string's record is shared by one value fewer after the store.
TEST_F(VMFusedTest, AResultStoredOverAStringReleasesIt) {
    AddCallScripts();
    AddLocalScripts(RegisterBuiltins());
    CompiledCall_SetMaxDepth(64);
    auto code = MakeCode(
        "push.v argslot:0\npop.v.v local:0\npush.d 1\nconv.d.v\ncall.i 100007 1\npop.v.v local:0\npushloc 0\nret.v\n",
        "vm_store_over", 1);
    for (bool checked : {false, true}) {
        RValue text = Text("shared");
        const int32_t before = text.str->count;
        std::vector<RValue> args(1);
        Value_Copy(&args[0], &text);
        const RunResult r = RunOnce(code.get(), std::move(args), checked);
        double d;
        std::memcpy(&d, &r.bits, 8);
        EXPECT_EQ(d, 2.0);
        EXPECT_EQ(text.str->count, before) << (checked ? "checked" : "fused");
        Value_Destroy(&text);
    }
}

// A call keeps the script it resolved for its next run, checking it each time: whatever
// replaces the script, its code or the code's buffer (the new code as long as the old, so
// new records may take the old ones' addresses), or removes it, the next call sees it. Every
// step runs the same caller, fused and instruction by instruction.
TEST_F(VMFusedTest, CallsSeeTheScriptTheyCallReplaced) {
    CompiledCall_SetMaxDepth(64);
    // a + k, kept in a local and returned after a branch (a framed callee), or straight.
    auto framed = [](int k) {
        return "push.v argslot:0\npush.d " + std::to_string(k) +
               "\nconv.d.v\nadd.v.v\npop.v.v local:0\npushloc 0\npush.v argslot:0\nset.v.v ne\nbf "
               "other\npushloc 0\nret.v\nother:\npush.v argslot:0\nret.v\n";
    };
    auto straight = [](int k) {
        return "push.v argslot:0\npush.d " + std::to_string(k) + "\nconv.d.v\nadd.v.v\npop.v.v local:0\npushloc 0\nret.v\n";
    };
    auto add = [](const std::string& text) {
        CScript* script = Script_Add(0, "qvl_Script_replaced", 0);
        script->code = MakeCode(text, "qvl_Script_replaced", 1, 1);
        return script;
    };
    auto caller = MakeCode(vmtest::SumLoop("push.d 3\nconv.d.v\n", "pushloc 0\ncall.i 100000 1\n"));
    // Records taken out of the script but kept alive: what replaces them cannot take their
    // addresses, and their buffers do not end.
    std::vector<std::unique_ptr<CCode>> keptCodes;
    std::vector<std::unique_ptr<VMBuffer>> keptBuffers;
    std::vector<std::unique_ptr<uint8_t[]>> keptPrograms;
    struct Step {
        const char* name;
        std::function<void()> change;
        double result;  // of three calls on 0
        const char* error;
    };
    const std::vector<Step> steps = {
        {"first", [&] { add(framed(1)); }, 3, ""},
        {"again", [] {}, 3, ""},
        {"script replaced", [&] { add(framed(2)); }, 6, ""},
        {"code replaced", [&] { Script_GetByIndex(0)->code = MakeCode(framed(3), "qvl_Script_replaced", 1, 1); }, 9, ""},
        {"buffer replaced",
         [&] {
             CCode* code = Script_GetByIndex(0)->code.get();
             code->bytecode = std::move(MakeCode(framed(4), "qvl_Script_replaced", 1, 1)->bytecode);
         },
         12, ""},
        {"script replaced, its code kept",
         [&] {
             keptCodes.push_back(std::move(Script_GetByIndex(0)->code));
             add(framed(5));
         },
         15, ""},
        {"code replaced, the old kept",
         [&] {
             CScript* script = Script_GetByIndex(0);
             keptCodes.push_back(std::move(script->code));
             script->code = MakeCode(framed(6), "qvl_Script_replaced", 1, 1);
         },
         18, ""},
        {"buffer replaced, the old kept",
         [&] {
             CCode* code = Script_GetByIndex(0)->code.get();
             keptBuffers.push_back(std::move(code->bytecode));
             code->bytecode = std::move(MakeCode(framed(7), "qvl_Script_replaced", 1, 1)->bytecode);
         },
         21, ""},
        {"program replaced in its buffer",
         [&] {
             VMBuffer* buffer = Script_GetByIndex(0)->code->bytecode.get();
             keptCodes.push_back(MakeCode(framed(8), "qvl_Script_other", 1, 1));
             VMBuffer* other = keptCodes.back()->bytecode.get();
             keptPrograms.push_back(std::move(buffer->ownedCode));
             buffer->ownedCode = std::move(other->ownedCode);
             buffer->code = buffer->ownedCode.get();
         },
         24, ""},
        {"straight body", [&] { add(straight(5)); }, 15, ""},
        {"framed again", [&] { add(framed(6)); }, 18, ""},
        {"script removed", [] { Script_Clear(); }, 0, "call to non-existent script"},
        {"script back", [&] { add(framed(7)); }, 21, ""},
        // Declaring more arguments than the call passes: the call pads them itself.
        {"more arguments declared", [] { Script_GetByIndex(0)->code->argumentCount = 2; }, 21, ""},
    };
    for (const Step& step : steps) {
        step.change();
        for (bool checked : {false, true}) {
            const RunResult r = RunOnce(caller.get(), {}, checked);
            const std::string name = std::string(step.name) + (checked ? " (checked)" : "");
            if (*step.error != '\0') {
                EXPECT_NE(r.error.find(step.error), std::string::npos) << name << ": " << r.error;
                continue;
            }
            double d;
            std::memcpy(&d, &r.bits, 8);
            EXPECT_EQ(r.error, "") << name;
            EXPECT_EQ(d, step.result) << name;
        }
    }
    EXPECT_EQ(CompiledCall_GetDepth(), 0);
}

int g_breaks = 0;
void CountBreak(CCode*, int32_t) {
    ++g_breaks;
}

// What the message pump and the breakpoint it sets see the first time they run.
struct Observed {
    int32_t pumps = 0;
    std::string pumpSaw;
    int32_t breaks = 0;
    std::string breakSaw;
    uint32_t* breakAt = nullptr;  // the word the first pump sets a breakpoint on
};
Observed g_observed;

void PumpLooksAtTheFrames() {
    if (g_observed.pumps++ != 0) return;
    g_observed.pumpSaw = FramesText();
    Breakpoints_Add(g_observed.breakAt, 1, nullptr);
    Breakpoints_Insert();
}

void BreakLooksAtTheFrames(CCode*, int32_t) {
    if (g_observed.breaks++ == 0) g_observed.breakSaw = FramesText();
}

// The pump runs on every 4,096th branch, here inside a callee that counts its argument
// down by fused steps alone (entered without its frame): it sees that frame as a run
// instruction by instruction shows it, and a breakpoint it sets inside the callee stops
// there from then on, seeing the same frames.
TEST_F(VMFusedTest, ThePumpAndItsBreakpointSeeTheFrameOfACalleeEnteredWithoutOne) {
    CompiledCall_SetMaxDepth(64);
    AddLocalScript(0, "qvl_Script_count_down",
                   "push.v argslot:0\npop.v.v local:0\ntop:\npushloc 0\npush.d 0\nconv.d.v\nset.v.v gt\nbf "
                   "done\npushloc 0\npush.d 1\nconv.d.v\nsub.v.v\npop.v.v local:0\nb top\ndone:\npushloc 0\nret.v\n",
                   1);
    VMBuffer* callee = Script_GetByIndex(0)->code->bytecode.get();
    auto* words = reinterpret_cast<uint32_t*>(callee->ownedCode.get());
    for (int32_t i = 0; i < callee->length / 4 && g_observed.breakAt == nullptr; ++i)
        if (VM_Slot(words[i]) == VM_SLOT_SUB) g_observed.breakAt = &words[i];
    ASSERT_NE(g_observed.breakAt, nullptr);
    auto caller = MakeCode("push.d 5000\nconv.d.v\ncall.i 100000 1\nret.v\n", "vm_pump_caller");
    VM_SetMessagePump(PumpLooksAtTheFrames);
    VM_SetBreakHook(BreakLooksAtTheFrames);
    Observed seen[2];
    for (bool checked : {false, true}) {
        VM_Init();  // counts branches from 0
        g_observed = Observed{0, "", 0, "", g_observed.breakAt};
        const RunResult r = RunOnce(caller.get(), {}, checked);
        Breakpoints_Remove();
        Breakpoints_Clear();
        EXPECT_EQ(r.error, "");
        double d;
        std::memcpy(&d, &r.bits, 8);
        EXPECT_EQ(d, 0.0);
        seen[checked] = g_observed;
    }
    VM_SetMessagePump(nullptr);
    VM_SetBreakHook(nullptr);
    // Two branches a pass: the 4,096th is the jump of pass 2,048, whose local is 2,952 then.
    EXPECT_EQ(seen[0].pumps, 2);
    EXPECT_EQ(seen[0].pumpSaw.rfind("depth 2 calls 2 trace 2 args 1 <qvl_Script_count_down> <vm_pump_caller> | "
                                    "qvl_Script_count_down@",
                                    0),
              0u)
        << seen[0].pumpSaw;
    EXPECT_NE(seen[0].pumpSaw.find("n1 a0 5000.000000 l0 2952.000000 | vm_pump_caller@"), std::string::npos)
        << seen[0].pumpSaw;
    EXPECT_EQ(seen[0].breaks, 2952);
    EXPECT_NE(seen[0].breakSaw.find("l0 2952.000000"), std::string::npos) << seen[0].breakSaw;
    EXPECT_EQ(seen[0].pumps, seen[1].pumps);
    EXPECT_EQ(seen[0].pumpSaw, seen[1].pumpSaw);
    EXPECT_EQ(seen[0].breaks, seen[1].breaks);
    EXPECT_EQ(seen[0].breakSaw, seen[1].breakSaw);
    EXPECT_EQ(CompiledCall_GetDepth(), 0);
}

// A breakpoint on an instruction inside a fused sequence stops there on every pass.
TEST_F(VMFusedTest, BreakpointsInsideFusedSequencesStop) {
    auto code = MakeCode(vmtest::SumLoop("push.d 3\nconv.d.v\n", "pushloc 0\npushloc 1\nadd.v.v\n"));
    const VMThreadedCode* tables = VM_PrepareThreadedCode(code->bytecode.get());
    // The add of the loop body: a word inside the body's fused step.
    int32_t add = -1;
    for (const VMFused& f : tables->fused)
        if (f.kind == VMFusedKind::ArithmeticStore && f.leftFrom == VMFusedSource::Local && f.left == 0)
            add = f.next - 12;  // add.v.v, then pop.v.v local:0 (8 bytes)
    ASSERT_GE(add, 0);
    auto* words = reinterpret_cast<uint32_t*>(code->bytecode->ownedCode.get());
    ASSERT_EQ(VM_Slot(words[add / 4]), VM_SLOT_ADD);
    VM_SetBreakHook(CountBreak);
    g_breaks = 0;
    Breakpoints_Add(&words[add / 4], 1, nullptr);
    Breakpoints_Insert();
    Outcome out;
    RunCode(code.get(), &out);
    Breakpoints_Remove();
    Breakpoints_Clear();
    VM_SetBreakHook(nullptr);
    EXPECT_EQ(out.error, "");
    EXPECT_EQ(out.Real(), 3.0);
    EXPECT_EQ(g_breaks, 3);
}

}  // namespace

}  // namespace vm_fused_test
