// Times broken down in the system's local time zone.
#pragma once

#include <ctime>

// The fields of t in the local zone; false when the C library cannot break it down. The
// zone is looked up again when TZ changes and otherwise at most once a second (the C
// library's own local-time call reads the zone file's status at every call), so a burst of
// local times costs one look while a change of the system zone is still seen within a
// second. Safe from any thread.
bool Host_LocalTime(std::time_t t, std::tm* out);
