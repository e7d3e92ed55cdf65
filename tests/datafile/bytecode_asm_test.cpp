/*
 * Checks the bytecode assembler and disassembler against each other and against words worked out
 * by hand. One sample program feeds two tests: its encoded words are compared at fixed byte
 * offsets, then its listing is stripped of offsets and assembled again, which must give the same
 * bytes. Faulty sources must be refused with an exact message, cut-off bytes must still give a
 * listing, and a built image must show its instructions in the dump unless disassembly is switched
 * off.
 */
#include "datafile/bytecode_asm.h"

#include <gtest/gtest.h>

#include <cstring>

#include "datafile/chunk_header.h"
#include "datafile/datafile_dump.h"

namespace bytecode_asm_test {

using namespace datafile;

namespace {

uint32_t WordAt(const std::vector<uint8_t>& bytes, size_t at) {
    uint32_t w;
    std::memcpy(&w, bytes.data() + at, 4);
    return w;
}

// Mixes operand sizes, variable forms and both jump directions: start is a label behind its
// branch, end one ahead. Changing an early line shifts the offsets that
// EncodesTheInstructionFormat counts.
const char kProgram[] = R"(
    start:
        push.d 1.5
        push.i -7
        push.l 8589934592
        push.s 3
        push.e -2
        push.v self:100004
        push.v stack:12[]
        push.v 100007:3w
        pop.v.v local:0
        pop.i.d global:2[]
        pop.e.v 4
        pushloc 5
        pushglb 6
        pushbltn 7
        pushi 65535
        dup.v 0x8801
        conv.s.v 256
        add.v.d
        shr.i.i 32768
        set.v.v le
        neg.d
        bt start
        bf end
        call.i 100002 3
        callv.v 2
        chkindex
        break 0
        isundefined
        popz.v
        ret.v
    end:
        exit.i
)";

// Hand-made words from the instruction format: the assembler must produce them.
TEST(BytecodeAsm, EncodesTheInstructionFormat) {
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(Bytecode_Assemble(kProgram, &bytes, &error)) << error;
    // Offsets add up from the operand sizes: push.d takes 4 + 8 bytes, so push.i starts at 12;
    // that takes 4 + 4, so push.l starts at 20.
    EXPECT_EQ(WordAt(bytes, 0), 0xC0000000u);                 // push.d, operand follows
    EXPECT_EQ(WordAt(bytes, 12), 0xC0020000u);                // push.i
    EXPECT_EQ(WordAt(bytes, 16), static_cast<uint32_t>(-7));  // its operand
    EXPECT_EQ(WordAt(bytes, 20), 0xC0030000u);                // push.l
    EXPECT_EQ(WordAt(bytes, 28), 2u);                         // high word of 2^33
    EXPECT_EQ(WordAt(bytes, 40), 0xC00FFFFEu);                // push.e -2: type 15 has no operand
    EXPECT_EQ(WordAt(bytes, 44), 0xC005FFFFu);                // push.v, scope -1 in the immediate
    EXPECT_EQ(WordAt(bytes, 48), 0xA0000000u | 100004u);      // no index, scope immediate
    EXPECT_EQ(WordAt(bytes, 56), 12u);                        // stack:12[]: index and scope popped
    EXPECT_EQ(WordAt(bytes, 60), 0xC0050007u);                // instance 100007 -> immediate 7
    // 100007:3w sets the top four bits over id 3, giving 0xF0000003.
    EXPECT_EQ(WordAt(bytes, 64), 0x80000000u | (1u << 30) | (1u << 29) | (1u << 28) | 3u);
}

TEST(BytecodeAsm, DisassemblyAssemblesBackToTheSameBytes) {
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(Bytecode_Assemble(kProgram, &bytes, &error)) << error;
    std::string listing = Bytecode_Disassemble(bytes.data(), bytes.size());
    // Strip the offsets ("N: ") to get assembler text again.
    std::string text;
    size_t at = 0;
    while (at < listing.size()) {
        const size_t end = listing.find('\n', at);
        const std::string line = listing.substr(at, end - at);
        // The first ": " ends the offset; the colon in operands such as self:100004 has no blank
        // after it and stays.
        text += line.substr(line.find(": ") + 2) + "\n";
        at = end + 1;
    }
    std::vector<uint8_t> again;
    ASSERT_TRUE(Bytecode_Assemble(text, &again, &error)) << error << "\n" << text;
    EXPECT_EQ(again, bytes) << text;
    // Raw numbers in the listing could survive the round trip too, so the readable forms are
    // checked on their own.
    EXPECT_NE(listing.find("push.v self:100004"), std::string::npos) << listing;
    EXPECT_NE(listing.find("set.v.v le"), std::string::npos) << listing;
}

TEST(BytecodeAsm, MistakesNameTheLine) {
    const std::pair<const char*, const char*> cases[] = {
        {"push.d 1\nfrob.i\n", "line 2: unknown instruction frob.i"},
        {"b nowhere\n", "line 1: unknown label nowhere"},
        {"add.i\n", "line 1: add.i needs 2 type suffixes"},
        {"push.q 1\n", "line 1: unknown type q"},
        {"x:\nx:\n", "line 2: label x defined twice"},
        {"push.v self\n", "line 1: variable reference needs SCOPE:ID"},
        {"call.i 5\n", "line 1: call needs a function and an argument count"},
    };
    for (const auto& [text, message] : cases) {
        std::vector<uint8_t> bytes;
        std::string error;
        EXPECT_FALSE(Bytecode_Assemble(text, &bytes, &error)) << text;
        // The whole message is compared, so the wording and the line number, counted from 1, are
        // both fixed.
        EXPECT_EQ(error, message);
    }
}

TEST(BytecodeAsm, DisassemblyNeverReadsPastTheBytes) {
    // A word whose operand is cut off, and trailing bytes.
    const uint8_t bytes[] = {0x00, 0x00, 0x00, 0xC0, 0x01, 0x02, 0x03, 0x04, 0x05};
    // 0xC0000000 is push.d, which needs 8 operand bytes, but 5 are left, so it is listed as a raw
    // word. The next four bytes make another word and 0x05 is the one trailing byte.
    const std::string listing = Bytecode_Disassemble(bytes, sizeof bytes);
    EXPECT_NE(listing.find(".word 0xc0000000  # operand cut off"), std::string::npos) << listing;
    EXPECT_NE(listing.find("(1 trailing bytes)"), std::string::npos) << listing;
}

TEST(BytecodeAsm, DumpListsTheInstructionsOfCodeEntries) {
    CodeEntry entry;
    std::string error;
    ASSERT_TRUE(Bytecode_MakeEntry("qvl_Script_add", "push.v argslot:0\npush.v argslot:1\nadd.v.v\nret.v\n",
                                   2, 2, &entry, &error))
        << error;
    ImageBuilder b;
    Gen8Chunk header;
    header.formatVersion = 15;
    Gen8_Encode(b, header);
    Code_Encode(b, CodeChunk{.entries = {entry}});
    const std::vector<uint8_t> image = b.Build();
    std::string text;
    ASSERT_TRUE(Datafile_Dump(image, DumpOptions{}, &text)) << text;
    EXPECT_NE(text.find("locals 2 args 2"), std::string::npos) << text;
    // The offsets show the sizes: two 8-byte pushes, then two 4-byte instructions, at 0, 8, 16 and
    // 20.
    EXPECT_NE(
        text.find(
            "      0: push.v argslot:0\n      8: push.v argslot:1\n      16: add.v.v\n      20: ret.v\n"),
        std::string::npos)
        << text;
    std::string quiet;
    ASSERT_TRUE(Datafile_Dump(image, DumpOptions{.disassemble = false}, &quiet));
    EXPECT_EQ(quiet.find("add.v.v"), std::string::npos);
}

}  // namespace

}  // namespace bytecode_asm_test
