// Time lines: assets that map step numbers (moments) to code. A time line keeps its
// moments' times in ascending order, each with one entry: a handler read from the data
// file, a script named by function index (added at run time), or nothing. The table holds
// every time line by index (a slot may be empty) with a name per index; names read from
// the data file point into the loaded image, names made at run time are owned.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "object/object_event.h"

// One moment's entry.
struct TimeLineEntry {
    std::unique_ptr<CEvent> event;  // a handler from the data file, or null
    bool isScript = false;          // a script entry (run by function index)
    int32_t function = 0;           // the script entry's function index

    bool IsEmpty() const { return event == nullptr && !isScript; }
};

class CTimeLine {
public:
    // The number of moments.
    int32_t GetCount() const { return static_cast<int32_t>(events_.size()); }
    // The entry of moment i, or null outside 0 to count - 1.
    const TimeLineEntry* GetMomentEvent(int32_t i) const;
    // The time of moment i, or 0 outside.
    int32_t GetMomentTime(int32_t i) const;
    // 0 without moments; the count when x is after the last time; else the first index
    // whose time is x or later.
    int32_t FirstMomentAtOrAfter(double x) const;
    // -1 without moments or when x is before the first time; else the last index whose
    // time is x or earlier.
    int32_t LastMomentAtOrBefore(double x) const;
    // The index of the moment at time t, or -1.
    int32_t FindMoment(double t) const;

    // timeline_clear: no moments left.
    void Clear();
    // Inserts a moment at time t running script function, in time order; nothing when a
    // moment at t exists.
    void AddMoment(int32_t t, int32_t function);
    // The moment at time t (when there is one) runs script function from now on.
    void SetMomentScript(int32_t t, int32_t function);
    // timeline_moment_clear: the moment at t goes, later entries and times move down by one;
    // the count stays, so the last moment becomes empty and keeps the old last time.
    void ClearMoment(int32_t t);
    // Appends a moment (the reader; times are kept as given).
    void AppendMoment(int32_t t, TimeLineEntry entry);

private:
    std::vector<TimeLineEntry> events_;
    std::vector<int32_t> times_;
};

// ---- The table ------------------------------------------------------------------------

// An empty table and name list (replacing any existing ones): before the chunks are read.
void TimeLine_Init();
// Releases the table and the names (shutdown).
void TimeLine_FreeTables();
// Puts a time line read from the data file at index (the table grows to cover it); name
// points into the loaded image (null: none). Used by the TMLN reader.
void TimeLine_SetLoaded(int32_t index, std::unique_ptr<CTimeLine> timeLine, const char* name);
// Sizes the table and the name list to count empty slots (the TMLN reader).
void TimeLine_SetTableSize(int32_t count);

// The "TimeLine_Prepare() " step of preparing the game (moments are bound at load); true.
bool TimeLine_Prepare();
// The time line of index, or null (outside the table or an empty slot).
CTimeLine* TimeLine_Data(int32_t index);
bool TimeLine_Exists(int32_t index);
// Its name, or "<undefined>" for a missing time line (or one without name).
const char* TimeLine_Name(int32_t index);
// The table's length, empty slots included.
int32_t TimeLine_TableSize();
// The number of time lines held (debug_event's "timelineCount").
int32_t TimeLine_Count();
// The index of the first time line whose name is text exactly, or -1.
int32_t TimeLine_Find(const char* text);
// timeline_add: an empty time line at index = the table's length, named
// "__newtimeline<index>". Returns the index.
int32_t TimeLine_Add();
// timeline_delete: false for a missing time line; otherwise it is freed, later time lines
// and names move down by one index and the last slot becomes empty (the table keeps its
// length). True.
bool TimeLine_Delete(int32_t index);
