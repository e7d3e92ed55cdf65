#include "loader/occurrence_chain.h"

#include <algorithm>
#include <cstdint>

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

bool OccurrenceArea::FindStretch(int64_t place, uint32_t index, int64_t occurrence, int64_t* stretchBegin,
                                 int64_t* stretchEnd, std::string* error) {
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
    size_t open = begin_;
    if (after != excluded_.begin()) {
        const auto& before = *std::prev(after);
        if (before.second > at) {
            *error = "occurrence " + std::to_string(index) + " at offset " + std::to_string(occurrence) +
                     " lies on a code entry's record, not on bytecode";
            return false;
        }
        open = std::max(open, before.second);
    }
    *stretchBegin = static_cast<int64_t>(open);
    *stretchEnd = static_cast<int64_t>(after != excluded_.end() ? std::min(end_, after->first) : end_);
    return true;
}

bool OccurrenceArea::FindOpenStretch(int64_t place, uint32_t index, int64_t occurrence, std::string* error) {
    return FindStretch(place, index, occurrence, &openBegin_, &openEnd_, error);
}

// The budget's message for occurrence index.
static std::string BudgetSpent(uint32_t index) {
    return "occurrence " + std::to_string(index) + " is one more than the code chunk has words (chains in a loop?)";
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
            *error = BudgetSpent(i);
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

// Chains whose first words lie within this many bytes of each other count as close together.
static constexpr int64_t kNearBytes = 4096;

template <ChainKind kind>
size_t OccurrenceArea::WalkTogether(const Chain* chains, size_t n, std::string* error) {
    constexpr int64_t wordShift = kind == ChainKind::FunctionNew ? 0 : 4;
    struct Cursor {
        int64_t occurrence;
        uint32_t done;
        int64_t stretchBegin;
        int64_t stretchEnd;
    };
    Cursor cursors[kMaxTogether];
    size_t live = 0;
    for (size_t j = 0; j < n; ++j) {
        cursors[j] = Cursor{chains[j].first, 0, 0, 0};
        if (chains[j].count != 0) ++live;
    }
    size_t failed = n;
    std::string fault;
    // One step of every chain still walking per round: the rounds' loads do not wait for
    // each other. A chain after one that failed is dropped, as a walk one by one would
    // never have reached it.
    const auto areaBegin = static_cast<int64_t>(begin_);
    const auto areaEnd = static_cast<int64_t>(end_);
    // Chains that start far apart step through far-apart memory: the step below is long
    // enough that the processor would have only a few of their words on the way at once, so
    // each round first asks for every chain's next word. Chains that start close together
    // step through the same stretch side by side, which the processor already fetches
    // ahead; there the extra loop would only cost time.
    int64_t lowest = INT64_MAX;
    int64_t highest = INT64_MIN;
    for (size_t j = 0; j < n; ++j) {
        lowest = std::min<int64_t>(lowest, chains[j].first);
        highest = std::max<int64_t>(highest, chains[j].first);
    }
    const bool spread = n > 1 && highest - lowest > kNearBytes;
    while (live != 0) {
        // A prefetch reads nothing into the program: each word is still checked before use.
        for (size_t j = 0; spread && j < n; ++j) {
            const int64_t next = cursors[j].occurrence + wordShift;
            if (cursors[j].done != chains[j].count && next >= areaBegin && next + 4 <= areaEnd)
                __builtin_prefetch(image_ + next, 1);
        }
        for (size_t j = 0; j < n && j < failed; ++j) {
            Cursor& c = cursors[j];
            if (c.done == chains[j].count) continue;
            const int64_t place = c.occurrence + wordShift;
            bool ok = (place >= c.stretchBegin && place + 4 <= c.stretchEnd) ||
                      FindStretch(place, c.done, c.occurrence, &c.stretchBegin, &c.stretchEnd, &fault);
            if (ok && budget_ == 0) {
                fault = BudgetSpent(c.done);
                ok = false;
            }
            if (!ok) {
                failed = j;
                *error = std::move(fault);
                live = 0;
                for (size_t k = 0; k < j; ++k) live += cursors[k].done != chains[k].count ? 1 : 0;
                break;
            }
            --budget_;
            const auto at = static_cast<size_t>(place);
            const uint32_t old = DataFile_Word(image_, at);
            DataFile_PutWord(image_, at, PatchedWord<kind>(old, chains[j].id));
            c.occurrence += NextDistance<kind>(old);
            if (++c.done == chains[j].count) --live;
        }
    }
    return failed;
}

size_t OccurrenceArea::PatchTogether(ChainKind kind, const Chain* chains, size_t n, std::string* error) {
    n = std::min(n, kMaxTogether);
    switch (kind) {
        case ChainKind::FunctionOld:
            return WalkTogether<ChainKind::FunctionOld>(chains, n, error);
        case ChainKind::FunctionNew:
            return WalkTogether<ChainKind::FunctionNew>(chains, n, error);
        case ChainKind::VariableOld:
            return WalkTogether<ChainKind::VariableOld>(chains, n, error);
        case ChainKind::VariableNew:
            return WalkTogether<ChainKind::VariableNew>(chains, n, error);
    }
    return 0;
}

bool ReferenceBinder::Bind(const ReferenceEntry& entry, ReferenceFind find, int32_t findKind, std::string* error) {
    const std::string where =
        std::string("damaged data file: ") + chunk_ + ": entry " + std::to_string(entry.index);
    // An entry's own fault is given only after the chains before it were walked: one of
    // theirs comes first in order.
    const char* name = nullptr;
    if (!reader_.Text(entry.nameWord, &name, "name")) {
        const std::string fault = where + ": " + reader_.Error();
        return Refuse(fault, error);
    }
    const auto count = static_cast<int32_t>(entry.countWord);
    if (count < 0) {
        const std::string fault = where + ": occurrence count " + std::to_string(count) + " is negative";
        return Refuse(fault, error);
    }
    const int32_t id = find(name, findKind);
    if (id < 0) {
        const std::string fault =
            std::string("Error on load\nUnable to find ") + noun_ + " " + (name != nullptr ? name : "") + "\n";
        return Refuse(fault, error);
    }
    chains_[queued_] = OccurrenceArea::Chain{entry.firstWord, static_cast<uint32_t>(count), id};
    indices_[queued_] = entry.index;
    names_[queued_] = name;
    ++queued_;
    return queued_ < OccurrenceArea::kMaxTogether || Finish(error);
}

bool ReferenceBinder::Refuse(const std::string& fault, std::string* error) {
    if (Finish(error)) *error = fault;
    return false;
}

bool ReferenceBinder::Finish(std::string* error) {
    const size_t n = queued_;
    queued_ = 0;
    if (n == 0) return true;
    std::string detail;
    const size_t failed = area_.PatchTogether(kind_, chains_, n, &detail);
    if (failed == n) return true;
    const char* name = names_[failed];
    *error = std::string("damaged data file: ") + chunk_ + ": entry " + std::to_string(indices_[failed]) +
             " (\"" + (name != nullptr ? name : "") + "\"): " + detail;
    return false;
}

bool Reference_Bind(ImageReader& reader, OccurrenceArea& area, ChainKind kind, const ReferenceEntry& entry,
                    ReferenceFind find, int32_t findKind, const char* chunk, const char* noun,
                    std::string* error) {
    ReferenceBinder binder(reader, area, kind, chunk, noun);
    return binder.Bind(entry, find, findKind, error) && binder.Finish(error);
}
