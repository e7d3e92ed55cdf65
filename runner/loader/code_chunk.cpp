/*
 * Checks the code entries in the first pass, then rewrites, views and verifies their bytecode in
 * the full pass. CODE_Load produces two parallel lists, offsets and lengths, where index i is code
 * entry i; the later functions work from these lists and do not repeat its range checks, so it
 * must have succeeded first. For old-layout files CODE_FixUp has to run before CODE_CheckBytecode,
 * which reads each entry through CODE_ReadEntry. The layout flag must be the same in all calls,
 * since it decides both the record size and where the bytecode lies.
 */
#include "loader/code_chunk.h"

#include <algorithm>
#include <cstring>

#include "code/code.h"
#include "code/vm_verify.h"
#include "loader/data_file.h"

// Indexed by the old opcode. The six old opcodes 0x11 to 0x16 share the new opcode 0x15, so the
// mapping cannot be reversed from the opcode alone; NewInstructionWord keeps the difference in
// another byte.
static constexpr uint8_t kOldOpcodes[32] = {0x00, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E,
                                            0x0F, 0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x15, 0x15, 0x15, 0x15,
                                            0x15, 0x16, 0x17, 0x18, 0x19, 0x1A, 0x1B, 0x1C, 0x1D, 0x1F};

uint8_t CODE_NewOpcode(uint8_t oldOpcode) {
    // The mask keeps the index inside the 32 entries for any byte; the upper three bits are
    // dropped here and preserved by the caller.
    return kOldOpcodes[oldOpcode & 31];
}

// Bytes of the operand that follows an instruction word of first data type t1.
static uint32_t OperandSize(uint32_t t1) {
    // The caller passes four bits, 0 to 15: types 0 and 3 take 8 bytes, 1, 2 and 4 to 7 take 4,
    // and 8 to 15 take none.
    if (t1 == 0 || t1 == 3) return 8;
    return t1 <= 7 ? 4 : 0;
}

namespace {

// Checks one entry at offset; the name's text through reader.
class EntryCheck {
public:
    EntryCheck(ImageReader& reader, ImageSpan image, size_t payloadOffset, size_t payloadSize, bool newLayout)
        : reader_(reader),
          image_(image),
          chunkBegin_(payloadOffset),
          chunkEnd_(payloadOffset + payloadSize),
          newLayout_(newLayout) {}

    // True when the entry's record and bytecode lie where they must; *name its name,
    // *length its bytecode length.
    bool Check(uint32_t offset, const char** name, uint32_t* length) {
        // Both outputs are filled before the bytecode's place is tested, so they count only when
        // Check returns true.
        if (!reader_.RecordText(offset, 0, name, "name") || !reader_.RecordWord(offset, 1, length, "length"))
            return false;
        if (!newLayout_) return CheckOld(offset, *length);
        return CheckNew(offset, *length);
    }

private:
    // The new layout's bytecode lies anywhere in the file.
    bool CheckNew(uint32_t offset, uint32_t length) {
        uint32_t relative = 0;
        uint32_t start = 0;
        if (!reader_.RecordWord(offset, 3, &relative, "bytecode offset") ||
            !reader_.RecordWord(offset, 4, &start, "start offset"))
            return false;
        // The offset is signed and counts from its own field at entry + 12: an entry at 1000 with
        // -512 has its bytecode at 500. The sum is made in 64 bits so that it cannot wrap past the
        // tests below.
        const int64_t bytecode = int64_t{offset} + 12 + static_cast<int32_t>(relative);
        if (bytecode < 0 || bytecode + int64_t{length} > static_cast<int64_t>(image_.size))
            return reader_.Fail("of " + std::to_string(length) + " bytes at offset " +
                                    std::to_string(bytecode) + " lies outside the data file",
                                "bytecode");
        return true;
    }

    // The old layout's bytecode follows the entry and is rewritten by the full pass: it
    // must lie inside the chunk.
    bool CheckOld(uint32_t offset, uint32_t length) {
        // Widened to 64 bits before adding, so an offset near the 32-bit limit cannot wrap to a
        // small number and pass.
        const uint64_t begin = uint64_t{offset} + 8;
        if (offset < chunkBegin_ || begin + length > chunkEnd_)
            return reader_.Fail("of " + std::to_string(length) + " bytes at offset " + std::to_string(begin) +
                                    " lies outside the chunk",
                                "bytecode");
        return true;
    }

