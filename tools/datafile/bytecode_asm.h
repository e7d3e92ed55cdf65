// A small text assembler and disassembler for the interpreter's bytecode, so that tests and
// fixture data files can carry bytecode written by hand.
//
// One instruction a line; "#" starts a comment; "name:" defines a label (alone or before
// an instruction). Type suffixes: d (real), f (float), i (int32), l (int64), b (bool),
// v (variable), s (string), ds (debugger string), ~ (delete), u (none), e (immediate).
//
//   push.d 1.5 | push.f 2.5 | push.i 7 | push.l 9 | push.b 1 | push.s STRINGINDEX
//   push.i @LABEL                the label's byte offset (try handler positions)
//   push.e -3                    the 16-bit immediate pushed as an int32
//   push.v SCOPE:ID[]            a variable; "[]" pops an array index first
//   pushv.<t> ...                as push (opcode 0x80)
//   pushloc ID | pushglb ID | pushbltn ID | pushi IMM
//   pop.<t1>.<t2> SCOPE:ID[]     store (t1 i or v); pop.e.<t2> WORDS rotates the stack
//   popz.<t> | dup.<t> IMM | conv.<t1>.<t2> [IMM]
//   add|sub|mul|div|rem|mod|and|or|xor|shl|shr .<t1>.<t2> [IMM]
//   neg.<t> [IMM] | not.<t> [IMM]
//   set.<t1>.<t2> lt|le|eq|ne|ge|gt|seq|sne (or a number: the comparison kind)
//   b LABEL | bt LABEL | bf LABEL | pushenv LABEL | popenv LABEL
//   call.i FUNCTION ARGC | callv.v ARGC | ret.<t> | exit.<t>
//   break IMM | chkindex | pushaf | popaf | pushac | setowner | isstaticok | setstatic
//   savearef | restorearef | isundefined
//   .word 0xHEX                  a raw word (damaged code for tests)
//
// SCOPE is self, other, all, noone, global, builtin, local, localself, stacktop,
// container, argslot, unset, arg, static, a number (an object index or instance id), or
// "stack" (the scope is popped from the stack). For the typed operand order of the
// two-type instructions, t1 is the top entry's type and t2 the one beneath it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "datafile/chunk_code.h"

namespace datafile {

// Assembles text into bytecode. False with *error ("line N: ...") on a mistake.
bool Bytecode_Assemble(const std::string& text, std::vector<uint8_t>* bytecode, std::string* error);
// A new-layout code entry called name whose bytecode is the assembled text, with its local
// and argument counts. False with *error as Bytecode_Assemble.
bool Bytecode_MakeEntry(const std::string& name, const std::string& text, uint16_t localCount,
                        uint16_t argumentCount, CodeEntry* entry, std::string* error);
// One line per instruction: "OFFSET: mnemonic operands"; words it cannot decode are
// listed as ".word". Never reads past the bytes given.
std::string Bytecode_Disassemble(const uint8_t* bytes, size_t length);

}  // namespace datafile
