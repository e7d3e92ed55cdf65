#include "contentpack/content_text.h"

#include <algorithm>
#include <string>

namespace contentpack {

namespace {

struct TagKind {
    std::string_view opening;  // what the loader searches for
    int last;                  // the highest number the tag may carry
    std::string_view names;    // what the number names, for messages
};

constexpr TagKind kTags[] = {{"<EVENT", kLastEventFlag, "event flag"}, {"<ITEM", kLastItemId, "item id"}};

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// A short quote of the text from at, enough to find the tag in the source.
std::string Quote(std::string_view text, size_t at) {
    const size_t close = text.find('>', at);
    const size_t length = close == std::string_view::npos ? 16 : close - at + 1;
    return "\"" + std::string(text.substr(at, std::min<size_t>(length, 24))) + "\"";
}

// Empty when the tag opening at `at` is well formed.
std::string CheckTag(std::string_view text, size_t at, const TagKind& tag) {
    size_t i = at + tag.opening.size();
    const std::string form =
        "write \"" + std::string(tag.opening) + " n>\" with one blank and a whole number";
    if (i >= text.size() || text[i] != ' ') return "malformed tag " + Quote(text, at) + ": " + form;
    ++i;
    const size_t digits = i;
    while (i < text.size() && IsDigit(text[i]) && i - digits < 6) ++i;
    if (i == digits || i >= text.size() || text[i] != '>')
        return "malformed tag " + Quote(text, at) + ": " + form;
    const int n = std::stoi(std::string(text.substr(digits, i - digits)));
    if (n > tag.last)
        return "tag " + Quote(text, at) + " names " + std::string(tag.names) + " " + std::to_string(n) +
               ", outside 0 to " + std::to_string(tag.last);
    return {};
}

}  // namespace

bool ContentText_IsId(std::string_view id) {
    if (id.empty()) return false;
    for (const char c : id) {
        const bool ok = IsDigit(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
        if (!ok) return false;
    }
    return true;
}

std::string ContentText_BadTag(std::string_view text) {
    // Tags are checked in text order, so the message names the first bad one.
    for (size_t at = text.find('<'); at != std::string_view::npos; at = text.find('<', at + 1)) {
        for (const TagKind& tag : kTags) {
            if (text.substr(at, tag.opening.size()) != tag.opening) continue;
            std::string why = CheckTag(text, at, tag);
            if (!why.empty()) return why;
        }
    }
    return {};
}

std::string ContentText_AnyTag(std::string_view text) {
    for (const TagKind& tag : kTags) {
        const size_t at = text.find(tag.opening);
        if (at != std::string_view::npos) return Quote(text, at);
    }
    return {};
}

std::string ContentText_BadQuoting(std::string_view text) {
    if (text.find('"') != std::string_view::npos) return "a double quote";
    if (text.find('\\') != std::string_view::npos) return "a backslash";
    return {};
}

}  // namespace contentpack
