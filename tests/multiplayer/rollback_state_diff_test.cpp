// The sync-test diff: what two states print, with paths naming the differing values, shared
// objects compared once, and counts that differ.
#include <gtest/gtest.h>

#include "code/console.h"
#include "multiplayer/rollback_serialize.h"
#include "multiplayer/rollback_state_diff.h"
#include "rollback_state_support.h"

namespace rollback_state_diff_test {

namespace {

using namespace rbtest;

class RollbackDiffTest : public RollbackStateTest {
protected:
    // The instance section of the room, as a state (frame 0, room 0, then the section).
    static std::vector<uint8_t> State() {
        RollbackWriter out;
        out.U64(0);
        out.S32(0);
        std::vector<int32_t> ids;
        int32_t count = 0;
        EXPECT_TRUE(Rollback_SaveInstances(out, &ids, &count));
        return out.Bytes();
    }
    static std::string Diff(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
        Console_BeginCapture();
        RollbackStateDiff diff;
        RollbackStateDiff_Compare(diff, a.data(), static_cast<int32_t>(a.size()), b.data(),
                                  static_cast<int32_t>(b.size()));
        return Console_EndCapture();
    }
    // The lines between the byte position and the end line.
    static std::string Body(const std::string& text) {
        const size_t start = text.find('\n', text.find("Diff at byte position")) + 1;
        const size_t end = text.find("=========== End Diff");
        return text.substr(start, end - start);
    }
};

TEST_F(RollbackDiffTest, IdenticalStatesPrintOnlyTheFrame) {
    Managed(1, 2)->AddReal("hp", 3, 0);
    const std::vector<uint8_t> s = State();
    const std::string text = Diff(s, s);
    EXPECT_EQ(text, "============= Diff =============\nDiff at byte position " + std::to_string(s.size()) +
                        "\n=========== End Diff ===========\n");
}

TEST_F(RollbackDiffTest, DifferingValuesAreNamedByTheirPaths) {
    CInstance* a = Managed(1, 2);
    QBObjectBase* s = Struct_CreateObject();
    a->AddObject("s", s, 0);
    a->AddReal("hp", 3, 0);
    s->AddReal("x", 1, 0);
    a->SetAlarm(2, 5);
    const std::vector<uint8_t> base = State();
    a->AddReal("hp", 4, 0);
    s->AddReal("x", 2, 0);
    a->SetAlarm(2, 6);
    a->SetAlarm(3, 1);
    const std::string body = Body(Diff(base, State()));
    EXPECT_NE(body.find("Instance 0 (<undefined>) diff in varMap.hp: 3.000000 4.000000\n"), std::string::npos)
        << body;
    EXPECT_NE(body.find("Instance 0 (<undefined>) diff in varMap.s.varMap.x: 1.000000 2.000000\n"),
              std::string::npos)
        << body;
    size_t timers = 0;
    for (size_t at = body.find("timer[]"); at != std::string::npos; at = body.find("timer[]", at + 1))
        ++timers;
    EXPECT_EQ(timers, 2u);
}

TEST_F(RollbackDiffTest, PrecisionKindsAndCounts) {
    CInstance* a = Managed();
    a->AddReal("v", 1.0, 0);
    const std::vector<uint8_t> base = State();
    a->AddReal("v", 1.0 + 1e-12, 0);  // beyond float precision
    EXPECT_EQ(Body(Diff(base, State())), "");
    a->AddString("v", "text", 0);
    EXPECT_NE(Body(Diff(base, State())).find("diff in kind of rvalues of varMap.v: 0 1\n"),
              std::string::npos);
    Managed();
    const std::string counts = Diff(base, State());
    EXPECT_NE(counts.find("Diff in number of instances: 1 != 2\n"), std::string::npos) << counts;
}

TEST_F(RollbackDiffTest, SharedStructIsComparedOnce) {
    CInstance* a = Managed();
    CInstance* b = Managed();
    QBObjectBase* shared = Struct_CreateObject();
    shared->AddReal("x", 1, 0);
    a->AddObject("s", shared, 0);
    b->AddObject("s", shared, 0);
    const std::vector<uint8_t> base = State();
    shared->AddReal("x", 2, 0);
    const std::string body = Body(Diff(base, State()));
    size_t lines = 0;
    for (size_t at = body.find("varMap.s.varMap.x"); at != std::string::npos;
         at = body.find("varMap.s.varMap.x", at + 1))
        ++lines;
    EXPECT_EQ(lines, 1u) << body;
}

}  // namespace

}  // namespace rollback_state_diff_test
