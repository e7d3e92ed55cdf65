/*
 * Keeps one optional debug container in memory and answers lookups in it by code index, instance
 * index or file offset. Loading checks the container first, then copies the count-prefixed tables
 * out of its chunks, and last checks the record offsets, which needs the finished tables. Any
 * error drops everything, so the tables are never left half filled. Record and text pointers
 * handed out point into the kept bytes and end with the next load or free.
 */
#include "loader/debug_side_file.h"

#include <cstring>

#include "code/console.h"
#include "loader/data_file.h"

namespace {

// Outside a running load, bytes is either empty or the file plus one added NUL, so bytes.size() -
// 1 is the file's size. The lookups below rely on this.
struct SideFile {
    std::vector<uint8_t> bytes;         // the file and a NUL
    std::vector<uint32_t> codeIndices;  // DBGI table A: record index per code index
    std::vector<uint32_t> records;      // DBGI table B: record offsets
    std::vector<uint32_t> sources;      // SCPT: per code index, the offset of a record
    std::vector<uint32_t> instances;    // INST offsets
    bool loaded = false;
};

SideFile& Side() {
    static SideFile side;
    return side;
}

// Reads count-prefixed u32 tables out of one chunk payload, never past its end.
class TableReader {
public:
    TableReader(const uint8_t* data, size_t offset, size_t size)
        : data_(data), at_(offset), end_(offset + size) {}

    // A count word and that many words into *table; false when they do not fit.
    bool Table(std::vector<uint32_t>* table) {
        // at_ never passes end_, so the difference cannot wrap.
        if (end_ - at_ < 4) return false;
        const uint32_t count = DataFile_Word(data_, at_);
        at_ += 4;
        // Dividing the room left avoids count * 4, which could wrap in 32 bits. A 12-byte payload
        // has 8 bytes left after the count, so a count of 2 fits and 3 is refused before anything
        // is allocated.
        if (count > (end_ - at_) / 4) return false;
        table->resize(count);
        // at_ stops just behind the table, so a second call reads the table that follows.
        for (uint32_t i = 0; i < count; ++i, at_ += 4) (*table)[i] = DataFile_Word(data_, at_);
        return true;
    }

private:
    const uint8_t* data_;
    size_t at_;
    size_t end_;
};

}  // namespace

// True when every DBGI record offset names a whole record inside the file.
static bool RecordsFit(const SideFile& side, size_t size) {
    for (uint32_t offset : side.records) {
        // Offset 0 means "no record"; DebugInfo_GetCodeRecord answers null for it.
        if (offset == 0) continue;
        // size - 4 cannot wrap because the size word check has already required more than 8 bytes.
        // With size 100 and offset 88, 8 bytes follow the count word, so the record may claim at
        // most 2 words.
        if (offset > size - 4 || DataFile_Word(side.bytes.data(), offset) > (size - offset - 4) / 4)
            return false;
    }
    return true;
}

// Reads the chunk; false when its tables do not fit.
static bool ReadChunk(SideFile& side, uint32_t id, size_t offset, size_t size) {
    TableReader reader(side.bytes.data(), offset, size);
    // Both tables come from one reader, so their order here is their order in the chunk.
    if (id == Chunk_Id("DBGI")) return reader.Table(&side.codeIndices) && reader.Table(&side.records);
    if (id == Chunk_Id("SCPT")) return reader.Table(&side.sources);
    if (id == Chunk_Id("INST")) return reader.Table(&side.instances);
    // Chunks with other identifiers are accepted unread.
    return true;
}

