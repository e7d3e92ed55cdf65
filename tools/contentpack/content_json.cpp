#include "contentpack/content_json.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <set>
#include <string_view>
#include <vector>

namespace contentpack {

namespace {

// A content source is a hand-written text file; anything near this size is a mistake.
constexpr std::uintmax_t kMaxSourceBytes = 16u << 20;

int LineAt(const std::string& text, size_t offset) {
    offset = std::min(offset, text.size());
    return 1 + static_cast<int>(
                   std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(offset), '\n'));
}

// The offset of the first key that stands twice in one object of text, a JSON text the parser
// has accepted; npos when there is none. The parser keeps the last of two equal keys without a
// word, so a copied record whose id was not changed would silently replace the first.
size_t FirstRepeatedKey(const std::string& text) {
    struct Level {
        bool object;
        std::set<std::string_view> keys;
    };
    std::vector<Level> levels;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '{' || c == '[') {
            levels.push_back(Level{c == '{', {}});
        } else if (c == '}' || c == ']') {
            if (!levels.empty()) levels.pop_back();
        } else if (c == '"') {
            const size_t start = i;
            for (++i; i < text.size() && text[i] != '"'; ++i)
                if (text[i] == '\\') ++i;
            const size_t next = text.find_first_not_of(" \t\r\n", i + 1);
            const bool isKey =
                !levels.empty() && levels.back().object && next != std::string::npos && text[next] == ':';
            if (isKey &&
                !levels.back().keys.insert(std::string_view(text).substr(start, i - start + 1)).second)
                return start;
        }
    }
    return std::string::npos;
}

}  // namespace

JsonPtr Json_ReadFile(const std::filesystem::path& path, const std::string& name) {
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    if (ec || !std::filesystem::is_regular_file(path, ec))
        throw ContentError(name + ": cannot read the file");
    if (size > kMaxSourceBytes) throw ContentError(name + ": the file is larger than 16 MiB");
    std::ifstream in(path, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in && !in.eof()) throw ContentError(name + ": cannot read the file");

    std::unique_ptr<json_tokener, void (*)(json_tokener*)> tok(json_tokener_new(), json_tokener_free);
    json_tokener_set_flags(tok.get(), JSON_TOKENER_STRICT | JSON_TOKENER_VALIDATE_UTF8);
    JsonPtr value(json_tokener_parse_ex(tok.get(), text.data(), static_cast<int>(text.size())));
    const json_tokener_error err = json_tokener_get_error(tok.get());
    const size_t end = json_tokener_get_parse_end(tok.get());
    if (err != json_tokener_success || !value) {
        // An unfinished value (the text ended inside it) is reported at the end of the file.
        const std::string why =
            err == json_tokener_continue ? "the text ends inside a value" : json_tokener_error_desc(err);
        throw ContentError(name + ": line " + std::to_string(LineAt(text, end)) + ": " + why);
    }
    const size_t rest = text.find_first_not_of(" \t\r\n", end);
    if (rest != std::string::npos)
        throw ContentError(name + ": line " + std::to_string(LineAt(text, rest)) +
                           ": text after the JSON value");
    const size_t repeated = FirstRepeatedKey(text);
    if (repeated != std::string::npos) {
        const size_t close = text.find('"', repeated + 1);
        throw ContentError(name + ": line " + std::to_string(LineAt(text, repeated)) + ": the key " +
                           text.substr(repeated, close - repeated + 1) +
                           " stands twice in one object; the second would replace the first");
    }
    return value;
}

std::string Json_Compact(json_object* value) {
    return json_object_to_json_string_ext(value, JSON_C_TO_STRING_PLAIN | JSON_C_TO_STRING_NOSLASHESCAPE);
}

}  // namespace contentpack
