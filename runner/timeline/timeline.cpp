/*
 * Keeps the moments of each time line in two parallel vectors, times and entries, and all time
 * lines in one table shared by the free functions. Lookups by time go through two bisections,
 * which expect ascending times; AddMoment uses them to find its insertion point, while
 * AppendMoment trusts the order it is given. The table pairs every slot with a name, and its two
 * vectors are resized together. Deleting a moment or a time line shifts the later ones down and
 * leaves an empty last place, so the lengths stay as they were.
 */
#include "timeline/timeline.h"

#include <cstring>
#include <string>

// ---- Time lines ----------------------------------------------------------------------------

const TimeLineEntry* CTimeLine::GetMomentEvent(int32_t i) const {
    return i >= 0 && i < GetCount() ? &events_[static_cast<size_t>(i)] : nullptr;
}

int32_t CTimeLine::GetMomentTime(int32_t i) const {
    return i >= 0 && i < static_cast<int32_t>(times_.size()) ? times_[static_cast<size_t>(i)] : 0;
}

// The first index in [0, n) whose time is not below x (n when none), by bisection: the
// times are meant to ascend, and the search ends whatever they hold.
static int32_t LowerBound(const std::vector<int32_t>& times, double x) {
    // With ascending times, everything before lo is below x and everything from hi on is not. For
    // times 0, 10, 10, 30 and x = 10, hi goes 4, 2, 1, then lo becomes 1: the first of the equal
    // times.
    size_t lo = 0, hi = times.size();
    while (lo < hi) {
        const size_t mid = lo + (hi - lo) / 2;
        if (static_cast<double>(times[mid]) < x) {
            lo = mid + 1;
        } else {
            hi = mid;
        }
    }
    return static_cast<int32_t>(lo);
}

// The first index whose time is above x (n when none).
static int32_t UpperBound(const std::vector<int32_t>& times, double x) {
    // Differs from LowerBound in passing over equal times. For 0, 10, 10, 30 and x = 10 it returns
    // 3, the index just after the last 10.
    size_t lo = 0, hi = times.size();
    while (lo < hi) {
        const size_t mid = lo + (hi - lo) / 2;
        if (static_cast<double>(times[mid]) <= x) {
            lo = mid + 1;
        } else {
            hi = mid;
        }
    }
    return static_cast<int32_t>(lo);
}

int32_t CTimeLine::FirstMomentAtOrAfter(double x) const {
    if (times_.empty()) return 0;
    if (x > static_cast<double>(times_.back())) return static_cast<int32_t>(times_.size());
    return LowerBound(times_, x);
}

int32_t CTimeLine::LastMomentAtOrBefore(double x) const {
    if (times_.empty() || x < static_cast<double>(times_.front())) return -1;
    // One before the first later time: for times 0, 10, 30 and x = 20 the bound is 2 and the
    // result 1.
    return UpperBound(times_, x) - 1;
}

// Scans all times instead of bisecting, so it finds a match even when appended times are out of
// order. The comparison is exact: 10.5 does not find a moment at 10.
int32_t CTimeLine::FindMoment(double t) const {
    for (size_t i = 0; i < times_.size(); ++i)
        if (static_cast<double>(times_[i]) == t) return static_cast<int32_t>(i);
    return -1;
}

void CTimeLine::Clear() {
    events_.clear();
    times_.clear();
}

void CTimeLine::AddMoment(int32_t t, int32_t function) {
    // k is -1 when t comes before every moment, which makes k + 1 the front. For times 0, 10, 30
    // and t = 20, k is 1 and the new moment goes in at 2, at the same place in both vectors.
    const int32_t k = LastMomentAtOrBefore(t);
    if (k >= 0 && times_[static_cast<size_t>(k)] == t) return;
    TimeLineEntry entry;
    entry.isScript = true;
    entry.function = function;
    times_.insert(times_.begin() + (k + 1), t);
    events_.insert(events_.begin() + (k + 1), std::move(entry));
}

void CTimeLine::SetMomentScript(int32_t t, int32_t function) {
    const int32_t k = FindMoment(t);
    if (k < 0) return;
    TimeLineEntry& entry = events_[static_cast<size_t>(k)];
    // Drops a handler that came from the data file, so that the entry is a script entry only.
    entry.event.reset();
    entry.isScript = true;
    entry.function = function;
}

void CTimeLine::ClearMoment(int32_t t) {
    if (times_.empty()) return;
    int32_t k = LowerBound(times_, t);
    // LowerBound returns the count when t is after the last time; the clamp keeps the index valid
    // and the comparison below then rejects it.
    if (k >= GetCount()) k = GetCount() - 1;
    if (times_[static_cast<size_t>(k)] != t) return;
    // Clearing 20 from times 10, 20, 30 leaves 10, 30, 30, with the entry of the last one empty.
    for (size_t i = static_cast<size_t>(k); i + 1 < events_.size(); ++i) {
        events_[i] = std::move(events_[i + 1]);
        times_[i] = times_[i + 1];
    }
    events_.back() = TimeLineEntry{};
}

