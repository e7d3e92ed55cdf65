// Encoder of the language chunk (LANG): an unread word, the language and entry counts,
// the entry identifiers, then per language its two naming texts and one text per entry.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "datafile/image_builder.h"

namespace datafile {

struct LangLanguage {
    std::optional<std::string> first;
    std::optional<std::string> second;
    std::vector<std::optional<std::string>> texts;  // one per entry; absent: offset 0
};

struct LangChunk {
    uint32_t unused = 0;
    std::vector<std::optional<std::string>> entries;
    std::vector<LangLanguage> languages;
    // When set, written as the counts instead of the real ones (damaged fixtures).
    std::optional<uint32_t> languageCountWord;
    std::optional<uint32_t> entryCountWord;
};

// Append a LANG chunk.
ChunkWriter& Lang_Encode(ImageBuilder& builder, const LangChunk& lang);

}  // namespace datafile
