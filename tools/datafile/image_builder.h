// Builds a data-file image in memory: a "FORM" container of chunks whose payloads are written
// field by field, with file offsets given symbolically (labels, interned strings) and resolved
// in one final layout pass. Tests use it to make fixtures (including damaged ones through the
// escape hatches: raw chunks, wrong size words, patched bytes); mkdatafile uses it to write
// whole games. Nothing here knows the runner's reader: the layouts come from the chunk tables.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace datafile {

// Misuse of the builder (an unbound label, a label bound twice, a bad chunk identifier).
class BuildError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A named place in the image, bound to a position inside some chunk's payload; referring to
// it writes that place's file offset (counted from the start of the file).
struct Label {
    int32_t id = -1;
    // True once made by ImageBuilder::NewLabel.
    bool IsValid() const { return id >= 0; }
};

// What a 32-bit offset field holds: nothing (0), a fixed number, the file offset of a label
// (plus an addend), or the file offset of an interned string's first character.
class Target {
public:
    // The word 0 ("none").
    static Target None() { return Target(); }
    // A fixed word, written as given (for offsets that must point somewhere odd).
    static Target Absolute(uint32_t value);
    // The file offset of label plus addend.
    static Target At(Label label, int32_t addend = 0);
    // The file offset of the first character of text in the string table.
    static Target String(std::string text);
    // A string target for text, or None when text is absent.
    static Target OptionalString(const std::optional<std::string>& text);

    enum class Kind { None, Absolute, Label, String };
    Kind kind() const { return kind_; }
    uint32_t absolute() const { return absolute_; }
    Label label() const { return label_; }
    int32_t addend() const { return addend_; }
    const std::string& text() const { return text_; }

private:
    Kind kind_ = Kind::None;
    uint32_t absolute_ = 0;
    Label label_;
    int32_t addend_ = 0;
    std::string text_;
};

class ImageBuilder;

// The payload of one chunk under construction. Words are appended little-endian; offset fields
// are placeholders filled when the image is built.
class ChunkWriter {
public:
    // The four-letter identifier of the chunk.
    const std::string& Id() const { return id_; }
    // Bytes written so far (the payload size unless overridden).
    uint32_t Size() const { return static_cast<uint32_t>(bytes_.size()); }

    // Append fixed-size little-endian values.
    ChunkWriter& U8(uint8_t v);
    ChunkWriter& U16(uint16_t v);
    ChunkWriter& I16(int16_t v);
    ChunkWriter& U32(uint32_t v);
    ChunkWriter& I32(int32_t v);
    ChunkWriter& U64(uint64_t v);
    ChunkWriter& F32(float v);
    // Append raw bytes.
    ChunkWriter& Bytes(const std::vector<uint8_t>& bytes);
    ChunkWriter& Bytes(const uint8_t* data, size_t size);
    // Append count zero bytes.
    ChunkWriter& Zeros(size_t count);
    // Append zero bytes until the payload size is a multiple of alignment.
    ChunkWriter& Align(uint32_t alignment);

    // Append a u32 file-offset field that will hold target.
    ChunkWriter& Offset(const Target& target);
    // Append a u32 string reference (interning the text); writes 0 when text is absent.
    ChunkWriter& Str(const std::optional<std::string>& text);
    // Append an i32 holding (file offset of target) - (file offset of this field).
    ChunkWriter& Relative(Label target, int32_t addend = 0);
    // Append a list of entries: u32 count then one u32 offset per target.
    ChunkWriter& List(const std::vector<Target>& entries);

    // Bind label to the current end of the payload.
    ChunkWriter& Mark(Label label);
    // A new label bound to the current end of the payload.
    Label Here();

    // Overwrite bytes already written at payload position pos (before layout).
    ChunkWriter& PatchAt(uint32_t pos, const std::vector<uint8_t>& bytes);
    // Write this word as the chunk's size field instead of the real payload size.
    ChunkWriter& OverrideSizeWord(uint32_t sizeWord);

private:
    friend class ImageBuilder;
    struct Fixup {
        uint32_t pos = 0;
        Target target;
        bool relative = false;
    };
    ChunkWriter(ImageBuilder* owner, std::string id) : owner_(owner), id_(std::move(id)) {}

