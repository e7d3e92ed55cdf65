#include "io/high_score.h"

#include <cstring>

#include "support/load_save.h"

namespace {

constexpr unsigned char kMagic[4] = {'H', 'I', 'S', 'C'};
constexpr size_t kHeaderBytes = 8;  // magic and total
constexpr unsigned char kPadByte = 0xF0;

// The table starts as Score_Clear leaves it, so it reads sensibly even before start-up.
struct Table {
    ScoreEntry rows[HIGH_SCORE_PLACES];
    Table() {
        for (ScoreEntry& entry : rows) entry.name = std::string(HIGH_SCORE_DEFAULT_NAME);
    }
};
Table s_table;
bool s_changed = false;

// Reused for every place outside the table, so a caller always gets a valid reference.
const std::optional<std::string> kNoName;

void PutU32(std::vector<unsigned char>& out, uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<unsigned char>(value >> shift));
}

uint32_t GetU32(const unsigned char* at) {
    return static_cast<uint32_t>(at[0]) | static_cast<uint32_t>(at[1]) << 8 |
           static_cast<uint32_t>(at[2]) << 16 | static_cast<uint32_t>(at[3]) << 24;
}

// Padding after a name of length bytes, so the value starts on a multiple of four.
size_t Padding(size_t length) {
    return (4 - length % 4) % 4;
}

// The name cut to at most HIGH_SCORE_NAME_MAX bytes without splitting a UTF-8 character:
// the cut moves back over continuation bytes to the start of the character it would split.
std::string CutName(const char* name) {
    const size_t length = std::strlen(name);
    if (length <= HIGH_SCORE_NAME_MAX) return std::string(name, length);
    size_t cut = HIGH_SCORE_NAME_MAX;
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
    return std::string(name, cut);
}

// A bounded reader over the file's bytes: every read checks the bytes left first.
class Reader {
public:
    Reader(const unsigned char* data, size_t size) : data_(data), size_(size) {}
    bool U32(uint32_t* value) {
        if (size_ - at_ < 4) return false;
        *value = GetU32(data_ + at_);
        at_ += 4;
        return true;
    }
    bool Bytes(size_t count, const unsigned char** start) {
        if (size_ - at_ < count) return false;
        *start = data_ + at_;
        at_ += count;
        return true;
    }

private:
    const unsigned char* data_;
    size_t size_;
    size_t at_ = 0;
};

// Reads one record; false when it is damaged (name too long, or running past the end).
bool ParseEntry(Reader& reader, ScoreEntry* entry) {
    uint32_t length = 0;
    if (!reader.U32(&length) || length > HIGH_SCORE_NAME_MAX) return false;
    const unsigned char* name = nullptr;
    const unsigned char* padding = nullptr;
    if (!reader.Bytes(length, &name) || !reader.Bytes(Padding(length), &padding)) return false;
    uint32_t value = 0;
    if (!reader.U32(&value)) return false;
    entry->name.reset();
    if (length > 0) entry->name.emplace(reinterpret_cast<const char*>(name), length);
    entry->value = static_cast<int32_t>(value);
    return true;
}

}  // namespace

void Score_Clear() {
    for (ScoreEntry& entry : s_table.rows) {
        entry.name = std::string(HIGH_SCORE_DEFAULT_NAME);
        entry.value = 0;
    }
}

void Score_Add(const char* name, int32_t value) {
    int32_t place = 0;
    while (place < HIGH_SCORE_PLACES && s_table.rows[place].value >= value) ++place;
    if (place == HIGH_SCORE_PLACES) return;
    for (int32_t i = HIGH_SCORE_PLACES - 1; i > place; --i) s_table.rows[i] = std::move(s_table.rows[i - 1]);
    s_table.rows[place].name = CutName(name != nullptr ? name : "");
    s_table.rows[place].value = value;
    s_changed = true;
}

const std::optional<std::string>& Score_GetName(int32_t place) {
    if (place < 1 || place > HIGH_SCORE_PLACES) return kNoName;
    return s_table.rows[place - 1].name;
}

int32_t Score_GetValue(int32_t place) {
    if (place < 1 || place > HIGH_SCORE_PLACES) return 0;
    return s_table.rows[place - 1].value;
}

bool Score_IsChanged() {
    return s_changed;
}

std::vector<unsigned char> Score_Serialize() {
    std::vector<unsigned char> out(kMagic, kMagic + 4);
    PutU32(out, 0);  // the total, filled in at the end
    for (const ScoreEntry& entry : s_table.rows) {
        const size_t length = entry.name ? entry.name->size() : 0;
        PutU32(out, static_cast<uint32_t>(length));
        if (length > 0) out.insert(out.end(), entry.name->begin(), entry.name->end());
        out.insert(out.end(), Padding(length), kPadByte);
        PutU32(out, static_cast<uint32_t>(entry.value));
    }
    const uint32_t total = static_cast<uint32_t>(out.size());
    for (int i = 0; i < 4; ++i) out[4 + i] = static_cast<unsigned char>(total >> (8 * i));
    return out;
}

bool Score_Parse(const unsigned char* data, size_t size, ScoreEntry (&rows)[HIGH_SCORE_PLACES]) {
    if (data == nullptr || size < kHeaderBytes || std::memcmp(data, kMagic, 4) != 0) return false;
    // The stored total bounds the records: bytes past it are not part of the table.
    const uint32_t total = GetU32(data + 4);
    if (total < kHeaderBytes || total > size) return false;
    Reader reader(data + kHeaderBytes, total - kHeaderBytes);
    ScoreEntry parsed[HIGH_SCORE_PLACES];
    for (ScoreEntry& entry : parsed)
        if (!ParseEntry(reader, &entry)) return false;
    for (int32_t i = 0; i < HIGH_SCORE_PLACES; ++i) rows[i] = std::move(parsed[i]);
    return true;
}

void Score_Load() {
    int32_t size = 0;
    const LoadSaveBlock data = LoadSave_ReadSaveFile(HIGH_SCORE_FILE, &size);
    if (data && size >= 0)
        Score_Parse(reinterpret_cast<const unsigned char*>(data.get()), static_cast<size_t>(size),
                    s_table.rows);
    s_changed = false;
}

bool Score_Save() {
    if (!s_changed) return true;
    const std::vector<unsigned char> bytes = Score_Serialize();
    if (!LoadSave_WriteSaveFile(HIGH_SCORE_FILE, bytes.data(), static_cast<int64_t>(bytes.size())))
        return false;
    s_changed = false;
    return true;
}
