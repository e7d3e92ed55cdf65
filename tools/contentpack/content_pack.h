// The packed content file "data_external": the payload (compact JSON) as base64 text on one
// line, with its letters swapped through the two content alphabets (game/content_alphabet.h).
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

namespace contentpack {

// The largest payload packed: the game decodes the whole file at once at every start, and
// the content is far below this, so a larger one is a mistake in the source.
constexpr size_t kMaxPayloadBytes = 256 * 1024;

// The file name the game reads beside its data file.
inline constexpr char kContentFileName[] = "data_external";

// The packed text of payload: base64, then every letter through the inverse substitution.
std::string ContentPack_Encode(const std::string& payload);

// Reads the source folder and packs it; false with *error (naming file and record) when the
// content is faulty or its payload is larger than kMaxPayloadBytes.
bool ContentPack_Build(const std::filesystem::path& source, std::string* packed, std::string* error);

// True when name is one plain file name, which puts a file directly in its folder: not empty,
// not "." or "..", without "/". False with *error otherwise.
bool ContentPack_CheckName(const std::string& name, std::string* error);

// Writes text as folder/name, creating folder when needed; a name that is not plain is
// refused. The file is
// written under a temporary name and then renamed, so a link standing at folder/name is
// replaced, never followed.
bool ContentPack_Write(const std::filesystem::path& folder, const std::string& name, const std::string& text,
                       std::string* error);

}  // namespace contentpack
