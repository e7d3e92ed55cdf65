// A readable listing of bytecode: one line per instruction with its address, offset,
// bytes, mnemonic and operand, written to a console. The interpreter lists every code it
// runs while the listing switch is on.
#pragma once

#include <cstdint>
#include <string>

class tagIConsole;

// The mnemonic of an opcode (word supplies the immediate that names the break forms).
const char* VM_OpcodeName(uint32_t opcode, uint32_t word);
// The suffix of a 4-bit type (".d", ".i", ...; empty for types without one).
const char* VM_TypeSuffix(uint32_t type);
// The listing line of the instruction at offset (with its newline) and, in *next, the
// offset of the instruction after it. An instruction cut by the end of the code lists
// "<truncated>" and *next becomes length.
std::string VM_FormatInstruction(const uint8_t* code, int32_t length, int32_t offset, int32_t* next);
// Writes the line of one instruction to the console; returns the next offset.
int32_t VM_ListInstruction(const uint8_t* code, int32_t length, int32_t offset, tagIConsole& console);
// Lists every instruction of a code from offset 0.
void VM_ListCode(const char* codeName, const uint8_t* code, int32_t length, tagIConsole& console);

// The interpreter's listing switch (off at start; nothing on the command line sets it).
void VM_SetListing(bool on);
bool VM_IsListing();
