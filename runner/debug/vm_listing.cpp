/*
 * Turns bytecode into readable text, one line per instruction: address, offset, raw bytes,
 * mnemonic with type suffixes, and operand. VM_ListCode walks a code block by feeding each
 * returned offset back into VM_ListInstruction, which prints the line that VM_FormatInstruction
 * builds. The formatter checks the remaining length before reading the instruction word and again
 * before reading the operand, and gives the end of the code as the next offset when bytes run out.
 * The listing flag is separate state that the printing functions do not test.
 */
#include "debug/vm_listing.h"

#include <cstring>

#include "code/console.h"
#include "code/member_names.h"
#include "code/vm_format.h"
#include "code/vm_internal.h"
#include "function/function_registry.h"

namespace {

bool g_Listing = false;

// Columns are counted from the offset field, leaving out the bracketed address before it.
constexpr int32_t kBytesColumn = 36;
constexpr int32_t kOperandColumn = 46;

// Opcode 255 is a family of operations told apart by the immediate in the instruction word; any
// value outside -9 to -1 is a plain break.
const char* BreakName(int32_t immediate) {
    switch (immediate) {
        case -9:
            return "restorearef";
        case -8:
            return "savearef";
        case -7:
            return "setstatic";
        case -6:
            return "isstaticok";
        case -5:
            return "setowner";
        case -4:
            return "pushac";
        case -3:
            return "popaf";
        case -2:
            return "pushaf";
        case -1:
            return "chkindex";
        default:
            return "break";
    }
}

// Adds nothing when the text already reaches the target column, so long fields push the rest of
// the line right instead of being cut.
void Pad(std::string* line, int32_t column, int32_t target) {
    if (column < target) line->append(static_cast<size_t>(target - column), ' ');
}

template <typename T>
T ReadOperand(const uint8_t* p) {
    // Copied bytewise because an operand follows a 4-byte word and need not be aligned for an
    // 8-byte type.
    T value;
    std::memcpy(&value, p, sizeof value);
    return value;
}

std::string StringConstant(uint32_t index, bool debug) {
    bool found = false;
    const char* text = VM_GetString(index, debug, &found);
    // A missing index is shown with its number, which keeps it distinct from a string that is
    // found but empty.
    if (!found) return Console_Format("\"<no string %u>\"", index);
    return Console_Format("\"%s\"", text != nullptr ? text : "");
}

std::string VariableText(int32_t operand) {
    const auto bits = static_cast<uint32_t>(operand);
    // Only a reference with this flag set has its id bits looked up as a variable name.
    if ((bits & VM_REF_SCOPE_IMMEDIATE) == 0) return "$unknown$";
    return Console_Format("$%s$", Variable_GetNameById(static_cast<int32_t>(bits & VM_REF_ID_MASK)));
}

// The order of the tests matters: push.i carries its value inside the word, then come operands
// stored after the word, and only an instruction without one can be shown as a branch. The caller
// must have checked that the operand's bytes are present.
std::string OperandText(uint32_t word, uint32_t opcode, const uint8_t* operand, int32_t offset) {
    if (opcode == VM_OP_PUSH_IMMEDIATE) return Console_Format("%d", VM_Immediate(word));
    if (VM_HasOperand(word)) {
        switch (VM_Type1(word)) {
            case VM_DOUBLE:
                return Console_Format("%f", ReadOperand<double>(operand));
            case VM_FLOAT:
                return Console_Format("%f", static_cast<double>(ReadOperand<float>(operand)));
            case VM_INT: {
                const int32_t value = ReadOperand<int32_t>(operand);
                const BuiltinFunction* entry = Function_GetEntry(value);
                // Only a call's integer is looked up as a function, and only below 100000; any
                // other integer, or one without an entry, is printed as a number.
                if (opcode == VM_OP_CALL && value < 100000 && entry != nullptr)
                    return Console_Format("%s", entry->name);
                return Console_Format("%d", value);
            }
            case VM_LONG:
                return Console_Format("%lld", static_cast<long long>(ReadOperand<int64_t>(operand)));
            case VM_BOOL:
                // Stored as a 32-bit integer, of which only the value 1 prints as true.
                return ReadOperand<int32_t>(operand) == 1 ? "true" : "false";
            case VM_VAR:
                return VariableText(ReadOperand<int32_t>(operand));
            case VM_STRING:
                return StringConstant(ReadOperand<uint32_t>(operand), false);
            case VM_DEBUG_STRING:
                return StringConstant(ReadOperand<uint32_t>(operand), true);
            case VM_IMMEDIATE:
                return Console_Format("%d", VM_Immediate(word));
            default:
                return "";
        }
    }
    // Branch distances count 4-byte words from the start of the branch itself, not from the
    // instruction after it. At offset 0x20, a distance of 3 gives 0x0000002c and -2 gives
    // 0x00000018.
    if ((opcode & 0x20) != 0)
        return Console_Format("0x%08x", static_cast<uint32_t>(offset + 4 * VM_BranchWords(word)));
    return "";
}

}  // namespace

