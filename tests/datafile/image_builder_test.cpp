#include "datafile/image_builder.h"

#include <gtest/gtest.h>

#include "golden_bytes.h"

namespace image_builder_test {

using namespace datafile;

// The whole container, written byte by byte: FORM head, one chunk holding a string reference,
// and the string table the builder appends ({count, record offsets, {length, bytes, NUL}}).
TEST(ImageBuilder, ContainerAndStringTableMatchHandWrittenBytes) {
    ImageBuilder b;
    b.AddChunk("TEST").Str(std::string("ab"));
    const std::vector<uint8_t> image = b.Build();

    Golden g;
    g.text("FORM").u32(36);
    g.text("TEST").u32(4).u32(40);          // payload at 16: the reference to "ab"
    g.text("STRG").u32(16).u32(1).u32(36);  // payload at 28: count, record offset
    g.u32(2).text("ab").u8(0).u8(0);        // record at 36: length, text at 40, NUL, pad
    EXPECT_EQ(image, g.bytes);

    const ImageLayout& layout = b.Layout();
    ASSERT_EQ(layout.chunks.size(), 2u);
    EXPECT_EQ(layout.chunks[1].id, "STRG");
    EXPECT_EQ(layout.chunks[1].headerOffset, 20u);
    EXPECT_EQ(layout.chunks[1].payloadOffset, 28u);
    EXPECT_EQ(layout.strings.at("ab"), 40u);
}

// Labels resolve to file offsets across chunks, with addends, and as field-relative values.
TEST(ImageBuilder, LabelsResolveAcrossChunksAndRelativeFields) {
    ImageBuilder b;
    Label target = b.NewLabel();
    ChunkWriter& a = b.AddChunk("AAAA");
    a.Offset(Target::At(target, 2)).Relative(target).U32(7).Mark(target).U32(9);
    b.AddChunk("BBBB").Offset(Target::At(target)).Offset(Target::Absolute(0xDEADBEEF)).Offset(Target::None());
    const std::vector<uint8_t> image = b.Build();

    Golden g;
    g.text("FORM").u32(44);                               // 52 bytes in all
    g.text("AAAA").u32(16).u32(30).u32(8).u32(7).u32(9);  // target at 16 + 12 = 28; field at 20
    g.text("BBBB").u32(12).u32(28).u32(0xDEADBEEF).u32(0);
    EXPECT_EQ(image, g.bytes);
    EXPECT_EQ(b.Layout().labels.at(target.id), 28u);
}

TEST(ImageBuilder, InterningKeepsOneRecordPerTextInFirstUseOrder) {
    ImageBuilder b;
    EXPECT_EQ(b.Intern("zeta"), 0u);
    b.AddChunk("TEST")
        .Str(std::string("alpha"))
        .Str(std::string("zeta"))
        .Str(std::string(""))
        .Str(std::nullopt);
    EXPECT_EQ(b.Intern("alpha"), 1u);
    EXPECT_EQ(b.Intern(""), 2u);
    const std::vector<uint8_t> image = b.Build();

    ASSERT_EQ(b.Strings(), (std::vector<std::string>{"zeta", "alpha", ""}));
    const ImageLayout& l = b.Layout();
    const uint32_t payload = l.Find("TEST")->payloadOffset;
    EXPECT_EQ(WordAt(image, payload), l.strings.at("alpha"));
    EXPECT_EQ(WordAt(image, payload + 4), l.strings.at("zeta"));
    EXPECT_EQ(WordAt(image, payload + 8), l.strings.at(""));
    EXPECT_EQ(WordAt(image, payload + 12), 0u);
    // Every reference points just past a length word that matches, and at NUL-terminated text.
    for (const auto& [text, at] : l.strings) {
        EXPECT_EQ(WordAt(image, at - 4), text.size()) << text;
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(image.data() + at)), text);
    }
    // The table lists the records in interning order.
    const uint32_t strg = l.Find("STRG")->payloadOffset;
    EXPECT_EQ(WordAt(image, strg), 3u);
    EXPECT_EQ(WordAt(image, strg + 4) + 4, l.strings.at("zeta"));
    EXPECT_EQ(WordAt(image, strg + 12) + 4, l.strings.at(""));
}

TEST(ImageBuilder, PlacedStringTableSitsWhereAskedAndTakesLaterStrings) {
    ImageBuilder b;
    b.AddChunk("GEN8").U32(1);
    b.PlaceStrings();
    b.AddChunk("LATE").Str(std::string("late text"));
    const std::vector<uint8_t> image = b.Build();
    const ImageLayout& l = b.Layout();
    ASSERT_EQ(l.chunks.size(), 3u);
    EXPECT_EQ(l.chunks[1].id, "STRG");
    EXPECT_EQ(WordAt(image, l.Find("LATE")->payloadOffset), l.strings.at("late text"));
}

