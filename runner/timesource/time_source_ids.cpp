#include "timesource/time_source_ids.h"

#include <limits>

// The last id is never handed out, so the counter itself cannot wrap to a used id.
static int32_t s_nextId = 0;

int32_t TimeSourceIds_Next() {
    return s_nextId;
}

void TimeSourceIds_Advance(int32_t id) {
    if (id < std::numeric_limits<int32_t>::max() && id + 1 > s_nextId) s_nextId = id + 1;
}

bool TimeSourceIds_Available() {
    return s_nextId < std::numeric_limits<int32_t>::max();
}

void TimeSourceIds_Restart() {
    s_nextId = 0;
}

void TimeSourceIds_SetForTest(int32_t next) {
    s_nextId = next;
}