void CTimeLine::AppendMoment(int32_t t, TimeLineEntry entry) {
    times_.push_back(t);
    events_.push_back(std::move(entry));
}

// ---- The table -------------------------------------------------------------------------------

namespace {

// A slot's name: in the loaded image, or owned.
struct TimeLineName {
    // The pointer readers use: it refers either to the loaded image or to the buffer in owned, and
    // is null for a slot without a name.
    const char* text = nullptr;
    std::unique_ptr<char[]> owned;
};

// Both vectors have the same length, and an index means the same slot in each; the size is taken
// from lines alone.
struct TimeLineTable {
    std::vector<std::unique_ptr<CTimeLine>> lines;
    std::vector<TimeLineName> names;
};

TimeLineTable& Table() {
    static TimeLineTable table;
    return table;
}

bool ValidIndex(int32_t index) {
    return index >= 0 && index < TimeLine_TableSize();
}

// Only enlarges. New slots hold a null time line and a null name.
void Grow(int32_t count) {
    if (count <= TimeLine_TableSize()) return;
    Table().lines.resize(static_cast<size_t>(count));
    Table().names.resize(static_cast<size_t>(count));
}

}  // namespace

void TimeLine_Init() {
    TimeLine_FreeTables();
}

void TimeLine_FreeTables() {
    Table().lines.clear();
    Table().lines.shrink_to_fit();
    Table().names.clear();
    Table().names.shrink_to_fit();
}

void TimeLine_SetTableSize(int32_t count) {
    TimeLine_FreeTables();
    Grow(count);
}

void TimeLine_SetLoaded(int32_t index, std::unique_ptr<CTimeLine> timeLine, const char* name) {
    if (index < 0) return;
    Grow(index + 1);
    Table().lines[static_cast<size_t>(index)] = std::move(timeLine);
    TimeLineName& slot = Table().names[static_cast<size_t>(index)];
    // Frees a name made at run time before text is pointed elsewhere. The new name is not copied,
    // so its memory must outlive the slot.
    slot.owned.reset();
    slot.text = name;
}

bool TimeLine_Prepare() {
    // Moments run compiled code that the loader bound already; there is nothing to prepare
    // per moment, and nothing here can fail.
    return true;
}

CTimeLine* TimeLine_Data(int32_t index) {
    return ValidIndex(index) ? Table().lines[static_cast<size_t>(index)].get() : nullptr;
}

bool TimeLine_Exists(int32_t index) {
    return TimeLine_Data(index) != nullptr;
}

const char* TimeLine_Name(int32_t index) {
    if (!TimeLine_Exists(index)) return "<undefined>";
    const char* text = Table().names[static_cast<size_t>(index)].text;
    return text != nullptr ? text : "<undefined>";
}

int32_t TimeLine_TableSize() {
    return static_cast<int32_t>(Table().lines.size());
}

int32_t TimeLine_Count() {
    int32_t count = 0;
    for (const auto& line : Table().lines)
        if (line != nullptr) ++count;
    return count;
}

int32_t TimeLine_Find(const char* text) {
    if (text == nullptr) return -1;
    for (int32_t index = 0; index < TimeLine_TableSize(); ++index) {
        const char* name = Table().names[static_cast<size_t>(index)].text;
        if (TimeLine_Exists(index) && name != nullptr && std::strcmp(name, text) == 0) return index;
    }
    return -1;
}

int32_t TimeLine_Add() {
    // Deleting keeps the table's length, so the index is always a new slot at the end, even when
    // empty slots exist before it.
    const int32_t index = TimeLine_TableSize();
    Grow(index + 1);
    Table().lines[static_cast<size_t>(index)] = std::make_unique<CTimeLine>();
    const std::string name = "__newtimeline" + std::to_string(index);
    TimeLineName& slot = Table().names[static_cast<size_t>(index)];
    slot.owned = std::make_unique<char[]>(name.size() + 1);
    std::memcpy(slot.owned.get(), name.c_str(), name.size() + 1);
    slot.text = slot.owned.get();
    return index;
}

bool TimeLine_Delete(int32_t index) {
    if (!TimeLine_Exists(index)) return false;
    auto& lines = Table().lines;
    auto& names = Table().names;
    // Each move assignment frees what the target slot held, so the first one destroys the deleted
    // time line. An owned name keeps its buffer address when moved, so the text pointer copied
    // with it stays valid.
    for (size_t i = static_cast<size_t>(index); i + 1 < lines.size(); ++i) {
        lines[i] = std::move(lines[i + 1]);
        names[i] = std::move(names[i + 1]);
    }
    // Frees the time line when index was the last slot and the loop did not run; otherwise this
    // slot is already null.
    lines.back().reset();
    // Needed after a move too, since moving a name only copies its text pointer and would leave it
    // behind here.
    names.back() = TimeLineName{};
    return true;
}
