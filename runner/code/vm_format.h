// The bytecode's instruction format: a 32-bit little-endian word per instruction, an
// optional operand after it, the data types of the typed stack and the opcodes. Shared by
// the interpreter's loop, its handlers and the load-time check of a bytecode block.
#pragma once

#include <cstdint>
#include <cstring>

// Data types of the stack and of operands (bits 16-19 and 20-23 of a word).
enum VMType : uint32_t {
    VM_DOUBLE = 0,
    VM_FLOAT = 1,
    VM_INT = 2,
    VM_LONG = 3,
    VM_BOOL = 4,
    VM_VAR = 5,
    VM_STRING = 6,
    VM_DEBUG_STRING = 7,
    VM_DELETE = 8,
    VM_NONE = 9,
    VM_IMMEDIATE = 15,
};

// Opcode bytes (bits 24-31). The handler is chosen by the low five bits.
enum VMOpcode : uint8_t {
    VM_OP_PUSH = 0xC0,
    VM_OP_PUSHV = 0x80,
    VM_OP_PUSH_LOCAL = 0xC1,
    VM_OP_PUSH_GLOBAL = 0xC2,
    VM_OP_PUSH_BUILTIN = 0xC3,
    VM_OP_PUSH_IMMEDIATE = 0x84,
    VM_OP_POP = 0x45,
    VM_OP_POPV = 0x05,
    VM_OP_DUP = 0x86,
    VM_OP_CONV = 0x07,
    VM_OP_MUL = 0x08,
    VM_OP_DIV = 0x09,
    VM_OP_REM = 0x0A,
    VM_OP_MOD = 0x0B,
    VM_OP_ADD = 0x0C,
    VM_OP_SUB = 0x0D,
    VM_OP_AND = 0x0E,
    VM_OP_OR = 0x0F,
    VM_OP_XOR = 0x10,
    VM_OP_NEG = 0x11,
    VM_OP_NOT = 0x12,
    VM_OP_SHL = 0x13,
    VM_OP_SHR = 0x14,
    VM_OP_SET = 0x15,
    VM_OP_B = 0xB6,
    VM_OP_BT = 0xB7,
    VM_OP_BF = 0xB8,
    VM_OP_CALL = 0xD9,
    VM_OP_CALLV = 0x99,
    VM_OP_PUSHENV = 0xBA,
    VM_OP_POPENV = 0xBB,
    VM_OP_RET = 0x9C,
    VM_OP_EXIT = 0x9D,
    VM_OP_POPZ = 0x9E,
    VM_OP_BREAK = 0xFF,
};

// Handler slots (opcode & 0x1F).
enum VMSlot : uint32_t {
    VM_SLOT_PUSH = 0,
    VM_SLOT_PUSH_LOCAL = 1,
    VM_SLOT_PUSH_GLOBAL = 2,
    VM_SLOT_PUSH_BUILTIN = 3,
    VM_SLOT_PUSH_IMMEDIATE = 4,
    VM_SLOT_POP = 5,
    VM_SLOT_DUP = 6,
    VM_SLOT_CONV = 7,
    VM_SLOT_MUL = 8,
    VM_SLOT_DIV = 9,
    VM_SLOT_REM = 10,
    VM_SLOT_MOD = 11,
    VM_SLOT_ADD = 12,
    VM_SLOT_SUB = 13,
    VM_SLOT_AND = 14,
    VM_SLOT_OR = 15,
    VM_SLOT_XOR = 16,
    VM_SLOT_NEG = 17,
    VM_SLOT_NOT = 18,
    VM_SLOT_SHL = 19,
    VM_SLOT_SHR = 20,
    VM_SLOT_SET = 21,
    VM_SLOT_B = 22,
    VM_SLOT_BT = 23,
    VM_SLOT_BF = 24,
    VM_SLOT_CALL = 25,
    VM_SLOT_PUSHENV = 26,
    VM_SLOT_POPENV = 27,
    VM_SLOT_RET = 28,
    VM_SLOT_EXIT = 29,
    VM_SLOT_POPZ = 30,
    VM_SLOT_BREAK = 31,
};

