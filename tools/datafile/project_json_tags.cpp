/*
 * Turns the project's JSON lists of tags and translated texts into chunk structures, stopping at
 * the first entry whose shape, range or text count is wrong.
 */
#include "datafile/project_json_tags.h"

#include <algorithm>
#include <string>

namespace datafile {

static std::vector<std::string> Texts(const Node& n) {
    std::vector<std::string> texts;
    for (const Node& e : n.Elements()) texts.push_back(e.Text());
    return texts;
}

TagsChunk ProjectTags_Read(const Node& n) {
    TagsChunk chunk;
    for (const Node& e : n.Elements()) {
        e.ExpectObject({"type", "index", "tags"});
        const auto type = static_cast<uint32_t>(e.Require("type").Integer(0, 255));
        // The index is held to 24 bits because the type takes the top byte of the joined word:
        // type 1 with index 5 becomes 0x01000005.
        const auto index = static_cast<uint32_t>(e.Require("index").Integer(0, 0xFFFFFF));
        TagAssetEntry entry{(type << 24) | index, Texts(e.Require("tags"))};
        // Has to run before entry is moved away below. Assets tagged "a", "b" and then "b", "c"
        // give the list a, b, c, while the entries keep their own tags as written.
        for (const std::string& tag : entry.tags)
            if (std::find(chunk.tags.begin(), chunk.tags.end(), tag) == chunk.tags.end()) chunk.tags.push_back(tag);
        chunk.assets.push_back(std::move(entry));
    }
    return chunk;
}

LangChunk ProjectLanguages_Read(const Node& n) {
    n.ExpectObject({"entries", "languages"});
    LangChunk chunk;
    for (const std::string& id : Texts(n.Require("entries"))) chunk.entries.emplace_back(id);
    if (auto languages = n.Get("languages")) {
        for (const Node& l : languages->Elements()) {
            l.ExpectObject({"first", "second", "texts"});
            LangLanguage language;
            language.first = l.Require("first").Text();
            language.second = l.Require("second").Text();
            const Node texts = l.Require("texts");
            for (const std::string& text : Texts(texts)) language.texts.emplace_back(text);
            // Texts pair with entries by position alone, so the counts must agree, and the entries
            // have to be filled before this test.
            if (language.texts.size() != chunk.entries.size())
                texts.Fail("a language needs one text per entry (" + std::to_string(chunk.entries.size()) + ")");
            chunk.languages.push_back(std::move(language));
        }
    }
    return chunk;
}

}  // namespace datafile
