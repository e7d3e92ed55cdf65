/*
 * Turns a bytecode offset into a source line number or the text of that line.
 * DebugInfo_TableFromRecord unpacks offset and position pairs, DebugInfo_FindEntry picks the pair
 * that covers an offset, and the two source functions resolve its position in the text. Positions
 * count characters (UTF-8 sequences), not bytes, so the text is walked sequence by sequence. Line
 * tables are built once per text and kept for the life of the process, keyed by the text's
 * address, so a text must stay in place and unchanged after its first lookup.
 */
#include "debug/line_table.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// Bytes of the UTF-8 sequence that starts with lead, never past the end of the text.
size_t CodePointBytes(const char* p, const char* end) {
    // A stray continuation byte counts as one character, so a walk moves on by at least one byte
    // until it reaches the end.
    const auto lead = static_cast<unsigned char>(*p);
    size_t n = 1;
    if (lead >= 0xF0) {
        n = 4;
    } else if (lead >= 0xE0) {
        n = 3;
    } else if (lead >= 0xC0) {
        n = 2;
    }
    const auto left = static_cast<size_t>(end - p);
    return n < left ? n : left;
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// Reads the "#line <file> <n>" directive that starts the line after a newline (the
// directive starts at its second character). True with the file and number when it is one.
bool ReadLineDirective(const char* afterNewline, const char* end, std::string* file, int32_t* number) {
    if (afterNewline >= end) return false;
    // The line's first character is skipped whatever it is, and as a whole sequence if it is
    // longer than one byte.
    const char* p = afterNewline + CodePointBytes(afterNewline, end);
    constexpr char kDirective[] = "#line ";
    constexpr size_t kLength = sizeof kDirective - 1;
    if (static_cast<size_t>(end - p) < kLength || std::memcmp(p, kDirective, kLength) != 0) return false;
    p += kLength;
    const char* nameStart = p;
    while (p < end && !IsBlank(*p)) ++p;
    file->assign(nameStart, p);
    while (p < end && (*p == ' ' || *p == '\t')) ++p;
    // Summed in 64 bits and stopped once past the int32 range, then clamped: 9999999999 gives
    // 2147483647. A directive without digits gives 0.
    int64_t value = 0;
    bool negative = p < end && *p == '-';
    if (negative) ++p;
    while (p < end && *p >= '0' && *p <= '9' && value < INT32_MAX) value = value * 10 + (*p++ - '0');
    if (value > INT32_MAX) value = INT32_MAX;
    *number = static_cast<int32_t>(negative ? -value : value);
    return true;
}

// The process-wide cache: open addressing with Robin Hood insertion, keyed by the text's
// address. Entries are never removed.
struct CacheSlot {
    // Held by pointer, so a table keeps its address when slots are swapped or the cache grows;
    // pointers from LineTable_Get depend on this.
    std::unique_ptr<LineTable> table;
    const char* key = nullptr;
    uint32_t hash = 0;  // 0: free
};

struct LineTableCache {
    std::vector<CacheSlot> slots;
    int32_t count = 0;
};

LineTableCache& Cache() {
    static LineTableCache cache;
    return cache;
}

// Addresses in the same 256-byte block share a hash (0x1234 and 0x12F0 both give 0x13), so Find
// has to compare the key as well.
uint32_t HashOf(const char* key) {
    return static_cast<uint32_t>(((reinterpret_cast<uintptr_t>(key) >> 8) + 1) & 0x7FFFFFFFu);
}

// How far a slot lies from the entry's home slot, with wrap-around: home 126 and slot 1 at
// capacity 128 give 3. The mask requires a capacity that is a power of two.
size_t Distance(uint32_t hash, size_t slot, size_t capacity) {
    return (slot + capacity - (hash & (capacity - 1))) & (capacity - 1);
}

// Needs at least one free slot to end, which the growth test in LineTable_Get provides.
void Place(std::vector<CacheSlot>& slots, CacheSlot arriving) {
    const size_t capacity = slots.size();
    size_t slot = arriving.hash & (capacity - 1);
    size_t distance = 0;
    for (;;) {
        CacheSlot& resident = slots[slot];
        if (resident.hash == 0) {
            resident = std::move(arriving);
            return;
        }
        const size_t residentDistance = Distance(resident.hash, slot, capacity);
        // The entry further from home keeps the slot and the displaced one travels on. This order
        // is what lets Find stop early.
        if (residentDistance < distance) {
            std::swap(resident, arriving);
            distance = residentDistance;
        }
        slot = (slot + 1) & (capacity - 1);
        ++distance;
    }
}

void Grow(LineTableCache& cache) {
    std::vector<CacheSlot> old = std::move(cache.slots);
    // Doubling keeps the capacity a power of two. Home slots change with it, so the entries are
    // placed anew from their stored hashes.
    cache.slots = std::vector<CacheSlot>(old.size() * 2);
    for (CacheSlot& slot : old)
        if (slot.hash != 0) Place(cache.slots, std::move(slot));
}

const LineTable* Find(const LineTableCache& cache, const char* key) {
    if (cache.slots.empty()) return nullptr;
    const size_t capacity = cache.slots.size();
    const uint32_t hash = HashOf(key);
    size_t slot = hash & (capacity - 1);
    for (size_t distance = 0;; ++distance, slot = (slot + 1) & (capacity - 1)) {
        const CacheSlot& resident = cache.slots[slot];
        // A resident closer to its home than this probe means the key is absent: Place would have
        // given the key this slot.
        if (resident.hash == 0 || Distance(resident.hash, slot, capacity) < distance) return nullptr;
        if (resident.key == key) return resident.table.get();
    }
}

}  // namespace

