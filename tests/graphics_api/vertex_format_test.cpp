// Script vertex formats built through the vertex_format_* built-ins: offsets, stride,
// masks and semantic indices; the builder's errors; ids, buckets and deletion.
#include "graphics_api/vertex_format.h"

#include <gtest/gtest.h>

#include <string>

#include "code/value.h"
#include "function/function_registry.h"
#include "script_error_support.h"

namespace vertex_format_test {

namespace {

using errortest::ErrorOf;

// Drives the vertex format builder the way a script does: each step looks a built-in up by name in
// the function registry and runs its handler, and the tests then read the stored format directly.
// The format being built and the finished formats live outside the fixture, so they are reset
// before and after each test; the exact ids expected below depend on that.
class VertexFormatTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Registration outlives a single test, so it is done only when the registry is empty or
        // lacks these names. The count is tested first, so an empty registry is not searched.
        if (Function_GetCount() == 0 || !Function_Find("vertex_format_begin", &unused_))
            VertexFormat_Register();
        VertexFormat_ResetForTests();
    }
    void TearDown() override { VertexFormat_ResetForTests(); }

    // Calls a built-in by name with real arguments; gives its real result (-99 for none).
    static double Call(const char* name, std::initializer_list<double> reals = {}) {
        // Precondition: at most four reals, the size of args below.
        int32_t id = -1;
        EXPECT_TRUE(Function_Find(name, &id)) << name;
        BuiltinHandler handler = nullptr;
        Function_GetInfo(id, nullptr, &handler, nullptr);
        RValue args[4]{};
        int argc = 0;
        for (double r : reals) Value_SetReal(&args[argc++], r);
        RValue result{};
        // Preset so that a handler that writes no result can be told from one that returns 0.
        Value_SetReal(&result, -99.0);
        handler(&result, nullptr, nullptr, argc, args);
        return result.real;
    }
    // Runs one whole begin, add, end sequence. The adders are called without arguments, so
    // vertex_format_add_custom has to go through Call instead.
    static int32_t Make(std::initializer_list<const char*> adders) {
        Call("vertex_format_begin");
        for (const char* a : adders) Call(a);
        return static_cast<int32_t>(Call("vertex_format_end"));
    }

    // Only receives the id that Function_Find writes in SetUp; its value is not read.
    int32_t unused_ = 0;
};

TEST_F(VertexFormatTest, PositionColourTexcoordLayout) {
    const int32_t id =
        Make({"vertex_format_add_position", "vertex_format_add_colour", "vertex_format_add_texcoord"});
    EXPECT_EQ(id, 0x1000000);
    const VertexFormat* f = VertexFormat_Find(id);
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(f->elements.size(), 3u);
    // Position takes two floats (8 bytes) and colour four bytes, so the texcoord starts at 8 + 4 =
    // 12; its own 8 bytes bring the stride to 20.
    const uint32_t offsets[] = {0, 8, 12};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(f->elements[i].offset, offsets[i]);
        EXPECT_EQ(f->elements[i].bit, 1u << i);
        EXPECT_EQ(f->descs[i].offset, offsets[i]);
        EXPECT_EQ(f->descs[i].semanticIndex, 0);
    }
    EXPECT_EQ(f->stride, 20u);
    // 0x16 has bits 1, 2 and 4 set, one for each usage present, while bitMask has one bit per
    // element in order of adding: 1 + 2 + 4 = 7.
    EXPECT_EQ(f->usageMask, 0x16u);
    EXPECT_EQ(f->bitMask, 7u);
    EXPECT_STREQ(VertexUsage_Name(f->descs[0].usage), "POSITION");
    EXPECT_STREQ(VertexUsage_Name(f->descs[1].usage), "COLOR");
    EXPECT_STREQ(VertexUsage_Name(f->descs[2].usage), "TEXCOORD");
    EXPECT_EQ(f->descs[0].format, GpuElementFormat::Float2);
    EXPECT_EQ(f->descs[1].format, GpuElementFormat::UByte4Norm);
}

TEST_F(VertexFormatTest, SemanticIndicesCountEarlierElementsOfTheSameUsage) {
    Call("vertex_format_begin");
    Call("vertex_format_add_texcoord");
    // The other spelling is a built-in of its own name that adds the same kind of element, so it
    // continues the count at 1.
    Call("vertex_format_add_textcoord");
    Call("vertex_format_add_custom", {1, 5});  // blend weight is stored as a texture coordinate
    Call("vertex_format_add_custom", {6, 3});
    const VertexFormat* f = VertexFormat_Find(static_cast<int32_t>(Call("vertex_format_end")));
    ASSERT_NE(f, nullptr);
    // The custom blend weight becomes the third texture coordinate and gets index 2; the last
    // element has another usage, so its count starts again at 0.
    const int32_t indices[] = {0, 1, 2, 0};
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(f->descs[i].semanticIndex, indices[i]) << i;
    EXPECT_EQ(f->elements[2].usage, VERTEX_USAGE_TEXCOORD);
    EXPECT_EQ(f->descs[2].format, GpuElementFormat::Float1);
    EXPECT_EQ(f->descs[3].format, GpuElementFormat::UByte4);
    EXPECT_EQ(f->stride, 8u + 8u + 4u + 4u);
}

