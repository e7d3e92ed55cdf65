/*
 * Packs a content source folder into one line of letter-swapped base64 and puts such text on disk.
 * ContentPack_Build takes the payload from ContentSource_ReadPayload, checks its size and hands it
 * to ContentPack_Encode; a ContentError thrown on the way becomes a false return with a message.
 * ContentPack_Write is a separate step that takes finished text and swaps it into place by a
 * rename.
 */
#include "contentpack/content_pack.h"

#include <cstdint>
#include <fstream>

#include "content_alphabet.h"
#include "contentpack/content_json.h"
#include "contentpack/content_source.h"

namespace contentpack {

namespace {

constexpr char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string Base64(const std::string& bytes) {
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        // The casts keep a byte of 0x80 or more from being sign-extended over its neighbours.
        // "Man" gives 0x4D616E, cut into 19, 22, 5 and 46: "TWFu".
        const uint32_t v = static_cast<uint8_t>(bytes[i]) << 16 | static_cast<uint8_t>(bytes[i + 1]) << 8 |
                           static_cast<uint8_t>(bytes[i + 2]);
        for (int shift = 18; shift >= 0; shift -= 6) out += kBase64[(v >> shift) & 63];
    }
    // Zero to two bytes remain: one gives two letters and "==", two give three letters and "=".
    const size_t rest = bytes.size() - i;
    if (rest > 0) {
        uint32_t v = static_cast<uint8_t>(bytes[i]) << 16;
        if (rest == 2) v |= static_cast<uint8_t>(bytes[i + 1]) << 8;
        out += kBase64[(v >> 18) & 63];
        out += kBase64[(v >> 12) & 63];
        out += rest == 2 ? kBase64[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

}  // namespace

std::string ContentPack_Encode(const std::string& payload) {
    // The game turns each letter at position i of the coded alphabet into the letter at
    // position i of the plain one; the packer goes the other way.
    char swap[256];
    // Starting from identity lets characters that the plain alphabet does not list pass unchanged.
    for (int c = 0; c < 256; ++c) swap[c] = static_cast<char>(c);
    for (size_t i = 0; i < kContentAlphabetSize; ++i)
        swap[static_cast<uint8_t>(kContentPlainAlphabet[i])] = kContentCodedAlphabet[i];
    std::string text = Base64(payload);
    for (char& c : text) c = swap[static_cast<uint8_t>(c)];
    return text;
}

bool ContentPack_Build(const std::filesystem::path& source, std::string* packed, std::string* error) {
    std::string payload;
    try {
        payload = ContentSource_ReadPayload(source);
    } catch (const ContentError& e) {
        *error = e.what();
        return false;
    }
    // The limit counts payload bytes before base64; exactly 262144 still passes and becomes 349528
    // characters.
    if (payload.size() > kMaxPayloadBytes) {
        *error = "the content's payload is " + std::to_string(payload.size()) +
                 " bytes, above the limit of " + std::to_string(kMaxPayloadBytes) + " (256 KiB)";
        return false;
    }
    *packed = ContentPack_Encode(payload);
    return true;
}

bool ContentPack_CheckName(const std::string& name, std::string* error) {
    if (!name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
        name.find('\0') == std::string::npos)
        return true;
    *error = "the file name \"" + name + "\" would leave the output folder; give a plain file name";
    return false;
}

bool ContentPack_Write(const std::filesystem::path& folder, const std::string& name, const std::string& text,
                       std::string* error) {
    namespace fs = std::filesystem;
    if (!ContentPack_CheckName(name, error)) return false;
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) {
        *error = "cannot create the folder " + folder.string() + ": " + ec.message();
        return false;
    }
    // The temporary file lies in the target's own folder, so the rename stays within one file
    // system.
    const fs::path target = folder / name, temporary = folder / ("." + name + ".part");
    // Clears a leftover of an earlier run; a missing file is no error, and ec is set anew by the
    // rename.
    fs::remove(temporary, ec);
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        // Flushing here brings out a write error, such as a full disk, while the old target is
        // still untouched.
        if (!out.flush()) {
            *error = "cannot write " + temporary.string();
            return false;
        }
    }
    fs::rename(temporary, target, ec);
    // The message is built first because the remove below overwrites ec.
    if (ec) {
        *error = "cannot write " + target.string() + ": " + ec.message();
        fs::remove(temporary, ec);
        return false;
    }
    return true;
}

}  // namespace contentpack
