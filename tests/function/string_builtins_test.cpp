// The string built-ins called through the built-in table as compiled code calls them.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "../code/internal_call_support.h"
#include "code/array.h"
#include "code/script_ref.h"
#include "code/struct.h"
#include "function/function_string.h"

namespace string_builtins_test {

namespace {

using inttest::Args;
using inttest::ErrorOf;
using inttest::Local;

// What each call of the test callback saw.
std::vector<std::pair<std::string, double>> g_visits;

// The callback gets one character as text and its position. The text is copied into a std::string,
// so the record stays valid after the call. A failed assertion returns from this function only and
// leaves the visit unrecorded.
void RecordVisit(RValue*, QBObjectBase*, QBObjectBase*, int argc, RValue* args) {
    ASSERT_EQ(argc, 2);
    ASSERT_EQ(Value_Kind(&args[0]), VALUE_STRING);
    g_visits.emplace_back(args[0].str->text, args[1].real);
}

class StringBuiltinsTest : public inttest::InternalFunctionTest {
protected:
    void SetUp() override {
        // The base fixture is set up before the string built-ins are registered, so their ids
        // start wherever the table then ends; the tests look them up by name.
        inttest::InternalFunctionTest::SetUp();
        StringFunctions_Register();
        g_visits.clear();
    }

    // Calls the built-in and returns its result's text (the test fails for a non-string).
    std::string Text(const char* name, Args& args) {
        inttest::Call(name, &result_.v, nullptr, nullptr, args);
        EXPECT_EQ(Value_Kind(&result_.v), VALUE_STRING) << name;
        // The expectation above lets the test go on, so a marker text is returned instead of
        // reading a string that is not there.
        if (Value_Kind(&result_.v) != VALUE_STRING || result_.v.str == nullptr) return "<not a string>";
        // The stored length must match the terminated text, which catches a built-in that changes
        // the bytes but leaves the old length.
        EXPECT_EQ(static_cast<size_t>(result_.v.str->length), std::strlen(result_.v.str->text));
        return result_.v.str->text;
    }
    // Calls the built-in and returns its real result (NaN for another kind).
    double Real(const char* name, Args& args) {
        inttest::Call(name, &result_.v, nullptr, nullptr, args);
        EXPECT_EQ(Value_Kind(&result_.v), VALUE_NUMBER) << name;
        // NaN equals nothing, so the caller's comparison fails too when the result is of another
        // kind.
        return Value_Kind(&result_.v) == VALUE_NUMBER ? result_.v.real : NAN;
    }
    // The texts of an array result.
    std::vector<std::string> Strings(const char* name, Args& args) {
        inttest::Call(name, &result_.v, nullptr, nullptr, args);
        std::vector<std::string> out;
        EXPECT_EQ(Value_Kind(&result_.v), VALUE_ARRAY) << name;
        if (Value_Kind(&result_.v) != VALUE_ARRAY) return out;
        RefDynamicArrayOfRValue* array = result_.v.arr;
        for (int32_t i = 0; i < array->length; ++i) {
            const RValue* e = Array_GetElementPtr(array, i);
            // An element of another kind becomes a readable marker, so a mismatch shows up in the
            // list comparison and its string pointer is never read.
            out.push_back(Value_Kind(e) == VALUE_STRING ? e->str->text
                                                        : "<kind " + std::to_string(e->kind) + ">");
        }
        return out;
    }
    // An array value of strings.
    static void MakeArray(RValue* out, const std::vector<const char*>& texts) {
        Args none;
        // Called without arguments, this built-in gives an empty array, which the loop then grows
        // by writing at each next index.
        inttest::Call("@@NewQVLArray@@", out, nullptr, nullptr, none);
        for (size_t i = 0; i < texts.size(); ++i) {
            RValue text{};
            Value_InitString(&text, texts[i]);
            Array_SetElementAt(out, &text, nullptr, static_cast<int32_t>(i));
            // The temporary is released after each store, so the array element has to keep the
            // string alive by itself.
            Value_Destroy(&text);
        }
    }

