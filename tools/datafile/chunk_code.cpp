/*
 * Encodes code entries and the tables that refer into their bytecode. Code_Encode binds a label to
 * each entry and to each bytecode start, and callers who supply those labels can aim VARI and FUNC
 * occurrences at them. Chain_Write patches the distance words in a plain byte vector, so it has to
 * run before that bytecode is handed to Code_Encode, which writes the bytes as they are.
 */
#include "datafile/chunk_code.h"

#include <string>

namespace datafile {

// A label supplied by the caller is reused so that targets made from it elsewhere resolve to this
// entry; otherwise a private one serves the offsets inside the chunk.
static Label LabelOrNew(ImageBuilder& builder, Label wanted) {
    return wanted.IsValid() ? wanted : builder.NewLabel();
}

static uint32_t CodeLength(const CodeEntry& e) {
    return e.lengthOverride.value_or(static_cast<uint32_t>(e.bytecode.size()));
}

ChunkWriter& Code_Encode(ImageBuilder& builder, const CodeChunk& code) {
    ChunkWriter& c = builder.AddChunk("CODE");
    std::vector<Label> entries, bytecodes;
    std::vector<Target> offsets;
    for (const CodeEntry& e : code.entries) {
        entries.push_back(LabelOrNew(builder, e.at));
        bytecodes.push_back(LabelOrNew(builder, e.bytecodeAt));
        offsets.push_back(Target::At(entries.back()));
    }
    c.List(offsets);
    for (size_t i = 0; i < code.entries.size(); ++i) {
        const CodeEntry& e = code.entries[i];
        c.Mark(entries[i]).Str(e.name).U32(CodeLength(e));
        // The old layout has no pointer to the bytecode, so the bytes must follow the length word
        // at once. The alignment then keeps the next entry on a 4-byte boundary.
        if (!code.newLayout) {
            c.Mark(bytecodes[i]).Bytes(e.bytecode).Align(4);
            continue;
        }
        // Packs two values into 16 bits: argumentCount 2 with argumentFlags 1 gives 0x2002. Bits
        // beyond either field are masked off, so they cannot spill into the other.
        const uint16_t argumentWord =
            static_cast<uint16_t>((e.argumentCount & 0x1FFF) | ((e.argumentFlags & 0x7) << 13));
        c.U16(e.localCount).U16(argumentWord).Relative(bytecodes[i]).U32(e.sharedBlockStart);
    }
    // A second loop, because all the fixed-size entries must come before the first bytecode; the
    // relative fields written above are resolved through these labels.
    if (code.newLayout) {
        for (size_t i = 0; i < code.entries.size(); ++i)
            c.Mark(bytecodes[i]).Bytes(code.entries[i].bytecode).Align(4);
    }
    return c;
}

// Entries without a name are skipped, and the first match wins when names repeat.
int32_t Code_IndexOf(const CodeChunk& code, std::string_view name) {
    for (size_t i = 0; i < code.entries.size(); ++i)
        if (code.entries[i].name && *code.entries[i].name == name) return static_cast<int32_t>(i);
    return -1;
}

ChunkWriter& Vari_Encode(ImageBuilder& builder, const VariChunk& vari) {
    ChunkWriter& c = builder.AddChunk("VARI");
    if (vari.newLayout) c.U32(vari.globalCount).U32(vari.instanceCount).U32(vari.localsSlotCount);
    for (const VariEntry& e : vari.entries) {
        c.Str(e.name);
        if (vari.newLayout) c.I32(e.instanceKind).I32(e.variableId);
        c.I32(e.occurrenceCount).Offset(e.firstOccurrence);
    }
    return c;
}

ChunkWriter& Func_Encode(ImageBuilder& builder, const FuncChunk& func) {
    ChunkWriter& c = builder.AddChunk("FUNC");
    if (func.newLayout) c.U32(static_cast<uint32_t>(func.entries.size()));
    for (const FuncEntry& e : func.entries) c.Str(e.name).I32(e.occurrenceCount).Offset(e.firstOccurrence);
    if (!func.newLayout) return c;
    c.U32(static_cast<uint32_t>(func.codeLocals.size()));
    for (const CodeLocals& code : func.codeLocals) {
        c.U32(static_cast<uint32_t>(code.localNames.size())).Str(code.codeName);
        for (size_t i = 0; i < code.localNames.size(); ++i)
            c.U32(static_cast<uint32_t>(i)).Str(code.localNames[i]);
    }
    return c;
}

static uint32_t ReadWord(const std::vector<uint8_t>& b, size_t pos) {
    return static_cast<uint32_t>(b[pos]) | static_cast<uint32_t>(b[pos + 1]) << 8 |
           static_cast<uint32_t>(b[pos + 2]) << 16 | static_cast<uint32_t>(b[pos + 3]) << 24;
}

static void WriteWord(std::vector<uint8_t>& b, size_t pos, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[pos + i] = static_cast<uint8_t>(v >> (8 * i));
}

void Chain_Write(std::vector<uint8_t>& bytecode, const std::vector<uint32_t>& occurrences, ChainKind kind) {
    // Only FuncNew occurrences point straight at the distance word; for the other kinds it lies 4
    // bytes further on.
    const uint32_t wordAt = kind == ChainKind::FuncNew ? 0 : 4;
    const int bits = kind == ChainKind::VariOld ? 29 : kind == ChainKind::VariNew ? 28 : 32;
    const int64_t lowest = -(int64_t{1} << (bits - 1));
    const int64_t highest = (int64_t{1} << (bits - 1)) - 1;
    // Shifting a 32-bit value by 32 is undefined in C++, so the full-width mask is spelled out.
    const uint32_t fieldMask = bits == 32 ? 0xFFFFFFFFu : (1u << bits) - 1;
    for (size_t i = 0; i < occurrences.size(); ++i) {
        const size_t pos = static_cast<size_t>(occurrences[i]) + wordAt;
        if (pos + 4 > bytecode.size())
            throw BuildError("occurrence " + std::to_string(occurrences[i]) + " lies outside the bytecode");
        // Subtracted in 64 bits so that a backward link comes out negative instead of wrapping.
        // For VariNew, occurrences 8, 40 and 100 put 32, 60 and 0 into the words at 12, 44 and
        // 104.
        const int64_t distance =
            i + 1 < occurrences.size() ? int64_t{occurrences[i + 1]} - int64_t{occurrences[i]} : 0;
        if (distance < lowest || distance > highest)
            throw BuildError("occurrence distance does not fit its field: " + std::to_string(distance));
        // Masking stores a negative distance as two's complement within the field: -8 in 28 bits
        // is 0x0FFFFFF8, and the top 4 bits keep what they held.
        const uint32_t kept = ReadWord(bytecode, pos) & ~fieldMask;
        WriteWord(bytecode, pos, kept | (static_cast<uint32_t>(distance) & fieldMask));
    }
}

static ChunkWriter& EncodeIdList(ImageBuilder& builder, std::string_view id,
                                 const std::vector<int32_t>& ids) {
    ChunkWriter& c = builder.AddChunk(id);
    c.U32(static_cast<uint32_t>(ids.size()));
    for (int32_t v : ids) c.I32(v);
    return c;
}

ChunkWriter& Glob_Encode(ImageBuilder& builder, const std::vector<int32_t>& codeIds) {
    return EncodeIdList(builder, "GLOB", codeIds);
}

ChunkWriter& Kwen_Encode(ImageBuilder& builder, const std::vector<int32_t>& codeIds) {
    return EncodeIdList(builder, "KWEN", codeIds);
}

}  // namespace datafile
