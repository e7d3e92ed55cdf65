#include "host/local_time.h"

#include <time.h>

#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>

namespace {

constexpr int64_t kRecheckNanos = 1'000'000'000;

std::mutex g_zoneLock;
bool g_zoneRead = false;
std::optional<std::string> g_zoneTz;  // TZ when the zone was last read (none: unset)
int64_t g_zoneReadAt = 0;

int64_t CoarseNanos() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

// The last time broken down since the zone was last read: localtime_r gives the same
// fields for the same time until the zone is read again, and callers often break one second
// down several times (its hour, minute and second asked for one by one).
bool g_lastValid = false;
std::time_t g_lastTime = 0;
std::tm g_lastFields{};

// Reads the zone again (tzset) when TZ is not what it was at the last read, or a second has
// passed since. localtime_r itself reads it only once per process. Called with the lock held.
void RefreshZone() {
    const char* tz = std::getenv("TZ");
    const int64_t now = CoarseNanos();
    const bool sameTz = g_zoneTz.has_value() ? tz != nullptr && *g_zoneTz == tz : tz == nullptr;
    if (g_zoneRead && sameTz && now - g_zoneReadAt < kRecheckNanos) return;
    tzset();
    g_zoneRead = true;
    g_zoneTz = tz != nullptr ? std::optional<std::string>(tz) : std::nullopt;
    g_zoneReadAt = now;
    g_lastValid = false;
}

}  // namespace

bool Host_LocalTime(std::time_t t, std::tm* out) {
    std::lock_guard<std::mutex> lock(g_zoneLock);
    RefreshZone();
    if (g_lastValid && t == g_lastTime) {
        *out = g_lastFields;
        return true;
    }
    if (localtime_r(&t, out) == nullptr) return false;
    g_lastValid = true;
    g_lastTime = t;
    g_lastFields = *out;
    return true;
}