bool DebugSideFile_Load(std::vector<uint8_t> bytes) {
    // The earlier side file goes first, so a failed load leaves none attached rather than the old
    // one.
    DebugSideFile_Free();
    SideFile& side = Side();
    const size_t size = bytes.size();
    side.bytes = std::move(bytes);
    // Ends a text that runs to the end of the file. size was taken before this, so the checks
    // below do not count the NUL.
    side.bytes.push_back(0);
    const ImageSpan image{side.bytes.data(), size};
    std::vector<ChunkInfo> chunks;
    std::string error;
    if (!DataFile_SizeWordMatches(image)) error = "its size word is wrong";
    if (error.empty() && !DataFile_ListChunks(image, &chunks, &error)) error = "chunk " + error;
    for (const ChunkInfo& chunk : chunks) {
        // A failed listing may still have left some chunks in the vector; they are not read.
        if (!error.empty()) break;
        Console_Verbose().Output("Process Chunk: %s   %d\n", Chunk_Name(chunk.id).c_str(),
                                 static_cast<int>(chunk.payloadSize));
        // An empty payload has no count word and would fail as a table, refusing the whole file;
        // skipping it just leaves that table empty.
        if (chunk.payloadSize == 0) continue;
        if (!ReadChunk(side, chunk.id, chunk.payloadOffset, chunk.payloadSize))
            error = Chunk_Name(chunk.id) + " table runs past its chunk";
    }
    if (error.empty() && !RecordsFit(side, size)) error = "a DBGI record lies outside the file";
    if (!error.empty()) {
        DebugConsole_Printf("debug side file not used: %s\n", error.c_str());
        DebugSideFile_Free();
        return false;
    }
    side.loaded = true;
    return true;
}

bool DebugSideFile_IsLoaded() {
    return Side().loaded;
}

const uint8_t* DebugSideFile_Bytes(size_t* size) {
    const SideFile& side = Side();
    *size = side.loaded && !side.bytes.empty() ? side.bytes.size() - 1 : 0;
    return *size != 0 ? side.bytes.data() : nullptr;
}

const char* DebugSideFile_TextAt(uint32_t offset) {
    const SideFile& side = Side();
    // The added NUL is not part of the file, so its own offset is refused too.
    if (!side.loaded || side.bytes.empty() || offset >= side.bytes.size() - 1) return nullptr;
    return reinterpret_cast<const char*>(side.bytes.data() + offset);
}

void DebugSideFile_Free() {
    Side() = SideFile{};
}

const uint8_t* DebugInfo_GetCodeRecord(int32_t codeIndex) {
    const SideFile& side = Side();
    if (!side.loaded || codeIndex < 0 || static_cast<size_t>(codeIndex) >= side.codeIndices.size())
        return nullptr;
    // Two steps: with codeIndices[5] = 2 and records[2] = 400, code index 5 has its record at byte
    // 400.
    const uint32_t index = side.codeIndices[static_cast<size_t>(codeIndex)];
    // Loading does not check table A's values against table B's length, so it is done here. The
    // record itself needs no further check, since RecordsFit has covered every nonzero offset.
    if (index >= side.records.size() || side.records[index] == 0) return nullptr;
    return side.bytes.data() + side.records[index];
}

const char* DebugInfo_GetSourceText(int32_t codeIndex) {
    const SideFile& side = Side();
    if (!side.loaded || codeIndex < 0 || static_cast<size_t>(codeIndex) >= side.sources.size())
        return nullptr;
    const size_t size = side.bytes.size() - 1;
    const uint32_t record = side.sources[static_cast<size_t>(codeIndex)];
    // RecordsFit covers only the DBGI records, so SCPT offsets are checked at each lookup.
    if (record == 0 || size < 4 || record > size - 4) return nullptr;
    // The record's first word is itself a file offset, that of the text.
    const uint32_t text = DataFile_Word(side.bytes.data(), record);
    if (text == 0 || text >= size) return nullptr;
    // The kept NUL after the file ends every text.
    return reinterpret_cast<const char*>(side.bytes.data() + text);
}

uint32_t DebugInfo_GetInstanceCount() {
    // Needs no loaded test: a refused or freed side file leaves the table empty, giving 0.
    return static_cast<uint32_t>(Side().instances.size());
}

uint32_t DebugInfo_GetInstanceOffset(uint32_t index) {
    const SideFile& side = Side();
    return index < side.instances.size() ? side.instances[index] : 0;
}
