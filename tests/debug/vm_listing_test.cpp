// The bytecode listing: columns, mnemonics with their type suffixes, operand texts,
// branch targets and code cut short.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "code/console.h"
#include "code/vm_run.h"
#include "debug/vm_listing.h"

namespace vm_listing_test {

namespace {

// The listing line without its "[address] " prefix, which changes from run to run.
std::string Listed(const std::vector<uint8_t>& code, int32_t offset = 0, int32_t* next = nullptr) {
    int32_t after = 0;
    const std::string line =
        VM_FormatInstruction(code.data(), static_cast<int32_t>(code.size()), offset, &after);
    if (next != nullptr) *next = after;
    return line.substr(11);
}

std::vector<uint8_t> Words(std::initializer_list<uint32_t> words) {
    std::vector<uint8_t> bytes(words.size() * 4);
    size_t i = 0;
    for (uint32_t w : words) std::memcpy(bytes.data() + 4 * i++, &w, 4);
    return bytes;
}

TEST(VMListingTest, InstructionLines) {
    struct Case {
        std::vector<uint8_t> code;
        const char* line;
    };
    std::vector<uint8_t> real = Words({0xC0000000u, 0, 0x3FF80000u});  // push.d 1.5
    const Case cases[] = {
        // push.i -1: the immediate as a signed 16-bit number; bytes padded to column 36.
        {Words({0x8402FFFFu}), "00000000 : ffff0284                 push.i.i  -1\n"},
        {real, "00000000 : 000000c0000000000000f83f push.d    1.500000\n"},
        // add.i.d: both suffixes (column count + 4).
        {Words({0x0C020000u}), "00000000 : 0000020c                 add.i.d   \n"},
        {Words({0xFFFF0000u}), "00000000 : 0000ffff                 break     0\n"},
        {Words({0xFF0FFFFEu}), "00000000 : feff0fff                 pushaf    -2\n"},
        {Words({0x1F000000u}), "00000000 : 0000001f                 unknown.d.d\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(Listed(c.code), c.line);
}

TEST(VMListingTest, BranchTargetsAndOperands) {
    // b with the 23-bit field -1 at offset 4 goes back to 0.
    const std::vector<uint8_t> code = Words({0x9C0F0000u, 0xB67FFFFFu, 0x44040000u, 1u, 0x44040000u, 7u});
    int32_t next = 0;
    EXPECT_EQ(Listed(code, 4, &next), "00000004 : ffff7fb6                 b         0x00000000\n");
    EXPECT_EQ(next, 8);
    // pop.b (0x44 carries an operand): 1 lists as true, anything else as false.
    EXPECT_NE(Listed(code, 8, &next).find("true"), std::string::npos);
    EXPECT_EQ(next, 16);
    EXPECT_NE(Listed(code, 16).find("false"), std::string::npos);
}

TEST(VMListingTest, StringOperandsComeFromTheirTables) {
    const char* const strings[] = {"hello", ""};
    VM_SetStrings(strings);
    const std::vector<uint8_t> code = Words({0xC0060000u, 0u, 0xC0060000u, 1u, 0xC0060000u, 9u});
    EXPECT_NE(Listed(code, 0).find("\"hello\""), std::string::npos);
    EXPECT_NE(Listed(code, 8).find("\"\"\n"), std::string::npos);
    EXPECT_NE(Listed(code, 16).find("\"<no string 9>\""), std::string::npos);
    VM_SetStrings({});
}

TEST(VMListingTest, CodeCutShortNeverReadsPastItsEnd) {
    // push.d needs 8 operand bytes; only 4 are there.
    const std::vector<uint8_t> code = Words({0xC0000000u, 0u});
    int32_t next = 0;
    EXPECT_NE(Listed(code, 0, &next).find("<truncated>"), std::string::npos);
    EXPECT_EQ(next, 8);
    const std::vector<uint8_t> partial = {0x01, 0x02};
    EXPECT_NE(Listed(partial, 0, &next).find("<truncated>"), std::string::npos);

    TErrStreamConsole console;
    const std::vector<uint8_t> program = Words({0x8402FFFFu, 0x9C0F0000u});
    VM_ListCode("t", program.data(), static_cast<int32_t>(program.size()), console);
    const std::string text = console.Text();
    EXPECT_NE(text.find("push.i"), std::string::npos);
    EXPECT_NE(text.find("ret.e"), std::string::npos);
}

}  // namespace

}  // namespace vm_listing_test
