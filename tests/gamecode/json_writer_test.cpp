// The game's JSON writer and whole-file readers (script asset lib_files): sorted keys, one
// member a line, tab-indented by depth, nested records one level deeper, numbers as string()
// gives them; texts escaped so that every file reads back, values with no JSON form written
// as null or 0 with a warning, self-containing and over-deep records cut off; files stored
// with CR LF; whole files read back as text, as lines and as JSON.
#include <cmath>

#include "game_files_support.h"

namespace json_writer_test {

namespace {

using gametest::GameFilesTest;

class JsonWriterTest : public GameFilesTest {
protected:
    void SetUp() override {
        GameFilesTest::SetUp();
        if (HasFatalFailure()) return;
        (void)LogLines();
    }
    // out := json_parse(text).
    static void Parse(const std::string& text, Local& out) {
        Local source;
        Value_SetString(&source.v, text.c_str());
        CallBuiltin("json_parse", out, source);
    }
    // The writer's text of the record at depth 0, no file.
    static std::string Written(const Local& record) {
        Local text;
        Call(qvl_Script_json_to_file, text, "", record);
        return Text(text.v);
    }
    // record.name := value / out := record.name, through the struct built-ins (any name).
    static void SetMember(const Local& record, const char* name, const RValue& value) {
        Local key, out;
        Value_SetString(&key.v, name);
        CallBuiltin("variable_struct_set", out, record, key, value);
    }
    static RValue& Member(const Local& record, const char* name, Local& out) {
        Local key;
        Value_SetString(&key.v, name);
        CallBuiltin("variable_struct_get", out, record, key);
        return out.v;
    }
    // out := [value].
    static void NewArrayOf(Local& out, const RValue& value) {
        RValue* element = const_cast<RValue*>(&value);
        Builtin_CallByIndex(nullptr, nullptr, &out.v, 1, g_NewQVLArrayRef.id, &element);
    }
    // The warning lines logged since the last call.
    static std::vector<std::string> Warnings() {
        std::vector<std::string> warnings;
        for (const std::string& line : LogLines())
            if (IsWarning(line)) warnings.push_back(line);
        return warnings;
    }
    // out := the file's whole text through file_text_read_whole (or the lines array through
    // file_text_get_lines_array); the file is opened and closed here.
    static void ReadBack(CompiledFunction reader, const char* name, Local& out) {
        Local file, closed, path;
        Value_SetString(&path.v, name);
        CallBuiltin("file_text_open_read", file, path);
        Call(reader, out, file);
        if (file.Real() >= 0) CallBuiltin("file_text_close", closed, file);
    }
    static std::vector<std::string> Strings(const RValue& array) {
        std::vector<std::string> strings;
        if (Value_Kind(&array) != VALUE_ARRAY) return strings;
        for (int32_t i = 0; i < array.arr->length; ++i) strings.push_back(Text(array.arr->elements[i]));
        return strings;
    }
};

TEST_F(JsonWriterTest, GameStartBindsTheFourScripts) {
    gametest::ExpectBound({{"file_text_read_whole", qvl_Script_file_text_read_whole},
                           {"file_to_json", qvl_Script_file_to_json},
                           {"file_text_get_lines_array", qvl_Script_file_text_get_lines_array},
                           {"json_to_file", qvl_Script_json_to_file}});
}

TEST_F(JsonWriterTest, SortsIndentsAndNests) {
    Local record;
    Parse("{\"b\": \"x\\ny\", \"a\": 1.5, \"c\": {\"d\": true}, \"e\": {}}", record);
    EXPECT_EQ(Written(record),
              "{\n\t\"a\": 1.50,\n\t\"b\": \"x\\ny\",\n\t\"c\": {\n\t\t\"d\": 1\n\t},\n\t\"e\": {\n\t}\n}");
    // Names in byte order: capitals, the underscore, small letters, a name before its longer
    // forms.
    Parse("{\"a2\": 4, \"a\": 3, \"_x\": 2, \"B\": 1}", record);
    EXPECT_EQ(Written(record), "{\n\t\"B\": 1,\n\t\"_x\": 2,\n\t\"a\": 3,\n\t\"a2\": 4\n}");
    Local text;
    Parse("{\"k\": 1}", record);
    Call(qvl_Script_json_to_file, text, "", record, 2.0);  // at depth 2
    EXPECT_EQ(Text(text.v), "{\n\t\t\t\"k\": 1\n\t\t}");
}

TEST_F(JsonWriterTest, NumberForms) {
    struct Case {
        double value;
        const char* text;
    };
    const Case cases[] = {{100, "100"},  {0.126, "0.13"}, {-2, "-2"},        {-0.0, "0"},
                          {0.5, "0.50"}, {2.999, "3.00"}, {-0.001, "-0.00"}, {1.0 / 3, "0.33"}};
    for (const Case& c : cases) {
        Local record, value(c.value);
        Parse("{}", record);
        SetMember(record, "n", value);
        EXPECT_EQ(Written(record), std::string("{\n\t\"n\": ") + c.text + "\n}") << c.value;
    }
    Local record, yes;
    Parse("{}", record);
    Value_SetBool(&yes.v, true);
    SetMember(record, "t", yes);
    EXPECT_EQ(Written(record), "{\n\t\"t\": 1\n}");
}

TEST_F(JsonWriterTest, NoStructAndDefaults) {
    Local text, number(3.0), undefined;
    Call(qvl_Script_json_to_file, text, "", number);
    EXPECT_EQ(Text(text.v), "");
    Call(qvl_Script_json_to_file, text, "never.json", number);
    EXPECT_EQ(Text(text.v), "");
    EXPECT_FALSE(SaveFile("never.json").has_value());
    Value_SetUndefined(&undefined.v);
    Call(qvl_Script_json_to_file, text, "", undefined);  // the default: a new empty struct
    EXPECT_EQ(Text(text.v), "{\n}");
    Call(qvl_Script_json_to_file, text, "empty.json");
    EXPECT_EQ(SaveFile("empty.json"), "{\r\n}");
}

// Arrays are written element by element, so that what the writer writes reads back: a
// struct inside an array is an object (string() would give "{ id : 0 }", which no JSON
// reader takes), a string is quoted, anything else as string() gives it.
TEST_F(JsonWriterTest, ArraysReadBack) {
    Local record, text, parsed, again;
    Parse("{\"a\": [1, \"x\", {\"id\": 0, \"lvl\": 1.5}, [2, []]], \"b\": []}", record);
    Call(qvl_Script_json_to_file, text, "", record);
    EXPECT_EQ(
        Text(text.v),
        "{\n\t\"a\": [ 1,\"x\",{\n\t\t\"id\": 0,\n\t\t\"lvl\": 1.50\n\t},[ 2,[  ] ] ],\n\t\"b\": [  ]\n}");
    CallBuiltin("json_parse", parsed, text);
    Call(qvl_Script_json_to_file, again, "", parsed);
    EXPECT_EQ(Text(again.v), Text(text.v));
}

// Every text reads back the same, in a member, in an array and as a member's name: quotes,
// backslashes and control characters are escaped, UTF-8 is left as it is.
TEST_F(JsonWriterTest, TextsAreEscapedAndReadBackEqual) {
    struct Case {
        const char* text;
        const char* written;
    };
    const Case cases[] = {
        {"say \"hi\"", "\"say \\\"hi\\\"\""},
        {"C:\\saves\\", "\"C:\\\\saves\\\\\""},
        {"a\r\nb\tc", "\"a\\r\\nb\\tc\""},
        {"\x01\x1f", "\"\\u0001\\u001F\""},
        {"\xc3\xa9t\xc3\xa9 / ok", "\"\xc3\xa9t\xc3\xa9 / ok\""},
    };
    for (const Case& c : cases) {
        Local record, text, array, parsed, back, element;
        Value_SetString(&text.v, c.text);
        Parse("{}", record);
        SetMember(record, "s", text);
        NewArrayOf(array, text);
        SetMember(record, "list", array);
        SetMember(record, c.text, array);
        const std::string written = Written(record);
        EXPECT_NE(written.find(std::string("\"s\": ") + c.written), std::string::npos) << written;
        EXPECT_NE(written.find(std::string("\"list\": [ ") + c.written + " ]"), std::string::npos) << written;
        Parse(written, parsed);
        ASSERT_EQ(Value_Kind(&parsed.v), VALUE_OBJECT) << written;
        EXPECT_EQ(Text(Member(parsed, "s", back)), c.text);
        EXPECT_EQ(Strings(Member(parsed, "list", back)), std::vector<std::string>{c.text});
        EXPECT_EQ(Strings(Member(parsed, c.text, back)), std::vector<std::string>{c.text});
    }
    EXPECT_TRUE(Warnings().empty());
}

// Undefined is null and a number that is not finite 0, each with one warning naming the
// member, so that one such value cannot make the whole file unreadable.
TEST_F(JsonWriterTest, ValuesWithNoJsonFormAreWrittenWithAWarning) {
    Local record, undefined, nan(std::nan("")), inf(INFINITY), array, parsed;
    Parse("{}", record);
    Value_SetUndefined(&undefined.v);
    SetMember(record, "gone", undefined);
    SetMember(record, "nan", nan);
    NewArrayOf(array, inf);
    SetMember(record, "list", array);
    const std::string written = Written(record);
    EXPECT_EQ(written, "{\n\t\"gone\": null,\n\t\"list\": [ 0 ],\n\t\"nan\": 0\n}");
    const std::vector<std::string> warnings = Warnings();
    ASSERT_EQ(warnings.size(), 3u);
    EXPECT_NE(warnings[0].find("Member gone is undefined: written as null"), std::string::npos)
        << warnings[0];
    EXPECT_NE(warnings[1].find("Member list is not a finite number: written as 0"), std::string::npos)
        << warnings[1];
    EXPECT_NE(warnings[2].find("Member nan is not a finite number"), std::string::npos) << warnings[2];
    Parse(written, parsed);
    EXPECT_EQ(Value_Kind(&parsed.v), VALUE_OBJECT);
}

// A struct or array that holds itself is written as null where it recurs; a chain nested
// deeper than 31 levels (the most that json_parse reads back) stops there. Each with one
// warning, and the text still parses.
TEST_F(JsonWriterTest, SelfContainingAndOverDeepRecordsAreCutOff) {
    Local record, array, parsed;
    Parse("{\"k\": 1}", record);
    SetMember(record, "me", record);
    NewArrayOf(array, record);
    Element_Set(array.v, 1, array.v);  // [record, itself]
    SetMember(record, "list", array);
    std::string written = Written(record);
    EXPECT_EQ(written, "{\n\t\"k\": 1,\n\t\"list\": [ null,null ],\n\t\"me\": null\n}");
    EXPECT_EQ(Warnings().size(), 3u);
    Local empty;
    Value_SetUndefined(&empty.v);
    SetMember(record, "me", empty);  // the cycles are broken so the records can be freed
    SetMember(record, "list", empty);
    Element_Set(array.v, 1, empty.v);

    // 70 structs, each the member "n" of the one before.
    Local top, level;
    Parse("{}", top);
    level = top;
    for (int i = 1; i < 70; ++i) {
        Local next;
        Parse("{}", next);
        SetMember(level, "n", next);
        level = next;
    }
    written = Written(top);
    size_t opened = 0;
    for (size_t at = written.find('{'); at != std::string::npos; at = written.find('{', at + 1)) ++opened;
    EXPECT_EQ(opened, 31u);
    EXPECT_NE(written.find("\"n\": null"), std::string::npos);
    const std::vector<std::string> warnings = Warnings();
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("nests deeper than 31 levels"), std::string::npos) << warnings[0];
    Parse(written, parsed);
    EXPECT_EQ(Value_Kind(&parsed.v), VALUE_OBJECT);
}

// The file stores each line feed as CR LF; the text returned keeps bare line feeds, and an
// escaped \n inside a string stays two characters. Read back whole, as lines and as JSON.
TEST_F(JsonWriterTest, FilesHaveCrLfAndReadBack) {
    Local record, text, whole, lines, json, back;
    Parse("{\"b\": \"x\\ny\", \"a\": {\"c\": 2}}", record);
    Call(qvl_Script_json_to_file, text, "DATA/sub/file.json", record);
    const std::string expected = "{\n\t\"a\": {\n\t\t\"c\": 2\n\t},\n\t\"b\": \"x\\ny\"\n}";
    EXPECT_EQ(Text(text.v), expected);
    EXPECT_EQ(SaveFile("DATA/sub/file.json"),
              "{\r\n\t\"a\": {\r\n\t\t\"c\": 2\r\n\t},\r\n\t\"b\": \"x\\ny\"\r\n}");
    ReadBack(qvl_Script_file_text_read_whole, "DATA/sub/file.json", whole);
    EXPECT_EQ(Text(whole.v), *SaveFile("DATA/sub/file.json"));
    ReadBack(qvl_Script_file_text_get_lines_array, "DATA/sub/file.json", lines);
    EXPECT_EQ(Strings(lines.v), (std::vector<std::string>{"{\r\n", "\t\"a\": {\r\n", "\t\t\"c\": 2\r\n",
                                                          "\t},\r\n", "\t\"b\": \"x\\ny\"\r\n", "}"}));
    ReadBack(qvl_Script_file_to_json, "DATA/sub/file.json", json);
    EXPECT_EQ(Text(Member(json, "b", back)), "x\ny");
    EXPECT_EQ(gametest::RecordMember(json, {"a", "c"}, back).Real(), 2);
}

TEST_F(JsonWriterTest, ReadersOnShortFilesAndFailedOpens) {
    WriteSaveFile("last.txt", "one\ntwo");
    WriteSaveFile("empty.txt", "");
    Local out;
    ReadBack(qvl_Script_file_text_read_whole, "last.txt", out);
    EXPECT_EQ(Text(out.v), "one\ntwo");
    ReadBack(qvl_Script_file_text_get_lines_array, "last.txt", out);
    EXPECT_EQ(Strings(out.v), (std::vector<std::string>{"one\n", "two"}));
    ReadBack(qvl_Script_file_text_read_whole, "empty.txt", out);
    EXPECT_EQ(Text(out.v), "");
    ReadBack(qvl_Script_file_text_get_lines_array, "empty.txt", out);
    EXPECT_EQ(Strings(out.v), std::vector<std::string>{});
    // A failed open (-1): the empty text and a new empty array; json_parse refuses the
    // empty text.
    ReadBack(qvl_Script_file_text_read_whole, "missing.txt", out);
    EXPECT_EQ(Text(out.v), "");
    ReadBack(qvl_Script_file_text_get_lines_array, "missing.txt", out);
    ASSERT_EQ(Value_Kind(&out.v), VALUE_ARRAY);
    EXPECT_EQ(out.v.arr->length, 0);
    EXPECT_THROW(ReadBack(qvl_Script_file_to_json, "missing.txt", out), QBQVLException);
}

}  // namespace

}  // namespace json_writer_test
