// The language table of the data file's "LANG" chunk: entry identifiers and, per language,
// two texts naming the language and one text per entry, all pointing into the loaded
// image (null where the file gives offset 0). Kept with a current-language index for the
// whole run; nothing else in the runner reads it yet.
//
// Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "script/image_reader.h"

struct LanguageRecord {
    const char* first = nullptr;   // first language text
    const char* second = nullptr;  // second language text
    std::vector<const char*> texts;  // one per entry, in entry order
};

struct LanguageTable {
    int32_t languageCount = 0;
    int32_t entryCount = 0;
    int32_t current = -1;  // -1 without data
    std::vector<const char*> entries;  // entry identifiers
    std::vector<LanguageRecord> languages;
};

// Replaces the table from the "LANG" payload at payloadOffset (payloadSize bytes) of
// image. A language or entry count of 0 or less leaves an empty table (current -1, true);
// words or texts outside the image give false, the reader's message in *error and an
// empty table.
bool Language_Load(ImageSpan image, size_t payloadOffset, size_t payloadSize, std::string* error);
// Back to the state before any chunk: empty, current -1.
void Language_Reset();
// The table as loaded.
const LanguageTable& Language_Table();