    // A reference to CODE_Load's reader: a failure noted here is what ends its loop and supplies
    // its message.
    ImageReader& reader_;
    ImageSpan image_;
    size_t chunkBegin_;
    size_t chunkEnd_;
    bool newLayout_;
};

}  // namespace

// Entry index's name against the compiled-function table; false with *error set.
static bool MatchesCompiled(uint32_t index, const char* name, std::string* error) {
    const CompiledCodeInfo* info = CompiledCode_GetInfo();
    // Without a compiled game there is nothing to compare with, so any name passes.
    if (info == nullptr) return true;
    // A missing name counts as empty on both sides, so a nameless entry matches a nameless
    // function.
    const char* fileName = name != nullptr ? name : "";
    const CompiledFunctionEntry* entry = CompiledCode_GetEntry(static_cast<int32_t>(index));
    if (entry == nullptr) {
        *error = "data file does not match the compiled game: code " + std::to_string(index) + " \"" +
                 fileName + "\" has no compiled function (the compiled-function table has " +
                 std::to_string(info->codeCount) + ")";
        return false;
    }
    const char* compiledName = entry->name != nullptr ? entry->name : "";
    if (std::strcmp(fileName, compiledName) == 0) return true;
    *error = "data file does not match the compiled game: code " + std::to_string(index) + " is \"" +
             fileName + "\" in the data file but \"" + compiledName + "\" in the compiled-function table";
    return false;
}

bool CODE_Load(ImageSpan image, size_t payloadOffset, size_t payloadSize, bool newLayout,
               std::vector<uint32_t>* offsets, std::vector<uint32_t>* lengths, std::string* error) {
    offsets->clear();
    lengths->clear();
    ImageReader reader(image, payloadOffset, payloadSize, "CODE");
    uint32_t count = 0;
    // One word of the payload is the count itself: 40 bytes hold 10 words, so at most 9 entries.
    // The word is read first because the subtraction would wrap for a payload under 4 bytes.
    if (reader.PayloadWord(0, &count, "count") && count > payloadSize / 4 - 1)
        reader.Fail("is " + std::to_string(count) + ", more entries than the chunk holds", "count");
    EntryCheck check(reader, image, payloadOffset, payloadSize, newLayout);
    for (uint32_t i = 0; !reader.Failed() && i < count; ++i) {
        uint32_t offset = 0;
        const char* name = nullptr;
        uint32_t length = 0;
        reader.SetContext("entry " + std::to_string(i));
        // Word 0 is the count, so entry i's offset is word i + 1.
        if (!reader.PayloadWord(uint64_t{i} + 1, &offset, "offset")) break;
        if (offset == 0) {
            reader.Fail("is 0", "offset");
            break;
        }
        if (!check.Check(offset, &name, &length)) break;
        // A mismatch returns at once because its message is already complete; the path below would
        // replace it with the damaged-file text.
        if (!MatchesCompiled(i, name, error)) {
            offsets->clear();
            lengths->clear();
            return false;
        }
        offsets->push_back(offset);
        lengths->push_back(length);
    }
    if (reader.Failed()) {
        // Entries accepted before the failure are dropped too, so a refused chunk leaves both
        // lists empty.
        offsets->clear();
        lengths->clear();
        *error = "damaged data file: " + reader.Error();
        return false;
    }
    return true;
}

// Rewrites one old-layout instruction word to the new opcodes.
static uint32_t NewInstructionWord(uint32_t w) {
    const uint32_t op = w >> 24;
    const uint32_t n = CODE_NewOpcode(static_cast<uint8_t>(op));
    // Only the low five bits of the top byte change; the three above them, including the operand
    // flag 0x40000000, stay.
    uint32_t rewritten = (w & ~(0x1Fu << 24)) | (n << 24);
    // Stores which of the merged opcodes it was in bits 8 to 15: old 0x11 gives 1 and old 0x16
    // gives 6.
    if (n == 0x15) rewritten = (rewritten & ~0xFF00u) | (((op - 16) & 0xFFu) << 8);
    return rewritten;
}

