#include "loader/occurrence_chain.h"

#include <algorithm>

#include "loader/data_file.h"

OccurrenceArea::OccurrenceArea(uint8_t* image, size_t begin, size_t end)
    : image_(image), begin_(begin), end_(end < begin ? begin : end), budget_((end_ - begin_) / 4) {}

void OccurrenceArea::Exclude(size_t begin, size_t end) {
    if (end <= begin) return;
    excluded_.emplace_back(begin, end);
    sorted_ = false;
    openBegin_ = openEnd_ = 0;  // the stretch found last may now hold an excluded range
}

void OccurrenceArea::SortExcluded() {
    // Sorted by begin and merged, so one binary search finds the only range that can hold a word.
    std::sort(excluded_.begin(), excluded_.end());
    std::vector<std::pair<size_t, size_t>> merged;
    for (const auto& range : excluded_) {
        if (!merged.empty() && range.first <= merged.back().second)
            merged.back().second = std::max(merged.back().second, range.second);
        else
            merged.push_back(range);
    }
    excluded_ = std::move(merged);
    sorted_ = true;
}

bool OccurrenceArea::FindOpenStretch(int64_t place, uint32_t index, int64_t occurrence, std::string* error) {
    if (place < static_cast<int64_t>(begin_) || place + 4 > static_cast<int64_t>(end_)) {
        *error = "occurrence " + std::to_string(index) + " at offset " + std::to_string(occurrence) +
                 " lies outside the code chunk (offsets " + std::to_string(begin_) + " to " +
                 std::to_string(end_) + ")";
        return false;
    }
    if (!sorted_) SortExcluded();
    const auto at = static_cast<size_t>(place);
    // The last range beginning before at + 4 is the only one the word can overlap; the
    // range after it bounds the stretch from above.
    auto after = std::upper_bound(excluded_.begin(), excluded_.end(), std::make_pair(at + 4, size_t{0}));
    size_t stretchBegin = begin_;
    if (after != excluded_.begin()) {
        const auto& before = *std::prev(after);
        if (before.second > at) {
            *error = "occurrence " + std::to_string(index) + " at offset " + std::to_string(occurrence) +
                     " lies on a code entry's record, not on bytecode";
            return false;
        }
        stretchBegin = std::max(stretchBegin, before.second);
    }
    const size_t stretchEnd = after != excluded_.end() ? std::min(end_, after->first) : end_;
    openBegin_ = static_cast<int64_t>(stretchBegin);
    openEnd_ = static_cast<int64_t>(stretchEnd);
    return true;
}

// The low bits of word as a signed distance.
static inline int64_t SignExtend(uint32_t word, int bits) {
    const uint32_t mask = (uint32_t{1} << bits) - 1;
    const uint32_t value = word & mask;
    const uint32_t sign = uint32_t{1} << (bits - 1);
    return (value & sign) != 0 ? static_cast<int64_t>(value) - (int64_t{1} << bits)
                               : static_cast<int64_t>(value);
}

// The distance to the next occurrence that word holds.
template <ChainKind kind>
static inline int64_t NextDistance(uint32_t word) {
    if constexpr (kind == ChainKind::VariableOld) return SignExtend(word, 29);
    if constexpr (kind == ChainKind::VariableNew) return SignExtend(word, 28);
    return static_cast<int32_t>(word);
}

// The word that replaces old once the name has its id.
template <ChainKind kind>
static inline uint32_t PatchedWord(uint32_t old, int32_t id) {
    if constexpr (kind == ChainKind::FunctionOld || kind == ChainKind::FunctionNew)
        return static_cast<uint32_t>(id);
    return (old & 0xF8000000u) | (static_cast<uint32_t>(id) & 0x07FFFFFFu);
}

template <ChainKind kind>
bool OccurrenceArea::Walk(uint32_t first, uint32_t count, int32_t id, std::string* error) {
    constexpr int64_t wordShift = kind == ChainKind::FunctionNew ? 0 : 4;
    int64_t occurrence = first;
    for (uint32_t i = 0; i < count; ++i) {
        const int64_t place = occurrence + wordShift;
        // Every word is checked: against the stretch it is known to lie in, or, when it
        // leaves that stretch, against the area and the excluded ranges again.
        if ((place < openBegin_ || place + 4 > openEnd_) && !FindOpenStretch(place, i, occurrence, error))
            return false;
        if (budget_ == 0) {
            *error = "occurrence " + std::to_string(i) +
                     " is one more than the code chunk has words (chains in a loop?)";
            return false;
        }
        --budget_;
        const auto at = static_cast<size_t>(place);
        const uint32_t old = DataFile_Word(image_, at);
        DataFile_PutWord(image_, at, PatchedWord<kind>(old, id));
        occurrence += NextDistance<kind>(old);
    }
    return true;
}

bool OccurrenceArea::Patch(ChainKind kind, uint32_t first, uint32_t count, int32_t id, std::string* error) {
    switch (kind) {
        case ChainKind::FunctionOld:
            return Walk<ChainKind::FunctionOld>(first, count, id, error);
        case ChainKind::FunctionNew:
            return Walk<ChainKind::FunctionNew>(first, count, id, error);
        case ChainKind::VariableOld:
            return Walk<ChainKind::VariableOld>(first, count, id, error);
        case ChainKind::VariableNew:
            return Walk<ChainKind::VariableNew>(first, count, id, error);
    }
    return false;
}

bool Reference_Bind(ImageReader& reader, OccurrenceArea& area, ChainKind kind, const ReferenceEntry& entry,
                    ReferenceFind find, int32_t findKind, const char* chunk, const char* noun,
                    std::string* error) {
    const std::string where =
        std::string("damaged data file: ") + chunk + ": entry " + std::to_string(entry.index);
    const char* name = nullptr;
    if (!reader.Text(entry.nameWord, &name, "name")) {
        *error = where + ": " + reader.Error();
        return false;
    }
    const auto count = static_cast<int32_t>(entry.countWord);
    if (count < 0) {
        *error = where + ": occurrence count " + std::to_string(count) + " is negative";
        return false;
    }
    const int32_t id = find(name, findKind);
    if (id < 0) {
        *error =
            std::string("Error on load\nUnable to find ") + noun + " " + (name != nullptr ? name : "") + "\n";
        return false;
    }
    std::string detail;
    if (!area.Patch(kind, entry.firstWord, static_cast<uint32_t>(count), id, &detail)) {
        *error = where + " (\"" + (name != nullptr ? name : "") + "\"): " + detail;
        return false;
    }
    return true;
}