DebugInfoTable DebugInfo_TableFromRecord(const uint8_t* record) {
    DebugInfoTable table;
    if (record == nullptr) return table;
    uint32_t words;
    std::memcpy(&words, record, 4);
    // The leading u32 counts 4-byte words, two per row: 6 words make 3 rows and a size of 24. The
    // record has to hold 4 + rows * 8 bytes; memcpy copes with any alignment.
    const uint32_t rows = words / 2;
    table.entries.resize(rows);
    for (uint32_t i = 0; i < rows; ++i) {
        std::memcpy(&table.entries[i].offset, record + 4 + i * 8, 4);
        std::memcpy(&table.entries[i].position, record + 8 + i * 8, 4);
    }
    table.size = static_cast<int32_t>(rows * 8);
    return table;
}

// Requires rows in ascending offset order. With offsets 0, 8 and 20, offset 12 finds the row at 8.
// The test of the front row ensures that a row exists before the one upper_bound returns.
const DebugInfoEntry* DebugInfo_FindEntry(const DebugInfoTable* table, int32_t offset) {
    if (table == nullptr || table->entries.empty() || table->entries.front().offset > offset) return nullptr;
    const auto after = std::upper_bound(table->entries.begin(), table->entries.end(), offset,
                                        [](int32_t o, const DebugInfoEntry& e) { return o < e.offset; });
    return &*(after - 1);
}

void LineTable_Build(LineTable* table, const char* text) {
    *table = LineTable{};
    table->length = std::strlen(text);
    const char* end = text + table->length;
    int32_t newlines = 0;
    for (const char* p = text; p < end; ++p) newlines += *p == '\n' ? 1 : 0;
    table->count = newlines + 1;
    table->entries.reserve(static_cast<size_t>(table->count) + 1);
    table->entries.push_back(LineTableEntry{0, 1, nullptr});
    int32_t line = 1;
    const char* file = nullptr;
    int32_t index = 0;
    for (const char* p = text; p < end; ++index) {
        const size_t bytes = CodePointBytes(p, end);
        if (*p == '\n') {
            std::string name;
            int32_t number = 0;
            if (ReadLineDirective(p + 1, end, &name, &number)) {
                // Each name has its own heap string, because entries keep its c_str() while the
                // vector may still grow.
                table->files.push_back(std::make_unique<std::string>(std::move(name)));
                file = table->files.back()->c_str();
                // The increment below brings this back to the directive's number, so the line
                // holding the directive gets that number and the next line one more. The file name
                // stays in force until another directive.
                line = number - 1;
            }
            ++line;
            table->entries.push_back(LineTableEntry{index, line, file});
        }
        p += bytes;
    }
    // The closing entry marks the end of the text, so the last line has an upper bound in the
    // search too.
    table->entries.push_back(LineTableEntry{index, line, nullptr});
}