// Extended operations of break (the signed immediate).
enum VMBreakOp : int32_t {
    VM_BREAK_DEBUGGER = 0,
    VM_BREAK_CHKINDEX = -1,
    VM_BREAK_PUSHAF = -2,
    VM_BREAK_POPAF = -3,
    VM_BREAK_PUSHAC = -4,
    VM_BREAK_SETOWNER = -5,
    VM_BREAK_ISSTATICOK = -6,
    VM_BREAK_SETSTATIC = -7,
    VM_BREAK_SAVEAREF = -8,
    VM_BREAK_RESTOREAREF = -9,
    VM_BREAK_ISUNDEFINED = -10,
};

// Scopes of variable references.
enum VMScope : int32_t {
    VM_SCOPE_SELF = -1,
    VM_SCOPE_OTHER = -2,
    VM_SCOPE_ALL = -3,
    VM_SCOPE_NOONE = -4,
    VM_SCOPE_GLOBAL = -5,
    VM_SCOPE_BUILTIN = -6,
    VM_SCOPE_LOCAL = -7,
    VM_SCOPE_LOCAL_OR_SELF = -8,
    VM_SCOPE_STACKTOP = -9,
    VM_SCOPE_CONTAINER = -10,
    VM_SCOPE_ARGUMENT_SLOT = -13,
    VM_SCOPE_UNSET = -14,
    VM_SCOPE_ARGUMENT = -15,
    VM_SCOPE_STATIC = -16,
};

// Bits of a variable reference operand.
constexpr uint32_t VM_REF_ID_MASK = 0x07FFFFFF;
constexpr uint32_t VM_REF_ARRAY_WRITE = 1u << 28;
constexpr uint32_t VM_REF_SCOPE_IMMEDIATE = 1u << 29;
constexpr uint32_t VM_REF_SCOPE_INSTANCE = 1u << 30;
constexpr uint32_t VM_REF_NO_INDEX = 1u << 31;

// The word that replaces an instruction while a debugger breakpoint is set on it.
constexpr uint32_t VM_BREAKPOINT_WORD = 0xFFFF0000u;

// ---- Reading a word ------------------------------------------------------------------------

inline uint32_t VM_Opcode(uint32_t word) {
    return word >> 24;
}
inline uint32_t VM_Slot(uint32_t word) {
    return (word >> 24) & 0x1F;
}
inline uint32_t VM_Type1(uint32_t word) {
    return (word >> 16) & 0xF;
}
inline uint32_t VM_Type2(uint32_t word) {
    return (word >> 20) & 0xF;
}
inline int32_t VM_Immediate(uint32_t word) {
    return static_cast<int16_t>(word & 0xFFFF);
}
// The comparison kind of set and the mode of the operators (bits 8-11).
inline uint32_t VM_Mode(uint32_t word) {
    return (word >> 8) & 0xF;
}
inline bool VM_HasOperand(uint32_t word) {
    return (word & 0x40000000u) != 0;
}
// The signed word count of a branch (bits 0-22).
inline int32_t VM_BranchWords(uint32_t word) {
    return static_cast<int32_t>(word << 9) >> 9;
}
// Bytes of the operand that follows a word with the operand bit, by its first type.
inline uint32_t VM_OperandSize(uint32_t type) {
    if (type == VM_DOUBLE || type == VM_LONG) return 8;
    return type <= VM_DEBUG_STRING ? 4 : 0;
}
// Bytes an entry of the type takes on the stack (0: the type takes no stack space).
// The 32-bit types hold their value in the first 4 bytes of an 8-byte entry, so that every
// entry, and every variable among them, stays 8-byte aligned.
inline uint32_t VM_EntrySize(uint32_t type) {
    switch (type) {
        case VM_DOUBLE:
        case VM_LONG:
        case VM_STRING:
        case VM_FLOAT:
        case VM_INT:
        case VM_BOOL:
            return 8;
        case VM_VAR:
            return 16;
        default:
            return 0;
    }
}
// The width the instruction format gives an entry of the type (4 for the 32-bit types):
// stack offsets in instructions count these widths.
inline uint32_t VM_FormatWidth(uint32_t type) {
    return type == VM_FLOAT || type == VM_INT || type == VM_BOOL ? 4 : VM_EntrySize(type);
}
inline uint32_t VM_ReadWord(const uint8_t* p) {
    uint32_t w;
    std::memcpy(&w, p, 4);
    return w;
}