void CODE_FixUp(std::span<uint8_t> image, size_t payloadOffset, size_t payloadSize, bool newLayout,
                const std::vector<uint32_t>& offsets, const std::vector<uint32_t>& lengths) {
    if (newLayout) return;
    // The smaller of the two ends keeps the walk inside both the chunk and the image.
    const size_t chunkEnd = std::min(payloadOffset + payloadSize, image.size());
    // One mark per byte of the chunk: a word shared by two entries is rewritten once.
    std::vector<bool> done(payloadSize, false);
    for (size_t i = 0; i < offsets.size() && i < lengths.size(); ++i) {
        const size_t begin = size_t{offsets[i]} + 8;
        const size_t end = std::min(begin + lengths[i], chunkEnd);
        // The lower bound also protects the index into done, which counts from the payload's
        // start. A tail of fewer than 4 bytes is left alone.
        for (size_t word = begin; word >= payloadOffset && word + 4 <= end;) {
            // Read before the rewrite, but a word another entry has already rewritten serves as
            // well: the operand flag and the type in bits 16 to 19 are not touched by it, so both
            // walks take the same steps.
            const uint32_t w = DataFile_Word(image.data(), word);
            if (!done[word - payloadOffset]) {
                done[word - payloadOffset] = true;
                DataFile_PutWord(image.data(), word, NewInstructionWord(w));
            }
            word += 4;
            // Operands are data and must be stepped over, or they would be rewritten as
            // instructions. A flagged word of type 0 advances 12 bytes in all, one of type 2
            // advances 8.
            if ((w & 0x40000000u) != 0) word += OperandSize((w >> 16) & 0xF);
        }
    }
}

OccurrenceArea CODE_BytecodeArea(uint8_t* image, size_t payloadOffset, size_t payloadSize, bool newLayout,
                                 const std::vector<uint32_t>& offsets) {
    OccurrenceArea area(image, payloadOffset, payloadOffset + payloadSize);
    // The table is the count and one offset per entry: with 3 entries the first 16 bytes are
    // closed to patching.
    area.Exclude(payloadOffset, payloadOffset + 4 * (offsets.size() + 1));
    // Five words in the new layout, two in the old, where the bytecode begins right after them.
    const size_t record = newLayout ? 20 : 8;
    for (uint32_t offset : offsets) area.Exclude(offset, size_t{offset} + record);
    return area;
}

CodeEntryView CODE_ReadEntry(ImageSpan image, uint32_t offset, uint32_t length, bool newLayout) {
    CodeEntryView view;
    // No bounds are tested here, and the view points into the image, so it must not outlive it.
    const uint32_t nameOffset = DataFile_Word(image.data, offset);
    if (nameOffset != 0) view.name = reinterpret_cast<const char*>(image.data + nameOffset);
    view.length = length;
    if (!newLayout) {
        view.bytecode = image.data + offset + 8;
        return view;
    }
    // One word holds both fields: 0x00020003 gives 3 locals and an argument word of 2.
    const uint32_t counts = DataFile_Word(image.data, offset + 8);
    view.localCount = static_cast<uint16_t>(counts & 0xFFFF);
    view.argumentWord = static_cast<uint16_t>(counts >> 16);
    const auto relative = static_cast<int32_t>(DataFile_Word(image.data, offset + 12));
    view.bytecode = image.data + (int64_t{offset} + 12 + relative);
    view.start = DataFile_Word(image.data, offset + 16);
    return view;
}

bool CODE_CheckBytecode(ImageSpan image, bool newLayout, const std::vector<uint32_t>& offsets,
                        const std::vector<uint32_t>& lengths, std::string* error) {
    for (size_t i = 0; i < offsets.size() && i < lengths.size(); ++i) {
        const CodeEntryView entry = CODE_ReadEntry(image, offsets[i], lengths[i], newLayout);
        std::string fault;
        // Tested before the cast below, which would turn a larger length negative.
        if (entry.length > INT32_MAX) {
            fault = "bytecode of " + std::to_string(entry.length) + " bytes is too long";
        } else if (VM_CheckCodeFrom(entry.bytecode, static_cast<int32_t>(entry.length),
                                    static_cast<int64_t>(entry.start), &fault)) {
            continue;
        }
        *error = "damaged data file: CODE: entry " + std::to_string(i) + ": " + fault;
        return false;
    }
    return true;
}
