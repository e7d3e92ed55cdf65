// Reading a packed content file back for the tests, written from the file's format and not
// from the packer's code, so the two cannot share a mistake: the first line, its letters
// swapped back through the two alphabets (each letter at position i of the coded alphabet
// becomes the letter at position i of the plain one), base64 decoded, JSON parsed.
#pragma once

#include <json-c/json.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>

#include "content_alphabet.h"

namespace contenttest {

struct JsonDeleter {
    void operator()(json_object* o) const { json_object_put(o); }
};
using JsonPtr = std::unique_ptr<json_object, JsonDeleter>;

inline std::string ReadBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The text the game descrambles: everything up to the first line break.
inline std::string FirstLine(const std::string& file) {
    return file.substr(0, file.find_first_of("\r\n"));
}

// Letters through the alphabets; every other character unchanged.
inline std::string Descramble(const std::string& text) {
    std::string out = text;
    for (char& c : out)
        for (size_t i = 0; i < kContentAlphabetSize; ++i)
            if (c == kContentCodedAlphabet[i]) {
                c = kContentPlainAlphabet[i];
                break;
            }
    return out;
}

// Standard base64 with "=" padding; nothing for a character outside the alphabet or a
// length that is not a multiple of four.
inline std::optional<std::string> Base64Decode(const std::string& text) {
    if (text.size() % 4 != 0) return std::nullopt;
    const auto value = [](char c) -> int {
        if (c >= 'A' && c <= 'Z') return c - 'A';
        if (c >= 'a' && c <= 'z') return c - 'a' + 26;
        if (c >= '0' && c <= '9') return c - '0' + 52;
        if (c == '+') return 62;
        if (c == '/') return 63;
        return -1;
    };
    std::string out;
    for (size_t i = 0; i < text.size(); i += 4) {
        const bool last = i + 4 == text.size();
        const int pad = last ? (text[i + 3] == '=') + (text[i + 2] == '=') : 0;
        uint32_t group = 0;
        for (size_t k = 0; k < 4; ++k) {
            const int v = k >= 4 - static_cast<size_t>(pad) ? 0 : value(text[i + k]);
            if (v < 0) return std::nullopt;
            group = group << 6 | static_cast<uint32_t>(v);
        }
        out += static_cast<char>(group >> 16);
        if (pad < 2) out += static_cast<char>(group >> 8 & 0xFF);
        if (pad < 1) out += static_cast<char>(group & 0xFF);
    }
    return out;
}

// The payload of a packed file's text (the JSON text), or nothing when it does not decode.
inline std::optional<std::string> DecodePayload(const std::string& file) {
    return Base64Decode(Descramble(FirstLine(file)));
}

inline JsonPtr ParseJson(const std::string& text) {
    return JsonPtr(json_tokener_parse(text.c_str()));
}

}  // namespace contenttest
