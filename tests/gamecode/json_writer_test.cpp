// The game's JSON writer: sorted keys, one member a line, tab-indented by depth, nested
// records one level deeper, strings quoted with newlines escaped, numbers as string() gives
// them (two decimals for a fraction).
#include "game_test_support.h"

namespace json_writer_test {

namespace {

using gametest::GameTest;

TEST_F(GameTest, JsonWriterSortsIndentsAndNests) {
    Local record, inner, parsed, text;
    Local source("{\"b\": 2, \"a\": \"x\\ny\", \"c\": {\"z\": 1.5, \"y\": 0}}");
    CallBuiltin("json_parse", record, source);
    Call(qvl_Script_json_to_file, text, "", record);
    EXPECT_EQ(Text(text.v),
              "{\n\t\"a\": \"x\\ny\",\n\t\"b\": 2,\n\t\"c\": {\n\t\t\"y\": 0,\n\t\t\"z\": 1.50\n\t}\n}");
}

TEST_F(GameTest, JsonWriterEdgeValues) {
    Local text, number(3.0), undefined;
    Call(qvl_Script_json_to_file, text, "", number);  // no struct: the empty text
    EXPECT_EQ(Text(text.v), "");
    Value_SetUndefined(&undefined.v);
    Call(qvl_Script_json_to_file, text, "", undefined);  // the default: a new empty struct
    EXPECT_EQ(Text(text.v), "{\n}");
    Local record, source("{\"k\": 1}");
    CallBuiltin("json_parse", record, source);
    Call(qvl_Script_json_to_file, text, "", record, 2.0);  // at depth 2
    EXPECT_EQ(Text(text.v), "{\n\t\t\t\"k\": 1\n\t\t}");
}

// Arrays are written element by element, so that what the writer writes reads back: a
// struct inside an array is an object (string() would give "{ id : 0 }", which no JSON
// reader takes), a string is quoted, anything else as string() gives it.
TEST_F(GameTest, JsonWriterArraysReadBack) {
    Local record, text, parsed, again;
    Local source("{\"a\": [1, \"x\", {\"id\": 0, \"lvl\": 1.5}, [2, []]], \"b\": []}");
    CallBuiltin("json_parse", record, source);
    Call(qvl_Script_json_to_file, text, "", record);
    EXPECT_EQ(
        Text(text.v),
        "{\n\t\"a\": [ 1,\"x\",{\n\t\t\"id\": 0,\n\t\t\"lvl\": 1.50\n\t},[ 2,[  ] ] ],\n\t\"b\": [  ]\n}");
    CallBuiltin("json_parse", parsed, text);
    Call(qvl_Script_json_to_file, again, "", parsed);
    EXPECT_EQ(Text(again.v), Text(text.v));
}

}  // namespace

}  // namespace json_writer_test