    ImageBuilder* owner_;
    std::string id_;
    std::vector<uint8_t> bytes_;
    std::vector<Fixup> fixups_;
    std::optional<uint32_t> sizeWord_;
};

// Places of the built image, for tests that want to look at or damage particular bytes.
struct ImageLayout {
    struct ChunkPlace {
        std::string id;
        uint32_t headerOffset = 0;   // file offset of the identifier
        uint32_t payloadOffset = 0;  // file offset of the first payload byte
        uint32_t payloadSize = 0;    // real payload size (not an overridden size word)
    };
    std::vector<ChunkPlace> chunks;
    // File offset of each bound label, by label id.
    std::map<int32_t, uint32_t> labels;
    // File offset of the first character of each interned string.
    std::map<std::string, uint32_t> strings;

    // The first chunk with this identifier, or null.
    const ChunkPlace* Find(std::string_view id) const;
};

class ImageBuilder {
public:
    ImageBuilder();
    ~ImageBuilder();
    ImageBuilder(const ImageBuilder&) = delete;
    ImageBuilder& operator=(const ImageBuilder&) = delete;

    // Append a chunk with a four-letter identifier; the reference stays valid for the builder's life.
    ChunkWriter& AddChunk(std::string_view id);
    // Append a chunk whose payload is exactly bytes (no fixups); the identifier may be any 4 bytes.
    ChunkWriter& AddRawChunk(std::string_view id, const std::vector<uint8_t>& bytes);
    // Place the STRG chunk (every interned string, in interning order) here. Without this call
    // the string table is appended as the last chunk when strings exist.
    void PlaceStrings();
    // Suppress the string table: references to strings still resolve (to 0), for damaged fixtures.
    void OmitStrings();

    // A new unbound label.
    Label NewLabel();
    // Intern text in the string table; returns its index there (the same text gives the same index).
    uint32_t Intern(std::string_view text);
    // The interned strings in table order.
    const std::vector<std::string>& Strings() const { return strings_; }

    // Replace the four leading bytes (default "FORM").
    void SetMagic(std::string_view magic);
    // Write this word at offset 4 instead of file size - 8.
    void OverrideFormSize(uint32_t sizeWord);
    // After layout, overwrite bytes at a file offset (applied in call order; may extend the file).
    void PatchFile(uint32_t fileOffset, const std::vector<uint8_t>& bytes);
    // Append bytes after the last chunk (trailing garbage, short chunk headers); the FORM size
    // word counts them unless overridden.
    void AppendTrailing(const std::vector<uint8_t>& bytes);
    // After layout, cut the file to this many bytes (the FORM size word is not recomputed).
    void TruncateTo(uint32_t size);

    // Lay out the chunks, resolve every reference and return the file's bytes. Throws BuildError
    // on a label that is referred to but never bound, or an offset beyond 4 GiB.
    std::vector<uint8_t> Build();
    // Places of the image made by the last Build.
    const ImageLayout& Layout() const { return layout_; }

private:
    friend class ChunkWriter;
    void BindLabel(Label label, ChunkWriter* chunk, uint32_t pos);
    void EmitStrings(ChunkWriter& strg);

    struct LabelPlace {
        ChunkWriter* chunk = nullptr;
        uint32_t pos = 0;
    };
    std::vector<std::unique_ptr<ChunkWriter>> chunks_;
    std::vector<LabelPlace> labels_;
    std::vector<std::string> strings_;
    std::map<std::string, uint32_t, std::less<>> stringIndex_;
    std::map<std::string, Label> stringRecords_;
    ChunkWriter* strgChunk_ = nullptr;
    bool omitStrings_ = false;
    std::string magic_ = "FORM";
    std::optional<uint32_t> formSize_;
    struct Patch {
        uint32_t offset;
        std::vector<uint8_t> bytes;
    };
    std::vector<Patch> patches_;
    std::vector<uint8_t> trailing_;
    std::optional<uint32_t> truncate_;
    ImageLayout layout_;
};

// Little-endian byte helpers for tests that write bytes by hand.
std::vector<uint8_t> LeU32(uint32_t v);
std::vector<uint8_t> LeU16(uint16_t v);

}  // namespace datafile