// The word matters only for opcode 255, whose name depends on its immediate.
const char* VM_OpcodeName(uint32_t opcode, uint32_t word) {
    switch (opcode) {
        case 5:
            return "popv";
        case 7:
            return "conv";
        case 8:
            return "mul";
        case 9:
            return "div";
        case 10:
            return "rem";
        case 11:
            return "mod";
        case 12:
            return "add";
        case 13:
            return "sub";
        case 14:
            return "and";
        case 15:
            return "or";
        case 16:
            return "xor";
        case 17:
            return "neg";
        case 18:
            return "not";
        case 19:
            return "shl";
        case 20:
            return "shr";
        case 21:
            return "set";
        case 69:
            return "pop";
        case 128:
            return "pushv";
        case 132:
            return "push.i";
        case 134:
            return "dup";
        case 153:
        case 217:
            return "call";
        case 156:
            return "ret";
        case 157:
            return "exit";
        case 158:
            return "popz";
        case 182:
            return "b";
        case 183:
            return "bt";
        case 184:
            return "bf";
        case 186:
            return "pushenv";
        case 187:
            return "popenv";
        case 192:
            return "push";
        case 193:
            return "push.l";
        case 194:
            return "push.g";
        case 195:
            return "push.b";
        case 255:
            return BreakName(VM_Immediate(word));
        default:
            return "unknown";
    }
}

const char* VM_TypeSuffix(uint32_t type) {
    static const char* const kSuffixes[16] = {".d", ".f", ".i", ".l", ".b", ".v", ".s", ".ds",
                                              ".~", ".u", "",   "",   "",   "",   "",   ".e"};
    // The mask keeps the index within the 16 entries; types 10 to 14 have no suffix.
    return kSuffixes[type & 0xF];
}

std::string VM_FormatInstruction(const uint8_t* code, int32_t length, int32_t offset, int32_t* next) {
    const uint8_t* at = code + offset;
    std::string line =
        Console_Format("[%08x] %08x : ", static_cast<uint32_t>(reinterpret_cast<uintptr_t>(at)),
                       static_cast<uint32_t>(offset));
    // The word needs four bytes. With length 10 and offset 8 only two remain, so the line says
    // truncated and next becomes 10, which ends the walk in VM_ListCode.
    if (offset < 0 || length - offset < 4) {
        *next = length;
        return line + "<truncated>\n";
    }
    const uint32_t word = VM_ReadWord(at);
    const uint32_t opcode = VM_Opcode(word);
    const int32_t operandSize =
        VM_HasOperand(word) ? static_cast<int32_t>(VM_OperandSize(VM_Type1(word))) : 0;
    const int32_t size = 4 + operandSize;
    // Checked before the byte dump and the operand are read, as both touch all size bytes.
    if (length - offset < size) {
        *next = length;
        return line + "<truncated>\n";
    }
    *next = offset + size;
    // Bytes appear in memory order, not as one number.
    for (int32_t i = 0; i < size; ++i) line += Console_Format("%02x", at[i]);
    // The offset and its separator take 11 characters and each byte two digits. A 4-byte
    // instruction ends at column 19 and gets 17 spaces; a 12-byte one ends at 35 and gets one.
    int32_t column = 11 + 2 * size;
    Pad(&line, column, kBytesColumn);
    column = column > kBytesColumn ? column : kBytesColumn;
    const char* name = VM_OpcodeName(opcode, word);
    line += name;
    column += static_cast<int32_t>(std::strlen(name));
    // Bits 0x80 and 0x20 of the opcode decide the suffixes: push (192, 0xC0) shows one type, conv
    // (7) shows both, and a branch such as b (182, 0xB6) shows none.
    if ((opcode & 0xA0) == 0x80) {
        line += VM_TypeSuffix(VM_Type1(word));
        column += 2;
    } else if ((opcode & 0xA0) == 0) {
        line += VM_TypeSuffix(VM_Type1(word));
        line += VM_TypeSuffix(VM_Type2(word));
        column += 4;
    }
    Pad(&line, column, kOperandColumn);
    line += OperandText(word, opcode, at + 4, offset);
    line += "\n";
    return line;
}

int32_t VM_ListInstruction(const uint8_t* code, int32_t length, int32_t offset, tagIConsole& console) {
    int32_t next = length;
    const std::string line = VM_FormatInstruction(code, length, offset, &next);
    // The line goes through "%s" because string constants in it may contain percent signs.
    console.Output("%s", line.c_str());
    return next;
}

void VM_ListCode(const char* codeName, const uint8_t* code, int32_t length, tagIConsole& console) {
    (void)codeName;
    // Each step moves forward by at least four bytes or straight to length, so the loop ends; a
    // length of zero or less prints nothing.
    for (int32_t offset = 0; offset < length;) offset = VM_ListInstruction(code, length, offset, console);
}

void VM_SetListing(bool on) {
    g_Listing = on;
}

bool VM_IsListing() {
    return g_Listing;
}
