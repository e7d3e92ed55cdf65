/*
 * Assembles a chunked image in two phases. While chunks are being written, each offset field is
 * appended as a zero word and remembered as a fixup, because the final positions aren't known yet.
 * Build then fills the string table, gives each chunk its file position, turns labels and strings
 * into file offsets and writes them over the placeholders. Labels and strings belong to the
 * builder, so a field in one chunk can refer to a place in another, even one written later.
 * Patches and truncation come last and act on the finished bytes.
 */
#include "datafile/image_builder.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace datafile {

// Overwrites four bytes that must already exist; AppendLe is the one that grows the buffer.
static void PutU32(std::vector<uint8_t>& out, size_t pos, uint32_t v) {
    for (int i = 0; i < 4; ++i) out[pos + i] = static_cast<uint8_t>(v >> (8 * i));
}

static void AppendLe(std::vector<uint8_t>& out, uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// Build counts every chunk header as 8 bytes, identifier plus size word, so any other length would
// shift all later offsets.
static void CheckId(std::string_view id) {
    if (id.size() != 4) throw BuildError("chunk identifier must be four bytes: \"" + std::string(id) + "\"");
}

std::vector<uint8_t> LeU32(uint32_t v) {
    std::vector<uint8_t> out;
    AppendLe(out, v, 4);
    return out;
}

std::vector<uint8_t> LeU16(uint16_t v) {
    std::vector<uint8_t> out;
    AppendLe(out, v, 2);
    return out;
}

// ---- Target ----

Target Target::Absolute(uint32_t value) {
    Target t;
    t.kind_ = Kind::Absolute;
    t.absolute_ = value;
    return t;
}

// Catches a default-made label early; whether a valid one was ever bound is only known in Build.
Target Target::At(Label label, int32_t addend) {
    if (!label.IsValid()) throw BuildError("Target::At with a label that was never made");
    Target t;
    t.kind_ = Kind::Label;
    t.label_ = label;
    t.addend_ = addend;
    return t;
}

Target Target::String(std::string text) {
    Target t;
    t.kind_ = Kind::String;
    t.text_ = std::move(text);
    return t;
}

// Only an absent text gives the word 0; an empty but present one is interned like any other
// string.
Target Target::OptionalString(const std::optional<std::string>& text) {
    return text ? String(*text) : None();
}

// ---- ChunkWriter ----

ChunkWriter& ChunkWriter::U8(uint8_t v) {
    AppendLe(bytes_, v, 1);
    return *this;
}

ChunkWriter& ChunkWriter::U16(uint16_t v) {
    AppendLe(bytes_, v, 2);
    return *this;
}

ChunkWriter& ChunkWriter::I16(int16_t v) {
    return U16(static_cast<uint16_t>(v));
}

ChunkWriter& ChunkWriter::U32(uint32_t v) {
    AppendLe(bytes_, v, 4);
    return *this;
}

ChunkWriter& ChunkWriter::I32(int32_t v) {
    return U32(static_cast<uint32_t>(v));
}

ChunkWriter& ChunkWriter::U64(uint64_t v) {
    AppendLe(bytes_, v, 8);
    return *this;
}

ChunkWriter& ChunkWriter::F32(float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return U32(bits);
}

ChunkWriter& ChunkWriter::Bytes(const std::vector<uint8_t>& bytes) {
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
    return *this;
}

ChunkWriter& ChunkWriter::Bytes(const uint8_t* data, size_t size) {
    // With size 0, data isn't touched and may be null.
    if (size != 0) bytes_.insert(bytes_.end(), data, data + size);
    return *this;
}

ChunkWriter& ChunkWriter::Zeros(size_t count) {
    bytes_.insert(bytes_.end(), count, 0);
    return *this;
}

// Counts from the payload's start, not the file's: a payload of 6 bytes aligned to 4 gets 2 zeros.
// An alignment of 0 does nothing, which also avoids a modulo by zero.
ChunkWriter& ChunkWriter::Align(uint32_t alignment) {
    if (alignment == 0) return *this;
    while (bytes_.size() % alignment != 0) bytes_.push_back(0);
    return *this;
}

ChunkWriter& ChunkWriter::Offset(const Target& target) {
    // Interning now, not in Build, puts the text in the table before the table's size is fixed.
    if (target.kind() == Target::Kind::String) owner_->Intern(target.text());
    // Size() must be taken before U32 appends the placeholder, so that it is the field's own
    // position.
    fixups_.push_back({Size(), target, false});
    return U32(0);
}

ChunkWriter& ChunkWriter::Str(const std::optional<std::string>& text) {
    return Offset(Target::OptionalString(text));
}

// A field at file offset 100 aimed at a label at 160 holds 60; a label at 40 gives -60.
ChunkWriter& ChunkWriter::Relative(Label target, int32_t addend) {
    fixups_.push_back({Size(), Target::At(target, addend), true});
    return U32(0);
}

ChunkWriter& ChunkWriter::List(const std::vector<Target>& entries) {
    U32(static_cast<uint32_t>(entries.size()));
    for (const Target& t : entries) Offset(t);
    return *this;
}

ChunkWriter& ChunkWriter::Mark(Label label) {
    owner_->BindLabel(label, this, Size());
    return *this;
}

Label ChunkWriter::Here() {
    Label l = owner_->NewLabel();
    Mark(l);
    return l;
}

// Replaces bytes without growing the payload. Bytes patched over an offset field don't last, since
// Build writes the resolved value there afterwards.
ChunkWriter& ChunkWriter::PatchAt(uint32_t pos, const std::vector<uint8_t>& bytes) {
    if (static_cast<size_t>(pos) + bytes.size() > bytes_.size())
        throw BuildError("PatchAt past the end of chunk " + id_);
    std::copy(bytes.begin(), bytes.end(), bytes_.begin() + pos);
    return *this;
}

// Only the written word changes; layout keeps using the real payload size, so later chunks stay
// where they are.
ChunkWriter& ChunkWriter::OverrideSizeWord(uint32_t sizeWord) {
    sizeWord_ = sizeWord;
    return *this;
}

// ---- ImageLayout ----

const ImageLayout::ChunkPlace* ImageLayout::Find(std::string_view id) const {
    for (const ChunkPlace& c : chunks)
        if (c.id == id) return &c;
    return nullptr;
}

// ---- ImageBuilder ----

ImageBuilder::ImageBuilder() = default;
ImageBuilder::~ImageBuilder() = default;

ChunkWriter& ImageBuilder::AddChunk(std::string_view id) {
    CheckId(id);
    // Each writer has its own allocation, so its address survives growth of chunks_; callers'
    // references, labels_ and strgChunk_ rely on that. Plain new is used because the constructor
    // is private and open to this class as a friend, not to make_unique.
    chunks_.push_back(std::unique_ptr<ChunkWriter>(new ChunkWriter(this, std::string(id))));
    return *chunks_.back();
}

ChunkWriter& ImageBuilder::AddRawChunk(std::string_view id, const std::vector<uint8_t>& bytes) {
    ChunkWriter& c = AddChunk(id);
    c.Bytes(bytes);
    return c;
}

void ImageBuilder::PlaceStrings() {
    if (strgChunk_ != nullptr) throw BuildError("the string table is placed twice");
    // Reserves the position with an empty chunk; Build fills it, so strings interned after this
    // call are included.
    strgChunk_ = &AddChunk("STRG");
}

void ImageBuilder::OmitStrings() {
    omitStrings_ = true;
}

Label ImageBuilder::NewLabel() {
    labels_.push_back({});
    return Label{static_cast<int32_t>(labels_.size() - 1)};
}

uint32_t ImageBuilder::Intern(std::string_view text) {
    // The index map's std::less<> comparator lets a string_view be looked up without building a
    // std::string.
    auto it = stringIndex_.find(text);
    if (it != stringIndex_.end()) return it->second;
    uint32_t index = static_cast<uint32_t>(strings_.size());
    strings_.emplace_back(text);
    stringIndex_.emplace(std::string(text), index);
    return index;
}

void ImageBuilder::SetMagic(std::string_view magic) {
    CheckId(magic);
    magic_ = std::string(magic);
}

void ImageBuilder::OverrideFormSize(uint32_t sizeWord) {
    formSize_ = sizeWord;
}

void ImageBuilder::PatchFile(uint32_t fileOffset, const std::vector<uint8_t>& bytes) {
    patches_.push_back({fileOffset, bytes});
}

void ImageBuilder::AppendTrailing(const std::vector<uint8_t>& bytes) {
    trailing_.insert(trailing_.end(), bytes.begin(), bytes.end());
}

void ImageBuilder::TruncateTo(uint32_t size) {
    truncate_ = size;
}

void ImageBuilder::BindLabel(Label label, ChunkWriter* chunk, uint32_t pos) {
    if (!label.IsValid() || static_cast<size_t>(label.id) >= labels_.size())
        throw BuildError("Mark with a label that was never made");
    LabelPlace& place = labels_[label.id];
    // A label has one place for good; binding it again would silently move every reference to it.
    if (place.chunk != nullptr) throw BuildError("label " + std::to_string(label.id) + " bound twice");
    place = {chunk, pos};
}

// The string table: count, offsets of the records, then each record {u32 length, bytes, NUL},
// each padded to a multiple of four bytes.
void ImageBuilder::EmitStrings(ChunkWriter& strg) {
    // Starting from empty lets Build run more than once without doubling the table.
    strg.bytes_.clear();
    strg.fixups_.clear();
    std::vector<Label> records;
    // The offset table comes before the records, so their labels must exist before they are bound.
    // Each run takes new ones, as a label can't be bound twice.
    for (size_t i = 0; i < strings_.size(); ++i) records.push_back(NewLabel());
    strg.U32(static_cast<uint32_t>(strings_.size()));
    for (Label l : records) strg.Offset(Target::At(l));
    for (size_t i = 0; i < strings_.size(); ++i) {
        strg.Mark(records[i]);
        // The length leaves out the NUL and padding: "abc" takes 4 + 3 + 1 = 8 bytes, "abcd" takes
        // 9 and is padded to 12.
        strg.U32(static_cast<uint32_t>(strings_[i].size()));
        strg.Bytes(reinterpret_cast<const uint8_t*>(strings_[i].data()), strings_[i].size());
        strg.U8(0).Align(4);  // keeps every record's length word (and the next chunk) aligned
    }
    for (size_t i = 0; i < strings_.size(); ++i) stringRecords_[strings_[i]] = records[i];
}

static uint32_t CheckedOffset(uint64_t v, const std::string& what) {
    if (v > std::numeric_limits<uint32_t>::max()) throw BuildError("offset beyond 4 GiB: " + what);
    return static_cast<uint32_t>(v);
}

std::vector<uint8_t> ImageBuilder::Build() {
    // A string table is laid out last among the writes, so every interned text is in it.
    stringRecords_.clear();
    if (!omitStrings_ && strgChunk_ == nullptr && !strings_.empty()) PlaceStrings();
    // Must come before the layout loop, which needs the table's final size to place the chunks
    // after it.
    if (strgChunk_ != nullptr) EmitStrings(*strgChunk_);

    layout_ = ImageLayout();
    std::map<const ChunkWriter*, uint32_t> payloadAt;
    // The first chunk follows the magic and the form size word. If its payload is 12 bytes, its
    // header is at 8, its payload at 16 and the next header at 28.
    uint64_t pos = 8;
    for (const auto& c : chunks_) {
        uint32_t header = CheckedOffset(pos, c->id_);
        payloadAt[c.get()] = header + 8;
        layout_.chunks.push_back({c->id_, header, header + 8, c->Size()});
        pos += 8 + c->bytes_.size();
    }
    CheckedOffset(pos, "end of file");
    // Unbound labels are left out here, so one that nothing refers to does no harm; resolve throws
    // for one that is used.
    for (size_t i = 0; i < labels_.size(); ++i)
        if (labels_[i].chunk != nullptr)
            layout_.labels[static_cast<int32_t>(i)] = payloadAt[labels_[i].chunk] + labels_[i].pos;
    // The record's label marks its length word; adding 4 gives the first character, which is what
    // string references hold.
    for (const auto& [text, label] : stringRecords_) layout_.strings[text] = layout_.labels[label.id] + 4;

    auto resolve = [&](const Target& t) -> uint64_t {
        switch (t.kind()) {
            case Target::Kind::None:
                return 0;
            case Target::Kind::Absolute:
                return t.absolute();
            case Target::Kind::Label: {
                auto it = layout_.labels.find(t.label().id);
                if (it == layout_.labels.end())
                    throw BuildError("label " + std::to_string(t.label().id) + " is never bound");
                // Signed 64-bit arithmetic lets a negative addend step back: 100 with -4 gives 96.
                return static_cast<uint64_t>(static_cast<int64_t>(it->second) + t.addend());
            }
            case Target::Kind::String: {
                auto it = layout_.strings.find(t.text());
                if (it == layout_.strings.end()) {
                    if (omitStrings_) return 0;
                    throw BuildError("string without a string table: " + t.text());
                }
                return it->second;
            }
        }
        return 0;
    };

    std::vector<uint8_t> out;
    out.reserve(static_cast<size_t>(pos) + trailing_.size());
    out.insert(out.end(), magic_.begin(), magic_.end());
    AppendLe(out, 0, 4);
    for (const auto& c : chunks_) {
        size_t start = out.size();
        out.insert(out.end(), c->id_.begin(), c->id_.end());
        AppendLe(out, c->sizeWord_.value_or(c->Size()), 4);
        out.insert(out.end(), c->bytes_.begin(), c->bytes_.end());
        uint32_t payload = payloadAt[c.get()];
        for (const ChunkWriter::Fixup& f : c->fixups_) {
            uint64_t value = resolve(f.target);
            // The unsigned subtraction may wrap, but its low 32 bits are the right signed
            // distance: 40 - 100 is stored as 0xFFFFFFC4, or -60.
            if (f.relative) value = value - (payload + f.pos);
            PutU32(out, start + 8 + f.pos, static_cast<uint32_t>(value));
        }
    }
    out.insert(out.end(), trailing_.begin(), trailing_.end());
    // Set after the trailing bytes, so it counts them, and before patches and truncation, so it
    // ignores their effect on the size and a patch can still overwrite it.
    PutU32(out, 4, formSize_.value_or(static_cast<uint32_t>(out.size() - 8)));
    for (const Patch& p : patches_) {
        size_t end = static_cast<size_t>(p.offset) + p.bytes.size();
        // A patch beyond the end grows the file, with zeros filling the gap.
        if (end > out.size()) out.resize(end, 0);
        std::copy(p.bytes.begin(), p.bytes.end(), out.begin() + p.offset);
    }
    // Only ever shortens; a limit at or above the current size has no effect.
    if (truncate_ && *truncate_ < out.size()) out.resize(*truncate_);
    return out;
}

}  // namespace datafile
