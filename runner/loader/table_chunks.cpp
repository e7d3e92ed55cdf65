/*
 * Turns a chunk's payload into a table in one pass, vetting the count first so that the loops
 * after it can trust it. Each loader empties its output, has ReadCount read word 0 and then checks
 * the entries one by one. The first bad entry goes through the reader, whose message Refused
 * copies to the caller's error, and the output stays empty. The two string loaders share one loop,
 * and the plain one passes an empty range to avoid.
 */
#include "loader/table_chunks.h"

#include "loader/data_file.h"

// The payload's count word, refused when its entries of entryBytes do not fit the payload.
static bool ReadCount(ImageReader& reader, size_t payloadSize, size_t entryBytes, uint32_t* count) {
    // The count word has to be read before the subtraction below, which relies on the payload
    // holding at least four bytes.
    if (!reader.PayloadWord(0, count, "count")) return false;
    // Dividing the room, instead of multiplying the count, keeps a huge count from overflowing. A
    // 20-byte payload with 4-byte entries has room for (20 - 4) / 4 = 4 of them.
    if (*count > (payloadSize - 4) / entryBytes)
        return reader.Fail("is " + std::to_string(*count) + ", more entries than the chunk holds", "count");
    return true;
}

// The message of a failed reader.
static bool Refused(const ImageReader& reader, std::string* error) {
    *error = "damaged data file: " + reader.Error();
    // Returning false lets a caller report and leave in a single return statement.
    return false;
}

// STRG_Load, staying out of [keepOutBegin, keepOutEnd) (empty: no range to avoid).
static bool LoadStrings(ImageSpan image, size_t payloadOffset, size_t payloadSize, size_t keepOutBegin,
                        size_t keepOutEnd, std::vector<uint32_t>* offsets, bool* touched,
                        std::string* error) {
    offsets->clear();
    *touched = false;
    ImageReader reader(image, payloadOffset, payloadSize, "STRG");
    uint32_t count = 0;
    if (!ReadCount(reader, payloadSize, 4, &count)) return Refused(reader, error);
    // A file has a string per name: the loop reads the words directly (the count was
    // checked against the payload) and names the record only when one is bad.
    offsets->resize(count);
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t offset = DataFile_Word(image.data, payloadOffset + 4 + size_t{i} * 4);
        // The size test comes first because image.size - 4 would wrap on a shorter image.
        const bool lengthInside = image.size >= 4 && offset <= image.size - 4;
        // The length word's four bytes and then the NUL's one must each stay out of the range.
        if (keepOutBegin < keepOutEnd && offset < keepOutEnd && size_t{offset} + 4 > keepOutBegin) {
            *touched = true;
            offsets->clear();
            return false;
        }
        // An offset outside the file yields length 0 here, so nothing is read through it, and it
        // is refused further down.
        const uint32_t length = lengthInside ? DataFile_Word(image.data, offset) : 0;
        // Summed in 64 bits so that a huge length cannot wrap back into the file. A record at
        // offset 100 with length 5 has its text at 104 to 108 and its NUL at 109.
        const uint64_t end = uint64_t{offset} + 4 + length;  // where its NUL must be
        if (lengthInside && end >= keepOutBegin && end < keepOutEnd) {
            *touched = true;
            offsets->clear();
            return false;
        }
        // Just the length word and the NUL are looked at, so text bytes between them may lie in
        // the avoided range.
        if (lengthInside && end < image.size && image.data[end] == 0) {
            (*offsets)[i] = offset;
            continue;
        }
        // From here on the record is bad. Building its name here spares good records the cost.
        reader.SetContext("string " + std::to_string(i));
        uint32_t word = 0;
        // The checked read gives an offset outside the file the reader's own message. If it
        // succeeds, the fault lies in the text, and end tells which kind.
        if (reader.Word(offset, &word, "length")) {
            reader.Fail("of " + std::to_string(length) +
                            (end >= image.size ? " bytes runs past the end of the file"
                                               : " bytes is not ended by its NUL"),
                        "text");
        }
        // The table was sized up front and may be partly filled, so it is emptied before refusing.
        offsets->clear();
        return Refused(reader, error);
    }
    return true;
}

