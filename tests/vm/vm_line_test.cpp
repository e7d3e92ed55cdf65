// Error reports raised inside bytecode name the source line being run and its text, and
// the script call stack gives each interpreted frame the line it stands at.
#include <gtest/gtest.h>

#include "code/error_report.h"
#include "debug/debug_step.h"
#include "vm_test_support.h"

namespace vm_line_test {

namespace {

using vmtest::MakeCode;
using vmtest::Outcome;
using vmtest::RunCode;

ErrorReport g_report;
bool g_composed = false;

void Report(RValue* result, QBObjectBase*, QBObjectBase*, int, RValue*) {
    g_report = ErrorReport_Compose("boom");
    g_composed = true;
    Value_SetUndefined(result);
}

class VMLineTest : public vmtest::VMTest {
protected:
    void SetUp() override {
        VMTest::SetUp();
        Function_Add("vm_report", Report, 0);
        ASSERT_TRUE(Function_Find("vm_report", &report_));
        g_composed = false;
    }
    void TearDown() override {
        for (const CCode* code : given_) Debug_SetCodeDebugInfo(code, nullptr);
        VMTest::TearDown();
    }
    // Gives code its source text and rows {offset, character position}.
    void GiveLines(CCode* code, const char* source, std::vector<DebugInfoEntry> rows) {
        code->source = source;
        DebugInfoTable table;
        table.entries = std::move(rows);
        table.size = static_cast<int32_t>(table.entries.size() * 8);
        Debug_SetCodeDebugInfo(code, &table);
        given_.push_back(code);
    }
    std::string CallReport() const { return "call.i " + std::to_string(report_) + " 0\npopz.v\n"; }
    int32_t report_ = -1;
    std::vector<const CCode*> given_;
};

TEST_F(VMLineTest, ReportNamesTheLineOfTheCallerAndCallee) {
    // b: the report call at offset 0 lies on line 3.
    AddScript(0, "qvl_Script_b", CallReport() + "exit.e\n");
    GiveLines(Script_GetByIndex(0)->code.get(), "one\ntwo\nvm_report()\n", {{0, 8}});
    // a: the call of b (offset 20) lies on line 2.
    auto a = MakeCode("push.d 1\nconv.d.v\npopz.v\ncall.i 100000 0\npopz.v\nexit.e\n", "vm_line_a");
    GiveLines(a.get(), "first\nb()\n", {{0, 0}, {20, 6}});
    Outcome out;
    RunCode(a.get(), &out);
    EXPECT_EQ(out.error, "");
    ASSERT_TRUE(g_composed);
    EXPECT_EQ(g_report.line, 3);
    EXPECT_NE(g_report.longText.find(" at vm_report (line 3) - vm_report()\n"), std::string::npos)
        << g_report.longText;
    EXPECT_EQ(g_report.frameTexts,
              (std::vector<std::string>{"vm_report", "qvl_Script_b (line 2)", "vm_line_a (line 1)"}));
}

TEST_F(VMLineTest, CodeWithoutLinesIsNamedAlone) {
    auto plain = MakeCode(CallReport() + "exit.e\n", "vm_line_plain");
    Outcome out;
    RunCode(plain.get(), &out);
    ASSERT_TRUE(g_composed);
    EXPECT_EQ(g_report.line, 0);
    EXPECT_NE(g_report.longText.find("at vm_line_plain\n"), std::string::npos) << g_report.longText;
    EXPECT_EQ(g_report.frameTexts, (std::vector<std::string>{"vm_report", "vm_line_plain"}));
    // Outside any run the report says nothing of bytecode.
    const ErrorReport outside = ErrorReport_Compose("boom");
    EXPECT_EQ(outside.longText.find("at "), std::string::npos) << outside.longText;
}

// An object event's code names its action by the digits ending its name.
TEST_F(VMLineTest, ObjectEventCodeGivesTheActionNumber) {
    auto event = MakeCode(CallReport() + "exit.e\n", "qvl_Object_o_player_Step_0_7");
    GiveLines(event.get(), "vm_report()\n", {{0, 0}});
    const EventContext saved = Event_Context();
    Event_Context().type = 3;  // an object event
    Event_Context().actionIndex = 0;
    Outcome out;
    RunCode(event.get(), &out);
    Event_Context() = saved;
    ASSERT_TRUE(g_composed);
    EXPECT_NE(g_report.longText.find("action number 7\n"), std::string::npos) << g_report.longText;
}

}  // namespace

}  // namespace vm_line_test