    // The helpers all write their result here, so each call replaces the last one and a test must
    // read what it needs before calling again.
    Local result_;
};

// The ids must be consecutive and in this order: a built-in inserted in the middle would shift the
// id of every later one.
TEST_F(StringBuiltinsTest, RegisteredInTheirFixedOrder) {
    const char* const expected[] = {"string",
                                    "string_format",
                                    "string_length",
                                    "string_byte_length",
                                    "string_pos",
                                    "string_pos_ext",
                                    "string_last_pos",
                                    "string_last_pos_ext",
                                    "string_copy",
                                    "string_char_at",
                                    "string_ord_at",
                                    "string_byte_at",
                                    "string_set_byte_at",
                                    "string_delete",
                                    "string_insert",
                                    "string_lower",
                                    "string_upper",
                                    "string_repeat",
                                    "string_letters",
                                    "string_digits",
                                    "string_lettersdigits",
                                    "string_replace",
                                    "string_replace_all",
                                    "string_count",
                                    "string_hash_to_newline",
                                    "string_ext",
                                    "string_trim_start",
                                    "string_trim_end",
                                    "string_trim",
                                    "string_starts_with",
                                    "string_ends_with",
                                    "string_split",
                                    "string_split_ext",
                                    "string_join",
                                    "string_join_ext",
                                    "string_concat",
                                    "string_concat_ext",
                                    "string_foreach"};
    // Only the first id is looked up by name; the rest follow by offset, so "string_format" must
    // be at first + 1.
    const int32_t first = inttest::IdOf("string");
    for (size_t i = 0; i < std::size(expected); ++i) {
        const BuiltinFunction* entry = Function_GetEntry(first + static_cast<int32_t>(i));
        ASSERT_NE(entry, nullptr);
        EXPECT_STREQ(entry->name, expected[i]);
    }
    EXPECT_EQ(Function_GetEntry(inttest::IdOf("string_split"))->argumentCount, -1);
    // The registered count does not limit what the handler is given: string_trim is registered
    // with 1, yet a later test passes it three arguments and expects the handler's own error.
    EXPECT_EQ(Function_GetEntry(inttest::IdOf("string_trim"))->argumentCount, 1);
    EXPECT_EQ(Function_GetEntry(inttest::IdOf("string_format"))->argumentCount, 3);
}

TEST_F(StringBuiltinsTest, StringConvertsValuesAndSubstitutesPlaceholders) {
    // Whole numbers print without decimals and others with exactly two, so 0.001 becomes "0.00"
    // and not "0".
    const struct {
        double value;
        const char* text;
    } reals[] = {{1, "1"}, {0.5, "0.50"}, {-2.25, "-2.25"}, {1.0 / 3, "0.33"}, {0.001, "0.00"}};
    for (const auto& r : reals) {
        Args args;
        args.Real(r.value);
        EXPECT_EQ(Text("string", args), r.text);
    }
    Args boolean, undefined, array;
    boolean.Bool(true);
    undefined.Undefined();
    EXPECT_EQ(Text("string", boolean), "1");
    EXPECT_EQ(Text("string", undefined), "undefined");
    Local list;
    MakeArray(&list.v, {"x", "a"});
    // MakeArray can only store strings, so element 0 is overwritten with a number. Inside an
    // array, text is quoted and numbers are not.
    RValue one{};
    Value_InitReal(&one, 1);
    Array_SetElementAt(&list.v, &one, nullptr, 0);
    array.Value(list.v);
    EXPECT_EQ(Text("string", array), "[ 1,\"a\" ]");

    Args swapped, twice, missing, onlyFormat, numberFirst;
    // Placeholders count the arguments after the format from zero: {0} is "x" and {1} is "y",
    // giving "y-x". One value may be used more than once.
    swapped.Text("{1}-{0}").Text("x").Text("y");
    twice.Text("{0}{0}").Real(7);
    // Only {0} has a value here, so {2} stays in the text as written.
    missing.Text("{2}").Text("a");
    onlyFormat.Text("{0}");
    numberFirst.Real(5).Text("ignored");  // a number first: only it counts
    EXPECT_EQ(Text("string", swapped), "y-x");
    EXPECT_EQ(Text("string", twice), "77");
    EXPECT_EQ(Text("string", missing), "{2}");
    EXPECT_EQ(Text("string", onlyFormat), "{0}");
    EXPECT_EQ(Text("string", numberFirst), "5");

    Args unset;
    // An undefined value has a text, but an unset one is an error.
    unset.Unset();
    EXPECT_EQ(ErrorOf([&] { Text("string", unset); }), "STRING argument is unset");
}

TEST_F(StringBuiltinsTest, FormatAndArgumentConversion) {
    Args pi, wide, asString, number;
    // The second argument is the width of the part before the decimal point, and the third is the
    // number of decimals: width 5 puts four spaces before the 3.
    pi.Real(3.14159).Real(5).Real(2);
    // The width is a minimum. Four digits do not fit in 2, but none are dropped, and the fraction
    // is rounded to .57.
    wide.Real(1234.5678).Real(2).Real(2);
    // A text in place of the number comes back unchanged, and the width and decimals are ignored.
    asString.Text("keep").Real(9).Real(9);
    EXPECT_EQ(Text("string_format", pi), "    3.14");
    EXPECT_EQ(Text("string_format", wide), "1234.57");
    EXPECT_EQ(Text("string_format", asString), "keep");
    // Numbers are read as their text by every string argument.
    number.Real(12345);
    EXPECT_EQ(Real("string_length", number), 5);
    Args hello;
    // The accented letter takes two bytes in UTF-8, so the text has five characters but six bytes.
    hello.Text("h\xC3\xA9llo");
    EXPECT_EQ(Real("string_length", hello), 5);
    EXPECT_EQ(Real("string_byte_length", hello), 6);
}

TEST_F(StringBuiltinsTest, ByteAccess) {
    Args far, empty, set, cut, low, high;
    // Reading past the end gives the last byte, here 'c' (99); an empty text has no last byte and
    // gives 0.
    far.Text("abc").Real(10);
    empty.Text("").Real(1);
    EXPECT_EQ(Real("string_byte_at", far), 99);
    EXPECT_EQ(Real("string_byte_at", empty), 0);
    // Positions start at 1, so the second byte changes. 0x15A keeps only 0x5A, which is 'Z'.
    set.Text("abc").Real(2).Real(0x15A);  // the low 8 bits
    EXPECT_EQ(Text("string_set_byte_at", set), "aZc");
    // Writing a zero byte ends the text there. Text() also checks the stored length, so it has to
    // shrink to 1.
    cut.Text("abc").Real(2).Real(0);
    EXPECT_EQ(Text("string_set_byte_at", cut), "a");
    // Positions 0 and 4 lie just outside the valid 1 to 3. Writing raises an error on both sides,
    // whereas reading past the end falls back to the last byte.
    low.Text("abc").Real(0).Real(65);
    high.Text("abc").Real(4).Real(65);
    for (Args* args : {&low, &high}) {
        EXPECT_EQ(ErrorOf([&] { Text("string_set_byte_at", *args); }),
                  "string_set_byte_at : index beyond end of string");
    }
}

TEST_F(StringBuiltinsTest, SearchAndBuildThroughTheTable) {
    Args pos, count, replace, starts, ends, emptyEnds, repeat, letters, upper, hashes;
    // The text to find comes first and the text to search second; "lo" starts at the fourth
    // character, counted from 1.
    pos.Text("lo").Text("hello");
    // Overlapping matches count: "aa" occurs in "aaaa" at positions 1, 2 and 3.
    count.Text("aa").Text("aaaa");
    replace.Text("aXbXc").Text("X").Text("ZZ");
    EXPECT_EQ(Real("string_pos", pos), 4);
    EXPECT_EQ(Real("string_count", count), 3);
    EXPECT_EQ(Text("string_replace_all", replace), "aZZbZZc");
    EXPECT_EQ(Text("string_replace", replace), "aZZbXc");
    starts.Text("hello").Text("he");
    // The ending is longer than the text itself, so the answer must be false without comparing
    // from before its start.
    ends.Text("hello").Text("hello!");
    emptyEnds.Text("hello").Text("");
    // These are called directly because the result is a bool, which Real() would reject as not a
    // number.
    inttest::Call("string_starts_with", &result_.v, nullptr, nullptr, starts);
    EXPECT_EQ(result_.v.kind, VALUE_BOOL);
    EXPECT_EQ(result_.v.real, 1.0);
    inttest::Call("string_ends_with", &result_.v, nullptr, nullptr, ends);
    EXPECT_EQ(result_.v.real, 0.0);
    // An empty ending matches any text.
    inttest::Call("string_ends_with", &result_.v, nullptr, nullptr, emptyEnds);
    EXPECT_EQ(result_.v.real, 1.0);
    repeat.Text("ab").Real(3);
    EXPECT_EQ(Text("string_repeat", repeat), "ababab");
    Args huge;
    // Eight bytes repeated 2147483647 times is about 17 billion bytes, more than a 32-bit length
    // can hold, so the call must raise an error. Only the built-in's name is looked for in the
    // message.
    huge.Text("abcdefgh").Real(INT32_MAX);
    EXPECT_NE(ErrorOf([&] { Text("string_repeat", huge); }).find("string_repeat"), std::string::npos);
    letters.Text("a1b2");
    EXPECT_EQ(Text("string_lettersdigits", letters), "a1b2");
    EXPECT_EQ(Text("string_digits", letters), "12");
    // Upper-casing works on whole characters: the two bytes of the accented letter change together
    // to those of its capital.
    upper.Text("\xC3\xA0x");
    EXPECT_EQ(Text("string_upper", upper), "\xC3\x80X");
    // The C++ literal holds a#b\#c. The bare # becomes a carriage return and line feed, while the
    // escaped one loses its backslash and stays a #.
    hashes.Text("a#b\\#c");
    EXPECT_EQ(Text("string_hash_to_newline", hashes), "a\r\nb#c");
}

TEST_F(StringBuiltinsTest, SplitGivesArraysOfStrings) {
    Args plain, removing, once, byEmpty, byArray;
    // The two commas enclose an empty piece, which is kept unless the third argument is true.
    plain.Text("a,,b").Text(",");
    removing.Text("a,,b").Text(",").Bool(true);
    // The fourth argument limits the number of splits, not of pieces: one split gives two pieces,
    // and the rest keeps its comma.
    once.Text("a,,b").Text(",").Bool(false).Real(1);
    EXPECT_EQ(Strings("string_split", plain), (std::vector<std::string>{"a", "", "b"}));
    EXPECT_EQ(Strings("string_split", removing), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(Strings("string_split", once), (std::vector<std::string>{"a", ",b"}));
    // An empty delimiter: the first argument itself, as passed (a number stays a number).
    byEmpty.Real(42).Text("");
    // Called directly because the single element should be a number, which Strings() would turn
    // into a marker text.
    inttest::Call("string_split", &result_.v, nullptr, nullptr, byEmpty);
    ASSERT_EQ(Value_Kind(&result_.v), VALUE_ARRAY);
    ASSERT_EQ(result_.v.arr->length, 1);
    EXPECT_EQ(Value_Kind(Array_GetElementPtr(result_.v.arr, 0)), VALUE_NUMBER);
    EXPECT_EQ(result_.v.arr->count, 1);

    Local delimiters;
    MakeArray(&delimiters.v, {"-", "_"});
    // Each string in the array is a delimiter of its own, so "-" and "_" both split the text.
    byArray.Text("a-b_c").Value(delimiters.v);
    EXPECT_EQ(Strings("string_split_ext", byArray), (std::vector<std::string>{"a", "b", "c"}));
    Args notArray;
    // A plain string is not taken as a list of one delimiter.
    notArray.Text("a-b").Text("-");
    EXPECT_EQ(ErrorOf([&] { Strings("string_split_ext", notArray); }),
              "string_split_ext :: argument 1 is not an array");
}

TEST_F(StringBuiltinsTest, JoinAndConcatWindows) {
    Local abc, empty;
    MakeArray(&abc.v, {"a", "b", "c"});
    MakeArray(&empty.v, {});
    // Each window is an optional offset and count, shared by both built-ins. A negative offset
    // counts from the end, so -1 starts at "c"; a negative count walks backward, so {2, -2} gives
    // "c" then "b". Offsets outside the array are moved to its nearest end: -10 starts at "a", and
    // 5 with -10 starts at "c" and stops at the first element.
    const struct {
        const RValue* array;
        std::vector<double> window;
        const char* concat;
        const char* join;
    } cases[] = {
        {&abc.v, {}, "abc", "a,b,c"},    {&abc.v, {1}, "bc", "b,c"},         {&abc.v, {-1}, "c", "c"},
        {&abc.v, {2, -2}, "cb", "c,b"},  {&abc.v, {0, 0}, "", ""},           {&empty.v, {0, 5}, "", ""},
        {&abc.v, {-10, 2}, "ab", "a,b"}, {&abc.v, {5, -10}, "cba", "c,b,a"},
    };
    for (const auto& c : cases) {
        Args concat, join;
        concat.Value(*c.array);
        // The join takes its delimiter first, so its array is argument 1 while that of the concat
        // is argument 0. The error texts further down differ in the same way.
        join.Text(",").Value(*c.array);
        for (double w : c.window) {
            concat.Real(w);
            join.Real(w);
        }
        EXPECT_EQ(Text("string_concat_ext", concat), c.concat);
        EXPECT_EQ(Text("string_join_ext", join), c.join);
    }
    Args joinArgs, onlyDelimiter, concatArgs, none, badConcat, badJoin;
    joinArgs.Text(",").Real(1).Real(2).Real(3);
    // A delimiter with nothing to join gives an empty text, whereas a concat without arguments is
    // an error.
    onlyDelimiter.Text(",");
    // A bool is joined as its number, so false adds "0" and the result is "x10".
    concatArgs.Text("x").Real(1).Bool(false);
    EXPECT_EQ(Text("string_join", joinArgs), "1,2,3");
    EXPECT_EQ(Text("string_join", onlyDelimiter), "");
    EXPECT_EQ(Text("string_concat", concatArgs), "x10");
    EXPECT_EQ(ErrorOf([&] { Text("string_concat", none); }),
              "string_contact :: needs at least 1 argument to operate on");
    badConcat.Text("abc");
    badJoin.Text(",").Text("abc");
    EXPECT_EQ(ErrorOf([&] { Text("string_concat_ext", badConcat); }),
              "string_build_ext :: argument 0 is not an array");
    EXPECT_EQ(ErrorOf([&] { Text("string_join_ext", badJoin); }),
              "string_build_ext :: argument 1 is not an array");
}

TEST_F(StringBuiltinsTest, StringExtAndTrims) {
    Local values;
    MakeArray(&values.v, {"x", "y"});
    Args ext, notString, notArray;
    // The placeholders index the array's elements rather than further arguments: "y", "x", "y".
    ext.Text("{1}{0}{1}").Value(values.v);
    EXPECT_EQ(Text("string_ext", ext), "yxy");
    // Unlike "string", which converts a leading number, this built-in insists on a text as its
    // format.
    notString.Real(1).Value(values.v);
    notArray.Text("{0}").Real(1);
    EXPECT_EQ(ErrorOf([&] { Text("string_ext", notString); }), "string_ext :: argument 0 is not a string");
    EXPECT_EQ(ErrorOf([&] { Text("string_ext", notArray); }), "string_ext :: argument 1 is not an array");

    Args spaces;
    // The blanks to strip include a tab and, at the end, the two-byte no-break space.
    spaces.Text(" \ttext\xC2\xA0");
    EXPECT_EQ(Text("string_trim", spaces), "text");
    Local strip;
    // Matches are removed repeatedly: "ab", "ab" and "c" go and "x" is left. The empty string
    // matches anywhere but removes nothing, so it must not keep the trimming going for ever.
    MakeArray(&strip.v, {"ab", "c", ""});
    Args byStrings;
    byStrings.Text("ababcx").Value(strip.v);
    EXPECT_EQ(Text("string_trim_start", byStrings), "x");

    Local mixed;
    MakeArray(&mixed.v, {"ab"});
    RValue number{};
    Value_InitReal(&number, 3);
    // Writing at index 1 extends the one-element array. A single number among the strings is
    // enough to have the list rejected.
    Array_SetElementAt(&mixed.v, &number, nullptr, 1);
    Args notStrings, three, none;
    notStrings.Text("abx").Value(mixed.v);
    // The list itself is valid here, so the error comes from the argument count alone.
    three.Text("a").Value(strip.v).Real(1);
    EXPECT_EQ(ErrorOf([&] { Text("string_trim_end", notStrings); }),
              "string_trim_end :: argument1 should be an array of strings");
    EXPECT_EQ(ErrorOf([&] { Text("string_trim", three); }),
              "string_trim :: function expects either 1 or 2 arguments");
    EXPECT_EQ(ErrorOf([&] { Text("string_trim_start", none); }),
              "string_trim_start:: function expects either 1 or 2 arguments");
}

TEST_F(StringBuiltinsTest, ForeachVisitsTheWindowWithPositions) {
    Local callback;
    Method_Create(&callback.v, RecordVisit, nullptr);
    Args backward, all, empty, missingText;
    // The offset -1 starts at the last character and the count -2 visits two going backward.
    // Positions count characters from 1, so "o" is 5 although it is the sixth byte.
    backward.Text("h\xC3\xA9llo").Value(callback.v).Real(-1).Real(-2);
    inttest::Call("string_foreach", &result_.v, nullptr, nullptr, backward);
    EXPECT_EQ(Value_Kind(&result_.v), VALUE_UNDEFINED);
    EXPECT_EQ(g_visits, (std::vector<std::pair<std::string, double>>{{"o", 5}, {"l", 4}}));

    g_visits.clear();
    // Without a window the whole text is visited, and the two-byte letter arrives as one piece at
    // position 2.
    all.Text("h\xC3\xA9").Value(callback.v);
    inttest::Call("string_foreach", &result_.v, nullptr, nullptr, all);
    EXPECT_EQ(g_visits, (std::vector<std::pair<std::string, double>>{{"h", 1}, {"\xC3\xA9", 2}}));

    g_visits.clear();
    empty.Text("").Value(callback.v);
    // An empty text never reaches the callback, and this is not an error.
    inttest::Call("string_foreach", &result_.v, nullptr, nullptr, empty);
    EXPECT_TRUE(g_visits.empty());

    Args notCallable;
    // A text is not looked up as the name of a function.
    notCallable.Text("abc").Text("nope");
    EXPECT_EQ(ErrorOf([&] { inttest::Call("string_foreach", &result_.v, nullptr, nullptr, notCallable); }),
              "string_foreach :: argument 1 is neither a method or a function");
}

TEST_F(StringBuiltinsTest, MissingArgumentsReadAsNeutralValues) {
    // Compiled code may pass fewer arguments than registered: nothing is read past them.
    for (const char* name : {"string_copy", "string_pos_ext", "string_insert", "string_replace_all",
                             "string_char_at", "string_delete", "string_format", "string_count"}) {
        // For string_copy, for example, this leaves out both the position and the count.
        Args one;
        one.Text("abc");
        inttest::Call(name, &result_.v, nullptr, nullptr, one);
        // Only the presence of a result is checked here, not its value.
        EXPECT_NE(Value_Kind(&result_.v), VALUE_UNSET) << name;
    }
}

}  // namespace

}  // namespace string_builtins_test
