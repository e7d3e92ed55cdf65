// Breakpoints set by a debugger over the link: only instructions of loaded code are taken,
// the same address twice keeps one entry, a held game is read and stepped line by line and
// resumed, conditions decide at 0.5, the restart command keeps break words out until the
// game has restarted, watches are evaluated in the held frame.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "../header_test_support.h"
#include "../vm/vm_test_support.h"
#include "code/vm_breakpoints.h"
#include "code/vm_format.h"
#include "debug/debug_breakpoints.h"
#include "debug/debug_eval.h"
#include "debug/debug_step.h"
#include "debug/debug_wire.h"
#include "debug/debugger_link.h"
#include "debug_test_client.h"

namespace debug_breakpoints_test {

namespace {

using debugtest::Bytes;
using debugtest::Client;
using debugtest::Reply;

// Three source lines; the bytecode below maps offsets 0, 4 and 12 to their starts.
constexpr char kSource[] = "x = 1\ny = x + 2\nreturn y + 10\n";
// Does the arithmetic of the source with constants in place of variables: 1 + 2 = 3, then 3 + 10 =
// 13. Each instruction takes one 4-byte word, which is why the offsets used below are multiples of
// 4.
constexpr char kProgram[] =
    "push.e 1\n"   // 0: line 1
    "push.e 2\n"   // 4: line 2
    "add.i.i\n"    // 8: line 2
    "push.e 10\n"  // 12: line 3
    "add.i.i\n"    // 16
    "conv.i.v\n"   // 20
    "ret.v\n";     // 24

// The debugger names an instruction by its absolute address in this process, so the result holds
// just as long as the code object and its bytecode stay in place.
uint64_t AddressOf(CCode* code, int32_t offset) {
    return reinterpret_cast<uintptr_t>(code->bytecode->code + offset);
}

// Body of message 9: a count, then for each entry a 64-bit address and a word that is 1 to set the
// breakpoint and 0 to clear it. No conditions are attached.
std::vector<uint8_t> SetRequest(std::initializer_list<std::pair<uint64_t, uint32_t>> items) {
    Bytes b;
    b.U32(static_cast<uint32_t>(items.size()));
    for (const auto& [address, set] : items) b.U64(address).U32(set);
    return b.data;
}

// A code blob {name, bytecode, no references, no strings}.
std::vector<uint8_t> Blob(const std::string& program) {
    // The blob is the name, the code's length, the code and four zero words. The last of those
    // counts the string pushes; the watch test sets it to 1 to describe a bad one.
    std::vector<uint8_t> code;
    std::string error;
    EXPECT_TRUE(datafile::Bytecode_Assemble(program, &code, &error)) << error;
    Bytes b;
    b.Text("watch").U32(static_cast<uint32_t>(code.size()));
    b.data.insert(b.data.end(), code.begin(), code.end());
    b.U32(0).U32(0).U32(0).U32(0);
    return b.data;
}

// Gives each test a fresh link and one piece of code with source and debug info. Requests reach
// the breakpoints through a client connected to a real server socket, or directly through
// Debug_SetBreakpoints.
class DebugBreakpointsTest : public vmtest::VMTest {
protected:
    void SetUp() override {
        VMTest::SetUp();
        Debug_ResetLink();
        code_ = vmtest::MakeCode(kProgram, "qvl_Script_held");
        code_->source = kSource;
        DebugInfoTable table;
        table.entries = {{0, 0}, {4, 6}, {12, 16}};
        table.size = 24;
        Debug_SetCodeDebugInfo(code_.get(), &table);
    }
    // The debug info is detached and the link reset while code_ still exists, because a breakpoint
    // is a word written into that code's own bytecode. The base class is torn down last, mirroring
    // SetUp.
    void TearDown() override {
        Debug_SetCodeDebugInfo(code_.get(), nullptr);
        Debug_ResetLink();
        code_.reset();
        Header_Reset();
        VMTest::TearDown();
    }
    void Connect(Client* client) {
        // Port 0 lets the system choose a free port, which Debug_ServerPort then reports.
        ASSERT_TRUE(Debug_StartServer(nullptr, 0));
        ASSERT_TRUE(client->Connect(Debug_ServerPort()));
        ASSERT_TRUE(client->Handshake());
        // The client's handshake can finish before the game's side has taken it in, so the game is
        // ticked until it sees the connection, at most 100 times.
        for (int i = 0; i < 100 && !Debug_IsConnected(); ++i) Debug_Tick();
        ASSERT_TRUE(Debug_IsConnected());
    }
    // Reads the bytecode as it stands in memory, so a breakpoint shows up as VM_BREAKPOINT_WORD in
    // place of the instruction.
    uint32_t Word(int32_t offset) const { return VM_ReadWord(code_->bytecode->code + offset); }
    std::unique_ptr<CCode> code_;
};

TEST_F(DebugBreakpointsTest, OnlyInstructionStartsOfLoadedCodeAreTakenAndOnce) {
    Client client;
    Connect(&client);
    // Has to be read before the request, which overwrites the word.
    const uint32_t original = Word(4);
    // An instruction twice, the middle of a word, an address outside any code.
    ASSERT_TRUE(client.Send(9, SetRequest({{AddressOf(code_.get(), 4), 1},
                                           {AddressOf(code_.get(), 4), 1},
                                           {AddressOf(code_.get(), 6), 1},
                                           {0x1000, 1}})));
    // Message 9 is not answered, so the test waits for a quiet link instead, and looks at the
    // result after that. Of the four entries one survives: the repeat adds nothing, offset 6 is
    // inside the word at 4, and 0x1000 belongs to no loaded code.
    ASSERT_TRUE(client.Quiet(100000));
    EXPECT_EQ(Breakpoints_Count(), 1);
    EXPECT_EQ(Word(4), VM_BREAKPOINT_WORD);  // in while the game runs
    // Clearing an address without a breakpoint changes nothing; clearing it restores it.
    ASSERT_TRUE(client.Send(9, SetRequest({{AddressOf(code_.get(), 8), 0}})));
    // The cleared address is a valid instruction that has no breakpoint, so the one at offset 4
    // must survive.
    ASSERT_TRUE(client.Quiet(100000));
    EXPECT_EQ(Breakpoints_Count(), 1);
    ASSERT_TRUE(client.Send(9, SetRequest({{AddressOf(code_.get(), 4), 0}})));
    ASSERT_TRUE(client.Quiet(100000));
    EXPECT_EQ(Breakpoints_Count(), 0);
    EXPECT_EQ(Word(4), original);
    // A count the request cannot hold sets nothing.
    ASSERT_TRUE(client.Send(9, Bytes().U32(100000).data));
    // The body announces 100000 entries and ends there, so the count has to be checked against the
    // bytes that remain.
    ASSERT_TRUE(client.Quiet(100000));
    EXPECT_EQ(Breakpoints_Count(), 0);
}

TEST_F(DebugBreakpointsTest, ABreakpointHoldsTheGameAtItsLineStepsToTheNextAndResumes) {
    Client client;
    Connect(&client);
    ASSERT_TRUE(client.Send(9, SetRequest({{AddressOf(code_.get(), 4), 1}})));
    ASSERT_TRUE(client.Quiet(100000));
    ASSERT_EQ(Word(4), VM_BREAKPOINT_WORD);

    // The debugger's side runs on its own thread while the game is held on this one.
    client.SetPump(false);
    // Set by the debugger's thread at its end, whether or not it saw both stops; the stops
    // themselves are checked afterwards.
    std::atomic<bool> done{false};
    std::vector<std::pair<uint64_t, uint32_t>> stops;
    std::vector<int32_t> stopLines;
    // RunCode does not return while the game is held, so the stepping and resuming have to come
    // from a second thread.
    std::thread debugger([&] {
        // Polls the state up to 500 times, 2 ms apart, until the game is held somewhere other than
        // notAt. Without notAt, a poll sent right after the step could still see the old stop at 4
        // and record it as the new one.
        auto waitForStop = [&](uint32_t notAt) {
            for (int i = 0; i < 500; ++i) {
                Reply r({});
                if (!client.Ask(11, Bytes().S32(0).data, &r)) return false;
                r.U32();
                // The first word of a reply repeats the message number and the second is 1 while
                // the game is held. The reads that follow must consume the fields in order to
                // reach the code's address and the position in it.
                if (r.U32() == 1) {
                    r.U32();
                    r.U64();
                    const uint64_t address = r.U64();
                    const uint32_t position = r.U32();
                    if (position != notAt) {
                        stops.emplace_back(address, position);
                        stopLines.push_back(Debug_SourceLine(code_.get(), static_cast<int32_t>(position)));
                        return true;
                    }
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
            return false;
        };
        // 0xFFFFFFFF matches no position in this program, so the first stop is accepted wherever
        // it is.
        if (waitForStop(0xFFFFFFFFu)) {
            client.Send(6, Bytes().U32(0).data);  // step into
            if (waitForStop(4)) client.Send(4);   // resume
        }
        done = true;
    });
    vmtest::Outcome out;
    vmtest::RunCode(code_.get(), &out);
    // The vectors are filled by the other thread without a lock, so they may be read after the
    // join and not before.
    debugger.join();
    ASSERT_TRUE(done);
    EXPECT_EQ(out.error, "");
    EXPECT_EQ(out.Real(), 13.0);  // the replaced instruction ran: 1 + 2 + 10
    ASSERT_EQ(stops.size(), 2u);
    // The address reported is the start of the code; the offset of the held instruction comes
    // separately, as the position.
    EXPECT_EQ(stops[0].first, AddressOf(code_.get(), 0));
    EXPECT_EQ(stops[0].second, 4u);
    EXPECT_EQ(stops[1].second, 12u);
    EXPECT_EQ(stopLines, (std::vector<int32_t>{2, 3}));
    EXPECT_FALSE(Debug_IsPaused());
    EXPECT_EQ(Word(4), VM_BREAKPOINT_WORD);  // back in for the next run
}

// The game is held on the add at offset 8 when its breakpoint is taken away. On resuming, the
// original instruction still has to run once: skipping it or running it twice would not give 13.
TEST_F(DebugBreakpointsTest, ABreakpointRemovedWhileHeldStillRunsItsInstruction) {
    Client client;
    Connect(&client);
    ASSERT_TRUE(client.Send(9, SetRequest({{AddressOf(code_.get(), 8), 1}})));
    ASSERT_TRUE(client.Quiet(100000));
    client.SetPump(false);
    std::thread debugger([&] {
        // Waits for the hold before removing the breakpoint; removed earlier, it would never stop
        // the game and the case would not be tested.
        for (int i = 0; i < 500; ++i) {
            Reply r({});
            if (!client.Ask(11, Bytes().S32(0).data, &r)) return;
            r.U32();
            if (r.U32() == 1) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        // Sent before the resume on the same connection, so the removal is handled while the game
        // is still held.
        client.Send(9, SetRequest({{AddressOf(code_.get(), 8), 0}}));
        client.Send(4);
    });
    vmtest::Outcome out;
    vmtest::RunCode(code_.get(), &out);
    debugger.join();
    EXPECT_EQ(out.error, "");
    EXPECT_EQ(out.Real(), 13.0);
    EXPECT_EQ(Breakpoints_Count(), 0);
    // The opcode is the top byte of the instruction word, so this shows the add back in place.
    EXPECT_EQ(Word(8) >> 24, uint32_t{VM_OP_ADD});
}

// Needs no client: the request is read from memory and the decision asked for directly, without
// running the game's code.
TEST_F(DebugBreakpointsTest, ConditionsStopAboveOneHalfAndWhenTheyFail) {
    TestHeader_UseRuntime(true);
    // Turns the debugger's address into a pointer to the word in the bytecode, the form in which
    // the decision function is asked.
    uint32_t* word = Debug_FindCodeWord(AddressOf(code_.get(), 4));
    ASSERT_NE(word, nullptr);
    struct Case {
        const char* condition;
        bool stops;
    };
    // The value must exceed 0.5, so 0.5 itself does not stop and 0.51 does. A condition that fails
    // to evaluate stops the game, as a true one would.
    const Case cases[] = {
        {"push.d 0.5\nconv.d.v\nret.v\n", false},
        {"push.d 0.51\nconv.d.v\nret.v\n", true},
        {"push.d 0\nconv.d.v\nret.v\n", false},
        {"push.e 1\nconv.i.v\nret.v\n", true},
        {".word 0xC0000000\n", true},  // the operand is cut off: the evaluation fails
    };
    for (const Case& c : cases) {
        // Setting an address a second time keeps its first condition, so without this the later
        // cases would be judged by the first one.
        Debug_ClearBreakpoints();
        const std::vector<uint8_t> blob = Blob(c.condition);
        Bytes request;
        // With a single entry, the condition's length and blob follow the address and the set
        // word.
        request.U32(1).U64(AddressOf(code_.get(), 4)).U32(1).U32(static_cast<uint32_t>(blob.size()));
        request.data.insert(request.data.end(), blob.begin(), blob.end());
        DebugReader in(request.data.data(), request.data.size());
        Debug_SetBreakpoints(in);
        ASSERT_EQ(Breakpoints_Count(), 1) << c.condition;
        EXPECT_EQ(Debug_BreakpointShouldStop(word), c.stops) << c.condition;
    }
    // The same address again keeps the first condition.
    const std::vector<uint8_t> always = Blob("push.d 1\nconv.d.v\nret.v\n");
    // The loop leaves the breakpoint with the condition of its last case, the cut-off one, and
    // this request names the same address.
    Bytes again;
    again.U32(1).U64(AddressOf(code_.get(), 4)).U32(1).U32(static_cast<uint32_t>(always.size()));
    again.data.insert(again.data.end(), always.begin(), always.end());
    DebugReader in(again.data.data(), again.data.size());
    Debug_SetBreakpoints(in);
    EXPECT_EQ(Breakpoints_Count(), 1);
    EXPECT_TRUE(Debug_BreakpointShouldStop(word));  // the cut-off condition still fails
    Debug_ClearBreakpoints();
}

// The breakpoint stays in the list while its word is taken out of the code, which is why it can
// return after the restart without being sent again.
TEST_F(DebugBreakpointsTest, RestartKeepsBreakWordsOutUntilTheGameHasRestarted) {
    Client client;
    Connect(&client);
    ASSERT_TRUE(client.Send(9, SetRequest({{AddressOf(code_.get(), 4), 1}})));
    ASSERT_TRUE(client.Send(14));
    // One wait covers both messages: the breakpoint is set first, then message 14 suspends it.
    ASSERT_TRUE(client.Quiet(100000));
    EXPECT_TRUE(Debug_BreakpointsSuspended());
    EXPECT_NE(Word(4), VM_BREAKPOINT_WORD);
    // Ordinary ticks must not put the word back; that is left to Debug_OnGameRestart below.
    for (int i = 0; i < 5; ++i) Debug_Tick();
    EXPECT_NE(Word(4), VM_BREAKPOINT_WORD);
    Debug_OnGameRestart();
    EXPECT_FALSE(Debug_BreakpointsSuspended());
    EXPECT_EQ(Word(4), VM_BREAKPOINT_WORD);
}

TEST_F(DebugBreakpointsTest, WatchesAnswerTheirValueOrUnableToEvaluate) {
    Client client;
    Connect(&client);
    const std::vector<uint8_t> good = Blob("push.d 2.5\nconv.d.v\nret.v\n");
    const std::vector<uint8_t> bad = Blob(".word 0xC0000000\n");
    Bytes request;
    // Two watches, each an id chosen by the debugger followed by its blob. The ids 41 and 42 come
    // back in the reply to tell the values apart.
    request.U32(2).U32(41);
    request.data.insert(request.data.end(), good.begin(), good.end());
    request.U32(42);
    request.data.insert(request.data.end(), bad.begin(), bad.end());
    Reply reply({});
    // The answer gives the message number, the count, and then for each watch its id, a type word
    // and the value. The failing watch gets a text in its place and does not disturb the other.
    ASSERT_TRUE(client.Ask(10, request.data, &reply));
    EXPECT_EQ(reply.U32(), 10u);
    EXPECT_EQ(reply.U32(), 2u);
    EXPECT_EQ(reply.U32(), 41u);
    EXPECT_EQ(reply.U32(), 0u);  // a real
    EXPECT_EQ(reply.F64(), 2.5);
    EXPECT_EQ(reply.U32(), 42u);
    EXPECT_EQ(reply.U32(), 1u);  // a string
    EXPECT_EQ(reply.Text(), "Unable to evaluate");
    EXPECT_TRUE(reply.AtEnd());

    // A string push whose offset lies outside the blob's code: no reply.
    std::vector<uint8_t> code;
    std::string error;
    ASSERT_TRUE(datafile::Bytecode_Assemble("push.d 1\nconv.d.v\nret.v\n", &code, &error));
    // The last two words declare one string push at offset 4000, far beyond the 20 bytes of code
    // (12 + 4 + 4). This makes the request itself malformed, so it goes unanswered, unlike a watch
    // that merely fails to evaluate.
    Bytes broken;
    broken.U32(1).U32(7).Text("watch").U32(static_cast<uint32_t>(code.size()));
    broken.data.insert(broken.data.end(), code.begin(), code.end());
    broken.U32(0).U32(0).U32(0).U32(1).U32(4000);
    ASSERT_TRUE(client.Send(10, broken.data));
    EXPECT_TRUE(client.Quiet(100000));
}

}  // namespace

namespace {

TEST_F(DebugBreakpointsTest, TheHeldStateListsTheCallersOfTheHeldScript) {
    // The constant 7 is returned through the caller, so the final result shows that both scripts
    // ran to their end after the hold.
    AddScript(0, "qvl_Script_inner", "push.e 7\nconv.i.v\nret.v\n");
    CCode* inner = Script_GetByIndex(0)->code.get();
    // Function number 100000 reaches the script registered as 0. The pushed 5 is its one argument.
    auto caller = vmtest::MakeCode("push.d 5\nconv.d.v\ncall.i 100000 1\nret.v\n", "qvl_Script_outer");
    Client client;
    Connect(&client);
    ASSERT_TRUE(client.Send(9, SetRequest({{AddressOf(inner, 0), 1}})));
    ASSERT_TRUE(client.Quiet(100000));
    client.SetPump(false);
    std::vector<uint8_t> state;
    std::thread debugger([&] {
        for (int i = 0; i < 500; ++i) {
            Reply r({});
            if (!client.Ask(11, Bytes().S32(0x40).data, &r)) return;
            r.U32();
            if (r.U32() == 1) {
                // Keeps the part of the reply after the two words already read, because the Reply
                // object is gone once the loop ends.
                state.assign(r.data.begin() + static_cast<std::ptrdiff_t>(r.at), r.data.end());
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        // Reached after a hold was seen and also when the polling runs out, so a held game is
        // released in both cases.
        client.Send(4);
    });
    vmtest::Outcome out;
    vmtest::RunCode(caller.get(), &out);
    debugger.join();
    EXPECT_EQ(out.Real(), 7.0);
    ASSERT_FALSE(state.empty());
    // The fields have no tags, so they must be read strictly in order; one left out would shift
    // all that follow.
    Reply r(state);
    r.U32();  // heap figure
    r.U64();  // pooled bytes
    // The held script stands at offset 0, on the breakpoint, whereas a caller's position is the
    // place it will return to.
    EXPECT_EQ(r.U64(), AddressOf(inner, 0));
    EXPECT_EQ(r.U32(), 0u);
    EXPECT_EQ(r.U32(), 0xFFFFFFFFu);  // self: no instance, no object
    EXPECT_EQ(r.U32(), 0xFFFFFFu);
    EXPECT_EQ(r.U32(), 0xFFFFFFFFu);  // other
    EXPECT_EQ(r.U32(), 0xFFFFFFu);
    EXPECT_EQ(r.U32(), 0u);  // locals not asked for
    EXPECT_EQ(r.U32(), 0u);  // no self instance
    EXPECT_EQ(r.U32(), 0u);  // no stack values
    ASSERT_EQ(r.U32(), 1u);  // one caller
    EXPECT_EQ(r.U64(), AddressOf(caller.get(), 0));
    EXPECT_EQ(r.U32(), 24u);          // after the call (push.d 12 bytes, conv 4, call.i 8)
    EXPECT_EQ(r.U32(), 0xFFFFFFFFu);  // the caller's self and other
    EXPECT_EQ(r.U32(), 0xFFFFFFu);
    EXPECT_EQ(r.U32(), 0xFFFFFFFFu);
    EXPECT_EQ(r.U32(), 0xFFFFFFu);
    EXPECT_EQ(r.U32(), 0u);  // the caller was run without arguments
}

}  // namespace

namespace {

TEST_F(DebugBreakpointsTest, ALongScriptServicesTheLinkEveryHalfSecond) {
    Client client;
    Connect(&client);
    // Taken after Connect, whose ticks have already serviced the link; the later time is measured
    // against it.
    const int64_t connectedAt = Debug_LastServiceTime();
    // Sleeps 50000 microseconds longer than the interval, so that a service is already due when
    // the script starts.
    Timing_Sleep(DEBUG_SERVICE_INTERVAL + 50000, false);
    // A loop of about 150,000 instructions: past 20,000 the interpreter services the link.
    vmtest::Outcome out;
    vmtest::RunText(vmtest::SumLoop("push.d 10000\nconv.d.v\n", "pushloc 1\n"), &out);
    EXPECT_EQ(out.error, "");
    // The service during the script comes after that sleep, so its time must lie more than a whole
    // interval past connectedAt.
    EXPECT_GT(Debug_LastServiceTime(), connectedAt + DEBUG_SERVICE_INTERVAL);
    // Not connected: the interpreter leaves the link alone.
    client.Close();
    // The game notices the closed connection while ticking, so it has to be ticked until it does;
    // otherwise the second run would still count as connected.
    debugtest::TickUntil([] { return !Debug_IsConnected(); });
    // Read after the last tick, so that a change could come from nothing but the script below.
    const int64_t before = Debug_LastServiceTime();
    Timing_Sleep(DEBUG_SERVICE_INTERVAL + 50000, false);
    vmtest::RunText(vmtest::SumLoop("push.d 10000\nconv.d.v\n", "pushloc 1\n"), &out);
    EXPECT_EQ(Debug_LastServiceTime(), before);
}

}  // namespace

}  // namespace debug_breakpoints_test
