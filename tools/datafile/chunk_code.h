// Encoders of the code chunks: CODE (code entries and their bytecode), VARI and FUNC (names
// with occurrence chains through the bytecode; FUNC also carries the code-locals block), and
// the small id lists GLOB and KWEN.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "datafile/image_builder.h"

namespace datafile {

// One code entry. In the new layout the entry is 20 bytes and the bytecode lies after all the
// entries (the i32 at +12 points at it relative to that field); in the old layout the bytecode
// follows the 8-byte entry head directly.
struct CodeEntry {
    std::optional<std::string> name;
    std::vector<uint8_t> bytecode;
    uint16_t localCount = 0;                 // new layout
    uint16_t argumentCount = 0;              // new layout: low 13 bits
    uint8_t argumentFlags = 0;               // new layout: the 3 bits above the argument count
    uint32_t sharedBlockStart = 0;           // new layout +16
    std::optional<uint32_t> lengthOverride;  // damaged fixtures: length word written instead
    Label at;                                // when valid: bound to the entry
    Label bytecodeAt;                        // when valid: bound to the first bytecode byte
};

struct CodeChunk {
    bool newLayout = true;
    std::vector<CodeEntry> entries;
};

// Append a CODE chunk: u32 count, the entry offsets, the entries.
ChunkWriter& Code_Encode(ImageBuilder& builder, const CodeChunk& code);
// The index of the code entry named name (a trace name), or -1; events and rooms refer to code
// by this index.
int32_t Code_IndexOf(const CodeChunk& code, std::string_view name);

// One name of VARI or FUNC with its occurrence chain; firstOccurrence is the file offset of the
// first occurrence (usually Target::At(bytecode label, byte offset)).
struct VariEntry {
    std::optional<std::string> name;
    int32_t instanceKind = -1;  // new layout only
    int32_t variableId = 0;     // new layout only
    int32_t occurrenceCount = 0;
    Target firstOccurrence;
};

struct VariChunk {
    bool newLayout = true;
    uint32_t globalCount = 0;      // new layout head
    uint32_t instanceCount = 0;    // new layout head (0 reads as 2)
    uint32_t localsSlotCount = 0;  // new layout head
    std::vector<VariEntry> entries;
};

// Append a VARI chunk (new layout: 12-byte head then 20-byte entries; old: 12-byte entries).
ChunkWriter& Vari_Encode(ImageBuilder& builder, const VariChunk& vari);

struct FuncEntry {
    std::optional<std::string> name;
    int32_t occurrenceCount = 0;
    Target firstOccurrence;
};

// The locals of one code for the code-locals block.
struct CodeLocals {
    std::optional<std::string> codeName;
    std::vector<std::optional<std::string>> localNames;
};

struct FuncChunk {
    bool newLayout = true;
    std::vector<FuncEntry> entries;
    std::vector<CodeLocals> codeLocals;  // new layout only
};

// Append a FUNC chunk (new layout: count, entries, code-locals block; old: entries only).
ChunkWriter& Func_Encode(ImageBuilder& builder, const FuncChunk& func);

// Which occurrence chain a bytecode word belongs to (where its distance word lies and how many
// of its bits carry the distance).
enum class ChainKind { FuncOld, FuncNew, VariOld, VariNew };

// Thread an occurrence chain through bytecode: occurrences are byte offsets inside it, in
// chain order; each one's distance word gets the distance to the next (0 for the last).
// VARI chains keep the bits above the distance field that the bytecode already holds there.
void Chain_Write(std::vector<uint8_t>& bytecode, const std::vector<uint32_t>& occurrences, ChainKind kind);

// Append a GLOB chunk (u32 count, then i32 code ids of the global scripts).
ChunkWriter& Glob_Encode(ImageBuilder& builder, const std::vector<int32_t>& codeIds);
// Append a KWEN chunk (u32 count, then i32 code ids of the game-end scripts).
ChunkWriter& Kwen_Encode(ImageBuilder& builder, const std::vector<int32_t>& codeIds);

}  // namespace datafile
