/*
 * Checks the text form of lists and maps: a text comes from WriteToString or is put together field
 * by field with TextBuilder, goes through ReadFromString, and the result is compared as a short
 * string from Describe or by looking keys up. The tests fix the exact output, the older layouts
 * still read, and what a refused text leaves behind, which differs: a list keeps its entries, a
 * map ends up empty. The last test holds both readers to that with damaged texts.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "code/array.h"
#include "support/ds_test_support.h"
#include "support/ds_text.h"
#include "support/stream.h"

namespace ds_text_test {

namespace {

using dstest::Args;
using dstest::CallReal;
using dstest::DsTest;
using dstest::Held;
using dstest::Num;
using dstest::Text;
using dstest::TextOf;

using DsTextTest = DsTest;

// A stream text written field by field (for texts no writer of ours produces).
class TextBuilder {
public:
    // The writers return the builder so that a text reads as one chain in stream order: version,
    // entry count, then a kind and its payload for each entry. Int(303).Int(1).Int(0).Real(3) is a
    // version 303 list holding the number 3.
    TextBuilder& Int(int32_t v) {
        stream_.WriteInteger(v);
        return *this;
    }
    TextBuilder& Real(double v) {
        stream_.WriteReal(v);
        return *this;
    }
    TextBuilder& Str(const char* v) {
        stream_.WriteString(v);
        return *this;
    }
    std::string Hex() const { return stream_.ConvertToString(); }

private:
    CStream stream_;
};

// The list's entries as texts: numbers as "%g", strings quoted, arrays as [..].
std::string Describe(const RValue& v) {
    // Arrays recurse with no depth limit, so a value that contains itself must not be passed in.
    switch (Value_Kind(&v)) {
        case VALUE_NUMBER: {
            char buffer[32];
            std::snprintf(buffer, sizeof buffer, "%g", v.real);
            return buffer;
        }
        case VALUE_STRING:
            return "'" + TextOf(v) + "'";
        case VALUE_ARRAY: {
            std::string out = "[";
            for (int32_t i = 0; v.arr != nullptr && i < v.arr->length; ++i) {
                out += (i > 0 ? "," : "") + Describe(v.arr->elements[i]);
            }
            return out + "]";
        }
        case VALUE_UNDEFINED:
            return "undefined";
        default:
            return "<kind " + std::to_string(Value_Kind(&v)) + ">";
    }
}
std::string Describe(CDS_List& list) {
    std::string out;
    for (int32_t i = 0; i < list.GetCount(); ++i) out += (i > 0 ? " " : "") + Describe(*list.GetValue(i));
    return out;
}

TEST_F(DsTextTest, ListWritesTheGoldenTextWithoutMarks) {
    CDS_List list;
    const RValue one = Num(1);
    Text a("a");
    list.Add(&one);
    list.Add(&a.v);
    // The exact text is pinned, so a change in field order, field width or digit case fails here
    // even if the reader would accept it.
    EXPECT_EQ(list.WriteToString(), "2F0100000200000000000000000000000000F03F010000000100000061");

    CDS_List marked;
    RValue index = Num(3);
    // The mark is extra bits in the kind word. The expected text has a plain 0 there, so the
    // writer must strip the mark, and the entry read back is an ordinary number.
    index.kind |= DS_MARK_MAP;
    marked.Add(&index);
    const std::string text = marked.WriteToString();
    EXPECT_EQ(text, TextBuilder().Int(303).Int(1).Int(0).Real(3).Hex());
    marked.Clear();
    ASSERT_TRUE(marked.ReadFromString(text.c_str(), false));
    EXPECT_EQ(marked.GetValue(0)->kind, VALUE_NUMBER);
}

TEST_F(DsTextTest, ListReadsEveryVersionAndCase) {
    // Version 303 nests arrays directly: kind 2, a length, then the elements. Version 302 stores a
    // row count and then each row with its own length; a single row becomes the flat [5,6], while
    // rows of 1, 0 and 1 elements become [[1],[],[3]]. Kind 6 takes no payload, so the integer
    // after it is already the next entry's kind.
    struct Case {
        const char* name;
        std::string text;
        // With this set, an entry carries a kind, a number and a string. In the legacy case both
        // entries come back as strings, the first as 'x' although its kind is 0.
        bool legacy;
        const char* expected;
    } cases[] = {
        {"lowercase", "2f0100000200000000000000000000000000f03f010000000100000061", false, "1 'a'"},
        {"nested arrays 303",
         TextBuilder().Int(303).Int(1).Int(2).Int(2).Int(2).Int(1).Int(0).Real(1).Int(0).Real(2).Hex(), false,
         "[[1],2]"},
        {"302 one row",
         TextBuilder().Int(302).Int(1).Int(2).Int(1).Int(2).Int(0).Real(5).Int(0).Real(6).Hex(), false,
         "[5,6]"},
        {"302 three rows",
         TextBuilder().Int(302).Int(1).Int(2).Int(3).Int(1).Int(0).Real(1).Int(0).Int(1).Int(0).Real(3).Hex(),
         false, "[[1],[],[3]]"},
        {"301 text without text", TextBuilder().Int(301).Int(1).Int(1).Int(0).Hex(), false, "''"},
        {"short text reads zeros", TextBuilder().Int(303).Int(3).Int(0).Real(1).Int(0).Real(2).Hex(), false,
         "1 2 0"},
        {"count past the bytes left reads zeros", TextBuilder().Int(303).Int(5).Int(0).Real(1).Hex(), false,
         "1 0 0 0 0"},
        {"array count past the bytes left reads zeros", TextBuilder().Int(303).Int(1).Int(2).Int(4).Int(0).Real(7).Hex(),
         false, "[7,0,0,0]"},
        {"legacy strings", TextBuilder().Int(303).Int(2).Int(0).Real(1).Str("x").Int(1).Real(0).Str("").Hex(),
         true, "'x' ''"},
        {"unsupported kind", TextBuilder().Int(303).Int(2).Int(6).Int(0).Real(4).Hex(), false, "undefined 4"},
    };
    for (const Case& c : cases) {
        CDS_List list;
        EXPECT_TRUE(list.ReadFromString(c.text.c_str(), c.legacy)) << c.name;
        EXPECT_EQ(Describe(list), c.expected) << c.name;
        // Storage is sized exactly to the count in the text, padding included: a count of 5 with
        // one entry present gives a capacity of 5.
        EXPECT_EQ(list.GetCapacity(), list.GetCount()) << c.name;
    }
}

TEST_F(DsTextTest, BadListTextsAreRefusedAndChangeNothing) {
    // Texts are hex digits, so pieces can simply be joined. Each round opens one more array of
    // length 1, and the innermost holds the number 1; the text is complete, so only its depth of
    // 100 is a reason to refuse it.
    std::string deep = TextBuilder().Int(303).Int(1).Hex();
    for (int i = 0; i < 100; ++i) deep += TextBuilder().Int(2).Int(1).Hex();
    deep += TextBuilder().Int(0).Real(1).Hex();
    struct Case {
        const char* name;
        std::string text;
    } cases[] = {
        {"version 304", "30010000"},
        {"empty", ""},
        {"not hex", "zz"},
        {"huge count", TextBuilder().Int(303).Int(0x7FFFFFFF).Hex()},
        {"negative count", TextBuilder().Int(303).Int(-1).Hex()},
        {"huge array", TextBuilder().Int(303).Int(1).Int(2).Int(0x10000000).Hex()},
        {"nesting too deep", deep},
    };
    for (const Case& c : cases) {
        CDS_List list;
        Text keep("keep");
        // This entry must survive each refusal, so the old contents may not be dropped before the
        // whole text has proved readable.
        list.Add(&keep.v);
        EXPECT_FALSE(list.ReadFromString(c.text.c_str(), false)) << c.name;
        EXPECT_EQ(Describe(list), "'keep'") << c.name;
    }
}

TEST_F(DsTextTest, WritingAnArrayThatHoldsItselfEnds) {
    Held array;
    array.v.kind = VALUE_ARRAY;
    array.v.arr = Array_Create();
    ASSERT_TRUE(Array_Grow(array.v.arr, 2));
    // The first element now refers to the array it sits in. The writer has to stop there: the
    // inner occurrence comes out as an array of length 0 and the untouched second element as 0,
    // hence [[],0].
    Value_Copy(&array.v.arr->elements[0], &array.v);
    CDS_List list;
    list.Add(&array.v);
    CDS_List back;
    ASSERT_TRUE(back.ReadFromString(list.WriteToString().c_str(), false));
    EXPECT_EQ(Describe(back), "[[],0]");
    // Break the cycle so the array's count can fall to what the collector expects.
    Value_Destroy(&array.v.arr->elements[0]);
    // The slot still belongs to an array of length 2, so it must hold a proper value again.
    Value_InitReal(&array.v.arr->elements[0], 0);
}

TEST_F(DsTextTest, MapRoundTripAndLegacyTexts) {
    CDS_Map map;
    Text abc("abc");
    Text x("x");
    const RValue one = Num(1);
    const RValue two = Num(2);
    map.Add(&abc.v, &x.v);
    map.Add(&one, &two);
    CDS_Map back(16);
    ASSERT_TRUE(back.ReadFromString(map.WriteToString().c_str()));
    EXPECT_EQ(back.GetCount(), 2);
    EXPECT_EQ(TextOf(back.FindValue(&abc.v)->value), "x");
    EXPECT_EQ(back.FindValue(&one)->value.real, 2);

    CDS_Map legacy;
    // The older map text separates entries by commas and their three parts by colons. A leading 3
    // goes with a string key and string value, a leading 0 with two numbers; key and value are hex
    // digits.
    ASSERT_TRUE(legacy.ReadFromString("3:616263:78"));
    EXPECT_EQ(legacy.GetCount(), 1);
    EXPECT_EQ(TextOf(legacy.FindValue(&abc.v)->value), "x");
    ASSERT_TRUE(legacy.ReadFromString("3:616263:78,0:3FF0000000000000:4000000000000000"));
    EXPECT_EQ(legacy.GetCount(), 2);
    EXPECT_EQ(legacy.FindValue(&one)->value.real, 2);
    // Every legacy entry is kept, also a repeated key, and a cut text never reads past its end.
    ASSERT_TRUE(legacy.ReadFromString("0:3FF0:40,0:3FF0:4008,3:6"));
    // A number cut short is filled up with zeros, so 3FF0 is the same 1 and 40 the same 2 as in
    // the text before. The count is the two entries for key 1 plus the cut one, with nothing left
    // from the previous read; a lookup finds the first entry.
    EXPECT_EQ(legacy.GetCount(), 3);
    EXPECT_EQ(legacy.FindValue(&one)->value.real, 2);
}

TEST_F(DsTextTest, BadMapTextsAreRefusedAndLeaveTheMapEmpty) {
    const std::string huge = TextBuilder().Int(403).Int(0x7FFFFFFF).Hex();
    // The cast gives null the same type as the other items, without which the list's element type
    // could not be deduced.
    for (const char* text : {"94010000", "", "3", static_cast<const char*>(nullptr), huge.c_str()}) {
        CDS_Map map;
        const RValue one = Num(1);
        map.Add(&one, &one);
        EXPECT_FALSE(map.ReadFromString(text)) << (text != nullptr ? text : "null");
        EXPECT_EQ(map.GetCount(), 0);
    }
    // A count past the bytes left reads zero keys and values: the first of them is kept.
    const std::string shortText = TextBuilder().Int(403).Int(3).Int(0).Real(1).Int(0).Real(10).Hex();
    CDS_Map zeros;
    ASSERT_TRUE(zeros.ReadFromString(shortText.c_str()));
    const RValue zero = Num(0);
    // The entries are 1 with 10 and 0 with 0; the third one read repeats key 0 and adds nothing.
    EXPECT_EQ(zeros.GetCount(), 2);
    ASSERT_NE(zeros.FindValue(&zero), nullptr);
    EXPECT_EQ(zeros.FindValue(&zero)->value.real, 0);
    // Unlike the older layout, version 403 drops a repeated key on reading: the first value, 10,
    // stays and 20 is ignored.
    const std::string repeated =
        TextBuilder().Int(403).Int(2).Int(0).Real(1).Int(0).Real(10).Int(0).Real(1).Int(0).Real(20).Hex();
    CDS_Map map;
    ASSERT_TRUE(map.ReadFromString(repeated.c_str()));
    const RValue one = Num(1);
    EXPECT_EQ(map.GetCount(), 1);
    EXPECT_EQ(map.FindValue(&one)->value.real, 10);
}

TEST_F(DsTextTest, WriteAndReadBuiltins) {
    const int32_t l = dstest::NewList();
    Args add;
    add.Real(l).Real(1).Text("a");
    CallReal("ds_list_add", add);
    Args write;
    write.Real(l);
    Held text;
    dstest::Call("ds_list_write", text, write);
    EXPECT_EQ(TextOf(text.v), "2F0100000200000000000000000000000000F03F010000000100000061");

    const int32_t m = dstest::NewMap();
    Args read;
    read.Real(m).Text("3:616263:78");
    CallReal("ds_map_read", read);
    Args find;
    find.Real(m).Text("abc");
    Held value;
    dstest::Call("ds_map_find_value", value, find);
    EXPECT_EQ(TextOf(value.v), "x");
    Args bad;
    bad.Real(m).Text("94010000");
    // A refused map text is no script error: the built-in returns normally.
    EXPECT_EQ(dstest::ErrorOf([&] { CallReal("ds_map_read", bad); }), "<no error>");
}

TEST_F(DsTextTest, DamagedTextsNeverReadOutOfBoundsAndRefusalsChangeNothingButAMap) {
    // Valid texts with nested arrays, strings and every version, then damaged copies: digits
    // changed, texts cut short. A read either succeeds or leaves the list as it was (and the
    // map empty).
    const std::string seeds[] = {
        TextBuilder()
            .Int(303)
            .Int(3)
            .Int(2)
            .Int(2)
            .Int(1)
            .Str("ab")
            .Int(2)
            .Int(1)
            .Int(0)
            .Real(1)
            .Int(7)
            .Int(9)
            .Int(5)
            .Hex(),
        TextBuilder()
            .Int(302)
            .Int(1)
            .Int(2)
            .Int(3)
            .Int(1)
            .Int(0)
            .Real(1)
            .Int(0)
            .Int(2)
            .Int(1)
            .Str("z")
            .Int(10)
            .Hex(),
        TextBuilder().Int(301).Int(2).Int(2).Int(1).Int(1).Int(1).Str("q").Int(13).Hex(),
        TextBuilder()
            .Int(403)
            .Int(2)
            .Int(1)
            .Str("k")
            .Int(2)
            .Int(1)
            .Int(0)
            .Real(2)
            .Int(0)
            .Real(3)
            .Int(5)
            .Hex(),
    };
    // The fixed seed makes a failure repeatable with the same texts.
    std::mt19937 random(20261214);
    const char digits[] = "0123456789ABCDEF";
    int refused = 0;
    for (int round = 0; round < 3000; ++round) {
        std::string text = seeds[round % 4];
        const int edits = 1 + static_cast<int>(random() % 4);
        for (int e = 0; e < edits; ++e) text[random() % text.size()] = digits[random() % 16];
        if (random() % 3 == 0) text.resize(random() % text.size());
        CDS_List list;
        const RValue marker = Num(42);
        list.Add(&marker);
        // Every seed text meets both layouts, because the seeds change with a period of 4 and the
        // legacy flag with one of 5.
        if (!list.ReadFromString(text.c_str(), round % 5 == 0)) {
            ++refused;
            ASSERT_EQ(Describe(list), "42") << text;
        }
        CDS_Map map;
        map.Add(&marker, &marker);
        if (!map.ReadFromString(text.c_str())) {
            ASSERT_EQ(map.GetCount(), 0) << text;  // a refused map text empties the map
        }
    }
    // Without a single refusal, the check that the list is unchanged would never have run.
    EXPECT_GT(refused, 0);
}

}  // namespace

}  // namespace ds_text_test