// The escape hatches that make damaged fixtures, each against the bytes it must change.
TEST(ImageBuilder, EscapeHatchesDamageExactlyWhatTheySay) {
    auto base = [](ImageBuilder& b) { b.AddChunk("DATA").U32(0x11111111).U32(0x22222222); };
    {
        ImageBuilder b;
        base(b);
        b.OverrideFormSize(5);
        EXPECT_EQ(WordAt(b.Build(), 4), 5u);
    }
    {
        ImageBuilder b;
        base(b);
        b.AddChunk("NEXT").U32(3).OverrideSizeWord(1000);
        const std::vector<uint8_t> image = b.Build();
        EXPECT_EQ(WordAt(image, 28), 1000u);  // NEXT's size word
        EXPECT_EQ(image.size(), 36u);         // the real payload is still 4 bytes
        EXPECT_EQ(WordAt(image, 4), 28u);     // FORM size counts real bytes
    }
    {
        ImageBuilder b;
        base(b);
        b.SetMagic("MROF");
        b.PatchFile(20, {0xAA, 0xBB});
        b.AppendTrailing({'X', 'Y', 'Z'});
        const std::vector<uint8_t> image = b.Build();
        EXPECT_EQ(std::string(image.begin(), image.begin() + 4), "MROF");
        EXPECT_EQ(WordAt(image, 20), 0x2222BBAAu);
        EXPECT_EQ(image.size(), 27u);
        EXPECT_EQ(WordAt(image, 4), 19u);
    }
    {
        ImageBuilder b;
        base(b);
        b.TruncateTo(18);
        const std::vector<uint8_t> image = b.Build();
        EXPECT_EQ(image.size(), 18u);
        EXPECT_EQ(WordAt(image, 4), 16u);  // the size word of the whole file, not recomputed
    }
    {
        ImageBuilder b;
        b.AddRawChunk(std::string("\0\x01\x02\x03", 4), {1, 2, 3});
        const std::vector<uint8_t> image = b.Build();
        EXPECT_EQ(image, (Golden()
                              .text("FORM")
                              .u32(11)
                              .text(std::string("\0\x01\x02\x03", 4))
                              .u32(3)
                              .u8(1)
                              .u8(2)
                              .u8(3)
                              .bytes));
    }
    {
        ImageBuilder b;
        b.OmitStrings();
        b.AddChunk("TEST").Str(std::string("gone"));
        const std::vector<uint8_t> image = b.Build();
        EXPECT_EQ(image.size(), 20u);
        EXPECT_EQ(WordAt(image, 16), 0u);
        EXPECT_EQ(b.Layout().Find("STRG"), nullptr);
    }
}

TEST(ImageBuilder, MisuseIsReportedNotWrittenSilently) {
    {
        ImageBuilder b;
        b.AddChunk("TEST").Offset(Target::At(b.NewLabel()));
        EXPECT_THROW(b.Build(), BuildError);
    }
    {
        ImageBuilder b;
        Label l = b.NewLabel();
        ChunkWriter& c = b.AddChunk("TEST");
        c.Mark(l);
        EXPECT_THROW(c.Mark(l), BuildError);
        EXPECT_THROW(c.Mark(Label{}), BuildError);
        EXPECT_THROW(c.PatchAt(0, {1}), BuildError);
    }
    ImageBuilder b;
    EXPECT_THROW(b.AddChunk("ABC"), BuildError);
    EXPECT_THROW(b.AddChunk("ABCDE"), BuildError);
    EXPECT_THROW(b.SetMagic("FOR"), BuildError);
    EXPECT_THROW(Target::At(Label{}), BuildError);
    b.PlaceStrings();
    EXPECT_THROW(b.PlaceStrings(), BuildError);
}

TEST(ImageBuilder, ValuesAreLittleEndianWithTheirWidths) {
    ImageBuilder b;
    b.AddChunk("VALS").U8(0x01).U16(0x0302).I16(-2).I32(-3).U64(0x0B0A090807060504ull).F32(1.5f).Align(8);
    const std::vector<uint8_t> image = b.Build();
    Golden g;
    g.text("FORM").u32(32).text("VALS").u32(24);
    g.u8(1).u8(2).u8(3).u8(0xFE).u8(0xFF).u32(0xFFFFFFFD);
    g.u32(0x07060504).u32(0x0B0A0908).u32(0x3FC00000).u8(0).u8(0).u8(0);
    EXPECT_EQ(image, g.bytes);
}

// Building again (say after a test looked at the first image) gives the same bytes, and a
// chunk added in between is laid out before the string table already placed.
TEST(ImageBuilder, BuildingTwiceIsStable) {
    ImageBuilder b;
    b.AddChunk("TEST").Str(std::string("one"));
    const std::vector<uint8_t> first = b.Build();
    EXPECT_EQ(b.Build(), first);
    b.AddChunk("MORE").Str(std::string("two"));
    const std::vector<uint8_t> second = b.Build();
    const ImageLayout& l = b.Layout();
    ASSERT_EQ(l.chunks.size(), 3u);
    EXPECT_EQ(l.chunks[1].id, "STRG");
    EXPECT_EQ(WordAt(second, l.Find("STRG")->payloadOffset), 2u);
    EXPECT_EQ(WordAt(second, l.Find("MORE")->payloadOffset), l.strings.at("two"));
}

}  // namespace image_builder_test
