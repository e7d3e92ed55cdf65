/*
 * Emulates C-style file access on a byte vector. Opening loads the whole content, then reads,
 * writes and seeks work through one shared position, and nothing reaches the save area until
 * LoadSave_FClose hands the bytes over. Dropping the pointer without that call loses what was
 * written. LoadSave_FPuts writes through LoadSave_FWrite, which grows the vector, while reads
 * never change the bytes. The position may lie past the end, so code that indexes the bytes
 * compares it with the size first.
 */
#include "io/load_save_file.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "support/load_save.h"

// A file is at most what a 32-bit count can hold (the size handed to scripts).
constexpr int64_t MAX_FILE_BYTES = INT32_MAX;
// The longest number text LoadSave_ReadReal looks at.
constexpr size_t MAX_NUMBER_TEXT = 64 * 1024;

// Makes room for end bytes (zero-filled); false when end is beyond what a file may hold.
static bool EnsureSize(LoadSaveFile& file, int64_t end) {
    // The file never shrinks here, so an overwrite in the middle keeps the tail. With 4 bytes
    // held, writing 2 at position 10 passes end 12, and bytes 4 to 9 become zeros.
    if (end < 0 || end > MAX_FILE_BYTES) return false;
    if (static_cast<size_t>(end) > file.bytes.size()) file.bytes.resize(static_cast<size_t>(end));
    return true;
}

// The mode letters are searched anywhere in the string and combine. "w" does not read, so it
// starts empty and close replaces the old content; "r+" keeps what was read, or starts empty when
// nothing was found.
std::unique_ptr<LoadSaveFile> LoadSave_FOpen(const char* name, const char* mode) {
    if (name == nullptr || name[0] == '\0' || mode == nullptr) return nullptr;
    const bool textMode = std::strchr(mode, 't') != nullptr;
    const bool reads = std::strchr(mode, 'r') != nullptr || std::strchr(mode, 'a') != nullptr;
    const bool appends = std::strchr(mode, 'a') != nullptr;
    const bool writes = std::strchr(mode, 'w') != nullptr || appends || std::strchr(mode, '+') != nullptr;
    std::unique_ptr<LoadSaveFile> file;
    if (reads) {
        int32_t size = 0;
        LoadSaveBlock block = LoadSave_ReadBundleFile(name, &size);
        if (block == nullptr) block = LoadSave_ReadSaveFile(name, &size);
        if (block != nullptr) {
            file = std::make_unique<LoadSaveFile>();
            file->bytes.assign(block.get(), block.get() + size);
            file->used = size;
            // The size test keeps the comparison inside the block. Only the position skips the
            // mark: it stays in the bytes, so "rt+" writes it back on close.
            if (textMode && size > 2 && std::memcmp(block.get(), "\xEF\xBB\xBF", 3) == 0) file->position = 3;
        }
    }
    if (writes) {
        if (file == nullptr) {
            file = std::make_unique<LoadSaveFile>();
        } else if (appends) {
            file->position = static_cast<int64_t>(file->bytes.size());
        }
        // Keeps used within the bytes held, as close passes it on as the length to write from that
        // buffer.
        file->used = std::min(std::max(file->used, file->position), static_cast<int64_t>(file->bytes.size()));
        file->name = name;
        file->writes = true;
    }
    // Only recorded: line feeds are converted by LoadSave_FPuts whether or not this is set.
    if (file != nullptr) file->text = textMode;
    return file;
}

std::unique_ptr<LoadSaveFile> LoadSave_FOpenMemory(const void* data, size_t size) {
    if (size > static_cast<size_t>(MAX_FILE_BYTES) || (data == nullptr && size > 0)) return nullptr;
    auto file = std::make_unique<LoadSaveFile>();
    const auto* bytes = static_cast<const unsigned char*>(data);
    file->bytes.assign(bytes, bytes + size);
    file->used = static_cast<int64_t>(size);
    return file;
}

