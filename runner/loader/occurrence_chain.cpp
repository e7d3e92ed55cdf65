#include "loader/occurrence_chain.h"

#include <algorithm>

#include "loader/data_file.h"

OccurrenceArea::OccurrenceArea(uint8_t* image, size_t begin, size_t end)
    : image_(image), begin_(begin), end_(end < begin ? begin : end), budget_((end_ - begin_) / 4) {}

void OccurrenceArea::Exclude(size_t begin, size_t end) {
    if (end <= begin) return;
    excluded_.emplace_back(begin, end);
    sorted_ = false;
}

bool OccurrenceArea::IsExcluded(size_t place) {
    if (!sorted_) {
        // Sorted by begin and merged, so one binary search finds the only range that can hold place.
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
    // The last range beginning before place + 4 is the only one the word can overlap.
    auto after = std::upper_bound(excluded_.begin(), excluded_.end(), std::make_pair(place + 4, size_t{0}));
    if (after == excluded_.begin()) return false;
    return std::prev(after)->second > place;
}

// The low bits of word as a signed distance.
static int64_t SignExtend(uint32_t word, int bits) {
    const uint32_t mask = (uint32_t{1} << bits) - 1;
    const uint32_t value = word & mask;
    const uint32_t sign = uint32_t{1} << (bits - 1);
    return (value & sign) != 0 ? static_cast<int64_t>(value) - (int64_t{1} << bits)
                               : static_cast<int64_t>(value);
}

// The distance to the next occurrence that word holds.
static int64_t NextDistance(ChainKind kind, uint32_t word) {
    switch (kind) {
        case ChainKind::VariableOld:
            return SignExtend(word, 29);
        case ChainKind::VariableNew:
            return SignExtend(word, 28);
        default:
            return static_cast<int32_t>(word);
    }
}

// The word that replaces old once the name has its id.
static uint32_t PatchedWord(ChainKind kind, uint32_t old, int32_t id) {
    if (kind == ChainKind::FunctionOld || kind == ChainKind::FunctionNew) return static_cast<uint32_t>(id);
    return (old & 0xF8000000u) | (static_cast<uint32_t>(id) & 0x07FFFFFFu);
}

bool OccurrenceArea::Patch(ChainKind kind, uint32_t first, uint32_t count, int32_t id, std::string* error) {
    const int64_t wordShift = kind == ChainKind::FunctionNew ? 0 : 4;
    int64_t occurrence = first;
    for (uint32_t i = 0; i < count; ++i) {
        const int64_t place = occurrence + wordShift;
        if (place < static_cast<int64_t>(begin_) || place + 4 > static_cast<int64_t>(end_)) {
            *error = "occurrence " + std::to_string(i) + " at offset " + std::to_string(occurrence) +
                     " lies outside the code chunk (offsets " + std::to_string(begin_) + " to " +
                     std::to_string(end_) + ")";
            return false;
        }
        if (IsExcluded(static_cast<size_t>(place))) {
            *error = "occurrence " + std::to_string(i) + " at offset " + std::to_string(occurrence) +
                     " lies on a code entry's record, not on bytecode";
            return false;
        }
        if (budget_ == 0) {
            *error = "occurrence " + std::to_string(i) +
                     " is one more than the code chunk has words (chains in a loop?)";
            return false;
        }
        --budget_;
        const auto at = static_cast<size_t>(place);
        const uint32_t old = DataFile_Word(image_, at);
        DataFile_PutWord(image_, at, PatchedWord(kind, old, id));
        occurrence += NextDistance(kind, old);
    }
    return true;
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
