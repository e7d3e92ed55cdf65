/*
 * Loads the language chunk of a game image into one table shared by the whole program. Loading
 * empties the table, reads the two counts, then resolves text offsets into entry identifiers and
 * one record per language. A failure empties the table again, so readers never see a half-filled
 * one.
 */
#include "language/language_manager.h"

#include <cstdint>
#include <string>

namespace {

LanguageTable& Table() {
    static LanguageTable table;
    return table;
}

// The text at the offset held in payload word index.
bool TextAt(ImageReader& reader, uint64_t index, const char** out, const char* what) {
    uint32_t offset = 0;
    return reader.PayloadWord(index, &offset, what) && reader.Text(offset, out, what);
}

// Needs both counts above zero, which Language_Load checks first. Identifier offsets start at word
// 3, followed by one block of entries + 2 words per language. With 2 languages and 3 entries, the
// blocks start at words 6 and 11 and the last word is 15.
bool ReadTable(ImageReader& reader, LanguageTable& table) {
    const auto languages = static_cast<uint64_t>(table.languageCount);
    const auto entries = static_cast<uint64_t>(table.entryCount);
    // Every word of the table must lie in the payload before anything is made for it.
    const uint64_t lastWord = 3 + entries + languages * (entries + 2) - 1;
    uint32_t unused = 0;
    // Stops a huge count from a damaged image before it can size the vectors below.
    if (!reader.PayloadWord(lastWord, &unused, "language table")) return false;
    table.entries.resize(entries);
    for (uint64_t e = 0; e < entries; ++e)
        if (!TextAt(reader, 3 + e, &table.entries[e], "entry identifier")) return false;
    table.languages.resize(languages);
    for (uint64_t i = 0; i < languages; ++i) {
        LanguageRecord& record = table.languages[i];
        const uint64_t start = 3 + entries + i * (entries + 2);
        // Names the language in the reader's context before its texts are read.
        reader.SetContext("language " + std::to_string(i));
        if (!TextAt(reader, start, &record.first, "first language text") ||
            !TextAt(reader, start + 1, &record.second, "second language text"))
            return false;
        record.texts.resize(entries);
        for (uint64_t e = 0; e < entries; ++e)
            if (!TextAt(reader, start + 2 + e, &record.texts[e], "entry text")) return false;
    }
    return true;
}

}  // namespace

void Language_Reset() {
    // Assigns into the same object, so references from Language_Table stay valid but see the
    // emptied contents.
    Table() = LanguageTable{};
}

const LanguageTable& Language_Table() {
    return Table();
}

bool Language_Load(ImageSpan image, size_t payloadOffset, size_t payloadSize, std::string* error) {
    Language_Reset();
    LanguageTable& table = Table();
    ImageReader reader(image, payloadOffset, payloadSize, "LANG");
    uint32_t languages = 0;
    uint32_t entries = 0;
    if (!reader.PayloadWord(1, &languages, "language count") || !reader.PayloadWord(2, &entries, "entry count")) {
        if (error != nullptr) *error = reader.Error();
        return false;
    }
    table.languageCount = static_cast<int32_t>(languages);
    table.entryCount = static_cast<int32_t>(entries);
    // A count of 0x80000000 or more turns negative in the cast and, like zero, gives an empty
    // table and success.
    if (table.languageCount <= 0 || table.entryCount <= 0) {
        Language_Reset();
        return true;
    }
    if (!ReadTable(reader, table)) {
        if (error != nullptr) *error = reader.Error();
        Language_Reset();
        return false;
    }
    table.current = 0;
    return true;
}
