// The CODE chunk: a count and the file offsets of the code entries. An entry is
// {name, bytecode length, ...}: in the old layout (format version below 15) the bytecode
// follows at entry + 8; in the new layout entry + 8 holds a u16 local count and a u16
// argument word, entry + 12 the offset of the bytecode relative to that field, entry + 16
// the code's start inside a shared bytecode block.
//
// This program runs compiled code: code records bind the compiled-function table by
// index, so the first pass checks that entry i's name is the trace name of compiled
// function i and refuses a file whose code does not match the program.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "loader/occurrence_chain.h"
#include "script/image_reader.h"

// First pass: checks every entry (record and bytecode inside the file; in the old layout,
// whose bytecode the full pass rewrites, inside the chunk) and its name against the
// compiled-function table when a compiled game is loaded; keeps the entry offsets in
// *offsets and their checked bytecode lengths in *lengths. False with *error set:
// "damaged data file: CODE: ..." or "data file does not match the compiled game: ...".
bool CODE_Load(ImageSpan image, size_t payloadOffset, size_t payloadSize, bool newLayout,
               std::vector<uint32_t>* offsets, std::vector<uint32_t>* lengths, std::string* error);
// Full pass: in the old layout rewrites every entry's instruction words to the new
// opcodes (once per word, however many entries share it); the new layout is left as it
// is. offsets and lengths are CODE_Load's: the length words in the image may have been
// overwritten since, so they are not read again, and no walk leaves the chunk.
void CODE_FixUp(std::span<uint8_t> image, size_t payloadOffset, size_t payloadSize, bool newLayout,
                const std::vector<uint32_t>& offsets, const std::vector<uint32_t>& lengths);
// The part of the chunk that occurrence chains may patch: its payload without the entry
// table and the entries' records (offsets as CODE_Load kept them), so a chain can change
// bytecode only, never a length or an offset that was checked.
OccurrenceArea CODE_BytecodeArea(uint8_t* image, size_t payloadOffset, size_t payloadSize, bool newLayout,
                                 const std::vector<uint32_t>& offsets);
// One entry's fields as a bytecode record takes them (the entry passed CODE_Load).
struct CodeEntryView {
    const char* name = nullptr;        // null for an entry without name
    const uint8_t* bytecode = nullptr;  // the (possibly shared) bytecode block
    uint32_t length = 0;               // bytes of the block
    uint16_t localCount = 0;           // new layout; 0 in the old one
    uint16_t argumentWord = 0;         // new layout: count in bits 0-12, flags above; else 0
    uint32_t start = 0;                // new layout: the code's start inside the block
};
// length is the one CODE_Load checked: the image's length word may have been rewritten since.
CodeEntryView CODE_ReadEntry(ImageSpan image, uint32_t offset, uint32_t length, bool newLayout);
// The load check of every entry's bytecode for the interpreter, after CODE_FixUp: the
// block passes VM_CheckCode and the start lands on one of its instructions. False with
// *error set: "damaged data file: CODE: entry N: bytecode at X: ...".
bool CODE_CheckBytecode(ImageSpan image, bool newLayout, const std::vector<uint32_t>& offsets,
                        const std::vector<uint32_t>& lengths, std::string* error);
// The new opcode of an old one (index old & 31).
uint8_t CODE_NewOpcode(uint8_t oldOpcode);
