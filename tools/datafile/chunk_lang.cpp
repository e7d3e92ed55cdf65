/*
 * Appends the language chunk in one pass: both counts, the entry identifiers, then one inline
 * block per language.
 */
#include "datafile/chunk_lang.h"

namespace datafile {

ChunkWriter& Lang_Encode(ImageBuilder& builder, const LangChunk& lang) {
    ChunkWriter& c = builder.AddChunk("LANG");
    c.U32(lang.unused);
    // An override changes only the count word; the strings below still follow the vectors.
    c.U32(lang.languageCountWord.value_or(static_cast<uint32_t>(lang.languages.size())));
    c.U32(lang.entryCountWord.value_or(static_cast<uint32_t>(lang.entries.size())));
    for (const auto& entry : lang.entries) c.Str(entry);
    for (const LangLanguage& language : lang.languages) {
        c.Str(language.first).Str(language.second);
        for (const auto& text : language.texts) c.Str(text);
    }
    return c;
}

}  // namespace datafile
