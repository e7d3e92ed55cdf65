// Fuzz target for the LANG chunk reader: the input is the chunk's payload inside a small
// image, so the text offsets it holds are file offsets of the image. A refused payload
// must leave an empty table; a read one must hold as many identifiers and records as its
// counts say, every text inside the image. Any broken invariant ends the run (abort). The
// replay test in tests/language runs LangFuzz_Run over fuzz/corpus/lang.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_chunk_image.h"
#include "fuzz_support.h"
#include "language/language_manager.h"

namespace lang_fuzz {

// Paths of LangFuzz_Run that an input reached.
enum LangFuzzPath : unsigned {
    kLangFuzzLoaded = 1,   // a table with data was read
    kLangFuzzRefused = 2,  // the chunk was refused, the table left empty
    kLangFuzzEmpty = 4,    // a count of 0 or less left an empty table
    kLangFuzzNull = 8,     // a text of offset 0 was read as null
};

namespace {

constexpr size_t kFuzzMaxInput = 1 << 16;

void Require(bool condition) {
    if (!condition) std::abort();
}

// True for null; else the text must lie inside the image with its zero.
bool Sound(const std::vector<uint8_t>& image, const char* text, unsigned* reached) {
    if (text == nullptr) {
        *reached |= kLangFuzzNull;
        return true;
    }
    const auto* p = reinterpret_cast<const uint8_t*>(text);
    const uint8_t* end = image.data() + image.size();
    return p >= image.data() && p < end && std::memchr(p, 0, static_cast<size_t>(end - p)) != nullptr;
}

bool IsEmpty(const LanguageTable& t) {
    return t.current == -1 && t.languageCount == 0 && t.entryCount == 0 && t.entries.empty() && t.languages.empty();
}

}  // namespace

// Reads the input as a LANG payload; returns the LangFuzzPath bits reached.
unsigned LangFuzz_Run(const uint8_t* data, size_t size) {
    if ((data == nullptr && size > 0) || size > kFuzzMaxInput) return 0;
    const std::vector<uint8_t> image = FuzzChunkImage("LANG", data, size);
    std::string error;
    unsigned reached = 0;
    if (!Language_Load(ImageSpan{image.data(), image.size()}, kFuzzChunkHeaderSize, size, &error)) {
        Require(IsEmpty(Language_Table()) && error.find("LANG") != std::string::npos);
        reached = kLangFuzzRefused;
    } else if (Language_Table().current == -1) {
        Require(IsEmpty(Language_Table()));
        reached = kLangFuzzEmpty;
    } else {
        reached = kLangFuzzLoaded;
        const LanguageTable& t = Language_Table();
        Require(t.current == 0 && t.languageCount > 0 && t.entryCount > 0);
        Require(t.entries.size() == static_cast<size_t>(t.entryCount));
        Require(t.languages.size() == static_cast<size_t>(t.languageCount));
        for (const char* e : t.entries) Require(Sound(image, e, &reached));
        for (const LanguageRecord& r : t.languages) {
            Require(Sound(image, r.first, &reached) && Sound(image, r.second, &reached));
            Require(r.texts.size() == t.entries.size());
            for (const char* text : r.texts) Require(Sound(image, text, &reached));
        }
    }
    Language_Reset();
    return reached;
}

#ifndef LANG_FUZZ_NO_ENTRY
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzSupport_RunQuietly([&] { LangFuzz_Run(data, size); });
    return 0;
}
#endif

}  // namespace lang_fuzz
