// The compiled-function list: one X-macro file read by the tool; code index = position.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "datafile/project_functions.h"

namespace project_functions_test {

namespace {

using datafile::FunctionList_Parse;

// The tests hand list text straight to FunctionList_Parse and compare the names it returns, in
// order, or the message it gives. Comments, blank lines, preprocessor lines and the other QVL_
// macros take up lines but no position, so the three functions here get indices 0, 1 and 2. Spaces
// inside the parentheses, a CR before the line end and a missing final newline do not change a
// name. Reading from a path is covered only for a file that does not exist.
TEST(ProjectFunctionList, ReadsFunctionsInOrderAndSkipsTheRest) {
    const char* text =
        "// heading comment\n"
        "#pragma once\n"
        "\n"
        "QVL_FUNCTION(qvl_Script_b)   // trailing comment\n"
        "  QVL_GLOBAL(score)\n"
        "QVL_FUNCTION( qvl_Object_o_a_Step_0 )\r\n"
        "QVL_MEMBER(hp)\n"
        "QVL_FUNCTION(qvl_GlobalScript_c)";  // no final newline
    std::vector<std::string> names;
    std::string error;
    ASSERT_TRUE(FunctionList_Parse(text, "list.def", &names, &error)) << error;
    EXPECT_EQ(names,
              (std::vector<std::string>{"qvl_Script_b", "qvl_Object_o_a_Step_0", "qvl_GlobalScript_c"}));
}

TEST(ProjectFunctionList, EmptyListIsEmpty) {
    // The leftover entry shows that parsing replaces the list instead of adding to it.
    std::vector<std::string> names{"stale"};
    std::string error;
    ASSERT_TRUE(FunctionList_Parse("// nothing yet\n", "list.def", &names, &error));
    EXPECT_TRUE(names.empty());
}

TEST(ProjectFunctionList, RefusesMalformedLinesNamingFileAndLine) {
    struct Case {
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {"QVL_FUNCTION(a)\nqvl_Script_x\n", "list.def:2: expected QVL_FUNCTION(trace_name)"},
        {"QVL_FUNCTION(a)\nFUNCTION(b)\n", "list.def:2: expected QVL_FUNCTION(trace_name)"},
        {"QVL_FUNCTION(a\n", "list.def:1: expected"},
        {"\n\nQVL_FUNCTION(9lives)\n", "list.def:3: \"9lives\" is not an identifier"},
        {"QVL_FUNCTION(a-b)\n", "\"a-b\" is not an identifier"},
        {"QVL_FUNCTION()\n", "\"\" is not an identifier"},
        {"QVL_GLOBAL(x y)\n", "\"x y\" is not an identifier"},
        {"QVL_FUNCTION(a)\nQVL_FUNCTION(b)\nQVL_FUNCTION(a)\n", "list.def:3: \"a\" is listed twice"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> names;
        std::string error;
        EXPECT_FALSE(FunctionList_Parse(c.text, "list.def", &names, &error)) << c.text;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.text << " gave: " << error;
    }
}

TEST(ProjectFunctionList, MissingFileIsAnError) {
    std::vector<std::string> names;
    std::string error;
    EXPECT_FALSE(datafile::FunctionList_Load("/nonexistent/functions.def", &names, &error));
    // The message has to name the path that could not be read.
    EXPECT_NE(error.find("/nonexistent/functions.def"), std::string::npos);
}

}  // namespace

}  // namespace project_functions_test
