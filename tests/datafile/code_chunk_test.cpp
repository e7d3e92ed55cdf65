#include <gtest/gtest.h>

#include "datafile/chunk_code.h"
#include "datafile/image_builder.h"
#include "golden_bytes.h"

namespace code_chunk_test {

using namespace datafile;

// Where each chain keeps its distance word and how wide the distance is: FUNC words hold the
// whole distance (new layout at the occurrence, old 4 bytes after it); VARI words 4 bytes after
// the occurrence keep their top bits (3 in the old layout, 4 in the new).
TEST(OccurrenceChain, DistanceWordsByKind) {
    struct Case {
        ChainKind kind;
        uint32_t wordAt;
        uint32_t preset;       // what the bytecode held in every distance word before
        uint32_t expectFirst;  // the first occurrence's word (distance 12)
        uint32_t expectBack;   // the second's word (distance -8 back to 4)
    };
    const Case cases[] = {
        {ChainKind::FuncNew, 0, 0xFFFFFFFF, 12, 0xFFFFFFF8},
        {ChainKind::FuncOld, 4, 0xFFFFFFFF, 12, 0xFFFFFFF8},
        {ChainKind::VariOld, 4, 0xFFFFFFFF, 0xE000000C, 0xFFFFFFF8},
        {ChainKind::VariOld, 4, 0xA0000000, 0xA000000C, 0xBFFFFFF8},
        {ChainKind::VariNew, 4, 0xA0000000, 0xA000000C, 0xAFFFFFF8},
        {ChainKind::VariNew, 4, 0x00000000, 0x0000000C, 0x0FFFFFF8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        Golden code;
        for (int i = 0; i < 8; ++i) code.u32(c.preset);
        std::vector<uint8_t> bytecode = code.bytes;
        Chain_Write(bytecode, {0, 12, 4}, c.kind);
        EXPECT_EQ(WordAt(bytecode, 0 + c.wordAt), c.expectFirst);
        EXPECT_EQ(WordAt(bytecode, 12 + c.wordAt), c.expectBack);
        const uint32_t lastField = c.kind == ChainKind::VariOld   ? 0xE0000000
                                   : c.kind == ChainKind::VariNew ? 0xF0000000
                                                                  : 0;
        EXPECT_EQ(WordAt(bytecode, 4 + c.wordAt), c.preset & lastField);  // the last occurrence: distance 0
    }
}

TEST(OccurrenceChain, RefusesOccurrenceWhoseWordLeavesTheBytecode) {
    std::vector<uint8_t> bytecode(8, 0);
    EXPECT_NO_THROW(Chain_Write(bytecode, {4}, ChainKind::FuncNew));
    EXPECT_THROW(Chain_Write(bytecode, {5}, ChainKind::FuncNew), BuildError);
    EXPECT_THROW(Chain_Write(bytecode, {4}, ChainKind::VariNew), BuildError);
    EXPECT_THROW(Chain_Write(bytecode, {0xFFFFFFFF}, ChainKind::FuncOld), BuildError);
}

// A chain laid into CODE bytecode and named by VARI: the first occurrence's file offset comes
// from the bytecode label, and following the distances from it visits every occurrence.
TEST(OccurrenceChain, FirstOccurrenceResolvesIntoCodeBytecode) {
    ImageBuilder b;
    CodeChunk code;
    CodeEntry e;
    e.name = "c";
    e.bytecode.assign(32, 0);
    Chain_Write(e.bytecode, {8, 20}, ChainKind::VariNew);
    e.bytecodeAt = b.NewLabel();
    code.entries.push_back(e);
    Code_Encode(b, code);
    Vari_Encode(b, VariChunk{.entries = {{"v", -1, 0, 2, Target::At(e.bytecodeAt, 8)}}});
    const std::vector<uint8_t> image = b.Build();
    const ImageLayout& l = b.Layout();
    const uint32_t first = WordAt(image, l.Find("VARI")->payloadOffset + 12 + 16);
    EXPECT_EQ(first, l.labels.at(e.bytecodeAt.id) + 8);
    const uint32_t second = first + (WordAt(image, first + 4) & 0x0FFFFFFF);
    EXPECT_EQ(second, l.labels.at(e.bytecodeAt.id) + 20);
}

TEST(CodeIndex, FindsEntriesByTraceName) {
    CodeChunk code{.entries = {CodeEntry{.name = "qvl_A"}, CodeEntry{}, CodeEntry{.name = "qvl_B"}}};
    EXPECT_EQ(Code_IndexOf(code, "qvl_A"), 0);
    EXPECT_EQ(Code_IndexOf(code, "qvl_B"), 2);
    EXPECT_EQ(Code_IndexOf(code, "qvl_b"), -1);
    EXPECT_EQ(Code_IndexOf(code, ""), -1);
}

}  // namespace code_chunk_test