// Takes ownership, so the file is freed on each return path. The writes flag is tested here and
// not in LoadSave_FWrite: bytes written to a file opened with "r" alone change memory and are then
// dropped.
bool LoadSave_FClose(std::unique_ptr<LoadSaveFile> file) {
    if (file == nullptr || !file->writes || file->name.empty()) return true;
    const int64_t used = std::min(file->used, static_cast<int64_t>(file->bytes.size()));
    return LoadSave_WriteSaveFile(file->name.c_str(), file->bytes.data(), used);
}

int LoadSave_FGetC(LoadSaveFile& file) {
    const int64_t at = file.position;
    if (at < MAX_FILE_BYTES) ++file.position;
    if (at < 0 || at >= static_cast<int64_t>(file.bytes.size())) return -1;
    return file.bytes[static_cast<size_t>(at)];
}

// All or nothing: the full n bytes or 0. memory must not point into this file's own bytes, because
// growing may move them before the copy.
int64_t LoadSave_FWrite(LoadSaveFile& file, const void* memory, size_t size, size_t count) {
    if (memory == nullptr || size == 0 || count == 0) return 0;
    // Dividing first keeps size * count from overflowing.
    if (count > static_cast<size_t>(MAX_FILE_BYTES) / size) return 0;
    const int64_t n = static_cast<int64_t>(size * count);
    const int64_t end = file.position + n;
    if (!EnsureSize(file, end)) return 0;
    std::memcpy(file.bytes.data() + file.position, memory, static_cast<size_t>(n));
    file.position = end;
    file.used = std::max(file.used, end);
    return n;
}

// For "a\nb\r\n" the first feed gains a carriage return and the second already has one, so 6 bytes
// are written for 5 given. The result counts the added ones.
int64_t LoadSave_FPuts(LoadSaveFile& file, const char* text) {
    if (text == nullptr) return 0;
    const std::string_view all(text);
    // Copied in runs between the line feeds that need a carriage return; a text without
    // any (the usual one) is written as it is, without a copy.
    std::string out;
    size_t run = 0;  // start of the bytes not yet copied
    for (size_t feed = all.find('\n'); feed != std::string_view::npos; feed = all.find('\n', feed + 1)) {
        if (feed > 0 && all[feed - 1] == '\r') continue;
        if (out.empty()) out.reserve(all.size() + all.size() / 8 + 1);
        out.append(all.data() + run, feed - run);
        out.push_back('\r');
        run = feed;  // the feed itself starts the next run
    }
    // An empty out means no feed needed converting, since each converted one pushes at least a
    // carriage return.
    if (out.empty()) return LoadSave_FWrite(file, all.data(), 1, all.size());
    out.append(all.data() + run, all.size() - run);
    return LoadSave_FWrite(file, out.data(), 1, out.size());
}

std::string_view LoadSave_FGetLine(LoadSaveFile& file) {
    const int64_t size = static_cast<int64_t>(file.bytes.size());
    const int64_t at = file.position;
    if (at < 0 || at >= size) {
        (void)LoadSave_FGetC(file);  // the read that meets the end moves on all the same
        return {};
    }
    const char* begin = reinterpret_cast<const char*>(file.bytes.data()) + at;
    const void* feed = std::memchr(begin, '\n', static_cast<size_t>(size - at));
    const int64_t length = feed != nullptr ? static_cast<const char*>(feed) - begin + 1 : size - at;
    file.position = at + length;
    // Mimics the failed read a byte loop would make: "ab" without a feed leaves position 3 in a
    // 2-byte file. A last line that ends in a feed stops exactly at the size.
    if (feed == nullptr) (void)LoadSave_FGetC(file);
    return {begin, static_cast<size_t>(length)};
}

