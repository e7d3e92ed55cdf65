#include "code/code_locals.h"

#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <utility>

namespace {

// The table of the run.
std::vector<CodeLocalsEntry>& Table() {
    static std::vector<CodeLocalsEntry> table;
    return table;
}

// Reads u32s from the block, never past its end; the first failure leaves a message.
class BlockReader {
public:
    BlockReader(std::span<const uint8_t> image, size_t offset, size_t size)
        : image_(image), block_(image.subspan(offset, size)), blockOffset_(offset) {}

    // Bytes left in the block.
    size_t Remaining() const { return block_.size() - pos_; }

    // The next u32; false (message set) when the block ends first.
    bool ReadU32(uint32_t* out, const char* what) {
        if (Remaining() < 4) return Fail("code locals: block ends inside %s", what);
        const uint8_t* b = block_.data() + pos_;
        *out = uint32_t{b[0]} | uint32_t{b[1]} << 8 | uint32_t{b[2]} << 16 | uint32_t{b[3]} << 24;
        pos_ += 4;
        return true;
    }

    // The text a string reference names: absent for 0, else the NUL-terminated text at
    // that offset of the image; false (message set) when it does not lie inside the image.
    bool ReadText(uint32_t reference, std::optional<std::string>* out, const char* what) {
        if (reference == 0) {
            out->reset();
            return true;
        }
        if (reference >= image_.size())
            return Fail("code locals: %s refers to offset %" PRIu32 " outside the data (%zu bytes)", what,
                        reference, image_.size());
        const auto* text = reinterpret_cast<const char*>(image_.data() + reference);
        const size_t room = image_.size() - reference;
        const void* end = std::memchr(text, '\0', room);
        if (end == nullptr)
            return Fail("code locals: %s at offset %" PRIu32 " is not terminated inside the data", what,
                        reference);
        out->emplace(text, static_cast<const char*>(end) - text);
        return true;
    }

    // Whether the block holds count records of recordSize bytes; message set when not.
    bool Holds(uint64_t count, uint64_t recordSize, const char* what) {
        if (count <= Remaining() / recordSize) return true;
        return Fail("code locals: %s count %" PRIu64 " does not fit the %zu bytes left of the block", what,
                    count, Remaining());
    }

    [[gnu::format(printf, 2, 3)]] bool Fail(const char* format, ...) {
        char text[256];
        va_list args;
        va_start(args, format);
        std::vsnprintf(text, sizeof text, format, args);
        va_end(args);
        message_ = text;
        message_ += " (at offset " + std::to_string(blockOffset_ + pos_) + " of the data)";
        return false;
    }
    const std::string& Message() const { return message_; }

private:
    std::span<const uint8_t> image_;
    std::span<const uint8_t> block_;
    size_t blockOffset_;
    size_t pos_ = 0;
    std::string message_;
};

// Reads one code's entry; false (message set) on damage.
bool ReadEntry(BlockReader& reader, CodeLocalsEntry* entry) {
    uint32_t localCount = 0;
    uint32_t nameReference = 0;
    if (!reader.ReadU32(&localCount, "a code's local count") ||
        !reader.ReadU32(&nameReference, "a code's name reference") ||
        !reader.ReadText(nameReference, &entry->name, "a code name"))
        return false;
    // Checked before anything is reserved, so a damaged count cannot ask for gigabytes.
    if (!reader.Holds(localCount, 8, "local")) return false;
    entry->locals.resize(localCount);
    for (auto& local : entry->locals) {
        uint32_t unused = 0;
        uint32_t reference = 0;
        if (!reader.ReadU32(&unused, "a local's record") || !reader.ReadU32(&reference, "a local's record") ||
            !reader.ReadText(reference, &local, "a local name"))
            return false;
    }
    return true;
}

}  // namespace

bool CodeLocals_Load(std::span<const uint8_t> image, size_t blockOffset, size_t blockSize,
                     std::string* error) {
    if (blockOffset > image.size() || blockSize > image.size() - blockOffset) {
        if (error != nullptr)
            *error = "code locals: block of " + std::to_string(blockSize) + " bytes at offset " +
                     std::to_string(blockOffset) + " lies outside the data (" + std::to_string(image.size()) +
                     " bytes)";
        return false;
    }
    BlockReader reader(image, blockOffset, blockSize);
    uint32_t codeCount = 0;
    std::vector<CodeLocalsEntry> entries;
    bool ok = reader.ReadU32(&codeCount, "the code count") && reader.Holds(codeCount, 8, "code");
    if (ok) entries.resize(codeCount);
    for (size_t i = 0; ok && i < entries.size(); ++i) ok = ReadEntry(reader, &entries[i]);
    if (!ok) {
        if (error != nullptr) *error = reader.Message();
        return false;
    }
    Table() = std::move(entries);
    return true;
}

int32_t CodeLocals_GetCount() {
    return static_cast<int32_t>(Table().size());
}

const CodeLocalsEntry* CodeLocals_Get(int32_t index) {
    const std::vector<CodeLocalsEntry>& table = Table();
    return index >= 0 && static_cast<size_t>(index) < table.size() ? &table[index] : nullptr;
}
