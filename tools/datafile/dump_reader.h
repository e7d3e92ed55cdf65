// Checked reads of a data-file image for the dump: every offset is tested against the image,
// and a failed read records where the damage is instead of reading past the end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace datafile {

class DumpReader {
public:
    DumpReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    // Bytes of the image.
    size_t Size() const { return size_; }
    // The image's bytes from offset on; the caller has checked the range against Size().
    const uint8_t* Bytes(uint64_t offset) const { return data_ + offset; }
    // The u32 at a file offset; records damage naming what when it lies outside the image.
    std::optional<uint32_t> Word(uint64_t offset, const std::string& what);
    // The u32 at a file offset, or 0 (with the damage recorded) when it lies outside the image.
    uint32_t At(uint64_t offset, const std::string& what) { return Word(offset, what).value_or(0); }
    // The u16 / u8 at a file offset.
    std::optional<uint16_t> Half(uint64_t offset, const std::string& what);
    std::optional<uint8_t> Byte(uint64_t offset, const std::string& what);
    // The f32 at a file offset.
    std::optional<float> Float(uint64_t offset, const std::string& what);
    // A text reference: "none" for 0, the quoted text, or damage when it is not NUL-terminated
    // inside the image.
    std::string Text(uint32_t offset, const std::string& what);
    // A list at offset: its count (checked against the image) or nullopt.
    std::optional<uint32_t> ListCount(uint64_t offset, const std::string& what);
    // The table at a chunk payload's start: its count, checked against the payload (count,
    // then count words), or nullopt with the damage recorded.
    std::optional<uint32_t> PayloadTable(uint32_t payload, uint32_t size, const std::string& what);
    // Word i after the count of the table or list at offset table (0, with the damage
    // recorded, when it lies outside the image).
    uint32_t Entry(uint64_t table, uint32_t i, const std::string& what) {
        return At(table + 4 + 4 * uint64_t{i}, what);
    }
    // Take n steps of walking (list entries, chain occurrences) from a budget of one step per
    // word of the file; false (with damage recorded) once records that point at each other
    // again and again would make the dump walk more than the file could honestly hold.
    bool Spend(uint64_t n, const std::string& what);
    // Record damage.
    void Damage(const std::string& message);
    // Whether any read failed.
    bool Damaged() const { return !damage_.empty(); }
    const std::vector<std::string>& DamageList() const { return damage_; }

private:
    const uint8_t* data_;
    size_t size_;
    std::vector<std::string> damage_;
    uint64_t steps_ = 0;
};

// What the dump knows of the file while walking it.
struct DumpContext {
    DumpReader& reader;
    std::ostringstream& out;
    uint8_t formatVersion;     // from the header (15 when there is none)
    bool disassemble = false;  // list the instructions of new-layout bytecode
};

// Decoders of one chunk's payload, by identifier (defined across the dump sources).
void Dump_Gen8(DumpContext& ctx, uint32_t payload, uint32_t size);
void Dump_Optn(DumpContext& ctx, uint32_t payload, uint32_t size);
void Dump_Strg(DumpContext& ctx, uint32_t payload, uint32_t size);
void Dump_Code(DumpContext& ctx, uint32_t payload, uint32_t size);
void Dump_Vari(DumpContext& ctx, uint32_t payload, uint32_t size);
void Dump_Func(DumpContext& ctx, uint32_t payload, uint32_t size);
void Dump_IdList(DumpContext& ctx, uint32_t payload, uint32_t size);
void Dump_Tpag(DumpContext& ctx, uint32_t payload, uint32_t size);
void Dump_Txtr(DumpContext& ctx, uint32_t payload, uint32_t size);
void Dump_Scpt(DumpContext& ctx, uint32_t payload, uint32_t size);
void Dump_Extn(DumpContext& ctx, uint32_t payload, uint32_t size);
void Dump_Feat(DumpContext& ctx, uint32_t payload, uint32_t size);
void Dump_Objt(DumpContext& ctx, uint32_t payload, uint32_t size);
void Dump_Room(DumpContext& ctx, uint32_t payload, uint32_t size);

}  // namespace datafile