int64_t LoadSave_FRead(LoadSaveFile& file, void* memory, size_t size, size_t count) {
    if (memory == nullptr || size == 0 || count == 0) return 0;
    // Negative when the position lies past the end, hence the test for <= 0. Unlike
    // LoadSave_FGetC, a read at the end leaves the position alone.
    const int64_t available = static_cast<int64_t>(file.bytes.size()) - file.position;
    if (available <= 0) return 0;
    const int64_t wanted = count > static_cast<size_t>(MAX_FILE_BYTES) / size
                               ? MAX_FILE_BYTES
                               : static_cast<int64_t>(size * count);
    const int64_t n = std::min(available, wanted);
    std::memcpy(memory, file.bytes.data() + file.position, static_cast<size_t>(n));
    file.position += n;
    return n;
}

int64_t LoadSave_FSeek(LoadSaveFile& file, int64_t offset, int whence) {
    const int64_t size = static_cast<int64_t>(file.bytes.size());
    switch (whence) {
        case 0:
            file.position = std::clamp<int64_t>(offset, 0, MAX_FILE_BYTES);
            break;
        case 1:
            file.position = std::clamp<int64_t>(file.position + offset, 0, MAX_FILE_BYTES);
            break;
        case 2:
            // The offset counts backwards from the end: with 100 bytes, 10 gives position 90, and
            // a negative offset gives 100.
            file.position = size - std::clamp<int64_t>(offset, 0, size);
            break;
        default:
            break;
    }
    return file.position;
}

int64_t LoadSave_FTell(const LoadSaveFile& file) {
    return file.position;
}

// Already true once the last byte has been read, whereas C's feof waits for a read to fail.
bool LoadSave_FEOF(const LoadSaveFile& file) {
    return file.position >= static_cast<int64_t>(file.bytes.size());
}

bool LoadSave_IsEOLN(const LoadSaveFile& file) {
    // Must come first, as it guards the index below.
    if (LoadSave_FEOF(file)) return true;
    const unsigned char byte = file.bytes[static_cast<size_t>(file.position)];
    return byte == '\r' || byte == '\n';
}

// isspace in the C locale, whatever the process locale.
static bool IsSpace(unsigned char c) {
    // The range '\t' to '\r' includes line feeds, so LoadSave_ReadReal looks for its number across
    // line ends.
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// Bytes that may belong to a number strtod reads (digits, signs, points, exponents, hex
// digits and prefixes, "inf", "infinity", "nan" and "nan(...)").
static bool MayBeNumberByte(unsigned char c) {
    // Deliberately too wide: it only limits what is copied, and strtod decides where the number
    // stops.
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '+' ||
           c == '-' || c == '.' || c == '(' || c == ')' || c == '_';
}

// From position 0 in "  12.5kg" the spaces are skipped, "12.5kg" is copied and strtod takes 4
// characters. The position becomes 6 and 4 is returned, without the spaces.
int64_t LoadSave_ReadReal(LoadSaveFile& file, double* value) {
    *value = 0.0;
    const size_t size = file.bytes.size();
    size_t at = static_cast<size_t>(std::max<int64_t>(file.position, 0));
    while (at < size && IsSpace(file.bytes[at])) ++at;
    file.position = std::max<int64_t>(file.position, static_cast<int64_t>(at));
    // Only a copy of the bytes up to the file's end is parsed, so strtod never reads past it.
    size_t end = at;
    while (end < size && end - at < MAX_NUMBER_TEXT && MayBeNumberByte(file.bytes[end])) ++end;
    if (end == at) return 0;
    const std::string candidate(reinterpret_cast<const char*>(file.bytes.data() + at), end - at);
    char* stop = nullptr;
    const double parsed = std::strtod(candidate.c_str(), &stop);
    const int64_t used = stop - candidate.c_str();
    // Text such as "kg" passes the byte filter but holds no number. The position stays on the 'k',
    // so a repeated call makes no progress.
    if (used <= 0) return 0;
    *value = parsed;
    file.position = static_cast<int64_t>(at) + used;
    return used;
}