const LineTable* LineTable_Get(const char* text) {
    LineTableCache& cache = Cache();
    if (const LineTable* found = Find(cache, text)) return found;
    if (cache.slots.empty()) cache.slots.resize(128);
    // The cache grows before it passes 60 percent: with 128 slots (76.8) the 77th table doubles it
    // to 256.
    if (static_cast<double>(cache.count + 1) > 0.6 * static_cast<double>(cache.slots.size())) Grow(cache);
    auto table = std::make_unique<LineTable>();
    LineTable_Build(table.get(), text);
    const LineTable* result = table.get();
    Place(cache.slots, CacheSlot{std::move(table), text, HashOf(text)});
    ++cache.count;
    return result;
}

int32_t LineTableCache_Count() {
    return Cache().count;
}

int32_t LineTableCache_Capacity() {
    return static_cast<int32_t>(Cache().slots.size());
}

int32_t DebugInfo_GetSourceLine(const DebugInfoEntry* entry, const char* sourceText, std::string* fileName) {
    if (entry == nullptr || sourceText == nullptr) return -1;
    const LineTable* table = LineTable_Get(sourceText);
    const int32_t p = entry->position;
    int32_t low = 0;
    // Leaves out the closing entry, so mid + 1 stays a valid index. A position at or past the end
    // of the text, or a negative one, gives -1.
    int32_t high = table->count - 1;
    while (low <= high) {
        const int32_t mid = low + (high - low) / 2;
        const LineTableEntry& e = table->entries[static_cast<size_t>(mid)];
        const LineTableEntry& next = table->entries[static_cast<size_t>(mid) + 1];
        if (p < e.position) {
            high = mid - 1;
        } else if (p >= next.position) {
            low = mid + 1;
        } else {
            // fileName is left untouched when no directive precedes the line, so the caller can
            // preset a default.
            if (fileName != nullptr && e.file != nullptr) *fileName = e.file;
            return e.line;
        }
    }
    return -1;
}

const char* DebugInfo_GetSourceText(const DebugInfoEntry* entry, const char* sourceText) {
    // Shared by all calls: the next one overwrites the text returned before.
    static char buffer[256];
    if (entry == nullptr || sourceText == nullptr) return "<unknown source line>";
    const char* end = sourceText + std::strlen(sourceText);
    int32_t characters = 0;
    for (const char* p = sourceText; p < end; p += CodePointBytes(p, end)) ++characters;
    // A position past the end falls back to the last character. An empty text makes this -1, the
    // walk below does not run, and the result is an empty line.
    const int32_t n = entry->position >= characters ? characters - 1 : entry->position;
    const char* p = sourceText;
    const char* lineStart = sourceText;
    for (int32_t i = 0; i < n && p < end; ++i) {
        const bool newline = *p == '\n';
        p += CodePointBytes(p, end);
        // The line start moves only once a newline has been stepped over: in "ab\ncd" position 2
        // yields "ab" and position 3 yields "cd".
        if (newline) lineStart = p;
    }
    size_t used = 0;
    for (const char* q = lineStart; q < end && *q != '\n';) {
        const size_t bytes = CodePointBytes(q, end);
        // Stops before a sequence that would not fit whole, so a long line is not cut inside a
        // character and a byte remains for the zero.
        if (used + bytes > 255) break;
        std::memcpy(buffer + used, q, bytes);
        used += bytes;
        q += bytes;
    }
    buffer[used] = '\0';
    return buffer;
}