TEST_F(VertexFormatTest, BuilderMisuseRaisesAndChangesNothing) {
    const struct {
        const char* name;
        std::initializer_list<double> args;
        // Both spellings of an adder report one name: add_color complains as add_colour, and
        // add_texcoord as add_textcoord.
        const char* message;
    } noFormat[] = {
        {"vertex_format_add_position", {}, "vertex_format_add_position(): haven't started a new format."},
        {"vertex_format_add_position_3d",
         {},
         "vertex_format_add_position_3d(): haven't started a new format."},
        {"vertex_format_add_color", {}, "vertex_format_add_colour(): haven't started a new format."},
        {"vertex_format_add_normal", {}, "vertex_format_add_normal(): haven't started a new format."},
        {"vertex_format_add_texcoord", {}, "vertex_format_add_textcoord(): haven't started a new format."},
        {"vertex_format_add_custom", {1, 1}, "vertex_format_add_custom(): haven't started a new format."},
        {"vertex_format_end", {}, "vertex_format_end(): Can't end format, you haven't started one yet."},
    };
    for (const auto& c : noFormat) {
        EXPECT_NE(ErrorOf([&] { Call(c.name, c.args); }).find(c.message), std::string::npos) << c.name;
    }
    // The refused vertex_format_end stored nothing.
    EXPECT_EQ(VertexFormat_Count(), 0);

    EXPECT_NE(ErrorOf([] {
                  Call("vertex_format_begin", {1});
              }).find("vertex_format_begin(): Illegal argument count"),
              std::string::npos);
    EXPECT_EQ(VertexFormat_Building(), nullptr);
    Call("vertex_format_begin");
    Call("vertex_format_add_normal");
    // Kept to show that a second begin leaves the same open format, with its one normal, in place.
    const VertexFormat* open = VertexFormat_Building();
    EXPECT_NE(ErrorOf([] { Call("vertex_format_begin"); }).find("still creating another one."),
              std::string::npos);
    EXPECT_EQ(VertexFormat_Building(), open);
    EXPECT_EQ(open->elements.size(), 1u);

    // Arguments are type, then usage. A format is still open here, so the calls get past the
    // "haven't started" error to these checks. Types 1 and 6 are accepted in the test above; 0 and
    // 7 lie just outside them.
    const struct {
        std::initializer_list<double> args;
        const char* message;
    } custom[] = {{{0, 1}, "illegal types"},
                  {{7, 1}, "illegal types"},
                  {{1, 0}, "illegal usage"},
                  {{1, 15}, "illegal usage"}};
    for (const auto& c : custom) {
        EXPECT_NE(ErrorOf([&] { Call("vertex_format_add_custom", c.args); }).find(c.message),
                  std::string::npos);
    }
    EXPECT_EQ(open->elements.size(), 1u);
}

TEST_F(VertexFormatTest, TheThirtyThirdElementIsRefusedByTheAdderUsed) {
    Call("vertex_format_begin");
    for (int i = 0; i < 32; ++i) Call("vertex_format_add_normal");
    // Each element owns one bit of a 32-bit mask, so after 32 elements no bit is left, and 0 says
    // so.
    EXPECT_EQ(VertexFormat_NextBit(), 0u);
    EXPECT_NE(ErrorOf([] {
                  Call("vertex_format_add_normal");
              }).find("vertex_format_add_normal(): Too many elements"),
              std::string::npos);
    EXPECT_NE(ErrorOf([] {
                  Call("vertex_format_add_custom", {1, 1});
              }).find("vertex_format_add_custom(): Too many elements"),
              std::string::npos);
    // The two refused adds leave the format open and intact, so it can still be ended with its 32
    // elements.
    const VertexFormat* f = VertexFormat_Find(static_cast<int32_t>(Call("vertex_format_end")));
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->elements.size(), 32u);
    EXPECT_EQ(f->bitMask, 0xFFFFFFFFu);
    EXPECT_EQ(f->stride, 32u * 12u);
    EXPECT_EQ(f->descs[31].semanticIndex, 31);
}

TEST_F(VertexFormatTest, IdsCountUpShareBucketsAndSurviveDeletionOfNeighbours) {
    const int32_t empty = Make({});
    EXPECT_EQ(empty, 0x1000000);
    ASSERT_NE(VertexFormat_Find(empty), nullptr);
    EXPECT_EQ(VertexFormat_Find(empty)->stride, 0u);
    int32_t last = empty;
    // The layouts are all alike, yet each gets an id of its own; nothing is shared between equal
    // formats.
    for (int i = 1; i <= 128; ++i) last = Make({"vertex_format_add_position"});
    EXPECT_EQ(last, 0x1000000 + 128);  // same bucket as the first
    ASSERT_NE(VertexFormat_Find(last), nullptr);
    ASSERT_NE(VertexFormat_Find(empty), nullptr);  // the cache now holds the first
    Call("vertex_format_delete", {static_cast<double>(empty)});
    // The deleted format was the one looked up last, so this fails if deletion leaves it in the
    // cache.
    EXPECT_EQ(VertexFormat_Find(empty), nullptr);
    EXPECT_NE(VertexFormat_Find(last), nullptr);
    EXPECT_EQ(VertexFormat_Count(), 128);
    Call("vertex_format_delete", {static_cast<double>(empty)});  // twice: silent
    Call("vertex_format_delete", {12345});
    EXPECT_EQ(VertexFormat_Count(), 128);
    // 129 formats were made and 128 remain. An id taken from the count would be 0x1000000 + 128,
    // which the last format still holds.
    EXPECT_EQ(Make({}), 0x1000000 + 129);  // ids are never reused
}

}  // namespace

}  // namespace vertex_format_test