bool STRG_Load(ImageSpan image, size_t payloadOffset, size_t payloadSize, std::vector<uint32_t>* offsets,
               std::string* error) {
    bool touched = false;
    return LoadStrings(image, payloadOffset, payloadSize, 0, 0, offsets, &touched, error);
}

bool STRG_LoadOutside(ImageSpan image, size_t payloadOffset, size_t payloadSize, size_t keepOutBegin,
                      size_t keepOutEnd, std::vector<uint32_t>* offsets, bool* touched, std::string* error) {
    return LoadStrings(image, payloadOffset, payloadSize, keepOutBegin, keepOutEnd, offsets, touched, error);
}

bool CodeIdList_Load(ImageSpan image, size_t payloadOffset, size_t payloadSize, const char* chunk,
                     int32_t codeCount, std::vector<int32_t>* ids, std::string* error) {
    ids->clear();
    ImageReader reader(image, payloadOffset, payloadSize, chunk);
    uint32_t count = 0;
    if (!ReadCount(reader, payloadSize, 4, &count)) return Refused(reader, error);
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t word = 0;
        // The result needs no test, since ReadCount has shown that words 1 to count lie in the
        // payload.
        reader.PayloadWord(uint64_t{i} + 1, &word, "code id");
        const auto id = static_cast<int32_t>(word);
        // With a codeCount of 10 the ids 0 to 9 pass. A word of 0xFFFFFFFF becomes -1 and is
        // refused. A negative codeCount turns the check off.
        if (codeCount >= 0 && (id < 0 || id >= codeCount)) {
            reader.SetContext("entry " + std::to_string(i));
            reader.Fail(
                std::to_string(id) + " names no code (the game has " + std::to_string(codeCount) + ")",
                "code id");
            ids->clear();
            return Refused(reader, error);
        }
        ids->push_back(id);
    }
    return true;
}

bool FEAT_Load(ImageSpan image, size_t payloadOffset, size_t payloadSize, std::vector<const char*>* names,
               std::string* error) {
    names->clear();
    ImageReader reader(image, payloadOffset, payloadSize, "FEAT");
    uint32_t count = 0;
    if (!ReadCount(reader, payloadSize, 4, &count)) return Refused(reader, error);
    // Names gather in a local list, so a bad reference halfway leaves the caller's list empty.
    std::vector<const char*> read;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t reference = 0;
        const char* name = nullptr;
        reader.SetContext("feature " + std::to_string(i));
        if (!reader.PayloadWord(uint64_t{i} + 1, &reference, "name") ||
            !reader.Text(reference, &name, "name"))
            return Refused(reader, error);
        read.push_back(name);
    }
    *names = std::move(read);
    return true;
}

bool TPAG_Load(ImageSpan image, size_t payloadOffset, size_t payloadSize, std::vector<uint32_t>* entries,
               std::string* error) {
    entries->clear();
    ImageReader reader(image, payloadOffset, payloadSize, "TPAG");
    uint32_t count = 0;
    if (!ReadCount(reader, payloadSize, 4, &count)) return Refused(reader, error);
    std::vector<uint32_t> read(count);
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t offset = DataFile_Word(image.data, payloadOffset + 4 + size_t{i} * 4);
        // The bound is the chunk, not the file. For a 200-byte payload at 1000 the last accepted
        // offset is 1178, as 1178 + 22 = 1200. The 64-bit sum keeps offsets near the 32-bit limit
        // from wrapping.
        if (offset >= payloadOffset &&
            uint64_t{offset} + TEXTURE_PAGE_ENTRY_SIZE <= payloadOffset + payloadSize) {
            read[i] = offset;
            continue;
        }
        reader.SetContext("entry " + std::to_string(i));
        reader.Fail(std::to_string(offset) + " is not inside the chunk", "offset");
        return Refused(reader, error);
    }
    *entries = std::move(read);
    return true;
}
